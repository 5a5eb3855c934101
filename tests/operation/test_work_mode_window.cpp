// The work-mode window against the simulated analyser: what the save writes and in which order, a
// failed write stopping the save, the defaults with the store command, spinner edits taken only when
// complete, the close question, the live state display (also when the link asks for it), and
// screenshots in two modes.
#include "FakeMainWindow.h"
#include "HeldAnswer.h"
#include "LinkFixture.h"
#include "SimUnits.h"
#include "WorkModeUnit.h"
#include "core/CoreState.h"
#include "core/ValuePairs.h"
#include "core/WindowKit.h"
#include "link/Connect.h"
#include "link/UnitRoute.h"
#include "link/Dispatcher.h"
#include "link/ServiceWindow.h"
#include "link/LiveReading.h"
#include "operation/frmCycleTime.h"
#include "operation/CycleGraph.h"
#include "outputs/frmAnaOutUser.h"
#include "spinner/ControlInterface.h"
#include "spinner/TikloKitDispatch.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QTimeEdit>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

class WorkModeWindowTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        // The shipped texts, so that the screenshots show the captions.
        QFile texts(QStringLiteral(TERVO_SOURCE_DIR "/data/slang_default.lng"));
        ASSERT_TRUE(texts.open(QIODevice::ReadOnly));
        for (const QByteArray& line : texts.readAll().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split('|');
            if (parts.size() == 3)
                ctx.dict().insert(QString::fromUtf8(parts[0]), QString::fromUtf8(parts[2]));
        }
    }

    void TearDown() override {
        if (window) {
            ctx.get<CoreState>().OperationBusy = false;
            window->CloseByProgram();
            delete window;
        }
        LinkTest::TearDown();
    }

    // A central unit of the type and firmware at device 0 with a work-mode setup: continuous mode,
    // warming 15 min, full cycle 2 h, ventilation 10 min, measurement 1 h 45 min, sample 2 min, the
    // first timetable entry on at 08:00, IN1 restarts, zeroing at 06:30 on 5 March 2024 every 7 days.
    void unit(int type = 224, const QString& version = QStringLiteral("16.4.0")) {
        UnitScenario scenario(sim);
        if (IsStandaloneAnalyser(type))
            scenario.standaloneUnit(0, static_cast<uint8_t>(type), {1, 0, 0});
        else
            scenario.centralUnit(0, static_cast<uint8_t>(type), {16, 0x40, 0});
        scenario.clockFixed(0, QDateTime(QDate(2024, 3, 5), QTime(12, 34, 56)));
        sim.configure([](SimModel& m) {
            SetWorkModeCells(m);
            m.setCell(0, 0, 4, {0x40, 0x00, 0x00, 0}, 6); // 40 s in the phase
        });
        ls().LinkFailed = false;
        ls().CurrentAddress = 0;
        ls().DeviceTypeCode = static_cast<uint8_t>(type);
        ls().UnitTable[0][0][0] = static_cast<uint8_t>(type);
        ls().UnitVersionNumbers[0][0] = {16, 4, 0};
        ls().UnitVersionText[0][0] = version;
        VariableState& vs = ctx.get<VariableState>();
        vs.CentralUnitVersion = version;
        VariableTableOf(ctx)[0].Providers = QStringLiteral("CPU_4,");
        VariableTableOf(ctx)[0].Version = version;
        // Who the unit is (its serial number), read as a menu item reads it before it opens the window.
        ReadUnitSerial(ctx, UnitAt(0, 0));
        ls().LinkFailed = false;
        ls().AddressFailed.fill(false);
    }

    frmCycleTime* open() {
        window = new frmCycleTime(ctx);
        // The live-reading ticks come from the tests; a busy machine would otherwise let the
        // one-second timer tick inside a test's own exchanges.
        window->Timer1->setInterval(24 * 3600 * 1000);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    // The frames that changed something on the unit: every frame but the reads and status queries.
    std::vector<QByteArray> writes() {
        std::vector<QByteArray> out;
        for (const QByteArray& f : sim.frameBytes())
            if (f.at(0) != 17 && f.at(0) != 9)
                out.push_back(f);
        return out;
    }

    static QByteArray Frame(std::initializer_list<int> bytes) {
        QByteArray f;
        for (int b : bytes)
            f.append(static_cast<char>(b));
        return f;
    }

    ControlInterface* spinner(const char* name) { return window->spinner(QString::fromLatin1(name)); }

    // The frames of the defaults, in their order, ending with the store command.
    static std::vector<QByteArray> DefaultsFrames() {
        std::vector<QByteArray> frames;
        for (int i = 0; i < 24; ++i)
            frames.push_back(Frame({19, 0, 102 + i, 0, 0, 0, 0, 255}));
        for (const QByteArray& f : {Frame({16, 0, 0, 0, 0, 165, 0, 0}), Frame({19, 0, 16, 0, 0, 0x15, 0, 0}),
                                    Frame({19, 0, 17, 0, 0, 0, 0x02, 0}), Frame({19, 0, 18, 0, 0, 0x15, 0, 0}),
                                    Frame({19, 0, 126, 0, 0, 0x02, 0, 0}), Frame({19, 0, 19, 0, 0, 0x45, 0x01, 0}),
                                    Frame({16, 0, 12, 0, 0, 1, 0, 0}), Frame({16, 0, 12, 0, 1, 0, 0, 0}),
                                    Frame({0, 0, 0, 0, 0, 0, 0, 0})})
            frames.push_back(f);
        return frames;
    }

    frmCycleTime* window = nullptr;
};

