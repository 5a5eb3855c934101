/*
 * Builds the dialogs in which a channel's sensor type is picked and its measuring range edited.
 * The base class lays out the shared controls, reads two settings cells of the channel and offers
 * range parsing and checked writes; the derived dialogs add their options and save steps. The
 * calling window supplies the channel number in its Tag and the present type in a variable, and
 * the choice returns through that variable and ChannelActivity. The type byte itself is not
 * written to the unit here. Derived constructors call LoadChannel before filling the boxes,
 * because these show the values it reads.
 */
#include "modules/SensorTypeDialogs.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/ModuleDialogs.h"
#include "link/Commands.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace tervo {

namespace {

constexpr int SensorTypeDialogsRowH = 300;

QString SensorTypeDialogsKey(const char* k) {
    return QString::fromLatin1(k);
}

// Decimal-point options 0 to 4 stand for the codes 255, 0, 1, 2, 3.
int DpCodeOfOption(int i) {
    return i <= 0 ? 255 : i - 1;
}
// Reverses DpCodeOfOption: 255 gives option 0 and 2 gives option 3. Any other code gives -1, so
// that no option is marked for it.
int OptionOfDpCode(int code) {
    return code == 255 ? 0 : (code >= 0 && code <= 3 ? code + 1 : -1);
}

} // namespace

SensorTypeDialog::SensorTypeDialog(AppContext& ctx, QWidget* parent, const char* name, int optionCount,
                                   int extraHeight)
    : ServiceDialog(ctx, parent) {
    // Everything below the options moves with their count: five options give 300 + 1650 = 1950,
    // and the range frame then starts at 2150. A derived dialog that adds a frame underneath asks
    // for the room through extraHeight.
    const int optionsHeight = 300 + 330 * optionCount;
    DesignWindow(this, name, 6200, optionsHeight + 1400 + extraHeight, Caption::Literal("Sensor type"));
    Place(Frame1, this, "Frame1", {120, 120, 3900, optionsHeight}, Caption::Literal("Sensor Type"));
    Place(Frame2, this, "Frame2", {120, optionsHeight + 200, 3900, 1000}, Caption::Literal("Range"));
    Place(Label1, Frame2, "Label1", {120, 250, 1600, 285}, Caption::Literal("Min range"));
    Place(txtMinRange, Frame2, "txtMinRange", {120, 570, 1600, SensorTypeDialogsRowH});
    Place(Label2, Frame2, "Label2", {2000, 250, 1600, 285}, Caption::Literal("Max range"));
    Place(txtMaxRange, Frame2, "txtMaxRange", {2000, 570, 1600, SensorTypeDialogsRowH});
    Place(cmdSave, this, "cmdSave", {4200, 200, 1800, 375}, Caption::Literal("Save"));
    Place(cmdClose, this, "cmdClose", {4200, 700, 1800, 375}, Caption::Literal("Close"));
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { reject(); });
    // Must be set before a derived constructor calls LoadChannel, which reads the Tag through it.
    caller_ = CallerOf(ctx_);
}

