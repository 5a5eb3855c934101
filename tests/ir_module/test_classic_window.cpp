// The classic infrared service window opened offscreen against the simulated module: what opening
// reads and shows, the enable rules, capture into the grid, the corrections, the module dialogs and
// closing.
#include "HeldAnswer.h"
#include "IrModuleSim.h"
#include "core/GasTables.h"
#include "core/IniFiles.h"
#include "core/Lang.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/CalibrationCurve.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/IrToolWindows.h"
#include "ir_module/frmRaport.h"
#include "ir_module/frmVyrnIR2ch.h"
#include "link/LiveReading.h"
#include "link/ServiceWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace tervo;
using namespace tervo::test;

namespace {

class ClassicWindow : public InEachLocale<IrModuleSimTest> {
protected:
    void SetUp() override {
        classicMemory.decimals = 1;
        IrModuleSimTest::SetUp();
        sim.setChannel(0, ClassicSlot, 0, {.signal = {1669675}, .value = {12345}, .secondSignal = {1500000}});
        sim.setChannel(0, ClassicSlot, 1, {.signal = {127155}});
        sim.setChannel(0, ClassicSlot, 9, {.signal = {500000}, .value = {2345}});
        selectSlot(ClassicSlot);
    }
    void TearDown() override {
        if (window)
            window->CloseByProgram();
        window.reset();
        IrModuleSimTest::TearDown();
    }

    frmVyrnIR2ch& open() {
        window = std::make_unique<frmVyrnIR2ch>(ctx);
        return *window;
    }
    // Opens the window and stops its live reading, as a user does before changing settings.
    frmVyrnIR2ch& openStopped() {
        open().Command7_Click();
        sim.clearFrames();
        return *window;
    }

    std::unique_ptr<frmVyrnIR2ch> window;
};

TEST_P(ClassicWindow, OpeningReadsTheModuleAndFillsTheBoxes) {
    // The texts of the shipped default language, for the screenshot.
    ctx.get<clsLang>().LanguageLoad(ctx);
    ctx.ui().clearShown();
    frmVyrnIR2ch& w = open();
    const std::vector<std::pair<QLineEdit*, QString>> boxes{
        {w.Text4, "8"},         {w.Text5, IrRangeName(8)}, {w.Text6, IrGasName(5)}, {w.Text7, "1"},
        {w.Text8, "1"},         {w.Text8a, "10"},          {w.Text9[0], "10"},      {w.Text9[1], "12"},
        {w.Text9[9], "20"},     {w.Text11, "1"},           {w.Text12, "0"},         {w.Text16, "12"},
        {w.Text3, "-3"},        {w.Text15, "ppm"},         {w.txtZeroShift, "20"},  {w.Text13, "23456789"},
        {w.Text1, "1 669 675"}, {w.Text19, "127 155"},     {w.Text18, "1 500 000"}, {w.Text10, "1234.5"},
        {w.Text17, "500 000"},  {w.Text14, "23.45"},       {w.txtStezenie[5], "0"}, {w.Text2[5], "------"},
    };
    for (const auto& [box, text] : boxes)
        EXPECT_EQ(box->text(), inLocale(text)) << box->objectName().toStdString();
    EXPECT_EQ(w.Label16->text(), inLocale("(5.7ppm)"));
    EXPECT_EQ(w.Label9->text(), "1 669 675") << "the first change counts from 0";
    EXPECT_EQ(w.Label6->text(), "ppm");
    EXPECT_EQ(w.lblJedn[1]->text(), "ppm");
    EXPECT_NE(w.lblVersion->text(), "---");
    // The live reading of the last step: channels 0, 0, 1, 9, 9, then the serial number.
    const std::vector<std::string> frames = framesSent();
    const std::vector<std::string> live{"1", "2", "1", "1", "2", "17:3"};
    EXPECT_TRUE(std::search(frames.begin(), frames.end(), live.begin(), live.end()) != frames.end());
    // It opens reading: busy, only the live part active, and it cannot be closed.
    EXPECT_TRUE(w.Timer1().running());
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_FALSE(w.close());

    QDir().mkpath(QStringLiteral("screenshots"));
    w.show();
    EXPECT_TRUE(w.grab().save(QStringLiteral("screenshots/frmVyrnIR2ch.png")));

    w.Command7_Click();
    EXPECT_FALSE(w.Timer1().running());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_TRUE(w.close());
    window.release()->deleteLater();
}

// Which controls are active, by service mode and busy.
TEST_P(ClassicWindow, EnableTable) {
    for (const char* key : {"Txt_Halt", "Txt_Read"})
        ctx.dict().insert(key, key);
    frmVyrnIR2ch& w = openStopped();
    struct Row {
        const char* control;
        // enabled: outside service mode not busy, busy; in service mode not busy, busy
        std::array<bool, 4> enabled;
    };
    const Row rows[] = {
        {"Command19", {false, false, true, false}}, {"Command20", {false, false, true, false}},
        {"Command6", {false, false, true, false}},  {"Command9", {false, false, true, false}},
        {"Command10", {false, false, true, false}}, {"Command16", {false, false, true, false}},
        {"Command17", {false, false, true, false}}, {"Command15", {false, false, true, false}},
        {"Command3", {true, false, true, false}},   {"Command4", {true, false, true, false}},
        {"Command12", {true, false, true, false}},  {"Command14", {true, false, true, false}},
        {"Command18", {true, false, true, false}},  {"Command11", {true, false, true, false}},
        {"Command13", {true, false, true, false}},  {"Command5", {true, false, true, false}},
        {"Command8", {true, false, true, false}},   {"Command1", {true, false, true, false}},
        {"cmdKalibruj(1)", {false, true, false, true}}, {"cmdKalibruj(11)", {false, true, false, true}},
        {"Text1", {false, true, false, true}},      {"Text10", {false, true, false, true}},
        {"Text14", {false, true, false, true}},     {"Text17", {false, true, false, true}},
        {"Text18", {false, true, false, true}},     {"Text19", {false, false, false, true}},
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
        EXPECT_EQ(w.Command7->text(), state % 2 ? "Txt_Halt" : "Txt_Read");
    }
    ctx.get<CoreState>().OperationBusy = false;
}

TEST_P(ClassicWindow, CaptureFillsTheRowAndRewritesThePointFile) {
    frmVyrnIR2ch& w = open();
    w.cmdKalibruj_Click(3);
    EXPECT_EQ(w.Text2[3]->text(), "1 669 675");
    EXPECT_EQ(w.Text21[3]->text(), "127 155");
    const QStringList lines = fileLines("Tymczas_23456789.csv");
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines.at(4), "3, 0, ppm,1669675, uV,127155, uV,0, uV, -");

