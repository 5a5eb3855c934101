// The quarel infrared service window opened offscreen against the simulated quarel module: what
// opening reads and shows, the enable rules, the lamp writes and their limits, the ARW regulation,
// the calibration gas, the subrange display, the corrections, the pressure window's result and
// closing.
#include "LoadedWindows.h"
#include "IrModuleSim.h"
#include "RoundTrip.h"
#include "core/Conversions.h"
#include "core/GasTables.h"
#include "core/IniFiles.h"
#include "core/Lang.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/IrToolWindows.h"
#include "ir_module/frmPressAtm.h"
#include "ir_module/frmRaport.h"
#include "ir_module/frmVyrnIR2ch_quarel.h"
#include "link/Commands.h"
#include "link/LiveReading.h"
#include "link/UnfinishedWrites.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <array>
#include <memory>

using namespace tervo;
using namespace tervo::test;

namespace {

class QuarelWindow : public InEachLocale<IrModuleSimTest> {
protected:
    void SetUp() override {
        IrModuleSimTest::SetUp();
        sim.setChannel(0, QuarelSlot, 0, {.signal = {1669675}, .value = {2500}, .secondSignal = {1500000}});
        sim.setChannel(0, QuarelSlot, 1, {.signal = {1700000}});
        sim.setChannel(0, QuarelSlot, 2, {.signal = {400000}, .value = {3120}});
        sim.setChannel(0, QuarelSlot, 3, {.signal = {410000}, .value = {3075}});
        sim.setChannel(0, QuarelSlot, 4, {.signal = {150000}});
        sim.setChannel(0, QuarelSlot, 5, {.signal = {900000}});
        selectSlot(QuarelSlot);
        ctx.get<LinkState>().UnitVersionNumbers[0][QuarelSlot] = {2, 1, 0};
        ctx.get<CoreState>().ServiceMode = true;
    }
    void TearDown() override {
        if (window)
            window->CloseByProgram();
        window.reset();
        IrModuleSimTest::TearDown();
    }

    frmVyrnIR2ch_quarel& open() {
        window = std::make_unique<frmVyrnIR2ch_quarel>(ctx);
        return *window;
    }
    // Opens the window and stops its live reading, as a user does before changing settings.
    frmVyrnIR2ch_quarel& openStopped() {
        open().Command7_Click();
        sim.clearFrames();
        ctx.ui().clearShown();
        return *window;
    }

    std::unique_ptr<frmVyrnIR2ch_quarel> window;
};

// A live cycle that lost the read of X1 or X2 leaves nothing to capture: the row keeps what it showed
// and the user is told; the next answered cycle can be captured again.
TEST_P(QuarelWindow, CaptureTakesNothingAfterALiveReadTheModuleDidNotAnswer) {
    for (const int answered : {0, 1}) { // command-1 reads answered before the loss: X1 lost, X2 lost
        SCOPED_TRACE(answered == 0 ? "X1 lost" : "X2 lost");
        selectSlot(QuarelSlot); // a closed window went back to the central unit
        frmVyrnIR2ch_quarel& w = open();
        if (!w.Timer1().running())
            w.Command7_Click();
        ASSERT_TRUE(w.Timer1().readNow());
        const QString shown = w.Text2[3]->text();
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 1, .after = answered});
        w.Timer1().readNow();
        sim.clearFaults();
        ctx.ui().clearShown();
        w.cmdKalibruj_Click(3);
        EXPECT_EQ(w.Text2[3]->text(), shown);
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtIR_NoAnswer"});
        if (!w.Timer1().running())
            w.Command7_Click();
        ASSERT_TRUE(w.Timer1().readNow());
        w.cmdKalibruj_Click(3);
        EXPECT_EQ(w.Text2[3]->text(), w.Text1->text()) << "the signal of the answered cycle";
        EXPECT_NE(w.Text2[3]->text(), shown);
        window->CloseByProgram();
        window.reset();
    }
}

