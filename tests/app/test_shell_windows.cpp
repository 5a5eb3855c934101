// The shell windows: the about windows by edition, the help window and its files, the folder picker's
// hand-over to its caller, the splash window and the beep timer.
#include "LoadedWindows.h"
#include "FakeMainWindow.h"
#include "OddFiles.h"
#include "TestRoots.h"
#include "app/ChmFile.h"
#include "app/ShellWindows.h"
#include "app/frmAbout.h"
#include "app/frmAboutBirna.h"
#include "app/frmDirSelect.h"
#include "app/frmHelp.h"
#include "app/frmSplashScreen.h"
#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "core/WindowRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cmath>

using namespace tervo;
using tervo::test::FakeMainWindow;

namespace {

// A context with an edition INI file in a temporary data folder, a temporary program folder, the
// shell windows registered, and the desktop and the main window's hooks recorded.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataDir.isValid());
        ASSERT_TRUE(programDir.isValid());
        // The messages the windows raise are then read back through ctx.ui().shown(), as the
        // folder picker's error test does.
        ctx.ui().setScripted(true);
        CoreState& core = ctx.get<CoreState>();
        // Set before any window loads: the help window keeps its size in this INI file, and the
        // language of the help file is read from it.
        core.DataFolder = dataDir.path();
        core.IniFileName = QStringLiteral("tervo.ini");
        setEdition("tervo", "tervo");
        RegisterShellWindows(ctx);

        // The connections name no receiver object, so they last as long as the notifier, which the
        // context holds. The counts let a test check that closing a window raised each signal
        // exactly once.
        AppNotifier* notifier = &ctx.notifier();
        QObject::connect(notifier, &AppNotifier::UpdateMainMenus, [this] { ++menus; });
        QObject::connect(notifier, &AppNotifier::UpdateStatusBar, [this] { ++statusBars; });
        QObject::connect(notifier, &AppNotifier::RebuildVariableTable, [this] { ++variableRebuilds; });
        mainWindow.onEnable = [this](bool on) { enables << on; };
        ShellState& shell = ctx.get<ShellState>();
        // Records the address in place of a desktop call, so that no browser or mail program
        // starts; true tells the caller that the address was opened.
        shell.OpenUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        shell.Beep = [this] { ++beeps; };
    }

    // Call it before loading a window: the about tests check the edition's texts and pictures
    // straight after the load. SetUp leaves the "tervo" edition in place for tests that choose
    // none.
    void setEdition(const QString& key, const QString& title) {
        ctx.get<CoreState>().EditionKey = key;
        ctx.get<CoreState>().EditionTitle = title;
    }

    // Deletes the windows that closed (a closed window is deleted once the events run).
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QString helpFolder() { return programDir.path() + QStringLiteral("/help"); }
    // Creates the help folder on first use, so a test that writes no file runs without that
    // folder. The file is closed when the function returns, so its bytes are on disk for the code
    // under test.
    void writeHelpFile(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(helpFolder());
        QFile f(helpFolder() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // QFile::copy never overwrites, so copying the same name twice in one test fails here.
    void copyShippedHelp(const QString& name) {
        QDir().mkpath(helpFolder());
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(TERVO_SOURCE_DIR "/data/help/") + name, helpFolder() + u'/' + name));
    }

    // Null when the window did not load or is of another class than W, so callers assert on it
    // first. The pointer is not the test's to delete, and it dangles once the window is closed and
    // settle() has run.
    template <class W> W* load(const char* name) {
        return qobject_cast<W*>(ctx.windows().load(QString::fromLatin1(name)));
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The folders come first, so they outlast the context and its windows; the program
    // folder is in place before the context is made; the main window needs the finished context.
    QTemporaryDir dataDir;
    QTemporaryDir programDir;
    const tervo::test::ProgramFolderAt installed{programDir.path()};
    AppContext ctx;
    FakeMainWindow mainWindow{ctx};
    int menus = 0;
    int statusBars = 0;
    int variableRebuilds = 0;
    // Each enabling (true) or disabling (false) of the main window, in order.
    QList<bool> enables;
    QList<QUrl> opened;
    int beeps = 0;
};

