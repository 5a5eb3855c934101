// The relay settings windows offscreen against the simulated analyser: thresholds and sliders, mode
// choices, the live state, the relay test, the save and the close question.
#include "HeldAnswer.h"
#include "OutputFixture.h"
#include "outputs/frmAnaOutUser.h"
#include "link/LiveReading.h"
#include "link/UnitOverrideAt.h"
#include "link/UnitRoute.h"
#include "outputs/frmRelays.h"
#include "TestSupport.h"
#include "variables/VariableState.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <algorithm>

namespace tervo::test {
namespace {

class RelayWindowBase : public OutputTest {
protected:
    void TearDown() override {
        delete window.data();
        QCoreApplication::processEvents();
    }

    void centralUnit(int type = 230) {
        know(scenario.centralUnitWithTwoModules());
        outputCells(230);
        ls().DeviceTypeCode = static_cast<uint8_t>(type);
        ls().UnitTable[ls().chosenDevice()][0][0] = static_cast<uint8_t>(type);
    }

    // The firmware of the central unit as the scan read it.
    void centralVersion(const QString& version) { ls().UnitVersionText[ls().chosenDevice()][0] = version; }

    template <class W> W* open() {
        auto* w = new W(ctx, nullptr);
        window = w;
        // The tests run the live passes themselves: the timer stays on but never ticks on its own.
        w->timer()->setInterval(24 * 3600 * 1000);
        w->timer()->start();
        w->show();
        return w;
    }

    void choose(int k, int position) {
        window->Combo1[k]->setCurrentIndex(position);
        emit window->Combo1[k]->activated(position);
    }

    void grab(const QString& name) {
        QDir().mkpath(QStringLiteral(TERVO_PROGRAM_DIR "/screenshots"));
        QCoreApplication::processEvents();
        window->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/screenshots/") + name + QStringLiteral(".png"));
    }