TEST_P(QuarelWindow, OpeningReadsTheQuarelCells) {
    // The texts of the shipped default language, for the screenshot.
    ctx.get<clsLang>().LanguageLoad(ctx);
    ctx.ui().clearShown();
    frmVyrnIR2ch_quarel& w = open();

    // Store; the settings with the identification; the serial number; one live cycle.
    const std::vector<std::string> golden{
        "0",      "17:1",   "17:14",  "17:66",  "17:67",  "9",      "17:256", "17:60",  "17:264", "17:15",
        "17:16",  "17:17",  "17:18",  "17:79",  "17:19",  "17:80",  "17:62",  "17:268", "17:284", "17:300",
        "17:316", "17:332", "17:348", "17:364", "17:380", "17:396", "17:412", "17:7",   "17:8",   "17:9",
        "17:4",   "17:61",  "17:268", "17:3",   "17:8",   "17:9",   "17:7",   "1",      "2",      "1",
        "1",      "2",      "1",      "2",      "1",      "1",      "17:0",   "17:6",   "17:10",  "17:29",
        "17:35"};
    EXPECT_EQ(framesSent(), golden);

    const std::vector<std::pair<QLineEdit*, QString>> boxes{
        {w.Text4, "40"},         {w.Text5, IrRangeName(40)}, {w.Text6, "CH4"},        {w.Text7, "1"},
        {w.Text8, "1"},          {w.Text9[0], "10"},        {w.Text9[3], "5"},        {w.Text11, "0"},
        {w.Text26, "7"},         {w.Text3, "0"},            {w.txtDAC, "2048"},       {w.txtFreq, "10"},
        {w.txtWyp, "50"},        {w.txtPote[0], "120"},     {w.txtPote[1], "130"},    {w.txtAmpli[0], "590000"},
        {w.txtAmpli[1], "560000"}, {w.Text25, "1013.0"},    {w.Text13, "34567890"},   {w.Text15, "ppm"},
        {w.Text1, "1 669 675"},  {w.Text10, "2500"},        {w.Text19, "1 700 000"},  {w.Text22, "30.75"},
        {w.Text23, "150 000"},   {w.Text24, "900 000"},     {w.Text2[4], "------"},
    };
    for (const auto& [box, text] : boxes)
        EXPECT_EQ(box->text(), inLocale(text)) << box->objectName().toStdString();
    EXPECT_TRUE(w.Text23->font().bold()) << "a weak Sin1";
    EXPECT_FALSE(w.Text24->font().bold());
    EXPECT_EQ(w.lblJedn[1]->text(), "[ppm]");
    EXPECT_EQ(w.lblVersion->text(), "Module software version: 2.1.0");
    EXPECT_EQ(w.Command24->text(), DateOfDayCount(45360).toString("dd-MM-yyyy"));
    EXPECT_EQ(w.cbCalibGasList->count(), 6);
    EXPECT_EQ(w.cbCalibGasList->itemText(0), "CH4");
    EXPECT_EQ(w.cbCalibGasList->currentIndex(), 0);
    EXPECT_TRUE(w.Label48->isHidden());
    EXPECT_FALSE(ctx.ui().shownKeys().contains("brak komunikacji"));
    EXPECT_TRUE(ctx.ui().shown().isEmpty());

    // It opens reading; its Close button waits, but the window may be closed.
    EXPECT_TRUE(w.Timer1().running());
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    EXPECT_FALSE(w.Command1->isEnabled());

    QDir().mkpath(QStringLiteral("screenshots"));
    w.show();
    EXPECT_TRUE(w.grab().save(QStringLiteral("screenshots/frmVyrnIR2ch_quarel.png")));
    w.move(30, 45);
    EXPECT_TRUE(w.close());
    window.reset();
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_EQ(ReadIni(ctx, "StartUpPosition", "frmVyrnIR2ch_quarelLeft", "0"), "450");
    EXPECT_EQ(ReadIni(ctx, "StartUpPosition", "frmVyrnIR2ch_quarelTop", "0"), "675");
}

TEST_P(QuarelWindow, ALostLinkIsToldAtEveryOpeningStep) {
    sim.stopAnswering();
    ls().LinkFailed = true;
    open();
    const QList<ShownMessage>& shown = ctx.ui().shown();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const ShownMessage& m) { return m.text == "brak komunikacji"; }),
              5);
}

