// The zero-shift dialogs against the simulated analyser: which form of the zero gas each firmware
// gets, the limits, the caller's boxes, and failures.
#include "ModuleDialogFixture.h"
#include "core/WindowNames.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/ZeroShiftDialogs.h"

#include <QLabel>
#include <QLineEdit>

using namespace tervo;
using namespace tervo::test;

namespace {

// Runs the save path of diaZeroShiftIR and frmZeroShift from loaded state to module cells and back
// to the calling window. A test picks the unit and firmware through open, fills state(), shows the
// dialog, types into Text1 (zero shift) and Text2 (zero gas), and calls OKButton_Click. The
// outcome is read from the recorded frames, the message keys, the caller's boxes and whether the
// dialog is still visible. State has to be filled before the dialog is shown, because the zero gas
// text and its range label are worked out at load.
class ZeroShiftTest : public InEachLocale<ModuleDialogTest> {
protected:
    // The caller with the boxes the dialogs fill; the unit at device and slot with its firmware.
    TestCaller& open(const char* callerName, int device, int slot, std::array<uint16_t, 3> version) {
        // The unit is selected and its firmware version stored before a test creates the dialog,
        // since that version decides how the first-generation dialog scales the zero gas.
        select(device, slot);
        ls().UnitVersionNumbers[device][slot] = version;
        TestCaller& owner = makeCaller(callerName, {"txtZeroShift", "txtZeroGas"});
        owner.label("Label16", "");
        return owner;
    }
    // Looks the label up in the window made by the latest open, so a loop that opens a caller for
    // each case reads the current one.
    QString label16() const { return caller->window.findChild<QLabel*>("Label16")->text(); }