    QPointer<frmRelays> window;
};

// The window tests run in an English and a comma locale.
class RelayWindowTest : public InEachLocale<RelayWindowBase> {};

TEST_P(RelayWindowTest, OpensOnTheThresholdsWithNothingMarked) {
    centralUnit();
    frmRelays* w = open<frmRelays>();
    EXPECT_TRUE(w->Command3->isEnabled());
    EXPECT_EQ(w->Text2[0]->text(), QStringLiteral("30"));
    EXPECT_EQ(w->Text1[0]->text(), QStringLiteral("70"));
    EXPECT_EQ(w->RelOFF[1]->text(), FormatFixed(30.0, 1) + u'%');
    EXPECT_EQ(w->Combo1[1]->currentIndex(), 8);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FALSE(IsMarkedChanged(w->RelOn[k]));
        EXPECT_FALSE(IsMarkedChanged(w->lblSource[k]));
    }
    // Relay 1 follows output I1 (full range off: 4..20 mA): 8.8 mA at 30 %, 15.2 mA at 70 %.
    EXPECT_EQ(w->Label11[0]->text(), PlainNumber(8.8));
    EXPECT_EQ(w->Label12[0]->text(), PlainNumber(15.2));
    EXPECT_TRUE(w->Picture1[1]->isVisibleTo(w->TabPage[1])); // mode 8 follows no output: covered
    grab(QStringLiteral("frmRelays"));
}

TEST_P(RelayWindowTest, SlidersCarryTheOtherThresholdAndTypedTextIsCheckedOnLeaving) {
    centralUnit();
    frmRelays* w = open<frmRelays>();
    w->VScroll_Min[0]->setValue(SliderOfThreshold(900)); // OFF above ON: ON goes along
    EXPECT_EQ(w->settings().On[0].edited, 900);
    EXPECT_EQ(w->Text1[0]->text(), QStringLiteral("90"));
    w->VScroll_Max[0]->setValue(SliderOfThreshold(200)); // ON below OFF: OFF goes along
    EXPECT_EQ(w->settings().Off[0].edited, 200);
    EXPECT_TRUE(IsMarkedChanged(w->RelOFF[0]));

    w->Text1[0]->setFocus();
    QCoreApplication::processEvents();
    w->Text1[0]->setText(QStringLiteral("120"));
    emit w->Text1[0]->editingFinished();
    EXPECT_EQ(w->Text1[0]->text(), QStringLiteral("20"));
    w->Text1[0]->setText(inLocale("12.34"));
    emit w->Text1[0]->editingFinished();
    EXPECT_EQ(w->settings().On[0].edited, 123);
}

// A threshold typed key by key is taken when the edit is done: ON typed as "30" over an OFF of 10 % never
// passes through 3 % on its way, so OFF stays where it was.
TEST_P(RelayWindowTest, ATypedThresholdIsTakenWhenTheEditIsDone) {
    centralUnit();
    frmRelays* w = open<frmRelays>();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->VScroll_Max[0]->setValue(SliderOfThreshold(800));
    w->VScroll_Min[0]->setValue(SliderOfThreshold(100));
    ASSERT_EQ(w->settings().Off[0].edited, 100);
    w->Text1[0]->setFocus();
    QTest::keyClick(w->Text1[0], Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->Text1[0], QStringLiteral("30"));
    QTest::keyClick(w->Text1[0], Qt::Key_Tab);
    EXPECT_EQ(w->Text1[0]->text(), QStringLiteral("30"));
    EXPECT_EQ(w->settings().On[0].edited, 300);
    EXPECT_EQ(w->settings().Off[0].edited, 100) << "OFF was dragged by a threshold typed on its way";
    EXPECT_EQ(w->Text2[0]->text(), QStringLiteral("10"));
}

// ON typed as "30" over 20 % and left in its box, the window then closed by its title-bar button: the
// threshold is the user's edit as one left with Tab is, so the close question comes and Yes stores it
// (the central unit's window and the stand-alone one).
TEST_P(RelayWindowTest, AThresholdLeftInItsBoxAtClosingIsAskedForAndStored) {
    for (const bool standalone : {false, true}) {
        SCOPED_TRACE(standalone ? "frmRelaysD" : "frmRelays");
        if (standalone) {
            outputCells(41);
            know(scenario.standaloneInfraredAnalyser());
            standaloneRelays();
        } else {
            centralUnit();
        }
        sim.setCell(0, 0, 6, {0x64, 0x00, 0xC8, 0x00}); // OFF 10 %, ON 20 %
        frmRelays* w = standalone ? open<frmRelaysD>() : open<frmRelays>();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        ASSERT_EQ(w->Text1[0]->text(), QStringLiteral("20"));
        w->Text1[0]->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w->Text1[0], Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->Text1[0], QStringLiteral("30"));
        ctx.ui().clearShown();
        ctx.ui().queueAnswer(MsgResult::Yes);
        EXPECT_TRUE(w->close());
        EXPECT_TRUE(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_067"))) << ctx.ui().shownKeys().join(u',').toStdString();
        sim.powerCycle(0);
        EXPECT_EQ(sim.cell(0, 0, 6), (sim::Cell{0x64, 0x00, 0x2C, 0x01})) << "ON 30 %, OFF as it was";
        delete window.data();
    }
}

TEST_P(RelayWindowTest, SaveAsksFirstThenWritesTheEditsAndStores) {
    centralUnit();
    frmRelays* w = open<frmRelays>();
    choose(2, 3);
    EXPECT_TRUE(IsMarkedChanged(w->lblSource[2]));
    sim.clearFrames();
    ctx.ui().queueAnswer(MsgResult::No);
    w->Command3->click();
    EXPECT_TRUE(writeFrames().empty());
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Yes);
    w->Command3->click();
    EXPECT_EQ(writeFrames(), (std::vector<QByteArray>{W19(6, 0x2C, 1, 0xBC, 2), W19(8, 0x2C, 1, 0xBC, 2),
                                                      W19(10, 0x2C, 1, 0xBC, 2), W16(7, 0, 1), W16(9, 0, 8),
                                                      W16(11, 0, 3), Store()}));
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("Txt_DoYouReally"), QStringLiteral("TxtMsg_066")}));
    EXPECT_FALSE(IsMarkedChanged(w->lblSource[2]));
    EXPECT_TRUE(w->timer()->running());
}