// Esc stops the reading; on the stopped window it closes the window, as its Close button does.
TEST_P(QuarelWindow, EscStopsTheReadingThenCloses) {
    frmVyrnIR2ch_quarel& w = open();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(w.Timer1().running());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.Timer1().running());
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    window.reset();
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// Which controls are active, by service mode and busy.
TEST_P(QuarelWindow, EnableTable) {
    for (const char* key : {"Txt_Stop", "frmQYR2_014"})
        ctx.dict().insert(key, key);
    frmVyrnIR2ch_quarel& w = openStopped();
    struct Row {
        const char* control;
        // enabled: outside service mode not busy, busy; in service mode not busy, busy
        std::array<bool, 4> enabled;
    };
    const Row rows[] = {
        {"Command23", {false, false, true, false}},      {"Command28", {false, false, true, false}},
        {"Command22(1)", {false, false, true, false}},   {"cbCalibGasList", {false, false, true, false}},
        {"Command4", {false, false, true, false}},       {"cmdKalibruj(1)", {false, true, false, true}},
        {"Command1", {true, false, true, false}},
    };
    for (int state = 0; state < 4; ++state) {
        ctx.get<CoreState>().ServiceMode = state >= 2;
        ctx.get<CoreState>().OperationBusy = state % 2 == 1;
        w.UstalAktywnoscWFormie();
        for (const Row& r : rows) {
            const auto* control = w.findChild<QWidget*>(QString::fromLatin1(r.control));
            ASSERT_NE(control, nullptr) << r.control;
            EXPECT_EQ(control->isEnabled(), r.enabled[size_t(state)]) << r.control << " in state " << state;
        }
        EXPECT_EQ(w.Command7->text(), state % 2 ? "Txt_Stop" : "frmQYR2_014");
    }
    ctx.get<CoreState>().OperationBusy = false;
}

TEST_P(QuarelWindow, LampSettingsAndTheirLimits) {
    using Click = void (frmVyrnIR2ch_quarel::*)();
    struct Case {
        const char* name;
        Click click;
        QLineEdit* frmVyrnIR2ch_quarel::*box;
        const char* text;
        std::vector<std::string> frames; // the write, up to the read-back; empty: refused
        int cell;
        sim::Cell after;
    };
    const Case cases[] = {
        {"DAC 4096", &frmVyrnIR2ch_quarel::Command23_Click, &frmVyrnIR2ch_quarel::txtDAC, "4096", {}, 4,
         {0, 8, 0, 0}},
        {"DAC 4095, no store", &frmVyrnIR2ch_quarel::Command23_Click, &frmVyrnIR2ch_quarel::txtDAC, "4095",
         {"16:4", "16:4", "17:4"}, 4, {255, 15, 0, 0}},
        {"frequency 3", &frmVyrnIR2ch_quarel::Command26_Click, &frmVyrnIR2ch_quarel::txtFreq, "3", {}, 61,
         {10, 50, 0, 0}},
        {"frequency 51", &frmVyrnIR2ch_quarel::Command26_Click, &frmVyrnIR2ch_quarel::txtFreq, "51", {}, 61,
         {10, 50, 0, 0}},
        {"frequency 4", &frmVyrnIR2ch_quarel::Command26_Click, &frmVyrnIR2ch_quarel::txtFreq, "4",
         {"16:61", "0", "17:61"}, 61, {4, 50, 0, 0}},
        {"frequency 50", &frmVyrnIR2ch_quarel::Command26_Click, &frmVyrnIR2ch_quarel::txtFreq, "50",
         {"16:61", "0", "17:61"}, 61, {50, 50, 0, 0}},
        {"width 256", &frmVyrnIR2ch_quarel::Command27_Click, &frmVyrnIR2ch_quarel::txtWyp, "256", {}, 61,
         {50, 50, 0, 0}},
        {"width not a number", &frmVyrnIR2ch_quarel::Command27_Click, &frmVyrnIR2ch_quarel::txtWyp, "x", {}, 61,
         {50, 50, 0, 0}},
        {"width 60", &frmVyrnIR2ch_quarel::Command27_Click, &frmVyrnIR2ch_quarel::txtWyp, "60",
         {"16:61", "0", "17:61"}, 61, {50, 60, 0, 0}},
    };
    frmVyrnIR2ch_quarel& w = openStopped();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearFrames();
        ctx.ui().clearShown();
        (w.*c.box)->setText(QString::fromLatin1(c.text));
        (w.*c.click)();
        std::vector<std::string> frames = framesSent();
        EXPECT_EQ(sim.cell(0, QuarelSlot, c.cell), c.after);
        if (c.frames.empty()) {
            EXPECT_TRUE(frames.empty());
            EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_p_006"}));
            continue;
        }
        // The settings are read again after a write, starting with the store command of the reader.
        ASSERT_GT(frames.size(), c.frames.size());
        EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + qsizetype(c.frames.size())), c.frames);
        EXPECT_EQ(frames.at(c.frames.size()), "17:1");
        EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
        EXPECT_EQ((w.*c.box)->text(), QString::fromLatin1(c.text));
    }
}

