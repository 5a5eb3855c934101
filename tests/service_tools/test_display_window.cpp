// The display/communication module window against the simulated analyser: the status at load, the
// toggles that change only on the module's echo, the screen of every tick, the format driven by the
// module's answers, a display source chosen with the picker, and the firmware load through a
// stand-in loader.
#include "RoundTrip.h"
#include "ServiceToolsFixture.h"
#include "SimDisplayModule.h"
#include "StubLoader.h"
#include "VariableScenarios.h"
#include "core/IniFiles.h"
#include "link/Commands.h"
#include "link/LinkPorts.h"
#include "link/LiveReading.h"
#include "service_tools/frmDisplayXDP.h"
#include "variables/PickerRules.h"
#include "variables/VariableState.h"
#include "variables/frmBlock.h"
#include "variables/frmDisplays.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include <memory>

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

class DisplayWindowTest : public ServiceToolsTest {
protected:
    void SetUp() override {
        ServiceToolsTest::SetUp();
        for (const FoundUnit& u : scenario.centralUnitWithTwoModules()) {
            ls().UnitTable[u.device][u.slot][0] = static_cast<uint8_t>(u.type);
            ls().UnitTable[u.device][u.slot][1] = static_cast<uint8_t>(u.subCode);
            // Version data is filled in for slots 0 to 4; a unit found in a higher slot gets its
            // type and sub-code alone.
            if (u.slot <= 4) {
                ls().UnitVersionText[u.device][u.slot] = u.version;
                ls().UnitVersionNumbers[u.device][u.slot] = u.versionNumbers;
            }
        }
        linkUnit(0, 230);
        scenario.units().displayModule(false);
        // Cell 62 holds the source codes behind the first four buttons in byte order: 3, 4, 255
        // and 5. Most source tests pick for button 2, so a successful save turns its 255 into the
        // picked code and leaves the other three bytes alone.
        sim.setCell(0, 0, 62, {3, 4, 255, 5});
        sim.setCell(0, 0, 63, {6, 255, 255, 255});
        // The simulator and the fixture share one panel, so a later change to it through module()
        // alters the answers of a running test.
        sim.configure([this](SimModel& m) { InstallDisplayPanel(m, panel); });
        ls().DisplayModulePresent = true;
    }
    void TearDown() override {
        // The window goes before the base fixture is torn down, since it works with the context
        // and the link. After a test has deleted its window the QPointer is null, and this delete
        // does nothing.
        delete window.data();
        ServiceToolsTest::TearDown();
    }

    // Opening replaces the pointer without deleting the window it held, so a test that opens in a
    // loop must delete the window at the end of each round.
    frmDisplayXDP* open() {
        window = new frmDisplayXDP(ctx);
        return window;
    }
    // Changes the module's side under the simulator's lock.
    template <class F> void module(F f) {
        sim.configure([&](SimModel&) { f(*panel); });
    }
    std::vector<QByteArray> displayFrames() { return framesOf(CommandCode::DisplayModuleCommand); }
    QStringList shownTexts() {
        QStringList texts;
        for (const ShownMessage& m : ctx.ui().shown())
            texts << m.text;
        return texts;
    }

    VariableScenario scenario{sim};
    std::shared_ptr<SimDisplayPanel> panel = std::make_shared<SimDisplayPanel>();
    QPointer<frmDisplayXDP> window;
};

