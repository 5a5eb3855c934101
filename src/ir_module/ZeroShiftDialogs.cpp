/*
 * Two dialogs that edit the zero shift and zero gas of a unit, one for each module generation, on
 * top of shared save code. Each fills its boxes from the IrModuleState of the window's reads,
 * checks and scales what was typed, and hands whole numbers to SaveBoth. That function calls back
 * the dialog's two Zapisz methods, zero shift first; they write a cell, read it back into
 * IrModuleState and refresh the caller's controls. The dialog closes only when the unit answered
 * with both values. After a failure the state and the caller's boxes are matched again to the
 * cells last seen.
 */
#include "ir_module/ZeroShiftDialogs.h"

#include "core/AppContext.h"
#include "core/CallerProtocol.h"
#include "core/Conversions.h"
#include "core/ExceptionBarrier.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "link/LinkFacts.h"
#include "link/ServiceWindow.h"
#include "link/UnfinishedWrites.h"
#include "link/WriteVerify.h"
#include "link/UnitRoute.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace tervo {

namespace {

// Highest zero gas as stored. Kept in ppm it equals 3 %, as 1 % is 10000 ppm.
constexpr int MaxZeroGas = 30000;
// The zero gas an older quarel module takes, as stored (times 10^decimals).
constexpr int MaxScaledQuarelZeroGas = 400;

double Power10(int decimals) {
    return ZeroGasScale(decimals);
}


// "major.minor" of the firmware of the unit.
QString UnitVersion(const LinkFacts& ls, const Unit& unit) {
    // Both indexes are checked before the arrays are used; a unit without an entry counts as
    // version 0.0.
    if (unit.device >= ls.UnitVersionNumbers.size() || unit.slot >= ls.UnitVersionNumbers[0].size())
        return QStringLiteral("0.0");
    const auto& v = ls.UnitVersionNumbers[unit.device][unit.slot];
    return QStringLiteral("%1.%2").arg(v[0]).arg(v[1]);
}

// A text box's number rounded to a whole number (halves to even), or nothing when it holds none.
std::optional<double> WholeNumberOf(const QLineEdit* box, double scale = 1.0) {
    bool ok = false;
    const double value = LocaleNumber(box->text(), &ok);
    if (!ok)
        return std::nullopt;
    // Scaled before rounding, so that decimals survive: 1.25 with scale 100 gives 125, not 100.
    return RoundHalfEven(value * scale);
}

// The caller's zero-shift box and its label show the zero shift of the window's reads.
void ShowZeroShift(AppContext& ctx, QObject* caller) {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx);
    WriteCallerControl(caller, QStringLiteral("txtZeroShift"), QString::number(s.ZeroShift));
    WriteCallerControl(caller, QStringLiteral("Label16"), ZeroShiftLabelText(s.ZeroShift, s.ChannelRange));
}

// Cell 60 written without the store command and read back into ZeroShift; the caller's zero-shift box
// and its label show what the unit holds.
bool WriteZeroShift(AppContext& ctx, DialogGeneration generation, int value, QObject* caller) {
    // The word goes out low byte first: 4000 becomes 160 and 15, as 15 * 256 + 160 = 4000. The
    // value must fit 16 bits, since each cast keeps only 8; the dialogs check its range before a
    // save.
    const auto back = WriteAndReadBack(ctx, generation,
                                       CellWrite::Word(IrCell::ZeroShift, 0, static_cast<uint8_t>(value % 256),
                                                       static_cast<uint8_t>(value / 256)),
                                       StoreAfterWrite::No);
    if (!back)
        return false;
    IrModuleState& s = UnitReads<IrModuleState>(ctx);
    // The state takes what the unit answered, not what was asked for, so a differing value is
    // shown to the user and still makes the result false.
    s.ZeroShift = DecodeU16(*back);
    ShowZeroShift(ctx, caller);
    return s.ZeroShift == value;
}