// The potentiometers: both bytes, the store command, ten ticks for the module, the read-back; then
// the reading starts so the effect can be watched.
TEST_P(QuarelWindow, PotentiometersAreWrittenStoredAndReadBackAfterTenTicks) {
    frmVyrnIR2ch_quarel& w = openStopped();
    w.txtPote[0]->setText("100");
    w.txtPote[1]->setText("110");
    const qint64 ticks = ctx.get<WaitTimings>().TicksCounted;
    w.Command21_Click();
    EXPECT_EQ(framesSent(), std::vector<std::string>({"16:7", "16:7", "0", "17:7"}));
    EXPECT_EQ(ctx.get<WaitTimings>().TicksCounted - ticks, 10);
    EXPECT_EQ(sim.cell(0, QuarelSlot, 7), (sim::Cell{100, 110, 0, 0}));
    EXPECT_EQ(w.reads<IrModuleState>().Potentiometer2, 110);
    EXPECT_TRUE(w.Timer1().running());
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());

    w.Command7_Click();
    sim.clearFrames();
    w.txtPote[1]->setText("256");
    w.Command21_Click();
    EXPECT_TRUE(framesSent().empty());
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_p_006"}));
}

// A lamp setting whose reads at opening (the settings' and the live readout's) went unanswered shows as
// not read, never as a number; its Set sends nothing until a read gives the setting.
TEST_P(QuarelWindow, ALampSettingNotReadShowsAsNotRead) {
    sim.setCell(0, QuarelSlot, 7, {120, 130, 0, 0});
    sim.setCell(0, QuarelSlot, 8, {0xC0, 0x27, 0x89, 0});
    sim.clearFrames();
    open();
    const std::vector<QByteArray> opening = sim.frameBytes();
    window->CloseByProgram();
    window.reset();
    const auto pote = [](frmVyrnIR2ch_quarel& w) { return std::array{w.txtPote[0], w.txtPote[1]}; };
    for (const int cell : {7, 8}) {
        SCOPED_TRACE(cell);
        // The opening reads the cell with the settings and again in the live readout's first cycle:
        // both are lost (each with its repeat, which moves the later reads on by one).
        const int first = CellReadIndex(opening, cell, 0);
        const int second = CellReadIndex(opening, cell, 1);
        ASSERT_GE(first, 0);
        ASSERT_GT(second, first);
        selectSlot(QuarelSlot);
        for (const int lost : {first, second + 1})
            sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = lost});
        frmVyrnIR2ch_quarel& w = open();
        sim.clearFaults();
        w.Command7_Click();
        if (cell == 7) {
            for (QLineEdit* box : pote(w))
                EXPECT_EQ(box->text(), QStringLiteral("---"));
            EXPECT_EQ(w.txtAmpli[0]->text(), QStringLiteral("600000"));
        } else {
            EXPECT_EQ(w.txtAmpli[0]->text(), QStringLiteral("---"));
            EXPECT_EQ(w.txtPote[0]->text(), QStringLiteral("120"));
        }
        sim.clearFrames();
        ctx.ui().clearShown();
        w.Command21_Click();
        if (cell == 7) {
            EXPECT_TRUE(framesSent().empty());
            EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_p_006"}));
        }
        window->CloseByProgram();
        window.reset();
        sim.powerCycle(0);
        EXPECT_EQ(sim.cell(0, QuarelSlot, 7), (sim::Cell{120, 130, 0, 0}));
    }
}