TEST_F(DisplayWindowTest, TheStatusAtLoadShowsVersionRecordingsAndStorage) {
    struct Case {
        uint8_t flags;
        const char* recordings;
        const char* storage;
        uint8_t readOnly;
    };
    // Bit 0 of the flags means recordings on and bit 1 means storage read only, so 3 sets both.
    // The window keeps the read-only state as 0 or 255, not as 0 or 1.
    const Case cases[] = {
        {0, "Zapisy wyłaczone", "Zapis/Odczyt", 0},
        {1, "Zapisy włączone", "Zapis/Odczyt", 0},
        {2, "Zapisy wyłaczone", "Tylko Odczyt", 255},
        {3, "Zapisy włączone", "Tylko Odczyt", 255},
    };
    for (const Case& c : cases) {
        module([&](SimDisplayPanel& p) { p.flags = c.flags; });
        // Cleared before the window opens, so the front frame below is the status request made at
        // load.
        sim.clearFrames();
        frmDisplayXDP* w = open();
        SCOPED_TRACE(int(c.flags));
        EXPECT_EQ(displayFrames().front(), Bytes({13, 9, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(w->StatusBar1->currentMessage(), "Firmware version: 2.1.7");
        EXPECT_EQ(w->lblSavingsStatus->text(), QString::fromUtf8(c.recordings));
        EXPECT_EQ(w->lblMassStorageStatus->text(), c.storage);
        EXPECT_EQ(w->RecordingsOn, (c.flags & 1) != 0);
        EXPECT_EQ(w->MassStorageReadOnly, c.readOnly);
        EXPECT_TRUE(w->Command1->isEnabled());
        EXPECT_TRUE(w->Command2->isEnabled());
        EXPECT_TRUE(w->Timer1->running());
        delete window.data();
    }
}

TEST_F(DisplayWindowTest, WithoutAStatusAnswerTheStateIsUnknownAndTheTogglesAreOff) {
    // The module must be silent before the window opens, because the status is asked for while it
    // is built.
    module([](SimDisplayPanel& p) { p.silent = true; });
    frmDisplayXDP* w = open();
    EXPECT_EQ(w->StatusBar1->currentMessage(), "Firmware version: unknown");
    EXPECT_EQ(w->lblSavingsStatus->text(), "unknown");
    EXPECT_EQ(w->lblMassStorageStatus->text(), "unknown");
    // With the present state unknown there is no telling which way a toggle should go, so both
    // buttons are off.
    EXPECT_FALSE(w->Command1->isEnabled());
    EXPECT_FALSE(w->Command2->isEnabled());
}

TEST_F(DisplayWindowTest, TogglesFollowTheModulesEchoOnly) {
    frmDisplayXDP* w = open();
    sim.clearFrames();
    w->Command1_Click();
    // The text after a toggle is not the text at load: here it is spelled without the Polish
    // letters, and the storage label below reads Odczyt/Zapis where the load shows Zapis/Odczyt.
    EXPECT_EQ(w->lblSavingsStatus->text(), "Zapisy wlaczone");
    w->Command1_Click();
    EXPECT_EQ(w->lblSavingsStatus->text(), "Zapisy wylaczone");
    w->Command2_Click();
    EXPECT_EQ(w->lblMassStorageStatus->text(), "Tylko Odczyt");
    w->Command2_Click();
    EXPECT_EQ(w->lblMassStorageStatus->text(), "Odczyt/Zapis");
    // The third byte carries the wanted state: 204 and 51 switch recordings on and off, 85 and 170
    // make the storage read only and writable. Each pair adds up to 255, so the two values of a
    // pair differ in every bit.
    EXPECT_EQ(displayFrames(),
              (std::vector<QByteArray>{Bytes({13, 24, 204, 0, 0, 0, 0, 0}), Bytes({13, 24, 51, 0, 0, 0, 0, 0}),
                                       Bytes({13, 25, 85, 0, 0, 0, 0, 0}), Bytes({13, 25, 170, 0, 0, 0, 0, 0})}));
    EXPECT_TRUE(w->Timer1->running());

    // An answer that does not echo the value changes nothing; nor does a missing one.
    module([](SimDisplayPanel& p) { p.echoesToggles = false; });
    // Both toggles are tried twice, first with an answer that lacks the echo and then with none.
    // The state before was recordings off and storage writable, and it must still be that at the
    // end.
    w->Command1_Click();
    w->Command2_Click();
    module([](SimDisplayPanel& p) { p.silent = true; });
    w->Command1_Click();
    w->Command2_Click();
    EXPECT_FALSE(w->RecordingsOn);
    EXPECT_EQ(w->lblSavingsStatus->text(), "Zapisy wylaczone");
    EXPECT_EQ(w->MassStorageReadOnly, 0);
    EXPECT_EQ(w->lblMassStorageStatus->text(), "Odczyt/Zapis");
    // The request is built from the state the module last confirmed. Storage is still writable, so
    // the second failed click asks for 85 again and not for 170.
    EXPECT_EQ(framesOf(CommandCode::DisplayModuleCommand).back(), Bytes({13, 25, 85, 0, 0, 0, 0, 0}))
        << "the request does not flip with an unanswered toggle";
}

TEST_F(DisplayWindowTest, EachTickDrawsTheScreenAndAMissingAnswerKeepsTheLastImage) {
    QByteArray screen(2048, '\0');
    screen[0] = static_cast<char>(0x80);
    // Byte 1615 is the last one of row 100, and its lowest bit is the rightmost point, so the
    // black point is at x 127, y 100.
    screen[16 * 100 + 15] = 0x01;
    module([&](SimDisplayPanel& p) { p.screen = screen; });
    frmDisplayXDP* w = open();
    sim.clearFrames();
    // readNow takes the tick at once, so the test does not wait out the two seconds of the timer.
    ASSERT_TRUE(w->Timer1->readNow());
    EXPECT_EQ(displayFrames(), std::vector<QByteArray>{Bytes({13, 17, 0, 0, 0, 128, 0, 0})});
    ASSERT_FALSE(w->Screen().isNull());
    EXPECT_EQ(w->Screen().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(w->Screen().pixel(127, 100), qRgb(0, 0, 0));
    EXPECT_EQ(w->Screen().pixel(1, 0), ScreenBackground);
    EXPECT_EQ(w->Label1->text(), "Odczyt cykliczny (2s): ON LINE");
    EXPECT_EQ(w->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    w->show();
    // The picture is written into the program folder as a by-product, and the test fails when it
    // cannot be saved.
    EXPECT_TRUE(w->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-display-module.png")));

    // Held by value, so the comparison after the lost answer is against the earlier image and not
    // against the window's current one.
    const QImage before = w->Screen();
    module([](SimDisplayPanel& p) { p.silent = true; });
    ASSERT_TRUE(w->Timer1->readNow());
    EXPECT_EQ(w->Screen(), before);
    EXPECT_EQ(w->Label1->text(), "Odczyt cykliczny (2s): OFF LINE");
    EXPECT_EQ(w->Label1->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // The module back: the image follows its answer again.
    module([](SimDisplayPanel& p) {
        p.silent = false;
        // A blank screen differs from the last image at (0, 0), so a window that went on showing
        // the old image would fail below.
        p.screen = QByteArray(2048, '\0');
    });
    ASSERT_TRUE(w->Timer1->readNow());
    EXPECT_EQ(w->Screen().pixel(0, 0), ScreenBackground);
    EXPECT_EQ(w->Label1->text(), "Odczyt cykliczny (2s): ON LINE");
}

TEST_F(DisplayWindowTest, AFormatPollsTheModuleUntilItEndsOrStalls) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, uint16_t>> steps;
        int polls;
        int maximum;
        int value;
        const char* message;
        MsgIcon icon;
        bool screenReadingAgain;
    };
    // Values are maximum minus the count left: 500 - 200 = 300 for the stalled run, and 500 - 0 =
    // 500 for the completed one. The run with the unknown state 9 keeps the 0 from its first poll.
    const Case cases[] = {
        {"stalled", {{1, 500}, {3, 200}, {3, 200}}, 3, 500, 300, "Format Failed!", MsgIcon::Critical, false},
        {"completed", {{1, 500}, {2, 100}, {4, 0}}, 3, 500, 500, "Format completed succesfully!",
         MsgIcon::Information, true},
        {"another state", {{0, 500}, {9, 0}}, 2, 500, 0, "Format Failed!", MsgIcon::Critical, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        module([&](SimDisplayPanel& p) {
            // The script of answers and its position are set together, so each case starts at its
            // first step.
            p.formatSteps = c.steps;
            p.formatPolls = 0;
        });
        frmDisplayXDP* w = open();
        ctx.ui().clearShown();
        // Clears the frames sent while the window opened, so that what remains belongs to the
        // format.
        sim.clearFrames();
        // The answer must be queued before the click, which asks for confirmation before it starts
        // anything.
        ctx.ui().queueAnswer(MsgResult::Ok);
        w->btnFormat_Click();
        EXPECT_EQ(ctx.ui().shown().at(0).title, "Format");
        EXPECT_TRUE(displayFrames().empty()) << "the first poll is the first format frame";
        // The cyclic screen reading stops while the format timer polls, so the frames counted
        // below are format polls alone.
        EXPECT_FALSE(w->Timer1->running());
        EXPECT_TRUE(w->Timer2->running());
        for (int i = 0; i < c.polls; ++i)
            ASSERT_TRUE(w->Timer2->readNow());
        EXPECT_EQ(displayFrames(), std::vector<QByteArray>(c.polls, Bytes({13, 23, 0, 0, 0, 0, 0, 0})));
        EXPECT_FALSE(w->Timer2->running());
        EXPECT_EQ(w->ProgressBar1->maximum(), c.maximum);
        EXPECT_EQ(w->ProgressBar1->value(), c.value);
        // One message is the question before the format and the other its outcome; the polls in
        // between show none.
        ASSERT_EQ(ctx.ui().shown().size(), 2);
        EXPECT_EQ(ctx.ui().shown().at(1).text, c.message);
        EXPECT_EQ(ctx.ui().shown().at(1).icon, c.icon);
        // Whether the screen reading comes back depends on how the format ended: a stall leaves it
        // stopped, while completion and an unknown state start it again.
        EXPECT_EQ(w->Timer1->running(), c.screenReadingAgain);
        delete window.data();
    }
}

TEST_F(DisplayWindowTest, AFormatNotConfirmedSendsNothing) {
    frmDisplayXDP* w = open();
    sim.clearFrames();
    // Cancelling leaves the window as it was: no poll timer, no frame, and the screen reading
    // still running.
    ctx.ui().queueAnswer(MsgResult::Cancel);
    w->btnFormat_Click();
    EXPECT_FALSE(w->Timer2->running());
    EXPECT_TRUE(w->Timer1->running());
    EXPECT_TRUE(displayFrames().empty());
}

TEST_F(DisplayWindowTest, AChosenSourceIsWrittenAnnouncedAndReadBack) {
    frmDisplayXDP* w = open();
    EXPECT_EQ(w->btnChannel[0]->text(), VariableWithUnit(ctx, 3));
    EXPECT_EQ(w->btnChannel[3]->text(), VariableWithUnit(ctx, 5));
    // Starts as true, so the check after the click holds only if the handler ran and found the
    // option hidden.
    bool noneOffered = true;
    // The handler takes the user's part in the modal dialog: it picks source 4 and presses OK, so
    // the click on the button can return.
    ctx.ui().setModalHandler([&](QWidget* dialog) {
        auto* picker = qobject_cast<frmBlock*>(dialog);
        ASSERT_NE(picker, nullptr);
        noneOffered = picker->frmOFF->isVisibleTo(picker);
        picker->option(4)->click();
        picker->OKButton->click();
    });
    sim.clearFrames();
    w->btnChannel[2]->click();
    EXPECT_FALSE(noneOffered);
    // The unit stores the cell as four bytes, so the three sources next to the chosen one must
    // come through the write unchanged.
    EXPECT_EQ(sim.cell(0, 0, 62), (Cell{3, 4, 4, 5}));
    // One frame with command 0 tells the module about the change; the cell writes and the store
    // are other commands and do not appear in this list.
    EXPECT_EQ(displayFrames(), std::vector<QByteArray>{Bytes({13, 0, 0, 0, 0, 0, 0, 0})});
    EXPECT_EQ(w->btnChannel[2]->text(), VariableWithUnit(ctx, 4));
    EXPECT_EQ(w->sources()[1][2], 4) << "read back from the unit";
    EXPECT_TRUE(w->Timer1->running());
}

TEST_F(DisplayWindowTest, AnUnknownSourceCodeShowsAsUnknownAndIsWrittenBackAsRead) {
    // Code 64 has no name the window can show, yet it shares the cell with the source that is
    // about to be changed.
    sim.setCell(0, 0, 62, {3, 64, 255, 5});
    frmDisplayXDP* w = open();
    EXPECT_EQ(w->btnChannel[1]->text(), "???");
    ctx.ui().setModalHandler([&](QWidget* dialog) {
        auto* picker = qobject_cast<frmBlock*>(dialog);
        ASSERT_NE(picker, nullptr);
        picker->option(4)->click();
        picker->OKButton->click();
    });
    w->btnChannel[2]->click();
    // Picking for button 2 rewrites the whole cell, so 64 must be kept as it was read, not
    // replaced by a default because it has no name.
    EXPECT_EQ(sim.cell(0, 0, 62), (Cell{3, 64, 4, 5}));
    EXPECT_EQ(w->btnChannel[1]->text(), "???");
}

// A chosen source is saved with three exchanges (cells 62 and 63, the store) and announced to the
// module. Losing any of them, its answer or its request, is told as a failed save, and the buttons
// then show the sources the unit holds, not the one picked.
TEST_F(DisplayWindowTest, ASourceSaveThatFailsAtAnyExchangeIsToldAndTheButtonsShowTheUnit) {
    ctx.ui().setModalHandler([](QWidget* dialog) {
        if (auto* picker = qobject_cast<frmBlock*>(dialog)) {
            picker->option(4)->click();
            picker->OKButton->click();
        }
    });
    // Gives the indices of the frames to lose, up to and including the announcement to the module.
    // With two cell writes, the store and the announcement that is 0, 1, 2 and 3; the reads that
    // follow are not part of the save and are left alone.
    const auto lose = [](const std::vector<QByteArray>& frames) {
        std::vector<int> out;
        for (const QByteArray& f : frames) {
            out.push_back(int(out.size()));
            if (static_cast<uint8_t>(f.at(0)) == CommandCode::DisplayModuleCommand)
                break;
        }
        return out;
    };
    FailEachSaveExchange(sim, ctx.ui(),
                         {.what = "display source 3",
                          .run =
                              [this](const std::function<void()>& armed) {
                                  // The cells are set again in each run, because the run before
                                  // may have got its new value into the unit before its exchange
                                  // was lost.
                                  sim.setCell(0, 0, 62, {3, 4, 255, 5});
                                  sim.setCell(0, 0, 63, {6, 255, 255, 255});
                                  frmDisplayXDP* w = open();
                                  // Armed only after the window has opened, so that a fault hits
                                  // an exchange of the save and not one of the reads at load.
                                  armed();
                                  w->btnChannel[2]->click();
                                  sim.clearFaults();
                                  // The unit may hold the old 255 or the new 4, depending on which
                                  // exchange was lost. The button is compared with what is really
                                  // there, so it has to be right in both cases.
                                  const Cell held = sim.cell(0, 0, 62);
                                  EXPECT_EQ(w->btnChannel[2]->text(), VariableWithUnit(ctx, held[2]))
                                      << "the unit holds " << CellText(held);
                                  EXPECT_TRUE(w->Timer1->running());
                                  delete window.data();
                              },
                          .cells = {{0, 62, {3, 4, 4, 5}}, {0, 63, {6, 255, 255, 255}}},
                          .failure = {QStringLiteral("TxtMsg_049")},
                          .success = {},
                          .lose = lose});
}

// With the read of cell 62 or 63 lost at opening the window does not know the display sources: it
// says so, as the display settings window does, and keeps the source buttons disabled, so the unit
// keeps both cells over a power cycle.
TEST_F(DisplayWindowTest, SourcesNotReadAtOpeningCannotBeChosen) {
    // No picker is expected here. The handler is set so that a button which wrongly opened one
    // would choose source 4, and the write would show up in the frames below.
    ctx.ui().setModalHandler([](QWidget* dialog) {
        if (auto* picker = qobject_cast<frmBlock*>(dialog)) {
            picker->option(4)->click();
            picker->OKButton->click();
        }
    });
    for (const int lost : {62, 63}) {
        SCOPED_TRACE(lost);
        const Cell held62 = sim.cell(0, 0, 62);
        const Cell held63 = sim.cell(0, 0, 63);
        scenario.units().silentCell(0, lost);
        ctx.ui().clearShown();
        frmDisplayXDP* w = open();
        // The cell answers again once the window is open, so what prevents a write is the window's
        // own state and not a dead link.
        scenario.units().with([](SimModel&, SimUnitParts& p) { p.devices[0].silentCells.clear(); });
        EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtDisp_NotRead"))
            << ctx.ui().shownKeys().join(u',').toStdString();
        // Losing one of the two cells disables the buttons of both.
        for (QPushButton* b : w->btnChannel)
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(w->Command1->isEnabled()) << "the module's own toggles do not depend on the sources";
        sim.clearFrames();
        w->btnChannel[2]->click();
        EXPECT_TRUE(framesOf(CommandCode::WriteCell).empty());
        EXPECT_TRUE(framesOf(CommandCode::StoreSettings).empty());
        delete window.data();
        // After the power cycle the unit shows its stored settings, so this also catches a change
        // that would only appear after a restart.
        sim.powerCycle(0);
        EXPECT_EQ(sim.cell(0, 0, 62), held62);
        EXPECT_EQ(sim.cell(0, 0, 63), held63);
    }
}

// The display settings window, opened beside this one on the same unit or on another device, reads the
// display sources of its own unit. A source chosen here is written with the sources this window read:
// after a power cycle its unit holds them with the one chosen, and the other device keeps its own.
TEST_F(DisplayWindowTest, ASourceIsWrittenWithTheSourcesThisWindowReadWhateverWindowReadsBeside) {
    // The second device is used here, so the link works in network mode and device 2 gets a unit
    // and sources of its own. Its eight codes, 7 to 14, differ from those of device 0, so a mix-up
    // between the units would be visible.
    ls().NetworkMode = true;
    scenario.centralUnitWithTwoModules(2);
    ls().UnitTable[2][0][0] = 230;
    sim.setCell(2, 0, 62, {7, 8, 9, 10});
    sim.setCell(2, 0, 63, {11, 12, 13, 14});
    sim.powerCycle();
    ctx.ui().setModalHandler([](QWidget* dialog) {
        if (auto* picker = qobject_cast<frmBlock*>(dialog)) {
            picker->option(4)->click();
            picker->OKButton->click();
        }
    });
    const struct {
        const char* name;
        int besideDevice;
        bool besideLosesCell63;
    } cases[] = {
        {"beside on the same unit, its read of cell 63 lost", 0, true},
        {"beside on device 2", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmDisplayXDP* w = open();
        ASSERT_TRUE(w->btnChannel[2]->isEnabled());

        // The window under test has read its sources by now, so the silent cell affects just the
        // window opened next.
        if (c.besideLosesCell63)
            scenario.units().silentCell(c.besideDevice, 63);
        // The device number and the address are shared link state that the next window reads when
        // it is built. The address is 16 times the device, so device 2 gets 32.
        ls().DeviceNumber = static_cast<uint8_t>(c.besideDevice);
        ls().CurrentAddress = static_cast<uint8_t>(16 * c.besideDevice);
        ctx.ui().clearShown();
        QPointer<frmDisplays> beside = new frmDisplays(ctx);
        // Set back before the click, since the save has to go to device 0 while the other window
        // stays open.
        ls().DeviceNumber = 0;
        ls().CurrentAddress = 0;
        scenario.units().with([&](SimModel&, SimUnitParts& p) { p.devices[c.besideDevice].silentCells.clear(); });
        // Confirms that the second window really missed its read in the first case and had its
        // sources in the other; without this the case might test nothing.
        EXPECT_EQ(ctx.ui().shownKeys().contains("TxtDisp_NotRead"), c.besideLosesCell63);

        // The click comes while both windows exist, so sources read by the second one would spoil
        // the write if the two shared them.
        w->btnChannel[2]->click();
        delete beside.data();
        delete window.data();
        sim.powerCycle();
        EXPECT_EQ(sim.cell(0, 0, 62), (Cell{3, 4, 4, 5}));
        // Cell 63 is written together with cell 62 and must hold what this window read, although
        // the other window could not read it.
        EXPECT_EQ(sim.cell(0, 0, 63), (Cell{6, 255, 255, 255}));
        EXPECT_EQ(sim.cell(2, 0, 62), (Cell{7, 8, 9, 10}));
        EXPECT_EQ(sim.cell(2, 0, 63), (Cell{11, 12, 13, 14}));
        // Puts the 255 back for the next case, which would otherwise start with source 4 already
        // chosen.
        sim.setCell(0, 0, 62, {3, 4, 255, 5});
        sim.powerCycle();
    }
}

// ---- The firmware load ----

class ProgrammingTest : public DisplayWindowTest {
protected:
    void SetUp() override {
        DisplayWindowTest::SetUp();
        ASSERT_TRUE(files.isValid());
        // The space, the semicolon, the quotes and the dollar sign would break or change a command
        // passed through a shell.
        firmware = files.filePath(QStringLiteral("new firmware; $(x) 'v2'.hex"));
        QFile f(firmware);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(":00000001FF\n");
    }

    QTemporaryDir files;
    QString firmware;
};

TEST_F(ProgrammingTest, TheLoaderGetsTheFirmwareAsOneArgumentAndTheReleasedPort) {
    struct Case {
        const char* name;
        const char* portSetting;
        int exitCode;
        MsgIcon icon;
    };
    const Case cases[] = {
        {"loaded", "", 0, MsgIcon::Information},
        {"loader failed, port from the setting", "ttyUSB 3", 3, MsgIcon::Critical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString loader = WriteStubLoader(files.path(), c.exitCode, "loaded");
        SaveIni(ctx, "DisplayXDP", "LoaderPath", loader);
        SaveIni(ctx, "DisplayXDP", "LoaderPort", QString::fromLatin1(c.portSetting));
        ASSERT_TRUE(EnsurePortOpen(ctx, true)); // the port the loader had is taken back, as a connect does
        // Taken before the load, while the port is still open, so that the fallback can be
        // compared with the port in real use.
        const QString usedPort = ls().ComPortName;
        frmDisplayXDP* w = open();
        sim.clearFrames();
        ctx.ui().clearShown();
        ctx.ui().queueFileAnswer(firmware);
        w->btnProgMode_Click();

        // The request to enter programming mode is the one frame to the module during the load; it
        // must go out before the port is closed.
        EXPECT_EQ(displayFrames(), std::vector<QByteArray>{Bytes({13, 32, 'P', 'G', 'M', '?', 0, 0})});
        EXPECT_FALSE(Ports(ctx).MSComm1.isOpen()) << "the port is released to the loader and stays so";
        EXPECT_FALSE(w->Timer1->running());
        // A port from the setting is a bare name and gets /dev/ in front, so "ttyUSB 3" becomes
        // "/dev/ttyUSB 3". With an empty setting the loader gets the port the link was using.
        const QString port = *c.portSetting != 0 ? QStringLiteral("/dev/") + c.portSetting : usedPort;
        EXPECT_EQ(StubArguments(loader),
                  (QStringList{"-b", "115200", "-w", firmware, "-v", "-g", "0x08000000", port}));
        ASSERT_EQ(ctx.ui().shown().size(), 1);
        EXPECT_EQ(ctx.ui().shown().at(0).text,
                  QStringLiteral("The flash loader ended with exit code %1.\r\n\r\nloaded").arg(c.exitCode));
        // The icon follows the exit code: 0 is information and 3 is an error, with the loader's
        // own output in the text both times.
        EXPECT_EQ(ctx.ui().shown().at(0).icon, c.icon);
        EXPECT_TRUE(w->btnProgMode->isEnabled());
        delete window.data();
        // The record of arguments is removed, so the second case cannot pass on what the first run
        // left behind.
        QFile::remove(loader + QStringLiteral(".args"));
    }
}

// A loader that never ends: the window says what runs, a close is refused with a word on the loader,
// and the window's button cancels the loader.
TEST_F(ProgrammingTest, ALoaderThatNeverEndsIsCancelledFromTheWindow) {
    const QString loader = files.filePath(QStringLiteral("endless loader"));
    QFile f(loader);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // With exec the sleep takes the place of the shell, so ending the process ends the sleep
    // itself and leaves no child behind.
    f.write("#!/bin/sh\nexec sleep 3600\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SaveIni(ctx, "DisplayXDP", "LoaderPath", loader);
    ASSERT_TRUE(EnsurePortOpen(ctx));
    frmDisplayXDP* w = open();
    ctx.ui().clearShown();
    ctx.ui().queueFileAnswer(firmware);
    QString running;
    // Starts as true, so the check below needs a close that was really tried and refused.
    bool closed = true;
    QStringList refusal;
    QTimer cancel;
    // The click handler below returns only when the loader has ended, so the steps taken during
    // the run are placed in a timer that fires from inside it.
    QObject::connect(&cancel, &QTimer::timeout, w, [&] {
        // Before the loader is running the tick does nothing, and the timer tries again 10 ms
        // later.
        if (!w->LoaderRunning)
            return;
        running = w->StatusBar1->currentMessage();
        // Stopped before the close and the click, so that these steps are not run a second time.
        cancel.stop();
        closed = w->close();
        refusal = ctx.ui().shownKeys();
        // The refusal is kept apart, so the single message counted at the end is the one about the
        // cancelled loader.
        ctx.ui().clearShown();
        // While the loader runs, the same button that started it serves to cancel it; its text is
        // back to the starting one afterwards.
        w->btnProgMode->click();
    });
    cancel.start(10);
    w->btnProgMode_Click();
    EXPECT_TRUE(running.startsWith(loader)) << running.toStdString();
    EXPECT_FALSE(closed);
    EXPECT_EQ(refusal, QStringList{QStringLiteral("frmDisplayXDP_001")});
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().at(0).text, QStringLiteral("The flash loader was cancelled."));
    EXPECT_FALSE(w->LoaderRunning);
    EXPECT_EQ(w->btnProgMode->text(), QStringLiteral("Programuj"));
}

TEST_F(ProgrammingTest, EachStepThatFailsStopsBeforeTheLoaderRuns) {
    const QString loader = WriteStubLoader(files.path(), 0, "loaded");
    struct Case {
        const char* name;
        QString loaderSetting;
        QStringList fileAnswers; // the loader (when asked for), then the firmware
        bool entersProgramming;
        QStringList messages;
        bool programmingFrame;
    };
    const QString notFound = QStringLiteral(
        "Nie udalo sie wykryc miejsca zainstalowania programu 'STM Flash Loader'\r\n\r\nProsze wkazac miejsce jego "
        "instalacji.");
    const QString install = QStringLiteral("Prosze zainstalowac program 'STM Flash Loader' i ponownie rozpoczac "
                                           "procedura aktualizacji oprogramowania.");
    // The cases follow the order of the steps: find the loader, choose the firmware, check the
    // file, enter programming mode. In the second case the firmware file is offered as the loader
    // and refused, as it is not executable, which adds the second message.
    const Case cases[] = {
        {"no loader, the choice cancelled", files.filePath("missing"), {}, true, {notFound}, false},
        {"no loader, a plain file chosen", files.filePath("missing"), {firmware}, true, {notFound, install}, false},
        {"no firmware chosen", loader, {}, true, {}, false},
        {"the firmware file is missing", loader, {files.filePath("gone.hex")}, true,
         {"Prosze wskazac wlasciwy plik firmware (*.hex)."}, false},
        {"the module refuses the programming mode", loader, {firmware}, false,
         {"ERROR!\r\n\r\nNie udalo sie wprowadzic urzadzenia w tryb programowania!"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveIni(ctx, "DisplayXDP", "LoaderPath", c.loaderSetting);
        module([&](SimDisplayPanel& p) { p.entersProgramming = c.entersProgramming; });
        // The port is opened for each case, because the check below is that a failed step has not
        // closed it.
        ASSERT_TRUE(EnsurePortOpen(ctx));
        frmDisplayXDP* w = open();
        sim.clearFrames();
        ctx.ui().clearShown();
        for (const QString& answer : c.fileAnswers)
            ctx.ui().queueFileAnswer(answer);
        w->btnProgMode_Click();
        EXPECT_EQ(shownTexts(), c.messages);
        // A frame goes to the module only in the last case; the earlier steps fail before the
        // module is asked to leave its normal work.
        EXPECT_EQ(!displayFrames().empty(), c.programmingFrame);
        EXPECT_TRUE(Ports(ctx).MSComm1.isOpen()) << "the port is kept";
        EXPECT_FALSE(QFile::exists(loader + QStringLiteral(".args"))) << "the loader did not run";
        delete window.data();
    }
}

} // namespace