    // [18, A, cell, 0, 0, low, high, 0] then the read of the cell: a word write without the store.
    static std::vector<QByteArray> wordWriteAndRead(int address, int cell, int value) {
        // Cell number and value are both split low byte first. Cell 264 becomes 8, 1 and the value
        // 2500 becomes 196, 9, because 9 x 256 + 196 = 2500.
        return {Bytes({18, address, cell % 256, cell / 256, 0, value % 256, value / 256, 0}),
                Bytes({17, address, cell % 256, cell / 256, 0, 0, 0, 0})};
    }
    // The caller here read nothing of the unit: the dialog reads both cells first, so that a save that
    // stops half-way can put them back; then each is written and read.
    static std::vector<QByteArray> bothWrites(int address, int zeroShift, int zeroGas) {
        // Gives six frames in a fixed order: read 60, read 264, write and read 60, write and read
        // 264. The fault tests count on this order when they choose which frame fails.
        std::vector<QByteArray> f{Bytes({17, address, 60, 0, 0, 0, 0, 0}), Bytes({17, address, 264 % 256, 264 / 256, 0, 0, 0, 0})};
        for (const int cell : {60, 264}) {
            for (const QByteArray& g : wordWriteAndRead(address, cell, cell == 60 ? zeroShift : zeroGas))
                f.push_back(g);
        }
        return f;
    }
};

// One row sets the firmware and channel settings, then gives what the dialog shows at load, what
// is typed, and what must reach the module and the caller. The loaded zero gas is 120 in every
// row, so shownZeroGas differs only through the scaling and the format.
struct FirstGenerationCase {
    const char* name;
    std::array<uint16_t, 3> version;
    int unit;
    int decimals;
    int divider;
    const char* resultFormat; // nullptr: the caller has none
    const char* shownZeroGas; // Text2 at load
    const char* rangeLabel;   // Label4 at load
    const char* typedZeroGas;
    QStringList messages;
    int written; // the zero gas written into cell 264
    const char* callerZeroGas;
};

TEST_P(ZeroShiftTest, FirstGenerationWritesTheZeroGasInTheFormOfTheFirmware) {
    // From firmware 20.1 the unit decides the form and the decimal point is ignored: ppm is stored
    // as typed, percent is multiplied by 10000, so 0.25 becomes 2500 and the loaded 120 shows as
    // 0.01. Older firmware scales by the decimal point: with one decimal 120 shows as 12.0 and
    // 12.5 is stored as 125. There the divider lowers the upper limit, from 3000 to 300 at a
    // divider of 10.
    const FirstGenerationCase cases[] = {
        {"newer firmware, ppm", {20, 1, 0}, 0, 0, 1, nullptr, "120", "(0..30000ppm)", "250", {}, 250, "250"},
        {"21.0 counts as newer", {21, 0, 0}, 0, 2, 1, nullptr, "120", "(0..30000ppm)", "250", {}, 250, "250"},
        {"newer firmware, percent", {20, 1, 0}, 1, 2, 1, "0.00", "0.01", "(0..3%)", "0.25", {}, 2500, "0.25"},
        {"older firmware, scaled by the decimal point", {20, 0, 0}, 0, 1, 1, "0.0", "12.0", "(0..3000ppm)", "12.5",
         {}, 125, "12.5"},
        {"older firmware, out of range: 32768", {2, 3, 0}, 0, 1, 10, nullptr, "12.0", "(0..300ppm)", "400",
         {"TxtMsg_065"}, 32768, "3276.8"},
    };
    for (const FirstGenerationCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestCaller& owner = open(WindowName::frmVyrnIR2ch, 0, ClassicSlot, c.version);
        if (c.resultFormat != nullptr)
            owner.window.setProperty("strResultFormat", QString::fromLatin1(c.resultFormat));
        // Starts each row from default state, because the saved values of the previous row would
        // otherwise carry over.
        state() = IrModuleState{};
        state().ZeroShift = 7;
        state().ZeroGas = 120;
        state().ChannelUnit = c.unit;
        state().ChannelDecimals = c.decimals;
        state().Divider = c.divider;
        state().ChannelRange = 400;
        ctx.ui().clearShown();
        diaZeroShiftIR dialog(ctx);
        dialog.show();
        EXPECT_EQ(dialog.Text1->text(), QLatin1String("7"));
        EXPECT_EQ(dialog.Text2->text(), inLocale(c.shownZeroGas));
        EXPECT_EQ(dialog.Label4->text(), QLatin1String(c.rangeLabel));
        dialog.Text1->setText("100");
        // The typed text keeps its decimal point in each locale, while the expected texts go
        // through inLocale. The dialog therefore has to accept a point whatever the locale's own
        // separator is.
        dialog.Text2->setText(QString::fromLatin1(c.typedZeroGas));
        dialog.OKButton_Click();

        // In the out-of-range row the message does not stop the save: 32768 is still written, and
        // the caller gets it scaled by one decimal as 3276.8.
        EXPECT_EQ(shown(), c.messages);
        EXPECT_EQ(frames(), bothWrites(ClassicAddress, 100, c.written)) << "no store command follows";
        // Rebuilds the word from the low and high byte of the cell, so the stored value is checked
        // as well as the frames sent.
        EXPECT_EQ(cell(0, ClassicSlot, 264)[0] + 256 * cell(0, ClassicSlot, 264)[1], c.written);
        EXPECT_EQ(state().ZeroGas, c.written);
        EXPECT_EQ(owner.text("txtZeroShift"), QLatin1String("100"));
        EXPECT_EQ(owner.text("txtZeroGas"), inLocale(c.callerZeroGas));
        EXPECT_EQ(label16(), inLocale("(80.0ppm)")); // 100 x 400 / 500
        EXPECT_FALSE(dialog.isVisible());
        expectReadingPausedAndRestored();
    }
}

// Here the message does stop the save, unlike the out-of-range row for older firmware. Both a
// number outside the limits and text that is no number are refused.
TEST_P(ZeroShiftTest, FirstGenerationRefusesValuesOutsideTheLimitsBeforeWriting) {
    struct Case {
        const char* zeroShift;
        const char* zeroGas;
        QStringList messages;
    } cases[] = {
        {"4001", "0", {"TxtMsg_065"}},
        {"-1", "0", {"TxtMsg_065"}},
        {"abc", "0", {"TxtMsg_065"}},
        {"10", "30001", {"TxtMsg_065"}}, // newer firmware, ppm
        {"10", "-1", {"TxtMsg_065"}},
    };
    TestCaller& owner = open(WindowName::frmVyrnIR2ch, 0, ClassicSlot, {20, 1, 0});
    // The marker differs from 4000, so the check after the accepted save passes only if the dialog
    // has filled the box.
    owner.setText("txtZeroShift", "keep");
    state().ChannelUnit = 0;
    diaZeroShiftIR dialog(ctx);
    dialog.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zeroShift);
        ctx.ui().clearShown();
        dialog.Text1->setText(QString::fromLatin1(c.zeroShift));
        dialog.Text2->setText(QString::fromLatin1(c.zeroGas));
        dialog.OKButton_Click();
        EXPECT_EQ(shown(), c.messages);
        // Not even the two opening reads may go out, so the limits are checked before any traffic
        // starts.
        EXPECT_TRUE(frames().empty());
        // A refusal leaves the dialog open, which lets one dialog serve all the rows.
        EXPECT_TRUE(dialog.isVisible());
    }
    // 4000 is the highest zero shift taken.
    ctx.ui().clearShown();
    dialog.Text1->setText("4000");
    dialog.Text2->setText("0");
    dialog.OKButton_Click();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(owner.text("txtZeroShift"), QLatin1String("4000"));
    EXPECT_FALSE(dialog.isVisible());
}