// An amplitude: the value, the regulation flag and the store; the live reading then leaves cells 7 to
// 9 alone while the regulation countdown runs.
TEST_P(QuarelWindow, AmplitudeStartsTheRegulation) {
    frmVyrnIR2ch_quarel& w = openStopped();
    w.txtAmpli[1]->setText("600000");
    w.Command22_Click(1);
    EXPECT_EQ(framesSent(), std::vector<std::string>({"19:9", "16:7", "0"}));
    EXPECT_EQ(sim.cell(0, QuarelSlot, 9), (sim::Cell{0xC0, 0x27, 0x89, 0}));
    EXPECT_EQ(sim.cell(0, QuarelSlot, 7)[3], 85);
    EXPECT_EQ(w.Readout().RegulationCountdown, 4);
    EXPECT_FALSE(w.ProgressBar1->isHidden());
    EXPECT_TRUE(w.Timer1().running());

    sim.clearFrames();
    w.Timer1_Timer();
    const std::vector<std::string> frames = framesSent();
    EXPECT_EQ(frames.front(), "1") << "no amplitude read while the module regulates";
    EXPECT_EQ(w.ProgressBar1->value(), 1);
    EXPECT_EQ(w.Readout().RegulationCountdown, 3);
}

// An amplitude whose store goes unanswered: a module that starts regulating may not answer it, so its
// silence is no failure; the regulation is watched as after any amplitude, and the module keeps the
// value and the flag it took. A write before the store that goes unanswered is told, and what the
// amplitude wrote is put back.
TEST_P(QuarelWindow, AnAmplitudeWhoseStoreIsNotAnsweredIsNoFailureAndIsWatched) {
    struct Case {
        int lostCommand; // the exchange whose answer is lost
        QStringList told;
        sim::Cell amplitude; // cell 8 after a power cycle
        uint8_t flag;        // cell 7 byte 2 after a power cycle
    };
    const sim::Cell written{0xC0, 0x27, 0x89, 0};
    const sim::Cell held{0, 0, 0x80, 0};
    for (const Case& c : {Case{0, {}, written, 85}, Case{19, {QStringLiteral("TxtMsg_p_006")}, held, 0},
                          Case{16, {QStringLiteral("TxtMsg_p_006")}, held, 0}}) {
        SCOPED_TRACE(c.lostCommand);
        sim.setCell(0, QuarelSlot, 8, held);
        sim.setCell(0, QuarelSlot, 7, {120, 130, 0, 0});
        selectSlot(QuarelSlot);
        frmVyrnIR2ch_quarel& w = openStopped();
        w.txtAmpli[0]->setText("600000");
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = c.lostCommand});
        w.Command22_Click(0);
        sim.clearFaults();
        EXPECT_EQ(ctx.ui().shownKeys(), c.told);
        if (c.lostCommand == 0) {
            EXPECT_EQ(w.Readout().RegulationCountdown, 4);
            EXPECT_TRUE(w.Timer1().running());
        }
        window->CloseByProgram();
        window.reset();
        sim.powerCycle(0);
        EXPECT_EQ(sim.cell(0, QuarelSlot, 8), c.amplitude) << "the amplitude";
        EXPECT_EQ(sim.cell(0, QuarelSlot, 7)[2], c.flag) << "the regulation flag";
    }
}

