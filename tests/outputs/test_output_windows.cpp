// The analogue-output settings windows offscreen against the simulated analyser: what they show, the
// save through the window, the failed opening read, the forcing buttons and the close question.
#include "OutputFixture.h"
#include "outputs/frmAnaOutUser.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QCheckBox>
#include <QTabBar>
#include <QTest>

#include <algorithm>

namespace tervo::test {
namespace {

class OutputWindowBase : public OutputTest {
protected:
    void TearDown() override {
        delete window.data();
        QCoreApplication::processEvents();
    }

    // A central unit of type 230 with measured variables, holding the output cells of the fixture
    // with no source on any output (every stored range then lies within the bars' limits).
    void centralUnit() {
        know(scenario.centralUnitWithTwoModules());
        outputCells(230);
        noSources();
    }
    void standalone(int type) {
        know(scenario.standaloneInfraredAnalyser());
        outputCells(type);
        noSources();
    }
    void noSources() {
        sim.setCell(0, 0, 96, {255, 255, 255, 255});
        sim.setCell(0, 0, 97, {255, 255, 255, 255});
    }

    template <class W> W* open() {
        auto* w = new W(ctx, nullptr);
        window = w;
        w->show();
        return w;
    }

    // Frames of the forcing command since the frames were cleared.
    std::vector<QByteArray> forceFrames() {
        std::vector<QByteArray> out;
        for (const QByteArray& f : sim.frameBytes()) {
            if (static_cast<uint8_t>(f.at(0)) == 10)
                out.push_back(f);
        }
        return out;
    }

    // Saves a picture of the window in the build folder, to look at.
    void grab(const QString& name) {
        QCoreApplication::processEvents();
        window->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/screenshots/") + name + QStringLiteral(".png"));
    }