    // A file that cannot be written is told in the status panel; the grid keeps the signals.
    sim.setChannel(0, ClassicSlot, 0, {.signal = {NoSignal}, .value = {0}, .secondSignal = {0}});
    ASSERT_TRUE(w.Timer1().readNow());
    ctx.get<CoreState>().DataFolder = QDir(dataDir.path()).filePath("missing");
    w.cmdKalibruj_Click(4);
    EXPECT_EQ(w.Text2[4]->text(), "-8 388 608");
    EXPECT_EQ(w.Text1->text(), "---");
    EXPECT_EQ(w.Label9->text(), "1 669 675") << "no signal leaves the change as it was";
    EXPECT_TRUE(statuses.last().startsWith("ERROR: ")) << statuses.last().toStdString();
    ctx.get<CoreState>().DataFolder = dataDir.path();
}

// A live cycle that lost the read of X1 or X2 leaves nothing to capture: the row keeps what it showed
// and the user is told; the next answered cycle can be captured again.
TEST_P(ClassicWindow, CaptureTakesNothingAfterALiveReadTheModuleDidNotAnswer) {
    for (const int answered : {0, 1}) { // command-1 reads answered before the loss: X1 lost, X2 lost
        SCOPED_TRACE(answered == 0 ? "X1 lost" : "X2 lost");
        selectSlot(ClassicSlot); // a closed window went back to the central unit
        frmVyrnIR2ch& w = open();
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
        EXPECT_EQ(w.Text2[3]->text(), "1 669 675");
        window->CloseByProgram();
        window.reset();
    }
}

