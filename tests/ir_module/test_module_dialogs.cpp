// The module dialogs of range, gas type, averaging times and serial number against the simulated
// analyser (ModuleDialogFixture.h).
#include "ModuleDialogFixture.h"
#include "core/CallerProtocol.h"
#include "core/CoreState.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/AveragingDialogs.h"
#include "ir_module/GasTypeDialogs.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/RangeDialogs.h"
#include "ir_module/frmSerialIR.h"
#include "link/FrameLog.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <array>

using namespace tervo;
using namespace tervo::test;

namespace {

// ---- Range dialogs ----

struct FirstRangeCase {
    // The window the dialog is opened from. It goes to makeCaller, and the dialog then gets it
    // through the context of that caller.
    const char* caller;
    int device;
    int slot;
    // Index into the dialog's Option1 array of the range to choose.
    int option;
    const char* caption;
    // Range number that goes to the unit, to ChannelRange and into Text4 of the caller. It can
    // exceed one byte: 586 does.
    int step;
    // Cell the range is written to and read back from: 14 for the first unit, 66 for the analyser.
    int cell;
};

// The tests of ModuleDialogTest run in an English and a comma locale.
class ModuleDialogs : public InEachLocale<ModuleDialogTest> {};

// Each case chooses a range, saves it and then compares four places that must agree: the frames on
// the line, the shared state, the caller's boxes and the closed dialog.
TEST_P(ModuleDialogs, FirstGenerationRangeWritesTheStepIntoTheCellOfTheUnitType) {
    const FirstRangeCase cases[] = {
        {WindowName::frmVyrnIR2ch, 0, ClassicSlot, 3, "2000ppm", 8, 14},
        {WindowName::frmDrupa, AnalyserDevice, 0, 11, "15%", 586, 66},
    };
    for (const FirstRangeCase& c : cases) {
        SCOPED_TRACE(c.caller);
        select(c.device, c.slot);
        // The address byte of a frame holds the device in its upper four bits and the slot in the
        // lower four, so slot 0 of device 0 has address 0.
        const int address = 16 * c.device + c.slot;
        // makeCaller has to run before the dialog is built, because the dialog is constructed from
        // the context of the current caller.
        TestCaller& owner = makeCaller(c.caller, {"Text4", "Text5"});
        state().ChannelRange = 4000;
        diaZakresIR dialog(caller->context());
        dialog.show();
        // The analyser offers sixteen ranges and the other unit fifteen. ChannelRange 4000 must
        // preselect the last one offered, which is index 15 or 14.
        const bool sixteen = c.device == AnalyserDevice;
        EXPECT_EQ(dialog.Option1[15]->isHidden(), !sixteen);
        EXPECT_TRUE(dialog.Option1[sixteen ? 15 : 14]->isChecked());
        EXPECT_EQ(dialog.Option1[c.option]->text(), QLatin1String(c.caption));
        dialog.Option1[c.option]->setChecked(true);
        dialog.Command1_Click();

        // The range travels as two bytes, low byte first: 586 becomes 74 and 2, since 2 * 256 + 74
        // = 586, and 8 becomes 8 and 0.
        const int lo = c.step % 256, hi = c.step / 256;
        // A save is three frames in a fixed order: command 18 writes both bytes at once, command 0
        // stores, and command 17 reads the same cell back.
        EXPECT_EQ(frames(), (std::vector<QByteArray>{Bytes({18, address, c.cell, 0, 0, lo, hi, 0}),
                                                     Bytes({0, address, 0, 0, 0, 0, 0, 0}),
                                                     Bytes({17, address, c.cell, 0, 0, 0, 0, 0})}));
        EXPECT_EQ(state().ChannelRange, c.step);
        EXPECT_EQ(owner.text("Text4"), QString::number(c.step));
        EXPECT_EQ(owner.text("Text5"), QLatin1String(c.caption));
        EXPECT_FALSE(dialog.isVisible());
        expectReadingPausedAndRestored();
    }
}

// Three ways to leave the unit's range alone are tried on one dialog: no option chosen, a write
// that gets no answer, and the close button.
TEST_P(ModuleDialogs, FirstGenerationRangeRefusesNoChoiceAndReportsAFailedWrite) {
    select(0, ClassicSlot);
    TestCaller& owner = makeCaller(WindowName::frmVyrnIR2ch, {"Text4", "Text5"});
    owner.setText("Text4", "keep");
    state().ChannelRange = 0; // not in the list: nothing preselected
    diaZakresIR dialog(caller->context());
    dialog.show();
    dialog.Command1_Click();
    // With no option checked the click ends in a message before anything goes out, so the frame
    // list is still empty.
    EXPECT_EQ(shown(), QStringList({"TxtMsg_064"}));
    EXPECT_TRUE(frames().empty());

    // The unit stops answering after the write: an error, the dialog stays open, the caller is untouched.
    ctx.ui().clearShown();
    silence(0, ClassicSlot, 0);
    dialog.Option1[2]->setChecked(true);
    dialog.Command1_Click();
    // Two messages are expected in this order: the link layer's notice that the exchange broke
    // off, then the dialog's own error.
    EXPECT_EQ(shown(), QStringList({"TxtLink_HalfWay", "TxtMsg_006"}));
    EXPECT_TRUE(dialog.isVisible());
    // The caller's box is filled after a confirmed write, so the seeded text must survive the
    // failure.
    EXPECT_EQ(owner.text("Text4"), QLatin1String("keep"));
    expectReadingPausedAndRestored();

    // Close writes nothing.
    sim.clearFrames();
    dialog.Command2_Click();
    EXPECT_TRUE(frames().empty());
}

TEST_P(ModuleDialogs, SecondGenerationRangeAsksFirstAndWritesThroughRawFrames) {
    select(0, QuarelSlot);
    TestCaller& owner = makeCaller(WindowName::frmVyrnIR2ch_quarel, {"Text4", "Text5"});
    state().ChannelRange = 40;
    frmZakresIR dialog(caller->context());
    dialog.show();
    // Step 40 belongs to option 6. This is an ASSERT because the next part depends on the current
    // range being the checked one.
    ASSERT_TRUE(dialog.Option1[6]->isChecked());

    // The current range again: the question says so; Cancel writes nothing.
    ctx.ui().queueAnswer(MsgResult::Cancel);
    // The answer is queued before the click because the dialog asks from inside its click handler.
    dialog.Command1_Click();
    EXPECT_EQ(shown(), QStringList({"TxtMsg_p_093"}));
    EXPECT_TRUE(frames().empty());

    ctx.ui().clearShown();
    dialog.Option1[12]->setChecked(true); // "25%"
    dialog.Command1_Click();
    // A range other than the current one brings another question, 089 instead of 093, and 092
    // follows the successful write. No answer is queued here, and the save goes on.
    EXPECT_EQ(shown(), QStringList({"TxtMsg_p_089", "TxtMsg_p_092"}));
    // 25% is step 1000, sent low byte first as 232 and 3, since 3 * 256 + 232 = 1000. The sequence
    // of write, store and read back is the same as in the first generation.
    EXPECT_EQ(frames(), (std::vector<QByteArray>{Bytes({18, QuarelAddress, 14, 0, 0, 232, 3, 0}),
                                                 Bytes({0, QuarelAddress, 0, 0, 0, 0, 0, 0}),
                                                 Bytes({17, QuarelAddress, 14, 0, 0, 0, 0, 0})}));
    EXPECT_EQ(owner.text("Text4"), QLatin1String("1000"));
    EXPECT_EQ(owner.text("Text5"), QLatin1String("25%"));
    EXPECT_FALSE(dialog.isVisible());
    expectReadingPausedAndRestored();
}

class SubrangeDialog : public InEachLocale<ModuleDialogTest> {
protected:
    // The quarel module's range cells: step, selected range and subrange count; the subranges.
    void setRange(int step, int selected, int count, sim::Cell sub1, sim::Cell sub2) {
        // Cell 14 packs four values: the step in bytes 0 and 1, low byte first, the selected range
        // in byte 2 and the subrange count in byte 3. Step 4 with range 1 selected and two
        // subranges gives 4, 0, 1, 2.
        sim.configure([&](sim::SimModel& m) {
            m.setCell(0, QuarelSlot, 14, {static_cast<uint8_t>(step % 256), static_cast<uint8_t>(step / 256),
                                          static_cast<uint8_t>(selected), static_cast<uint8_t>(count)});
            // Cells 66 and 67 describe one subrange each, with the span in byte 0 and the rounder
            // in byte 1.
            m.setCell(0, QuarelSlot, 66, sub1);
            m.setCell(0, QuarelSlot, 67, sub2);
        });
        select(0, QuarelSlot);
    }
};

// The subrange count stored in the module decides how much of the dialog is shown, so the same
// cells are opened with counts 0, 1 and 2.
TEST_P(SubrangeDialog, OpensWithTheSubrangesTheModuleOffers) {
    struct Case {
        int count;
        int widthTw;
    } cases[] = {{0, 2940}, {1, 5085}, {2, 7290}};
    // The expected width is a lower bound in twips that grows with the count, from 2940 without
    // subranges to 7290 with two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        setRange(4, 1, c.count, {25, 5, 0, 0}, {200, 3, 0, 0});
        makeCaller(WindowName::frmVyrnIR2ch_quarel, {"Text4", "Text5", "Text8", "Text8a", "Label17"});
        frmZakresIR1 dialog(caller->context());
        EXPECT_GE(dialog.width(), Twips(c.widthTw));
        // Frame11 and Frame6 need at least one subrange, while Frame3 and the option for range 2
        // need the second one as well.
        EXPECT_EQ(dialog.Frame11->isHidden(), c.count < 1);
        EXPECT_EQ(dialog.Frame6->isHidden(), c.count < 1);
        EXPECT_EQ(dialog.Frame3->isHidden(), c.count < 2);
        EXPECT_EQ(dialog.Option2[2]->isHidden(), c.count < 2);
        EXPECT_TRUE(dialog.Option1[2]->isChecked()); // step 4: "1000ppm"
        // Byte 2 of cell 14 was set to 1, so option 1 must be the checked one and carry the
        // "Active" caption, even when the count of 0 hides its frame.
        EXPECT_TRUE(dialog.Option2[1]->isChecked());
        EXPECT_EQ(dialog.Option2[1]->text(), QLatin1String("Active"));
        // Subrange limits 4, 8, ... 1000 ppm; a stored span of 25 is 100 ppm.
        EXPECT_EQ(dialog.Combo1[0]->count(), 250);
        // The list has 250 entries, each one 250th of the range: 1000 / 250 = 4 ppm apart. Index
        // 249 is therefore 250 * 4 = 1000, and the stored span of 25 sits at index 24.
        EXPECT_EQ(dialog.Combo1[0]->itemText(249), QLatin1String("1000"));
        EXPECT_EQ(dialog.Combo1[0]->currentText(), QLatin1String("100"));
        EXPECT_EQ(dialog.Label1[0]->text(), QLatin1String("ppm"));
        EXPECT_TRUE(dialog.Option22[2]->isChecked()); // rounder 5
        EXPECT_EQ(frmZakresIR1::RounderValues().size(), 6u);
        EXPECT_EQ(state().SubrangeCount, c.count);
    }
}