// The typed 10 and 0 are within the limits used elsewhere, so it is the decimal point of 255 that
// blocks the save. Two messages are expected in order, the one about the decimal point first.
TEST_P(ZeroShiftTest, StandaloneAnalyserWithUnsetDecimalPointWritesNothing) {
    open(WindowName::frmDrupa, AnalyserDevice, 0, {1, 2, 0});
    state().ChannelDecimals = 255;
    diaZeroShiftIR dialog(ctx);
    dialog.show();
    dialog.Text1->setText("10");
    dialog.Text2->setText("0");
    dialog.OKButton_Click();
    EXPECT_EQ(shown(), QStringList({"DP IR != 255", "TxtMsg_065"}));
    EXPECT_TRUE(frames().empty());
    EXPECT_TRUE(dialog.isVisible());
}

TEST_P(ZeroShiftTest, TcdCallerEditsTheZeroShiftAloneAndGetsTheZeroGasBackAsLoaded) {
    TestCaller& owner = open(WindowName::frmTCD, AnalyserDevice, 0, {1, 2, 0});
    owner.window.setProperty("strResultFormat", QStringLiteral("0"));
    state().ZeroGas = 50;
    state().ChannelDecimals = 0;
    state().ChannelRange = 0;
    diaZeroShiftIR dialog(ctx);
    dialog.show();
    // The zero gas box and its labels are hidden for this caller, so the user cannot change the
    // value.
    EXPECT_TRUE(dialog.Text2->isHidden());
    EXPECT_TRUE(dialog.Label4->isHidden());
    EXPECT_TRUE(dialog.Label5->isHidden());
    dialog.Text1->setText("0");
    dialog.OKButton_Click();
    // Cell 264 is still written although its box is hidden, and it receives the loaded 50
    // unchanged.
    EXPECT_EQ(frames(), bothWrites(AnalyserAddress, 0, 50));
    EXPECT_EQ(owner.text("txtZeroGas"), QLatin1String("50"));
    // Zero shift and step both 0: the label cannot be computed.
    EXPECT_EQ(label16(), QLatin1String("---"));
}

// The unit stays silent after the fault, so the zero shift already written cannot be put back.
// That is why TxtLink_HalfWay comes before TxtMsg_006 and why the caller shows the new zero shift
// of 100 but keeps its old zero gas text.
TEST_P(ZeroShiftTest, FailedWriteIsReportedAndTheDialogStaysOpen) {
    TestCaller& owner = open(WindowName::frmVyrnIR2ch, 0, ClassicSlot, {20, 1, 0});
    owner.setText("txtZeroGas", "keep");
    diaZeroShiftIR dialog(ctx);
    dialog.show();
    // The two cells read first, the zero shift written and read back, then the unit is silent.
    silence(0, ClassicSlot, 2 + 2);
    dialog.Text1->setText("100");
    dialog.Text2->setText("5");
    dialog.OKButton_Click();
    EXPECT_EQ(shown(), QStringList({"TxtLink_HalfWay", "TxtMsg_006"}));
    EXPECT_EQ(owner.text("txtZeroShift"), QLatin1String("100"));
    EXPECT_EQ(owner.text("txtZeroGas"), QLatin1String("keep"));
    EXPECT_TRUE(dialog.isVisible());
    expectReadingPausedAndRestored();

    // Close writes nothing.
    sim.clearFaults();
    // Drops the frames of the failed save, so the empty check below sees only what closing the
    // dialog sends.
    sim.clearFrames();
    dialog.CancelButton_Click();
    EXPECT_TRUE(frames().empty());
    EXPECT_FALSE(dialog.isVisible());
}