// A mode above the list and thresholds above the scale, as a unit may hold them: the window shows
// them as they are, counts nothing as changed, and its save writes them back as read.
TEST_P(RelayWindowTest, ValuesBeyondTheListsAreShownAndWrittenBackAsRead) {
    centralUnit();
    sim.setCell(0, 0, 6, {0x2C, 0x01, 0x95, 0x2A}); // OFF 300, ON 10901
    sim.setCell(0, 0, 7, {62, 0, 0, 0});
    frmRelays* w = open<frmRelays>();
    EXPECT_EQ(w->Combo1[0]->currentText(), QStringLiteral("??? (62)"));
    EXPECT_EQ(w->lblSource[0]->text(), QStringLiteral("??? (62)"));
    EXPECT_EQ(w->Text1[0]->text(), PlainNumber(1090.1));
    EXPECT_EQ(w->VScroll_Max[0]->value(), 0); // pinned to the top of the scale
    for (int k = 0; k < 3; ++k) {
        EXPECT_FALSE(IsMarkedChanged(w->RelOn[k]));
        EXPECT_FALSE(IsMarkedChanged(w->lblSource[k]));
    }
    sim.clearFrames();
    ctx.ui().queueAnswer(MsgResult::Yes);
    w->Command3->click();
    const std::vector<QByteArray> frames = writeFrames();
    EXPECT_TRUE(std::ranges::find(frames, W19(6, 0x2C, 0x01, 0x95, 0x2A)) != frames.end());
    EXPECT_TRUE(std::ranges::find(frames, W16(7, 0, 62)) != frames.end());

    // Moving the OFF slider leaves the ON threshold beyond the scale alone until it is moved itself.
    w->VScroll_Min[0]->setValue(SliderOfThreshold(400));
    EXPECT_EQ(w->settings().Off[0].edited, 400);
    EXPECT_EQ(w->settings().On[0].edited, 10901);
    EXPECT_FALSE(IsMarkedChanged(w->RelOn[0]));
    w->VScroll_Max[0]->setValue(SliderOfThreshold(900));
    EXPECT_EQ(w->settings().On[0].edited, 900);
    EXPECT_TRUE(IsMarkedChanged(w->RelOn[0]));

    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::No);
    w->Command2->click();
    EXPECT_TRUE(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_067")));
}

TEST_P(RelayWindowTest, AFailedOpeningReadKeepsSaveDisabled) {
    centralUnit();
    scenario.silenceCellRead(0, 0, 9);
    frmRelays* w = open<frmRelays>();
    EXPECT_FALSE(w->Command3->isEnabled());
}

TEST_P(RelayWindowTest, ARefusedModeBringsTheMessageAndThePreviousChoiceBack) {
    centralUnit(28);
    frmRelays* w = open<frmRelays>();
    EXPECT_EQ(w->Combo1[0]->itemText(3), QStringLiteral("---"));
    ctx.ui().clearShown();
    choose(0, 3);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frmRel_015")});
    EXPECT_EQ(w->Combo1[0]->currentIndex(), 1);
    EXPECT_EQ(w->settings().Mode[0].edited, 1);
}

TEST_P(RelayWindowTest, TheLivePassShowsTheRelayBitsByFirmware) {
    centralUnit();
    centralVersion(QStringLiteral("16.2.1"));
    frmRelays* w = open<frmRelays>();
    sim.configure([](sim::SimModel& m) { m.unit(0, 0).status[2] = 0b010; });
    w->Timer1_Timer();
    EXPECT_EQ(w->lblStatus[0]->text(), QStringLiteral("frmRel_021"));
    EXPECT_EQ(w->lblStatus[1]->text(), QStringLiteral("frmRel_022"));
    EXPECT_TRUE(w->relayStates()[0]);
    EXPECT_TRUE(w->lbl2[0]->isVisibleTo(w->TabPage[0]));
    // Older firmware reports an output that is on with a clear bit. The window knows its unit's
    // firmware as the scan found it when the window opened.
    delete w;
    centralVersion(QStringLiteral("15.9.9"));
    w = open<frmRelays>();
    w->Timer1_Timer();
    EXPECT_EQ(w->lblStatus[0]->text(), QStringLiteral("frmRel_022"));
    EXPECT_EQ(w->lblStatus[1]->text(), QStringLiteral("frmRel_021"));
}

