#include "AppFixture.h"
#include "OddFiles.h"
#include "TestRoots.h"

#include "core/IniFiles.h"
#include "core/Lang.h"
#include "core/Startup.h"
#include "app/MainWindowSettings.h"
#include "link/Connect.h"
#include "link/SubBus.h"
#include "core/WindowNames.h"

#include <QApplication>
#include <QFileInfo>
#include <QDateTime>
#include <QDirIterator>
#include <QPixmap>
#include <QToolBar>
#include <QWindow>

using namespace tervo;
using namespace tervo::test;

namespace {

class StartupTest : public MainWindowFixture {
protected:
    QString iniValue(const char* key, const char* section = "Settings") {
        clsIniFiles ini;
        ini.Path = EditionIniPath(ctx);
        ini.Section = QString::fromLatin1(section);
        ini.Key = QString::fromLatin1(key);
        ini.Default = QStringLiteral("<missing>");
        return ini.Value();
    }
};

TEST_F(StartupTest, SettingsSectionRoundTrip) {
    writeIni(QStringLiteral("; kept comment\n"
                            "[Settings]\n"
                            "Com=/dev/ttyUSB1\n"
                            "RS485=False\n"
                            "AdresRS485=4\n"
                            "Language=de\n"
                            "Blockaddress=&h10\n"
                            "MemoryType=3\n"
                            "NumberBlocks=7\n"
                            "MODBUSProtocol=True\n"
                            "UserFactor0=1500\n"
                            "UserFactor1=2.5\n"
                            "BreakFirst=True\n"
                            "[Other]\n"
                            "Keep=1\n"));
    link().ModbusAddress = 5;
    openWindow();

    EXPECT_EQ(link().ComPortName, "/dev/ttyUSB1");
    EXPECT_TRUE(link().NetworkMode); // every start is in network mode
    EXPECT_EQ(link().DeviceNumber, 4);
    EXPECT_EQ(ctx.get<clsLang>().strMarker, "de");
    EXPECT_EQ(core().DumpStartBlock, "&h10");
    EXPECT_EQ(core().DumpMemoryType, "3");
    EXPECT_EQ(core().DumpBlockCount, "7");
    EXPECT_TRUE(core().ModbusProtocol);
    EXPECT_EQ(ctx.get<SubBusState>().VocUserFactors[0], 1500.0);
    EXPECT_EQ(ctx.get<SubBusState>().VocUserFactors[1], 2.5);
    EXPECT_TRUE(link().BreakFirst);
    EXPECT_EQ(link().ModbusAddress, 247);

    // Changed during the run; the Quit item writes the section back.
    link().NetworkMode = false;
    link().LinkFailed = false; // device 9 is linked
    link().DeviceNumber = 9;
    link().ComPortName = QStringLiteral("/dev/ttyACM0");
    link().BreakFirst = false;
    ctx.get<SubBusState>().VocUserFactors[0] = 750.25;
    window->mnuQuit->trigger();

    EXPECT_EQ(iniValue("Com"), "/dev/ttyACM0");
    EXPECT_EQ(iniValue("RS485"), "False");
    EXPECT_EQ(iniValue("AdresRS485"), "9");
    EXPECT_EQ(iniValue("Language"), "de");
    EXPECT_EQ(iniValue("Blockaddress"), "&h10");
    EXPECT_EQ(iniValue("MemoryType"), "3");
    EXPECT_EQ(iniValue("NumberBlocks"), "7");
    EXPECT_EQ(iniValue("MODBUSProtocol"), "True");
    EXPECT_EQ(iniValue("UserFactor0"), "750.25");
    EXPECT_EQ(iniValue("UserFactor1"), "2.5");
    EXPECT_EQ(iniValue("BreakFirst"), "True"); // the settings window owns it
    EXPECT_EQ(iniValue("Keep", "Other"), "1");
    EXPECT_TRUE(readIni().startsWith("; kept comment"));
}

// Without a unit linked (a reconnect that failed left device 0), the stored device and port stay as
// the user chose them.
TEST_F(StartupTest, WithoutALinkTheStoredDeviceStays) {
    writeIni(QStringLiteral("[Settings]\nCom=/dev/tervo-gone\nAdresRS485=4\n"));
    openWindow();
    link().LinkFailed = true;
    link().DeviceNumber = 0;
    window->mnuQuit->trigger();
    EXPECT_EQ(iniValue("AdresRS485"), "4");
    EXPECT_EQ(iniValue("Com"), "/dev/tervo-gone");
}

// A settings file too large to be read: the defaults are used and the user is told once at the
// start and once at the end (the file is never rewritten), each time naming the file.
TEST_F(StartupTest, SettingsFileThatCannotBeReadOrWrittenIsNamed) {
    writeIni(QString(MaxTextFileBytes + 1, u';'));
    const QString path = EditionIniPath(ctx);
    ReadSettingsSection(ctx);
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_TRUE(ctx.ui().shown().first().text.contains(path));
    EXPECT_EQ(link().ComPortName, "1");

    ctx.ui().clearShown();
    WriteSettingsSection(ctx);
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_TRUE(ctx.ui().shown().first().text.contains(path));
    EXPECT_EQ(QFileInfo(path).size(), MaxTextFileBytes + 1);
}

// A settings file that is a FIFO or a link to a device: the start neither waits for the FIFO's writer
// nor reads the device. The user is told what the file is at the start and at the end, the defaults
// are used, and the file is left as it was.
TEST_F(StartupTest, SettingsFileThatIsNotARegularFileIsNamedForWhatItIs) {
    const QString path = EditionIniPath(ctx);
    for (const OddFile& odd : OddFiles) {
        SCOPED_TRACE(odd.name);
        ASSERT_TRUE(MakeOddFile(odd, path));
        ctx.ui().clearShown();
        WithoutWaiting(path, [&] { ReadSettingsSection(ctx); });
        ASSERT_EQ(ctx.ui().shown().size(), 1);
        EXPECT_TRUE(ctx.ui().shown().first().text.endsWith(path + u' ' + QLatin1String(odd.kind)))
            << ctx.ui().shown().first().text.toStdString();
        EXPECT_EQ(link().ComPortName, "1");

        ctx.ui().clearShown();
        WithoutWaiting(path, [&] { WriteSettingsSection(ctx); });
        ASSERT_EQ(ctx.ui().shown().size(), 1);
        EXPECT_TRUE(ctx.ui().shown().first().text.endsWith(path + u' ' + QLatin1String(odd.kind)))
            << ctx.ui().shown().first().text.toStdString();
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(S_ISFIFO(info.st_mode), odd.fifo) << "left as it was";
        EXPECT_EQ(S_ISLNK(info.st_mode), !odd.fifo) << "left as it was";
    }
}

// No edition INI file in the data folder (deleted while the program was closed): the start reads the
// defaults without a word and the quit writes the program's own settings file, tervo.ini. A file that
// cannot be written (its folder could not be made) is named to the user, in a box titled with its
// file name.
TEST_F(StartupTest, TheQuitWritesTheSettingsFileAtItsOwnPathOrNamesIt) {
    const QString blocker = QDir(dataDir.path()).filePath(QStringLiteral("a file"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct {
        const char* name;
        QString dataFolder;
        const char* iniFileName; // the edition's file found at the start; empty: none
        QString written;         // the file the quit writes, or the file named when it cannot
        bool fails;
    } const cases[] = {
        {"no edition file", dataDir.path(), "", dataDir.filePath(QStringLiteral("tervo.ini")), false},
        {"no data folder", blocker + QStringLiteral("/tervo"), "", blocker + QStringLiteral("/tervo/tervo.ini"), true},
        {"another edition", blocker + QStringLiteral("/birna"), "birna.ini", blocker + QStringLiteral("/birna/birna.ini"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dataDir.filePath(QStringLiteral("tervo.ini")));
        core().DataFolder = c.dataFolder;
        core().IniFileName = QString::fromLatin1(c.iniFileName);
        ctx.ui().clearShown();
        ReadSettingsSection(ctx);
        EXPECT_TRUE(ctx.ui().shown().isEmpty()) << "a missing file gives the defaults";
        link().ComPortName = QStringLiteral("/dev/ttyUSB3");

        WriteSettingsSection(ctx);
        if (c.fails) {
            ASSERT_EQ(ctx.ui().shown().size(), 1);
            EXPECT_TRUE(ctx.ui().shown().first().text.contains(c.written)) << ctx.ui().shown().first().text.toStdString();
            EXPECT_EQ(ctx.ui().shown().first().title, QFileInfo(c.written).fileName());
        } else {
            EXPECT_TRUE(ctx.ui().shown().isEmpty());
            EXPECT_TRUE(readIni().contains(QStringLiteral("Com=/dev/ttyUSB3"))) << readIni().toStdString();
        }
    }
}

TEST_F(StartupTest, MissingOrBrokenSettingsGiveTheDefaults) {
    struct {
        const char* ini;
        int device;
    } const cases[] = {
        {"", 1},
        {"[Settings]\nAdresRS485=200\nUserFactor0=lots\nMODBUSProtocol=maybe\n", 1},
        {"[settings]\nadresrs485=15\n", 15},
        {"[Settings]\nAdresRS485=abc\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        writeIni(QString::fromLatin1(c.ini));
        ctx.get<LinkState>() = LinkState{};
        link().NetworkMode = false;
        openWindow();
        EXPECT_EQ(link().DeviceNumber, c.device);
        EXPECT_TRUE(link().NetworkMode);
        EXPECT_EQ(link().ComPortName, "1");
        EXPECT_EQ(core().DumpStartBlock, "&h02");
        EXPECT_FALSE(core().ModbusProtocol);
        EXPECT_EQ(ctx.get<SubBusState>().VocUserFactors[0], 1000.0);
        EXPECT_FALSE(link().BreakFirst);
        window.reset();
    }
}

// Collects what the settings reader writes to the program's log.
struct SettingsLog {
    SettingsLog() {
        lines().clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& msg) {
            if (context.category && QByteArray(context.category) == "tervo.settings")
                lines() << msg;
        });
    }
    ~SettingsLog() { qInstallMessageHandler(previous); }
    static QStringList& lines() {
        static QStringList all;
        return all;
    }
    QtMessageHandler previous = nullptr;
};

// A stored setting that gives no usable value keeps its default, and the log names each one, once.
TEST_F(StartupTest, SettingsOutOfRangeAreNamedInTheLog) {
    writeIni(QStringLiteral("[Settings]\nAdresRS485=200\nUserFactor0=lots\nMODBUSProtocol=maybe\n"
                            "UserFactor1=2.5\nBreakFirst=True\n"));
    const SettingsLog log;
    ReadSettingsSection(ctx);
    EXPECT_EQ(link().DeviceNumber, 1);
    EXPECT_FALSE(core().ModbusProtocol);
    EXPECT_EQ(ctx.get<SubBusState>().VocUserFactors[0], 1000.0);
    EXPECT_EQ(ctx.get<SubBusState>().VocUserFactors[1], 2.5);
    const QStringList& lines = SettingsLog::lines();
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains("AdresRS485=200"));
    EXPECT_TRUE(lines[1].contains("MODBUSProtocol=maybe"));
    EXPECT_TRUE(lines[2].contains("UserFactor0=lots"));
}

TEST_F(StartupTest, StartUpShowsTheWindowAndConnectsWhileItIsDisabled) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QByteArray oldRoot = qgetenv("TERVO_DATA_ROOT");
    qputenv("TERVO_DATA_ROOT", root.path().toUtf8());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("tervo/tervo")));
    {
        QFile ini(root.path() + QStringLiteral("/tervo/tervo/tervo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\nCom=/dev/ttyS7\n");
    }

    struct Seen {
        bool called = false;
        bool windowShown = false;
        bool windowEnabled = true;
        bool linkFailed = false;
        bool hourglass = false;
    } seen;
    ctx.get<MainWindowServices>().NawiazKontakt = [&](AppContext& c) {
        seen.called = true;
        seen.windowShown = window && window->isVisible();
        seen.windowEnabled = window && window->MainWindowEnabled();
        seen.linkFailed = c.get<LinkState>().LinkFailed;
        seen.hourglass = QApplication::overrideCursor() != nullptr;
    };
    link().LinkFailed = false; // the start-up marks the link failed before connecting

    StartupSteps steps = MakeStartupSteps(ctx, window);
    steps.ProgramName = QStringLiteral("tervo");
    steps.CommandLine = QStringList{QStringLiteral("service")};
    Main(ctx, steps);

    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(seen.called);
    EXPECT_TRUE(seen.windowShown);
    EXPECT_FALSE(seen.windowEnabled);
    EXPECT_TRUE(seen.hourglass);
    EXPECT_TRUE(seen.linkFailed);

    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->MainWindowEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->windowTitle(), "tervo Software, v. 13.1.5");
    EXPECT_EQ(link().ComPortName, "/dev/ttyS7");
    // Service level from the command line, no unit: the service menus, not the user menus.
    EXPECT_TRUE(core().ServiceMode);
    EXPECT_TRUE(visible("mnuServiceSettings"));
    EXPECT_TRUE(visible("mnuDebug"));
    EXPECT_FALSE(visible("mnuMainSettings"));
    EXPECT_FALSE(enabled("mnuPadrel_DataLogger"));

    window.reset();
    if (oldRoot.isNull()) {
        qunsetenv("TERVO_DATA_ROOT");
    } else {
        qputenv("TERVO_DATA_ROOT", oldRoot);
    }
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// A first start has no port: the first connection opens the settings window over the main window.
// The main window is on the screen and painted by then, not left blank behind the settings window
// while that one is made.
TEST_F(StartupTest, WithoutAPortTheMainWindowIsPaintedBeforeTheSettingsWindowOpens) {
    ctx.get<MainWindowServices>().NawiazKontakt = [](AppContext& c) { NawiazKontakt(c); };
    PaintCounter counter;
    QStringList opened;
    bool exposed = false;
    int paints = 0;
    ctx.ui().setModalHandler([&](QWidget* w) {
        opened << w->objectName();
        exposed = window && window->windowHandle() && window->windowHandle()->isExposed();
        paints = counter.paints;
        w->close();
    });

    StartupSteps steps = MakeStartupSteps(ctx, window);
    steps.ProgramName = QStringLiteral("tervo");
    steps.CommandLine = QStringList{};
    const auto ensure = steps.EnsureMainWindow;
    steps.EnsureMainWindow = [&] {
        ensure();
        window->installEventFilter(&counter);
    };
    Main(ctx, steps);

    ASSERT_NE(window, nullptr);
    EXPECT_EQ(opened, QStringList{QString::fromLatin1(WindowName::frmSettings)});
    EXPECT_TRUE(exposed);
    EXPECT_GT(paints, 0);
    window->removeEventFilter(&counter);
}