// The date of manufacture and an amplitude, each losing one of its writes in turn (the amplitude its
// store too): the window tells the failed step ("TxtMsg_p_006"); without it the module holds what was
// written.
TEST_P(QuarelWindow, ADateOrAmplitudeTheModuleDidNotTakeIsTold) {
    const IrCellBytes today = EncodeDayCount(QDate::currentDate());
    const auto save = [this](std::function<void(frmVyrnIR2ch_quarel&)> act) {
        return [this, act](const std::function<void()>& armed) {
            sim.setCell(0, QuarelSlot, 1, {1, 2, 0, 0});
            sim.setCell(0, QuarelSlot, 5, {0, 0, 0, 0});
            sim.setCell(0, QuarelSlot, 8, {0, 0, 0x80, 0});
            sim.setCell(0, QuarelSlot, 7, {120, 130, 0, 0});
            ctx.get<UnfinishedWrites>() = {}; // the module as set up holds nothing half-written
            selectSlot(QuarelSlot); // as the dispatcher leaves the link for the window
            frmVyrnIR2ch_quarel& w = openStopped();
            armed();
            act(w);
            window->CloseByProgram();
            window.reset();
        };
    };
    const auto firstTwo = [](const std::vector<QByteArray>&) { return std::vector<int>{0, 1}; };
    const std::vector<SaveRun> saves{
        {.what = "date of manufacture",
         .run = save([this](frmVyrnIR2ch_quarel& w) {
             ctx.ui().queueAnswer(MsgResult::Yes);
             w.Command24_Click();
         }),
         .cells = {{QuarelSlot, 1, {today[0], today[1], today[2], today[3]}},
                   {QuarelSlot, 5, {170, -1, -1, -1}}},
         .failure = {"TxtMsg_p_006"},
         .success = {},
         .lose = firstTwo},
        {.what = "amplitude of channel 0",
         .run = save([](frmVyrnIR2ch_quarel& w) {
             w.txtAmpli[0]->setText(QStringLiteral("600000"));
             w.Command22_Click(0);
         }),
         .cells = {{QuarelSlot, 8, {0xC0, 0x27, 0x89, 0}}, {QuarelSlot, 7, {-1, -1, 85, -1}}},
         .failure = {"TxtMsg_p_006"},
         .success = {}},
    };
    for (const SaveRun& s : saves)
        FailEachSaveExchange(sim, ctx.ui(), s);
}

TEST_P(QuarelWindow, CalibrationGasByteOfEachItem) {
    struct Case {
        int item;
        MsgResult answer;
        int byte; // cell 268 byte 1 afterwards
        int shownIndex;
    };
    const Case cases[] = {
        {3, MsgResult::Yes, 83, 3},  // "C3H8 (propan)"
        {5, MsgResult::No, 83, 3},   // No: the previous choice again, nothing written
        {0, MsgResult::Yes, 255, 0}, // the module's own gas
        {1, MsgResult::Yes, 81, 1},  {5, MsgResult::Yes, 85, 5},
    };
    frmVyrnIR2ch_quarel& w = openStopped();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        sim.clearFrames();
        ctx.ui().clearShown();
        ctx.ui().queueAnswer(c.answer);
        w.cbCalibGasList->setCurrentIndex(c.item);
        w.cbCalibGasList_Click(c.item);
        const bool yes = c.answer == MsgResult::Yes;
        EXPECT_EQ(framesSent(), yes ? std::vector<std::string>{"16:268"} : std::vector<std::string>{});
        EXPECT_EQ(sim.cell(0, QuarelSlot, 268)[1], c.byte);
        EXPECT_EQ(w.cbCalibGasList->currentIndex(), c.shownIndex);
        EXPECT_EQ(ctx.ui().shownKeys(), yes ? QStringList({"frmQYR2_038", "frmQYR2_039"}) : QStringList({"frmQYR2_038"}));
    }
    // The item already chosen asks nothing.
    ctx.ui().clearShown();
    w.cbCalibGasList_Click(5);
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
}

TEST_P(QuarelWindow, SubrangeDisplayOnActivation) {
    for (const char* key : {"frmQYR2_026"})
        ctx.dict().insert(key, "Rounder");
    sim.setCell(0, QuarelSlot, 14, {20, 0, 1, 2}); // step 20, subrange 1 selected of 2
    frmVyrnIR2ch_quarel& w = openStopped();
    w.Form_Activate();
    EXPECT_EQ(w.Label48->text(), "Subrange: 1000ppm") << "span 50 x step 20";
    EXPECT_FALSE(w.Label48->isHidden());
    EXPECT_TRUE(w.Frame9->isHidden());
    EXPECT_TRUE(w.Text8a->isHidden());
    EXPECT_TRUE(w.Label17->isHidden());
    EXPECT_EQ(w.Text8->text(), "5") << "the subrange's rounder";
    EXPECT_EQ(w.Label5->text(), "Rounder");

    w.reads<IrModuleState>().SelectedRange = 0;
    w.Form_Activate();
    EXPECT_TRUE(w.Label48->isHidden());
    EXPECT_FALSE(w.Frame9->isHidden());
    EXPECT_EQ(w.Text8->text(), "1");
    EXPECT_EQ(w.Label5->text(), "Rounder 30");
}