    QPointer<frmAnaOutUser> window;
};

// The window tests run in an English and a comma locale.
class OutputWindowTest : public InEachLocale<OutputWindowBase> {};

// A range typed as the user's locale writes it is taken in the units of the source's decimals and
// shown back the same way.
TEST_P(OutputWindowTest, ARangeTypedInTheUsersLocaleIsTakenInTheSourcesDecimals) {
    centralUnit();
    sim.setCell(0, 0, 96, {3, 255, 255, 255}); // output 0 follows variable 3
    frmAnaOutUser* w = open<frmAnaOutUser>();
    ASSERT_EQ(w->settings().Source[0].edited, 3);
    var(3).Decimals = 1;
    var(3).RangeMin = -1000;
    var(3).RangeMax = 1000;
    w->txtAnaMax[0]->setText(inLocale("50.5"));
    emit w->txtAnaMax[0]->editingFinished();
    EXPECT_EQ(w->settings().XMax[0].edited, 505);
    EXPECT_EQ(w->txtAnaMax[0]->text(), inLocale("50.5"));
    w->txtAnaMin[0]->setText(inLocale("-2.25"));
    emit w->txtAnaMin[0]->editingFinished();
    EXPECT_EQ(w->settings().XMin[0].edited, -22) << "-22.5 to the even neighbour";
    EXPECT_EQ(w->txtAnaMin[0]->text(), inLocale("-2.2"));
}

TEST_P(OutputWindowTest, OpensOnTheUnitsValuesWithNothingMarked) {
    centralUnit();
    frmAnaOutUser* w = open<frmAnaOutUser>();
    EXPECT_TRUE(w->Command3->isEnabled());
    EXPECT_EQ(w->settings().XMax[2].read, 1002);
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(w->SSTab1->isTabVisible(k));
        EXPECT_FALSE(IsMarkedChanged(w->lbl1[k]));
    }
    EXPECT_EQ(w->lbl1[3]->text(), ctx.text(QStringLiteral("frmAOU_019")));
    EXPECT_TRUE(w->Frame3->isVisibleTo(w)); // central units 224 to 239 have the hold time
    QDir().mkpath(QStringLiteral(TERVO_PROGRAM_DIR "/screenshots"));
    grab(QStringLiteral("frmAnaOutUser"));
}

TEST_P(OutputWindowTest, SaveWritesTheEditsStoresAndReadsTheUnitAgain) {
    centralUnit();
    frmAnaOutUser* w = open<frmAnaOutUser>();
    w->cmdImin[1]->click();   // output 1 to the full range
    w->Option0[0]->click();   // ventilation: follow the measurement
    w->optActivity[3]->click();
    EXPECT_TRUE(IsMarkedChanged(w->lbl1[1]));
    EXPECT_TRUE(IsMarkedChanged(w->Frame0));
    w->txtPrzedlu->setText(QStringLiteral("45"));
    sim.clearFrames();
    ctx.ui().clearShown();
    w->Command3->click();
    const auto writes = writeFrames();
    ASSERT_GE(writes.size(), 15u);
    EXPECT_EQ(writes[9], W19(98, 0, 0, 0, 2)); // output 3's flag byte 2, unchanged, as read
    EXPECT_EQ(writes[12], W16(13, 0, 1));
    EXPECT_EQ(writes[13], W19(4, 0, 2, 45, 3));
    EXPECT_EQ(writes.back(), Store());
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_066")});
    EXPECT_EQ(sim.cell(0, 0, 98), (sim::Cell{0, 0, 0, 2}));
    EXPECT_FALSE(IsMarkedChanged(w->lbl1[1])); // read again: nothing differs from the unit
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// The hold time typed key by key keeps the keyboard: "123" is 123 s in the box and, after the save and a
// power cycle, in the unit; a text that is no hold time is cleared when the edit is done.
TEST_P(OutputWindowTest, AHoldTimeTypedKeyByKeyIsWhatWasTyped) {
    centralUnit();
    frmAnaOutUser* w = open<frmAnaOutUser>();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->Option0[1]->click(); // keep the last value: the hold time applies
    ASSERT_TRUE(w->txtPrzedlu->isEnabled());
    const auto typeKeys = [&](const QString& keys) {
        w->txtPrzedlu->setFocus();
        QTest::keyClick(w->txtPrzedlu, Qt::Key_A, Qt::ControlModifier);
        for (const QChar key : keys) {
            ASSERT_EQ(QApplication::focusWidget(), w->txtPrzedlu) << "the box lost the keyboard";
            QTest::keyClick(w->txtPrzedlu, key.toLatin1());
        }
        QTest::keyClick(w->txtPrzedlu, Qt::Key_Tab);
    };
    typeKeys(QStringLiteral("x"));
    EXPECT_EQ(w->txtPrzedlu->text(), QString());
    typeKeys(QStringLiteral("123"));
    EXPECT_EQ(w->txtPrzedlu->text(), QStringLiteral("123"));
    EXPECT_TRUE(IsMarkedChanged(w->Frame3));
    w->Command3->click();
    sim.powerCycle(0);
    EXPECT_EQ(sim.cell(0, 0, 4)[2], 123);
}

// An "x min" typed above "x max" and left with Tab into the "x max" box pushes "x max" up to it; the
// refresh that follows does not take the old text of the box now holding the keyboard as typed, so
// both ends are what was typed, in the box, the summary and, after the save and a power cycle, the unit.
TEST_P(OutputWindowTest, AMinimumTypedAboveTheMaximumPushesTheMaximumUp) {
    centralUnit();
    sim.setCell(0, 0, 96, {3, 255, 255, 255}); // output 0 follows variable 3
    sim.setCell(0, 0, 81, {uint8_t(32768 & 0xFF), uint8_t(32768 >> 8), uint8_t((32768 + 500) & 0xFF),
                           uint8_t((32768 + 500) >> 8)}); // x min 0, x max 500
    frmAnaOutUser* w = open<frmAnaOutUser>();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_LE(w->BarAnaMin[0]->minimum(), 0);
    ASSERT_GE(w->BarAnaMin[0]->maximum(), 600);
    ASSERT_EQ(w->txtAnaMax[0]->text(), QStringLiteral("500"));
    w->txtAnaMin[0]->setFocus();
    QTest::keyClick(w->txtAnaMin[0], Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->txtAnaMin[0], QStringLiteral("600"));
    QTest::keyClick(w->txtAnaMin[0], Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w->txtAnaMax[0]) << "Tab leads from x min to x max";
    EXPECT_EQ(w->txtAnaMin[0]->text(), QStringLiteral("600"));
    EXPECT_EQ(w->txtAnaMax[0]->text(), QStringLiteral("600"));
    EXPECT_EQ(w->settings().XMin[0].edited, 600);
    EXPECT_EQ(w->settings().XMax[0].edited, 600);
    EXPECT_TRUE(w->lbl4[0]->text().startsWith(QStringLiteral("x min: 600"))) << w->lbl4[0]->text().toStdString();
    w->Command3->click();
    sim.powerCycle(0);
    EXPECT_EQ(sim.cell(0, 0, 81), (sim::Cell{uint8_t((32768 + 600) & 0xFF), uint8_t((32768 + 600) >> 8),
                                             uint8_t((32768 + 600) & 0xFF), uint8_t((32768 + 600) >> 8)}));
}

// A reaction code with no option of its own (255: never set) shows no option chosen and goes back to
// the unit as it was read; an option the user picks is saved as that option.
// Reactions, an activity pattern without an option and a range flag byte other than 0 and 1 are
// written back as read.
TEST_P(OutputWindowTest, AReactionWithoutAnOptionShowsNoneAndIsWrittenBackAsRead) {
    centralUnit();
    sim.setCell(0, 0, 4, {255, 255, 30, 7});
    sim.setCell(0, 0, 98, {0, 1, 0, 2});
    sim.setCell(0, 0, 13, {255, 2, 0x05, 0});
    frmAnaOutUser* w = open<frmAnaOutUser>();
    const auto noneChecked = [](const auto& options) {
        return std::none_of(options.begin(), options.end(), [](QRadioButton* o) { return o && o->isChecked(); });
    };
    EXPECT_TRUE(noneChecked(w->Option0)) << "ventilation";
    EXPECT_TRUE(noneChecked(w->Option1)) << "standby";
    EXPECT_TRUE(noneChecked(w->Option2)) << "error";
    EXPECT_TRUE(noneChecked(w->optActivity)) << "activity";

    w->Command3->click();
    EXPECT_EQ(sim.cell(0, 0, 4), (sim::Cell{255, 255, 30, 7}));
    EXPECT_EQ(sim.cell(0, 0, 98), (sim::Cell{0, 1, 0, 2}));
    EXPECT_EQ(sim.cell(0, 0, 13)[0], 255);

    w->Option0[3]->click(); // ventilation: go to the maximum
    w->Option2[1]->click();
    EXPECT_TRUE(noneChecked(w->Option1));
    w->Command3->click();
    EXPECT_EQ(sim.cell(0, 0, 4), (sim::Cell{3, 255, 30, 7}));
    EXPECT_EQ(sim.cell(0, 0, 13)[0], 1);
    EXPECT_TRUE(w->Option0[3]->isChecked());
}

TEST_P(OutputWindowTest, AFailedSaveReportsItAndShowsTheUnitsValues) {
    centralUnit();
    frmAnaOutUser* w = open<frmAnaOutUser>();
    w->cmdImin[1]->click();
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 19, .after = 8});
    ctx.ui().clearShown();
    w->Command3->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_049")});
    EXPECT_EQ(sim.inspect([](sim::SimModel& m) { return m.unit(0, 0).storeCount; }), 0);
    EXPECT_FALSE(w->settings().FullRange[1].changed());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// Yes to the close question, then a save that fails: the failure is shown and the window stays open.
TEST_P(OutputWindowTest, AFailedSaveAfterYesToTheCloseQuestionKeepsTheWindow) {
    centralUnit();
    frmAnaOutUser* w = open<frmAnaOutUser>();
    w->cmdImin[1]->click();
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 19, .after = 8});
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Yes);
    w->Command2->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("TxtMsg_077"), QStringLiteral("TxtMsg_049")}));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->settings().FullRange[1].changed()) << "what was typed stays";
}