// Every entry under a folder with its size and time of change.
QStringList FolderSnapshot(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QStringLiteral("%1 %2 %3")
                       .arg(QDir(folder).relativeFilePath(info.filePath()))
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

// Takes the write permission of a folder tree away while it lives.
class ReadOnlyTree {
public:
    explicit ReadOnlyTree(const QString& root) : root_(root) { set(false); }
    ~ReadOnlyTree() { set(true); }
    ReadOnlyTree(const ReadOnlyTree&) = delete;
    ReadOnlyTree& operator=(const ReadOnlyTree&) = delete;

private:
    void set(bool writable) {
        QStringList folders{root_};
        QDirIterator it(root_, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            folders << it.next();
        const QFileDevice::Permissions read = QFile::ReadOwner | QFile::ExeOwner;
        for (const QString& f : folders)
            QFile::setPermissions(f, writable ? read | QFile::WriteOwner : read);
    }
    QString root_;
};

// The program's first start and its end on a home that may not be written (the per-user folders lie
// under it): the data folder, the seed files and the fonts go to the data root, and the home stays
// as it was (the comparison also holds where permissions do not bind, as for root).
TEST_F(StartupTest, FirstStartOnAReadOnlyHomeWritesOnlyToTheDataRoot) {
    QTemporaryDir homeDir;
    ASSERT_TRUE(homeDir.isValid());
    const QString home = homeDir.filePath(QStringLiteral("home"));
    TestRoots::SetHome(home); // the test's own roots put the former home back afterwards
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.config/other")));
    {
        QFile other(home + QStringLiteral("/.config/other/settings.ini"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("[Other]\nKept=1\n");
    }
    const QString dataRoot = qEnvironmentVariable("TERVO_DATA_ROOT");
    ASSERT_FALSE(dataRoot.isEmpty());
    ASSERT_FALSE(dataRoot.startsWith(home));
    ReadOnlyTree readOnly(home);
    const QStringList before = FolderSnapshot(home);

    ctx.get<MainWindowServices>().NawiazKontakt = [](AppContext&) {};
    StartupSteps steps = MakeStartupSteps(ctx, window);
    steps.ProgramName = QStringLiteral("tervo");
    steps.CommandLine = QStringList{};
    Main(ctx, steps);
    ASSERT_NE(window, nullptr);
    window->close();
    window.reset();

    EXPECT_EQ(FolderSnapshot(home), before);
    EXPECT_EQ(core().DataFolder, dataRoot + QStringLiteral("/tervo/tervo"));
    EXPECT_TRUE(QFileInfo::exists(core().DataFolder + QStringLiteral("/tervo.ini")));
    EXPECT_TRUE(ctx.ui().shown().isEmpty()) << ctx.ui().shownKeys().join(", ").toStdString();
}

TEST_F(StartupTest, ScreenshotOfTheMainWindow) {
    openWindow();
    linkUnit(230, 2);
    link().ComPortName = QStringLiteral("/dev/ttyUSB0");
    link().UnitTable[2][1] = {17, 5, 255};
    link().UnitVersionText[2][1] = QStringLiteral("3.1");
    cells[5] = {0, 0, 247, 32};
    serialNumber = QStringLiteral("00012345");
    core().ServiceMode = true;
    window->FillDeviceCombo({QStringLiteral("2: KoLva III")}, {2}, 2);
    window->UpdateMainMenus();
    window->UpdateStatusBar(false);
    window->resize(1000, 560);
    window->show();
    QApplication::processEvents();

    const QPixmap shot = window->grab();
    ASSERT_FALSE(shot.isNull());
    const QString path = QStringLiteral(TERVO_PROGRAM_DIR) + QStringLiteral("/tervo-main-window.png");
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
}

} // namespace