// A save whose zero-gas write goes unanswered (the module answers again at once): the zero shift written
// before it goes back, and the caller's zero-shift box and label and the window's reads show the zero
// shift the module holds, as a power cycle shows.
TEST_P(ZeroShiftTest, StoppedHalfWayTheCallerShowsWhatTheModuleHolds) {
    struct Case {
        const char* name;
        const char* caller;
        int slot;
        bool second;
    } cases[] = {{"first generation", WindowName::frmVyrnIR2ch, ClassicSlot, false},
                 {"second generation", WindowName::frmVyrnIR2ch_quarel, QuarelSlot, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCaller& owner = open(c.caller, 0, c.slot, {20, 1, 0});
        // The last two bytes of each cell are markers. A word write carries only the first two, so
        // the markers must survive both the save and the restoring write.
        sim.setCell(0, c.slot, 60, {7, 0, 0x11, 0x22});
        sim.setCell(0, c.slot, 264, {120, 0, 0x33, 0x44});
        state() = IrModuleState{};
        state().ZeroShift = 7;
        state().ZeroGas = 120;
        state().ChannelRange = 400;
        state().ModuleMajorVersion = 2;
        // The label value is zero shift x range / (zero shift + range), here 7 x 400 / 407, or
        // about 6.9.
        const QString label = ZeroShiftLabelText(7, 400);
        owner.setText("txtZeroShift", "7");
        owner.setText("txtZeroGas", "120");
        caller->window.findChild<QLabel*>("Label16")->setText(label);
        // The parameter is generic because the two dialogs are separate types that offer the same
        // boxes and the same OK handler.
        const auto save = [&](auto& dialog) {
            dialog.show();
            dialog.Text1->setText("100");
            dialog.Text2->setText("5");
            // The second word write, the zero gas's, and its second attempt.
            sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 18, .device = 0,
                                  .slot = c.slot, .after = 1});
            dialog.OKButton_Click();
            // The fault is lifted inside the helper so that it cannot reach the next case.
            sim.clearFaults();
            EXPECT_TRUE(dialog.isVisible());
        };
        if (c.second) {
            frmZeroShift dialog(caller->context());
            save(dialog);
        } else {
            diaZeroShiftIR dialog(caller->context());
            save(dialog);
        }
        // TxtLink_HalfWay is absent here: the module answers again in time for the restoring
        // write, so nothing is left half saved.
        EXPECT_EQ(shown(), QStringList({"TxtMsg_006"}));
        // The cells are compared after a restart, so the check covers the values the module comes
        // back with.
        sim.powerCycle(0);
        EXPECT_EQ(cell(0, c.slot, 60), (sim::Cell{7, 0, 0x11, 0x22}));
        EXPECT_EQ(cell(0, c.slot, 264), (sim::Cell{120, 0, 0x33, 0x44}));
        EXPECT_EQ(owner.text("txtZeroShift"), QLatin1String("7"));
        EXPECT_EQ(label16(), label);
        EXPECT_EQ(owner.text("txtZeroGas"), QLatin1String("120"));
        EXPECT_EQ(state().ZeroShift, 7);
        EXPECT_EQ(state().ZeroGas, 120);
        ctx.ui().clearShown();
    }
}