// ---- About windows ----

struct AboutCase {
    const char* key;
    const char* title;
    int picture;             // the title picture shown
    const char* families[5]; // Label2(0) to Label2(4); null: hidden
    const char* web;
};

// GoogleTest finds this by its name and argument type, and prints the key in place of the struct's
// raw bytes.
void PrintTo(const AboutCase& c, std::ostream* os) {
    *os << c.key;
}

// ShellTest is already a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class AboutWindow : public ShellTest, public ::testing::WithParamInterface<AboutCase> {};

TEST_P(AboutWindow, ShowsTheEditionsPictureFamiliesAndAddress) {
    const AboutCase& c = GetParam();
    setEdition(c.key, c.title);
    // The window's title and its button's caption are looked up under these keys, so the entries
    // must be there before the load.
    ctx.dict().insert("TxtAbt_002", "About");
    ctx.dict().insert("Txt_Close", "Close");

    auto* about = load<frmAbout>("frmAbout");
    ASSERT_NE(about, nullptr);

    // Exactly one of the three pictures may show: for picture 1, numbers 0 and 2 must be hidden.
    // isHidden() reads the control's own flag, so the check also holds while the window itself is
    // not on the screen.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(!about->picTitle[i]->isHidden(), i == c.picture) << i;
    for (int i = 0; i < 5; ++i) {
        if (c.families[i] == nullptr) {
            EXPECT_TRUE(about->Label2[i]->isHidden()) << i;
        } else {
            EXPECT_FALSE(about->Label2[i]->isHidden()) << i;
            EXPECT_EQ(about->Label2[i]->text(), QString::fromUtf8(c.families[i])) << i;
        }
    }
    // The version is spelt out here, so this line has to follow the version the about window
    // shows.
    EXPECT_EQ(about->Label3->text(), QString::fromLatin1(c.title) + " Software, v. 13.1.5");
    EXPECT_EQ(about->lblWEB->text(), QString::fromLatin1(c.web));
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->OKButton->text(), "Close");
}

const char* const MiniKolva = "miniKolva (D-type Sensor with firmware 8.3.0 and higher)";

// The last case differs from the first only in its title and family lines: it shares picture 0 and
// the web address. The key becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Shell, AboutWindow,
                         ::testing::Values(AboutCase{"tervo",
                                                     "tervo",
                                                     0,
                                                     {"tervo 100", "tervo 200", "tervo 300", "tervo 400",
                                                      MiniKolva},
                                                     "https://www.tervo.example/"},
                                           AboutCase{"lantrice",
                                                     "Lantrice WGX",
                                                     1,
                                                     {"Lantrice WGX 100", "Lantrice WGX 200",
                                                      "Lantrice WGX 300", "Lantrice WGX 400", MiniKolva},
                                                     "https://www.lantrice.example/"},
                                           AboutCase{"mireton",
                                                     "Mireton VQT",
                                                     2,
                                                     {"Mireton VQT", nullptr, nullptr, nullptr, nullptr},
                                                     "https://www.mireton.example/"},
                                           AboutCase{"padrel",
                                                     "PaDrel",
                                                     0,
                                                     {"PaDrel", nullptr, nullptr, nullptr, nullptr},
                                                     "https://www.tervo.example/"}),
                         [](const auto& info) { return std::string(info.param.key); });

