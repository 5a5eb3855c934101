// The divider dialogs against the simulated analyser: which cells and bytes each choice goes to, the
// caller's boxes, the conversion of the caller's calibration points when the unit changes, and the
// order of the checks and failures.
#include "ModuleDialogFixture.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/DividerDialogs.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/WindowReads.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <map>

using namespace tervo;
using namespace tervo::test;

namespace {

class DividerTest : public InEachLocale<ModuleDialogTest> {
protected:
    // Select the unit first, then build the caller with the boxes and labels a save may change.
    // The tests look these widgets up by object name, so a name must match exactly. The unit label
    // decides whether a later save converts the points.
    TestCaller& openCaller(const char* name, int device, int slot, const char* unitLabel = "ppm") {
        select(device, slot);
        TestCaller& owner = makeCaller(name, {"Text7", "Text8", "Text8a", "Text15", "Text11"});
        for (int p = 1; p <= 11; ++p) {
            // The window is the parent and owns the box, so nothing here deletes it.
            auto* box = new QLineEdit(&owner.window);
            box->setObjectName(ArrayName("txtStezenie", p));
        }
        owner.label("lblJedn(1)", QString::fromLatin1(unitLabel));
        owner.label("Label17", "Rounder1");
        return owner;
    }
    static QString point(const TestCaller& owner, int p) { return owner.text(ArrayName("txtStezenie", p)); }

