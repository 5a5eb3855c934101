/*
 * Edits the gas type, unit, decimal point, range, zero shift and two gas corrections of one module
 * channel. Preset has to run before the dialog is used: it sets the channel, selects the options,
 * fills the boxes from ModuleServiceState and keeps the values as read. OKButton_Click checks the
 * boxes first, then writes step by step through the Zapisz methods, which read their cell back and
 * compare. The values kept by Preset let settings that no option stands for, or that lie beyond
 * the limits, survive a save. The dialog is accepted only when the last store command was
 * answered.
 */
#include "modules/diaTypMulti.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CallerProtocol.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/UnitRoute.h"
#include "modules/ModuleService.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tervo {

namespace {

constexpr int TypMultiRowH = 300;

QString TypMultiKey(const char* key) {
    return QString::fromLatin1(key);
}

// The whole number of a box that must hold a number: rounded, halves to even.
int WholeOf(const QString& text) {
    // Callers check the text with IsNumericText first; this function reports no error of its own.
    return static_cast<int>(RoundHalfEven(LocaleNumber(text)));
}

// These three cells are shared between channels: the zero-shift cell has one byte per channel, at
// channel minus 6, and the two correction cells have one two-byte word per channel.
constexpr int ZeroShiftCell = 60;
constexpr int So2Cell = 18;
constexpr int NoCell = 19;

} // namespace

// The options follow the codes in order: option 0 (CO) is 9, option 8 (HCl) is 17, and the last
// option, "---", is 255. Preset holds the inverse, so the two must change together.
int diaTypMulti::GasCodeOfOption(int k) {
    return k == 9 ? 255 : 9 + k;
}

// Option 0, captioned "-1", becomes 255, which is -1 as a byte; options 1 to 4 become 0 to 3.
// Preset holds the inverse here too.
int diaTypMulti::DpCodeOfOption(int k) {
    return k == 0 ? 255 : k - 1;
}

diaTypMulti::diaTypMulti(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::diaTypMulti, 7400, 4300, Caption::Literal("VyrnMulti module - Tox channel gas type"));
    Place(Frame1, this, "Frame1", {120, 120, 2000, 3500}, "TxtTypElch_003");
    const char* const gases[10] = {"CO", "NO", "NO2", "SO2", "H2S", "H2", "NH3", "Cl2", "HCl", "---"};
    for (int k = 0; k < 10; ++k)
        Place(Option1, k, Frame1, "Option1", {120, 260 + 320 * k, 1700, TypMultiRowH},
              Caption::Literal(gases[k]));

    Place(Frame2, this, "Frame2", {2240, 120, 1400, 1000}, Caption::Literal("Unit"));
    Place(optUnit, 0, Frame2, "optUnit", {120, 260, 1100, TypMultiRowH}, Caption::Literal("ppm"));
    Place(optUnit, 1, Frame2, "optUnit", {120, 600, 1100, TypMultiRowH}, Caption::Literal("%"));

    Place(Frame3, this, "Frame3", {2240, 1220, 1400, 2400}, "TxtDivIR_004");
    const char* const dps[5] = {"-1", "0", "1", "2", "3"};
    const char* const scales[5] = {"10", "1", "0.1", "0.01", "0.001"};
    for (int k = 0; k < 5; ++k) {
        Place(Option3, k, Frame3, "Option3", {120, 260 + 400 * k, 550, TypMultiRowH},
              Caption::Literal(dps[k]));
        Place(Label2, k, Frame3, "Label2", {700, 260 + 400 * k, 600, TypMultiRowH},
              Caption::Literal(scales[k]));
    }

    Place(Frame4, this, "Frame4", {3760, 120, 3500, 750}, "TxtTypElch_016");
    Place(Text4, Frame4, "Text4", {120, 300, 1500, TypMultiRowH});
    Place(Label3, Frame4, "Label3", {1700, 300, 700, TypMultiRowH}, Caption::Literal("ppm"));
    Place(Frame5, this, "Frame5", {3760, 950, 3500, 750}, "TxtTypElch_004");
    Place(Text1, Frame5, "Text1", {120, 300, 1500, TypMultiRowH});
    Place(Frame6, this, "Frame6", {3760, 1780, 3500, 750}, "TxtTypElch_005");
    Place(Text2, Frame6, "Text2", {120, 300, 1500, TypMultiRowH});
    Place(Frame7, this, "Frame7", {3760, 2610, 3500, 750}, "TxtTypElch_006");
    Place(Text3, Frame7, "Text3", {120, 300, 1500, TypMultiRowH});

    Place(OKButton, this, "OKButton", {3760, 3700, 1650, 400}, "Txt_Save");
    Place(CancelButton, this, "CancelButton", {5610, 3700, 1650, 400}, "Txt_Cancel");

    // The unit beside the range box follows a click at once; a unit selected in code does not come
    // through here, so Preset sets the label itself.
    for (int k = 0; k < 2; ++k)
        connect(optUnit[k], &QRadioButton::clicked, this, [this, k] { Label3->setText(optUnit[k]->text()); });
    connect(OKButton, &QPushButton::clicked, this, &diaTypMulti::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    LocaliseWindow(ctx_, this);
}