TEST_F(ShellTest, AboutLinksOpenTheAddressesAndClosingRefreshesLikeAServiceWindow) {
    setEdition("birna", "Birna III");
    auto* about = load<frmAboutBirna>("frmAboutBirna");
    ASSERT_NE(about, nullptr);
    about->show();
    EXPECT_EQ(about->Label2[0]->text(), "Birna III");
    EXPECT_EQ(about->lblMail->cursor().shape(), Qt::PointingHandCursor);

    // Both labels lead to the recorded OpenUrl, so the order of the clicks is the order of the
    // entries in opened.
    QTest::mouseClick(about->lblMail, Qt::LeftButton);
    QTest::mouseClick(about->lblWEB, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].scheme(), "mailto");
    EXPECT_EQ(opened[0].path(), "service@birna.example");
    // Compared decoded, because the space in "Birna III" may stand as %20 in the address.
    EXPECT_EQ(opened[0].query(QUrl::FullyDecoded), "subject=Birna III");
    EXPECT_EQ(opened[1], QUrl("https://www.birna.example/"));

    // Set by hand, so that the check below shows that closing the window clears it.
    ctx.get<CoreState>().OperationBusy = true;
    QTest::mouseClick(about->OKButton, Qt::LeftButton);
    settle();
    EXPECT_FALSE(ctx.windows().IsFormLoaded("frmAboutBirna"));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    // Exactly one of each: loading and showing the window must not raise these signals either.
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(statusBars, 1);
    EXPECT_EQ(variableRebuilds, 1);
}

// ---- Help ----

struct HelpChoiceCase {
    const char* name;
    const char* language; // INI key "Language"; null: not written
    std::vector<const char*> files;
    // A bare file name, which need not be among the files: the English file is the answer even
    // where it does not exist.
    const char* chosen;
};

