/*
 * Tests the program's start: the folders a program name leads to, the copying of missing files
 * into the data folder, the choice of the edition by the INI file found there, and the order in
 * which Main runs its steps. The first tests call the folder and copy functions directly on
 * temporary folders. The StartupTest fixture then builds a program folder, points the lookup of
 * that folder to it, and fills StartupSteps with callbacks that write their names into one shared
 * list, order. Tests compare that list with the expected sequence, so it has to be cleared before
 * a further run whose steps are checked.
 */
#include "FileLimits.h"
#include "OddFiles.h"
#include "TempDataRoot.h"
#include "TestRoots.h"

#include "FakeMainWindow.h"
#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/Startup.h"
#include "core/TablesState.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace tervo;
using tervo::test::FakeMainWindow;

namespace {

// One program name with the firm and product folders it must give. Both are empty for a name that
// holds no known word.
struct FolderCase {
    const char* programName;
    const char* firm;
    const char* product;
};

TEST(EditionFolders, ChosenByTheWordsOfTheProgramName) {
    const FolderCase cases[] = {
        {"tervo", "tervo", "tervo"},
        {"KOLVA_service", "tervo", "kolvaIII"}, // without regard to case
        {"birna", "Birna", "BirnaIII"},
        {"LantriceTool", "Lantrice", "LantriceIII"},
        {"kolva-tervo", "tervo", "tervo"},    // several words: the later row wins
        {"Birna_kolva", "Birna", "BirnaIII"}, // the row order counts, not the order in the name
        {"analyser", "", ""},                 // no word: the data folder is the root itself
    };
    for (const FolderCase& c : cases) {
        const EditionFolders f = ChooseEditionFolders(QLatin1String(c.programName));
        EXPECT_EQ(f.Firm, QLatin1String(c.firm)) << c.programName;
        EXPECT_EQ(f.Product, QLatin1String(c.product)) << c.programName;
    }
}

TEST(ShellFolders, FollowTheDataRoot) {
    TempDataRoot root;
    // The two slashes at the end must not reach the results: the root comes back without them, and
    // the fonts path has a single slash between its parts.
    qputenv("TERVO_DATA_ROOT", (root.path() + QStringLiteral("//")).toLocal8Bit());
    EXPECT_EQ(GetShellFolder(ShellFolderCommonAppData), root.path());
    EXPECT_EQ(GetShellFolder(ShellFolderFonts), root.path() + QStringLiteral("/fonts"));
    // A number with no folder behind it gives an empty string, not the data root.
    EXPECT_EQ(GetShellFolder(5), QString());
}

// The program's own files are beside the executable, or in the folder TERVO_PROGRAM_FOLDER names.
TEST(ProgramFolder, IsTheExecutablesUnlessTheEnvironmentNamesAnother) {
    EXPECT_EQ(GetProgramFolder(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(GetProgramFolder(), QStringLiteral(TERVO_PROGRAM_DIR)) << "the build puts the tests beside the program's files";
    TempDataRoot elsewhere;
    {
        // The block bounds the lifetime of this object. Once it is gone, the lookup must give the
        // executable's folder again, which the check after the block confirms.
        const tervo::test::ProgramFolderAt installed(elsewhere.path());
        EXPECT_EQ(GetProgramFolder(), elsewhere.path());
    }
    EXPECT_EQ(GetProgramFolder(), QCoreApplication::applicationDirPath());
}

TEST(CopyMissingFiles, CopiesOnlyExactEndingsAndNeverOverwrites) {
    TempDataRoot root;
    const QString from = root.file(QStringLiteral("from"));
    const QString to = root.file(QStringLiteral("to"));
    // Each name tries one rule. "plainlng" is copied because the ending is compared as plain text,
    // without a dot; "X.INI" stays behind because case counts; "c.lng.bak" holds the ending, but
    // not at its end; "notes.txt" is not asked for until the last check.
    for (const char* name : {"a.lng", "b.ini", "X.INI", "c.lng.bak", "plainlng", "notes.txt"}) {
        writeBytes(from + u'/' + QLatin1String(name), "new");
    }
    // A folder with a matching name must not be copied. The listing further down asks for folders
    // too, so that one would show up.
    QDir().mkpath(from + QStringLiteral("/folder.ini"));
    // The same name with other contents on both sides, so the bytes read at the end tell which
    // file survived.
    writeBytes(to + QStringLiteral("/b.ini"), "old");

    CopyMissingFiles(from, QStringLiteral("lng"), to);
    CopyMissingFiles(from, QStringLiteral("ini"), to);
    QStringList got = QDir(to).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    got.sort();
    EXPECT_EQ(got,
              QStringList({QStringLiteral("a.lng"), QStringLiteral("b.ini"), QStringLiteral("plainlng")}));
    EXPECT_EQ(readBytes(to + QStringLiteral("/b.ini")), QByteArray("old"));

    // notes.txt matches this ending, so there is a file to copy, but the target folder does not
    // exist. The call must throw and not pass over the failure in silence.
    EXPECT_THROW(CopyMissingFiles(from, QStringLiteral("txt"), root.file(QStringLiteral("missing"))),
                 std::runtime_error);
}

// A program folder with the shipped icons, language and INI files, and a fresh data root.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = root.file(QStringLiteral("program"));
        // Real icon bytes from the source tree, since the edition tests check that the icon handed
        // to the window is not null. The edition table expects icons for five editions from these
        // three files, so an icon can serve more than one edition.
        for (const char* icon : {"ico_mireton.ico", "ico_tervo_16.ico", "ico_birna_16.ico"}) {
            const QString name = QStringLiteral("/image/") + QLatin1String(icon);
            writeBytes(program + name, readBytes(QStringLiteral(TERVO_SOURCE_DIR "/data") + name));
        }
        // X.INI is here to be left out: the first-run test expects tervo.ini as the only INI file
        // in the data folder.
        for (const char* name : {"slang_default.lng", "slang_gb.lng", "tervo.ini", "X.INI"}) {
            writeBytes(program + u'/' + QLatin1String(name), "' seed\r\n");
        }
        // Held in an optional because the path is known only now, after the members have been
        // constructed.
        installed.emplace(program);

        // The name gives the firm and product folders "tervo" and "tervo", so the tests below find
        // the data folder at tervo/tervo under the root. The word "service" on the command line is
        // what turns ServiceMode on.
        steps.ProgramName = QStringLiteral("tervo");
        steps.CommandLine = QStringList{QStringLiteral("service")};
        // Builds a callback that appends the step's name to order. It keeps only the pointer,
        // which is enough because the names passed in are string literals and live as long as the
        // program.
        const auto note = [this](const char* step) { return [this, step] { order << QLatin1String(step); }; };
        steps.ResetGasTypeList = note("ResetGasTypeList");
        // Notes only the call that creates the window, so order holds CreateMainWindow once
        // however often the start asks for the window.
        steps.EnsureMainWindow = [this] {
            if (!windowCreated) {
                order << QStringLiteral("CreateMainWindow");
                windowCreated = true;
            }
        };
        steps.SetMainWindowIcon = [this](const QIcon& icon) {
            order << QStringLiteral("SetMainWindowIcon");
            this->icon = icon;
        };
        steps.LoadSensorGasLists = note("LoadSensorGasLists");
        steps.SetLinkFailed = note("SetLinkFailed");
        steps.ShowMainWindow = note("ShowMainWindow");
        steps.NawiazKontakt = note("NawiazKontakt");
        // The menu update is a signal and not a step. Recording it in the same list, like the
        // enabling below, shows its place among the steps.
        QObject::connect(&ctx.notifier(), &AppNotifier::UpdateMainMenus, note("UpdateMainMenus"));
        mainWindow.onEnable = [this](bool on) {
            order << (on ? QStringLiteral("Enable") : QStringLiteral("Disable"));
        };
    }

    // Members are destroyed in reverse order, so root outlives the objects that use its paths, and
    // ctx outlives mainWindow, which is built on it.
    TempDataRoot root;
    AppContext ctx;
    FakeMainWindow mainWindow{ctx};
    QString program;
    std::optional<tervo::test::ProgramFolderAt> installed;
    StartupSteps steps;
    QStringList order;
    bool windowCreated = false;
    QIcon icon;
};

// The INI files laid into the data folder and the edition they must give. Empty strings mean that
// no edition was chosen.
struct EditionCase {
    QStringList iniFiles;
    const char* iniFileName;
    const char* title;
    const char* key;
};

TEST_F(StartupTest, EditionIsChosenByTheFirstIniFileFound) {
    // Together the rows fix the whole ranking: mireton before padrel, padrel before lantrice,
    // lantrice before birna, birna before tervo. The order within a row has no effect: tervo.ini
    // stands first in the second row and still loses to birna.ini.
    const EditionCase cases[] = {
        {{"tervo.ini"}, "tervo.ini", "tervo", "tervo"},
        {{"tervo.ini", "birna.ini"}, "birna.ini", "Birna III", "birna"},
        {{"tervo.ini", "padrel.ini", "mireton.ini"}, "mireton.ini", "Mireton VQT", "mireton"},
        {{"lantrice.ini", "birna.ini", "tervo.ini"}, "lantrice.ini", "Lantrice WGX", "lantrice"},
        {{"padrel.ini", "lantrice.ini"}, "padrel.ini", "PaDrel", "padrel"},
        {{}, "", "", ""},
    };
    for (const EditionCase& c : cases) {
        TempDataRoot data;
        for (const QString& f : c.iniFiles) {
            writeBytes(data.file(f), "[Settings]\n");
        }
        // Without a fresh state the last row, which has no INI file, would still hold the edition
        // of the row before it. DataFolder is set afterwards because the reset clears it.
        ctx.get<CoreState>() = CoreState{};
        ctx.get<CoreState>().DataFolder = data.path();
        icon = QIcon();
        order.clear();
        // Needed along with clearing order: if it stayed true, CreateMainWindow would be missing
        // from the second row on.
        windowCreated = false;
        OkreslRodzajProgramu(ctx, steps);
        const CoreState& core = ctx.get<CoreState>();
        const std::string name = c.iniFiles.join(u',').toStdString();
        EXPECT_EQ(core.IniFileName, QLatin1String(c.iniFileName)) << name;
        EXPECT_EQ(core.EditionTitle, QLatin1String(c.title)) << name;
        EXPECT_EQ(core.EditionKey, QLatin1String(c.key)) << name;
        // With no INI file the icon step still runs, as the expected order shows, but it is given
        // a null icon.
        EXPECT_EQ(icon.isNull(), c.iniFiles.isEmpty()) << name;
        EXPECT_EQ(order,
                  QStringList({QStringLiteral("CreateMainWindow"), QStringLiteral("SetMainWindowIcon")}))
            << name;
        // The display name belongs to the whole process and keeps the value of the previous row,
        // so nothing is checked when no edition is chosen.
        if (!c.iniFiles.isEmpty()) {
            EXPECT_EQ(QGuiApplication::applicationDisplayName(), QLatin1String(c.title)) << name;
        }
    }
}

// Only regular files are the program's files: an edition's INI file that is a FIFO or a link to a
// device chooses no edition, the copy into the data folder leaves such a file out, and an edition icon
// that is one ends the choice as a missing icon does. None of them is waited for or read.
TEST_F(StartupTest, OnlyRegularFilesChooseTheEditionAreCopiedAndGiveTheIcon) {
    const QString data = root.file(QStringLiteral("data"));
    writeBytes(data + QStringLiteral("/tervo.ini"), "[Settings]\n");
    const QString iconPath = program + QStringLiteral("/image/ico_tervo_16.ico");
    // Kept so that the icon can be put back at the end of each round; the next kind of file then
    // meets a complete program folder again.
    const QByteArray iconBytes = readBytes(iconPath);
    for (const tervo::test::OddFile& odd : tervo::test::OddFiles) {
        SCOPED_TRACE(odd.name);
        // mireton.ini ranks above tervo.ini, so the key checked below would become "mireton" if a
        // file of this kind counted.
        ASSERT_TRUE(MakeOddFile(odd, data + QStringLiteral("/mireton.ini")));
        ctx.get<CoreState>().DataFolder = data;
        OkreslRodzajProgramu(ctx, steps);
        EXPECT_EQ(ctx.get<CoreState>().EditionKey, QStringLiteral("tervo"));
        QFile::remove(data + QStringLiteral("/mireton.ini"));

        const QString oddLanguage = program + QStringLiteral("/slang_odd.lng");
        ASSERT_TRUE(MakeOddFile(odd, oddLanguage));
        const QString copies = root.file(QStringLiteral("copies"));
        // The folder is emptied because a copy left from the round before would be skipped, and
        // made again because copying into a missing folder throws.
        QDir(copies).removeRecursively();
        QDir().mkpath(copies);
        // Opening a FIFO for reading blocks until something opens it for writing, so a copy that
        // tried to read this one would hang.
        tervo::test::WithoutWaiting(oddLanguage, [&] { CopyMissingFiles(program, QStringLiteral("lng"), copies); });
        // QDir::System adds FIFOs and other special files to the listing. With QDir::Files alone,
        // a wrongly copied one could go unnoticed.
        EXPECT_EQ(QDir(copies).entryList(QDir::Files | QDir::System),
                  QStringList({QStringLiteral("slang_default.lng"), QStringLiteral("slang_gb.lng")}));
        QFile::remove(oddLanguage);

        ASSERT_TRUE(MakeOddFile(odd, iconPath));
        order.clear();
        tervo::test::WithoutWaiting(iconPath, [&] { OkreslRodzajProgramu(ctx, steps); });
        EXPECT_TRUE(order.isEmpty()) << "no icon, so the main window is not created here";
        QFile::remove(iconPath);
        writeBytes(iconPath, iconBytes);
    }
}

TEST_F(StartupTest, MissingIconEndsTheEditionChoiceBeforeIconAndTitle) {
    writeBytes(root.file(QStringLiteral("data/birna.ini")), "[Settings]\n");
    QFile::remove(program + QStringLiteral("/image/ico_birna_16.ico"));
    // A known value, because the name is shared by the whole process and an earlier test may have
    // set it.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("before"));
    ctx.get<CoreState>().DataFolder = root.file(QStringLiteral("data"));
    OkreslRodzajProgramu(ctx, steps);
    // The key is set before the icon is looked for, so it holds the new edition although icon and
    // title were left alone.
    EXPECT_EQ(ctx.get<CoreState>().EditionKey, QStringLiteral("birna"));
    EXPECT_TRUE(order.isEmpty()); // no icon, so the main window is not created here
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("before"));
}