// The live pass goes by the answers of the window's own unit: a failure the link saw elsewhere does
// not stop it; a status its unit does not give ends the readings with the states shown as they were.
TEST_P(RelayWindowTest, TheLivePassGoesByItsOwnUnitsAnswers) {
    centralUnit();
    frmRelays* w = open<frmRelays>();
    centralVersion(QStringLiteral("16.2.1"));
    sim.configure([](sim::SimModel& m) { m.unit(0, 0).status[2] = 0b010; });
    ls().LinkFailed = true; // an exchange of another window got no answer
    w->Timer1_Timer();
    EXPECT_TRUE(w->timer()->running());
    EXPECT_EQ(w->lblStatus[0]->text(), QStringLiteral("frmRel_021"));

    sim.configure([](sim::SimModel& m) { m.unit(0, 0).status[2] = 0; });
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1});
    w->Timer1_Timer();
    sim.clearFaults();
    EXPECT_FALSE(w->timer()->running());
    EXPECT_EQ(w->lblStatus[0]->text(), QStringLiteral("frmRel_021")) << "no state is made up";
}

// The modes name the outputs of the window's own unit (current outputs I5 to I8 here), not those of
// the unit the link points at.
TEST_P(RelayWindowTest, TheModesNameTheOutputsOfTheWindowsOwnUnit) {
    centralUnit();
    ls().HardwareVariant[0] = 1;
    ls().HardwareVariant[5] = 0;
    ls().DeviceNumber = 5;
    frmRelays* w = nullptr;
    {
        const UnitOverrideAt forUnit(ctx, UnitAt(0, 0)); // the window is opened for device 0
        w = open<frmRelays>();
    }
    ls().DeviceNumber = 0;
    EXPECT_TRUE(w->Combo1[0]->itemText(0).startsWith(QStringLiteral("frmRel_036 I5"))) << w->Combo1[0]->itemText(0).toStdString();
}

TEST_P(RelayWindowTest, TheTestSwitchesForSixteenTicksAndAFailedWriteStartsNoCountdown) {
    centralUnit();
    frmRelays* w = open<frmRelays>();
    centralVersion(QStringLiteral("16.2.1"));
    w->Timer1_Timer(); // all off
    sim.clearFrames();
    w->Command1[1]->click();
    EXPECT_EQ(writeFrames(), std::vector<QByteArray>{W16(15, 1, 136)});
    EXPECT_FALSE(w->SSTab1->isEnabled());
    w->Command1[0]->click(); // ignored while the test runs
    EXPECT_EQ(writeFrames().size(), 1u);
    for (int tick = 0; tick < 16; ++tick)
        w->Timer1_Timer();
    EXPECT_FALSE(w->SSTab1->isEnabled());
    w->Timer1_Timer();
    EXPECT_TRUE(w->SSTab1->isEnabled());

    // A test write the unit did not answer starts no countdown and is told.
    ctx.ui().clearShown();
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 16});
    w->Command1[0]->click();
    EXPECT_TRUE(w->SSTab1->isEnabled());
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("TxtLink_HalfWay"), QStringLiteral("TxtMsg_006")}));
}

// The stand-alone relay window on device 2 reads the relay states of its own unit (all off). A test
// of relay 1 in the central unit's window on device 0, where that relay is on, switches it by the state
// this window read: the test byte asks to switch it off (8 s, no "switch on" bit).
TEST_P(RelayWindowTest, ATestGoesByTheRelayStateThisWindowRead) {
    centralUnit();
    centralVersion(QStringLiteral("16.2.1"));
    sim.configure([](sim::SimModel& m) { m.unit(0, 0).status[2] = 0b010; }); // relay 1 on
    frmRelays* w = open<frmRelays>();
    w->Timer1_Timer();
    ASSERT_EQ(w->lblStatus[0]->text(), QStringLiteral("frmRel_021"));

    know(scenario.standaloneInfraredAnalyser(2));
    sim.configure([](sim::SimModel& m) {
        for (int c : {6, 7, 8, 9})
            m.setCell(2, 0, c, {0x2C, 0x01, 0xBC, 0x02});
        m.setCell(2, 0, 10, {1, 8, 129, 12});
        m.setCell(2, 0, 11, {0, 0, 0, 0x14});
        m.unit(2, 0).status[3] = 0; // every relay off
    });
    ls().DeviceTypeCode = 41;
    QPointer<frmRelays> beside = new frmRelaysD(ctx, nullptr);
    beside->timer()->setInterval(24 * 3600 * 1000);
    beside->timer()->start();
    ls().DeviceNumber = 0;
    ls().DeviceTypeCode = 230;
    UpdateFrameAddress(ctx);
    beside->Timer1_Timer();
    ASSERT_EQ(beside->lblStatus[0]->text(), QStringLiteral("frmRel_022"));

    sim.clearFrames();
    w->Command1[0]->click();
    EXPECT_EQ(writeFrames(), std::vector<QByteArray>{W16(15, 0, 8)});
    beside->timer()->stop();
    delete beside.data();
}