TEST_P(OutputWindowTest, AFailedOpeningReadKeepsSaveDisabled) {
    centralUnit();
    scenario.silenceCellRead(0, 0, 96);
    frmAnaOutUser* w = open<frmAnaOutUser>();
    EXPECT_FALSE(w->Command3->isEnabled());
    EXPECT_TRUE(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_077")));
}

TEST_P(OutputWindowTest, CurrentOnlyTestForcesTenMilliamperesOnTheOutputsTab) {
    centralUnit();
    frmAnaOutUser* w = open<frmAnaOutIonlyUser>();
    EXPECT_EQ(w->SSTab1->tabText(4), QStringLiteral("I5"));
    sim.clearFrames();
    w->Command1[0]->click();
    EXPECT_EQ(w->SSTab1->tabText(4), QStringLiteral("I5=10frmAOU_030"));
    w->Command1[0]->click();
    EXPECT_EQ(w->SSTab1->tabText(4), QStringLiteral("I5"));
    EXPECT_EQ(forceFrames(), (std::vector<QByteArray>{F10(0, 128, 10000), F10(0, 0, 0)}));
    grab(QStringLiteral("frmAnaOutIonlyUser"));
}

// The test button and the tab show a test only while the unit holds the output at its test value: a
// forcing or a release the unit does not answer is told and changes neither.
TEST_P(OutputWindowTest, ATestTheUnitDoesNotAnswerIsToldAndNotShown) {
    centralUnit();
    frmAnaOutUser* w = open<frmAnaOutIonlyUser>();
    const QString idle = w->Command1[0]->text();
    ctx.ui().clearShown();
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 10});
    w->Command1[0]->click();
    sim.clearFaults();
    EXPECT_EQ(w->SSTab1->tabText(4), QStringLiteral("I5"));
    EXPECT_EQ(w->Command1[0]->text(), idle);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_006")});

    w->Command1[0]->click();
    ASSERT_EQ(w->SSTab1->tabText(4), QStringLiteral("I5=10frmAOU_030"));
    ctx.ui().clearShown();
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 10});
    w->Command1[0]->click();
    sim.clearFaults();
    EXPECT_EQ(w->SSTab1->tabText(4), QStringLiteral("I5=10frmAOU_030")) << "the output is still forced";
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_006")});
}

