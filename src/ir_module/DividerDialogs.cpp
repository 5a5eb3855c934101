/*
 * Lets the user pick divider, rounders, decimal point and unit from radio buttons and stores them
 * in the unit one value at a time. OK first collects the choices, then runs a chain of writes that
 * stops at the first failure. Each write registers its cell with a callback, and the callback puts
 * the bytes read back into the shared state and the caller's boxes. After a failure the same
 * callbacks run again on what the unit is known to hold, so state and caller follow the unit and
 * not the request.
 */
#include "ir_module/DividerDialogs.h"

#include "core/AppContext.h"
#include "core/CallerProtocol.h"
#include "core/Conversions.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/WindowReads.h"
#include "link/ServiceWindow.h"
#include "link/UnfinishedWrites.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <span>

namespace tervo {

namespace {

// Height of one option row; FrameHeight and OptionRow both use it, so frames grow with their rows.
constexpr int DividerDialogsRowTw = 300;
constexpr int FrameTop = 120;
constexpr uint8_t UnitByte = 2;
constexpr uint8_t DecimalsByte = 3;
constexpr uint8_t SubrangeRounderByte = 1; // of a subrange's cell (WriteSubrangeRounder)
constexpr int GridPoints = 11;
constexpr double PercentInPpm = 10000.0;

// The two widths of the quarel dialog: without subranges its subrange frames are cut off.
constexpr int NarrowWidthTw = 6780;
constexpr int WideWidthTw = 9240;
constexpr int WindowHeightTw = 3180;
constexpr int ButtonsTopTw = 2400;

// Runs parallel to DividerValues(): index 2 stands for 100, which is 0.01% because 1% is 10000
// ppm.
constexpr const char* DividerLabels[DividerDialog::DividerCount] = {"1ppm", "10ppm", "0.01%", "0.1%", "1%"};
// Both arrays run parallel to DecimalsCodes(): index 0 is code 255, captioned "-1", with a
// resolution of 10.
constexpr const char* DecimalsCaptions[DividerDialog::DecimalsCount] = {"-1", "0", "1", "2", "3"};
constexpr const char* ResolutionLabels[DividerDialog::DecimalsCount] = {"10", "1", "0.1", "0.01", "0.001"};

// Six rows give 2160, so a rounder frame placed at 120 ends at 2280, just above the buttons at
// 2400.
int FrameHeight(int rows) {
    return 360 + rows * DividerDialogsRowTw;
}

// Positions are relative to the frame. Row 5 starts at 1800 and ends at 2100, inside the 2160 of a
// six-row frame.
Tw OptionRow(int row, int left = 120, int width = 840) {
    return {left, 300 + row * DividerDialogsRowTw, width, DividerDialogsRowTw};
}

// The index of the option checked, or -1.
int Checked(std::span<QRadioButton* const> options) {
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i] != nullptr && options[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

// Pairs options and values by index. An empty result means no choice, which keeps it apart from a
// chosen value of 0, such as decimals code 0.
template <std::size_t N> std::optional<int> ValueOf(const std::array<QRadioButton*, N>& options, const std::array<int, N>& values) {
    const int i = Checked(options);
    if (i < 0)
        return std::nullopt;
    return values[static_cast<std::size_t>(i)];
}

// A value that matches no option checks nothing, so unless the user picks one, OK later reports
// that choice as missing.
template <std::size_t N> void Select(std::array<QRadioButton*, N>& options, const std::array<int, N>& values, int value) {
    for (std::size_t i = 0; i < N; ++i)
        if (values[i] == value)
            options[i]->setChecked(true);
}

// Rounder options in a frame, captioned with their values.
void PlaceRounders(std::array<QRadioButton*, DividerDialog::RounderCount>& options, QGroupBox* frame, const char* name) {
    for (int i = 0; i < DividerDialog::RounderCount; ++i)
        Place(options, i, frame, name, OptionRow(i), Caption::Literal(QString::number(RounderChoices()[i])));
}

// The first missing choice's message, in the order the dialogs check them; true when all are made.
bool AllChosen(AppContext& ctx, std::initializer_list<std::pair<bool, const char*>> choices) {
    // Stops at the first gap, so the user sees one message per click and the order of the list
    // decides which.
    for (const auto& [chosen, key] : choices) {
        if (!chosen) {
            ctx.ui().messageKey(QString::fromLatin1(key));
            return false;
        }
    }
    return true;
}

} // namespace

int DividerCellOf(int deviceTypeCode) {
    return KeepsSettingsInSmallAnalyserCells(deviceTypeCode) ? 67 : IrCell::Divider;
}

// Both rounders live in this one cell, the first as a word at offset 0 and the second as a word at
// offset 2.
int RoundersCellOf(int deviceTypeCode) {
    return KeepsSettingsInSmallAnalyserCells(deviceTypeCode) ? 68 : IrCell::Rounders;
}

// The caller's label is the only record of which unit its numbers are in, so it is read first and
// rewritten last. Because it then names the new unit, a repeated call with the same unit finds
// nothing to convert. For example, 0.5 under "%" becomes 5000 for unit 0, and 5000 under "ppm"
// becomes 0.5 for unit 1.
void ConvertCallerPoints(QObject* caller, int newUnit) {
    const QString label = ReadCallerText(caller, QStringLiteral("lblJedn(1)"));
    // The quarel window shows its unit in brackets.
    const bool bracketed = label.startsWith(QLatin1Char('[')) && label.endsWith(QLatin1Char(']'));
    // "[%]" has length 3, so mid(1, 1) leaves "%" for the comparisons below.
    const QString unit = bracketed ? label.mid(1, label.size() - 2).trimmed() : label;
    double factor = 1.0;
    if (unit == QLatin1String("%") && newUnit == 0)
        factor = PercentInPpm;
    else if (unit == QLatin1String("ppm") && newUnit == 1)
        factor = 1.0 / PercentInPpm;
    // The factor stays 1 when the unit does not change or the label reads neither "%" nor "ppm";
    // the boxes are then left untouched, without being reformatted.
    if (factor != 1.0) {
        for (int p = 1; p <= GridPoints; ++p) {
            const QString box = ArrayName("txtStezenie", p);
            bool ok = false;
            // A box that is empty or holds no number fails the conversion and keeps its text.
            const double value = LocaleNumber(ReadCallerText(caller, box), &ok);
            if (ok)
                WriteCallerControl(caller, box, PlainNumber(value * factor));
        }
    }
    // The label is rewritten even when no number was converted.
    const QString newLabel = ChannelUnitText(newUnit);
    WriteCallerControl(caller, QStringLiteral("lblJedn(1)"),
                       bracketed ? QStringLiteral("[") + newLabel + QStringLiteral("]") : newLabel);
}

// ---- DividerDialog ----

const std::array<int, DividerDialog::DividerCount>& DividerDialog::DividerValues() {
    static const std::array<int, DividerCount> values{1, 10, 100, 1000, 10000};
    return values;
}

const std::array<int, DividerDialog::DecimalsCount>& DividerDialog::DecimalsCodes() {
    static const std::array<int, DecimalsCount> codes{255, 0, 1, 2, 3};
    return codes;
}

DividerDialog::DividerDialog(AppContext& ctx, DialogGeneration generation, QWidget* parent)
    : ServiceDialog(ctx, parent), generation_(generation) {}

// Only the Cancel button is connected here; each derived dialog connects OK to its own handler.
// The option arrays are filled here too, so this must run before preselect, which dereferences
// their pointers.
void DividerDialog::placeControls(const Caption& divider, const Caption& rounder, const Caption& rounder1,
                                  const Caption& decimals, const Caption& unit, int buttonsTop) {
    Place(Frame1, this, "Frame1", {120, FrameTop, 1920, FrameHeight(DividerCount)}, divider);
    for (int i = 0; i < DividerCount; ++i) {
        Place(Option1, i, Frame1, "Option1", OptionRow(i), Caption::Literal(QString::number(DividerValues()[i])));
        Place(lblDivider, i, Frame1, "lblDivider", OptionRow(i, 1020, 780), Caption::Literal(DividerLabels[i]));
    }
    Place(Frame2, this, "Frame2", {2160, FrameTop, 1080, FrameHeight(RounderCount)}, rounder);
    PlaceRounders(Option2, Frame2, "Option2");
    Place(Frame4, this, "Frame4", {3360, FrameTop, 1080, FrameHeight(RounderCount)}, rounder1);
    PlaceRounders(Option4, Frame4, "Option4");
    Place(Frame3, this, "Frame3", {4560, FrameTop, 2100, FrameHeight(DecimalsCount)}, decimals);
    for (int i = 0; i < DecimalsCount; ++i) {
        Place(Option3, i, Frame3, "Option3", OptionRow(i, 120, 780), Caption::Literal(DecimalsCaptions[i]));
        Place(lblDP, i, Frame3, "lblDP", OptionRow(i, 960, 1020), Caption::Literal(ResolutionLabels[i]));
    }
    // Sits below Frame1: 120 + 1860 + 120 puts its top at 2100, and its height of 960 ends it at
    // 3060 in a window 3180 high.
    Place(Frame5, this, "Frame5", {120, FrameTop + FrameHeight(DividerCount) + 120, 1920, FrameHeight(2)}, unit);
    Place(Option5, 0, Frame5, "Option5", OptionRow(0, 120, 1200), Caption::Literal("ppm"));
    Place(Option5, 1, Frame5, "Option5", OptionRow(1, 120, 1200), Caption::Literal("%"));
    Place(OKButton, this, "OKButton", {2160, buttonsTop, 1215, 420}, "Txt_Save");
    Place(CancelButton, this, "CancelButton", {3480, buttonsTop, 1215, 420});
    connect(CancelButton, &QPushButton::clicked, this, &DividerDialog::CancelButton_Click);
}

void DividerDialog::preselect() {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    Select(Option1, DividerValues(), s.Divider);
    Select(Option2, RounderChoices(), s.Rounder);
    Select(Option4, RounderChoices(), s.SecondRounder);
    Select(Option3, DecimalsCodes(), s.ChannelDecimals);
    // The unit is used directly as an array index, so any value other than 0 or 1 must be kept
    // out; it leaves both options unchecked.
    if (s.ChannelUnit == 0 || s.ChannelUnit == 1)
        Option5[static_cast<std::size_t>(s.ChannelUnit)]->setChecked(true);
}

std::optional<int> DividerDialog::chosenDivider() const {
    return ValueOf(Option1, DividerValues());
}
std::optional<int> DividerDialog::chosenRounder() const {
    return ValueOf(Option2, RounderChoices());
}
std::optional<int> DividerDialog::chosenRounder1() const {
    return ValueOf(Option4, RounderChoices());
}
std::optional<int> DividerDialog::chosenDecimals() const {
    return ValueOf(Option3, DecimalsCodes());
}
// The option index is itself the unit code: 0 for ppm, 1 for %.
std::optional<int> DividerDialog::chosenUnit() const {
    const int i = Checked(Option5);
    return i < 0 ? std::nullopt : std::optional<int>(i);
}

// Must run before the first write of a save. Otherwise a second attempt in the same open dialog
// would also show the cells noted by the failed one.
void DividerDialog::startSave() {
    written_.clear();
}

void DividerDialog::noteWritten(int cell, ShowCell show) {
    written_.emplace_back(cell, std::move(show));
}

// Runs the callbacks in the order of the writes. The same cell can occur more than once, as with
// the two rounders or unit and decimals, where each entry shows its own part of the bytes. Cells
// for which SeenCell gives nothing are skipped, but the result is still true once anything was
// noted.
bool DividerDialog::showWhatTheUnitHolds() {
    for (const auto& [cell, show] : written_) {
        if (const auto held = SeenCell(ctx_, cell))
            show(*held);
    }
    return !written_.empty();
}

std::optional<IrCellBytes> DividerDialog::writeAndShow(const CellWrite& write, const ShowCell& show) {
    // Noted before the write, so that a write that fails or goes unanswered is still among the
    // cells shown afterwards.
    noteWritten(write.cell.value(), show);
    const auto back = WriteAndReadBack(ctx_, generation_, write);
    if (back)
        show(*back);
    return back;
}

std::optional<IrCellBytes> DividerDialog::writeWord(int cell, uint8_t offset, int value, const ShowCell& show) {
    // The low byte goes first: 1000 is passed as 232 and 3, since 3 * 256 + 232 = 1000.
    return writeAndShow(CellWrite::Word(cell, offset, static_cast<uint8_t>(value % 256), static_cast<uint8_t>(value / 256)),
                        show);
}

std::optional<IrCellBytes> DividerDialog::writeDescriptorByte(uint8_t offset, int value, const ShowCell& show) {
    return writeAndShow(CellWrite::Byte(IrCell::Descriptor, offset, static_cast<uint8_t>(value)), show);
}

// The shared state takes the result of DecodeDivider, while the caller's box and the check for
// success use the plain word, so the comparison is with exactly what was written.
bool DividerDialog::ZapiszDividerDoEEPROM(int value) {
    const auto back = writeWord(DividerCellOf(UnitTypeCode(ctx_)), 0, value, [this](const IrCellBytes& b) {
        UnitReads<IrModuleState>(ctx_).Divider = DecodeDivider(b);
        WriteCallerControl(CallerOf(ctx_), QStringLiteral("Text7"), QString::number(DecodeU16(b)));
    });
    return back && DecodeU16(*back) == value;
}

// Touches only the word at offset 0 of the rounders' cell; the second rounder in the same cell has
// its own write.
bool DividerDialog::ZapiszRounderDoEEPROM(int value) {
    const auto back = writeWord(RoundersCellOf(UnitTypeCode(ctx_)), 0, value, [this](const IrCellBytes& b) {
        UnitReads<IrModuleState>(ctx_).Rounder = DecodeU16(b);
        WriteCallerControl(CallerOf(ctx_), QStringLiteral("Text8"), QString::number(DecodeU16(b)));
    });
    return back && DecodeU16(*back) == value;
}

// Offset 2 must be the same in the write, in the callback and in the comparison, or the first
// rounder would be taken for the second.
bool DividerDialog::ZapiszRounder1DoEEPROM(int value) {
    const auto back = writeWord(RoundersCellOf(UnitTypeCode(ctx_)), 2, value, [this](const IrCellBytes& b) {
        UnitReads<IrModuleState>(ctx_).SecondRounder = DecodeU16(b, 2);
        WriteCallerControl(CallerOf(ctx_), QStringLiteral("Text8a"), QString::number(DecodeU16(b, 2)));
    });
    return back && DecodeU16(*back, 2) == value;
}

// The callback also converts the caller's calibration points, using the unit read back and not the
// one requested. If the cell is later put back, running it again reverses the conversion: 500 ppm
// shown as 0.05 % is multiplied by 10000 once the unit reads ppm again.
bool DividerDialog::ZapiszUnitDoEEPROM(int value) {
    const auto back = writeDescriptorByte(UnitByte, value, [this](const IrCellBytes& b) {
        const int unit = b[UnitByte];
        UnitReads<IrModuleState>(ctx_).ChannelUnit = unit;
        QObject* caller = CallerOf(ctx_);
        WriteCallerControl(caller, QStringLiteral("Text15"), ChannelUnitText(unit));
        ConvertCallerPoints(caller, unit);
    });
    return back && (*back)[UnitByte] == value;
}

// Shares the descriptor cell with the unit but writes a byte of its own. Text11 receives the
// stored code, so the option captioned "-1" appears there as 255.
bool DividerDialog::ZapiszDPDoEEPROM(int value) {
    const auto back = writeDescriptorByte(DecimalsByte, value, [this](const IrCellBytes& b) {
        UnitReads<IrModuleState>(ctx_).ChannelDecimals = b[DecimalsByte];
        WriteCallerControl(CallerOf(ctx_), QStringLiteral("Text11"), QString::number(b[DecimalsByte]));
    });
    return back && (*back)[DecimalsByte] == value;
}

void DividerDialog::CancelButton_Click() {
    close();
}

// ---- diaDividerIR ----

diaDividerIR::diaDividerIR(AppContext& ctx, QWidget* parent) : DividerDialog(ctx, DialogGeneration::First, parent) {
    // The order matters: placeControls creates the buttons and options that SetCaption, preselect
    // and connect then use.
    DesignWindow(this, WindowName::diaDividerIR, NarrowWidthTw, WindowHeightTw, "TxtDivIR_001");
    placeControls("TxtDivIR_002", "TxtDivIR_003", "TxtDivIR_005", "TxtDivIR_004", "TxtDivIR_006", ButtonsTopTw);
    SetCaption(CancelButton, "Txt_Close");
    preselect();
    connect(OKButton, &QPushButton::clicked, this, &diaDividerIR::OKButton_Click);
    LocaliseWindow(ctx_, this);
}

// All choices are read and checked before anything is written, so a missing one leaves the unit as
// it was. The dereferences in the write chain rely on that check.
void diaDividerIR::OKButton_Click() {
    const auto divider = chosenDivider();
    const auto rounder = chosenRounder();
    const auto rounder1 = chosenRounder1();
    const auto decimals = chosenDecimals();
    const auto unit = chosenUnit();
    if (!AllChosen(ctx_, {{divider.has_value(), "TxtDivIR_007"},
                          {rounder.has_value(), "TxtDivIR_008"},
                          {rounder1.has_value(), "TxtDivIR_009"},
                          {decimals.has_value(), "TxtDivIR_010"},
                          {unit.has_value(), "TxtDivIR_011"}}))
        return;
    bool saved = false;
    {
        // Both objects last until the closing brace, so the operation and the pause in the
        // caller's reading have ended before a message appears or the dialog closes.
        const OperationScope operation(ctx_, this, OperationScope::Busy);
        const CallerReadingPause pause(ctx_);
        startSave();
        // && ends the chain at the first value that is not confirmed, and the ones after it are
        // not sent.
        saved = ZapiszDividerDoEEPROM(*divider) && ZapiszRounderDoEEPROM(*rounder) &&
                ZapiszRounder1DoEEPROM(*rounder1) && ZapiszUnitDoEEPROM(*unit) && ZapiszDPDoEEPROM(*decimals);
    }
    // The dialog stays open after a failure, with the user's choices still set for another try.
    if (!saved) {
        showWhatTheUnitHolds();
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    close();
}

// ---- FrmDividerIR ----

FrmDividerIR::FrmDividerIR(AppContext& ctx, QWidget* parent) : DividerDialog(ctx, DialogGeneration::Second, parent) {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    // Any count other than 1 or 2 is treated as no subranges, which also hides both extra frames
    // below.
    const bool subranges = s.SubrangeCount == 1 || s.SubrangeCount == 2;
    DesignWindow(this, WindowName::FrmDividerIR, subranges ? WideWidthTw : NarrowWidthTw, WindowHeightTw, "frmDivi_001");
    const QString rounder = ctx_.text(QStringLiteral("frmDivi_003"));
    // Both rounder frames share one translated caption and differ only by the number added to it,
    // 30 or 100.
    placeControls("frmDivi_002", Caption::Literal(rounder + QStringLiteral("30")),
                  Caption::Literal(rounder + QStringLiteral("100")), "frmDivi_004", "frmDivi_006", ButtonsTopTw);
    SetCaption(CancelButton, Caption::Literal("Close"));
    Place(Frame6, this, "Frame6", {6720, FrameTop, 1080, FrameHeight(RounderCount)}, Caption::Literal("Rou. range1"));
    PlaceRounders(Option22, Frame6, "Option22");
    Place(Frame7, this, "Frame7", {7920, FrameTop, 1080, FrameHeight(RounderCount)}, Caption::Literal("Rou. range2"));
    PlaceRounders(Option33, Frame7, "Option33");
    // Only the subranges the module offers have a rounder to choose.
    Frame6->setVisible(s.SubrangeCount >= 1 && s.SubrangeCount <= 2);
    // Frame6 shows for a count of 1 or 2, Frame7 only for 2. The options in both exist even when
    // hidden, so the Select calls below can run for every count.
    Frame7->setVisible(s.SubrangeCount == 2);
    preselect();
    Select(Option22, RounderChoices(), s.Subrange1Rounder);
    Select(Option33, RounderChoices(), s.Subrange2Rounder);
    connect(OKButton, &QPushButton::clicked, this, &FrmDividerIR::OKButton_Click);
    LocaliseWindow(ctx_, this);
}

// Works like the save of the other dialog, with the subrange rounders added and a question asked
// before anything is written.
void FrmDividerIR::OKButton_Click() {
    const auto divider = chosenDivider();
    const auto rounder = chosenRounder();
    const auto rounder1 = chosenRounder1();
    const auto sub1 = ValueOf(Option22, RounderChoices());
    const auto sub2 = ValueOf(Option33, RounderChoices());
    const auto decimals = chosenDecimals();
    const auto unit = chosenUnit();
    Ui& ui = ctx_.ui();
    // A hidden frame counts as chosen, since the user cannot reach its options. isHidden() is true
    // only for a frame hidden explicitly, so it reflects the setVisible calls of the constructor.
    if (!AllChosen(ctx_, {{divider.has_value(), "TxtMsg_p_007"},
                          {rounder.has_value(), "TxtMsg_p_008"},
                          {rounder1.has_value(), "TxtMsg_p_009"},
                          {Frame6->isHidden() || sub1.has_value(), "TxtMsg_p_009"},
                          {Frame7->isHidden() || sub2.has_value(), "TxtMsg_p_009"},
                          {decimals.has_value(), "TxtMsg_p_010"},
                          {unit.has_value(), "TxtMsg_p_011"}}))
        return;
    // Asked only once all choices are there; any answer but Yes returns to the open dialog with
    // nothing written.
    if (ui.messageKey(QStringLiteral("TxtMsg_p_012"), MsgButtons::YesNo, MsgIcon::None, QStringLiteral("TxtMsg_p_013")) !=
        MsgResult::Yes)
        return;
    bool saved = false;
    {
        const OperationScope operation(ctx_, this);
        const CallerReadingPause pause(ctx_);
        startSave();
        // A subrange rounder is written only for a subrange the module offers.
        const auto subrange = [this](int cell, int value, int IrModuleState::*rounder) {
            // WriteSubrangeRounder does not pass through writeAndShow, so the cell is noted by
            // hand. The member pointer is captured by value because the callback stays in written_
            // after this function returns.
            noteWritten(cell, [this, rounder](const IrCellBytes& b) { UnitReads<IrModuleState>(ctx_).*rounder = b[SubrangeRounderByte]; });
            return WriteSubrangeRounder(ctx_, cell, value, UnitReads<IrModuleState>(ctx_).*rounder);
        };
        // sub1 and sub2 are dereferenced only when their frame is not hidden, the case in which
        // the check above required a choice.
        saved = ZapiszDividerDoEEPROM(*divider) && ZapiszRounderDoEEPROM(*rounder) && ZapiszRounder1DoEEPROM(*rounder1) &&
                (Frame6->isHidden() || subrange(IrCell::Subrange1, *sub1, &IrModuleState::Subrange1Rounder)) &&
                (Frame7->isHidden() || subrange(IrCell::Subrange2, *sub2, &IrModuleState::Subrange2Rounder));
        // The caller's rounder display is refreshed only after every rounder is confirmed; unit
        // and decimals follow and can still turn the save into a failure.
        if (saved) {
            ShowRounderInCaller(ctx_);
            saved = ZapiszUnitDoEEPROM(*unit) && ZapiszDPDoEEPROM(*decimals);
        }
    }
    if (!saved) {
        // The caller's rounder box shows the rounder of its range, as the unit holds it.
        if (showWhatTheUnitHolds())
            ShowRounderInCaller(ctx_);
        ui.messageKey(QStringLiteral("TxtMsg_p_015"), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("TxtMsg_p_016"));
        return;
    }
    // Reached only when every write was confirmed; the dialog closes after this message.
    ui.messageKey(QStringLiteral("TxtMsg_p_014"));
    close();
}

} // namespace tervo
