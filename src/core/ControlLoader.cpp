#include "core/ControlLoader.h"

#include "core/RegularFile.h"
#include "core/Startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLibrary>
#include <QWidget>

namespace tervo {

ControlLoader::ControlLoader() : ControlLoader(GetProgramFolder()) {}

ControlLoader::ControlLoader(const QString& programDir) : programDir_(programDir) {}

bool ControlLoader::isBareFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String("..")) && name != QLatin1String(".");
}

bool ControlLoader::lookUp(const QString& progId, ControlRegistryEntry& entry, QString& error) const {
    const QString path = QDir(programDir_).filePath(QString::fromLatin1(kRegistryFileName));
    // A small text file: a larger one is no registry of this program.
    constexpr qint64 MaxRegistryBytes = 1024 * 1024;
    const FileContents file = ReadRegularFile(path, MaxRegistryBytes);
    if (!file.ok()) {
        error = QStringLiteral("The control registry %1 cannot be read: %2")
                    .arg(QDir::toNativeSeparators(path), file.error);
        return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        error = QStringLiteral("The control registry %1 is damaged.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QJsonValue value = doc.object().value(progId);
    if (!value.isObject()) {
        error = QStringLiteral("The control %1 is not registered.").arg(progId);
        return false;
    }
    const QJsonObject o = value.toObject();
    entry.progId = progId;
    entry.classId = o.value(QStringLiteral("ClassId")).toString();
    entry.typeLib = o.value(QStringLiteral("TypeLib")).toString();
    entry.typeLibId = o.value(QStringLiteral("TypeLibId")).toString();
    entry.library = o.value(QStringLiteral("Library")).toString();
    if (entry.classId.isEmpty() || entry.typeLibId.isEmpty() || entry.library.isEmpty()) {
        error = QStringLiteral("The registry entry of the control %1 is incomplete.").arg(progId);
        return false;
    }
    return true;
}

ControlLoader::Created ControlLoader::create(const QString& progId, QWidget* parent,
                                             const PropertyBag* stored) const {
    Created result;
    ControlRegistryEntry entry;
    if (!lookUp(progId, entry, result.error)) {
        return result;
    }
    // The registry says which code runs: only a library in the program's own folder is loaded.
    if (!isBareFileName(entry.library)) {
        result.error =
            QStringLiteral("The library %1 of the control %2 is refused: only a file in the program's "
                           "folder can be loaded.")
                .arg(entry.library, progId);
        return result;
    }
    const QString path = QDir(programDir_).absoluteFilePath(entry.library);
    if (!QFileInfo(path).isFile()) {
        result.error =
            QStringLiteral("The library %1 of the control %2 is missing.").arg(entry.library, progId);
        return result;
    }
    // The library stays loaded for the rest of the run: its controls live in its code.
    QLibrary library(path);
    if (!library.load()) {
        result.error = QStringLiteral("The library %1 of the control %2 cannot be loaded: %3")
                           .arg(entry.library, progId, library.errorString());
        return result;
    }
    const auto entryPoint =
        reinterpret_cast<ControlLibraryEntryFunction>(library.resolve(kControlLibraryEntry));
    const ControlLibraryInfo* info = entryPoint ? entryPoint() : nullptr;
    if (!info) {
        result.error = QStringLiteral("The library %1 is not a control library.").arg(entry.library);
        return result;
    }
    // The version first: only a library of this interface version has the rest of the descriptor.
    if (info->interfaceVersion != kControlInterfaceVersion) {
        result.error =
            QStringLiteral("The library %1 has interface version %2; the program needs version %3.")
                .arg(entry.library)
                .arg(info->interfaceVersion)
                .arg(kControlInterfaceVersion);
        return result;
    }
    const auto same = [](const char* reported, const QString& expected) {
        return reported && QString::fromUtf8(reported) == expected;
    };
    if (!same(info->progId, progId) || !same(info->classId, entry.classId) ||
        !same(info->typeLibId, entry.typeLibId) || !info->create) {
        result.error = QStringLiteral("The library %1 does not hold the registered control %2.")
                           .arg(entry.library, progId);
        return result;
    }
    result.control = info->create(parent);
    if (!result.control) {
        result.error = QStringLiteral("The control %1 could not be created.").arg(progId);
        return result;
    }
    if (stored) {
        result.control->readProperties(*stored);
    } else {
        result.control->initProperties(parent ? parent->font() : QApplication::font());
    }
    return result;
}

QWidget* ControlLoader::place(const QString& progId, QWidget* parent, const PropertyBag* stored,
                              ControlInterface** control) const {
    const Created created = create(progId, parent, stored);
    if (control) {
        *control = created.control;
    }
    if (created.control) {
        return created.control->widget();
    }
    auto* label = new QLabel(created.error, parent);
    label->setObjectName(QStringLiteral("ControlError"));
    label->setWordWrap(true);
    label->setToolTip(created.error);
    return label;
}

} // namespace tervo