TEST_F(WorkModeWindowTest, OpensWithTheUnitsSettings) {
    unit();
    frmCycleTime* w = open();
    EXPECT_EQ(w->SelectedMode(), 165);
    EXPECT_EQ(spinner("DTFull")->get(tiklo::ValueTime).toString(), "02:00:00");
    EXPECT_EQ(spinner("DTvent")->get(tiklo::ValueSeconds).toInt(), 600);
    EXPECT_EQ(spinner("TikloKit1")->get(tiklo::ValueTime).toString(), "00:01:00");
    EXPECT_EQ(spinner("TikloKit2")->get(tiklo::ValueTime).toString(), "00:02:00");
    EXPECT_TRUE(w->Check1[0]->isChecked());
    EXPECT_EQ(w->DTPicker1[0]->time(), QTime(8, 0));
    EXPECT_EQ(w->dtPaDrel->time(), QTime(6, 30));
    EXPECT_EQ(w->txtPaDrelPeriod->text(), "7");
    EXPECT_FALSE(w->settings().UnsavedChanges);
    EXPECT_FALSE(spinner("DTPicker2")->get(tiklo::Enabled).toBool()) << "warming is set in service mode only";
    // Continuous mode: the graph with one cycle every two hours from the start time 06:30.
    EXPECT_FALSE(w->frmCycleGraph->isHidden());
    const CycleGraphGeometry& g = w->graph->geometryDrawn();
    ASSERT_FALSE(g.numbers.isEmpty());
    EXPECT_NEAR(g.bars[0].left, (6 * 3600 + 1800) * g.scale, 1e-6);
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(", ").toStdString();
}

TEST_F(WorkModeWindowTest, SaveWritesTheGoldenListAndEndsWithTheStoreCommand) {
    unit();
    open();
    spinner("DTFull")->put(tiklo::ValueSeconds, 3 * 3600);
    EXPECT_TRUE(window->settings().UnsavedChanges);
    EXPECT_TRUE(IsMarkedChanged(window->Label20));
    sim.clearFrames();
    window->cmdZapis->click();

    std::vector<QByteArray> expected{
        Frame({16, 0, 1, 0, 3, 165, 0, 0}), // the programmed mode of firmware 16.4.0 in cell 1
        Frame({16, 0, 0, 0, 0, 165, 0, 0}), // then the active mode
        Frame({19, 0, 102, 0, 0x00, 0x00, 0x08, 85}),
    };
    for (int i = 1; i < 24; ++i)
        expected.push_back(Frame({19, 0, 102 + i, 0, 0, 0, 0, 255}));
    for (const QByteArray& f : {Frame({19, 0, 16, 0, 0x00, 0x15, 0x00, 0}), Frame({19, 0, 17, 0, 0x00, 0x00, 0x03, 0}),
                                Frame({19, 0, 18, 0, 0x00, 0x10, 0x00, 0}), Frame({19, 0, 19, 0, 0x00, 0x45, 0x01, 0}),
                                Frame({19, 0, 126, 0, 0x00, 0x02, 0x00, 0}), Frame({16, 0, 12, 0, 0, 1, 0, 0}),
                                Frame({16, 0, 12, 0, 1, 0, 0, 0}), Frame({16, 0, 12, 0, 2, 0, 0, 0}),
                                Frame({16, 0, 12, 0, 3, 0, 0, 0}), Frame({19, 0, 150, 0, 0x00, 0x30, 0x06, 0}),
                                Frame({19, 0, 151, 0, 0x05, 0x03, 0x24, 0}), Frame({16, 0, 0, 0, 2, 7, 0, 0}),
                                Frame({0, 0, 0, 0, 0, 0, 0, 0})})
        expected.push_back(f);
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_001"});
    EXPECT_FALSE(window->settings().UnsavedChanges) << "the unit now holds what the window shows";
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_TRUE(window->cmdZapis->isEnabled());
}