TEST_F(StartupTest, FirstRunCreatesAndSeedsTheDataFolderThenRunsTheSteps) {
    Main(ctx, steps);
    const CoreState& core = ctx.get<CoreState>();
    EXPECT_EQ(core.DataFolder, root.file(QStringLiteral("tervo/tervo")));
    QStringList seeded = QDir(core.DataFolder).entryList(QDir::Files);
    seeded.sort();
    EXPECT_EQ(seeded, QStringList({QStringLiteral("slang_default.lng"), QStringLiteral("slang_gb.lng"),
                                   QStringLiteral("tervo.ini")}));
    EXPECT_TRUE(QFileInfo(core.DataFolder + QStringLiteral("/reports")).isDir()) << "the reports folder";
    EXPECT_EQ(core.EditionKey, QStringLiteral("tervo"));
    // The fixture sets none of the next three values, so they show that Main filled them in.
    EXPECT_EQ(core.PortSettingsList[1], QStringLiteral("38400,N,8,1"));
    EXPECT_TRUE(core.ServiceMode);
    EXPECT_EQ(ctx.get<TablesState>().FuelTable.size(), 22U);
    // The window is disabled before NawiazKontakt and enabled as the last act, and the menus are
    // updated on both sides of the contact.
    EXPECT_EQ(order, QStringList({QStringLiteral("ResetGasTypeList"), QStringLiteral("CreateMainWindow"),
                                  QStringLiteral("SetMainWindowIcon"), QStringLiteral("LoadSensorGasLists"),
                                  QStringLiteral("SetLinkFailed"), QStringLiteral("ShowMainWindow"),
                                  QStringLiteral("Disable"), QStringLiteral("UpdateMainMenus"),
                                  QStringLiteral("NawiazKontakt"), QStringLiteral("UpdateMainMenus"),
                                  QStringLiteral("Enable")}));

}