// What closing does after one kind of change: whether it asks, and whether the window stays.
struct CloseCase {
    const char* name;
    bool standalone;
    std::function<void(frmAnaOutUser*)> change;
    bool asks;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputCloseTest : public OutputWindowBase, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(OutputCloseTest, AsksOnlyWithUnsavedChangesAndReleasesEveryOutput) {
    const CloseCase& c = GetParam();
    frmAnaOutUser* w = nullptr;
    if (c.standalone) {
        standalone(41);
        w = open<frmAnaOutUserD>();
    } else {
        centralUnit();
        w = open<frmAnaOutUser>();
    }
    c.change(w);
    sim.clearFrames();
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Cancel);
    w->Command2->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_077")), c.asks);
    EXPECT_EQ(w->isVisible(), c.asks); // Cancel keeps the window
    const int last = c.standalone ? 1 : 7;
    std::vector<QByteArray> releases;
    for (int k = 0; k <= last; ++k)
        releases.push_back(F10(k, 0, 0));
    EXPECT_EQ(forceFrames(), releases);
    EXPECT_TRUE(writeFrames().empty());
}

INSTANTIATE_TEST_SUITE_P(Locales, OutputWindowTest, ::testing::ValuesIn(TestLocales), LocaleName);

INSTANTIATE_TEST_SUITE_P(
    Changes, OutputCloseTest,
    ::testing::Values(CloseCase{"nothing changed", false, [](frmAnaOutUser*) {}, false},
                      CloseCase{"a range flag", false, [](frmAnaOutUser* w) { w->cmdUmax[2]->click(); }, true},
                      CloseCase{"the error reaction", false, [](frmAnaOutUser* w) { w->Option2[0]->click(); }, true},
                      CloseCase{"the hold time alone", false,
                                [](frmAnaOutUser* w) { w->txtPrzedlu->setText(QStringLiteral("31")); }, true},
                      CloseCase{"the warming reaction alone", true, [](frmAnaOutUser* w) { w->optWarm[0]->click(); },
                                true},
                      CloseCase{"a flow-error box alone", true, [](frmAnaOutUser* w) { w->chkFlowErr[1]->click(); },
                                true}));

TEST_P(OutputWindowTest, AnsweringNoClosesWithoutWriting) {
    centralUnit();
    frmAnaOutUser* w = open<frmAnaOutUser>();
    w->cmdUmax[2]->click();
    sim.clearFrames();
    ctx.ui().queueAnswer(MsgResult::No);
    w->Command2->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(writeFrames().empty());
}

