// The calibration wizards of the calibration menu against the simulated analyser: the two-point
// wizard of the infrared modules (live reading, zero, remove zero, calibrate, factory curve, chart,
// Esc) and the central unit's one-point wizard (its row layouts, reading, closing).
#include "LoadedWindows.h"
#include "IrModuleSim.h"
#include "core/Lang.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/IrToolWindows.h"
#include "ir_module/frm1PointCalibration_CPU.h"
#include "ir_module/frm2PointCalibration.h"
#include "ir_module/frmRaport.h"
#include "link/LiveReading.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace tervo;
using namespace tervo::test;

namespace {

using Bytes = std::array<uint8_t, 4>;

TEST(TwoPointWizard, CalibrationGasIsCheckedAfterScaling) {
    // The case texts use a decimal point, so this test fixes the locale instead of running once
    // per entry of TestLocales.
    const EnglishLocale locale;
    const struct {
        const char* text;
        int decimals;
        std::optional<int> value;
    } cases[] = {
        {"300.004", 2, 30000}, {"300.01", 2, std::nullopt}, {"30000", 0, 30000}, {"2.5", 0, 2},
        {"0", 0, 0},           {"-0.1", 1, std::nullopt},   {"abc", 0, std::nullopt}, {"", 0, std::nullopt},
        {"0", 255, 0},         {"1", 255, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frm2PointCalibration::CalibrationGasValue(QString::fromLatin1(c.text), c.decimals), c.value)
            << c.text << " with " << c.decimals;
}

// Code 255 gives the same suffix as 0, a format without decimals. Code 6 gives question marks
// instead of a format with six places.
TEST(TwoPointWizard, DecimalsSuffix) {
    const std::pair<int, const char*> cases[] = {{0, " [##0]"},   {255, " [##0]"},      {1, " [##0.0]"},
                                                 {3, " [##0.000]"}, {5, " [##0.00000]"}, {6, "???"}};
    for (const auto& [code, suffix] : cases)
        EXPECT_EQ(frm2PointCalibration::DecimalsSuffix(code), suffix) << code;
}

// Fixture for the infrared wizard on the classic slot. The constructor of the window already
// starts the reading, so whatever a test wants to see in the first reading must be set in the
// simulator before open(). Tests of the buttons start from openHalted(), because the calibration
// part is disabled while the reading runs.
class TwoPointWizardWindow : public InEachLocale<IrModuleSimTest> {
protected:
    // The decimals and the zero gas go into the module's memory before the base set-up runs. The
    // window test relies on both: 150 with two decimals must be shown as 1.5.
    void SetUp() override {
        classicMemory.decimals = 2;
        classicMemory.zeroGas = 150;
        IrModuleSimTest::SetUp();
        RegisterIrToolWindows(ctx);
        // Channel 0 supplies the value and two signals, channel 1 one more signal. With the two
        // decimals set above, 12345 must appear as 123.45.
        sim.setChannel(0, ClassicSlot, 0, {.signal = {1669675}, .value = {12345}, .secondSignal = {1500000}});
        sim.setChannel(0, ClassicSlot, 1, {.signal = {127155}});
        ls().UnitVersionNumbers[0][ClassicSlot] = {2, 3, 0};
        selectSlot(ClassicSlot);
        // Each key is its own text, so the tests can compare a button's caption with the key. A
        // test that calls LanguageLoad compares with ctx.text() instead.
        for (const char* key : {"Txt_Halt", "Txt_Read"})
            ctx.dict().insert(key, key);
    }
    // A test may end with the reading still running, and then a user's close would only halt it,
    // hence CloseByProgram. The wizard goes before the other windows, such as a chart it opened,
    // and all of them go before the base class takes down what they were built on.
    void TearDown() override {
        if (window)
            window->CloseByProgram();
        window.reset();
        ctx.windows().closeAll();
        IrModuleSimTest::TearDown();
    }

    frm2PointCalibration& open() {
        window = std::make_unique<frm2PointCalibration>(ctx);
        return *window;
    }
    // Command6 switches the reading on and off, and the reading runs after open(), so one click
    // halts it. The frames and messages up to that point are dropped, which lets a test compare
    // complete lists of what its own clicks caused. The window stays owned by the fixture.
    frm2PointCalibration& openHalted() {
        open().Command6_Click();
        sim.clearFrames();
        ctx.ui().clearShown();
        return *window;
    }
    std::unique_ptr<frm2PointCalibration> window;
};

TEST_P(TwoPointWizardWindow, OpensReadingWithTheSettingsShown) {
    // The texts of the shipped default language, for the screenshot.
    ctx.get<clsLang>().LanguageLoad(ctx);
    frm2PointCalibration& w = open();
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" - CO2 IR")));
    EXPECT_EQ(w.Label6->text(), "ppm [##0.00]");
    EXPECT_TRUE(w.Label2->text().endsWith(QStringLiteral(" [##0.00]")));
    EXPECT_EQ(w.Label3->text(), "ppm");
    EXPECT_EQ(w.Text2->text(), inLocale("1.5")) << "firmware 2.3 keeps the zero gas times 10^d";
    EXPECT_EQ(w.Text1->text(), "1 669 675");
    EXPECT_EQ(w.Text18->text(), "1 500 000");
    EXPECT_EQ(w.Text10->text(), inLocale("123.45"));
    EXPECT_EQ(w.Text19->text(), "127 155");
    EXPECT_EQ(w.reads<IrModuleState>().LiveSignal2, 127155) << "the window's own";
    // Reading, so the calibration part is disabled.
    EXPECT_TRUE(w.Timer1().running());
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    EXPECT_FALSE(w.Frame1->isEnabled());
    EXPECT_EQ(w.Command6->text(), ctx.text(QStringLiteral("Txt_Halt")));
    const std::vector<std::string> frames = framesSent();
    // Three cell reads (command 17) come before the first live commands 1, 2, 1. Only these six
    // are compared, since more frames may follow, and the size check keeps begin() + 6 inside the
    // vector.
    const std::vector<std::string> start{"17:256", "17:15", "17:264", "1", "2", "1"};
    ASSERT_GE(frames.size(), start.size());
    EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + 6), start);

    // Saving an image does not create its folder, so the folder is made first.
    QDir().mkpath(QStringLiteral("screenshots"));
    w.show();
    EXPECT_TRUE(w.grab().save(QStringLiteral("screenshots/frm2PointCalibration.png")));
}