// The first dialog refuses because of a rounder it cannot show. The second has the same contents
// in cell 67 but a count of 1, so that rounder no longer matters and the save can be followed
// frame by frame.
TEST_P(SubrangeDialog, SavesAfterTheQuestionOnlyAndNeedsRoundersOfOfferedSubrangesOnly) {
    // Subrange 2 has a rounder (3) that no option offers.
    setRange(4, 0, 2, {25, 5, 0, 0}, {200, 3, 0, 0});
    makeCaller(WindowName::frmVyrnIR2ch_quarel, {"Text4", "Text5", "Text8", "Text8a", "Label17"});
    {
        frmZakresIR1 dialog(caller->context());
        // Frames are cleared after the dialog is built, so the checks below see what the click
        // sends and nothing from the opening.
        sim.clearFrames();
        dialog.Command1_Click();
        // The rounder check comes before the question: this message stands alone and no question
        // is recorded.
        EXPECT_EQ(shown(), QStringList({"TxtMsg_p_009"}));
        EXPECT_TRUE(frames().empty());
    }
    // With subrange 2 cut off the dialog saves; Cancel at the question writes nothing.
    setRange(4, 0, 1, {25, 5, 0, 0}, {200, 3, 0, 0});
    ctx.ui().clearShown();
    // The caller made for the first dialog is used again; setRange changes the module's cells and
    // leaves the caller's window as it is.
    TestCaller& owner = *caller;
    frmZakresIR1 dialog(caller->context());
    dialog.show();
    sim.clearFrames();
    dialog.Option2[1]->setChecked(true);
    // Entry n of the list stands for span n + 1, so index 49 is span 50, which at this range means
    // 50 * 4 = 200 ppm.
    dialog.Combo1[0]->setCurrentIndex(49); // span 50
    dialog.Option22[3]->setChecked(true); // rounder 10
    ctx.ui().queueAnswer(MsgResult::Cancel);
    dialog.Command1_Click();
    // Option1 was not touched and the range is still step 4, so the dialog asks the question for
    // the current range although the subrange values have changed.
    EXPECT_EQ(shown(), QStringList({"TxtMsg_p_093"}));
    EXPECT_TRUE(frames().empty());

    ctx.ui().clearShown();
    // Cancel kept the dialog's choices, so this second click saves the same range, span and
    // rounder without setting them again.
    dialog.Command1_Click();
    const int a = QuarelAddress;
    // The subrange goes first, as single bytes: the fifth byte of a frame picks the byte of the
    // cell, so 2, 1 for cell 14 selects subrange 1. The three byte writes share one store, and the
    // range then follows as a two-byte write with its own store.
    EXPECT_EQ(frames(), (std::vector<QByteArray>{
                            Bytes({16, a, 14, 0, 2, 1, 0, 0}),  // subrange 1 active
                            Bytes({16, a, 66, 0, 0, 50, 0, 0}), // its span
                            Bytes({16, a, 66, 0, 1, 10, 0, 0}), // its rounder, stored, read back
                            Bytes({0, a, 0, 0, 0, 0, 0, 0}),
                            Bytes({17, a, 66, 0, 0, 0, 0, 0}),
                            Bytes({18, a, 14, 0, 0, 4, 0, 0}), // the range, stored, read back
                            Bytes({0, a, 0, 0, 0, 0, 0, 0}),
                            Bytes({17, a, 14, 0, 0, 0, 0, 0}),
                        }));
    EXPECT_EQ(shown(), QStringList({"TxtMsg_p_093", "TxtMsg_p_092"}));
    // The shared state takes over the saved choice: the selected range, and the rounder 10 as the
    // scale. The caller's Text8 shows the same 10.
    EXPECT_EQ(state().SelectedRange, 1);
    EXPECT_EQ(state().SubrangeScale, 10);
    EXPECT_EQ(owner.text("Text8"), QLatin1String("10"));
    EXPECT_TRUE(owner.window.findChild<QWidget*>("Text8a")->isHidden());
    // Span and rounder were written as separate bytes, so bytes 2 and 3 of the cell keep their old
    // zeros.
    EXPECT_EQ(cell(0, QuarelSlot, 66), (sim::Cell{50, 10, 0, 0}));
    expectReadingPausedAndRestored();
}