TEST_P(QuarelWindow, Corrections) {
    struct Case {
        const char* name;
        void (frmVyrnIR2ch_quarel::*click)();
        const char* answer;
        std::vector<std::string> frames;
        const char* box;
    };
    const Case cases[] = {
        {"CO", &frmVyrnIR2ch_quarel::Command25_Click, "25", {"18:79", "0", "17:79"}, "TxtMsg_p_063"},
        {"CO2", &frmVyrnIR2ch_quarel::Command13_Click, "300", {"18:17", "0", "17:17"}, "TxtMsg_p_036"},
        {"CO2 with digit groups", &frmVyrnIR2ch_quarel::Command13_Click, "1 234", {"18:17", "0", "17:17"},
         "TxtMsg_p_036"},
        {"O2 positive", &frmVyrnIR2ch_quarel::Command15_Click, "5", {}, "TxtMsg_p_038"},
        {"O2 negative", &frmVyrnIR2ch_quarel::Command15_Click, "-4", {"18:19", "0", "17:19"}, "TxtMsg_p_040"},
        {"CH4 beyond 16 bits", &frmVyrnIR2ch_quarel::Command8_Click, "70000", {}, "TxtMsg_p_037"},
    };
    frmVyrnIR2ch_quarel& w = openStopped();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearFrames();
        ctx.ui().clearShown();
        w.InputBox = [&](const QString&, const QString&, const QString&) { return QString::fromLatin1(c.answer); };
        (w.*c.click)();
        EXPECT_EQ(framesSent(), c.frames);
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{c.box});
    }
    EXPECT_EQ(sim.cell(0, QuarelSlot, 17), (sim::Cell{210, 4, 0, 0})) << "1 234 was written";
    EXPECT_EQ(sim.cell(0, QuarelSlot, 79), (sim::Cell{25, 0, 0, 0}));
    EXPECT_EQ(w.Text26->text(), "25");
    EXPECT_EQ(w.Text3->text(), "-4");
    EXPECT_EQ(w.reads<IrModuleState>().CoCompensation, 25);
}

// Remove zero reports success only when the module answered both the remove-zero and the store frame.
TEST_P(QuarelWindow, RemoveZeroTellsWhetherTheModuleAnsweredEachFrame) {
    const struct {
        const char* name;
        int silent; // the command that goes unanswered; -1 none
        const char* box;
    } cases[] = {
        {"both answered", -1, "TxtMsg_p_062"},
        {"remove zero unanswered", 20, "TxtIR_NoAnswer"},
        {"store unanswered", 0, "TxtIR_NoAnswer"},
    };
    frmVyrnIR2ch_quarel& w = openStopped();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearFaults();
        if (c.silent >= 0)
            sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = c.silent});
        ctx.ui().clearShown();
        w.Command5->click();
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{c.box});
    }
}

// The range dialog by the firmware of the window's own module: the one with subranges from 2.0.0 on,
// whatever unit the dispatcher opened a window for last (its version text may be another module's,
// or none at all when no window was opened by the dispatcher).
TEST_P(QuarelWindow, RangeDialogByFirmware) {
    const struct {
        std::array<uint16_t, 3> version;
        const char* lastOpened;
        const char* dialog;
    } cases[] = {
        {{1, 9, 9}, "2.1.0", WindowName::frmZakresIR},
        {{2, 0, 0}, "1.0.0", WindowName::frmZakresIR1},
        {{2, 0, 0}, "", WindowName::frmZakresIR1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastOpened);
        selectSlot(QuarelSlot); // a closed window went back to the central unit
        ctx.get<LinkState>().UnitVersionNumbers[0][QuarelSlot] = c.version;
        frmVyrnIR2ch_quarel& w = openStopped();
        ctx.windows().clearRequested();
        w.Command6_Click();
        EXPECT_EQ(ctx.windows().requested(), QStringList({c.dialog})) << c.version[0] << '.' << c.version[1];
        window->CloseByProgram();
        window.reset();
    }
}