// c becomes the dialog's channel and indexes the per-channel arrays of ModuleServiceState, so it
// must be a valid index there.
void diaTypMulti::Preset(int c, int gasCode, int dpCode, int unitByte) {
    Tag = QString::number(c);
    // A code no option stands for selects none and is written back as read.
    if (gasCode >= 9 && gasCode <= 17)
        Option1[gasCode - 9]->setChecked(true);
    else if (gasCode == 255)
        Option1[9]->setChecked(true);
    // Kept for the save: when the code matches no option and the user picks none, this value is
    // written.
    heldDp_ = dpCode;
    if (dpCode >= 0 && dpCode < 4)
        Option3[dpCode + 1]->setChecked(true);
    else if (dpCode == 255)
        Option3[0]->setChecked(true);
    SetCaption(this, Caption::Literal(ctx_.text(TypMultiKey("TxtTypElch_002")) + QStringLiteral(", ") +
                                      ctx_.text(TypMultiKey("TxtTypElch_001")) + QString::number(c)));
    const ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
    // OKButton_Click compares the boxes with these values to tell an untouched setting from a new
    // one.
    held_ = {m.So2Corrections[c], m.NoCorrections[c], ChannelRange{m.ChannelMinRange[c], m.ChannelMaxRange[c]}};
    heldUnit_ = unitByte;
    if (unitByte == 0 || unitByte == 1)
        optUnit[unitByte]->setChecked(true);
    LocaliseWindow(ctx_, this);
    // A unit other than 0 or 1 selects no option, so its name is looked up for the label, and
    // heldUnit_ carries it through a save.
    Label3->setText(unitByte == 0 || unitByte == 1 ? optUnit[unitByte]->text()
                                                   : PhysicalUnitName(unitByte, UnitTypeCode(ctx_)));
    // A value the window could not read is no setting: its box stays empty, and the dialog says which.
    QStringList unread;
    const auto show = [&](QLineEdit* box, bool read, int value, const QGroupBox* frame) {
        box->setText(read ? QString::number(value) : QString());
        if (!read)
            unread << frame->title();
    };
    show(Text4, m.RangeRead[c], m.ChannelMaxRange[c], Frame4);
    show(Text1, m.ZeroShiftRead[c], m.ChannelZeroShiftBytes[c], Frame5);
    show(Text2, m.So2Read[c], m.So2Corrections[c], Frame6);
    show(Text3, m.NoRead[c], m.NoCorrections[c], Frame7);
    if (!unread.isEmpty())
        ctx_.ui().messageWithKeys(TypMultiKey("TxtQYR_NotRead"),
                                  ctx_.text(TypMultiKey("TxtQYR_NotRead")) + u'\n' + unread.join(u'\n'),
                                  QString(), windowTitle(), MsgButtons::Ok, MsgIcon::Warning);
}

// toInt gives 0 when Tag holds no number.
int diaTypMulti::channel() const {
    return Tag.toInt();
}

void diaTypMulti::ShowInputError(const char* range) {
    ctx_.ui().messageWithKeys(TypMultiKey("TxtMsg_065"),
                              ctx_.text(TypMultiKey("TxtMsg_065")) + u'\n' + QString::fromLatin1(range),
                              QString(), QString(), MsgButtons::Ok, MsgIcon::None);
}