TEST_P(ClassicWindow, Corrections) {
    struct Case {
        const char* name;
        void (frmVyrnIR2ch::*click)();
        std::optional<QString> answer;
        std::vector<std::string> frames;
        const char* box;
        std::optional<sim::Cell> cell;
    };
    const Case cases[] = {
        // Read as every box of the program is read: digit groups, the locale's decimal separator.
        {"digit groups", &frmVyrnIR2ch::Command13_Click, "1 234", {"18:17", "0", "17:17"}, "TxtIR_Co2CorrectionSaved",
         sim::Cell{210, 4, 0, 0}},
        {"whole number with decimals", &frmVyrnIR2ch::Command8_Click, inLocale("12.0"), {"18:18", "0", "17:18"},
         "TxtQYR_033", sim::Cell{12, 0, 0, 0}},
        {"O2 positive is refused", &frmVyrnIR2ch::Command15_Click, "5", {}, "TxtIR_O2CorrectionPositive", std::nullopt},
        {"O2 negative writes its size", &frmVyrnIR2ch::Command15_Click, "-5", {"18:19", "0", "17:19"},
         "TxtIR_O2CorrectionSaved",
         sim::Cell{5, 0, 0, 0}},
        {"CO2", &frmVyrnIR2ch::Command13_Click, "300", {"18:17", "0", "17:17"}, "TxtIR_Co2CorrectionSaved",
         sim::Cell{44, 1, 0, 0}},
        {"CH4", &frmVyrnIR2ch::Command8_Click, "7", {"18:18", "0", "17:18"}, "TxtQYR_033", sim::Cell{7, 0, 0, 0}},
        {"empty answer", &frmVyrnIR2ch::Command13_Click, "", {}, nullptr, std::nullopt},
        {"cancelled", &frmVyrnIR2ch::Command8_Click, std::nullopt, {}, nullptr, std::nullopt},
        {"beyond 16 bits", &frmVyrnIR2ch::Command13_Click, "65536", {}, "TxtIR_CorrectionNotSaved", std::nullopt},
        {"not a whole number", &frmVyrnIR2ch::Command8_Click, "1.5", {}, "TxtQYR_034", std::nullopt},
    };
    frmVyrnIR2ch& w = openStopped();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearFrames();
        ctx.ui().clearShown();
        w.InputBox = [&](const QString&, const QString&, const QString&) { return c.answer; };
        (w.*c.click)();
        EXPECT_EQ(framesSent(), c.frames);
        EXPECT_EQ(ctx.ui().shownKeys(), c.box ? QStringList{c.box} : QStringList{});
        if (c.cell) {
            EXPECT_EQ(sim.cell(0, ClassicSlot, std::stoi(c.frames[0].substr(3))), *c.cell);
        }
    }
    EXPECT_EQ(w.Text3->text(), "-5");
    EXPECT_EQ(w.Text12->text(), "300");
    EXPECT_EQ(w.reads<IrModuleState>().O2Compensation, 5);
}

// A module that reads back another value: the failure box, and the box shows what was read.
TEST_P(ClassicWindow, CorrectionReadBackDiffers) {
    frmVyrnIR2ch& w = openStopped();
    sim.configure([](sim::SimModel& m) {
        m.setHandler(18, [](sim::SimModel&, const QByteArray& frame, const QString&) {
            // A module's echo of the write (command, the frame without the address, a trailing 0),
            // without storing the value: the read-back finds the old one.
            return std::optional<QByteArray>(frame.left(1) + frame.mid(2) + QByteArray(1, '\0'));
        });
    });
    w.InputBox = [](const QString&, const QString&, const QString&) { return QString("300"); };
    w.Command13_Click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtIR_CorrectionNotSaved"}));
    EXPECT_EQ(w.Text12->text(), "0");
}

TEST_P(ClassicWindow, ZeroAndRemoveZeroTellWhetherTheModuleAnswered) {
    frmVyrnIR2ch& w = openStopped();
    w.Command11_Click();
    w.Command5_Click();
    EXPECT_EQ(framesSent(), std::vector<std::string>({"5", "0", "20", "0"}));
    sim.stopAnswering();
    w.Command11_Click();
    w.Command5_Click();
    // The zero went unanswered: before the next write the window reads who the module is again (another
    // may answer there now); that read goes unanswered too, so nothing is written and both are told.
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_026", "TxtMsg_046", "TxtIR_NoAnswer", "TxtLink_IdentityNotRead",
                                                 "TxtIR_NoAnswer"}));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// The reading stopped while a pass waits for its answer gives the buttons back at once; a zero
// pressed then acts right after the pass instead of being refused by the exchange under way.
TEST_P(ClassicWindow, AZeroPressedWhileAPassWaitsActsAfterThePass) {
    frmVyrnIR2ch& w = open();
    sim.clearFrames();
    ctx.ui().clearShown();
    const bool pressed = WhileAnAnswerIsHeld(sim, ctx, [&] { ASSERT_TRUE(w.Timer1().readNow()); },
                                             [&] {
                                                 w.Command7->click();
                                                 EXPECT_TRUE(w.Command11->isEnabled())
                                                     << "stopped: the zero button may be pressed";
                                                 w.Command11->click();
                                                 EXPECT_EQ(sim.frameCount(), 1u) << "nothing sent inside the pass";
                                             });
    ASSERT_TRUE(pressed);
    EXPECT_EQ(framesSent(), std::vector<std::string>({"1", "2", "1", "1", "2", "17:3", "5", "0"}))
        << "the whole pass, then the zero and the store";
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_026"}));
    EXPECT_FALSE(w.Timer1().running());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_TRUE(w.Command11->isEnabled());
}