// Esc has two stages: while reading it stops the timer and enables the calibration part but leaves
// the window open, and only the next Esc, with the reading halted, closes it.
TEST_P(TwoPointWizardWindow, EscHaltsFirstThenCloses) {
    frm2PointCalibration& w = open();
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.Timer1().running());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Frame1->isEnabled());
    EXPECT_EQ(w.Command6->text(), "Txt_Read");
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST_P(TwoPointWizardWindow, NoSignalShowsDashes) {
    // -8388608 is -2^23, the lowest signed 24-bit number. The window must show it as dashes and
    // not as a measurement. It is set before open() because the first reading happens there.
    sim.setChannel(0, ClassicSlot, 0, {.signal = {-8388608}, .value = {0}, .secondSignal = {-8388608}});
    frm2PointCalibration& w = open();
    EXPECT_EQ(w.Text1->text(), "---");
    EXPECT_EQ(w.Text18->text(), "---");
}

TEST_P(TwoPointWizardWindow, ZeroAndRemoveZeroCommandTheModuleAndStore) {
    frm2PointCalibration& w = openHalted();
    w.Command2->click();
    // The zero is command 5, and the store, command 0, must follow it. The removal of the zero
    // below follows the same pattern with command 20.
    EXPECT_EQ(framesSent(), (std::vector<std::string>{"5", "0"}));
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_026")});
    const QByteArray zero = sim.frameBytes().at(0);
    // The value travels low byte first with 32768 added, so a zero gas of 0 is sent as 00 80.
    EXPECT_EQ(zero.mid(2, 4), QByteArray::fromHex("00008000")) << "channel 0, 32768, flag 0";

    sim.clearFrames();
    ctx.ui().clearShown();
    w.Command3->click();
    EXPECT_EQ(framesSent(), (std::vector<std::string>{"20", "0"}));
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().at(0).title, "Zeroing Removal");
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(TwoPointWizardWindow, ZeroWithoutAnswerIsReportedAsAFailure) {
    frm2PointCalibration& w = openHalted();
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 5});
    w.Command2->click();
    // The list is compared as a whole, so it also proves that the success message TxtMsg_026 did
    // not appear.
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtIR_NoAnswer")});
}