// The relay window of a unit chooses its tabs by the wiring variant that unit's analogue-output window
// read: device 0's outputs (variant 1) read, then device 2's (variant 2): device 0's relay window
// shows relay 2, device 2's hides it (PV3 in its place).
TEST_P(RelayWindowTest, TheTabsFollowTheWiringVariantOfTheWindowsOwnUnit) {
    centralUnit();
    know(scenario.centralUnitWithTwoModules(2));
    sim.configure([](sim::SimModel& m) {
        m.setCell(2, 0, 0, {0, 2, 0, 0});
        for (int c : {6, 8, 10})
            m.setCell(2, 0, c, {0x2C, 0x01, 0xBC, 0x02});
        m.setCell(2, 0, 7, {1, 0, 0, 0});
        m.setCell(2, 0, 9, {8, 0, 0, 0});
        m.setCell(2, 0, 11, {10, 0, 0, 0});
    });
    const auto onDevice = [this](int device) {
        ls().DeviceNumber = static_cast<uint8_t>(device);
        ls().NetworkMode = true;
        UpdateFrameAddress(ctx);
    };
    for (const int device : {0, 2}) {
        onDevice(device);
        delete new frmAnaOutUser(ctx, nullptr);
        QCoreApplication::processEvents();
    }
    for (const auto& [device, relay2] : {std::pair{0, true}, std::pair{2, false}}) {
        SCOPED_TRACE(device);
        onDevice(device);
        frmRelays* w = open<frmRelays>();
        EXPECT_TRUE(w->SSTab1->isTabVisible(0));
        EXPECT_EQ(w->SSTab1->isTabVisible(1), relay2);
        delete window.data();
        QCoreApplication::processEvents();
    }
}

struct RelayCloseCase {
    const char* name;
    bool changeMode;
    MsgResult answer;
    bool asks;
    bool staysOpen;
};

void PrintTo(const RelayCloseCase& c, std::ostream* os) {
    *os << c.name;
}

class RelayCloseTest : public RelayWindowBase, public ::testing::WithParamInterface<RelayCloseCase> {};

TEST_P(RelayCloseTest, AsksOnlyWithChanges) {
    const RelayCloseCase& c = GetParam();
    centralUnit();
    frmRelays* w = open<frmRelays>();
    if (c.changeMode)
        choose(1, 10);
    sim.clearFrames();
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(c.answer);
    w->Command2->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_067")), c.asks);
    EXPECT_EQ(w->isVisible(), c.staysOpen);
    EXPECT_TRUE(writeFrames().empty());
}

INSTANTIATE_TEST_SUITE_P(Locales, RelayWindowTest, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Changes, RelayCloseTest,
                         ::testing::Values(RelayCloseCase{"no change", false, MsgResult::Cancel, false, false},
                                           RelayCloseCase{"mode changed, Cancel", true, MsgResult::Cancel, true, true},
                                           RelayCloseCase{"mode changed, No", true, MsgResult::No, true, false}));