// The form follows ModuleMajorVersion, as the unit's firmware is the same in all rows. Version 2
// takes whole ppm up to 30000 and ignores the decimal point and the unit. Version 1 scales by the
// decimal point and limits the stored value to 400: with one decimal 40 is stored as 400 and
// accepted, while 40.1 would be 401 and is refused.
TEST_P(ZeroShiftTest, SecondGenerationWritesByModuleVersionThroughRawFrames) {
    struct Case {
        const char* name;
        int major;
        int decimals;
        const char* shownZeroGas;
        const char* unitLabel;
        const char* typedZeroGas;
        bool refused;
        int written;
        const char* callerZeroGas;
    } cases[] = {
        {"whole ppm", 2, 1, "40", "ppm", "30000", false, 30000, "30000"},
        {"whole ppm, too high", 2, 1, "40", "ppm", "30001", true, 0, nullptr},
        {"scaled", 1, 1, "4", "%", "40", false, 400, "40"},
        {"scaled, over 400 as stored", 1, 1, "4", "%", "40.1", true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCaller& owner = open(WindowName::frmVyrnIR2ch_quarel, 0, QuarelSlot, {2, 0, 0});
        state().ModuleMajorVersion = c.major;
        state().ChannelDecimals = c.decimals;
        state().ChannelUnit = 1;
        state().ZeroGas = 40;
        state().ChannelRange = 100;
        ctx.ui().clearShown();
        frmZeroShift dialog(ctx);
        dialog.show();
        EXPECT_EQ(dialog.Text2->text(), QLatin1String(c.shownZeroGas));
        EXPECT_EQ(dialog.Label4->text(), QLatin1String(c.unitLabel));
        dialog.Text1->setText("300");
        dialog.Text2->setText(QString::fromLatin1(c.typedZeroGas));
        dialog.OKButton_Click();
        if (c.refused) {
            // Asserts the count first, because the next lines index the first message.
            ASSERT_EQ(ctx.ui().shown().size(), 1);
            EXPECT_EQ(ctx.ui().shown()[0].textKey, QLatin1String("TxtMsg_p_096"));
            EXPECT_EQ(ctx.ui().shown()[0].titleKey, QLatin1String("TxtMsg_p_097"));
            EXPECT_TRUE(frames().empty());
            EXPECT_TRUE(dialog.isVisible());
            // Refused rows have no written value or caller text to compare, so the checks of a
            // successful save are skipped.
            continue;
        }
        EXPECT_TRUE(shown().isEmpty());
        EXPECT_EQ(frames(), bothWrites(QuarelAddress, 300, c.written));
        EXPECT_EQ(owner.text("txtZeroShift"), QLatin1String("300"));
        EXPECT_EQ(owner.text("txtZeroGas"), QLatin1String(c.callerZeroGas));
        // 300 x 100 / (300 + 100) = 75. The divisor is the sum of zero shift and range, just as
        // 100 + 400 gives the 500 in the first-generation test.
        EXPECT_EQ(label16(), inLocale("(75.0ppm)"));
        EXPECT_FALSE(dialog.isVisible());
        expectReadingPausedAndRestored();
    }
}

// An answered write is not enough for success: the value read back must match the one sent. Only
// one answer is falsified, so the later exchanges work and TxtMsg_006 is the only message.
TEST_P(ZeroShiftTest, SecondGenerationReportsAMismatch) {
    open(WindowName::frmVyrnIR2ch_quarel, 0, QuarelSlot, {2, 0, 0});
    state().ModuleMajorVersion = 2;
    frmZeroShift dialog(ctx);
    dialog.show();
    // The read-back of the zero shift (after the two cells read first) answers another value.
    sim.addStandingFault({.kind = sim::FaultKind::WrongEcho, .frames = 1, .command = 17, .byteIndex = 1,
                          .device = 0, .slot = QuarelSlot, .after = 2});
    dialog.Text1->setText("300");
    dialog.Text2->setText("10");
    dialog.OKButton_Click();
    EXPECT_EQ(shown(), QStringList({"TxtMsg_006"}));
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace

// Runs each test once per entry of TestLocales, which exercises the number texts with each
// locale's separator.
INSTANTIATE_TEST_SUITE_P(Locales, ZeroShiftTest, ::testing::ValuesIn(TestLocales), LocaleName);