bool diaTypMulti::WriteCorrection(int cell, int value) {
    // Channel 7 uses the second word of the cell, at bytes 2 and 3; any other channel uses the
    // first.
    const auto offset = static_cast<uint8_t>(channel() == 7 ? 2 : 0);
    // The word goes low byte first: 1500 is sent as 220, 5, since 5 * 256 + 220 = 1500. No store
    // command is sent here; the ones later in the save cover it.
    if (!WriteCellWord(ctx_, cell, offset, static_cast<uint8_t>(value % 256), static_cast<uint8_t>(value / 256)))
        return false;
    const CellRead back = ReadCell(ctx_, cell);
    return back.ok && back.d[offset] + 256 * back.d[offset + 1] == value;
}

bool diaTypMulti::ZapiszKorekcjeSO2DoEEPROM(int value) {
    return WriteCorrection(So2Cell, value);
}

bool diaTypMulti::ZapiszKorekcjeNODoEEPROM(int value) {
    return WriteCorrection(NoCell, value);
}

// Writes byte 3 of the channel's descriptor. The store goes out before the read-back, so a
// mismatch is found only after the unit was told to store.
bool diaTypMulti::ZapiszDPDoEEPROM(int code) {
    const int cell = ChannelBlockCell(channel(), ChannelCell::Descriptor);
    if (!WriteCellByte(ctx_, cell, 3, static_cast<uint8_t>(code)) || !SendStoreSettings(ctx_))
        return false;
    const CellRead back = ReadCell(ctx_, cell);
    return back.ok && back.d[3] == code;
}

// Writes byte 2 of the descriptor without a store of its own, so it must be followed by one; the
// save ends with a store after the range.
bool diaTypMulti::ZapiszJednostkeDoEEPROM(int code) {
    const int cell = ChannelBlockCell(channel(), ChannelCell::Descriptor);
    if (!WriteCellByte(ctx_, cell, 2, static_cast<uint8_t>(code)))
        return false;
    const CellRead back = ReadCell(ctx_, cell);
    return back.ok && back.d[2] == code;
}

bool diaTypMulti::ZapiszTypGazuDoEEPROM(int code, int c) {
    const int cell = ChannelBlockCell(c, ChannelCell::Descriptor);
    if (!WriteCellByte(ctx_, cell, 0, static_cast<uint8_t>(code)) || !SendStoreSettings(ctx_))
        return false;
    const CellRead back = ReadCell(ctx_, cell);
    if (!back.ok)
        return false;
    // The caller shows the gas the module holds now.
    ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
    // The shared state and the caller's box take the byte that was read, even when it differs from
    // the code sent and the method returns false.
    m.ChannelGasCodes[c] = back.d[0];
    if (QObject* caller = ctx_.get<CoreState>().CallerForm)
        WriteCallerControl(caller, ArrayName("Text1", c), ElectrochemicalGasName(m.ChannelGasCodes[c]));
    return back.d[0] == code;
}

