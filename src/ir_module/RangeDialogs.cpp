/*
 * Lets the user choose the concentration step that sets an infrared channel's measuring range and
 * writes it to the unit. Three dialogs share one list of steps, where option i means range number
 * i + 1, and one record, IrModuleState, which they preselect from and update. A save turns the
 * checked option into a step, writes it as a word, low byte first, and puts what the unit gives
 * back into the record, from which the caller's boxes are refreshed. The dialog closes after a
 * save only when the step was confirmed. frmZakresIR1 also reads the cells itself on opening and
 * writes its subrange settings before the main range.
 */
#include "ir_module/RangeDialogs.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CallerProtocol.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/ServiceWindow.h"
#include "link/WriteVerify.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextEdit>

#include <cmath>
#include <span>

namespace tervo {

namespace {

// Ppm per curve point like every other step: 250 points of 586 make 146500 ppm, the range offered
// as "15%".
constexpr int FifteenPercentStep = 586;
constexpr int OptionRowTw = 300;
// Bytes 2 and 3 of the IrCell::Range cell. Bytes 0 and 1 hold the step, so writing the step as a
// word at offset 0 leaves these two alone.
constexpr uint8_t SelectedRangeByte = 2;
constexpr uint8_t SubrangeCountByte = 3;
// Bytes 0 and 1 of each subrange cell: the upper limit in curve points and the rounder.
constexpr uint8_t SpanByte = 0;
constexpr uint8_t RangeDialogsRounderByte = 1;
// The full scale in curve points. It also bounds a subrange limit, which therefore fits in one
// byte.
constexpr int CurvePoints = 250;

// The range options of a frame, one under the other, captioned with the range names.
template <std::size_t N> void PlaceRangeOptions(std::array<QRadioButton*, N>& options, QGroupBox* frame, bool sixteen) {
    // The array may be longer than the list: with 16 buttons and 15 steps the last one gets an
    // empty caption and is hidden, and FirstChecked then passes over it.
    const std::vector<int> steps = RangeSteps(sixteen);
    for (std::size_t i = 0; i < N; ++i) {
        const int row = static_cast<int>(i);
        Place(options, row, frame, "Option1", {240, 300 + row * OptionRowTw, 1800, OptionRowTw},
              Caption::Literal(i < steps.size() ? IrRangeName(steps[i]) : QString()));
        options[i]->setVisible(i < steps.size());
    }
}

// Returns the index of the checked option, or -1 when there is none. isHidden() is true only for a
// button hidden itself, not for one inside a hidden frame or a window not yet shown, so the
// rounders of a hidden subrange frame still count here.
int FirstChecked(std::span<QRadioButton* const> options) {
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i] != nullptr && !options[i]->isHidden() && options[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

// The option of the step the unit holds, when it is offered.
void PreselectRange(std::span<QRadioButton* const> options, int step, bool sixteen) {
    // A step outside the list leaves every option unchecked, and saving then asks for a choice. In
    // the 15-step list step 100 is range number 9, so options[8] is checked.
    if (const auto n = RangeNumberOfStep(step, sixteen); n && *n <= static_cast<int>(options.size()))
        options[static_cast<std::size_t>(*n - 1)]->setChecked(true);
}

// The caller's range boxes show the step the unit holds and its name.
void ShowRangeInCaller(AppContext& ctx) {
    // Takes the step from the record, not from the unit, so ChannelRange has to be updated from
    // the read-back before this is called.
    const int step = UnitReads<IrModuleState>(ctx).ChannelRange;
    WriteCallerControl(CallerOf(ctx), QStringLiteral("Text4"), QString::number(step));
    WriteCallerControl(CallerOf(ctx), QStringLiteral("Text5"), IrRangeName(step));
}

// The question of the second-generation dialogs before the range is written; true on OK.
bool ConfirmQuarelRange(AppContext& ctx, int rangeNumber, const QString& caption) {
    // Choosing the range the unit already holds is still asked about, only with other texts. A
    // held step that is not in the list gives no number, which equals no rangeNumber, so it counts
    // as a change.
    const bool same = RangeNumberOfStep(UnitReads<IrModuleState>(ctx).ChannelRange, false) == rangeNumber;
    const QString first = same ? QStringLiteral("TxtMsg_p_093") : QStringLiteral("TxtMsg_p_089");
    const QString second = same ? QStringLiteral("TxtMsg_p_094") : QStringLiteral("TxtMsg_p_091");
    const QString text = ctx.text(first) + QLatin1Char(' ') + caption + QLatin1Char('\n') + ctx.text(second);
    return ctx.ui().messageWithKeys(first, text, QStringLiteral("TxtMsg_p_090"), ctx.text(QStringLiteral("TxtMsg_p_090")),
                                    MsgButtons::OkCancel, MsgIcon::Question) == MsgResult::Ok;
}

// Writes the step of the range through raw frames, stores and reads it back, and tells the user;
// the dialog closes when the unit holds the step.
void WriteQuarelRange(AppContext& ctx, QDialog* dialog, int rangeNumber) {
    // Dereferenced without a check: rangeNumber must be 1 to 15. Both callers pass the index of
    // one of their 15 options plus 1.
    const int step = *DeltaPPMWgNrZakresu(rangeNumber, false);
    bool saved = false;
    {
        // The scope and the reading pause end with this block, so neither is held while a message
        // box below waits for the user.
        const OperationScope operation(ctx, dialog);
        const CallerReadingPause pause(ctx);
        // The word goes out low byte first: step 4000 is sent as 160 and 15, since 15 x 256 + 160
        // = 4000.
        const auto back = WriteStoreReadModuleCell(ctx, CommandCode::WriteWord, IrCell::Range, 0,
                                                   static_cast<uint8_t>(step % 256), static_cast<uint8_t>(step / 256));
        if (back) {
            // The record takes the step read back even when it differs from the one asked for. The
            // caller then shows what the unit really holds, while saved stays false and the dialog
            // remains open.
            UnitReads<IrModuleState>(ctx).ChannelRange = DecodeU16(*back);
            ShowRangeInCaller(ctx);
            saved = UnitReads<IrModuleState>(ctx).ChannelRange == step;
        }
    }
    if (!saved) {
        ctx.ui().messageKey(QStringLiteral("TxtMsg_p_037"), MsgButtons::Ok, MsgIcon::Critical,
                            QStringLiteral("TxtMsg_p_090"));
        return;
    }
    ctx.ui().messageKey(QStringLiteral("TxtMsg_p_092"), MsgButtons::Ok, MsgIcon::None, QStringLiteral("TxtMsg_p_090"));
    dialog->close();
}

// Tells whether typing in the widget would change its text. Combo and spin boxes are checked on
// their own because, when editable, they hold the focus for their inner line edit. No focused
// widget counts as not editable.
bool IsEditable(const QWidget* w) {
    if (w == nullptr)
        return false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return !edit->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->isEditable();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return !spin->isReadOnly();
    return false;
}

} // namespace

std::vector<int> RangeSteps(bool withFifteenPercent) {
    // Ppm per curve point, in ascending order: 1 gives a full scale of 250 ppm, 4000 gives 1000000
    // ppm. The position fixes the range number, so a step inserted here renumbers all the later
    // ones.
    std::vector<int> steps{1, 2, 4, 8, 10, 20, 40, 80, 100, 200, 400, 800, 1000, 2000, 4000};
    // Index 11 keeps the list ascending, between 400 and 800. Range number 12 therefore means 586
    // in the long list but 800 in the short one, so a number is valid only with the flag it was
    // made with.
    if (withFifteenPercent)
        steps.insert(steps.begin() + 11, FifteenPercentStep);
    return steps;
}

bool OffersFifteenPercent(int deviceTypeCode) {
    return IsDrupaOrFolkaUnit(deviceTypeCode);
}

// The reverse of RangeNumberOfStep when both get the same flag. Numbers below 1 or past the end
// give nothing, so the subtraction below cannot leave the list.
std::optional<int> DeltaPPMWgNrZakresu(int rangeNumber, bool withFifteenPercent) {
    const std::vector<int> steps = RangeSteps(withFifteenPercent);
    if (rangeNumber < 1 || rangeNumber > static_cast<int>(steps.size()))
        return std::nullopt;
    return steps[static_cast<std::size_t>(rangeNumber - 1)];
}

std::optional<int> RangeNumberOfStep(int step, bool withFifteenPercent) {
    const std::vector<int> steps = RangeSteps(withFifteenPercent);
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i] == step)
            return static_cast<int>(i) + 1;
    return std::nullopt;
}