// The pressure window leaves the lock or the new reference; the caller's box shows it when it closes.
TEST_P(QuarelWindow, PressureBoxAfterThePressureWindow) {
    ctx.windows().add(WindowName::frmPressAtm, [](AppContext& c, QWidget* p) -> QWidget* { return new frmPressAtm(c, p); });
    frmVyrnIR2ch_quarel& w = openStopped();
    ctx.ui().setModalHandler([](QWidget* dialog) {
        auto* pressure = qobject_cast<frmPressAtm*>(dialog);
        ASSERT_NE(pressure, nullptr);
        pressure->Option1_MouseUp(2);
        pressure->cmdClose_Click();
    });
    w.Command28_Click();
    EXPECT_EQ(w.Text25->text(), "Lock");
    // The closed window goes, as it does when the event loop runs between two clicks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(LoadedWindow(ctx, WindowName::frmPressAtm), nullptr);

    ctx.ui().setModalHandler([](QWidget* dialog) {
        auto* pressure = qobject_cast<frmPressAtm*>(dialog);
        ASSERT_NE(pressure, nullptr);
        pressure->Option1_MouseUp(0);
        pressure->Text2->setText("1005.5");
        pressure->Command2_Click();
        pressure->cmdClose_Click();
    });
    w.Command28_Click();
    EXPECT_EQ(w.Text25->text(), inLocale("1005.5"));
    EXPECT_EQ(sim.cell(0, QuarelSlot, 62)[3], 170);
}

TEST_P(QuarelWindow, HypotheticalData) {
    frmVyrnIR2ch_quarel& w = openStopped();
    w.PodstawDigs();
    for (int p = 1; p <= 11; ++p)
        EXPECT_TRUE(w.Check2[size_t(p)]->isChecked());
    EXPECT_EQ(w.txtStezenie[3]->text(), "2000") << "2 x step 40 x 25";
    EXPECT_EQ(w.Text2[11]->text(), "2 665 375");
    EXPECT_EQ(w.Text21[7]->text(), "1 700 000");
}


// CALIBRATE with the hypothetical data, the curve and the factory copy confirmed: the run draws the
// curve after computing it and again after the factory copy, but shows the report only once, with the
// curve ticked.
class QuarelCalibrateReport : public QuarelWindow {
protected:
    struct Run {
        int shown = 0;           // the report shown modally
        bool tickedWhenShown = false;
        qsizetype requested = 0; // the report asked for by name
    };
    // Runs CALIBRATE. With the frame monitor open the report shows modeless and stays; without it the
    // report is modal, and the user closes it as soon as it shows, before the run goes on.
    Run calibrate(bool frameMonitorOpen) {
        const bool userClosesReport = !frameMonitorOpen;
        ls().FrameLogOn = frameMonitorOpen;
        RegisterIrToolWindows(ctx);
        frmVyrnIR2ch_quarel& w = openStopped();
        w.PodstawDigs();
        Run run;
        ctx.ui().setModalHandler([&run, userClosesReport](QWidget* dialog) {
            auto* report = qobject_cast<frmRaport*>(dialog);
            if (report == nullptr)
                return;
            ++run.shown;
            run.tickedWhenShown = report->Check1.at(2)->isChecked() && report->Check1.at(4)->isChecked();
            if (userClosesReport)
                report->close();
        });
        ctx.windows().clearRequested();
        ctx.ui().clearShown();
        ctx.ui().queueAnswer(MsgResult::Yes); // write the curve
        ctx.ui().queueAnswer(MsgResult::Yes); // and keep it as the factory curve
        w.Command4_Click();
        ctx.ui().setModalHandler({});
        EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtMsg_p_058")) << ctx.ui().shownKeys().join(',').toStdString();
        run.requested = ctx.windows().requested().count(WindowName::frmRaport);
        return run;
    }
};

TEST_P(QuarelCalibrateReport, ShownOnceAndStaysLoadedWithTheCurveTicked) {
    const Run run = calibrate(true);
    EXPECT_EQ(run.requested, 1);
    auto* report = qobject_cast<frmRaport*>(LoadedWindow(ctx, WindowName::frmRaport));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->Check1.at(2)->isChecked());
    EXPECT_TRUE(report->Check1.at(4)->isChecked());
}

// Closed by the user after it showed, the report is not opened again by the same run.
TEST_P(QuarelCalibrateReport, ClosedByTheUserIsNotOpenedAgain) {
    const Run run = calibrate(false);
    EXPECT_EQ(run.requested, 1);
    EXPECT_EQ(run.shown, 1);
    EXPECT_TRUE(run.tickedWhenShown);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Locales, QuarelWindow, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, QuarelCalibrateReport, ::testing::ValuesIn(TestLocales), LocaleName);