TEST_F(WorkModeWindowTest, AFailedWriteStopsTheSaveAndIsReported) {
    unit();
    open();
    sim.clearFrames();
    // The unit answers the first five cell writes, then no more.
    Fault silent;
    silent.kind = FaultKind::Silence;
    silent.command = 19;
    silent.frames = -1;
    silent.after = 5;
    sim.addStandingFault(silent);
    window->cmdZapis->click();
    sim.clearFaults();

    // The sixth cell write got no answer; the cells written before it are then put back, and the store
    // command never follows.
    std::vector<QByteArray> cellWrites;
    for (const QByteArray& f : writes())
        if (f.at(0) == 16 || f.at(0) == 19)
            cellWrites.push_back(f);
    const auto failed = std::find(cellWrites.begin(), cellWrites.end(), Frame({19, 0, 107, 0, 0, 0, 0, 255}));
    ASSERT_NE(failed, cellWrites.end()) << "entries 1 to 5 were answered";
    EXPECT_EQ(sim.inspect([](SimModel& m) { return m.unit(0, 0).storeCount; }), 0) << "no store command";
    EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtMsg_006"));
    EXPECT_FALSE(ctx.ui().shownKeys().contains("TxtMsg_001")) << "a failed save is not reported as saved";
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// Nothing is written that was not read: whichever of the opening reads gets no answer, Save stays
// disabled and the window names the cell, and neither a Save without edits nor a close answered Yes
// (the unread values differ from the as-read ones, so the close asks) says it saved or changes a cell
// of the unit over a power cycle. A close whose save is refused keeps the window open.
TEST_F(WorkModeWindowTest, AReadThatFailsAtOpeningKeepsSaveFromWritingIt) {
    unit();
    sim.clearFrames();
    open();
    // The settings are read from the warming time (cell 16) on; the clock (memory type 3) and the live
    // state follow them.
    int reads = 0;
    int firstSetting = -1;
    int settingsEnd = -1;
    for (const QByteArray& f : sim.frameBytes()) {
        if (f.at(0) != 17)
            continue;
        if (f.at(2) == 16 && f.at(3) == 0 && firstSetting < 0)
            firstSetting = reads;
        if (f.at(4) != 0 && settingsEnd < 0)
            settingsEnd = reads;
        ++reads;
    }
    window->CloseByProgram();
    delete window;
    window = nullptr;
    ASSERT_GE(firstSetting, 0);
    ASSERT_GT(settingsEnd, firstSetting);
    const auto cells = [this] {
        std::vector<Cell> out;
        for (int cell = 0; cell < 160; ++cell)
            out.push_back(sim.cell(0, 0, cell));
        return out;
    };
    struct Way {
        const char* name;
        bool closes; // the save the close question runs, else the Save button's
    };
    for (const Way& way : {Way{"Save", false}, Way{"the close question answered Yes", true}}) {
        SCOPED_TRACE(way.name);
        int asked = 0;
        for (int n = 0; n < reads; ++n) {
            SCOPED_TRACE("opening read " + std::to_string(n) + " gets no answer");
            unit();
            const std::vector<Cell> before = cells();
            ctx.ui().clearShown();
            Fault silent;
            silent.kind = FaultKind::Silence;
            silent.command = 17;
            silent.frames = 2; // both attempts
            silent.after = n;
            sim.addStandingFault(silent);
            open();
            sim.clearFaults();
            const bool setting = n >= firstSetting && n < settingsEnd;
            const bool saveOffered = window->cmdZapis->isEnabled();
            if (setting) {
                EXPECT_FALSE(saveOffered);
                EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtTT_NotRead"));
            }
            ctx.ui().clearShown();
            sim.clearFrames();
            bool closed = false;
            std::vector<Cell> expected = before;
            if (way.closes) {
                // An edit, so that the close asks: IN1 goes to standby.
                window->optInput[0][InputAction::Standby]->click();
                expected[WorkModeCell::InputActions][0] = InputAction::Standby;
                ctx.ui().queueAnswer(MsgResult::Yes);
                closed = window->close();
                ctx.ui().clearAnswers();
            } else {
                window->cmdZapis_Click();
            }
            const QStringList shown = ctx.ui().shownKeys();
            if (way.closes && shown.contains("TxtMsg_075")) {
                ++asked;
                if (setting) {
                    EXPECT_TRUE(shown.contains("TxtTT_NotRead")) << shown.join(u',').toStdString();
                    EXPECT_TRUE(writes().empty()) << "nothing written, nothing stored";
                    EXPECT_FALSE(closed) << "the save was refused: the window stays open";
                }
            }
            if (setting) {
                EXPECT_FALSE(shown.contains("TxtMsg_001")) << "told saved";
            }
            sim.powerCycle(0);
            if (!shown.contains("TxtMsg_001"))
                expected = before;
            EXPECT_EQ(cells(), expected) << (saveOffered ? "saved what was read" : "nothing saved");
            if (!closed) {
                ctx.ui().queueAnswer(MsgResult::No);
                window->CloseByProgram();
                ctx.ui().clearAnswers();
            }
            delete window;
            window = nullptr;
        }
        if (way.closes) {
            EXPECT_GT(asked, 0) << "no lost read made the close ask";
        }
    }
}

TEST_F(WorkModeWindowTest, DefaultsWriteTheFixedValuesAndStoreThem) {
    unit();
    open();
    sim.clearFrames();
    ctx.ui().queueAnswer(MsgResult::Yes);
    window->Command2->click();
    EXPECT_EQ(writes(), DefaultsFrames());
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtMsg_148", "TxtMsg_066"}));
    EXPECT_EQ(spinner("DTvent")->get(tiklo::ValueTime).toString(), "00:15:00") << "the window shows the unit again";
    EXPECT_FALSE(window->Check1[0]->isChecked());
}

TEST_F(WorkModeWindowTest, DefaultsOnALinkThatFailsAreNotReportedAsDone) {
    unit();
    open();
    sim.stopAnswering();
    ctx.ui().queueAnswer(MsgResult::Yes);
    window->Command2->click();
    sim.clearFaults();
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtMsg_148", "TxtLink_HalfWay", "TxtMsg_043", "TxtTT_NotRead"}))
        << "the settings read afterwards are not there either";
    EXPECT_FALSE(window->cmdZapis->isEnabled());
}

// The defaults depend on nothing the window read, but the window writes no cell whose read failed
// in it. After a lost opening read that cell is read again first: answered, the defaults go out
// whole and are stored; still unanswered, nothing at all is written and the window names the cell.
// Never are some defaults left in the unit's working memory, unstored.
TEST_F(WorkModeWindowTest, DefaultsAfterALostOpeningReadAreWrittenWholeOrNotAtAll) {
    // Where the warming time (cell 16), the first settings cell, stands among the opening reads.
    unit();
    sim.clearFrames();
    open();
    int warmingRead = -1;
    int reads = 0;
    for (const QByteArray& f : sim.frameBytes()) {
        if (f.at(0) != 17)
            continue;
        if (f.at(2) == 16 && f.at(3) == 0 && f.at(4) == 0 && warmingRead < 0)
            warmingRead = reads;
        ++reads;
    }
    window->CloseByProgram();
    delete window;
    window = nullptr;
    ASSERT_GE(warmingRead, 0);

    const std::vector<int> defaultCells{0, 12, 16, 17, 18, 19, 102, 110, 125, 126};
    const auto held = [&](bool stored) {
        std::vector<Cell> out;
        for (int cell : defaultCells)
            out.push_back(stored ? sim.storedCell(0, 0, cell) : sim.cell(0, 0, cell));
        return out;
    };
    for (const bool answersAgain : {true, false}) {
        SCOPED_TRACE(answersAgain ? "the unit answers the cell again" : "the cell stays unanswered");
        unit();
        const std::vector<Cell> before = held(true);
        Fault lost;
        lost.kind = FaultKind::Silence;
        lost.command = 17;
        lost.frames = 2; // both attempts
        lost.after = warmingRead;
        sim.addStandingFault(lost);
        open();
        sim.clearFaults();
        ASSERT_FALSE(window->cmdZapis->isEnabled()) << "the warming time was not read";
        ctx.ui().clearShown();
        sim.clearFrames();
        if (!answersAgain)
            sim.injectFault({.kind = FaultKind::Silence, .frames = 2, .command = 17});
        ctx.ui().queueAnswer(MsgResult::Yes);
        window->Command2->click();
        if (answersAgain) {
            EXPECT_EQ(writes(), DefaultsFrames());
            EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtMsg_148", "TxtMsg_066"}));
            sim.powerCycle(0);
            EXPECT_EQ(sim.cell(0, 0, 16), (Cell{0, 0x15, 0, 0}));
            EXPECT_EQ(sim.cell(0, 0, 102), (Cell{0, 0, 0, 255}));
            EXPECT_EQ(sim.cell(0, 0, 12)[0], InputAction::Restart);
        } else {
            EXPECT_TRUE(writes().empty());
            EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtMsg_148", "TxtTT_NotRead"}));
            EXPECT_EQ(held(false), before) << "nothing in the working memory";
            sim.powerCycle(0);
            EXPECT_EQ(held(false), before);
        }
        window->CloseByProgram();
        delete window;
        window = nullptr;
    }
}

// The state display reads the firmware of the window's own unit, not of the unit the link was moved
// to since: firmware 14 and later shows the cycle track after the clock.
TEST_F(WorkModeWindowTest, TheStateDisplayTakesTheFirmwareOfItsOwnUnit) {
    unit();
    open();
    ls().DeviceNumber = 5;
    ls().UnitVersionNumbers[5][0] = {13, 0, 0};
    window->PokazStanCyklu();
    ls().DeviceNumber = 0;
    EXPECT_EQ(window->graph->markerText(), QStringLiteral("12:34:56 (B)"));
}

TEST_F(WorkModeWindowTest, SpinnerEditsAreTakenOnlyWhenComplete) {
    unit();
    open();
    auto* field = window->DTFull->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("001"));
    EXPECT_TRUE(spinner("DTFull")->get(tiklo::ValueTime).toString().contains(u'_'));
    EXPECT_FALSE(IsMarkedChanged(window->Label20)) << "a time still being typed is not taken";
    field->setText(QStringLiteral("000500"));
    EXPECT_EQ(spinner("DTFull")->get(tiklo::ValueSeconds).toInt(), 900) << "a full cycle below 15 min becomes 15 min";
    EXPECT_TRUE(IsMarkedChanged(window->Label20));

    // Ventilation steps 5, 10, 15 minutes; 901 s wraps to 5 minutes.
    spinner("DTvent")->put(tiklo::ValueSeconds, 901);
    EXPECT_EQ(spinner("DTvent")->get(tiklo::ValueSeconds).toInt(), 300);
    spinner("DTvent")->put(tiklo::ValueSeconds, 301);
    EXPECT_EQ(spinner("DTvent")->get(tiklo::ValueSeconds).toInt(), 600);
}