// The subrange is saved before the range, so a break in the first part must end the whole save.
// Otherwise the module would get a range whose subrange data was never confirmed.
TEST_P(SubrangeDialog, FailedSubrangeWriteIsReportedAndTheRangeIsNotWritten) {
    setRange(4, 0, 1, {25, 5, 0, 0}, {200, 5, 0, 0});
    TestCaller& owner = makeCaller(WindowName::frmVyrnIR2ch_quarel, {"Text4", "Text5", "Text8", "Text8a", "Label17"});
    owner.setText("Text8", "keep");
    frmZakresIR1 dialog(caller->context());
    dialog.show();
    sim.clearFrames();
    silence(0, QuarelSlot, 1); // the unit goes silent after the rounder write
    dialog.Option22[3]->setChecked(true);
    dialog.Command1_Click();
    // The question is answered first, then the link reports the broken exchange, and 015 is the
    // dialog's own message for the subrange part.
    EXPECT_EQ(shown(), QStringList({"TxtMsg_p_093", "TxtLink_HalfWay", "TxtMsg_p_015"}));
    // Command 18 is the two-byte write that carries the range. The loop looks for that command in
    // all frames and does not care how many subrange frames went out before the silence.
    for (const QByteArray& f : frames())
        EXPECT_NE(static_cast<uint8_t>(f.at(0)), 18) << "the range was written";
    EXPECT_EQ(owner.text("Text8"), QLatin1String("keep"));
    EXPECT_TRUE(dialog.isVisible());
    expectReadingPausedAndRestored();
}

