// The NTC calibration dialogs against the simulated analyser: the channel and cells per unit type and
// caller, the live texts, calibration, defaults and the sensor type, the measurement switch, failures.
#include "ModuleDialogFixture.h"
#include "SimNtc.h"
#include "core/CoreState.h"
#include "core/WindowNames.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/NtcDialogs.h"
#include "link/ProtocolChoices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace tervo;
using namespace tervo::test;

namespace {

// Drives the two NTC calibration windows against a simulated unit and checks both sides: the
// frames sent, with the cells they leave behind, and the texts, buttons and messages shown. The
// fixture seeds stored references, stored signals and live readings that differ from each other,
// so a text reveals which source it came from. A window starts measuring as soon as it is built,
// so tests usually halt it with Command2_Click and clear the frame log before the action under
// test. Expected frames are spelled out byte by byte, in order, because calibration and defaults
// must end with the store command.
constexpr int M = protocol::NtcZeroRemovalMarker;

// Ohms travel as a 16-bit word offset by 32768, low byte first. 2700 becomes 35468, which is the
// bytes 140, 138 seen in the expected frames below.
sim::Cell ReferenceBytes(int ohms) {
    const IrCellBytes b = EncodeS16(ohms);
    return {b[0], b[1], b[2], b[3]};
}
// Signals use three bytes offset by 8388608, low byte first. 540000 becomes 8928608, which is the
// bytes 96, 61, 136.
sim::Cell SignalBytes(int32_t microvolts) {
    const IrCellBytes b = EncodeS24(microvolts);
    return {b[0], b[1], b[2], b[3]};
}

// Runs each test once per locale. Expected temperatures therefore go through inLocale, while the
// other numbers are compared as written.
class NtcTest : public InEachLocale<ModuleDialogTest> {
protected:
    void SetUp() override {
        ModuleDialogTest::SetUp();
        sim.configure([](sim::SimModel& m) {
            // The general calibration comes first, so that the channels set below keep their own
            // values.
            sim::CalibrateNtcChannels(m);
            // The classic module's temperature channel 9: stored reference 2650 ohms at 530 mV.
            sim::SetNtcChannel(m, 0, ClassicSlot, 9, 612345, 2345, 2712);
            // A channel's reference cell is 258 + 16 * channel and its signal cell is three
            // further on. Channel 9 gives 402 and 405; the analyser's channels 1 and 2 give 274,
            // 277 and 290, 293. The stored signal of 530000 differs from the live 612345 on
            // purpose, so that a calibration visibly replaces it.
            m.setCell(0, ClassicSlot, 402, ReferenceBytes(2650));
            m.setCell(0, ClassicSlot, 405, SignalBytes(530000));
            // The stand-alone analyser's channels 1 and 2 (tenths of a degree, tenths of an ohm).
            sim::SetNtcChannel(m, AnalyserDevice, 0, 1, 400000, -32768, 1000);
            sim::SetNtcChannel(m, AnalyserDevice, 0, 2, 500000, 215, 2700);
            m.setCell(AnalyserDevice, 0, 274, ReferenceBytes(1000));
            m.setCell(AnalyserDevice, 0, 277, SignalBytes(400000));
            m.setCell(AnalyserDevice, 0, 290, ReferenceBytes(2600));
            m.setCell(AnalyserDevice, 0, 293, SignalBytes(520000));
            // The quarel module: NTC1 a PT1000 on channel 2, NTC2 an NTC640 on channel 3.
            sim::SetNtcChannel(m, 0, QuarelSlot, 2, 111111, 0, 1085);
            sim::SetNtcChannel(m, 0, QuarelSlot, 3, 222222, 2500, 2690);
            // The type cell sits two below the reference cell, at 256 + 16 * channel. Its byte 1
            // selects the sensor: 1 is shown as PT1000 and 0 as NTC640.
            m.setCell(0, QuarelSlot, 288, {7, 1, 0, 0});
            m.setCell(0, QuarelSlot, 290, ReferenceBytes(1000));
            m.setCell(0, QuarelSlot, 293, SignalBytes(100000));
            m.setCell(0, QuarelSlot, 304, {7, 0, 0, 0});
            m.setCell(0, QuarelSlot, 306, ReferenceBytes(2650));
            m.setCell(0, QuarelSlot, 309, SignalBytes(530000));
        });
    }