// The current-only window opened beside on device 2 reads its own unit's hold time and activity
// pattern. A save here, with and without an edit, writes cell 4 as this window read it of device 0:
// after a power cycle device 0 holds its own reactions, device 2 its own.
TEST_P(OutputWindowTest, BesideAnotherUnitsOutputWindowCell4IsWrittenAsThisWindowReadIt) {
    centralUnit();
    sim.configure([](sim::SimModel& m) {
        m.addUnit(2, 0);
        m.setCell(2, 0, 0, {0, 1, 0, 0});
        m.setCell(2, 0, 4, {0, 1, 99, 1});
        m.setCell(2, 0, 13, {0, 0, 0, 0});
    });
    ls().NetworkMode = true;
    ls().UnitTable[2][0][0] = 230;
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "one range edit" : "no edit");
        frmAnaOutUser* w = open<frmAnaOutUser>();
        ls().DeviceNumber = 2;
        UpdateFrameAddress(ctx);
        QPointer<frmAnaOutUser> beside = new frmAnaOutIonlyUser(ctx, nullptr);
        ls().DeviceNumber = 0;
        UpdateFrameAddress(ctx);
        ASSERT_TRUE(beside->Command3->isEnabled());

        if (edit)
            w->cmdImin[1]->click();
        ctx.ui().clearShown();
        w->Command3->click();
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_066")});
        beside->Command3->click();
        delete beside.data();
        delete window.data();
        sim.powerCycle();
        EXPECT_EQ(sim.cell(0, 0, 4), (sim::Cell{1, 2, 30, 2}));
        EXPECT_EQ(sim.cell(0, 0, 98)[1], edit ? 0 : 1);
        EXPECT_EQ(sim.cell(2, 0, 4), (sim::Cell{0, 1, 99, 1}));
    }
}

// Two central units side by side: device 1 reports CO (variable 3) with one decimal and has no module
// in slot 2, device 2 reports CO with none and measures NO2 (variable 11) on its module in slot 2.
// Device 2's window, opened first, works with its own unit's variables after a window of device 1 was
// opened and closed (each rebuilds the variable table): "150" typed as x max of output 0 (CO, range 0
// to 1000) is 150, and after the save and a power cycle device 2 holds x min 0 and x max 150 in cell
// 81; output 1 shows its source NO2, with no missing-variable box.
TEST_P(OutputWindowTest, AWindowConvertsWithItsOwnUnitsVariablesWhateverAnotherDevicesWindowRebuilt) {
    know(scenario.centralUnitWithTwoModules(1));
    know(scenario.centralUnitWithTwoModules(2));
    scenario.setResult(1, 3, 1, 0, 1);
    ls().UnitTable[1][2][0] = 255;
    sim.configure([](sim::SimModel& m) {
        sim::ForceCommand(m);
        for (const int d : {1, 2}) {
            m.setCell(d, 0, 0, {0, 1, 0, 0});
            for (int k = 0; k < 8; ++k)
                m.setCell(d, 0, 81 + 2 * k, {0x00, 0x80, uint8_t((32768 + 1000) & 0xFF), uint8_t((32768 + 1000) >> 8)});
            m.setCell(d, 0, 96, {3, 11, 255, 255});
            m.setCell(d, 0, 97, {255, 255, 255, 255});
            m.setCell(d, 0, 98, {0, 0, 0, 0});
            m.setCell(d, 0, 99, {0, 0, 0, 0});
            m.setCell(d, 0, 4, {1, 2, 30, 2});
            m.setCell(d, 0, 13, {1, 2, 0x05, 0});
            m.setCell(d, 0, 79, {0, 0, 0, 0});
        }
    });
    const auto openOn = [this](int device) {
        ls().DeviceNumber = static_cast<uint8_t>(device);
        UpdateFrameAddress(ctx);
        auto* w = new frmAnaOutUser(ctx, nullptr);
        w->show();
        return QPointer<frmAnaOutUser>(w);
    };
    ctx.ui().clearShown();
    QPointer<frmAnaOutUser> onTwo = openOn(2);
    window = onTwo;
    ASSERT_TRUE(onTwo->Command3->isEnabled());
    QPointer<frmAnaOutUser> onOne = openOn(1);
    ASSERT_TRUE(onOne->Command3->isEnabled());
    onOne->Command2->click();
    QCoreApplication::processEvents();
    delete onOne.data();

    EXPECT_NE(onTwo->btnChannel[1]->text(), QStringLiteral("x = "));
    EXPECT_FALSE(ctx.ui().shownKeys().contains(QStringLiteral("TxtCpu_012")));
    onTwo->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(onTwo));
    onTwo->txtAnaMax[0]->setFocus();
    QTest::keyClick(onTwo->txtAnaMax[0], Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(onTwo->txtAnaMax[0], inLocale("150"));
    QTest::keyClick(onTwo->txtAnaMax[0], Qt::Key_Tab);
    EXPECT_EQ(onTwo->settings().XMax[0].edited, 150);
    ctx.ui().clearShown();
    onTwo->Command3->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_066")});
    sim.powerCycle(2);
    EXPECT_EQ(sim.cell(2, 0, 81), (sim::Cell{0x00, 0x80, uint8_t((32768 + 150) & 0xFF), uint8_t((32768 + 150) >> 8)}));
}