// Cell 264 written without the store command and read back into ZeroGas; false when an exchange failed.
bool WriteZeroGas(AppContext& ctx, DialogGeneration generation, int value) {
    const auto back = WriteAndReadBack(ctx, generation,
                                       CellWrite::Word(IrCell::ZeroGas, 0, static_cast<uint8_t>(value % 256),
                                                       static_cast<uint8_t>(value / 256)),
                                       StoreAfterWrite::No);
    if (!back)
        return false;
    UnitReads<IrModuleState>(ctx).ZeroGas = DecodeU16(*back);
    // A differing answer is no failure here; the dialogs show the zero gas first and compare it
    // themselves.
    return true;
}

// Both values written, the zero shift first, with the caller's live reading paused; false when either
// write failed or the unit holds another value. A run-time error counts as a failed save.
template <class Dialog>
bool SaveBoth(AppContext& ctx, Dialog* dialog, int zeroShift, int zeroGas, bool holdOperationBusy) {
    // Stays false when an exception leaves the try block, so that path ends in the same restoring
    // of shown values as a failed write.
    bool saved = false;
    QString pendingError;
    {
        // The inner block ends the reading pause and the scopes, in reverse order of their making,
        // before the error handling and the message below run.
        const OperationScope operation(ctx, dialog);
        std::optional<OperationScope> busy;
        if (holdOperationBusy)
            busy.emplace(ctx, dialog, OperationScope::Busy);
        const CallerReadingPause pause(ctx);
        try {
            QObject* caller = CallerOf(ctx);
            // The dialog shows what its caller handed it: both cells are read first where nothing read
            // them, so that a save that stops half-way can put them back (link/UnfinishedWrites.h).
            saved = ReadCellsBeforeWriting(ctx, {IrCell::ZeroShift, IrCell::ZeroGas}) &&
                    dialog->ZapiszZeroShiftDoEEPROM(zeroShift, caller) && dialog->ZapiszZeroGasDoEEPROM(zeroGas, caller);
            // The && chain stops at its first failure, so after a failed read or zero shift the
            // zero gas is not written at all.
            if (!saved)
                StopRunningAction(ctx);
        } catch (const std::exception& e) {
            pendingError = QString::fromUtf8(e.what());
        }
    }
    // Called after each save; pendingError stays empty when nothing was thrown.
    HandleProcError(QStringLiteral("Save ZeroShift/ZeroGas to analyser"), pendingError);
    if (!saved) {
        // A save that stopped half-way had its cells put back: a value the save showed, that the unit
        // holds no more, is shown again as the unit holds it (a cell whose put-back went unanswered
        // keeps what the save showed).
        QObject* caller = CallerOf(ctx);
        IrModuleState& s = UnitReads<IrModuleState>(ctx);
        // Example: the zero shift went from 100 to 120, then the zero gas failed and 100 was put
        // back. SeenCell gives 100 while the state still says 120, so 100 is shown again. With no
        // cell seen, or an equal value, nothing changes.
        if (const auto held = SeenCell(ctx, IrCell::ZeroShift); held && DecodeU16(*held) != s.ZeroShift) {
            s.ZeroShift = DecodeU16(*held);
            ShowZeroShift(ctx, caller);
        }
        if (const auto held = SeenCell(ctx, IrCell::ZeroGas); held && DecodeU16(*held) != s.ZeroGas) {
            s.ZeroGas = DecodeU16(*held);
            // Goes through the dialog, because the two dialogs format the zero gas differently.
            dialog->ShowZeroGas(caller);
        }
        ctx.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
    }
    return saved;
}

} // namespace

int ResultFormatDecimals(const QObject* caller, int channelDecimals) {
    // A format held by the caller wins over the channel's decimals.
    const QVariant format = caller != nullptr ? caller->property("strResultFormat") : QVariant();
    if (format.isValid()) {
        const QString f = format.toString();
        const qsizetype dot = f.indexOf(QLatin1Char('.'));
        // "#0.00" has 5 characters and its dot at index 2, so it gives 5 - 2 - 1 = 2 decimals; a
        // format without a dot gives 0.
        return dot < 0 ? 0 : static_cast<int>(f.size() - dot - 1);
    }
    // Decimals outside 0 to 4, such as the 255 that zeroGasToWrite tests for, give 0.
    return channelDecimals >= 0 && channelDecimals <= 4 ? channelDecimals : 0;
}