void PrintTo(const HelpChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class HelpFileChoice : public ShellTest, public ::testing::WithParamInterface<HelpChoiceCase> {};

TEST_P(HelpFileChoice, TakesTheFileOfTheLanguage) {
    const HelpChoiceCase& c = GetParam();
    // With null the key stays out of the INI file altogether, which is a different case from an
    // empty value.
    if (c.language != nullptr) {
        ASSERT_TRUE(SaveIni(ctx, "Settings", "Language", QString::fromLatin1(c.language)));
    }
    // The single byte "x" is no help file: the choice goes by the name alone, and the content is
    // not looked at.
    for (const char* file : c.files)
        writeHelpFile(QString::fromLatin1(file), "x");

    EXPECT_EQ(ChooseHelpFile(ctx), QString::fromLatin1(c.chosen));
}

// With "de" no QX70help_DE.chm is found, so the choice falls back to QX70help_GB.chm; with "ru"
// the file QX70help_ru.chm matches whatever its case, and its name comes back as it is spelt on
// the disk.
INSTANTIATE_TEST_SUITE_P(
    Shell, HelpFileChoice,
    ::testing::Values(
        HelpChoiceCase{"NoLanguageSet", nullptr, {"QX70help_GB.chm", "QX70help_PL.chm"}, "QX70help_GB.chm"},
        HelpChoiceCase{"LanguageWithFile", "pl", {"QX70help_GB.chm", "QX70help_PL.chm"}, "QX70help_PL.chm"},
        HelpChoiceCase{
            "LanguageWithoutFile", "de", {"QX70help_GB.chm", "QX70help_PL.chm"}, "QX70help_GB.chm"},
        HelpChoiceCase{"OnlyHelpFilesCount", "pl", {"QX70help_PL.txt"}, "QX70help_GB.chm"},
        // The file system tells case apart: the file's own spelling is kept.
        HelpChoiceCase{"FileNamedInLowerCase", "ru", {"QX70help_ru.chm"}, "QX70help_ru.chm"},
        // The code goes into a file name: anything but letters and digits is not looked for.
        HelpChoiceCase{"CodeWithOtherCharacters", "p-l", {"QX70help_p-l.chm"}, "QX70help_GB.chm"},
        HelpChoiceCase{"NoHelpFolder", "pl", {}, "QX70help_GB.chm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, HelpWindowShowsPagesCompiledHelpAndTheMissingFilePage) {
    copyShippedHelp("1-3-4_wyniki.html");
    copyShippedHelp("QX70help_GB.chm");
    writeHelpFile("QX70help_XX.chm", "not a compiled help file");

    ShowHelpFile(ctx, "1-3-4_wyniki.html");
    auto* help = qobject_cast<frmHelp*>(test::LoadedWindow(ctx, "frmHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible()); // modeless
    EXPECT_TRUE(help->WebBrowser1->toPlainText().contains("Choosing a measured variable"));

    help->LoadFile("QX70help_GB.chm");
    EXPECT_TRUE(help->WebBrowser1->toPlainText().contains("Tervo Help"));
    // A link inside the compiled file is read from that file.
    help->WebBrowser1->setSource(help->WebBrowser1->source().resolved(QUrl("connecting.html")));
    // No connecting.html was put into the help folder, so this text can only come out of the
    // compiled file.
    EXPECT_TRUE(help->WebBrowser1->toPlainText().contains("Connecting to an analyser"));

    // The first name does not exist; the second exists with the right extension but cannot be read
    // as compiled help. Both must end at the same page.
    for (const char* missing : {"no-such-page.html", "QX70help_XX.chm"}) {
        help->LoadFile(QString::fromLatin1(missing));
        EXPECT_EQ(help->WebBrowser1->toPlainText().trimmed(), "Brak pliku pomocy!") << missing;
    }
}

// A help file that is no regular file (a FIFO without a writer, a link to a device) opens as no help
// file, at once: the help reader never waits for a writer.
TEST_F(ShellTest, HelpFileThatIsNoRegularFileIsNoHelpFile) {
    for (const test::OddFile& odd : test::OddFiles) {
        const QString path = dataDir.path() + QStringLiteral("/odd.chm");
        ASSERT_TRUE(test::MakeOddFile(odd, path)) << odd.name;
        // Opening a FIFO for reading normally blocks until a writer comes, so a plain open would
        // hang the test here. Null is how ChmFile::open says that the file is of no use.
        test::WithoutWaiting(path, [&] { EXPECT_EQ(ChmFile::open(path), nullptr) << odd.name; });
    }
}

TEST_F(ShellTest, HelpWindowOpensAtTheSizeItWasClosedAt) {
    auto* help = load<frmHelp>("frmHelp");
    ASSERT_NE(help, nullptr);
    // An inch has 1440 twips, so at 96 dpi a pixel is 15 twips: the first size of 6500 twips gives
    // 433 pixels, and a width of 700 pixels is stored as 10500.
    const double twipsPerPixel = 1440.0 / help->logicalDpiX();
    EXPECT_EQ(help->width(), std::lround(6500 / twipsPerPixel));
    EXPECT_EQ(help->height(), std::lround(6500 / twipsPerPixel));

    help->resize(700, 500);
    help->close();
    // Deletes the closed window, so that the next load builds a new one, which has to take its
    // size from the INI file. The old pointer is not used after this.
    settle();
    EXPECT_EQ(ReadIni(ctx, "Help", "form_width", "0"), QString::number(std::lround(700 * twipsPerPixel)));

    help = load<frmHelp>("frmHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->size(), QSize(700, 500));
}

// ---- Folder picker ----

class FolderPicker : public ShellTest {
protected:
    // The base comes first, because it registers the windows that load() needs. CallerForm is set
    // before the picker loads, and every test of this fixture starts with the picker loaded.
    void SetUp() override {
        ShellTest::SetUp();
        caller.setObjectName("frmCertificate");
        txtDirSelect = new QLineEdit(QStringLiteral("old folder"), &caller);
        txtDirSelect->setObjectName("txtDirSelect");
        ctx.get<CoreState>().CallerForm = &caller;
        picker = load<frmDirSelect>("frmDirSelect");
        ASSERT_NE(picker, nullptr);
    }

    QWidget caller;
    // Owned by caller, its parent widget.
    QLineEdit* txtDirSelect = nullptr;
    frmDirSelect* picker = nullptr;
};

TEST_F(FolderPicker, OkWritesTheChosenFolderIntoTheCaller) {
    auto* model = qobject_cast<QFileSystemModel*>(picker->Dir1->model());
    ASSERT_NE(model, nullptr);
    // Calls the click handler directly with the folder's index, so the tree need not be shown or
    // expanded. The choice goes into Text1 first and reaches the caller only with OK.
    picker->Dir1_Click(model->index(dataDir.path()));
    EXPECT_EQ(picker->Text1->text(), dataDir.path());

    picker->Command1->click();
    EXPECT_EQ(txtDirSelect->text(), dataDir.path());
    EXPECT_EQ(picker->result(), QDialog::Accepted);
}

TEST_F(FolderPicker, CancelLeavesTheCallersFolder) {
    // A folder other than the caller's is entered first; otherwise an unchanged box would not show
    // that Cancel drops the entry.
    picker->Text1->setText(dataDir.path());
    picker->Command2->click();
    EXPECT_EQ(txtDirSelect->text(), "old folder");
    EXPECT_EQ(picker->result(), QDialog::Rejected);
}

TEST_F(FolderPicker, OkWithoutACallerShowsTheErrorAndStaysOpen) {
    ctx.get<CoreState>().CallerForm = nullptr;
    // Shown first, because the check that the picker stays open needs a window that was visible
    // before the click.
    picker->show();
    picker->Command1->click();
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_TRUE(ctx.ui().shown()[0].text.startsWith("Error: Dir Selection\r\n91: "));
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(txtDirSelect->text(), "old folder");
}

// ---- Splash and beep ----

TEST_F(ShellTest, SplashClickedDuringItsWaitClosesAfterTheWait) {
    auto* splash = load<frmSplashScreen>("frmSplashScreen");
    ASSERT_NE(splash, nullptr);
    // Shortens the two seconds of the splash to about 20 ms. It must be set before show(), which
    // does the waiting.
    ctx.get<WaitTimings>().SecondMs = 10;
    // The click comes at the first event handled once the window shows, which is during its wait.
    QTimer click;
    QObject::connect(&click, &QTimer::timeout, [&] {
        if (!splash->isVisible())
            return;
        // Stopped before the click, so that the timer cannot click a second time while the splash
        // still waits.
        click.stop();
        QTest::mouseClick(splash->Image1, Qt::LeftButton);
    });
    // show() returns only after the wait, so the click cannot simply follow it in the code. A
    // timer of 0 ms fires whenever events are handled, and skips until the splash is visible.
    click.start(0);

    splash->show(); // waits two seconds inside its showing
    QCoreApplication::processEvents();
    settle();

    // The main window is enabled once and never disabled, even though the click and the end of the
    // wait both fall into the same showing.
    EXPECT_EQ(enables, QList<bool>{true});
    EXPECT_FALSE(ctx.windows().IsFormLoaded("frmSplashScreen"));
}

TEST_F(ShellTest, BeepTimerBeepsOnceUnlessStopped) {
    EXPECT_FALSE(StopBeepTimer(ctx)); // none runs

    StartBeepTimer(ctx, 20);
    StartBeepTimer(ctx, 20); // restarts: still one beep
    // Ends at the first beep; the ten seconds are only the limit for a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return beeps > 0; }, 10000));
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(StopBeepTimer(ctx)); // it stopped itself: no other beep is due

    StartBeepTimer(ctx, 50);
    // The result tells whether a beep was still due: true here, as the 50 ms have hardly begun,
    // and false for the second call.
    EXPECT_TRUE(StopBeepTimer(ctx));
    EXPECT_FALSE(StopBeepTimer(ctx)); // stopped: nothing is due
    QCoreApplication::processEvents();
    EXPECT_EQ(beeps, 1);
}

} // namespace