// x min or x max of an output typed and left in its box, the window then closed by its title-bar button,
// in comma locales: the range is the user's edit as one left with Tab is (it is taken when the edit
// ends), so the close question comes and Yes stores it, in the decimals of the output's source.
class OutputRangeAtClosing : public OutputWindowBase {};

TEST_F(OutputRangeAtClosing, ARangeLeftInItsBoxIsAskedForAndStored) {
    struct Window {
        const char* name;
        bool standalone;
        int output; // the output whose range is typed: the first one the window shows
        std::function<frmAnaOutUser*()> open;
    };
    const Window windows[] = {
        {"frmAnaOutUser", false, 0, [this] { return open<frmAnaOutUser>(); }},
        {"frmAnaOutUserD", true, 1, [this] { return open<frmAnaOutUserD>(); }},
        {"frmAnaOutIonlyUser", false, 0, [this] { return open<frmAnaOutIonlyUser>(); }},
    };
    struct End {
        bool max;
        const char* typed;
        sim::Cell bytes; // of the output's cell (81 + 2 x output) as the unit holds it after a power cycle
    };
    for (const char* locale : {"pl_PL", "de_DE"}) {
        const ScopedLocale inLocale(locale);
        for (const Window& win : windows) {
            // Each output's range as outputCells leaves it: x min -100 x output, x max 1000 + output.
            const auto minimum = static_cast<uint16_t>(32768 - 100 * win.output);
            const auto maximum = static_cast<uint16_t>(32768 + 1000 + win.output);
            const End ends[] = {
                {false, "2.5", {0x19, 0x80, uint8_t(maximum & 0xFF), uint8_t(maximum >> 8)}}, // 25
                {true, "50.5", {uint8_t(minimum & 0xFF), uint8_t(minimum >> 8), 0xF9, 0x81}},   // 505
            };
            for (const End& end : ends) {
                SCOPED_TRACE(std::string(win.name) + (end.max ? " x max " : " x min ") + locale);
                if (win.standalone)
                    standalone(41);
                else
                    centralUnit();
                sim::Cell sources = sim.cell(0, 0, 96);
                sources[static_cast<size_t>(win.output)] = 3; // the output follows variable 3
                sim.setCell(0, 0, 96, sources);
                frmAnaOutUser* w = win.open();
                var(3).Decimals = 1;
                var(3).RangeMin = -1000;
                var(3).RangeMax = 1000;
                w->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(w));
                QLineEdit* box = end.max ? w->txtAnaMax[win.output] : w->txtAnaMin[win.output];
                for (int tab = 0; tab < w->SSTab1->count() && !box->isVisible(); ++tab) // the output's tab
                    w->SSTab1->setCurrentIndex(tab);
                ASSERT_TRUE(box->isVisible());
                box->setFocus(Qt::MouseFocusReason);
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(box, QString::fromLatin1(end.typed).replace(u'.', QLocale().decimalPoint()));
                ctx.ui().clearShown();
                ctx.ui().queueAnswer(MsgResult::Yes);
                EXPECT_TRUE(w->close());
                EXPECT_TRUE(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_077")))
                    << ctx.ui().shownKeys().join(u',').toStdString();
                sim.powerCycle(0);
                EXPECT_EQ(sim.cell(0, 0, 81 + 2 * win.output), end.bytes);
                delete window.data();
            }
        }
    }
}

TEST_P(OutputWindowTest, StandaloneShowsOnlyI1AndSavesTheFlowMask) {
    standalone(41);
    frmAnaOutUser* w = open<frmAnaOutUserD>();
    EXPECT_FALSE(w->SSTab1->isTabVisible(0));
    EXPECT_TRUE(w->SSTab1->isTabVisible(1));
    EXPECT_EQ(w->lbl1[1]->x(), w->lbl1[0]->x());
    w->chkFlowErr[1]->click(); // mask 0x05 gets bit 1
    EXPECT_TRUE(IsMarkedChanged(w->chkFlowErr[1]));
    w->Option0[2]->click();
    EXPECT_TRUE(w->chkFlowErr[1]->isChecked()); // the tick stays through the refresh
    sim.clearFrames();
    w->Command3->click();
    EXPECT_EQ(sim.cell(0, 0, 13)[2], 0x07);
    grab(QStringLiteral("frmAnaOutUserD"));
}

} // namespace
} // namespace tervo::test