TEST_P(TwoPointWizardWindow, CalibrateSendsTheScaledGasWithoutStoring) {
    frm2PointCalibration& w = openHalted();
    w.Text3->setText(QStringLiteral("300.01"));
    w.Command4->click();
    // 300.01 scales to 30001, one above the limit, so the click ends with the message before the
    // question is asked or a frame is sent.
    EXPECT_TRUE(framesSent().empty());
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().at(0).text, "Incorrect value of calibration gas!");

    // Not confirmed: nothing sent.
    ctx.ui().clearShown();
    w.Text3->setText(QStringLiteral("300.004"));
    ctx.ui().queueAnswer(MsgResult::No);
    w.Command4->click();
    EXPECT_TRUE(framesSent().empty());

    ctx.ui().queueAnswer(MsgResult::Yes);
    w.Command4->click();
    const std::vector<QByteArray> frames = sim.frameBytes();
    ASSERT_FALSE(frames.empty());
    // 300.004 scales to 30000, and 30000 + 32768 = 62768 = 0xF530, sent low byte first as 30 f5.
    // Only the first frame is checked, because the reads for the chart follow in the same click.
    EXPECT_EQ(frames.at(0).left(5), QByteArray::fromHex("06010030f5")) << "channel 0, 30000 + 32768";
    const std::vector<std::string> sent = framesSent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "0"), 0) << "no store after a calibration";
    // Then the chart opens with the curves read once.
    EXPECT_TRUE(w.TwoPointCurveLoaded);
    EXPECT_NE(LoadedWindow(ctx, WindowName::frmRaport), nullptr);
}

TEST_P(TwoPointWizardWindow, FactoryRestoreCopiesTheCurveAndRemovesTheZero) {
    frm2PointCalibration& w = openHalted();
    ctx.ui().queueAnswer(MsgResult::Yes);
    w.Command5->click();
    for (int i : {0, 100, 255})
        EXPECT_EQ(sim.cell(0, ClassicSlot, 768 + i), sim.cell(0, ClassicSlot, 512 + i)) << i;
    // The active curve is read first, so that a restore that stops half-way can put it back; then each
    // factory point is read and written; then the zero removal and the store.
    const std::vector<std::string> sent = framesSent();
    // 256 reads of the active curve, 256 pairs of read and write, then the two closing commands
    // make 770 frames. Pair i sits at 256 + 2i and 257 + 2i, so point 100 is at 456 and 457 and
    // the last pair ends at 767.
    ASSERT_EQ(sent.size(), 3u * 256 + 2);
    EXPECT_EQ(sent.at(0), "17:768");
    EXPECT_EQ(sent.at(256), "17:512");
    EXPECT_EQ(sent.at(257), "19:768");
    EXPECT_EQ(std::vector<std::string>(sent.end() - 2, sent.end()), (std::vector<std::string>{"20", "0"}));
    ASSERT_EQ(ctx.ui().shown().size(), 2);
    EXPECT_EQ(ctx.ui().shown().at(1).text, "Done!");
    EXPECT_TRUE(w.isEnabled());
}

TEST_P(TwoPointWizardWindow, FailedFactoryRestoreSaysWhichPointAndStoresNothing) {
    frm2PointCalibration& w = openHalted();
    const Bytes before = sim.cell(0, ClassicSlot, 768 + 100);
    // If the two curves agreed at the points looked at, the checks below would pass even when
    // nothing had been put back.
    ASSERT_NE(before, sim.cell(0, ClassicSlot, 512 + 100));
    const Bytes first = sim.cell(0, ClassicSlot, 768);
    ASSERT_NE(first, sim.cell(0, ClassicSlot, 512));
    // The read of factory point 100 gets no answer (after the 256 reads of the active curve).
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 17, .after = 256 + 100});
    ctx.ui().queueAnswer(MsgResult::Yes);
    w.Command5->click();
    sim.clearFaults();
    // Points 0 to 99 were already overwritten when the read failed, so this cell can hold its old
    // value only if the saved curve was written back.
    EXPECT_EQ(sim.cell(0, ClassicSlot, 768), first) << "the points restored before it are put back";
    EXPECT_EQ(sim.cell(0, ClassicSlot, 768 + 100), before);
    const std::vector<std::string> sent = framesSent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "0"), 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "20"), 0);
    ASSERT_EQ(ctx.ui().shown().size(), 2);
    EXPECT_TRUE(ctx.ui().shown().at(1).text.startsWith(QStringLiteral("Errors - Factory Calibration cannot be restored")));
    // The message counts points from one, so index 100 is reported as #101.
    EXPECT_TRUE(ctx.ui().shown().at(1).text.contains(QStringLiteral("#101")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("ERROR!")));
    EXPECT_TRUE(w.isEnabled());
}