TEST_P(ClassicWindow, GridTicksHypotheticalDataAndFocus) {
    frmVyrnIR2ch& w = openStopped();
    w.Check2[4]->setChecked(true);
    w.Check2_Click(4);
    EXPECT_EQ(w.Text2[4]->selectedText(), "------") << "a ticked row without signal selects its X1";
    EXPECT_TRUE(w.Label13->text().endsWith(": 1"));

    w.PodstawDigs();
    for (int p = 1; p <= 11; ++p)
        EXPECT_TRUE(w.Check2[p]->isChecked());
    EXPECT_EQ(w.txtStezenie[3]->text(), "400");
    EXPECT_EQ(w.Text2[11]->text(), "855 543");
    EXPECT_EQ(w.Text21[7]->text(), "127 155");
    EXPECT_TRUE(w.Label13->text().endsWith(": 11"));
}

// The module dialogs open by name with this window as the caller; the live reading is paused for
// them and runs again only when it ran before.
TEST_P(ClassicWindow, ModuleDialogsPauseTheLiveReading) {
    frmVyrnIR2ch& w = open();
    QStringList seen;
    ctx.windows().add(WindowName::diaAVRTime, [&](AppContext& c, QWidget*) -> QWidget* {
        seen << QString("reading %1, caller %2")
                    .arg(w.Timer1().running())
                    .arg(c.get<CoreState>().CallerForm == &w);
        return new ServiceDialog(c, nullptr);
    });
    ctx.ui().setModalHandler([](QWidget* dialog) { dialog->close(); });
    ctx.windows().clearRequested();
    w.Command12->click(); // disabled while reading: nothing happens
    EXPECT_TRUE(ctx.windows().requested().isEmpty());
    w.Command7_Click();
    w.Command12->click();
    EXPECT_FALSE(w.Timer1().running());
    EXPECT_EQ(seen, QStringList({"reading 0, caller 1"}));
    EXPECT_EQ(ctx.get<CoreState>().CallerForm, nullptr);

    ctx.get<CoreState>().ServiceMode = true;
    w.UstalAktywnoscWFormie();
    w.Command6->click();
    EXPECT_EQ(ctx.windows().requested(), QStringList({WindowName::diaAVRTime, WindowName::diaZakresIR}));
}

TEST_P(ClassicWindow, NetworkDeviceZeroIsRefused) {
    ls().NetworkMode = true;
    ls().DeviceNumber = 0;
    open();
    EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtQYR_035"));
}

// "Disable error messages" silences the live reads from the next tick on, for the rest of the run,
// and is kept in the settings store.
TEST_P(ClassicWindow, DisablingErrorMessagesIsKept) {
    frmVyrnIR2ch& w = open();
    EXPECT_FALSE(w.Check1->isChecked());
    w.Check1->setChecked(true);
    w.Timer1_Timer();
    w.Check1->setChecked(false);
    w.Timer1_Timer();
    EXPECT_TRUE(ctx.get<CoreState>().ErrorMessagesDisabled);
    w.Check1->setChecked(true);
    w.Command7_Click();
    EXPECT_TRUE(w.close());
    window.release()->deleteLater();
    EXPECT_EQ(ReadIni(ctx, "VyrnIR", "OnError", "0"), "1");
}

} // namespace