TEST_P(RelayWindowTest, StandaloneListsCodedModesPhasesAndDefersTheTest) {
    outputCells(41);
    know(scenario.standaloneInfraredAnalyser());
    standaloneRelays();
    sim.setCell(0, 0, 10, {255, 8, 129, 12});
    frmRelays* w = open<frmRelaysD>();
    EXPECT_EQ(w->Combo1[1]->count(), 12);
    EXPECT_EQ(w->Combo1[1]->itemData(11).toInt(), 13);
    // A stored code without an entry gets an entry of its own after the list, showing its code, and
    // stays the edited mode.
    EXPECT_EQ(w->Combo1[0]->count(), 13);
    EXPECT_EQ(w->Combo1[0]->currentIndex(), 12);
    EXPECT_EQ(w->Combo1[0]->currentText(), QStringLiteral("??? (255)"));
    EXPECT_EQ(w->settings().Mode[0].edited, 255);
    EXPECT_FALSE(IsMarkedChanged(w->lblSource[0]));
    EXPECT_TRUE(w->chkFollow[3][2]->isVisibleTo(w->TabPage[3]));
    EXPECT_FALSE(w->chkFollow[0][2]->isVisibleTo(w->TabPage[0]));
    EXPECT_EQ(w->SSTab1->tabText(2), QStringLiteral("LED B"));

    sim.configure([](sim::SimModel& m) { m.unit(0, 0).status[3] = 5; });
    sim.clearFrames();
    w->Command1[1]->click();
    EXPECT_TRUE(writeFrames().empty());
    w->Timer1_Timer();
    EXPECT_EQ(writeFrames(), std::vector<QByteArray>{W16(15, 1, 136)});
    EXPECT_EQ(w->Label37->text(), QStringLiteral(" 1 0 1 0 0 0 0 0"));
    grab(QStringLiteral("frmRelaysD"));
}

// Save and Test pressed while the live pass waits for the unit's answer: both act right after the
// pass instead of being refused by the exchange guard (which made Save report a failure and Test do
// nothing). The stand-alone window starts its test at the next pass, as it always does.
TEST_P(RelayWindowTest, SaveAndTestPressedDuringTheLivePassActAfterIt) {
    struct Case {
        const char* name;
        bool standalone;
    };
    for (const Case c : {Case{"frmRelays", false}, Case{"frmRelaysD", true}}) {
        SCOPED_TRACE(c.name);
        if (c.standalone) {
            outputCells(41);
            know(scenario.standaloneInfraredAnalyser());
            standaloneRelays();
        } else {
            centralUnit();
            centralVersion(QStringLiteral("16.2.1"));
        }
        frmRelays* w = c.standalone ? open<frmRelaysD>() : open<frmRelays>();
        choose(0, c.standalone ? 1 : 3);
        sim.clearFrames();
        ctx.ui().clearShown();
        const bool pressed = WhileAnAnswerIsHeld(sim, ctx, [&] { w->timer()->readNow(); },
                                                 [&] {
                                                     ctx.ui().queueAnswer(MsgResult::Yes);
                                                     w->Command3->click();
                                                     w->Command1[1]->click();
                                                 });
        ASSERT_TRUE(pressed);
        if (c.standalone)
            w->Timer1_Timer(); // the test waits for the next pass
        const std::vector<QByteArray> writes = writeFrames();
        ASSERT_FALSE(writes.empty());
        EXPECT_NE(std::find(writes.begin(), writes.end(), Store()), writes.end()) << "the save stored";
        EXPECT_EQ(writes.back(), W16(15, 1, 136)) << "the test of relay 2 followed";
        EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("Txt_DoYouReally"), QStringLiteral("TxtMsg_066")}));
        EXPECT_FALSE(w->SSTab1->isEnabled()) << "the test counts down";
        delete window.data();
    }
}

// Yes to the close question, then a save that fails: the failure is shown and the window stays open
// with what was typed.
TEST_P(RelayCloseTest, AFailedSaveAfterYesShowsTheFailureAndKeepsTheWindow) {
    if (!GetParam().changeMode)
        GTEST_SKIP();
    centralUnit();
    frmRelays* w = open<frmRelays>();
    choose(1, 10);
    sim.stopAnswering();
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Yes);
    w->Command2->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("TxtMsg_067"), QStringLiteral("TxtLink_HalfWay"), QStringLiteral("TxtMsg_049")}));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->settings().Mode[1].edited, w->Combo1[1]->itemData(10).toInt());
    sim.clearFaults();
}

} // namespace
} // namespace tervo::test