int RangeCellOf(int deviceTypeCode) {
    // On the small analysers the step lives in the cell that quarel modules use for subrange 1.
    // Reading or writing the step in IrCell::Range there would address the wrong setting.
    return KeepsSettingsInSmallAnalyserCells(deviceTypeCode) ? IrCell::Subrange1 : IrCell::Range;
}

// ---- diaZakresIR ----

diaZakresIR::diaZakresIR(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    // Set before the options are placed and kept for the save: captions, preselection and
    // ZapiszZakresDoEEPROM must all count by the same list.
    sixteen_ = OffersFifteenPercent(UnitTypeCode(ctx_));
    // The height is laid out for all 16 rows, also when only 15 options are shown.
    const int buttonsTop = 600 + OptionCount * OptionRowTw;
    DesignWindow(this, WindowName::diaZakresIR, 2820, buttonsTop + 540, "TxtMsg_063");
    Place(Frame1, this, "Frame1", {120, 120, 2580, 360 + OptionCount * OptionRowTw}, "TxtMsg_063");
    PlaceRangeOptions(Option1, Frame1, sixteen_);
    Place(Command1, this, "Command1", {120, buttonsTop, 1215, 420}, "Txt_Save");
    Place(Command2, this, "Command2", {1440, buttonsTop, 1215, 420}, "Txt_Close");
    PreselectRange(Option1, UnitReads<IrModuleState>(ctx_).ChannelRange, sixteen_);
    connect(Command1, &QPushButton::clicked, this, &diaZakresIR::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &diaZakresIR::Command2_Click);
    LocaliseWindow(ctx_, this);
}