QString ZeroGasText(int zeroGas, int unit, int decimals, bool keptInPpm, int formatDecimals) {
    // The stored number is divided by the channel's scale: 1250 with 2 decimals is 12.5, shown
    // with as many decimals as formatDecimals says.
    if (!keptInPpm)
        return FormatFixed(zeroGas / Power10(decimals), formatDecimals);
    // Kept in ppm, the number can be shown in unit 0 (ppm) and unit 1 (percent, where 25000 gives
    // 2.5). zeroGasToWrite does the reverse, so the two must change together.
    switch (unit) {
    case 0:
        return QString::number(zeroGas);
    case 1:
        return FormatFixed(zeroGas / 10000.0, formatDecimals);
    default:
        return QStringLiteral("---");
    }
}

QString ZeroGasRangeText(int unit, int decimals, int divider, bool keptInPpm) {
    if (!keptInPpm) {
        // A divider of 0 counts as 1, which avoids a division by zero. With divider 10 and 2
        // decimals the top is 30000 / 10 / 100 = 30.
        const double top = MaxZeroGas / double(std::max(divider, 1)) / Power10(decimals);
        return QStringLiteral("(0..") + PlainNumber(top) + ChannelUnitText(unit) + QStringLiteral(")");
    }
    switch (unit) {
    case 0:
        return QStringLiteral("(0..") + QString::number(MaxZeroGas) + QStringLiteral("ppm)");
    case 1:
        return QStringLiteral("(0..3%)");
    default:
        // For the empty text the constructor of diaZeroShiftIR shows "ppm" instead of a range.
        return {};
    }
}

// ---- diaZeroShiftIR ----

diaZeroShiftIR::diaZeroShiftIR(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    const QString zeroGas = ctx_.text(QStringLiteral("TxtQYR_045"));
    const QString zeroShift = ctx_.text(QStringLiteral("TxtCpu_008"));
    DesignWindow(this, WindowName::diaZeroShiftIR, 4800, 2160, Caption::Literal(zeroGas + QStringLiteral(" & ") + zeroShift));
    Place(Frame1, this, "Frame1", {120, 120, 4560, 1380}, Caption::Literal(zeroGas + QStringLiteral(" / ") + zeroShift));
    Place(Label1, Frame1, "Label1", {120, 300, 1500, 285}, "TxtCpu_008");
    Place(Text1, Frame1, "Text1", {1680, 270, 1000, 345});
    Place(Label3, Frame1, "Label3", {2760, 300, 1680, 285}, Caption::Literal("(0..4000ppm)"));
    Place(Label5, Frame1, "Label5", {120, 780, 1500, 285}, "TxtQYR_045");
    Place(Text2, Frame1, "Text2", {1680, 750, 1000, 345});
    Place(Label4, Frame1, "Label4", {2760, 780, 1680, 285});
    Place(OKButton, this, "OKButton", {2040, 1620, 1215, 420}, "Txt_Save");
    Place(CancelButton, this, "CancelButton", {3360, 1620, 1215, 420}, "Txt_Close");

    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    QObject* caller = CallerOf(ctx_);
    // Settled once for the life of the dialog, since the text shown here, the number saved and the
    // caller's box must all treat the zero gas the same way.
    keptInPpm_ = ZeroGasKeptInPpm(UnitVersion(LinkFactsOf(ctx_), unit()));
    formatDecimals_ = ResultFormatDecimals(caller, s.ChannelDecimals);
    Text1->setText(QString::number(s.ZeroShift));
    Text2->setText(ZeroGasText(s.ZeroGas, s.ChannelUnit, s.ChannelDecimals, keptInPpm_, formatDecimals_));
    const QString range = ZeroGasRangeText(s.ChannelUnit, s.ChannelDecimals, s.Divider, keptInPpm_);
    Label4->setText(range.isEmpty() ? QStringLiteral("ppm") : range);
    // The TCD window edits the zero shift alone.
    if (CallerName(ctx_) == QLatin1String(WindowName::frmTCD)) {
        // Hiding leaves the text in place: OKButton_Click still reads Text2, and the save writes
        // the zero gas along with the zero shift.
        Text2->hide();
        Label5->hide();
        Label4->hide();
    }
    connect(OKButton, &QPushButton::clicked, this, &diaZeroShiftIR::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &diaZeroShiftIR::CancelButton_Click);
    LocaliseWindow(ctx_, this);
}