// The first click loads the curves and sets TwoPointCurveLoaded; the second click must then send
// no frame at all. Two curves of 256 points explain the lower bound on the first count.
TEST_P(TwoPointWizardWindow, ChartReadsTheCurvesOnlyOnce) {
    frm2PointCalibration& w = openHalted();
    w.Command1->click();
    EXPECT_TRUE(w.TwoPointCurveLoaded);
    EXPECT_EQ(w.reads<IrModuleState>().ChannelRange, classicMemory.step);
    const size_t firstReads = framesSent().size();
    EXPECT_GT(firstReads, 512u);
    auto* report = qobject_cast<frmRaport*>(LoadedWindow(ctx, WindowName::frmRaport));
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->Check1.at(2)->isChecked());
    sim.clearFrames();
    w.Command1->click();
    EXPECT_TRUE(framesSent().empty());
}

// ---- The central unit's one-point wizard ----

TEST(CpuWizardLayout, RowsByUnitTypeAndFirmware) {
    // A plain row has its signal at cell 256 + 16 * channel + 5, so channel 3 gives 309. On a
    // digital unit the row number is added as well: row 1 with channel 3 gives 310, row 2 with
    // channel 9 gives 407. Type 25 shows that the unit "Dig" alone does not make a layout digital.
    const struct {
        int type;
        int major;
        std::array<int, 3> channels;
        const char* unit;
        bool digital;
        std::array<int, 3> signalCells; // -1 for a row without a channel
    } cases[] = {
        {230, 16, {2, 3, 9}, "Dig", true, {293, 310, 407}},
        {230, 14, {2, 3, -1}, "uV", false, {293, 309, -1}},
        {115, 16, {6, 7, -1}, "uV", false, {357, 373, -1}},
        {40, 16, {0, 1, -1}, "uV", false, {261, 277, -1}},
        {25, 15, {2, 3, 9}, "Dig", false, {293, 309, 405}},
    };
    for (const auto& c : cases) {
        const CpuWizardLayout l = CpuWizardLayoutOf(c.type, c.major);
        EXPECT_EQ(l.channels, c.channels) << c.type << "/" << c.major;
        EXPECT_EQ(l.signalUnit, c.unit) << c.type << "/" << c.major;
        EXPECT_EQ(l.digital, c.digital) << c.type << "/" << c.major;
        for (int row = 0; row < 3; ++row) {
            // Rows without a channel have no cell to compare; their -1 is checked through the
            // channels above.
            if (c.signalCells.at(row) >= 0) {
                EXPECT_EQ(l.CalibrationSignalCell(row), c.signalCells.at(row)) << c.type << " row " << row;
            }
        }
    }
}

// Fixture for the central unit's wizard. Type 230 with firmware 16 selects the digital layout, so
// the rows stand for channels 2, 3 and 9, and the cells and channels filled in here are the ones
// that layout reads.
class CpuWizardWindow : public InEachLocale<LinkTest> {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        units.centralUnit(0, 230, {16, 1, 0});
        ls().UnitTable[0][0][0] = 230;
        ls().UnitVersionNumbers[0][0] = {16, 1, 0};
        ls().DeviceNumber = 0;
        ls().CurrentSlot = 0;
        ls().CurrentAddress = 0;
        ls().DeviceTypeCode = 230;
        ls().LinkFailed = false;
        for (int c : {2, 3, 9}) {
            sim.setCell(0, 0, 256 + 16 * c, {4, 0, 0, 1});                  // gas 4, unit 0, one decimal
            sim.setCell(0, 0, 256 + 16 * c + 2, {0x10, static_cast<uint8_t>(0x80 + c), 0, 0});    // reference
            // With one decimal the value 100 + c reads as 10.3 for channel 3, and it differs per
            // channel, so a mixed-up row would show.
            sim.setChannel(0, 0, c, {.signal = {1000 * c}, .value = {100 + c}, .secondSignal = {0}});
        }
        // The digits are stored low byte first with 32768 added: E8 83 is 0x83E8 = 33768, which is
        // 1000.
        sim.setCell(0, 0, 293, {0xE8, 0x83, 0, 0}); // row 0: 1000 digits
        sim.setCell(0, 0, 310, {0xD0, 0x87, 0, 0}); // row 1: 2000
        sim.setCell(0, 0, 407, {0xB8, 0x8B, 0, 0}); // row 2: 3000
        for (const char* key : {"Txt_Stop", "frmQYRA_014"})
            ctx.dict().insert(key, key);
        // Who the unit is, read as a menu item reads it before it opens the window.
        ReadUnitSerial(ctx, UnitAt(0, 0));
        // Drops the frames of the identification above, so that the tests count only what the
        // window sends.
        sim.clearFrames();
    }
    void TearDown() override {
        if (window)
            window->CloseByProgram();
        window.reset();
        LinkTest::TearDown();
    }

    std::unique_ptr<frm1PointCalibration_CPU> window;
    sim::UnitScenario units{sim};
};