namespace {

// CALIBRATE from the window: the chart step asks for the curve report by name, and No to the
// question leaves the module untouched.
TEST_P(ClassicWindow, CalibrateWithTheHypotheticalDataAndNo) {
    frmVyrnIR2ch& w = openStopped();
    w.PodstawDigs();
    ctx.windows().clearRequested();
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Ok); // the report is not built yet: its box first
    ctx.ui().queueAnswer(MsgResult::No);
    w.Command4_Click();
    EXPECT_TRUE(framesSent().empty());
    EXPECT_EQ(ctx.ui().shownKeys().last(), "TxtMsg_039");
    EXPECT_TRUE(ctx.windows().requested().contains(WindowName::frmRaport));
    EXPECT_EQ(tables().ApproximationType, 1);
    EXPECT_FALSE(w.Timer1().running());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// CALIBRATE from points the user put in the grid (here the hypothetical data) rather than read: the run
// writes the points and the curve whole, whatever the module held in those cells, and the module keeps
// them.
TEST_P(ClassicWindow, CalibrateWritesPointsAndCurveTheWindowDidNotRead) {
    frmVyrnIR2ch& w = openStopped();
    w.PodstawDigs();
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Ok);  // the report is not built yet: its box first
    ctx.ui().queueAnswer(MsgResult::Yes); // write the curve
    ctx.ui().queueAnswer(MsgResult::No);  // not the factory set
    w.Command4_Click();
    EXPECT_FALSE(ctx.ui().shownKeys().contains("TxtLink_NotRead")) << ctx.ui().shownKeys().join(u',').toStdString();
    EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtMsg_040"));
    sim.powerCycle(0);
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        if (!w.Check2[size_t(p)]->isChecked())
            continue;
        const sim::Cell c = sim.cell(0, ClassicSlot, IrCell::Concentration(p));
        EXPECT_EQ(DecodePoint({c[0], c[1], c[2], c[3]}).value, CalInt(GridNumber(w.txtStezenie[size_t(p)]->text()))) << p;
    }
    const CalibrationTables& computed = w.reads<CalibrationTables>();
    for (int i : {0, 100, 255}) {
        const sim::Cell c = sim.cell(0, ClassicSlot, IrCell::ActiveCurve(i));
        EXPECT_EQ(DecodeS24({c[0], c[1], c[2], c[3]}), CalInt(computed.CalCurve(i, 2))) << i;
    }
}

// CALIBRATE shows the curve report once: the run's last step redraws the report when it is still open
// and does not open it again once the user has closed it, whatever the answer to the factory question.
TEST_P(ClassicWindow, CalibrateShowsTheReportOnce) {
    RegisterIrToolWindows(ctx);
    ls().FrameLogOn = false; // the report shows modally, and the user closes it as soon as it shows
    for (const MsgResult factory : {MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(factory == MsgResult::Yes ? "kept as the factory curve" : "not kept as the factory curve");
        selectSlot(ClassicSlot); // as the dispatcher does before it opens the window (its close left the slot)
        frmVyrnIR2ch& w = openStopped();
        w.PodstawDigs();
        int shown = 0;
        ctx.ui().setModalHandler([&shown](QWidget* dialog) {
            if (qobject_cast<frmRaport*>(dialog) == nullptr)
                return;
            ++shown;
            dialog->close();
        });
        ctx.windows().clearRequested();
        ctx.ui().clearShown();
        ctx.ui().queueAnswer(MsgResult::Yes); // write the curve
        ctx.ui().queueAnswer(factory);
        w.Command4_Click();
        ctx.ui().setModalHandler({});
        EXPECT_TRUE(ctx.ui().shownKeys().contains(factory == MsgResult::Yes ? "TxtMsg_042" : "TxtMsg_040"))
            << ctx.ui().shownKeys().join(',').toStdString();
        EXPECT_EQ(ctx.windows().requested().count(WindowName::frmRaport), 1);
        EXPECT_EQ(shown, 1);
        window->CloseByProgram();
        window.reset();
    }
}

// "Read cal. points" loses the read of one point (X2 of point 3, cell 82), and says so. A calibration
// run would write that cell, which the link refuses, so the run writes nothing at all rather than stop
// half-way (after X20, the zero removal and the points before it).
TEST_P(ClassicWindow, CalibrateWritesNothingWhileACellItWritesIsUnread) {
    frmVyrnIR2ch& w = openStopped();
    ctx.ui().clearShown();
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = 8});
    w.Command3_Click(); // cells 20, 40, 80, 21, 41, 81, 22, 42, then 82
    sim.clearFaults();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtIR_NoAnswer"});
    EXPECT_EQ(w.Text21[3]->text(), "------") << "the box not read keeps what it showed";
    w.PodstawDigs();
    const sim::Cell x20 = sim.cell(0, ClassicSlot, 61);
    sim.clearFrames();
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Ok); // the report is not built yet: its box first
    ctx.ui().queueAnswer(MsgResult::Yes);
    w.Command4_Click();

    for (const std::string& f : framesSent())
        EXPECT_EQ(f.rfind("17:", 0), 0u) << f << ": nothing but reads";
    EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtLink_NotRead"))
        << ctx.ui().shownKeys().join(u',').toStdString();
    EXPECT_FALSE(ctx.ui().shownKeys().contains("TxtMsg_040"));
    sim.powerCycle(0);
    EXPECT_EQ(sim.cell(0, ClassicSlot, 61), x20);
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Locales, ClassicWindow, ::testing::ValuesIn(TestLocales), LocaleName);