// Turns the typed number into its stored form, by one of three rules: kept in ppm, stand-alone
// analyser, or infrared module. An empty result means that the user has been told and nothing may
// be written.
std::optional<int> diaZeroShiftIR::zeroGasToWrite(double typed) {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    Ui& ui = ctx_.ui();
    const auto refuse = [&ui] {
        ui.messageKey(QStringLiteral("TxtMsg_065"), MsgButtons::Ok, MsgIcon::Critical);
        return std::nullopt;
    };
    if (keptInPpm_) {
        // In percent a typed 2.5 becomes 25000. For a unit other than 0 and 1 the typed number is
        // not used and the result is 0.
        const double zeroGas = s.ChannelUnit == 0 ? RoundHalfEven(typed)
                               : s.ChannelUnit == 1 ? RoundHalfEven(typed * 10000.0)
                                                    : 0.0;
        if (zeroGas < 0 || zeroGas > MaxZeroGas)
            return refuse();
        return static_cast<int>(zeroGas);
    }
    const int type = UnitTypeCode(ctx_);
    double zeroGas = RoundHalfEven(typed * Power10(s.ChannelDecimals));
    if (IsStandaloneAnalyser(type)) {
        // ZeroGasOutOfRange lies above MaxZeroGas, so after this message the check below refuses
        // the value with a second one.
        if (s.ChannelDecimals == 255) {
            ui.message("DP IR != 255", MsgButtons::Ok, MsgIcon::Information);
            zeroGas = ZeroGasOutOfRange;
        }
        if (zeroGas < 0 || zeroGas > MaxZeroGas)
            return refuse();
        return static_cast<int>(zeroGas);
    }
    // An infrared module takes a zero gas outside its range as 32768 (kept as the modules' tools write
    // it; the module may read it as "unset").
    if (zeroGas < 0 || zeroGas > MaxZeroGas / double(std::max(s.Divider, 1))) {
        ui.messageWithKeys(QStringLiteral("TxtMsg_065"), ctx_.text(QStringLiteral("TxtMsg_065")) + QStringLiteral(": Zero Gas"),
                           {}, {}, MsgButtons::Ok, MsgIcon::Critical);
        // Unlike refuse(), this does not end the save: after the message 32768 is written, as
        // bytes 0 and 128.
        zeroGas = ZeroGasOutOfRange;
    }
    return static_cast<int>(zeroGas);
}

void diaZeroShiftIR::OKButton_Click() {
    const std::optional<double> shift = WholeNumberOf(Text1);
    bool gasOk = false;
    // Taken unrounded, because the scale depends on the unit and its channel; zeroGasToWrite
    // rounds after scaling.
    const double typedGas = LocaleNumber(Text2->text(), &gasOk);
    if (!shift || !gasOk || *shift < 0 || *shift > MaxZeroShift) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_065"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    const std::optional<int> zeroGas = zeroGasToWrite(typedGas);
    if (!zeroGas)
        return;
    // Both numbers are whole by now, so the cast drops no fraction. After a failure the dialog
    // stays open with the typed texts for another try.
    if (SaveBoth(ctx_, this, static_cast<int>(*shift), *zeroGas, true))
        close();
}

bool diaZeroShiftIR::ZapiszZeroShiftDoEEPROM(int value, QObject* caller) {
    return WriteZeroShift(ctx_, DialogGeneration::First, value, caller);
}

bool diaZeroShiftIR::ZapiszZeroGasDoEEPROM(int value, QObject* caller) {
    if (!WriteZeroGas(ctx_, DialogGeneration::First, value))
        return false;
    // Shown before the comparison, so the caller's box has the unit's answer even when it differs
    // and the save fails.
    ShowZeroGas(caller);
    return UnitReads<IrModuleState>(ctx_).ZeroGas == value;
}

void diaZeroShiftIR::ShowZeroGas(QObject* caller) {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    // Reads the current state, so it serves both after a write and after a put-back in SaveBoth.
    WriteCallerControl(caller, QStringLiteral("txtZeroGas"),
                       ZeroGasText(s.ZeroGas, s.ChannelUnit, s.ChannelDecimals, keptInPpm_, formatDecimals_));
}

