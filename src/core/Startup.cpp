#include "Startup.h"

#include "AccessLevels.h"
#include "AppContext.h"
#include "AppNotifier.h"
#include "CoreState.h"
#include "ExceptionBarrier.h"
#include "FuelTable.h"
#include "InstallFont.h"
#include "MainWindowSeams.h"
#include "RegistryStore.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>

namespace tervo {

namespace {

void run(const std::function<void()>& step) {
    if (step) {
        step();
    }
}

std::runtime_error fileError(const QString& text) {
    return std::runtime_error(text.toLocal8Bit().toStdString());
}

// The icon of an edition with every size its file holds, read through the regular-file reader.
// A file that cannot be read or holds no image throws.
QIcon ReadIcon(const QString& path) {
    constexpr qint64 MaxIconBytes = 16 * 1024 * 1024;
    FileContents file = ReadRegularFile(path, MaxIconBytes);
    if (!file.ok()) {
        throw fileError(QStringLiteral("File not found: %1 (%2)").arg(path, file.error));
    }
    QBuffer bytes(&file.data);
    QImageReader reader(&bytes);
    QIcon icon;
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count && (i == 0 || reader.jumpToImage(i)); ++i) {
        const QImage image = reader.read();
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    if (icon.isNull()) {
        throw fileError(QStringLiteral("File not found: %1 (%2)").arg(path, reader.errorString()));
    }
    return icon;
}

struct EditionRow {
    const char* iniFile; // relative to DataFolder
    const char* title;
    const char* key;
    const char* icon; // relative to the program folder
};

// Searched in this order; the first INI file found decides the edition.
constexpr EditionRow Editions[] = {
    {"/mireton.ini", "Mireton VQT", "mireton", "/image/ico_mireton.ico"},
    {"/padrel.ini", "PaDrel", "padrel", "/image/ico_tervo_16.ico"},
    {"/lantrice.ini", "Lantrice WGX", "lantrice", "/image/ico_tervo_16.ico"},
    {"/birna.ini", "Birna III", "birna", "/image/ico_birna_16.ico"},
    {"/tervo.ini", "tervo", "tervo", "/image/ico_tervo_16.ico"},
};

struct FolderRow {
    const char* word;
    const char* firm;
    const char* product;
};

// Every word found in the program's file name sets both folders; a later row overrides an earlier one.
constexpr FolderRow FolderWords[] = {
    {"kolva", "tervo", "kolvaIII"},
    {"Birna", "Birna", "BirnaIII"},
    {"Lantrice", "Lantrice", "LantriceIII"},
    {"tervo", "tervo", "tervo"},
};

// True when the folder holds the INI file of an edition, which chooses the edition.
bool HoldsEditionIni(const QString& folder) {
    return std::any_of(std::begin(Editions), std::end(Editions),
                       [&folder](const EditionRow& row) { return IsRegularFile(folder + QLatin1String(row.iniFile)); });
}

} // namespace

QString GetShellFolder(int folder) {
    switch (folder) {
    case ShellFolderCommonAppData: {
        QString root = qEnvironmentVariable("TERVO_DATA_ROOT");
        if (root.isEmpty()) {
            root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        }
        while (root.endsWith(u'/')) {
            root.chop(1);
        }
        return root;
    }
    case ShellFolderFonts: {
        const QString data = GetShellFolder(ShellFolderCommonAppData);
        return data.isEmpty() ? QString() : data + QStringLiteral("/fonts");
    }
    default:
        return {};
    }
}

QString GetProgramFolder() {
    const QString folder = qEnvironmentVariable("TERVO_PROGRAM_FOLDER");
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

QString ProgramFileName() {
    const QStringList args = QCoreApplication::arguments();
    const QString started = args.isEmpty() ? QCoreApplication::applicationFilePath() : args.constFirst();
    return QFileInfo(started).completeBaseName();
}

bool PathIsFile(const QString& path) {
    return IsRegularFile(path);
}

bool PathIsFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void CopyMissingFiles(const QString& sourceFolder, const QString& lastThree, const QString& targetFolder) {
    const QFileInfoList files = QDir(sourceFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // Only regular files are copied: a copy would wait on a FIFO and never end on a device.
        if (!name.endsWith(lastThree, Qt::CaseSensitive) || !IsRegularFile(file.absoluteFilePath())) {
            continue;
        }
        const QString target = targetFolder + u'/' + name;
        if (QFileInfo::exists(target)) {
            continue;
        }
        if (!QFile::copy(file.absoluteFilePath(), target)) {
            throw fileError(
                QStringLiteral("Path/File access error: %1 not copied to %2").arg(name, targetFolder));
        }
    }
}

EditionFolders ChooseEditionFolders(const QString& programName) {
    EditionFolders folders;
    for (const FolderRow& row : FolderWords) {
        if (programName.contains(QLatin1String(row.word), Qt::CaseInsensitive)) {
            folders.Firm = QLatin1String(row.firm);
            folders.Product = QLatin1String(row.product);
        }
    }
    return folders;
}

void ReadCommandLine(AppContext& ctx, const QStringList& arguments) {
    ApplyCommandLineWords(ctx, arguments);
}

void OkreslRodzajProgramu(AppContext& ctx, const StartupSteps& steps) {
    QString pendingError;
    try {
        CoreState& core = ctx.get<CoreState>();
        QString iconPath;
        for (const EditionRow& row : Editions) {
            if (PathIsFile(core.DataFolder + QLatin1String(row.iniFile))) {
                core.IniFileName = QLatin1String(row.iniFile).mid(1);
                core.EditionTitle = QLatin1String(row.title);
                core.EditionKey = QLatin1String(row.key);
                iconPath = GetProgramFolder() + QLatin1String(row.icon);
                break;
            }
        }
        // No edition: no icon and an empty title. An icon that cannot be loaded ends the choice here.
        QIcon icon;
        if (!iconPath.isEmpty()) {
            icon = ReadIcon(iconPath);
        }
        run(steps.EnsureMainWindow);
        if (steps.SetMainWindowIcon) {
            steps.SetMainWindowIcon(icon);
        }
        QGuiApplication::setApplicationDisplayName(core.EditionTitle);
    } catch (const std::exception& e) {
        pendingError = QString::fromLocal8Bit(e.what());
    }
    HandleProcError(QStringLiteral("OkreslRodzajProgramu"), pendingError);
}

void PrepareDataFolder(AppContext& ctx, const QString& programName) {
    CoreState& core = ctx.get<CoreState>();
    const EditionFolders folders = ChooseEditionFolders(programName);
    core.DataFolder =
        QDir::cleanPath(GetShellFolder(ShellFolderCommonAppData) + u'/' + folders.Firm + u'/' + folders.Product);

    // First run: create the data folder. Every run seeds it with the program's language files it
    // lacks (a folder holding only its settings would otherwise start without its language), and
    // with the seed INI file while it holds no edition's INI file: an edition the folder chose
    // stays chosen. Files the folder holds are never overwritten.
    const bool firstRun = !PathIsFolder(core.DataFolder);
    if (firstRun && !QDir().mkpath(core.DataFolder)) {
        throw fileError(QStringLiteral("Path/File access error: %1 cannot be created").arg(core.DataFolder));
    }
    const QString programFolder = GetProgramFolder();
    try {
        CopyMissingFiles(programFolder, QStringLiteral("lng"), core.DataFolder);
        if (!HoldsEditionIni(core.DataFolder)) {
            CopyMissingFiles(programFolder, QStringLiteral("ini"), core.DataFolder);
        }
    } catch (const std::exception& e) {
        // A folder that was there is used as it is when a copy into it fails (read-only, full):
        // the start goes on, as it went on before the folder lacked the file.
        if (firstRun) {
            throw;
        }
        QString copyError = QString::fromLocal8Bit(e.what());
        HandleProcError(QStringLiteral("CopyMissingFiles"), copyError);
    }
    if (firstRun) {
        // Where the memory-card reports are looked for until the user chooses another folder:
        // there from the start, so the first look at the reports finds an empty list, not an error.
        QDir(core.DataFolder).mkpath(QStringLiteral("reports"));
    }
}

void Main(AppContext& ctx, const StartupSteps& steps) {
    CoreState& core = ctx.get<CoreState>();
    QString pendingError;
    bool shown = false;
    try {
        run(steps.ResetGasTypeList);

        PrepareDataFolder(ctx, steps.ProgramName.isEmpty() ? ProgramFileName() : steps.ProgramName);

        {
            // The fonts a first start installs are registered with one write of the store.
            const RegistryWriteBatch registryWrites;
            InstallFont(ctx, QStringLiteral("ARIALUNI.TTF"));
            InstallFont(ctx, QStringLiteral("digital-7.ttf"));
        }
        SetFontSubstitutes();

        core.PortSettingsList = {QStringLiteral("115200,N,8,1"), QStringLiteral("38400,N,8,1"),
                                 QStringLiteral("19200,N,8,1")};

        // Creates the main window, whose Load reads the settings and the language.
        OkreslRodzajProgramu(ctx, steps);

        run(steps.EnsureMainWindow);
        run(steps.LoadSensorGasLists);
        run(steps.SetLinkFailed);
        ReadCommandLine(ctx, steps.CommandLine.value_or(QCoreApplication::arguments().mid(1)));

        run(steps.ShowMainWindow);
        shown = true;
        ctx.mainWindow().EnableMainWindow(false);
        emit ctx.notifier().UpdateMainMenus();
        BuildFuelTable(ctx);
        run(steps.NawiazKontakt);
    } catch (const std::exception& e) {
        pendingError = QString::fromLocal8Bit(e.what());
    }
    HandleProcError(QStringLiteral("Program Main"), pendingError);

    // Whatever happened above, the main window ends up shown, with its menus set, and enabled.
    try {
        if (!shown) {
            run(steps.EnsureMainWindow);
            run(steps.ShowMainWindow);
        }
        emit ctx.notifier().UpdateMainMenus();
        ctx.mainWindow().EnableMainWindow(true);
    } catch (const std::exception& e) {
        pendingError = QString::fromLocal8Bit(e.what());
        HandleProcError(QStringLiteral("Program Main"), pendingError);
    }
}

} // namespace tervo