    // Builds the expected read frame: command 17, the unit's address, then the cell number low
    // byte first. Cell 402 is sent as 146, 1.
    static QByteArray read(int a, int cell) { return Bytes({17, a, cell % 256, cell / 256, 0, 0, 0, 0}); }
};

// The classic module ends on channel 9 although the caller asked for 2, so the caller's choice
// counts only on the stand-alone analyser. A refused channel 0 leaves the dialog on channel 1.
TEST_P(NtcTest, FirstGenerationWorksOnTheChannelOfTheUnitTypeAndCaller) {
    struct Case {
        const char* name;
        int device;
        int slot;
        int ntcChannel; // set by the caller; 0 is refused
        int channel;
        const char* reference;
        const char* signal;
        const char* resistance;
        const char* temperature;
    } cases[] = {
        {"classic module: channel 9", 0, ClassicSlot, 2, 9, "2650", "530000", "2712", "23.45"},
        {"stand-alone, calib button 2", AnalyserDevice, 0, 2, 2, "2600", "520000", "2 700", "21.5"},
        {"stand-alone, channel 0 refused", AnalyserDevice, 0, 0, 1, "1000", "400000", "1 000", "---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.device, c.slot);
        // Each case starts from a fresh state. Otherwise the refused case could still carry
        // channel 2 from the case before it and would not show the default.
        ctx.get<ModuleDialogState>() = ModuleDialogState{};
        EXPECT_EQ(SetNtcChannel(ctx, c.ntcChannel), c.ntcChannel >= 1);
        const int a = 16 * c.device + c.slot;
        diaVyrnIRNTCCalib dialog(ctx);
        EXPECT_EQ(dialog.channel(), c.channel);
        // The stored reference is read first, then one live reading is taken.
        const std::vector<QByteArray> sent = frames();
        // Only a minimum is asserted, since the four frames indexed below are all that matter
        // here; it must be fatal because indexing a shorter vector is undefined.
        ASSERT_GE(sent.size(), 4u);
        EXPECT_EQ(sent[0], read(a, 258 + 16 * c.channel));
        EXPECT_EQ(sent[1], read(a, 261 + 16 * c.channel));
        // Command 1 fetches the signal and command 2 the resistance and temperature.
        EXPECT_EQ(sent[2], Bytes({1, a, c.channel, 0, 0, 0, 0, 0}));
        EXPECT_EQ(sent[3], Bytes({2, a, c.channel, 0, 0, 0, 0, 0}));
        EXPECT_EQ(dialog.Text1->text(), QLatin1String(c.reference));
        EXPECT_EQ(dialog.Text2->text(), QLatin1String(c.signal));
        EXPECT_EQ(dialog.Text3->text(), QLatin1String(c.resistance));
        EXPECT_EQ(dialog.Text5->text(), inLocale(c.temperature));
        // It opens measuring: only the measurement switch is at hand.
        EXPECT_TRUE(dialog.measuring());
        EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
        EXPECT_FALSE(dialog.OKButton->isEnabled());
        EXPECT_FALSE(dialog.CancelButton->isEnabled());
        EXPECT_EQ(dialog.Command2->text(), ctx.text("Txt_Halt"));
        // The same button that starts a measurement halts it. Halting must also release
        // OperationBusy, which is checked at the end of the case.
        dialog.Command2_Click();
        EXPECT_TRUE(dialog.OKButton->isEnabled());
        EXPECT_FALSE(dialog.Text3->isEnabled());
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    }
}

TEST_P(NtcTest, LiveTextsOfModulesAndSmallAnalysers) {
    // Command 1 and 2 answers of a module (data from byte 1) and of a unit at slot 0 (from byte 2).
    struct Case {
        Answer signal;
        Answer value;
        int dataAt;
        bool small;
        NtcLiveTexts expected;
    } cases[] = {
        {{1, 0xF9, 0x57, 0x89, 0, 0, 0, 0}, {2, 0x00, 0x80, 0x98, 0x0A, 0, 0, 0}, 1, false, {"612345", "2712", "0.00"}},
        {{1, 16, 0, 0, 0x80, 0, 0, 0}, {2, 16, 0x01, 0x80, 0xDC, 0x69, 0x00, 0x00}, 2, true, {"0", "2 710", "0.1"}},
        {{1, 16, 0, 0, 0x80, 0, 0, 0}, {2, 16, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}, 2, true, {"0", "1", "---"}},
    };
    for (const Case& c : cases) {
        // In the module row 0x0A98 is 2712 whole ohms, and the temperature word 0x8000 is zero
        // after the offset. The small unit sends tenths of an ohm: 0x69DC is 27100, shown as 2
        // 710, and 5 rounds up to 1. Its temperature word 0x8001 means 0.1, while 0x0000, which is
        // -32768, means no temperature and shows dashes.
        const NtcLiveTexts t = NtcLiveTextsOf(c.signal, c.value, c.dataAt, c.small);
        EXPECT_EQ(t.signal, c.expected.signal);
        EXPECT_EQ(t.resistance, c.expected.resistance);
        EXPECT_EQ(t.temperature, inLocale(c.expected.temperature));
    }
}

TEST_P(NtcTest, FirstGenerationCalibratesRemovesTheZeroAndStores) {
    select(0, ClassicSlot);
    diaVyrnIRNTCCalib dialog(ctx);
    dialog.Command2_Click();
    sim.clearFrames();

    // Cancel at the question, and a reference that is no number, send nothing.
    dialog.Text1->setText("2700");
    ctx.ui().queueAnswer(MsgResult::Cancel);
    dialog.OKButton_Click();
    dialog.Text1->setText("40000");
    dialog.OKButton_Click();
    // The question comes before the check of the number: the cancelled try shows only the
    // question, the second try shows the question and then the refusal. 40000 is refused because
    // it is above 32767, the largest value the signed word can carry.
    EXPECT_EQ(shown(), QStringList({"TxtIRNTC_007", "TxtIRNTC_007", "TxtMsg_065"}));
    EXPECT_TRUE(frames().empty());

    ctx.ui().clearShown();
    dialog.Text1->setText("2700.4");
    dialog.OKButton_Click();
    const int a = ClassicAddress;
    // The fraction of 2700.4 is dropped, so the frame carries 2700. Command 6 calibrates, 20
    // removes the zero and 0 stores; only then are the two cells read back, so the boxes show what
    // the unit holds and not what was typed.
    EXPECT_EQ(frames(), (std::vector<QByteArray>{Bytes({6, a, 9, 140, 138, 0, 0, 0}), Bytes({20, a, 9, 0, 0, 0, 0, 0}),
                                                 Bytes({0, a, 0, 0, 0, 0, 0, 0}), read(a, 402), read(a, 405)}));
    EXPECT_EQ(shown(), QStringList({"TxtIRNTC_007"}));
    // The unit took the reference with the channel's present signal.
    EXPECT_EQ(dialog.Text1->text(), QLatin1String("2700"));
    EXPECT_EQ(dialog.Text2->text(), QLatin1String("612345"));
    EXPECT_FALSE(dialog.measuring());

    // A unit that stops answering is reported.
    ctx.ui().clearShown();
    silence(0, ClassicSlot, 0);
    dialog.OKButton_Click();
    EXPECT_EQ(shown(), QStringList({"TxtIRNTC_007", "TxtMsg_006"}));
}

TEST_P(NtcTest, SecondGenerationReadsBothChannelsAndTheirTypes) {
    select(0, QuarelSlot);
    frmVyrnIRNTCCalib dialog(ctx);
    const int a = QuarelAddress;
    const std::vector<QByteArray> sent = frames();
    ASSERT_GE(sent.size(), 6u);
    // For each channel the type, the reference and the signal are read, channel 2 before channel
    // 3. Live readings follow and are left out of the comparison.
    EXPECT_EQ(std::vector<QByteArray>(sent.begin(), sent.begin() + 6),
              (std::vector<QByteArray>{read(a, 288), read(a, 290), read(a, 293), read(a, 304), read(a, 306), read(a, 309)}));
    EXPECT_EQ(dialog.Text1[1]->text(), QLatin1String("1000"));
    EXPECT_EQ(dialog.Text2[2]->text(), QLatin1String("530000"));
    // Mind the indexes: the text boxes, OKButton and Command1 count the sensors from 1, but the
    // type buttons in Command3 count from 0. Command3[1] therefore belongs to NTC2, as does
    // Text1[2].
    EXPECT_EQ(dialog.Command3[0]->text(), QLatin1String("PT1000"));
    EXPECT_EQ(dialog.Command3[1]->text(), QLatin1String("NTC640"));
    EXPECT_EQ(dialog.Text3[1]->text(), QLatin1String("1085"));
    EXPECT_EQ(dialog.Text4[2]->text(), QLatin1String("222222"));
    EXPECT_EQ(dialog.Text5[1]->text(), inLocale("0.00"));
    EXPECT_EQ(dialog.Text5[2]->text(), inLocale("25.00"));
    EXPECT_EQ(dialog.OKButton[1]->text(), ctx.text("Txt_Calibrate") + QLatin1String(" NTC1"));
    EXPECT_EQ(dialog.Command1[2]->text(), ctx.text("Txt_Default") + QLatin1String(" (NTC2)"));
    EXPECT_TRUE(dialog.measuring());
    EXPECT_FALSE(dialog.Command3[0]->isEnabled());

    // Esc stops the measurement first and closes the dialog the second time.
    dialog.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &esc);
    EXPECT_FALSE(dialog.measuring());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Command2->text(), ctx.text("Txt_Read"));
    QApplication::sendEvent(&dialog, &esc);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(NtcTest, SecondGenerationDefaultsWriteTheReferenceAndSignalOfTheChannel) {
    select(0, QuarelSlot);
    frmVyrnIRNTCCalib dialog(ctx);
    dialog.Command2_Click();
    sim.clearFrames();
    const int a = QuarelAddress;

    // Cancel still stores and reads the settings again.
    ctx.ui().queueAnswer(MsgResult::Cancel);
    dialog.Command1_Click(2);
    EXPECT_EQ(writes(), (std::vector<QByteArray>{Bytes({0, a, 0, 0, 0, 0, 0, 0})}));

    sim.clearFrames();
    dialog.Command1_Click(2);
    // Command 19 takes the cell number low byte first, so 50, 1 is 306 and 53, 1 is 309, followed
    // by the cell's four bytes. Zero removal on channel 3 carries the marker in byte 6, which the
    // classic module's frame leaves at 0. The store command comes last.
    EXPECT_EQ(writes(), (std::vector<QByteArray>{Bytes({19, a, 50, 1, 140, 138, 0, 0}), // 2700 ohms into 306
                                                 Bytes({19, a, 53, 1, 96, 61, 136, 0}), // 540 mV into 309
                                                 Bytes({20, a, 3, 0, 0, 0, M, 0}), Bytes({0, a, 0, 0, 0, 0, 0, 0})}));
    EXPECT_EQ(cell(0, QuarelSlot, 306), ReferenceBytes(2700));
    EXPECT_EQ(cell(0, QuarelSlot, 309), SignalBytes(540000));
    EXPECT_EQ(cell(0, QuarelSlot, 290), ReferenceBytes(1000)) << "NTC1 is left alone";
    EXPECT_EQ(dialog.Text1[2]->text(), QLatin1String("2700"));
    EXPECT_EQ(dialog.Text2[2]->text(), QLatin1String("540000"));
    // Two questions are expected because the log was not cleared after the cancelled try.
    EXPECT_EQ(shown(), QStringList({"frmQYRCal_001", "frmQYRCal_001"}));

    // A failed write is reported.
    ctx.ui().clearShown();
    silence(0, QuarelSlot, 0);
    dialog.Command1_Click(1);
    EXPECT_EQ(shown(), QStringList({"frmQYRCal_001", "TxtLink_HalfWay", "TxtMsg_006"}));
}

TEST_P(NtcTest, SecondGenerationCalibrationClearsTheZeroAndMeasuresAgain) {
    select(0, QuarelSlot);
    frmVyrnIRNTCCalib dialog(ctx);
    const int a = QuarelAddress;

    // Cancel at the question: the settings are stored and the measurement starts again.
    dialog.Command2_Click();
    sim.clearFrames();
    ctx.ui().queueAnswer(MsgResult::Cancel);
    dialog.OKButton_Click(1);
    EXPECT_EQ(writes(), (std::vector<QByteArray>{Bytes({0, a, 0, 0, 0, 0, 0, 0})}));
    EXPECT_TRUE(dialog.measuring());

    dialog.Command2_Click();
    sim.clearFrames();
    dialog.Text1[1]->setText("1100");
    dialog.OKButton_Click(1);
    const int ref = 1100 + 32768;
    EXPECT_EQ(writes(), (std::vector<QByteArray>{Bytes({6, a, 2, ref % 256, ref / 256, 0, 0, 0}),
                                                 Bytes({19, a, 41, 1, 0, 0, 0, 0}), // zero signal of NTC1 (297)
                                                 Bytes({20, a, 2, 0, 0, 0, M, 0}), Bytes({0, a, 0, 0, 0, 0, 0, 0})}));
    // The frame writes four plain zero bytes, yet the cell must end as the offset form of zero, 0,
    // 0, 128, 0. Do not expect the cell to match the bytes of that write.
    EXPECT_EQ(cell(0, QuarelSlot, 297), SignalBytes(0));
    EXPECT_EQ(dialog.Text1[1]->text(), QLatin1String("1100"));
    // The stored signal was 100000; calibration replaced it with the live signal of channel 2.
    EXPECT_EQ(dialog.Text2[1]->text(), QLatin1String("111111"));
    EXPECT_TRUE(dialog.measuring());
    EXPECT_TRUE(shown() == QStringList({"frmQYRCal_001", "frmQYRCal_001"}));
}

TEST_P(NtcTest, SecondGenerationTypeButtonTogglesTheSensorType) {
    select(0, QuarelSlot);
    // The type is read when the dialog opens, so the cell must be changed before the dialog is
    // built.
    sim.configure([](sim::SimModel& m) { m.setCell(0, QuarelSlot, 304, {7, 1, 0, 0}); });
    frmVyrnIRNTCCalib dialog(ctx);
    dialog.Command2_Click();
    sim.clearFrames();
    const int a = QuarelAddress;
    EXPECT_EQ(dialog.Command3[1]->text(), QLatin1String("PT1000"));
    dialog.Command3_Click(1);
    EXPECT_EQ(dialog.Command3[1]->text(), QLatin1String("NTC640"));
    dialog.Command3_Click(1);
    EXPECT_EQ(dialog.Command3[1]->text(), QLatin1String("PT1000"));
    // Written without the store command.
    EXPECT_EQ(writes(), (std::vector<QByteArray>{Bytes({16, a, 48, 1, 1, 0, 0, 0}), Bytes({16, a, 48, 1, 1, 1, 0, 0})}));
    EXPECT_EQ(dialog.Command3[0]->text(), QLatin1String("PT1000"));
    EXPECT_TRUE(shown().isEmpty());
}

} // namespace

// Without this the TEST_P bodies above would not run; it supplies the locales they are repeated
// for.
INSTANTIATE_TEST_SUITE_P(Locales, NtcTest, ::testing::ValuesIn(TestLocales), LocaleName);