// A data folder that exists gets the program's files it lacks, and keeps the ones it holds: the
// language files always, the seed INI file when the folder holds no edition's INI file (so that the
// edition the folder chose stays).
TEST_F(StartupTest, LaterRunsCopyWhatTheDataFolderLacksAndKeepWhatItHolds) {
    // One starting state of the data folder. A null iniFile stands for an empty folder, and
    // expected is in sorted order because the listing is sorted before the comparison.
    struct Case {
        const char* name;
        const char* iniFile; // the one settings file the folder holds, with the user's settings
        QStringList expected;
        const char* edition;
    };
    const Case cases[] = {
        {"only the settings", "tervo.ini", {"slang_default.lng", "slang_gb.lng", "tervo.ini"}, "tervo"},
        {"another edition's settings", "padrel.ini", {"padrel.ini", "slang_default.lng", "slang_gb.lng"}, "padrel"},
        {"nothing", nullptr, {"slang_default.lng", "slang_gb.lng", "tervo.ini"}, "tervo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder follows from the program name and the edition from the INI file, so the
        // padrel case still works in tervo/tervo.
        const QString data = root.file(QStringLiteral("tervo/tervo"));
        QDir(data).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data));
        if (c.iniFile != nullptr)
            writeBytes(data + u'/' + QLatin1String(c.iniFile), "[Settings]\r\nJezyk=gb\r\n");
        // The same context is used for each start, so the edition has to be chosen anew: tervo,
        // then padrel, then tervo again.
        Main(ctx, steps);
        QStringList files = QDir(data).entryList(QDir::Files);
        files.sort();
        EXPECT_EQ(files, c.expected);
        EXPECT_EQ(ctx.get<CoreState>().EditionKey, QLatin1String(c.edition));
        if (c.iniFile != nullptr) {
            EXPECT_EQ(readBytes(data + u'/' + QLatin1String(c.iniFile)), "[Settings]\r\nJezyk=gb\r\n");
        }
    }
    // A language file the user changed stays as it is.
    const QString gb = root.file(QStringLiteral("tervo/tervo/slang_gb.lng"));
    writeBytes(gb, "' mine\r\n");
    Main(ctx, steps);
    EXPECT_EQ(readBytes(gb), "' mine\r\n");

    // A copy the disk refuses leaves the file out, and the start goes on to the connection.
    QFile::remove(gb);
    order.clear();
    {
        // slang_gb.lng was just removed, so this start has to copy it, and its 8 bytes do not fit
        // under the limit.
        const tervo::test::FileSizeLimit fullDisk(1);
        Main(ctx, steps);
    }
    // No shortened copy may remain either: a later start would take it for a file the folder
    // already holds and would not replace it.
    EXPECT_FALSE(QFile::exists(gb));
    EXPECT_TRUE(order.contains(QStringLiteral("NawiazKontakt"))) << order.join(u' ').toStdString();
}

TEST_F(StartupTest, FailingStepEndsTheSequenceButTheMainWindowIsShownAndEnabled) {
    steps.ProgramName = QStringLiteral("analyser"); // no word: the data folder is the root itself
    // Replaces the recorder from SetUp. It notes its name before it throws, so the list shows how
    // far the start came.
    steps.LoadSensorGasLists = [this] {
        order << QStringLiteral("LoadSensorGasLists");
        throw std::runtime_error("sensor list failed");
    };
    Main(ctx, steps);
    EXPECT_EQ(ctx.get<CoreState>().DataFolder, root.path());
    EXPECT_FALSE(ctx.get<CoreState>().ServiceMode); // the command line was not read
    // SetLinkFailed, Disable and NawiazKontakt are missing after the failure, while showing the
    // window, updating the menus and enabling still follow. The exception itself does not leave
    // Main.
    EXPECT_EQ(order, QStringList({QStringLiteral("ResetGasTypeList"), QStringLiteral("CreateMainWindow"),
                                  QStringLiteral("SetMainWindowIcon"), QStringLiteral("LoadSensorGasLists"),
                                  QStringLiteral("ShowMainWindow"), QStringLiteral("UpdateMainMenus"),
                                  QStringLiteral("Enable")}));
}

} // namespace
