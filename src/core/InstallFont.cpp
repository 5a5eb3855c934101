#include "InstallFont.h"

#include "AppContext.h"
#include "RegistryStore.h"
#include "RegularFile.h"
#include "Startup.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QRawFont>
#include <QWidget>

#include <utility>

namespace tervo {

namespace {

Q_LOGGING_CATEGORY(lcFonts, "tervo.fonts")

// Tells every top-level window that the set of fonts has changed.
void BroadcastFontChange() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        QEvent change(QEvent::ApplicationFontChange);
        QCoreApplication::sendEvent(window, &change);
    }
}

struct ShippedFont {
    const char* file;
    const char* askedFace;
};

// The bytes of a font file, read as every file of the program is (a regular file only); empty when it
// cannot be read. The shipped fonts are below 25 MB.
QByteArray ReadFontFile(const QString& path) {
    constexpr qint64 MaxFontBytes = 64 * 1024 * 1024;
    FileContents file = ReadRegularFile(path, MaxFontBytes);
    if (!file.ok() && file.refusal != FileRefusal::CannotOpen) {
        qCWarning(lcFonts).noquote() << "Font not read:" << file.error;
    }
    return std::move(file.data);
}

constexpr ShippedFont ShippedFonts[] = {
    {"ARIALUNI.TTF", "Arial Unicode MS"},
    {"digital-7.ttf", "Digital-7"},
};

} // namespace

clsInstallFont::clsInstallFont(AppContext& ctx)
    : ctx_(ctx), systemFontDirectory_(GetShellFolder(ShellFolderFonts)) {}

void clsInstallFont::setPathTTF(const QString& path) {
    pathTTF_ = path.trimmed();
    if (!pathTTF_.isEmpty() && !pathTTF_.endsWith(u'/')) {
        pathTTF_ += u'/';
    }
}

void clsInstallFont::setFontTTF(const QString& file) {
    fontTTF_ = file.trimmed();
}

QString clsInstallFont::ReadFontFaceName(const QString& path) {
    const QRawFont font(ReadFontFile(path), 12);
    return font.isValid() ? font.familyName() : QString();
}

bool clsInstallFont::AddRegistryFont(const QString& face, const QString& file) {
    if (!GetRegistryValue(RegistryRoot::LocalMachine, FontsRegistryKey(), face).isEmpty()) {
        return false;
    }
    return SetRegistryValue(RegistryRoot::LocalMachine, FontsRegistryKey(), face, file);
}

void clsInstallFont::Install() {
    if (fontTTF_.isEmpty() || pathTTF_.isEmpty() || systemFontDirectory_.isEmpty()) {
        return;
    }
    const QString installed = systemFontDirectory_ + u'/' + fontTTF_;
    if (PathIsFile(installed)) {
        return; // installed before
    }
    const QString source = pathTTF_ + fontTTF_;
    if (!PathIsFile(source)) {
        return;
    }
    if (!QDir().mkpath(systemFontDirectory_) || !QFile::copy(source, installed)) {
        qCWarning(lcFonts).noquote() << "Font" << source << "not copied to" << systemFontDirectory_;
        return;
    }
    int added = 0;
    const int id = QFontDatabase::addApplicationFontFromData(ReadFontFile(installed));
    if (id >= 0) {
        ctx_.get<FontState>().ApplicationFontIds.insert(fontTTF_, id);
        added = static_cast<int>(QFontDatabase::applicationFontFamilies(id).size());
    }
    const QString face = ReadFontFaceName(source);
    // The system's fonts key always exists; the program's own store makes it on first use.
    CreateRegistryKey(RegistryRoot::LocalMachine, FontsRegistryKey());
    const bool registered = AddRegistryFont(face, fontTTF_);
    if (registered || added > 0) {
        BroadcastFontChange();
    }
}

void clsInstallFont::Deinstall(bool deleteFile) {
    if (fontTTF_.isEmpty()) {
        return;
    }
    auto& ids = ctx_.get<FontState>().ApplicationFontIds;
    const auto it = ids.constFind(fontTTF_);
    if (it == ids.constEnd() || !QFontDatabase::removeApplicationFont(it.value())) {
        return;
    }
    ids.remove(fontTTF_);
    BroadcastFontChange();
    if (deleteFile && !systemFontDirectory_.isEmpty()) {
        QFile::remove(systemFontDirectory_ + u'/' + fontTTF_);
    }
}

void InstallFont(AppContext& ctx, const QString& fileName) {
    clsInstallFont font(ctx);
    font.setFontTTF(fileName);
    font.setPathTTF(GetProgramFolder(ctx));
    font.Install();
}

void SetFontSubstitutes(AppContext& ctx) {
    const QString programFolder = GetProgramFolder(ctx);
    for (const ShippedFont& shipped : ShippedFonts) {
        const QByteArray bytes = ReadFontFile(programFolder + u'/' + QLatin1String(shipped.file));
        const QRawFont font(bytes, 12);
        const QString face = font.isValid() ? font.familyName() : QString();
        if (face.isEmpty()) {
            continue;
        }
        // A font installed on an earlier run is found by the system's font configuration only when
        // the user's font folder is one it scans; otherwise the shipped file serves this run.
        if (!QFontDatabase::families().contains(face)) {
            QFontDatabase::addApplicationFontFromData(bytes);
        }
        QFont::insertSubstitution(QLatin1String(shipped.askedFace), face);
    }
}

} // namespace tervo