// The result tells whether the caller named a channel, not whether its cells were read. A failed
// read still returns true, after a warning and with saving disabled; settingsRead_ holds that
// outcome.
bool SensorTypeDialog::LoadChannel(const char* typeVariable) {
    const QString tag = CallerVariable(caller_, "Tag").toString();
    if (tag.isEmpty()) {
        ctx_.ui().message("Przekaz numer kanalu!", MsgButtons::Ok, MsgIcon::Critical);
        channel_ = 255;
        // The temperature dialog passes no variable name, so its caller's type stays untouched
        // when the Tag is empty.
        if (typeVariable != nullptr)
            SetCallerVariable(caller_, typeVariable, 255);
        cmdSave->setEnabled(false);
        return false;
    }
    channel_ = tag.toInt();
    settingsRead_ = ReadChannelSettings();
    // A range or decimal-point code the unit did not give is not written back to it.
    cmdSave->setEnabled(settingsRead_);
    if (!settingsRead_)
        ctx_.ui().messageKey(SensorTypeDialogsKey("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
    return true;
}

// Both cells are tried even when the first fails, and a failed read leaves the members it would
// fill at their former values. Cell 0 holds type, option, unit and decimal-point code in bytes 0
// to 3; cell 1 holds the range.
bool SensorTypeDialog::ReadChannelSettings() {
    const OperationScope operation(ctx_, this);
    const CellRead d = ReadCell(ctx_, ChannelBlockCell(channel_, 0));
    if (d.ok) {
        typeByte_ = d.d[0];
        optionByte_ = d.d[1];
        dpCode_ = d.d[3];
        unitCode_ = d.d[2];
    }
    const CellRead r = ReadCell(ctx_, ChannelBlockCell(channel_, 1));
    if (r.ok)
        range_ = ChannelRange::Of(r.d);
    return d.ok && r.ok;
}

// Gives the index in Option1, not the place on screen, and -1 when nothing is checked, as happens
// for a type that has no option.
int SensorTypeDialog::SelectedOption() const {
    for (int i = 0; i < static_cast<int>(Option1.size()); ++i)
        if (Option1[i] != nullptr && Option1[i]->isChecked())
            return i;
    return -1;
}

// Scales both ends to the unit's whole numbers: with factor 10 an entry of 12.5 becomes 125. Equal
// ends are accepted. A swapped pair has its own message; text that is no number and values too
// large for the cell share the other. The user has been told whenever nothing is returned.
std::optional<ChannelRange> SensorTypeDialog::EnteredRange(double factor) {
    const auto minimum = EnteredNumber(txtMinRange->text(), NumberReading::Locale);
    const auto maximum = EnteredNumber(txtMaxRange->text(), NumberReading::Locale);
    if (minimum && maximum) {
        const ChannelRange range{static_cast<int>(std::lround(RoundHalfEven(*minimum * factor))),
                                 static_cast<int>(std::lround(RoundHalfEven(*maximum * factor)))};
        // Tests the products before rounding, because a huge entry may not have survived the
        // conversion to int above. Such a range is neither compared nor returned, and 1e9 still
        // lies within int.
        const bool fits = std::fabs(*minimum * factor) < 1e9 && std::fabs(*maximum * factor) < 1e9;
        if (fits && range.maximum < range.minimum) {
            ctx_.ui().messageKey(SensorTypeDialogsKey("TxtBlk_013"), MsgButtons::Ok, MsgIcon::Critical);
            return std::nullopt;
        }
        // The save steps dereference bytes() without a test of their own, so a range that has none
        // must stop here.
        if (fits && range.bytes())
            return range;
    }
    ctx_.ui().messageKey(SensorTypeDialogsKey("TxtKolva_002"), MsgButtons::Ok, MsgIcon::Critical);
    return std::nullopt;
}

// The range must have bytes; SaveRange sees to that with its 16-bit check. Success means that a
// fresh read returned the same four bytes, not just that the write was answered.
bool SensorTypeDialog::WriteRange(const ChannelRange& range) {
    const CellBytes b = *range.bytes();
    if (!WriteCellData(ctx_, ChannelBlockCell(channel_, 1), b[0], b[1], b[2], b[3]).ok)
        return false;
    const CellRead back = ReadCell(ctx_, ChannelBlockCell(channel_, 1));
    return back.ok && back.d == b;
}

// The save chains call this last, so that a failed write or read-back keeps the store command from
// being sent.
bool SensorTypeDialog::StoreWrittenSettings() {
    return SendStoreSettings(ctx_);
}

// Changes byte 3 of cell 0 alone and compares it after a fresh read. The code must lie within 0 to
// 255, as a larger one is cut to a byte and then never matches. dpCode_ keeps its old value until
// ReadChannelSettings runs again.
bool SensorTypeDialog::ZapiszDPDoEEPROM(int code) {
    if (!WriteCellByte(ctx_, ChannelBlockCell(channel_, 0), 3, static_cast<uint8_t>(code)))
        return false;
    const CellRead back = ReadCell(ctx_, ChannelBlockCell(channel_, 0));
    return back.ok && back.d[3] == code;
}

// ---- Differential pressure ----

diaSensorPress::diaSensorPress(AppContext& ctx, QWidget* parent)
    : SensorTypeDialog(ctx, parent, WindowName::diaSensorPress, 5, 1000) {
    const char* const captions[] = {"Pomiar ciśnienia różnicowego [Pa]", "Pomiar przepływu wewn.", "T1", "---",
                                    "Pomiar ciśnienia różnicowego [hPa]"};
    // Puts option 4 on the top row, next to option 0, the same measurement in another unit. Only
    // the row k changes; handlers, captions and type codes all go by the index i.
    const int order[] = {4, 0, 1, 2, 3};
    for (int k = 0; k < 5; ++k) {
        const int i = order[k];
        Place(Option1, i, Frame1, "Option1", {120, 300 + 330 * k, 3650, SensorTypeDialogsRowH},
              Caption::Literal(captions[i]));
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    }
    Place(Frame3, this, "Frame3", {120, 300 + 330 * 5 + 1300, 3900, 950}, Caption::Literal("DP"));
    const char* const dps[] = {"-1", "0", "1", "2", "3"};
    const char* const scales[] = {"10", "1", "0.1", "0.01", "0.001"};
    for (int i = 0; i < 5; ++i) {
        Place(Option3, i, Frame3, "Option3", {120 + 740 * i, 240, 700, SensorTypeDialogsRowH},
              Caption::Literal(dps[i]));
        Place(lblScale, i, Frame3, "lblScale", {120 + 740 * i, 600, 700, 240}, Caption::Literal(scales[i]));
    }

    // Comes before the type is read below: without a channel it sets the variable to 255, and that
    // value then selects option 3.
    LoadChannel("TypCzujnikaPress");
    txtMinRange->setText(QString::number(range_.minimum));
    txtMaxRange->setText(QString::number(range_.maximum));
    // A type (or a pressure unit) no option stands for selects none and is handed back as it came.
    const int type = CallerVariable(caller_, "TypCzujnikaPress").toInt();
    heldType_ = type;
    int option = -1;
    if (type == 18)
        option = unitCode_ == 7 ? 0 : (unitCode_ == 6 ? 4 : -1);
    else if (type == 133)
        option = 1;
    else if (type == 22)
        option = 2;
    else if (type == 255)
        option = 3;
    // setChecked does not emit clicked, so the handler is called by hand to fill the range boxes
    // and to enable or disable them.
    if (option >= 0) {
        Option1[option]->setChecked(true);
        Option1_Click(option);
    }
    if (const int dp = OptionOfDpCode(dpCode_); dp >= 0)
        Option3[dp]->setChecked(true);
    EnableSensorOptions();
    LocaliseWindow(ctx_, this);
}

// Channel 6 gets options 1 and 2, channel 8 the two pressure options 0 and 4; on any other channel
// those four stay as they were built. Option 3 is open to each channel.
void diaSensorPress::EnableSensorOptions() {
    // Which sensors a channel can have.
    if (channel_ == 6) {
        Option1[1]->setEnabled(true);
        Option1[2]->setEnabled(true);
        Option1[0]->setEnabled(false);
        Option1[4]->setEnabled(false);
    } else if (channel_ == 8) {
        Option1[0]->setEnabled(true);
        Option1[4]->setEnabled(true);
        Option1[1]->setEnabled(false);
        Option1[2]->setEnabled(false);
    }
    Option1[3]->setEnabled(true);
    cmdSave->setEnabled(CanSave());
}

// Options 0 and 4 share type 18. Only the unit byte tells them apart, both when the dialog opens
// and when it saves.
int diaSensorPress::TypeOfOption(int i) {
    switch (i) {
    case 0:
    case 4: return 18;
    case 1: return 133;
    case 2: return 22;
    default: return 255;
    }
}

// The -1 is never written, since the save step that uses this runs only for options 0 and 4.
int diaSensorPress::UnitOfOption(int i) {
    return i == 0 ? 7 : (i == 4 ? 6 : -1);
}

// A pressure option brings back the range last read from the unit and drops what was typed. The
// others show a fixed 0 to 200 in disabled boxes, which cmdSave_Click neither parses nor writes.
void diaSensorPress::Option1_Click(int i) {
    const bool pressure = i == 0 || i == 4;
    txtMinRange->setText(pressure ? QString::number(range_.minimum) : QStringLiteral("0"));
    txtMaxRange->setText(pressure ? QString::number(range_.maximum) : QStringLiteral("200"));
    txtMinRange->setEnabled(pressure);
    txtMaxRange->setEnabled(pressure);
}

void diaSensorPress::cmdSave_Click() {
    if (!CanSave())
        return;
    const int option = SelectedOption();
    const bool pressure = option == 0 || option == 4;
    std::optional<ChannelRange> range;
    // Parsed before the caller's variable is touched, so a rejected entry leaves the caller as it
    // was and the dialog open.
    if (pressure && !(range = EnteredRange(1)))
        return;
    SetCallerVariable(caller_, "TypCzujnikaPress", option < 0 ? heldType_ : TypeOfOption(option));
    ChannelActivity = 1;
    if (pressure && !SaveRangeAndDecimals(*range, option)) {
        ctx_.ui().messageKey(SensorTypeDialogsKey("TxtBlk_015"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    accept();
}

// Writes the range, the unit byte and the decimal-point byte in turn and stops at the first
// failure. EnteredRange has already made sure that the range has bytes.
bool diaSensorPress::SaveRangeAndDecimals(const ChannelRange& range, int option) {
    const OperationScope operation(ctx_, this);
    int dp = 0;
    for (int i = 0; i < 5; ++i)
        if (Option3[i]->isChecked())
            dp = DpCodeOfOption(i);
    const CellBytes b = *range.bytes();
    if (!WriteCellData(ctx_, ChannelBlockCell(channel_, 1), b[0], b[1], b[2], b[3]).ok)
        return false;
    // The unit byte is not read back: a write without an answer is a failed save.
    if (!WriteCellByte(ctx_, ChannelBlockCell(channel_, 0), 2, static_cast<uint8_t>(UnitOfOption(option))))
        return false;
    // The order counts: ReadChannelSettings refreshes range_ from the unit, so the comparisons
    // after it test what the unit holds rather than what was sent. Only a match leads to the store
    // command.
    return ZapiszDPDoEEPROM(dp) && ReadChannelSettings() && range_.minimum == range.minimum &&
           range_.maximum == range.maximum && StoreWrittenSettings();
}

// ---- Absolute pressure ----

diaSensorPressAbs::diaSensorPressAbs(AppContext& ctx, QWidget* parent)
    : SensorTypeDialog(ctx, parent, WindowName::diaSensorPressAbs, 3) {
    const char* const captions[] = {"---", "Analog", "Digital"};
    for (int i = 0; i < 3; ++i) {
        Place(Option1, i, Frame1, "Option1", {120, 300 + 330 * i, 3650, SensorTypeDialogsRowH},
              Caption::Literal(captions[i]));
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] {
            // Set by a real click only. The constructor calls Option1_Click directly, so opening
            // the dialog does not count as a choice.
            optionPicked_ = true;
            Option1_Click(i);
        });
    }
    LoadChannel("TypCzujnikaPressAbs");
    const double scale = DecimalPower(ctx_, dpCode_);
    txtMinRange->setText(PlainNumber(range_.minimum / scale));
    txtMaxRange->setText(PlainNumber(range_.maximum / scale));
    const int type = CallerVariable(caller_, "TypCzujnikaPressAbs").toInt();
    const int kind = CallerVariable(caller_, "TypCzujnikaPressAbsBis").toInt();
    // Type 19 with kind 1 is option 2, type 19 with any other kind is option 1, and any other type
    // is option 0.
    const int option = type == 19 ? (kind == 1 ? 2 : 1) : 0;
    Option1[option]->setChecked(true);
    Option1_Click(option);
    // Taken after Option1_Click, which rewrites both boxes; cmdSave_Click compares against these
    // texts to find out whether anything was edited.
    shownMin_ = txtMinRange->text();
    shownMax_ = txtMaxRange->text();
    LocaliseWindow(ctx_, this);
}

// Each option shows the same range in tenths, so a stored 10135 reads 1013.5. A click replaces
// whatever was typed.
void diaSensorPressAbs::Option1_Click(int) {
    txtMinRange->setText(PlainNumber(range_.minimum / 10.0));
    txtMaxRange->setText(PlainNumber(range_.maximum / 10.0));
    txtMinRange->setEnabled(true);
    txtMaxRange->setEnabled(true);
}

void diaSensorPressAbs::cmdSave_Click() {
    if (!CanSave())
        return;
    // Factor 10 reverses the division done for display: 1013.5 goes back to 10135.
    const auto range = EnteredRange(10);
    if (!range)
        return;
    // Saved with no edit, the descriptor and the range stay as the unit holds them: the type (its
    // inactive bit handed back as the activity) and the kind go back as read.
    if (!optionPicked_ && txtMinRange->text() == shownMin_ && txtMaxRange->text() == shownMax_) {
        const ChannelDescriptor held{static_cast<uint8_t>(typeByte_)};
        const bool sensor = typeByte_ != ChannelDescriptor::NoSensor;
        SetCallerVariable(caller_, "TypCzujnikaPressAbs", held.code());
        SetCallerVariable(caller_, "TypCzujnikaPressAbsBis", optionByte_);
        // Without a sensor the descriptor says nothing about activity, so ChannelActivity keeps
        // its value.
        if (sensor)
            ChannelActivity = held.active() ? 1 : 0;
        accept();
        return;
    }
    const int option = SelectedOption();
    const int type = option == 1 || option == 2 ? 19 : 255;
    const int kind = option == 1 ? 0 : (option == 2 ? 1 : 255);
    SetCallerVariable(caller_, "TypCzujnikaPressAbs", type);
    SetCallerVariable(caller_, "TypCzujnikaPressAbsBis", kind);
    bool kindWritten = false;
    {
        // The inner block ends this scope before a message box opens and before
        // SaveRangeAndDecimals starts its own.
        const OperationScope operation(ctx_, this);
        // The kind, the range and the decimal-point byte go in: none may be a cell that was not read.
        if (!MayWriteCells(ctx_, {KindCell, ChannelBlockCell(channel_, 1), ChannelBlockCell(channel_, 0)}))
            return;
        kindWritten = WriteCellByte(ctx_, KindCell, 1, static_cast<uint8_t>(kind));
    }
    // Without the kind on the unit the sensor is not chosen: the dialog stays open, nothing more is
    // written.
    if (!kindWritten) {
        ctx_.ui().messageKey(SensorTypeDialogsKey("TxtBlk_015"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    ChannelActivity = type == 19 ? 1 : 0;
    // The sensor is chosen even when the range did not go in: the user is told and the dialog closes.
    if (!SaveRangeAndDecimals(*range))
        ctx_.ui().messageKey(SensorTypeDialogsKey("TxtBlk_015"), MsgButtons::Ok, MsgIcon::Critical);
    accept();
}

bool diaSensorPressAbs::SaveRangeAndDecimals(const ChannelRange& range) {
    const OperationScope operation(ctx_, this);
    // The range, then the decimal-point byte (tenths) written and read back, then the range read back:
    // the range counts in tenths only once the unit holds that byte.
    const CellBytes b = *range.bytes();
    if (!WriteCellData(ctx_, ChannelBlockCell(channel_, 1), b[0], b[1], b[2], b[3]).ok)
        return false;
    if (!ZapiszDPDoEEPROM(1))
        return false;
    const CellRead back = ReadCell(ctx_, ChannelBlockCell(channel_, 1));
    // All four bytes must match before the store command is sent; a mismatch makes the save fail
    // without it.
    return back.ok && back.d == b && StoreWrittenSettings();
}

// ---- Temperature ----

int diaSensorTemp::OwnSensorCode(const QString& caller, int channel) {
    // The same channel number means different sensors in different windows: code 20 belongs to
    // channel 1 here but to channel 2 in the multi-channel window. 255 stands for a channel with
    // no sensor of its own.
    if (caller == QLatin1String(WindowName::frmKolvaCPU_4))
        return channel == 0 ? 21 : (channel == 1 ? 20 : 255);
    if (caller == QLatin1String(WindowName::frmVyrnMulti))
        return channel == 0 ? 21 : (channel == 2 ? 20 : (channel == 9 ? 30 : 255));
    return 255;
}

QString diaSensorTemp::OwnSensorName(int code) {
    switch (code) {
    case 21: return QStringLiteral("Tgas");
    case 20: return QStringLiteral("Tamb");
    case 30: return QStringLiteral("Tint");
    default: return QStringLiteral("Error");
    }
}

diaSensorTemp::diaSensorTemp(AppContext& ctx, QWidget* parent)
    : SensorTypeDialog(ctx, parent, WindowName::diaSensorTemp, 4) {
    const char* const captions[] = {"Error", "T3", "T4", "---"};
    for (int i = 0; i < 4; ++i)
        Place(Option1, i, Frame1, "Option1", {120, 300 + 330 * i, 3650, SensorTypeDialogsRowH},
              Caption::Literal(captions[i]));
    LoadChannel(nullptr);
    const QString caller = CallerName(ctx_);
    ownCode_ = OwnSensorCode(caller, channel_);
    SetCaption(Option1[0], Caption::Literal(OwnSensorName(ownCode_)));
    // This caller keeps all four options. The central unit's window loses options 1 and 2, and any
    // other caller is left with option 3 alone.
    if (caller == QLatin1String(WindowName::frmVyrnMulti)) {
    } else if (caller == QLatin1String(WindowName::frmKolvaCPU_4)) {
        Option1[1]->setEnabled(false);
        Option1[2]->setEnabled(false);
    } else {
        Option1[0]->setEnabled(false);
        Option1[1]->setEnabled(false);
        Option1[2]->setEnabled(false);
    }
    // Option 0 stands for the channel's own sensor only; another own-sensor code or a code without an
    // option selects none and is handed back as it came.
    const int type = CallerVariable(caller_, "TypCzujnikaTemp").toInt();
    heldType_ = type;
    // ownCode_ is 255 on a channel without its own sensor, so type 255 has to be kept out of the
    // first test; otherwise it would select option 0 instead of 3. Types 24 and 25 become options
    // 1 and 2.
    int option = -1;
    if (type == ownCode_ && type != 255)
        option = 0;
    else if (type == 24 || type == 25)
        option = type - 23;
    else if (type == 255)
        option = 3;
    if (option >= 0)
        Option1[option]->setChecked(true);
    txtMinRange->setText(FormatRawValue(ctx_, range_.minimum, dpCode_));
    txtMaxRange->setText(FormatRawValue(ctx_, range_.maximum, dpCode_));
    LocaliseWindow(ctx_, this);
}

void diaSensorTemp::cmdSave_Click() {
    if (!CanSave())
        return;
    const int option = SelectedOption();
    // The order must match the option buttons, because the selected index picks the code.
    const int codes[] = {ownCode_, 24, 25, 255};
    SetCallerVariable(caller_, "TypCzujnikaTemp", option < 0 ? heldType_ : codes[option]);
    ChannelActivity = 1;
    if (SaveRange())
        accept();
}

// Scales by the unit's own decimal-point code instead of a fixed factor. With a factor of 10, -40
// to 85.5 becomes -400 to 855. The values stay doubles until their limits are checked, and each
// failure shows its message before returning false.
bool diaSensorTemp::SaveRange() {
    const auto minimum = EnteredNumber(txtMinRange->text(), NumberReading::Locale);
    const auto maximum = EnteredNumber(txtMaxRange->text(), NumberReading::Locale);
    if (!minimum || !maximum) {
        ctx_.ui().messageKey(SensorTypeDialogsKey("TxtKolva_002"), MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    const double factor = GetDecimalsFactor(ctx_, dpCode_);
    const double lo = RoundHalfEven(*minimum * factor);
    const double hi = RoundHalfEven(*maximum * factor);
    if (lo > hi) {
        ctx_.ui().messageKey(SensorTypeDialogsKey("TxtBlk_013"), MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    // Both ends must fit the signed 16-bit fields of the range cell.
    if (lo < -32768 || hi > 32767) {
        ctx_.ui().message("Max/Min (+/-)", FormatRawValue(ctx_, 32768, dpCode_), MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    const OperationScope operation(ctx_, this);
    // The limits above make the casts exact and give WriteRange a range that has bytes. A failed
    // write skips the store command.
    if (!WriteRange({static_cast<int>(lo), static_cast<int>(hi)}) || !StoreWrittenSettings()) {
        ctx_.ui().messageKey(SensorTypeDialogsKey("TxtBlk_015"), MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    return true;
}

} // namespace tervo