// Returns true only when the write was verified. A range number outside the list is refused before
// anything is sent.
bool diaZakresIR::ZapiszZakresDoEEPROM(int rangeNumber) {
    const std::optional<int> step = DeltaPPMWgNrZakresu(rangeNumber, sixteen_);
    if (!step)
        return false;
    const int cell = RangeCellOf(UnitTypeCode(ctx_));
    std::array<uint8_t, 4> d{};
    const CellWrite write = CellWrite::Word(cell, 0, static_cast<uint8_t>(*step % 256), static_cast<uint8_t>(*step / 256));
    const WriteStep failed = WriteVerified(ctx_, write, StoreAfterWrite::Yes, std::nullopt, &d);
    // After a mismatch d still holds the bytes the unit answered with, so the record and the
    // caller's boxes follow the unit although the save counts as failed. After any other failure
    // both keep their earlier values.
    if (failed == WriteStep::None || failed == WriteStep::Mismatch) {
        UnitReads<IrModuleState>(ctx_).ChannelRange = d[0] + 256 * d[1];
        ShowRangeInCaller(ctx_);
    }
    return failed == WriteStep::None;
}

void diaZakresIR::Command1_Click() {
    const int option = FirstChecked(Option1);
    if (option < 0) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_064"));
        return;
    }
    bool saved = false;
    {
        // Scope and pause cover only the write; both are gone before the failure message opens or
        // the window closes.
        const OperationScope operation(ctx_, this, OperationScope::Busy);
        const CallerReadingPause pause(ctx_);
        saved = ZapiszZakresDoEEPROM(option + 1);
    }
    if (!saved) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    close();
}

void diaZakresIR::Command2_Click() {
    close();
}

// ---- frmZakresIR ----

frmZakresIR::frmZakresIR(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    const int buttonsTop = 600 + OptionCount * OptionRowTw;
    DesignWindow(this, WindowName::frmZakresIR, 2820, buttonsTop + 540, "frmZIR_001");
    Place(Frame1, this, "Frame1", {120, 120, 2580, 360 + OptionCount * OptionRowTw}, "frmZS_004");
    PlaceRangeOptions(Option1, Frame1, false);
    Place(Command1, this, "Command1", {120, buttonsTop, 1215, 420}, "Txt_Save");
    Place(Command2, this, "Command2", {1440, buttonsTop, 1215, 420}, "Txt_Close");
    // Preselects from the record as the caller left it; this dialog does not read the cell when it
    // opens.
    PreselectRange(Option1, UnitReads<IrModuleState>(ctx_).ChannelRange, false);
    connect(Command1, &QPushButton::clicked, this, &frmZakresIR::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmZakresIR::Command2_Click);
    LocaliseWindow(ctx_, this);
}