TEST_F(WorkModeWindowTest, ServiceModeAppliesNoLimits) {
    unit();
    ctx.get<CoreState>().ServiceMode = true;
    open();
    EXPECT_TRUE(spinner("DTPicker2")->get(tiklo::Enabled).toBool());
    spinner("DTFull")->put(tiklo::ValueSeconds, 120);
    EXPECT_EQ(spinner("DTFull")->get(tiklo::ValueSeconds).toInt(), 120);
}

TEST_F(WorkModeWindowTest, ClosingWithUnsavedChangesAsks) {
    unit();
    open();
    window->optInput[0][3]->click();
    EXPECT_TRUE(IsMarkedChanged(window->optInput[0][3]));
    ctx.ui().queueAnswer(MsgResult::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_075"});
    ctx.ui().queueAnswer(MsgResult::No);
    EXPECT_TRUE(window->close());
    // The test made the window itself, outside the registry: it deletes it too.
    delete window;
    window = nullptr;
}

TEST_F(WorkModeWindowTest, LiveReadingsShowTheStateAndRefuseToClose) {
    unit();
    open();
    window->cmdOdczyt_Click();
    EXPECT_TRUE(window->LiveReadingsOn());
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    window->Timer1_Timer(); // one tick of the live reading
    EXPECT_EQ(window->PhaseCodeShown(), 2);
    EXPECT_TRUE(window->lblInfoCycle->text().startsWith(ctx.text("TxtTT_020"))) << window->lblInfoCycle->text().toStdString();
    EXPECT_EQ(window->graph->markerText(), "12:34:56 (B)") << "firmware 16 shows the track";
    EXPECT_TRUE(window->graph->markerShown());
    EXPECT_EQ(window->Label16->text(), "0, 00:00:40");
    EXPECT_FALSE(window->Combo1->isVisible());
    EXPECT_FALSE(window->cmdZapis->isEnabled());
    EXPECT_FALSE(window->close()) << "the window refuses to close while live readings run";

    window->cmdOdczyt_Click();
    EXPECT_FALSE(window->LiveReadingsOn());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_FALSE(window->graph->markerShown());
    EXPECT_TRUE(window->Combo1->isVisible());
}

TEST_F(WorkModeWindowTest, ACountdownShowsOnlyWithItsRow) {
    // A central unit on older firmware runs the mode of cell 0; the auxiliary channel is on (option
    // bit 1 of cell 0 byte 3) and the sample time two minutes.
    struct Case {
        const char* name;
        uint8_t mode;
        uint8_t cycleOptions; // cell 128 byte 0: bit 0 shows the sample row
        uint8_t phase;
        QLabel* frmCycleTime::*countdown;
        QWidget* frmCycleTime::*row;
    };
    const Case cases[] = {
        {"warming in the input-start mode", 90, 1, 0, &frmCycleTime::Label9, &frmCycleTime::DTPicker2},
        {"sample with the sample row off", 165, 0, 2, &frmCycleTime::lblTimeAuxiliary, &frmCycleTime::DTSample},
        {"measurement in the zeroing mode", 176, 1, 2, &frmCycleTime::lblTimePomiar, &frmCycleTime::DTMeasTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit(224, QStringLiteral("15.0.0"));
        sim.configure([&c](SimModel& m) {
            m.setCell(0, 0, 0, {c.mode, 0, 7, 0x02});
            m.setCell(0, 0, 128, {c.cycleOptions, 0, 0, 0});
            m.unit(0, 0).status = {0x01, c.phase, 0, 0};
        });
        open();
        window->cmdOdczyt_Click();
        window->Timer1_Timer();
        ASSERT_EQ(window->PhaseCodeShown(), c.phase);
        EXPECT_FALSE((window->*c.row)->isVisibleTo(window)) << "the layout hides the row";
        EXPECT_FALSE((window->*c.countdown)->isVisibleTo(window)) << (window->*c.countdown)->text().toStdString();
        window->cmdOdczyt_Click();
        ctx.get<CoreState>().OperationBusy = false;
        window->CloseByProgram();
        delete window;
        window = nullptr;
    }
    // With its row shown the sample counts down while measuring.
    unit(224, QStringLiteral("15.0.0"));
    sim.configure([](SimModel& m) {
        m.setCell(0, 0, 0, {165, 0, 7, 0x02});
        m.unit(0, 0).status = {0x01, 2, 0, 0};
    });
    open();
    window->cmdOdczyt_Click();
    window->Timer1_Timer();
    EXPECT_TRUE(window->lblTimeAuxiliary->isVisibleTo(window));
    EXPECT_EQ(window->lblTimeAuxiliary->text(), "00:01:20");
}

// The state display counts the output hold time down from the one the window read of its unit (30 s).
TEST_F(WorkModeWindowTest, TheStateDisplayCountsTheHoldTimeItRead) {
    unit();
    sim.setCell(0, 0, 4, {0x12, 0x00, 0x00, 0}, 6); // 12 s into the measurement
    open();
    window->cmdOdczyt_Click();
    window->Timer1_Timer();
    EXPECT_EQ(window->lblInfoCycle->text(),
              ctx.text("TxtTT_020") + " + " + ctx.text("frmAOU_017") + " 18 s");
}

TEST_F(WorkModeWindowTest, TheLinksRereadAnnouncementRunsTheReadButton) {
    unit();
    open();
    RereadWorkModesIfOpen(ctx);
    EXPECT_FALSE(window->LiveReadingsOn()) << "without continuous reading nothing is announced";

    ctx.get<ServiceWindowState>().ContinuousReading = true;
    RereadWorkModesIfOpen(ctx);
    EXPECT_TRUE(window->LiveReadingsOn());
    RereadWorkModesIfOpen(ctx);
    EXPECT_FALSE(window->LiveReadingsOn()) << "each announcement is one Click of the read button";
}

TEST_F(WorkModeWindowTest, RestartInWarmingSendsNothing) {
    unit();
    sim.configure([](SimModel& m) { m.unit(0, 0).status = {0, 0, 0, 0}; });
    open();
    sim.clearFrames();
    ctx.ui().queueAnswer(MsgResult::Yes);
    window->Command7->click();
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtTT_067", "TxtTT_090"}));
}

// The live readings stopped while a tick waits for the unit, then Restart and Standby pressed: each
// command acts right after the tick, as if pressed then (not refused because the line was busy).
TEST_F(WorkModeWindowTest, ACycleCommandPressedWhileATickWaitsActsAfterTheTick) {
    struct Case {
        const char* name;
        QPushButton* frmCycleTime::*button;
        int action;
        const char* question;
    };
    for (const Case c : {Case{"restart", &frmCycleTime::Command7, 1, "TxtTT_067"},
                         Case{"standby", &frmCycleTime::Command3, 3, "TxtTT_066"}}) {
        SCOPED_TRACE(c.name);
        unit();
        open();
        window->cmdOdczyt->click();
        ASSERT_TRUE(window->LiveReadingsOn());
        sim.clearFrames();
        ctx.ui().clearShown();
        size_t framesWhilePressed = 0;
        const bool pressed = WhileAnAnswerIsHeld(sim, ctx, [&] { EXPECT_TRUE(window->Timer1->readNow()); }, [&] {
            window->cmdOdczyt->click();
            EXPECT_FALSE(window->LiveReadingsOn()) << "stopping acts at once";
            ASSERT_TRUE((window->*c.button)->isEnabled());
            ctx.ui().queueAnswer(MsgResult::Yes);
            (window->*c.button)->click();
            framesWhilePressed = sim.frameCount();
        });
        ASSERT_TRUE(pressed);
        EXPECT_EQ(framesWhilePressed, 1u) << "nothing sent inside the tick";
        EXPECT_EQ(writes(), std::vector<QByteArray>{Frame({0, 0, c.action, 0, 0, 0, 0, 0})}) << "the command went out";
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{c.question}) << "only the question, no refusal";
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
        window->CloseByProgram();
        delete window;
        window = nullptr;
    }
}

// The ventilation must be shorter than the full cycle only where the full cycle is shown: not in the
// timetable mode, whose layout hides that row. Where it applies, each pair of times is told once, not
// again at every focus change.
TEST_F(WorkModeWindowTest, TheVentilationRuleIsCheckedWhereItsRowsApplyOncePerEdit) {
    const auto leave = [this](const char* name) {
        auto* edit = spinner(name)->widget()->findChild<QLineEdit*>(QStringLiteral("Text1"));
        ASSERT_NE(edit, nullptr);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    };
    for (const int mode : {85, 165}) {
        SCOPED_TRACE(mode);
        unit();
        sim.setCell(0, 0, 0, {uint8_t(mode), 0, 7, uint8_t(mode)});
        sim.setCell(0, 0, 1, {0, 0, 0, uint8_t(mode)});
        sim.setCell(0, 0, 17, {0x00, 0x15, 0x00, 0}); // full cycle 15 min, ventilation 20 min
        sim.setCell(0, 0, 18, {0x00, 0x20, 0x00, 0});
        ctx.ui().clearShown();
        open();
        leave("DTvent");
        leave("DTFull");
        leave("DTvent");
        const int expected = mode == 85 ? 0 : 1;
        EXPECT_EQ(ctx.ui().shownKeys().count("TxtTT_079"), expected);
        if (mode == 165) {
            spinner("DTFull")->put(tiklo::ValueSeconds, 1000); // a new full cycle, still too short
            ASSERT_EQ(spinner("DTFull")->get(tiklo::ValueSeconds).toInt(), 1000);
            leave("DTFull");
            EXPECT_EQ(ctx.ui().shownKeys().count("TxtTT_079"), 2);
        }
        window->CloseByProgram();
        delete window;
        window = nullptr;
    }
}

// The clock box under the live time marker holds the whole clock and the track label after it, at
// both ends of the day.
TEST_F(WorkModeWindowTest, TheClockMarkerShowsItsWholeText) {
    unit();
    open();
    CycleGraph* graph = window->graph;
    const QString text = QStringLiteral("11:49:10 (Auxiliary track)");
    for (const int seconds : {0, 42550, 86399}) {
        graph->setMarkerText(text);
        graph->showTime(seconds, 1);
        const QLabel* clock = graph->lblCycleTime3;
        EXPECT_GE(clock->width(), clock->fontMetrics().horizontalAdvance(text)) << seconds;
        EXPECT_TRUE(graph->rect().contains(graph->picCycleTime2->geometry())) << seconds;
        EXPECT_TRUE(graph->picCycleTime2->rect().contains(clock->geometry())) << seconds;
    }
}

// A time row's label turns bold while its value differs from the unit's: the bold text fits too.
TEST_F(WorkModeWindowTest, TheRowsFitTheirTextsWhenMarkedChanged) {
    unit();
    open();
    for (QLabel* label : {window->Label8, window->Label20, window->Label21, window->Label4, window->Label15}) {
        MarkChanged(label, true);
        for (const LayoutFault& f : CheckLayout(window))
            ADD_FAILURE() << label->objectName().toStdString() << " bold: " << f.control.toStdString() << ": "
                          << f.what.toStdString();
        MarkChanged(label, false);
    }
}

TEST_F(WorkModeWindowTest, ScreenshotsInTwoModes) {
    unit();
    open();
    EXPECT_TRUE(window->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-work-modes-continuous.png")));
    QList<LayoutFault> faults = CheckLayout(window);
    for (const LayoutFault& f : faults)
        ADD_FAILURE() << f.control.toStdString() << ": " << f.what.toStdString();
    window->Combo1->setCurrentIndex(window->Combo1->findData(85));
    window->Combo1_Click();
    EXPECT_TRUE(window->Picture1->isHidden());
    EXPECT_FALSE(window->fraTimetable->isHidden());
    EXPECT_TRUE(window->Check1[0]->isEnabled()) << "the timetable rows are editable in the timetable mode";
    EXPECT_TRUE(window->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-work-modes-timetable.png")));
    window->Combo1->setCurrentIndex(window->Combo1->findData(177));
    window->Combo1_Click();
    EXPECT_TRUE(window->frmCycleGraph->isHidden());
    EXPECT_FALSE(window->txtPaDrelPeriod->isHidden());
    EXPECT_TRUE(window->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-work-modes-zeroing.png")));
    faults = CheckLayout(window);
    for (const LayoutFault& f : faults)
        ADD_FAILURE() << f.control.toStdString() << ": " << f.what.toStdString();
}

TEST_F(WorkModeWindowTest, TheSwitchModeIsNotSavedOnNewFirmware) {
    unit();
    open();
    ASSERT_GE(window->Combo1->findData(0), 0) << "the unit has a work-mode switch";
    window->Combo1->setCurrentIndex(window->Combo1->findData(85));
    window->Combo1_Click();
    window->Combo1->setCurrentIndex(window->Combo1->findData(0));
    window->Combo1_Click();
    sim.clearFrames();
    window->cmdZapis->click();
    EXPECT_TRUE(writes().empty());
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_TRUE(ctx.ui().shown()[0].text.startsWith("Wybrany tryb nie zostanie zapisany"));
    EXPECT_EQ(window->SelectedMode(), 85) << "the selection springs back to the last other mode";
}

TEST_F(WorkModeWindowTest, ASmallCentralUnitRunsOnlyTheContinuousCycle) {
    unit(28, QStringLiteral("10.0.0"));
    sim.setCell(0, 0, 0, {85, 0, 0, 85});
    open();
    EXPECT_EQ(window->Combo1->count(), 1);
    EXPECT_FALSE(window->Combo1->isEnabled());
    EXPECT_EQ(window->settings().ActiveMode, 165) << "whatever cell 0 holds";
    sim.clearFrames();
    window->cmdZapis->click();
    for (const QByteArray& f : writes())
        EXPECT_FALSE(f.at(0) == 16 && f.at(2) == 0 && f.at(4) == 0) << "the mode is not written";
}

TEST_F(WorkModeWindowTest, AModeChangeSeenInATickReloadsTheWindowAfterTheTick) {
    unit(42);
    sim.configure([](SimModel& m) { m.unit(0, 0).status = {165, 0x02, 0, 0}; });
    open();
    window->cmdOdczyt_Click();
    window->Timer1_Timer();
    EXPECT_EQ(window->settings().ActiveMode, 165);
    EXPECT_FALSE(window->Picture1->isHidden());

    // The analyser switched itself to the timetable: the tick ends, then the window reloads with live
    // readings on again and arranges itself for the mode the analyser runs.
    sim.configure([](SimModel& m) { m.unit(0, 0).status = {85, 0x02, 0, 0}; });
    window->Timer1_Timer();
    EXPECT_TRUE(window->LiveReadingsOn());
    EXPECT_EQ(window->settings().ActiveMode, 85);
    EXPECT_TRUE(window->Picture1->isHidden()) << "the timetable layout";
    EXPECT_FALSE(window->StateDisplayBusy());
}

TEST_F(WorkModeWindowTest, AfterAReloadATickReadsOnlyTheState) {
    // The analyser switches itself to the timetable while cell 0 keeps the continuous mode: the
    // status answer is the one source of the mode it runs, so the reload does not start another.
    unit(42);
    sim.configure([](SimModel& m) { m.unit(0, 0).status = {165, 0x02, 0, 0}; });
    open();
    window->cmdOdczyt_Click();
    const auto framesOfATick = [this] {
        sim.clearFrames();
        window->Timer1_Timer();
        return sim.frameCount();
    };
    const size_t plainTick = framesOfATick();
    ASSERT_GT(plainTick, 0u);
    sim.configure([](SimModel& m) { m.unit(0, 0).status = {85, 0x02, 0, 0}; });
    EXPECT_GT(framesOfATick(), plainTick) << "the change reloads the window once";
    EXPECT_EQ(framesOfATick(), plainTick) << "the next tick only shows the state";
    EXPECT_EQ(framesOfATick(), plainTick);
    EXPECT_EQ(window->settings().ActiveMode, 85);
    EXPECT_TRUE(window->Picture1->isHidden()) << "the timetable layout";
}

TEST_F(WorkModeWindowTest, ATickWhileTheUnitIsBusyPassesWithAStatusNote) {
    FakeMainWindow mainWindow(ctx);
    unit();
    open();
    window->cmdOdczyt_Click();
    sim.clearFrames();
    ls().ExchangeBusy = true; // another exchange waits for its answer
    window->Timer1_Timer();
    ls().ExchangeBusy = false;
    EXPECT_TRUE(sim.frameBytes().empty());
    EXPECT_EQ(mainWindow.textsOf("Status"), QStringList{ctx.text("TxtTT_080")});
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << "no box every second";
    EXPECT_TRUE(window->LiveReadingsOn());

    // The same note when the live reading's own timer skips the tick.
    ls().ExchangeBusy = true;
    window->Timer1->setInterval(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return mainWindow.textsOf("Status").size() >= 2; }, 5000));
    window->Timer1->setInterval(24 * 3600 * 1000);
    ls().ExchangeBusy = false;
    EXPECT_TRUE(sim.frameBytes().empty());
    EXPECT_EQ(mainWindow.textsOf("Status").last(), ctx.text("TxtTT_080"));
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
}

TEST_F(WorkModeWindowTest, AnUnreadableTimeIsNotMarkedAndTheFillGoesOn) {
    unit();
    sim.setCell(0, 0, 17, {0x1A, 0x30, 0x01, 0}); // seconds not BCD
    open();
    EXPECT_EQ(spinner("DTFull")->get(tiklo::ValueTime).toString(), "01:30:00");
    EXPECT_FALSE(IsMarkedChanged(window->Label20)) << "only what the user changes counts as changed";
    EXPECT_EQ(spinner("DTMeasTime")->get(tiklo::ValueTime).toString(), "01:45:00") << "the other rows are filled";
    EXPECT_TRUE(window->Check1[0]->isChecked());
    EXPECT_EQ(window->txtPaDrelPeriod->text(), "7");
}

// Values the controls cannot show or the limits would not allow: the window opens on them with
// nothing marked, and a save with no edit writes every cell back as the unit held it.
TEST_F(WorkModeWindowTest, WhatTheControlsCannotShowIsKeptAsRead) {
    struct Held {
        const char* what;
        int cell;
        Cell bytes;
    };
    const Held held[] = {
        {"a programmed mode no list entry offers", 1, {0, 0, 0, 7}},
        {"an active mode apart from it, a period above 30 days", 0, {9, 0, 45, 0x21}},
        {"a warming second that is no second", 16, {0x75, 0x30, 0x00, 0}},
        {"a full cycle below the limit", 17, {0x00, 0x10, 0x00, 0}},
        {"a ventilation with hours and off the steps", 18, {0x00, 0x07, 0x02, 0}},
        {"a measurement second not BCD, a fourth byte set", 19, {0x3A, 0x45, 0x01, 0x11}},
        {"a sample hour not BCD", 126, {0x00, 0x02, 0xA5, 0}},
        {"a timetable entry at no time of day", 103, {0x00, 0x00, 0x25, 85}},
        {"input actions no option offers", 12, {7, 1, 3, 200}},
        {"a zeroing time that is no time", 150, {0x99, 0x00, 0x00, 0x04}},
        {"a zeroing date that is no date", 151, {0x31, 0x02, 0x24, 0}},
    };
    unit();
    for (const Held& h : held)
        sim.setCell(0, 0, h.cell, h.bytes);
    open();
    EXPECT_FALSE(window->settings().UnsavedChanges);
    EXPECT_EQ(window->Combo1->currentText(), "??? (7)");
    EXPECT_EQ(window->txtPaDrelPeriod->text(), "45");
    window->cmdZapis->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_001"});
    for (const Held& h : held)
        EXPECT_EQ(sim.cell(0, 0, h.cell), h.bytes) << h.what;
    EXPECT_FALSE(window->settings().UnsavedChanges) << "the window shows what the unit holds after the save";
}

// The work-mode window reads the output hold time of its own unit (device 2, 99 s) for its display. The
// analogue-output window of a stand-alone analyser at device 0, open beside it, writes cell 4 back as it
// read it there: after a power cycle device 0 keeps its 30 s.
TEST_F(WorkModeWindowTest, TheHoldTimeItReadsStaysWithItsOwnWindow) {
    UnitScenario scenario(sim);
    scenario.standaloneUnit(0, 41, {1, 0, 0});
    scenario.centralUnit(2, 224, {16, 0x40, 0});
    scenario.clockFixed(2, QDateTime(QDate(2024, 3, 5), QTime(12, 34, 56)));
    sim.configure([](SimModel& m) {
        m.setCell(0, 0, 0, {0, 1, 0, 0});
        m.setCell(0, 0, 4, {1, 2, 30, 0});
        m.setCell(0, 0, 13, {1, 2, 0x05, 0});
        m.setCell(2, 0, 4, {1, 0, 99, 0});
    });
    ls().LinkFailed = false;
    ls().NetworkMode = true;
    ls().UnitTable[0][0][0] = 41;
    ls().UnitTable[2][0][0] = 224;
    ls().DeviceTypeCode = 41;
    UpdateFrameAddress(ctx);
    QPointer<frmAnaOutUser> outputs = new frmAnaOutUserD(ctx, nullptr);
    ASSERT_TRUE(outputs->Command3->isEnabled());

    ls().DeviceNumber = 2;
    ls().DeviceTypeCode = 224;
    UpdateFrameAddress(ctx);
    open();
    ls().DeviceNumber = 0;
    ls().DeviceTypeCode = 41;
    UpdateFrameAddress(ctx);

    ctx.ui().clearShown();
    outputs->Command3->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_066"});
    delete outputs.data();
    sim.powerCycle();
    EXPECT_EQ(sim.cell(0, 0, 4), (Cell{1, 2, 30, 0}));
    EXPECT_EQ(sim.cell(2, 0, 4), (Cell{1, 0, 99, 0}));
}

} // namespace