    // The frames of one value written, stored and read back, without the read.
    static std::vector<QByteArray> wordWrite(int a, int cell, int offset, int value) {
        // Cell and value go out low byte first: 10000 becomes 16, 39 and cell 256 becomes 0, 1.
        // The offset picks the place inside the cell, 0 or 2 for its two words. The second frame,
        // command 0, stores the value; without it a power cycle would lose the change.
        return {Bytes({18, a, cell % 256, cell / 256, offset, value % 256, value / 256, 0}), Bytes({0, a, 0, 0, 0, 0, 0, 0})};
    }
    static std::vector<QByteArray> byteWrite(int a, int cell, int offset, int value) {
        // Command 16 changes one byte and leaves its neighbours alone, which matters in cell 256,
        // where unit and decimal point lie side by side. The value must fit in one byte, so a
        // decimal point of -1 is passed as 255.
        return {Bytes({16, a, cell % 256, cell / 256, offset, value, 0, 0}), Bytes({0, a, 0, 0, 0, 0, 0, 0})};
    }
    static std::vector<QByteArray> join(std::initializer_list<std::vector<QByteArray>> parts) {
        std::vector<QByteArray> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    // Choices by option index: divider, rounder, second rounder, decimal point, unit.
    static void choose(DividerDialog& d, int divider, int rounder, int rounder1, int decimals, int unit) {
        // The arguments are positions, not values. The positions used in this suite stand for
        // dividers 1, 10, 100, 1000, 10000 and rounders 1, 2, 5, 10, 50, 100, so divider 2 with
        // rounder 4 means 100 and 50.
        d.Option1[divider]->setChecked(true);
        d.Option2[rounder]->setChecked(true);
        d.Option4[rounder1]->setChecked(true);
        d.Option3[decimals]->setChecked(true);
        d.Option5[unit]->setChecked(true);
    }
};

TEST_P(DividerTest, FirstGenerationWritesEachChoiceIntoTheCellsOfTheUnitType) {
    // The same dialog serves a module and the analyser itself, and the opening window decides
    // where the divider and rounders go: cells 15 and 16, or 67 and 68. Unit and decimal point go
    // to cell 256 in both cases.
    struct Case {
        const char* caller;
        int device;
        int slot;
        int decimalsOption;
        int decimalsCode;
        int dividerCell;
        int roundersCell;
    } cases[] = {
        {WindowName::frmVyrnIR2ch, 0, ClassicSlot, 2, 1, 15, 16},
        {WindowName::frmDrupa, AnalyserDevice, 0, 0, 255, 67, 68}, // DP "-1" is stored as 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caller);
        TestCaller& owner = openCaller(c.caller, c.device, c.slot);
        // The address on the line holds the device in its upper four bits and the slot in the
        // lower four: device 0 leaves just the slot number.
        const int a = 16 * c.device + c.slot;
        diaDividerIR dialog(caller->context());
        dialog.show();
        choose(dialog, 2, 2, 4, c.decimalsOption, 0); // 100, 5, 50, DP, ppm
        dialog.OKButton_Click();

        EXPECT_TRUE(shown().isEmpty());
        // The order is fixed: divider, both rounders, unit, decimal point. A changed order would
        // still leave the right cells but would fail here, and it would change what a save broken
        // off half way has already written.
        EXPECT_EQ(writes(), join({wordWrite(a, c.dividerCell, 0, 100), wordWrite(a, c.roundersCell, 0, 5),
                                  wordWrite(a, c.roundersCell, 2, 50), byteWrite(a, 256, 2, 0),
                                  byteWrite(a, 256, 3, c.decimalsCode)}));
        // Both rounders share one cell, the first in bytes 0 and 1 and the second in bytes 2 and
        // 3, so writing the second must not clear the first.
        EXPECT_EQ(cell(c.device, c.slot, c.roundersCell), (sim::Cell{5, 0, 50, 0}));
        EXPECT_EQ(owner.text("Text7"), QLatin1String("100"));
        EXPECT_EQ(owner.text("Text8"), QLatin1String("5"));
        EXPECT_EQ(owner.text("Text8a"), QLatin1String("50"));
        EXPECT_EQ(owner.text("Text15"), QLatin1String("ppm"));
        // The box receives the stored code, so the option labelled "-1" shows up here as 255.
        EXPECT_EQ(owner.text("Text11"), QString::number(c.decimalsCode));
        EXPECT_EQ(state().Divider, 100);
        EXPECT_EQ(state().SecondRounder, 50);
        EXPECT_EQ(state().ChannelDecimals, c.decimalsCode);
        EXPECT_FALSE(dialog.isVisible());
        // A save talks to the unit on its own, so the live reading must stop before it and go on
        // afterwards.
        expectReadingPausedAndRestored();
    }
}

TEST_P(DividerTest, OpensWithTheStoredValuesSelected) {
    openCaller(WindowName::frmVyrnIR2ch, 0, ClassicSlot);
    // The state must be filled before the dialog is made, because the constructor picks the
    // options from it.
    state().Divider = 1000;
    state().Rounder = 10;
    state().SecondRounder = 100;
    state().ChannelDecimals = 255;
    state().ChannelUnit = 1;
    diaDividerIR dialog(caller->context());
    EXPECT_TRUE(dialog.Option1[3]->isChecked());
    // The divider 1000 is captioned as a share: 1000 / 10000 = 0.1%. The caption is expected with
    // a point in each locale the suite runs in.
    EXPECT_EQ(dialog.lblDivider[3]->text(), QLatin1String("0.1%"));
    EXPECT_TRUE(dialog.Option2[3]->isChecked());
    EXPECT_TRUE(dialog.Option4[5]->isChecked());
    // The stored code 255 has to find its way back to the option labelled "-1", the reverse of
    // what a save does.
    EXPECT_TRUE(dialog.Option3[0]->isChecked());
    EXPECT_EQ(dialog.Option3[0]->text(), QLatin1String("-1"));
    EXPECT_TRUE(dialog.Option5[1]->isChecked());
}

TEST_P(DividerTest, UnitChangeConvertsEveryCalibrationPoint) {
    // One percent is 10000 ppm: 3 becomes 30000 and 5000 becomes 0.5. Texts that are not numbers,
    // such as "gaz" or an empty box, pass through untouched. The label keeps its style, so "[%]"
    // turns into "[ppm]", and choosing the unit already shown must not multiply the points again.
    struct Case {
        const char* name;
        const char* caller;
        int slot;
        const char* labelBefore;
        int unitOption;
        const char* before[3];
        const char* after[3];
        const char* labelAfter;
    } cases[] = {
        {"percent to ppm", WindowName::frmVyrnIR2ch, ClassicSlot, "%", 0, {"3", "10", "gaz"}, {"30000", "100000", "gaz"}, "ppm"},
        {"ppm to percent", WindowName::frmVyrnIR2ch, ClassicSlot, "ppm", 1, {"5000", "0", ""}, {"0.5", "0", ""}, "%"},
        {"bracketed unit of the quarel window", WindowName::frmVyrnIR2ch_quarel, QuarelSlot, "[%]", 0,
         {"1.5", "2", "2.5"}, {"15000", "20000", "25000"}, "[ppm]"},
        {"same unit", WindowName::frmVyrnIR2ch, ClassicSlot, "ppm", 0, {"5000", "7", "8"}, {"5000", "7", "8"}, "ppm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCaller& owner = openCaller(c.caller, 0, c.slot, c.labelBefore);
        // Points 1, 2 and 11 carry the texts; the rest hold 1.
        for (int p = 1; p <= 11; ++p)
            owner.setText(ArrayName("txtStezenie", p), "1");
        // The first, second and last points are checked by name, so a loop that stops one short at
        // 11 is caught.
        const int at[3] = {1, 2, 11};
        for (int i = 0; i < 3; ++i)
            owner.setText(ArrayName("txtStezenie", at[i]), QString::fromLatin1(c.before[i]));
        // The base type holds either dialog, but the OK handler is called through the derived
        // type. The casts below are valid only because they test the same slot that chose the type
        // here.
        std::unique_ptr<DividerDialog> dialog;
        if (c.slot == QuarelSlot)
            dialog = std::make_unique<FrmDividerIR>(caller->context());
        else
            dialog = std::make_unique<diaDividerIR>(caller->context());
        choose(*dialog, 0, 0, 0, 1, c.unitOption);
        if (c.slot == QuarelSlot)
            static_cast<FrmDividerIR&>(*dialog).OKButton_Click();
        else
            static_cast<diaDividerIR&>(*dialog).OKButton_Click();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(point(owner, at[i]), inLocale(c.after[i])) << "point " << at[i];
        // Point 1 tells whether a conversion was due: its text changes in the three converting
        // rows and stays the same in the last one. Point 6 holds 1 and should then read 10000 or
        // 0.0001, written in the current locale.
        const bool converted = QLatin1String(c.before[0]) != QLatin1String(c.after[0]);
        const bool toPpm = c.unitOption == 0;
        EXPECT_EQ(point(owner, 6), inLocale(!converted ? "1" : toPpm ? "10000" : "0.0001"));
        EXPECT_EQ(owner.window.findChild<QLabel*>("lblJedn(1)")->text(), QLatin1String(c.labelAfter));
    }
}

TEST_P(DividerTest, MissingChoicesAreNamedInOrderAndNothingIsWritten) {
    openCaller(WindowName::frmVyrnIR2ch, 0, ClassicSlot);
    // Stored values no option offers: nothing is selected.
    state().Divider = 7;
    state().Rounder = 3;
    state().SecondRounder = 3;
    state().ChannelDecimals = 9;
    state().ChannelUnit = 5;
    diaDividerIR dialog(caller->context());
    dialog.show();
    // Entry i supplies the choice that message i asked for, so the next click gets one step
    // further. The array must keep the order in which the dialog checks: divider, rounder, second
    // rounder, decimal point, unit.
    const std::function<void()> next[] = {
        [&] { dialog.Option1[0]->setChecked(true); }, [&] { dialog.Option2[0]->setChecked(true); },
        [&] { dialog.Option4[0]->setChecked(true); }, [&] { dialog.Option3[1]->setChecked(true); },
        [&] { dialog.Option5[0]->setChecked(true); },
    };
    const char* keys[] = {"TxtDivIR_007", "TxtDivIR_008", "TxtDivIR_009", "TxtDivIR_010", "TxtDivIR_011"};
    for (int i = 0; i < 5; ++i) {
        // Clearing first leaves only the message of this click, which shows that one missing
        // choice is named at a time.
        ctx.ui().clearShown();
        dialog.OKButton_Click();
        EXPECT_EQ(shown(), QStringList({keys[i]}));
        // The checks come before any traffic, so a refused save sends no frame at all, not even a
        // read.
        EXPECT_TRUE(frames().empty());
        next[i]();
    }
}

TEST_P(DividerTest, FirstGenerationStopsAtTheFirstMismatch) {
    TestCaller& owner = openCaller(WindowName::frmVyrnIR2ch, 0, ClassicSlot);
    owner.setText("Text15", "keep");
    // Copies of the cells taken before the save; the test later compares the unit with them.
    const sim::Cell divider = cell(0, ClassicSlot, 15);
    const sim::Cell rounders = cell(0, ClassicSlot, 16);
    // The caller shows the divider and the rounder it read.
    const QString oldDivider = QString::number(divider[0] + 256 * divider[1]);
    const QString oldRounder = QString::number(rounders[0] + 256 * rounders[1]);
    // A reference to the values the caller has read, not a copy, so the checks at the end see what
    // the save left in them.
    IrModuleState& reads = UnitReads<IrModuleState>(caller->context());
    reads.Divider = divider[0] + 256 * divider[1];
    reads.Rounder = rounders[0] + 256 * rounders[1];
    owner.setText("Text7", oldDivider);
    owner.setText("Text8", oldRounder);
    diaDividerIR dialog(caller->context());
    dialog.show();
    choose(dialog, 1, 1, 1, 1, 1);
    // The read-back of the rounder (the second read) answers another value.
    sim.addStandingFault({.kind = sim::FaultKind::WrongEcho, .frames = 1, .command = 17, .byteIndex = 1,
                          .device = 0, .slot = ClassicSlot, .after = 1});
    dialog.OKButton_Click();
    EXPECT_EQ(shown(), QStringList({"TxtMsg_006"}));
    // The save stops there: the rounder and the divider go back as the caller read them, and are stored.
    EXPECT_EQ(writes(), join({wordWrite(ClassicAddress, 15, 0, 10), wordWrite(ClassicAddress, 16, 0, 2),
                              {Bytes({18, ClassicAddress, 16, 0, 0, rounders[0], rounders[1], 0})},
                              wordWrite(ClassicAddress, 15, 0, divider[0] + 256 * divider[1])}));
    // Restarting the unit drops what was written but not stored, so the comparison below proves
    // that the old values are stored again and not merely written.
    sim.powerCycle(0);
    EXPECT_EQ(cell(0, ClassicSlot, 15), divider);
    EXPECT_EQ(cell(0, ClassicSlot, 16), rounders);
    // What shows them shows them as the unit holds them again.
    EXPECT_EQ(owner.text("Text7"), oldDivider);
    EXPECT_EQ(owner.text("Text8"), oldRounder);
    EXPECT_EQ(reads.Divider, divider[0] + 256 * divider[1]);
    EXPECT_EQ(reads.Rounder, rounders[0] + 256 * rounders[1]);
    // The unit comes after the failed step, so its box must still hold its old text. The dialog
    // stays open for another try.
    EXPECT_EQ(owner.text("Text15"), QLatin1String("keep"));
    EXPECT_TRUE(dialog.isVisible());
    expectReadingPausedAndRestored();
}

TEST_P(DividerTest, SecondGenerationAsksAndWritesTheRoundersOfTheOfferedSubranges) {
    // With no subranges the dialog is narrow and asks for the three common values only; with two
    // it widens for two more frames of rounders. Widths are in twips and are checked as a minimum.
    struct Case {
        int subranges;
        int widthTw;
    } cases[] = {{0, 6780}, {2, 9240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subranges);
        TestCaller& owner = openCaller(WindowName::frmVyrnIR2ch_quarel, 0, QuarelSlot);
        // Set before the dialog is built, since the frames and the selected options follow from
        // these values. The stored 3 on subrange 2 matters only when that subrange is offered:
        // with none, the save must not ask for it.
        state().SubrangeCount = c.subranges;
        state().SelectedRange = c.subranges > 0 ? 1 : 0;
        state().Subrange1Rounder = 5;
        state().Subrange2Rounder = 3; // no option: a choice is needed
        ctx.ui().clearShown();
        FrmDividerIR dialog(caller->context());
        dialog.show();
        EXPECT_GE(dialog.width(), Twips(c.widthTw));
        EXPECT_EQ(dialog.Frame6->isHidden(), c.subranges < 1);
        EXPECT_EQ(dialog.Frame7->isHidden(), c.subranges < 2);
        EXPECT_TRUE(dialog.Option22[2]->isChecked());
        choose(dialog, 4, 0, 5, 3, 0); // 10000, 1, 100, DP 2, ppm
        if (c.subranges == 2) {
            // A missing subrange rounder is reported before the question is asked, so a user never
            // confirms an incomplete set.
            dialog.OKButton_Click();
            EXPECT_EQ(shown(), QStringList({"TxtMsg_p_009"}));
            dialog.Option33[3]->setChecked(true);
            ctx.ui().clearShown();
        }
        // No at the question writes nothing.
        ctx.ui().queueAnswer(MsgResult::No);
        dialog.OKButton_Click();
        EXPECT_EQ(shown(), QStringList({"TxtMsg_p_012"}));
        EXPECT_TRUE(frames().empty());

        ctx.ui().clearShown();
        dialog.OKButton_Click();
        const int a = QuarelAddress;
        // The subrange rounders come after the common rounders and before unit and decimal point.
        // Each is byte 1 of its own cell, 66 or 67, so a byte write is used and the rest of the
        // cell survives.
        std::vector<QByteArray> expected =
            join({wordWrite(a, 15, 0, 10000), wordWrite(a, 16, 0, 1), wordWrite(a, 16, 2, 100)});
        if (c.subranges == 2)
            expected = join({expected, byteWrite(a, 66, 1, 5), byteWrite(a, 67, 1, 10)});
        expected = join({expected, byteWrite(a, 256, 2, 0), byteWrite(a, 256, 3, 2)});
        EXPECT_EQ(writes(), expected);
        EXPECT_EQ(shown(), QStringList({"TxtMsg_p_012", "TxtMsg_p_014"}));
        // On subrange 1 the caller's rounder box shows the subrange's rounder.
        EXPECT_EQ(owner.text("Text8"), QLatin1String(c.subranges == 2 ? "5" : "1"));
        // The box for the second rounder has no meaning while a subrange is active, so it is
        // hidden; with no subranges it stays visible.
        EXPECT_EQ(owner.window.findChild<QWidget*>("Text8a")->isHidden(), c.subranges == 2);
        EXPECT_FALSE(dialog.isVisible());
        expectReadingPausedAndRestored();
    }
}

TEST_P(DividerTest, SecondGenerationStoppedHalfWayShowsWhatTheModuleHolds) {
    // On subrange 1 the user picks other values everywhere, the other unit among them; the write of the
    // decimal point goes unanswered. Every cell written goes back, and what shows them with it: the
    // caller's boxes, its calibration points converted to the new unit and back, and the window's reads.
    TestCaller& owner = openCaller(WindowName::frmVyrnIR2ch_quarel, 0, QuarelSlot);
    const int cells[] = {15, 16, IrCell::Subrange1, IrCell::Subrange2, IrCell::Descriptor};
    // Snapshot of the five cells a save touches, taken before anything is sent, as the measure for
    // the restored state.
    std::map<int, sim::Cell> before;
    for (const int c : cells)
        before[c] = cell(0, QuarelSlot, c);
    IrModuleState& reads = UnitReads<IrModuleState>(caller->context());
    reads.SubrangeCount = 2;
    reads.SelectedRange = 1;
    // The reads are filled from the module's own cells, as if the window had just loaded them.
    // Restoring works from what was read, so invented values here would be written back and fail
    // the comparison.
    reads.Divider = DecodeDivider(before[15]);
    reads.Rounder = DecodeU16(before[16]);
    reads.SecondRounder = DecodeU16(before[16], 2);
    reads.Subrange1Rounder = before[IrCell::Subrange1][1];
    reads.Subrange2Rounder = before[IrCell::Subrange2][1];
    // Any code other than 1 is taken as 0, which makes 1 - ChannelUnit below a valid option
    // position.
    reads.ChannelUnit = before[IrCell::Descriptor][2] == 1 ? 1 : 0;
    reads.ChannelDecimals = before[IrCell::Descriptor][3];
    // A copy, unlike the reference above: it must not follow the changes the save makes.
    const IrModuleState held = reads;
    // Text8 shows the rounder of subrange 1, not the common one, because that subrange is
    // selected. The point "2" turns into 20000 or 0.0002 and has to come back as "2", so the way
    // back must use the inverse factor.
    const std::map<QString, QString> shownBefore{
        {"Text7", QString::number(DecodeU16(before[15]))}, {"Text8", QString::number(held.Subrange1Rounder)},
        {"Text15", ChannelUnitText(held.ChannelUnit)},     {"Text11", QString::number(held.ChannelDecimals)},
        {"lblJedn(1)", ChannelUnitText(held.ChannelUnit)}, {"txtStezenie(1)", "2"}};
    for (const auto& [box, text] : shownBefore)
        owner.window.findChild<QObject*>(box)->setProperty("text", text);

    FrmDividerIR dialog(caller->context());
    dialog.show();
    // The first choice of each frame that differs from what the module holds.
    const auto other = [](const auto& values, int now) {
        return int(std::find_if(values.begin(), values.end(), [now](int v) { return v != now; }) - values.begin());
    };
    choose(dialog, other(DividerDialog::DividerValues(), held.Divider), other(RounderChoices(), held.Rounder),
           other(RounderChoices(), held.SecondRounder), other(DividerDialog::DecimalsCodes(), held.ChannelDecimals),
           1 - held.ChannelUnit);
    dialog.Option22[size_t(other(RounderChoices(), held.Subrange1Rounder))]->setChecked(true);
    dialog.Option33[size_t(other(RounderChoices(), held.Subrange2Rounder))]->setChecked(true);
    // The byte writes are the two subrange rounders, the unit and the decimal point.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 16, .device = 0,
                          .slot = QuarelSlot, .after = 3});
    dialog.OKButton_Click();
    // Here the unit could be put back, so only the failure follows the question. The message about
    // a half-finished save must not appear.
    EXPECT_EQ(shown(), QStringList({"TxtMsg_p_012", "TxtMsg_p_015"}));
    sim.powerCycle(0);
    // Checked after a restart, so a value that was put back but not stored would show up as a
    // difference.
    for (const int c : cells)
        EXPECT_EQ(cell(0, QuarelSlot, c), before[c]) << "cell " << c;
    for (const auto& [box, text] : shownBefore)
        EXPECT_EQ(owner.text(box), text) << box.toStdString();
    EXPECT_EQ(reads.Divider, held.Divider);
    EXPECT_EQ(reads.Rounder, held.Rounder);
    EXPECT_EQ(reads.SecondRounder, held.SecondRounder);
    EXPECT_EQ(reads.Subrange1Rounder, held.Subrange1Rounder);
    EXPECT_EQ(reads.Subrange2Rounder, held.Subrange2Rounder);
    EXPECT_EQ(reads.ChannelUnit, held.ChannelUnit);
    EXPECT_EQ(reads.ChannelDecimals, held.ChannelDecimals);
}

// The counterpart of the test above: the link stays dead, so the divider already stored cannot be
// taken back. The user is told that the save ended half way, and then that it failed.
TEST_P(DividerTest, SecondGenerationReportsAFailedWrite) {
    TestCaller& owner = openCaller(WindowName::frmVyrnIR2ch_quarel, 0, QuarelSlot);
    owner.setText("Text11", "keep");
    FrmDividerIR dialog(caller->context());
    dialog.show();
    choose(dialog, 0, 0, 0, 1, 0);
    silence(0, QuarelSlot, 4); // the divider is written, stored and read back; then nothing answers
    dialog.OKButton_Click();
    EXPECT_EQ(shown(), QStringList({"TxtMsg_p_012", "TxtLink_HalfWay", "TxtMsg_p_015"}));
    // The box shows the new divider, 1, because the module holds it now. The decimal point was
    // never written, so its box keeps the old text. Showing the old divider would hide a change
    // that did take place.
    EXPECT_EQ(owner.text("Text7"), QLatin1String("1"));
    EXPECT_EQ(owner.text("Text11"), QLatin1String("keep"));
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace

// Without this line the TEST_P bodies above would have no parameters to run with. Each test runs
// once per entry of TestLocales, and LocaleName supplies the part of the test name that tells
// which locale failed.
INSTANTIATE_TEST_SUITE_P(Locales, DividerTest, ::testing::ValuesIn(TestLocales), LocaleName);