void frmZakresIR::Command1_Click() {
    const int option = FirstChecked(Option1);
    if (option < 0) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_p_095"));
        return;
    }
    // Cancelling leaves the dialog open with the choice intact. The button's own text names the
    // range in the question.
    if (!ConfirmQuarelRange(ctx_, option + 1, Option1[static_cast<std::size_t>(option)]->text()))
        return;
    WriteQuarelRange(ctx_, this, option + 1);
}

void frmZakresIR::Command2_Click() {
    close();
}

// ---- frmZakresIR1 ----

const std::array<int, frmZakresIR1::RounderCount>& frmZakresIR1::RounderValues() {
    return RounderChoices();
}

frmZakresIR1::frmZakresIR1(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    // Has to come first: the window width, the limits offered and the preselections below are all
    // built from the settings it reads.
    const bool complete = readSettings();
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    static constexpr int Widths[3] = {2940, 5085, 7290};
    const int buttonsTop = 600 + 360 + OptionCount * OptionRowTw;
    // SubrangeCount indexes Widths without a check here; readSettings has already limited it to 0
    // to 2.
    DesignWindow(this, WindowName::frmZakresIR1, Widths[s.SubrangeCount], buttonsTop + 540, "frmZIR_001");

    // Three columns side by side: the main range, subrange 1, subrange 2.
    static constexpr int ColumnLeft[3] = {120, 2940, 5100};
    for (int k = 0; k < 3; ++k) {
        Place(Option2, k, this, "Option2", {ColumnLeft[k], 120, 1200, 300}, Caption::Literal("    "));
        connect(Option2[k], &QRadioButton::clicked, this, [this, k] { Option2_Click(k); });
    }
    Place(Frame2, this, "Frame2", {120, 480, 2640, 360 + OptionCount * OptionRowTw}, Caption::Literal("Range 0"));
    PlaceRangeOptions(Option1, Frame2, false);
    Place(Frame11, this, "Frame11", {ColumnLeft[1], 480, 2040, 900}, Caption::Literal("Range 1"));
    Place(Frame3, this, "Frame3", {ColumnLeft[2], 480, 2040, 900}, Caption::Literal("Range 2"));
    Place(Frame6, this, "Frame6", {ColumnLeft[1], 1500, 2040, 360 + RounderCount * OptionRowTw});
    Place(Frame7, this, "Frame7", {ColumnLeft[2], 1500, 2040, 360 + RounderCount * OptionRowTw});
    QGroupBox* rangeFrames[2] = {Frame11, Frame3};
    QGroupBox* rounderFrames[2] = {Frame6, Frame7};
    const int spans[2] = {s.Subrange1Span, s.Subrange2Span};
    const int rounders[2] = {s.Subrange1Rounder, s.Subrange2Rounder};
    const QString unit = ChannelUnitText(s.ChannelUnit);
    for (int k = 0; k < 2; ++k) {
        // Item i - 1 stands for a limit of i curve points, shown as a concentration at the step
        // held on opening. With step 400 and unit 1 the last item is 250 x 400 / 10000 = 10.
        // Choosing another main range does not relabel the items.
        Place(Combo1, k, rangeFrames[k], "Combo1", {120, 360, 1200, 315});
        Place(Label1, k, rangeFrames[k], "Label1", {1380, 390, 540, 285}, Caption::Literal(unit));
        // The upper limits offered: 1 to 250 curve points, in ppm or in %.
        for (int i = 1; i <= CurvePoints; ++i)
            Combo1[k]->addItem(PlainNumber(i * s.ChannelRange / std::pow(10000.0, s.ChannelUnit)));
        // A stored limit outside 1 to 250 preselects nothing, so nothing is written for it unless chosen.
        Combo1[k]->setCurrentIndex(spans[k] >= 1 && spans[k] <= CurvePoints ? spans[k] - 1 : -1);
        auto& options = k == 0 ? Option22 : Option33;
        for (int r = 0; r < RounderCount; ++r) {
            Place(options, r, rounderFrames[k], k == 0 ? "Option22" : "Option33",
                  {240, 300 + r * OptionRowTw, 1200, OptionRowTw}, Caption::Literal(QString::number(RounderValues()[r])));
            // A stored rounder that is not among the choices leaves the whole group unchecked, and
            // Command1_Click then asks for one if the subrange is offered.
            options[r]->setChecked(RounderValues()[r] == rounders[k]);
        }
        // A subrange the module does not offer is cut off with its rounders.
        const bool shown = k < s.SubrangeCount;
        // Option2[0] is the main range and stays visible, hence k + 1 for subrange k.
        Option2[k + 1]->setVisible(shown);
        rangeFrames[k]->setVisible(shown);
        rounderFrames[k]->setVisible(shown);
    }
    Place(Command1, this, "Command1", {120, buttonsTop, 1215, 420}, "Txt_Save");
    connect(Command1, &QPushButton::clicked, this, &frmZakresIR1::Command1_Click);

    PreselectRange(Option1, s.ChannelRange, false);
    Option2[s.SelectedRange]->setChecked(true);
    // setChecked does not emit clicked, so the "Active" caption has to be set by a direct call.
    Option2_Click(s.SelectedRange);
    LocaliseWindow(ctx_, this);
    // Save writes what the dialog shows; without a complete read that is not what the module holds.
    Command1->setEnabled(complete);
    if (!complete)
        ctx_.ui().messageKey(QStringLiteral("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
}

// Refreshes the record from the three cells. Each answered read is taken over on its own, so one
// failure does not discard the others, but the result is then false and the constructor keeps Save
// disabled.
bool frmZakresIR1::readSettings() {
    const CallerReadingPause pause(ctx_);
    IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    // The first read after the window opens may be answered late; the second answer counts, whatever
    // became of the first.
    [[maybe_unused]] const CellRead early = ReadCell(ctx_, IrCell::Range);
    // A failed read leaves the settings as the caller read them.
    const CellRead range = ReadCell(ctx_, IrCell::Range);
    if (range.ok) {
        const IrRangeSetting r = DecodeRange(range.d);
        s.ChannelRange = r.ChannelRange;
        s.SelectedRange = r.SelectedRange;
        s.SubrangeCount = r.SubrangeCount;
    }
    const CellRead sub1 = ReadCell(ctx_, IrCell::Subrange1);
    if (sub1.ok) {
        s.Subrange1Span = sub1.d[SpanByte];
        s.Subrange1Rounder = sub1.d[RangeDialogsRounderByte];
    }
    const CellRead sub2 = ReadCell(ctx_, IrCell::Subrange2);
    if (sub2.ok) {
        s.Subrange2Span = sub2.d[SpanByte];
        s.Subrange2Rounder = sub2.d[RangeDialogsRounderByte];
    }
    // Both values are used as array indexes by the constructor, so they are limited even after a
    // failed read, when they are still the caller's.
    if (s.SelectedRange < 0 || s.SelectedRange > 2)
        s.SelectedRange = 0;
    if (s.SubrangeCount < 0 || s.SubrangeCount > 2)
        s.SubrangeCount = 0;
    return range.ok && sub1.ok && sub2.ok;
}

// Only moves the caption to the chosen option; the module's active range changes when Save calls
// writeSubranges.
void frmZakresIR1::Option2_Click(int index) {
    for (int k = 0; k < 3; ++k) {
        const Caption caption = Caption::Literal(k == index ? "Active" : "    ");
        SetCaption(Option2[k], caption);
        Option2[k]->setText(caption.literal());
    }
}

// Writes at once, without Save or a question. The record changes only after the write succeeded,
// so a failure leaves the old count in force.
void frmZakresIR1::SetSubrangeCount(int n) {
    bool failed = false;
    {
        const OperationScope operation(ctx_, this);
        const CallerReadingPause pause(ctx_);
        failed = !WriteCellByte(ctx_, IrCell::Range, SubrangeCountByte, static_cast<uint8_t>(n));
    }
    if (failed) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    UnitReads<IrModuleState>(ctx_).SubrangeCount = n;
}

void frmZakresIR1::keyReleaseEvent(QKeyEvent* event) {
    // The digit keys act only where they do not type into a box.
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_2 && !IsEditable(QApplication::focusWidget())) {
        // The digit key codes follow one another, so subtracting Key_0 gives 0, 1 or 2. Accepting
        // the event ends its handling here.
        SetSubrangeCount(key - Qt::Key_0);
        event->accept();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

// Writes the active range, then the upper limits, then the rounders, and stops at the first
// failure. Cells written before that keep their new values, as nothing is rolled back.
bool frmZakresIR1::writeSubranges(int selected) {
    IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    // The cell byte is written only when the choice differs from the record, which spares the
    // module a needless write.
    if (selected != s.SelectedRange &&
        !WriteCellByte(ctx_, IrCell::Range, SelectedRangeByte, static_cast<uint8_t>(selected)))
        return false;
    s.SelectedRange = selected;
    s.SubrangeScale = SubrangeScaleOf(selected);
    const int cells[2] = {IrCell::Subrange1, IrCell::Subrange2};
    const int spans[2] = {s.Subrange1Span, s.Subrange2Span};
    for (int k = 0; k < 2; ++k) {
        // The index is one less than the limit in curve points: index 124 is written as 125, half
        // of the full scale. With nothing chosen the index is -1 and the stored limit is left as
        // it is.
        const int index = Combo1[k]->currentIndex();
        if (index >= 0 && index + 1 != spans[k] &&
            !WriteCellByte(ctx_, cells[k], SpanByte, static_cast<uint8_t>(index + 1)))
            return false;
    }
    // The rounder of each subrange with a choice, stored and read back.
    const int r1 = FirstChecked(Option22);
    if (r1 >= 0 && !ZapiszRounderSubRange1DoEEPROM(RounderValues()[r1]))
        return false;
    // No choice counts as success here, because Command1_Click has already insisted on a rounder
    // for each subrange on offer.
    const int r2 = FirstChecked(Option33);
    return r2 < 0 || ZapiszRounderSubRange2DoEEPROM(RounderValues()[r2]);
}

// The cell and the record field passed on must belong to the same subrange; the method for
// subrange 2 pairs them likewise.
bool frmZakresIR1::ZapiszRounderSubRange1DoEEPROM(int value) {
    return WriteSubrangeRounder(ctx_, IrCell::Subrange1, value, UnitReads<IrModuleState>(ctx_).Subrange1Rounder);
}

bool frmZakresIR1::ZapiszRounderSubRange2DoEEPROM(int value) {
    return WriteSubrangeRounder(ctx_, IrCell::Subrange2, value, UnitReads<IrModuleState>(ctx_).Subrange2Rounder);
}

// Checks the choices, asks, writes the subrange settings and only then the main range. The later
// steps depend on this order: a failed subrange write returns before the step is touched.
void frmZakresIR1::Command1_Click() {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    Ui& ui = ctx_.ui();
    const int option = FirstChecked(Option1);
    if (option < 0) {
        ui.messageKey(QStringLiteral("TxtMsg_p_095"));
        return;
    }
    // A rounder is needed for each subrange the module offers.
    if ((s.SubrangeCount >= 1 && FirstChecked(Option22) < 0) || (s.SubrangeCount >= 2 && FirstChecked(Option33) < 0)) {
        ui.messageKey(QStringLiteral("TxtMsg_p_009"));
        return;
    }
    // Nothing is written before the user has confirmed.
    if (!ConfirmQuarelRange(ctx_, option + 1, Option1[static_cast<std::size_t>(option)]->text()))
        return;
    // FirstChecked skips hidden options, so an active range that is no longer offered falls back
    // to the main range. With 2 stored and only one subrange on offer, Option2[2] is checked but
    // hidden, the result is -1 and selected becomes 0.
    const int selected = std::max(0, FirstChecked(Option2));
    bool written = false;
    {
        // This scope and pause end before WriteQuarelRange opens its own pair.
        const OperationScope operation(ctx_, this);
        const CallerReadingPause pause(ctx_);
        written = writeSubranges(selected);
    }
    if (!written) {
        ui.messageKey(QStringLiteral("TxtMsg_p_015"), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("TxtMsg_p_016"));
        return;
    }
    // Done before the range is written, so the caller shows the new rounder even if the step then
    // fails to save.
    ShowRounderInCaller(ctx_);
    WriteQuarelRange(ctx_, this, option + 1);
}

} // namespace tervo
