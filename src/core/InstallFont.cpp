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
#include <QWidget>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <freetype/freetype.h>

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

// FreeType reads the font through the opened file, in the parts it asks for.
unsigned long ReadFontPart(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    auto* file = static_cast<QFile*>(stream->descriptor.pointer);
    if (!file->seek(static_cast<qint64>(offset))) {
        return count == 0 ? 1 : 0; // a seek alone reports its failure with a non-zero result
    }
    if (count == 0) {
        return 0;
    }
    const qint64 got = file->read(reinterpret_cast<char*>(buffer), static_cast<qint64>(count));
    return got < 0 ? 0 : static_cast<unsigned long>(got);
}

void CloseFontFile(FT_Stream) {}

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
    // Only the tables that name the face are read: the whole file (the shipped Unicode font is over
    // 20 MB) would be read and parsed at every start to learn one name. FreeType gives the face the
    // name a font engine of the program gives it.
    QFile file;
    if (!OpenRegularFile(file, path)) {
        return {};
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return {};
    }
    FT_StreamRec stream{};
    stream.size = static_cast<unsigned long>(file.size());
    stream.descriptor.pointer = &file;
    stream.read = ReadFontPart;
    stream.close = CloseFontFile;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream;
    QString face;
    FT_Face opened = nullptr;
    if (FT_Open_Face(library, &args, 0, &opened) == 0) {
        if (opened->family_name != nullptr) {
            face = QString::fromLatin1(opened->family_name);
        }
        FT_Done_Face(opened);
    }
    FT_Done_FreeType(library);
    return face;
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
    WaitForFontConfiguration();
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

namespace {

// The preload whose load is waited for; only main's thread makes it, waits for it and ends it.
FontConfigurationPreload* activePreload = nullptr;

} // namespace

FontConfigurationPreload::FontConfigurationPreload() {
    if (activePreload == nullptr) {
        // FcInit is safe beside the font database's own call: the first configuration loaded is the
        // one kept. A load that fails here is made again by the font database.
        thread_ = std::thread([] { FcInit(); });
        activePreload = this;
    }
}

FontConfigurationPreload::~FontConfigurationPreload() {
    if (thread_.joinable())
        thread_.join();
    if (activePreload == this)
        activePreload = nullptr;
}

void WaitForFontConfiguration() {
    if (activePreload != nullptr && activePreload->thread_.joinable())
        activePreload->thread_.join();
}

void InstallFont(AppContext& ctx, const QString& fileName) {
    clsInstallFont font(ctx);
    font.setFontTTF(fileName);
    font.setPathTTF(GetProgramFolder());
    font.Install();
}

void SetFontSubstitutes() {
    WaitForFontConfiguration();
    const QString programFolder = GetProgramFolder();
    for (const ShippedFont& shipped : ShippedFonts) {
        const QString path = programFolder + u'/' + QLatin1String(shipped.file);
        const QString face = clsInstallFont::ReadFontFaceName(path);
        if (face.isEmpty()) {
            continue;
        }
        // A font installed on an earlier run is found by the system's font configuration only when
        // the user's font folder is one it scans; otherwise the shipped file serves this run.
        if (!QFontDatabase::families().contains(face)) {
            QFontDatabase::addApplicationFontFromData(ReadFontFile(path));
        }
        QFont::insertSubstitution(QLatin1String(shipped.askedFace), face);
    }
}

} // namespace tervo