TEST_P(CpuWizardWindow, DigitalRowsReadTheirOwnCalibrationCells) {
    // The texts of the shipped default language, for the screenshot.
    ctx.get<clsLang>().LanguageLoad(ctx);
    window = std::make_unique<frm1PointCalibration_CPU>(ctx);
    frm1PointCalibration_CPU& w = *window;
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(w.grab().save(QStringLiteral("screenshots/frm1PointCalibration_CPU.png")));
    EXPECT_EQ(w.txtCalibSignal[0]->text(), "1 000");
    EXPECT_EQ(w.txtCalibSignal[1]->text(), "2 000");
    EXPECT_EQ(w.txtCalibSignal[2]->text(), "3 000");
    EXPECT_EQ(w.lblSignalUnit[2]->text(), "Dig");
    EXPECT_TRUE(w.Timer1().running());
    EXPECT_FALSE(w.cmdKal[0]->isEnabled()) << "calibration waits until the reading is stopped";
    EXPECT_EQ(w.Command4->text(), ctx.text(QStringLiteral("Txt_Stop")));

    // One tick: the value, and the digital signal from the value answer (no command 1).
    sim.clearFrames();
    // readNow() performs the tick at once, so the test does not have to wait for the timer.
    ASSERT_TRUE(w.Timer1().readNow());
    for (const QByteArray& f : sim.frameBytes())
        EXPECT_EQ(static_cast<uint8_t>(f.at(0)), 2);
    // One value request per row. A separate signal request would show up here as extra frames.
    EXPECT_EQ(sim.frameCount(), 3u);
    EXPECT_EQ(w.txtWynik[1]->text(), inLocale("10.3"));
}

// The first Cancel only stops the reading and frees the calibration buttons; the second closes the
// window.
TEST_P(CpuWizardWindow, CloseWhileReadingOnlyStops) {
    window = std::make_unique<frm1PointCalibration_CPU>(ctx);
    frm1PointCalibration_CPU& w = *window;
    w.show();
    w.cmdCancel->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.Timer1().running());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_TRUE(w.cmdKal[2]->isEnabled());
    EXPECT_EQ(w.Command4->text(), "frmQYRA_014");
    w.cmdCancel->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_P(CpuWizardWindow, CalibrateChecksTheReferenceAndRestartsTheReading) {
    window = std::make_unique<frm1PointCalibration_CPU>(ctx);
    frm1PointCalibration_CPU& w = *window;
    // The window opens reading and its calibration buttons are disabled until that stops, so
    // without this call the clicks below would do nothing.
    w.Command4_Click();
    sim.clearFrames();
    w.RefSig[1]->setText(QStringLiteral("abc"));
    w.cmdKal[1]->click();
    EXPECT_TRUE(sim.frameBytes().empty());
    // A refused reference must not start the reading again; only the accepted calibration below
    // does that.
    EXPECT_FALSE(w.Timer1().running());

    w.RefSig[1]->setText(QStringLiteral("12.5"));
    w.cmdKal[1]->click();
    ASSERT_FALSE(sim.frameBytes().empty());
    // 12.5 with one decimal: 125 + 32768 to channel 3.
    EXPECT_EQ(sim.frameBytes().at(0).left(5), QByteArray::fromHex("0600037d80"));
    EXPECT_TRUE(w.Timer1().running());
}

} // namespace

// A parameterised suite runs only through a line like this one, once per entry of TestLocales. A
// new fixture of this kind needs its own line; the plain TEST cases do not.
INSTANTIATE_TEST_SUITE_P(Locales, TwoPointWizardWindow, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, CpuWizardWindow, ::testing::ValuesIn(TestLocales), LocaleName);