// Releasing a digit key in the dialog sets how many subranges the module offers. The same key
// typed into an edit box must stay plain text.
TEST_P(SubrangeDialog, DigitKeyWritesTheSubrangeCountOnlyOutsideEditableBoxes) {
    setRange(4, 0, 0, {25, 5, 0, 0}, {200, 5, 0, 0});
    makeCaller(WindowName::frmVyrnIR2ch_quarel, {"Text4", "Text5", "Text8", "Text8a", "Label17"});
    frmZakresIR1 dialog(caller->context());
    dialog.show();
    // The box lives on the stack as a child of the dialog. Being declared after the dialog, it is
    // destroyed first and detaches itself; in the opposite order the dialog would delete an object
    // it does not own.
    QLineEdit typing(&dialog);
    sim.clearFrames();

    typing.setFocus();
    QKeyEvent inBox(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    QApplication::sendEvent(&typing, &inBox);
    EXPECT_TRUE(frames().empty());

    // Both the focus and the receiver of the event move to the button, so this half differs from
    // the one before just in where the key arrives.
    dialog.Command1->setFocus();
    QKeyEvent onButton(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    QApplication::sendEvent(dialog.Command1, &onButton);
    // The count goes out as one byte write to byte 3 of cell 14. No store and no read back follow
    // it, unlike a save with the button.
    EXPECT_EQ(frames(), (std::vector<QByteArray>{Bytes({16, QuarelAddress, 14, 0, 3, 2, 0, 0})}));
    EXPECT_EQ(cell(0, QuarelSlot, 14)[3], 2);
    expectReadingPausedAndRestored();

    // The next opening shows both subranges.
    frmZakresIR1 again(caller->context());
    // Frame3 needs a count of at least 2, so seeing it shows that the new dialog took the count
    // from what the key wrote.
    EXPECT_FALSE(again.Frame3->isHidden());
}

// ---- Gas-type dialogs ----

TEST_P(ModuleDialogs, ClassicGasTypeWritesTheChosenCodeOrTheCodeAsRead) {
    struct Case {
        const char* caller;
        int device;
        int slot;
        int stored;
        // In this dialog the option index equals the gas code: option 53 writes 53 and option 48
        // writes 48.
        int choose; // -1: leave as opened
        int code;
        const char* name;
    } cases[] = {
        {WindowName::frmVyrnIR2ch, 0, ClassicSlot, 9, -1, 9, "???"}, // no option: written back as read
        {WindowName::frmVyrnIR2ch, 0, ClassicSlot, 5, 53, 53, "C4F8"},
        {WindowName::frmDrupa, AnalyserDevice, 0, 5, 48, 48, "BF3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        select(c.device, c.slot);
        const int a = 16 * c.device + c.slot;
        TestCaller& owner = makeCaller(c.caller, {"Text6"});
        state().ChannelGasType = c.stored;
        diaTypIR dialog(caller->context());
        dialog.show();
        // SelectedCode must return the stored code even when no option could be checked for it,
        // since this value is what OK writes back.
        EXPECT_EQ(dialog.SelectedCode(), c.stored);
        if (c.choose >= 0)
            dialog.Option1[c.choose]->setChecked(true);
        dialog.OKButton_Click();
        // The cell number is split low byte first, so 0, 1 is cell 256. The code goes into its
        // byte 0, followed by the store and the read back.
        EXPECT_EQ(frames(), (std::vector<QByteArray>{Bytes({16, a, 0, 1, 0, c.code, 0, 0}),
                                                     Bytes({0, a, 0, 0, 0, 0, 0, 0}),
                                                     Bytes({17, a, 0, 1, 0, 0, 0, 0})}));
        EXPECT_EQ(state().ChannelGasType, c.code);
        EXPECT_EQ(owner.text("Text6"), QLatin1String(c.name));
        EXPECT_FALSE(dialog.isVisible());
        expectReadingPausedAndRestored();
    }
}

// One dialog goes through every outcome in turn: no choice, refusal at the question, a failed read
// back and a good save. The choice made once stays checked for the later clicks.
TEST_P(ModuleDialogs, QuarelGasTypeAsksAndReportsFailure) {
    select(0, QuarelSlot);
    TestCaller& owner = makeCaller(WindowName::frmVyrnIR2ch_quarel, {"Text6"});
    // Code 255 leaves no option checked here, so OK has nothing to write and shows just the
    // message.
    state().ChannelGasType = 255;
    frmTypIR dialog(caller->context());
    dialog.show();
    dialog.OKButton_Click();
    EXPECT_EQ(shown(), QStringList({"TxtMsg_p_088"}));

    // No at the question, also for "Set to None": nothing written.
    ctx.ui().clearShown();
    // Here the option index is not the gas code: option 11 is BF3, and the save below writes its
    // code 48.
    dialog.Option1[11]->setChecked(true); // BF3
    ctx.ui().queueAnswer(MsgResult::No);
    dialog.OKButton_Click();
    // Each question uses up one queued answer, so the second click needs a No of its own.
    ctx.ui().queueAnswer(MsgResult::No);
    dialog.Command1_Click();
    // No frames were cleared since the test began, so this also covers the first click without a
    // choice.
    EXPECT_TRUE(frames().empty());

    ctx.ui().clearShown();
    silence(0, QuarelSlot, 2); // the read back gets no answer
    dialog.OKButton_Click();
    // The failed save and the good one below both end with message 088. What tells them apart is
    // 006 in the middle and whether the dialog is still open.
    EXPECT_EQ(shown(), QStringList({"TxtMsg_p_091", "TxtMsg_006", "TxtMsg_p_088"}));
    EXPECT_TRUE(dialog.isVisible());

    sim.clearFaults();
    sim.clearFrames();
    ctx.ui().clearShown();
    dialog.OKButton_Click();
    // The list from writes() leaves out the reads, so the command 17 frame of the read back does
    // not appear here.
    EXPECT_EQ(writes(), (std::vector<QByteArray>{Bytes({16, QuarelAddress, 0, 1, 0, 48, 0, 0}),
                                                 Bytes({0, QuarelAddress, 0, 0, 0, 0, 0, 0})}));
    EXPECT_EQ(owner.text("Text6"), QLatin1String("BF3"));
    EXPECT_EQ(shown(), QStringList({"TxtMsg_p_091", "TxtMsg_p_088"}));
    EXPECT_FALSE(dialog.isVisible());
    expectReadingPausedAndRestored();
}

// ---- Averaging-time dialogs ----

QByteArray AvrWrite(int a, int channel, int byte, int value) {
    // Averaging cells lie 16 apart from cell 268. Channel 9 is 268 + 144 = 412, sent as 156 and 1.
    // Byte 0 of the cell is the time and byte 1 the rounder.
    const int c = 268 + 16 * channel;
    return Bytes({16, a, c % 256, c / 256, byte, value, 0, 0});
}

// The classic window has three times, for channels 0, 1 and 9, and the dialog puts them in the
// rows of the same numbers. The other rows stay hidden.
TEST_P(ModuleDialogs, ClassicCallerGetsThreeRowsEditableAtServiceLevel) {
    select(0, ClassicSlot);
    TestCaller& owner = makeCaller(WindowName::frmVyrnIR2ch, {"Text9(0)", "Text9(1)", "Text9(9)"});
    owner.label("Label21", "Ch1");
    owner.label("Label33", "Ch2");
    owner.label("Label34", "Temp");
    // The array is indexed by channel, so the third time of the window is entry 9 and the 3s
    // between belong to rows this caller does not show.
    state().AveragingTimes = {10, 200, 3, 3, 3, 3, 3, 3, 3, 20, 0, 0, 0};
    // The order matters: the loop ends with service mode on, and the dialog built after it can be
    // edited for that reason.
    for (bool service : {false, true}) {
        ctx.get<CoreState>().ServiceMode = service;
        diaAVRTime dialog(caller->context());
        EXPECT_EQ(dialog.Combo1[1]->isEnabled(), service);
        EXPECT_EQ(dialog.Label1[9]->text(), QLatin1String("Temp"));
        EXPECT_TRUE(dialog.Combo1[4]->isHidden());
        // Each list runs from 1 second up to the limit of its row, so the entry counts are the
        // limits: 60, 240 and 30.
        EXPECT_EQ(dialog.Combo1[0]->count(), 60);
        EXPECT_EQ(dialog.Combo1[1]->count(), 240);
        EXPECT_EQ(dialog.Combo1[9]->count(), 30);
    }
    diaAVRTime dialog(caller->context());
    dialog.show();
    // The list starts at 1, so index 119 is 120 seconds.
    dialog.Combo1[1]->setCurrentIndex(119);
    dialog.OKButton_Click();
    const int a = ClassicAddress;
    // Times only: the classic module keeps no rounders.
    EXPECT_EQ(writes(), (std::vector<QByteArray>{AvrWrite(a, 0, 0, 10), AvrWrite(a, 1, 0, 120),
                                                 AvrWrite(a, 9, 0, 20), Bytes({0, a, 0, 0, 0, 0, 0, 0})}));
    EXPECT_EQ(owner.text("Text9(1)"), QLatin1String("120"));
    EXPECT_EQ(cell(0, ClassicSlot, 268 + 16)[0], 120);
    EXPECT_FALSE(dialog.isVisible());
    expectReadingPausedAndRestored();
}

// The first caller checks how limits and labels are read for the central unit, the second how
// rounders are written together with the times.
TEST_P(ModuleDialogs, CentralUnitAndO2CallersWriteRoundersAndReadLimits) {
    select(0, 0);
    ls().DeviceTypeCode = 224;
    // Byte 2 of an averaging cell is the longest time the channel allows. Channel 9 gets 20 here,
    // and the list of its row must then have 20 entries.
    sim.configure([](sim::SimModel& m) { m.setCell(0, 0, 268 + 16 * 9, {4, 5, 20, 0}); });
    TestCaller& cpu = makeCaller(WindowName::frmKolvaCPU_4, {},
                                 {"btnAVR(0)", "btnAVR(1)", "btnAVR(2)", "btnAVR(3)", "btnAVR(4)", "btnAVR(5)",
                                  "btnAVR(6)", "btnAVR(7)", "btnAVR(8)", "btnAVR(9)"});
    // The dialog builds its row labels from these two label arrays of the caller, joining name and
    // unit as in "K9 ppm".
    for (int c = 0; c < 10; ++c) {
        cpu.label(ArrayName("Label3", c), QStringLiteral("K%1").arg(c));
        cpu.label(ArrayName("Label7", c), QStringLiteral("ppm"));
    }
    state().AveragingTimes[9] = 4;
    {
        diaAVRTime dialog(caller->context());
        // Row and channel numbers differ for this caller: row 4 of the dialog shows channel 9.
        EXPECT_EQ(dialog.Label1[4]->text(), QLatin1String("K9 ppm"));
        EXPECT_EQ(dialog.Combo1[4]->count(), 20); // the limit of channel 9
        EXPECT_EQ(dialog.Combo1[4]->currentText(), QLatin1String("4"));
        EXPECT_FALSE(dialog.Combo2[4]->isEnabled());
    }

    // The O2 window: four rows, the rounder "10" goes into byte 1.
    select(0, 0);
    TestCaller& o2 = makeCaller(WindowName::frmFOLKA_O2, {}, {"btnAVR(0)", "btnAVR(1)", "btnAVR(2)", "btnAVR(3)"});
    for (int c = 0; c < 4; ++c) {
        o2.label(ArrayName("Label3", c), QStringLiteral("O2"));
        o2.label(ArrayName("Label7", c), QStringLiteral("%"));
    }
    state().AveragingTimes = {5, 5, 5, 5, 40, 0, 0, 0, 0, 0, 0, 0, 0}; // channel 4 is not saved
    // Rounders the list does not offer (0 and 7) select none and go back as the unit holds them.
    const std::array<uint8_t, 4> roundersHeld{0, 7, 1, 5};
    // The unit's cells and the dialog state get the same rounders, so what the dialog preselects
    // and what the unit holds agree before the save.
    for (int ch = 0; ch < 4; ++ch) {
        sim.setCell(0, 0, 268 + 16 * ch, {5, roundersHeld[size_t(ch)], 30, 0});
        ctx.get<ModuleDialogState>().AveragingRounders[size_t(ch)] = roundersHeld[size_t(ch)];
    }
    diaAVRTime dialog(caller->context());
    // An index of -1 marks a rounder without a list entry. The save must take that as a reason to
    // leave byte 1 alone.
    EXPECT_EQ(dialog.Combo2[0]->currentIndex(), -1);
    EXPECT_EQ(dialog.Combo2[1]->currentIndex(), -1);
    EXPECT_EQ(dialog.Combo2[3]->currentText(), QLatin1String("5"));
    dialog.show();
    dialog.Combo2[2]->setCurrentIndex(2);
    dialog.OKButton_Click();
    std::vector<QByteArray> expected;
    const int roundersAfter[4] = {-1, -1, 10, 5}; // -1: not written
    // Every channel writes its time, and its rounder follows at once if there is one to write.
    // That makes one frame each for channels 0 and 1, two each for 2 and 3, and one store at the
    // end.
    for (int ch = 0; ch < 4; ++ch) {
        expected.push_back(AvrWrite(0, ch, 0, 5));
        if (roundersAfter[ch] >= 0)
            expected.push_back(AvrWrite(0, ch, 1, roundersAfter[ch]));
    }
    expected.push_back(Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(writes(), expected);
    // The cells are compared after a power cycle, so the check covers what the unit kept and not
    // just what it was sent. The limit in byte 2 must still be 30.
    sim.powerCycle(0);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(cell(0, 0, 268 + 16 * ch), (sim::Cell{5, ch == 2 ? uint8_t(10) : roundersHeld[size_t(ch)], 30, 0}))
            << "channel " << ch;
    EXPECT_EQ(o2.text("btnAVR(3)"), QLatin1String("5"));
}

// The first click is stopped before any frame by a row without a time, the second in the middle of
// the save by a wrong read back.
TEST_P(ModuleDialogs, AveragingTimeRefusesAnEmptyRowAndStopsAtAFailedWrite) {
    select(0, ClassicSlot);
    makeCaller(WindowName::frmVyrnIR2ch, {"Text9(0)", "Text9(1)", "Text9(9)"});
    caller->label("Label21", "Ch1");
    caller->label("Label33", "Ch2");
    caller->label("Label34", "Temp");
    // Row 9 has 30 entries, so a time of 31 selects none and the row counts as empty.
    state().AveragingTimes = {10, 10, 0, 0, 0, 0, 0, 0, 0, 31, 0, 0, 0}; // 31 is over the limit of row 9
    diaAVRTime dialog(caller->context());
    dialog.show();
    dialog.OKButton_Click();
    // An ASSERT, because the next lines index the first message and would read past the end of an
    // empty list.
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown()[0].textKey, QLatin1String("TxtMsg_004"));
    // The message title ends with the number of the refused row.
    EXPECT_TRUE(ctx.ui().shown()[0].title.endsWith(QLatin1String("9")));
    EXPECT_TRUE(frames().empty());

    ctx.ui().clearShown();
    // Index 0 is 1 second. The row is valid now, and its write would be easy to recognise below by
    // the value 1.
    dialog.Combo1[9]->setCurrentIndex(0);
    // With after set to 1 the read back of row 0 passes, and the altered byte comes with the one
    // of row 1.
    sim.addStandingFault({.kind = sim::FaultKind::WrongEcho, .frames = 1, .command = 17, .byteIndex = 1,
                          .device = 0, .slot = ClassicSlot, .after = 1}); // row 1 reads back another time
    dialog.OKButton_Click();
    EXPECT_EQ(shown(), QStringList({"TxtMsg_006"}));
    // The save stops at the garbled read-back: no later row, no store.
    const std::vector<QByteArray> sent = writes();
    // front() on an empty vector is undefined, so the test has to stop here if nothing was sent.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), AvrWrite(ClassicAddress, 0, 0, 10));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), AvrWrite(ClassicAddress, 9, 0, 1)), 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Bytes({0, ClassicAddress, 0, 0, 0, 0, 0, 0})), 0);
    EXPECT_TRUE(dialog.isVisible());
    expectReadingPausedAndRestored();
}

// The quarel module has ten channels: the dialog's rows 10 to 12 name cells of its temperature table
// (cell 428, the set-1 point-0 signal, holds the table's default) and beyond it. They show no time,
// cannot be changed, are never read nor written, and a save with no edit goes through.
TEST_P(ModuleDialogs, QuarelAveragingWritesTheModulesTenRowsAndStopsWithoutStoreOnMismatch) {
    select(0, QuarelSlot);
    TestCaller& owner = makeCaller(WindowName::frmVyrnIR2ch_quarel, {"Text9(0)", "Text9(1)", "Text9(2)", "Text9(3)"});
    const std::array<int, 10> times{50, 200, 1, 2, 3, 4, 5, 6, 7, 8};
    // Ten times are copied into an array of thirteen, so entries 10 to 12 keep what they had.
    std::copy(times.begin(), times.end(), state().AveragingTimes.begin());
    sim.setCell(0, QuarelSlot, IrCell::Averaging(10), {0xE0, 0x93, 0x84, 0x00});
    // A snapshot of all thirteen cells, taken from the unit before the dialog exists. It gives the
    // values expected after the rollback and shows that the last three stay untouched.
    std::array<sim::Cell, 13> before{};
    for (int k = 0; k < 13; ++k)
        before[size_t(k)] = cell(0, QuarelSlot, IrCell::Averaging(k));

    sim.clearFrames();
    frmAVRTimeIR dialog(caller->context());
    EXPECT_TRUE(frames().empty()) << "nothing read beyond the module's channels";
    for (int k = 10; k < 13; ++k) {
        EXPECT_EQ(dialog.Combo1[size_t(k)]->currentIndex(), -1) << "row " << k;
        EXPECT_FALSE(dialog.Combo1[size_t(k)]->isEnabled()) << "row " << k;
    }
    dialog.show();
    EXPECT_EQ(dialog.Combo1[1]->count(), 240);
    ctx.ui().queueAnswer(MsgResult::No);
    dialog.OKButton_Click();
    EXPECT_TRUE(frames().empty());
    // The question comes after the check for empty rows, so reaching it proves that the blank rows
    // 10 to 12 are not taken as missing times.
    EXPECT_EQ(shown(), QStringList({"TxtMsg_p_003"})) << "no row stops the save";
    ctx.ui().clearShown();

    // The read-backs of rows 0 to 4, then row 5 reads back garbled: the rows written go back as they
    // were, latest first, and no store follows.
    sim.addStandingFault({.kind = sim::FaultKind::WrongEcho, .frames = 1, .command = 17, .byteIndex = 1,
                          .device = 0, .slot = QuarelSlot, .after = 5});
    // No answer is queued for this click, and the save goes ahead.
    dialog.OKButton_Click();
    std::vector<QByteArray> expected;
    // Row 5 is in this list because its write went out before its read back failed. For the same
    // reason the rollback below has to begin with row 5.
    for (int k = 0; k <= 5; ++k)
        expected.push_back(AvrWrite(QuarelAddress, k, 0, times[size_t(k)]));
    // Old times return from row 5 down to row 0, so together with the six new ones twelve writes
    // are expected and no store among them.
    for (int k = 5; k >= 0; --k)
        expected.push_back(AvrWrite(QuarelAddress, k, 0, before[size_t(k)][0]));
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(shown(), QStringList({"TxtMsg_p_003", "TxtMsg_p_006"}));
    EXPECT_TRUE(dialog.isVisible());
    sim.powerCycle(0);
    for (int k = 0; k < 13; ++k)
        EXPECT_EQ(cell(0, QuarelSlot, IrCell::Averaging(k)), before[size_t(k)]) << "row " << k;

    sim.clearFaults();
    sim.clearFrames();
    ctx.ui().clearShown();
    // Index 29 is 30 seconds. The other rows keep the times they were opened with, yet all ten are
    // written again.
    dialog.Combo1[3]->setCurrentIndex(29);
    dialog.OKButton_Click();
    EXPECT_EQ(writes().size(), 11u) << "rows 0 to 9 and the store";
    EXPECT_EQ(writes().back(), Bytes({0, QuarelAddress, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(shown(), QStringList({"TxtMsg_p_003", "TxtMsg_p_005"}));
    // The caller has boxes for channels 0 to 3 and gets the edited time as well as the unchanged
    // ones.
    EXPECT_EQ(owner.text("Text9(3)"), QLatin1String("30"));
    EXPECT_EQ(owner.text("Text9(0)"), QLatin1String("50"));
    EXPECT_FALSE(dialog.isVisible());
    sim.powerCycle(0);
    EXPECT_EQ(cell(0, QuarelSlot, IrCell::Averaging(3))[0], 30);
    for (int k = 10; k < 13; ++k)
        EXPECT_EQ(cell(0, QuarelSlot, IrCell::Averaging(k)), before[size_t(k)]) << "row " << k;
    expectReadingPausedAndRestored();
}

// A save of the averaging times stopped half-way by a write lost in the middle: the rows written go
// back as the unit held them, and what shows them afterwards shows what the unit holds: the window's
// reads, which the dialog opened again preselects, and the caller's boxes.
TEST_P(ModuleDialogs, AveragingStoppedHalfWayShowsWhatTheUnitHolds) {
    // The two generations use different dialog classes and callers but must end in the same state,
    // so one table drives both through the same checks.
    struct Case {
        const char* name;
        const char* caller;
        int slot;
        int typeCode;
        int rows;
        const char* box; // the caller's control of channel c that shows its time
    } cases[] = {
        {"first generation, central unit", WindowName::frmKolvaCPU_4, 0, 224, diaAVRTime::Rows, "btnAVR"},
        {"second generation, quarel window", WindowName::frmVyrnIR2ch_quarel, QuarelSlot, 21, 10, "Text9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(0, c.slot);
        ls().DeviceTypeCode = c.typeCode;
        for (int k = 0; k < 13; ++k)
            sim.setCell(0, c.slot, IrCell::Averaging(k), {5, 1, 30, 0});
        // Converting one side to std::string compares the characters; two plain const char
        // pointers would be compared by address.
        const bool first = c.caller == std::string(WindowName::frmKolvaCPU_4);
        std::vector<QString> names;
        for (int k = 0; k < (first ? 10 : 4); ++k)
            names.push_back(ArrayName(c.box, k));
        TestCaller& owner = first ? makeCaller(c.caller, {},
                                               {"btnAVR(0)", "btnAVR(1)", "btnAVR(2)", "btnAVR(3)", "btnAVR(4)",
                                                "btnAVR(5)", "btnAVR(6)", "btnAVR(7)", "btnAVR(8)", "btnAVR(9)"})
                                  : makeCaller(c.caller, {"Text9(0)", "Text9(1)", "Text9(2)", "Text9(3)"});
        // The condition first in the loop header skips the labels for the quarel window, which was
        // made without a need for them.
        for (int k = 0; first && k < 10; ++k) {
            owner.label(ArrayName("Label3", k), QStringLiteral("K%1").arg(k));
            owner.label(ArrayName("Label7", k), QStringLiteral("ppm"));
        }
        for (const QString& n : names)
            owner.setText(n, QStringLiteral("5"));
        // State, rounders and caller boxes all start at the values the cells hold, 5 and 1, so any
        // 10 left over after the broken save stands out.
        state().AveragingTimes.fill(5);
        ctx.get<ModuleDialogState>().AveragingRounders.fill(1);
        // Every row set to 10 seconds; the fourth byte write goes unanswered.
        const auto save = [&](auto& dialog) {
            // The lambda takes the dialog as auto because the two generations share no type here,
            // just members of the same names.
            dialog.show();
            for (int i = 0; i < c.rows; ++i)
                dialog.Combo1[size_t(i)]->setCurrentText(QStringLiteral("10"));
            // With after set to 3 the first three byte writes are answered. In the quarel case,
            // which writes times alone, rows 0 to 2 are already changed when the time of row 3 is
            // lost.
            sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 16, .device = 0,
                                  .slot = c.slot, .after = 3});
            ctx.ui().queueAnswer(MsgResult::Yes);
            dialog.OKButton_Click();
            // The silence ends here, before the dialog is opened a second time and the cells are
            // checked.
            sim.clearFaults();
            EXPECT_TRUE(dialog.isVisible());
        };
        // The rows the dialog opened again shows.
        const auto shownTimes = [&](auto& dialog) {
            QStringList t;
            for (int i = 0; i < c.rows; ++i)
                t << dialog.Combo1[size_t(i)]->currentText();
            return t;
        };
        QStringList again;
        if (first) {
            diaAVRTime dialog(caller->context());
            save(dialog);
            // The second dialog is built while the first is still open with 10 in its rows, so its
            // 5s must come from the shared state and not from the first one's lists.
            diaAVRTime reopened(caller->context());
            again = shownTimes(reopened);
        } else {
            frmAVRTimeIR dialog(caller->context());
            save(dialog);
            frmAVRTimeIR reopened(caller->context());
            again = shownTimes(reopened);
        }
        // Other messages are recorded around this one, so the test looks for the error itself and
        // leaves the full list open.
        EXPECT_TRUE(shown().contains(first ? QStringLiteral("TxtMsg_006") : QStringLiteral("TxtMsg_p_006")));
        sim.powerCycle(0);
        // The whole cell is compared, which covers the rounder in byte 1 and the limit in byte 2
        // along with the time.
        for (int k = 0; k < 13; ++k)
            EXPECT_EQ(cell(0, c.slot, IrCell::Averaging(k)), (sim::Cell{5, 1, 30, 0})) << "channel " << k;
        EXPECT_EQ(again, QStringList(QList<QString>(c.rows, QStringLiteral("5"))));
        // All thirteen entries are checked, including those for which the dialog has no row.
        for (int k = 0; k < 13; ++k) {
            EXPECT_EQ(state().AveragingTimes[size_t(k)], 5) << "channel " << k;
            EXPECT_EQ(ctx.get<ModuleDialogState>().AveragingRounders[size_t(k)], 1) << "channel " << k;
        }
        for (const QString& n : names)
            EXPECT_EQ(owner.text(n), QLatin1String("5")) << n.toStdString();
        ctx.ui().clearShown();
    }
}

// ---- Serial-number window ----

TEST_P(ModuleDialogs, SerialNumberGoesInOneWriteAndBackIntoTheCaller) {
    // The number is sent as four bytes, lowest first: 99999999 is 5 * 16777216 + 245 * 65536 + 224
    // * 256 + 255. A text with decimals loses them, so "12.4" is sent as 12.
    struct Case {
        const char* text;
        std::array<int, 4> bytes;
        const char* shown;
    } cases[] = {
        {"123", {123, 0, 0, 0}, "00000123"},
        {"99999999", {255, 224, 245, 5}, "99999999"},
        {"12.4", {12, 0, 0, 0}, "00000012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        select(0, ClassicSlot);
        TestCaller& owner = makeCaller(WindowName::frmVyrnElch, {"Text13"});
        owner.setText("Text13", "00000007");
        frmSerialIR dialog(caller->context());
        dialog.show();
        EXPECT_EQ(dialog.Text1->text(), QLatin1String("00000007"));
        dialog.Text1->setText(QString::fromLatin1(c.text));
        dialog.Command2_Click();
        const auto& b = c.bytes;
        // Command 19 writes all four bytes of cell 3 in one frame, so the number cannot end up
        // half old and half new. The read back follows directly, with no store frame between.
        EXPECT_EQ(frames(), (std::vector<QByteArray>{Bytes({19, ClassicAddress, 3, 0, b[0], b[1], b[2], b[3]}),
                                                     Bytes({17, ClassicAddress, 3, 0, 0, 0, 0, 0})}));
        // The caller gets the number padded with zeros to eight digits, not the text as typed.
        EXPECT_EQ(owner.text("Text13"), QLatin1String(c.shown));
        EXPECT_FALSE(dialog.isVisible());
        expectReadingPausedAndRestored();
    }
}

TEST_P(ModuleDialogs, SerialNumberRefusesBadTextsAndReportsAFailedWrite) {
    select(0, QuarelSlot);
    TestCaller& owner = makeCaller(WindowName::frmVyrnIR2ch_quarel, {"Text13"});
    owner.setText("Text13", "00000007");
    frmSerialIR dialog(caller->context());
    dialog.show();
    // Nine digits, a negative number and a text without digits each bring the same two messages
    // and send nothing.
    for (const char* text : {"123456789", "-5", "abc"}) {
        SCOPED_TRACE(text);
        ctx.ui().clearShown();
        dialog.Text1->setText(QString::fromLatin1(text));
        dialog.Command2_Click();
        EXPECT_EQ(shown(), QStringList({"TxtMsg_134", "TxtMsg_006"}));
        EXPECT_TRUE(frames().empty());
    }
    ctx.ui().clearShown();
    silence(0, QuarelSlot, 0);
    dialog.Text1->setText("42");
    // The dialog stays usable after the refusals: a valid number now gets as far as the link and
    // fails there, which shows in the first message.
    dialog.Command2_Click();
    EXPECT_EQ(shown(), QStringList({"TxtLink_HalfWay", "TxtMsg_006"}));
    EXPECT_EQ(owner.text("Text13"), QLatin1String("00000007"));
    EXPECT_TRUE(dialog.isVisible());
    expectReadingPausedAndRestored();

    // Cancel writes nothing.
    sim.clearFaults();
    sim.clearFrames();
    dialog.Command1_Click();
    EXPECT_TRUE(frames().empty());
}

// A caller the dialog does not know has its Text13 neither read nor filled, but the number is
// still written to the module.
TEST_P(ModuleDialogs, SerialNumberWindowLeavesAnUnknownCallerAlone) {
    select(0, ClassicSlot);
    TestCaller& owner = makeCaller(WindowName::frmVyrnMulti, {"Text13"});
    owner.setText("Text13", "00000007");
    frmSerialIR dialog(caller->context());
    // The edit box keeps its initial text "Text1", which shows that the caller's 00000007 was not
    // taken over.
    EXPECT_EQ(dialog.Text1->text(), QLatin1String("Text1"));
    dialog.Text1->setText("5");
    dialog.Command2_Click();
    EXPECT_EQ(cell(0, ClassicSlot, 3), (sim::Cell{5, 0, 0, 0}));
    EXPECT_EQ(owner.text("Text13"), QLatin1String("00000007"));
}

} // namespace

// The TEST_P bodies run through these two lines, once for each entry of TestLocales, and
// LocaleName supplies the ending of each test name. A new fixture class in this style needs a line
// of its own.
INSTANTIATE_TEST_SUITE_P(Locales, SubrangeDialog, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, ModuleDialogs, ::testing::ValuesIn(TestLocales), LocaleName);