// Sequence of a save: check the cells, check the boxes, then zero shift, corrections, decimal
// point, unit, gas and last the range with the final store.
void diaTypMulti::OKButton_Click() {
    const int c = channel();
    const int descriptor = ChannelBlockCell(c, ChannelCell::Descriptor);
    // Every cell of the save goes in: none may be one the window could not read (its box is empty).
    if (!MayWriteCells(ctx_, {ZeroShiftCell, So2Cell, NoCell, descriptor, ChannelBlockCell(c, ChannelCell::Value)}))
        return;
    // Every box is checked before the first write: a bad box writes nothing. A value left as read is
    // written back as read, one beyond the limits too.
    if (!IsNumericText(Text1->text()))
        return ShowInputError("0 & 25ppm");
    if (!IsNumericText(Text2->text()) || !IsNumericText(Text3->text()))
        return ShowInputError("0 & 2000ppm");
    const int z = WholeOf(Text1->text());
    if (z < 0 || z > 255)
        return ShowInputError("0 & 25ppm");
    const int s = WholeOf(Text2->text());
    // The limits apply to a changed value only: 2500 as read passes when left alone, while 2400
    // typed in its place is refused. The other correction is treated the same way.
    if (s != held_.so2 && (s < 0 || s > 2000))
        return ShowInputError("0 & 2000ppm");
    const int n = WholeOf(Text3->text());
    if (n != held_.no && (n < 0 || n > 2000))
        return ShowInputError("0 & 2000ppm");
    if (!IsNumericText(Text4->text())) {
        ctx_.ui().messageWithKeys(TypMultiKey("TxtMsg_065"),
                                  ctx_.text(TypMultiKey("TxtMsg_065")) + u'\n' +
                                      ctx_.text(TypMultiKey("TxtMsg_065")),
                                  QString(), QString(), MsgButtons::Ok, MsgIcon::None);
        return;
    }
    double r = LocaleNumber(Text4->text());
    // The comparison uses the rounded number, so 1000.3 typed over a range of 1000 still counts as
    // left as read.
    const bool rangeAsRead = RoundHalfEven(r) == held_.range.maximum;
    // A new range outside 0 to 32767 does not stop the save: the box and the value both become
    // 32767, the largest that still fits two bytes once 32768 is added.
    if (!rangeAsRead && (r > 32767 || r < 0)) {
        Text4->setText(QStringLiteral("32767"));
        r = 32767;
    }

    bool saved = false;
    {
        // Both scopes end with this block, before the failure message or accept().
        const OperationScope operation(ctx_, this);
        const OperationScope busy(ctx_, this, OperationScope::Busy);
        ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
        // The lambda runs at once, so each return inside it ends the write sequence and not the
        // click handler. A false skips the remaining steps, the range among them.
        saved = [&] {
            // The channel's byte is c - 6, so channel 6 uses byte 0 and channel 7 byte 1; a
            // channel below 6 has no place in this cell.
            if (!WriteCellByte(ctx_, ZeroShiftCell, static_cast<uint8_t>(c - 6), static_cast<uint8_t>(z)))
                return false;
            // The caller shows the zero shift the module holds now, or the one written when it was not
            // read back.
            const CellRead shifts = ReadCell(ctx_, ZeroShiftCell);
            m.ChannelZeroShiftBytes[c] = shifts.ok ? shifts.d[static_cast<size_t>(c - 6)] : z;
            if (QObject* caller = ctx_.get<CoreState>().CallerForm)
                WriteCallerControl(caller, ArrayName("Text4", c), QString::number(m.ChannelZeroShiftBytes[c]));
            if (!ZapiszKorekcjeSO2DoEEPROM(s) || !ZapiszKorekcjeNODoEEPROM(n))
                return false;
            // The code as read is the starting value and gives way only to a checked option.
            dpCode_ = heldDp_;
            for (int k = 0; k < 5; ++k) {
                if (Option3[k]->isChecked()) {
                    dpCode_ = DpCodeOfOption(k);
                    break;
                }
            }
            // With neither unit option checked, the unit byte goes back as Preset received it.
            const int unit = optUnit[0]->isChecked() ? 0 : (optUnit[1]->isChecked() ? 1 : heldUnit_);
            if (!ZapiszDPDoEEPROM(dpCode_) || !ZapiszJednostkeDoEEPROM(unit))
                return false;
            // The gas is the last step of the lambda, so its result is the result of the sequence.
            // With no option checked the gas byte is not written and the sequence counts as saved.
            for (int k = 0; k < 10; ++k) {
                if (Option1[k]->isChecked())
                    return ZapiszTypGazuDoEEPROM(GasCodeOfOption(k), c);
            }
            return true;
        }();
        if (saved) {
            // The range, and the store that keeps it with the steps before, count for the save too.
            // A range left as read goes back with its minimum; a new one with the minimum 0.
            const double v = RoundHalfEven(r + 32768);
            // For a new range of 500, v is 33268, and its two bytes follow two zero bytes. The
            // bytes as read are used only when the range is unchanged and held_.range can give
            // them; otherwise they are built from v.
            const CellBytes b = rangeAsRead && held_.range.bytes() ? *held_.range.bytes()
                                                                   : CellBytes{0, 0, GetByte0(v), GetByte1(v)};
            saved = WriteCellData(ctx_, ChannelBlockCell(c, ChannelCell::Value), b[0], b[1], b[2], b[3]).ok &&
                    SendStoreSettings(ctx_);
        }
    }
    // The dialog stays open after a failure with the entries in place, so Save can be tried again.
    if (!saved) {
        ctx_.ui().messageKey(TypMultiKey("TxtMsg_065"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    accept();
}

} // namespace tervo
