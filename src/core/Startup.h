#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QIcon;

namespace tervo {

class AppContext;

// Numbers of the shell folders the program asks for.
inline constexpr int ShellFolderFonts = 20;
inline constexpr int ShellFolderCommonAppData = 35;

// Path of a shell folder, without a trailing separator; the empty text for a folder the program
// does not know or cannot find. The common application data folder is $XDG_DATA_HOME (by default
// ~/.local/share), or the folder in the environment variable TERVO_DATA_ROOT when that is set; the
// fonts folder is "fonts" under it.
QString GetShellFolder(int folder);

// The folder of the program's own files (language files, seed INI file, pictures, help, fonts, the
// sensor list, page-name lists): the executable's folder, or the folder in the environment variable
// TERVO_PROGRAM_FOLDER when that is set (a program whose files were installed apart from it). Every
// reader of those files goes through here.
QString GetProgramFolder();
// The name the program was started under, without folder and extension.
QString ProgramFileName();

// True when the path leads to a regular file (a link is followed): not a folder, a FIFO or a
// device, which no reader of the program takes. Never waits, never fails.
bool PathIsFile(const QString& path);
// True when the path exists and is a folder. Never fails.
bool PathIsFolder(const QString& path);

// Copies every file of the source folder whose name ends in the given letters (compared exactly,
// case counts) into the target folder, unless a file of that name is there already: files present
// are never overwritten. A copy that fails throws std::runtime_error.
void CopyMissingFiles(const QString& sourceFolder, const QString& lastThree, const QString& targetFolder);

// The firm and the product folder of the data folder, chosen by the words in the program's file name.
struct EditionFolders {
    QString Firm;
    QString Product;
};
EditionFolders ChooseEditionFolders(const QString& programName);

// The edition's data folder (DataFolder) under the common application data folder, in the firm and
// product folders the words of the program's name choose. The first run creates it, with its "reports"
// folder; every run seeds it with the program's language files it lacks and, while it holds no
// edition's INI file, with the program's seed INI file; files it holds are never overwritten. A
// folder that cannot be created, or a copy into a folder created now that fails, throws
// std::runtime_error; a copy into a folder that was there that fails is reported, and the folder is
// used as it is.
void PrepareDataFolder(AppContext& ctx, const QString& programName);

// The access levels set by the words of the command line: "service" and "factory" (exact, case
// counts). Both levels are cleared first (ApplyCommandLineWords of the access levels).
void ReadCommandLine(AppContext& ctx, const QStringList& arguments);

// The steps of the start-up sequence that belong to the main window and the layers above core.
// A step left empty is skipped. The menus and the enabling of the main window go through the
// context's seams (the notifier's UpdateMainMenus, the main window's EnableMainWindow).
struct StartupSteps {
    // The program's file name; empty: the name the program was started under.
    QString ProgramName;
    // The command-line words; unset: the program's own arguments.
    std::optional<QStringList> CommandLine;

    // Resets GasTypeList to its one GasTypeEntry ("---", 255).
    std::function<void()> ResetGasTypeList;
    // Creates the main window unless it exists; its Load reads section "Settings" of the edition
    // INI file, loads the language and sets the captions.
    std::function<void()> EnsureMainWindow;
    // Gives the main window its icon.
    std::function<void(const QIcon&)> SetMainWindowIcon;
    // Loads the sensor list into the main window's gas lists.
    std::function<void()> LoadSensorGasLists;
    // Marks the link as failed (no unit linked yet).
    std::function<void()> SetLinkFailed;
    // Shows the main window modeless.
    std::function<void()> ShowMainWindow;
    // Connects and scans the link.
    std::function<void()> NawiazKontakt;
};

// The choice of the edition by the INI file present in DataFolder: sets IniFileName, EditionTitle and
// EditionKey by the first file found, gives the main window the edition's icon (which creates the
// window) and makes EditionTitle the application's title. A missing icon ends it early (before the
// icon and the title are set).
void OkreslRodzajProgramu(AppContext& ctx, const StartupSteps& steps);

// The start-up sequence: data folder and edition, fonts, serial-port settings, main window, sensor
// list, command line, first connection. A run-time error in one of the steps ends the sequence
// early; the main window is then shown, its menus set and enabled all the same.
void Main(AppContext& ctx, const StartupSteps& steps);

} // namespace tervo