void diaZeroShiftIR::CancelButton_Click() {
    close();
}

// ---- frmZeroShift ----

frmZeroShift::frmZeroShift(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::frmZeroShift, 4800, 2160, "frmZS_001");
    Place(Frame1, this, "Frame1", {120, 120, 4560, 1380}, "frmZS_004");
    Place(Label1, Frame1, "Label1", {120, 300, 2400, 285},
          Caption::Literal(ctx_.text(QStringLiteral("frmZS_002")) + QStringLiteral(" (0..4000ppm)")));
    Place(Text1, Frame1, "Text1", {2580, 270, 1000, 345});
    Place(Label2, Frame1, "Label2", {3660, 300, 780, 285}, Caption::Literal("ppm"));
    Place(Label5, Frame1, "Label5", {120, 780, 2400, 285}, "frmZS_003");
    Place(Text2, Frame1, "Text2", {2580, 750, 1000, 345});
    Place(Label4, Frame1, "Label4", {3660, 780, 780, 285});
    Place(OKButton, this, "OKButton", {2040, 1620, 1215, 420}, "Txt_Save");
    Place(CancelButton, this, "CancelButton", {3360, 1620, 1215, 420}, "Txt_Close");

    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    Text1->setText(QString::number(s.ZeroShift));
    // Gives the number and its unit as a pair, both depending on the major version; OKButton_Click
    // turns the number back by the same version.
    const auto [zeroGas, unit] =
        QuarelZeroGasText(s.ZeroGas, s.ChannelDecimals, s.ModuleMajorVersion, ChannelUnitText(s.ChannelUnit));
    Text2->setText(zeroGas);
    Label4->setText(unit);
    connect(OKButton, &QPushButton::clicked, this, &frmZeroShift::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmZeroShift::CancelButton_Click);
    LocaliseWindow(ctx_, this);
}

void frmZeroShift::OKButton_Click() {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    // From major version 2 on, the zero gas is stored in whole ppm, up to 30000. Below that it is
    // stored times 10^decimals, up to 400: with 1 decimal, 40.0 gives 400 and passes, while 40.1
    // gives 401 and is refused.
    const bool wholePpm = s.ModuleMajorVersion > 1;
    const std::optional<double> shift = WholeNumberOf(Text1);
    const std::optional<double> zeroGas = WholeNumberOf(Text2, wholePpm ? 1.0 : Power10(s.ChannelDecimals));
    const int maxZeroGas = wholePpm ? MaxZeroGas : MaxScaledQuarelZeroGas;
    // The limits apply after scaling and rounding, so a typed zero shift of -0.4 counts as 0 and
    // passes.
    if (!shift || !zeroGas || *shift < 0 || *shift > MaxZeroShift || *zeroGas < 0 || *zeroGas > maxZeroGas) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_p_096"), MsgButtons::Ok, MsgIcon::Critical,
                             QStringLiteral("TxtMsg_p_097"));
        return;
    }
    // The last argument leaves out the Busy scope that diaZeroShiftIR asks for.
    if (SaveBoth(ctx_, this, static_cast<int>(*shift), static_cast<int>(*zeroGas), false))
        close();
}

bool frmZeroShift::ZapiszZeroShiftDoEEPROM(int value, QObject* caller) {
    return WriteZeroShift(ctx_, DialogGeneration::Second, value, caller);
}

bool frmZeroShift::ZapiszZeroGasDoEEPROM(int value, QObject* caller) {
    if (!WriteZeroGas(ctx_, DialogGeneration::Second, value))
        return false;
    // The answer is shown first and compared after; a false result sends SaveBoth into its failure
    // path.
    ShowZeroGas(caller);
    return UnitReads<IrModuleState>(ctx_).ZeroGas == value;
}

void frmZeroShift::ShowZeroGas(QObject* caller) {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    // The unit text is passed empty, as only the number, the first of the pair, goes into the
    // caller's box.
    WriteCallerControl(caller, QStringLiteral("txtZeroGas"),
                       QuarelZeroGasText(s.ZeroGas, s.ChannelDecimals, s.ModuleMajorVersion, {}).first);
}

void frmZeroShift::CancelButton_Click() {
    close();
}

} // namespace tervo
