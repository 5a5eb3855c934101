/*
 * Shows and saves the settings of one electrochemical channel: gas, unit, decimal point, range,
 * zero shift and CO correction. Preset comes first; it sets Tag, which every cell access uses, and
 * has CzytajNastawyVyrnElch read the module and fill the controls. The held fields keep what was
 * read, so a value left alone, or one the controls cannot show, goes back unchanged.
 * OKButton_Click checks all boxes before WriteSettings writes the cells one by one, reads them
 * back and sends the store command last. ModuleServiceState is updated along the way with the
 * values read.
 */
#include "modules/frmTypElch.h"

#include "core/AppContext.h"
#include "core/CallerProtocol.h"
#include "core/Conversions.h"
#include "core/GasTables.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/ServiceWindow.h"
#include "modules/ElchModule.h"
#include "modules/ModuleService.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace tervo {

namespace {

constexpr int TypElchRowH = 300;

QString TypElchKey(const char* key) {
    return QString::fromLatin1(key);
}

// The position in this list is the option index, and the gas code is that index plus 9: CO has
// code 9 and SO2, at index 3, code 12. "---" is the exception, with NoGasCode. Reordering the
// captions would therefore change which code is written, and would also break the three index
// constants below.
const char* const TypElchGasCaptions[] = {"CO", "NO", "NO2", "SO2", "H2S", "H2", "NH3", "Cl2", "HCl", "---"};
constexpr int CoIndex = 0;
constexpr int NoIndex = 1;
constexpr int So2Index = 3;

// The five decimal-point items, 16 characters each.
const char* const DpItems[] = {"-1            10", " 0             1", " 1           0.1", " 2          0.01",
                               " 3         0.001"};

// The number in a box (blanks between digit groups allowed), rounded to a whole number.
std::optional<double> TypElchBoxNumber(const QLineEdit* box) {
    // The very wide limits only keep the number representable; the limits of each setting are
    // applied in OKButton_Click. Text that is no whole number gives nothing.
    const auto v = elch::WholeNumberIn(box->text(), INT64_MIN / 2, INT64_MAX / 2);
    return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
}

bool TypElchWithin(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

} // namespace

// Gives nothing for an index without a gas, which includes the -1 that SelectedGasOption returns
// when no option is checked.
std::optional<int> frmTypElch::GasCodeOfOption(int index) {
    if (index == NoGasIndex)
        return NoGasCode;
    if ((index >= 0 && index < NoGasIndex) || index == HfIndex)
        return index + 9;
    return std::nullopt;
}

std::optional<int> frmTypElch::OptionOfGasCode(int code) {
    if (code == NoGasCode)
        return NoGasIndex;
    // The candidate index is sent back through GasCodeOfOption, so the two directions cannot
    // disagree. Code 12 gives index 3 and is confirmed; code 5 gives index -4, which has no code,
    // and so no option.
    const int index = code - 9;
    if (GasCodeOfOption(index) == code)
        return index;
    return std::nullopt;
}

frmTypElch::frmTypElch(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::frmTypElch, 6600, 4500, "frmTEL_001");
    Place(Frame1, this, "Frame1", {120, 120, 2700, 3600}, "frmTEL_002");
    // Fills columns of six: i / 6 is the column and i % 6 the row, so index 7 (Cl2) lands at 1420,
    // 680. The loop takes one caption for each index up to NoGasIndex, so the list must reach that
    // far.
    for (int i = 0; i <= NoGasIndex; ++i)
        Place(Option1, i, Frame1, "Option1", {120 + 1300 * (i / 6), 300 + 380 * (i % 6), 1200, TypElchRowH},
              Caption::Literal(TypElchGasCaptions[i]));
    // HF is placed by hand right under "---", which at index 9 sits in the second column, row 3.
    Place(Option1, HfIndex, Frame1, "Option1", {1420, 300 + 380 * 4, 1200, TypElchRowH},
          Caption::Literal("HF"));

    Place(Frame2, this, "Frame2", {2940, 120, 1700, 700}, Caption::Literal("Unit"));
    Place(Option2, 0, Frame2, "Option2", {120, 300, 700, TypElchRowH}, Caption::Literal("ppm"));
    Place(Option2, 1, Frame2, "Option2", {900, 300, 700, TypElchRowH}, Caption::Literal("%"));
    Place(Frame3, this, "Frame3", {4760, 120, 1720, 700}, Caption::Literal("DP"));
    Place(Combo1, Frame3, "Combo1", {120, 280, 1480, 315});
    Place(Frame4, this, "Frame4", {2940, 940, 1700, 700}, Caption::Literal("Range"));
    Place(Text4, Frame4, "Text4", {120, 300, 1460, TypElchRowH});
    Place(Frame5, this, "Frame5", {4760, 940, 1720, 700}, "frmTEL_003");
    Place(Text1, Frame5, "Text1", {120, 300, 1480, TypElchRowH});
    Place(Frame6, this, "Frame6", {2940, 1760, 3540, 700}, "frmTEL_004");
    Place(Text2, Frame6, "Text2", {120, 300, 1460, TypElchRowH});
    Place(Label1, Frame6, "Label1", {1660, 300, 1760, TypElchRowH}, Caption::Literal("unit/1000 units"));
    Place(Frame7, this, "Frame7", {2940, 2580, 3540, 700}, "frmTEL_005");
    Place(Text3, Frame7, "Text3", {120, 300, 1460, TypElchRowH});
    Place(Label2, Frame7, "Label2", {1660, 300, 1760, TypElchRowH}, Caption::Literal("unit/1000 units"));
    Place(Frame8, this, "Frame8", {120, 3840, 2700, 700}, Caption::Literal("Correction for CO"));
    Place(Text5, Frame8, "Text5", {120, 300, 1460, TypElchRowH});
    Place(OKButton, this, "OKButton", {2940, 3960, 1500, 420}, "Txt_Save");
    Place(CancelButton, this, "CancelButton", {4580, 3960, 1500, 420}, "Txt_Close");

    // The order of the items carries meaning: SelectUnitAndDp maps code 255 to the first and codes
    // 0 to 3 to the four after it.
    Combo1->clear();
    for (const char* item : DpItems)
        Combo1->addItem(QString::fromLatin1(item));

    // The clicked signal comes from the user's action and not from setChecked, so selecting a gas
    // from code does not run EnableCorrectionFields; the code that needs it calls it itself.
    for (int i = 0; i <= HfIndex; ++i)
        if (Option1[i] != nullptr)
            connect(Option1[i], &QRadioButton::clicked, this, &frmTypElch::EnableCorrectionFields);
    connect(OKButton, &QPushButton::clicked, this, &frmTypElch::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmTypElch::CancelButton_Click);
    LocaliseWindow(ctx_, this);
}

// Returns -1 when nothing is checked, which happens when the module holds a gas code that has no
// option. Entries of Option1 without a button are null and are skipped.
int frmTypElch::SelectedGasOption() const {
    for (int i = 0; i <= HfIndex; ++i)
        if (Option1[i] != nullptr && Option1[i]->isChecked())
            return i;
    return -1;
}

void frmTypElch::SelectGasOption(int index) {
    if (index >= 0 && index <= HfIndex && Option1[index] != nullptr)
        Option1[index]->setChecked(true);
}

// Call this once the dialog exists and before it is shown to the user. The given unit and decimal
// point, and the gas known to the shared state, serve only as a fallback for a descriptor that
// cannot be read.
void frmTypElch::Preset(int channel, int unitByte, int dpCode) {
    const OperationScope operation(ctx_, this);
    ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
    // Must be set before the read below, which takes its channel from Tag.
    Tag = channel;
    const int gas = m.ChannelGasCodes[channel];
    // Each code let through here has an option, so the result can be dereferenced. Any other code
    // leaves the selection to the read that follows.
    if ((gas >= 9 && gas <= 17) || gas == NoGasCode)
        SelectGasOption(*OptionOfGasCode(gas));
    CzytajNastawyVyrnElch();
    setWindowTitle(ctx_.text(TypElchKey("frmTEL_001")) + QStringLiteral(", Channel #") +
                   QString::number(channel));
    SetCaption(this, Caption::Literal(windowTitle()));
    Text1->setText(QString::number(m.ChannelZeroShiftBytes[channel]));
    Text2->setText(QString::number(m.So2Corrections[channel]));
    Text3->setText(QString::number(m.NoCorrections[channel]));
    // Text1 and Text4 were already filled by the read; this shows the same stored values again,
    // the range now without digit grouping. TypElchBoxNumber accepts both forms.
    Text4->setText(QString::number(m.ChannelRangeValues[channel]));
    // The unit and decimal point as the channel holds them (the dialog's own read, else the window's):
    // a code without an option or item selects none and is written back as read.
    if (!heldRead_) {
        heldUnit_ = unitByte;
        heldDp_ = dpCode;
    }
    // Needed here for the fallback values: after a failed descriptor read nothing has set these
    // controls yet.
    SelectUnitAndDp();
    // The three correction boxes start disabled, whatever the read has just enabled. A click on a
    // gas option opens those that apply to it.
    Text2->setEnabled(false);
    Text3->setEnabled(false);
    Text5->setEnabled(false);
}

// Reads four cells of the channel: descriptor, range, zero shift and CO correction. In the
// descriptor, byte 0 is the gas, byte 2 the unit and byte 3 the decimal point. One failed read is
// enough to keep Save disabled and to bring up the message.
void frmTypElch::CzytajNastawyVyrnElch() {
    const int ch = Tag;
    ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
    const CellRead descriptor = ReadCell(ctx_, elch::DescriptorCell(ch));
    const CellBytes d = descriptor.d;
    bool read = descriptor.ok;
    // The gas as read: its option, or none for a code without one (written back as read).
    if (descriptor.ok) {
        for (QRadioButton* o : Option1) {
            if (o == nullptr)
                continue;
            // Qt does not let the checked button of an exclusive group be unchecked, so
            // exclusiveness is lifted for the moment of clearing. Without this the former gas
            // would stay selected for a code that has no option.
            o->setAutoExclusive(false);
            o->setChecked(false);
            o->setAutoExclusive(true);
        }
        if (const auto option = OptionOfGasCode(d[0]))
            SelectGasOption(*option);
        heldUnit_ = d[2];
        heldDp_ = d[3];
        // Tells Preset that the held unit and decimal point come from the module and must not be
        // replaced by the caller's values.
        heldRead_ = true;
        SelectUnitAndDp();
    }
    const CellRead range = ReadCell(ctx_, elch::RangeCell(ch));
    m.ChannelRangeValues[ch] = ChannelRange::Of(range.d).maximum;
    // All four bytes are kept, not just the maximum, so that an unchanged range can be written
    // back exactly as it was.
    heldRange_ = range.d;
    Text4->setText(GroupedText(m.ChannelRangeValues[ch]));
    const CellRead zeroShift = ReadCell(ctx_, elch::ZeroShiftCell(ch));
    m.ChannelZeroShiftBytes[ch] = zeroShift.d[0];
    Text1->setText(QString::number(m.ChannelZeroShiftBytes[ch]));
    const CellRead co = ReadCell(ctx_, elch::CoCorrectionCell(ch));
    heldCo_ = co.d;
    Text5->setText(QString::number(Word0Of(co.d)));
    read = read && range.ok && zeroShift.ok && co.ok;
    EnableCorrectionFields();
    // Settings that were not read are never written back: Save waits for a complete read.
    OKButton->setEnabled(read);
    if (!read)
        ctx_.ui().messageKey(TypElchKey("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical,
                             TypElchKey("frmTEL_001"));
}

// A gas needs no correction for itself, so its own box is disabled: Text2 for SO2, Text3 for NO,
// Text5 for CO. With no gas selected the index is -1 and all three are enabled.
void frmTypElch::EnableCorrectionFields() {
    const int gas = SelectedGasOption();
    Text2->setEnabled(gas != So2Index);
    Text3->setEnabled(gas != NoIndex);
    Text5->setEnabled(gas != CoIndex);
}

void frmTypElch::CheckFailed(const char* first, const char* second) {
    ctx_.ui().messageWithKeys(TypElchKey(first),
                              ctx_.text(TypElchKey(first)) + u'\n' + ctx_.text(TypElchKey(second)), {}, {},
                              MsgButtons::Ok, MsgIcon::None);
}

// The suffix names the step that failed, such as " (Range)", and is added to the dictionary text
// as it stands.
void frmTypElch::CompareFailed(const QString& suffix) {
    ctx_.ui().messageWithKeys(TypElchKey("TxtMsg_074"), ctx_.text(TypElchKey("TxtMsg_074")) + suffix,
                              TypElchKey("TxtMsg_081"), ctx_.text(TypElchKey("TxtMsg_081")), MsgButtons::Ok,
                              MsgIcon::Critical);
}

void frmTypElch::SelectUnitAndDp() {
    for (QRadioButton* o : Option2) {
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
    if (heldUnit_ == 0 || heldUnit_ == 1)
        Option2[heldUnit_]->setChecked(true);
    // Code 255 stands for -1 and selects item 0; code 2 selects item 3 ("0.01"); a code such as 7
    // selects no item, and DpCode then returns it unchanged.
    Combo1->setCurrentIndex(heldDp_ == 255 ? 0 : (heldDp_ >= 0 && heldDp_ <= 3 ? heldDp_ + 1 : -1));
}

// With neither option checked the held code is returned, so an unknown unit survives a save.
int frmTypElch::UnitCode() const {
    return Option2[0]->isChecked() ? 0 : (Option2[1]->isChecked() ? 1 : heldUnit_);
}

int frmTypElch::DpCode() const {
    return Combo1->currentIndex() < 0 ? heldDp_ : DpCodeOfIndex(Combo1->currentIndex());
}

// Writes only byte 2 of the descriptor and returns true only when the cell, read again, holds the
// same code. It shows no message itself; WriteSettings names the step.
bool frmTypElch::ZapiszJednostkeDoEEPROM() {
    const auto code = static_cast<uint8_t>(UnitCode());
    if (!WriteCellByte(ctx_, elch::DescriptorCell(Tag), 2, code))
        return false;
    // A failed read-back counts as a mismatch, also where its 255s would equal the code.
    const CellRead back = ReadCell(ctx_, elch::DescriptorCell(Tag));
    return back.ok && back.d[2] == code;
}

bool frmTypElch::ZapiszDPDoEEPROM() {
    const auto code = static_cast<uint8_t>(DpCode());
    if (!WriteCellByte(ctx_, elch::DescriptorCell(Tag), 3, code))
        return false;
    // The check of back.ok matters most here: 255 is a valid decimal-point code, and a failed read
    // also delivers 255s.
    const CellRead back = ReadCell(ctx_, elch::DescriptorCell(Tag));
    return back.ok && back.d[3] == code;
}

// Unlike the unit and decimal-point steps, this one reports its own failures, so the caller must
// not add a message. With no option selected it succeeds without touching the gas byte.
bool frmTypElch::ZapiszTypGazuDoEEPROM() {
    const int option = SelectedGasOption();
    if (option < 0)
        return true;
    const auto code = static_cast<uint8_t>(*GasCodeOfOption(option));
    if (!WriteCellByte(ctx_, elch::DescriptorCell(Tag), 0, code)) {
        CompareFailed({});
        return false;
    }
    const CellRead back = ReadCell(ctx_, elch::DescriptorCell(Tag));
    // The windows show the gas the module holds now; one that was not read back is not shown.
    if (back.ok) {
        // The shared state takes the byte that was read back, even when it differs from the one
        // written; the mismatch is reported further down.
        UnitReads<ModuleServiceState>(ctx_).ChannelGasCodes[Tag] = back.d[0];
        // The window that opened the dialog (its owner) shows it; no other window, of any unit.
        QWidget* opener = parentWidget();
        // Only these two windows are written to. The control meant is the opener's own "Text1" of
        // this channel, not the Text1 of this dialog.
        if (opener != nullptr && (opener->objectName() == QLatin1String(WindowName::frmVyrnElch) ||
                                  opener->objectName() == QLatin1String(WindowName::frmVyrnMulti)))
            WriteCallerControl(opener, ArrayName("Text1", Tag), ElectrochemicalGasName(back.d[0]));
    }
    if (!back.ok || back.d[0] != code) {
        CompareFailed({});
        return false;
    }
    return true;
}

void frmTypElch::OKButton_Click() {
    // A disabled Save means that some setting was not read, and this holds for a direct call as
    // well.
    if (!OKButton->isEnabled())
        return;
    // Every box is checked before the first write.
    const auto zeroShift = TypElchBoxNumber(Text1);
    if (!zeroShift)
        return CheckFailed("TxtMsg_075", "TxtMsg_076");
    // Text2 and Text3 are checked even while disabled, so a value outside 0 to 2000 stops the save
    // in that state too.
    const auto so2 = TypElchBoxNumber(Text2);
    if (!so2)
        return CheckFailed("TxtMsg_077", "TxtMsg_078");
    const auto no = TypElchBoxNumber(Text3);
    if (!no)
        return CheckFailed("TxtMsg_079", "TxtMsg_078");
    const auto range = TypElchBoxNumber(Text4);
    const auto co = TypElchBoxNumber(Text5);
    // The range must fit its 16-bit field.
    if (!range || !co || !TypElchWithin(*range, elch::ReferenceMinimum, elch::ReferenceMaximum))
        return CheckFailed("TxtMsg_077", "TxtMsg_078");
    if (!TypElchWithin(*so2, 0, 2000))
        return CheckFailed("TxtMsg_077", "TxtMsg_078");
    if (!TypElchWithin(*no, 0, 2000))
        return CheckFailed("TxtMsg_079", "TxtMsg_078");
    // A CO correction left as read goes back as read, one beyond the limit too.
    if (*co != Word0Of(heldCo_) && !TypElchWithin(*co, 0, 32000))
        return CheckFailed("TxtMsg_079", "TxtMsg_078");
    // The zero shift is written as a single byte, hence 255 as the upper limit.
    if (!TypElchWithin(*zeroShift, 0, 255))
        return CheckFailed("TxtMsg_075", "TxtMsg_076");

    bool saved = false;
    {
        const OperationScope operation(ctx_, this);
        saved = WriteSettings(static_cast<int>(*range), static_cast<int>(*zeroShift), static_cast<int>(*co));
    }
    // Closes the dialog only after a complete save; otherwise it stays open and Save can be
    // pressed again.
    if (saved)
        accept();
}

// Expects values already checked by OKButton_Click, since the byte casts below would silently cut
// larger ones. The order is range, zero shift, unit, CO correction, decimal point, gas, store, and
// the first failure ends it. The descriptor is written three times, one byte at a time, but needs
// only one entry in the write check.
bool frmTypElch::WriteSettings(int range, int zeroShift, int co) {
    const int ch = Tag;
    ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
    // Every cell of the save goes in: none may be one that was not read.
    if (!MayWriteCells(ctx_, {elch::RangeCell(ch), elch::ZeroShiftCell(ch), elch::DescriptorCell(ch),
                              elch::CoCorrectionCell(ch)}))
        return false;
    // A write without an answer ends the save before the store command, so the module keeps its old
    // settings and the dialog says which one failed.
    // A range left as read goes back as read (its first two bytes too); a new one with those as 0.
    const int r = range + 32768;
    // The range is stored with 32768 added, low byte first, in bytes 2 and 3. A range of 1000
    // gives 33768, which is 131 * 256 + 232, so the cell becomes 0, 0, 232, 131.
    const CellBytes rangeBytes = range == ChannelRange::Of(heldRange_).maximum
                                     ? heldRange_
                                     : CellBytes{0, 0, static_cast<uint8_t>(r % 256), static_cast<uint8_t>(r / 256)};
    if (!WriteCellData(ctx_, elch::RangeCell(ch), rangeBytes[0], rangeBytes[1], rangeBytes[2], rangeBytes[3]).ok) {
        CompareFailed(QStringLiteral(" (Range)"));
        return false;
    }
    // The reads after the range, zero shift and CO writes show what the module holds; each is a step of
    // the save: one without an answer ends it before the store, named like its write.
    const CellRead heldRange = ReadCell(ctx_, elch::RangeCell(ch));
    if (!heldRange.ok) {
        CompareFailed(QStringLiteral(" (Range)"));
        return false;
    }
    m.ChannelRangeValues[ch] = ChannelRange::Of(heldRange.d).maximum;

    if (!WriteCellByte(ctx_, elch::ZeroShiftCell(ch), 0, static_cast<uint8_t>(zeroShift))) {
        CompareFailed(QStringLiteral(" (ZeroShift)"));
        return false;
    }
    const CellRead heldShift = ReadCell(ctx_, elch::ZeroShiftCell(ch));
    if (!heldShift.ok) {
        CompareFailed(QStringLiteral(" (ZeroShift)"));
        return false;
    }
    m.ChannelZeroShiftBytes[ch] = heldShift.d[0];

    if (!ZapiszJednostkeDoEEPROM()) {
        CompareFailed(QStringLiteral(" (Unit)"));
        return false;
    }
    // The CO correction sits in bytes 0 and 1, low byte first and without an offset: 500 is
    // written as 244, 1, 0, 0. An unchanged value takes the held bytes instead, which also
    // preserves bytes 2 and 3.
    const CellBytes coBytes = co == Word0Of(heldCo_)
                                  ? heldCo_
                                  : CellBytes{static_cast<uint8_t>(co % 256), static_cast<uint8_t>(co / 256), 0, 0};
    if (!WriteCellData(ctx_, elch::CoCorrectionCell(ch), coBytes[0], coBytes[1], coBytes[2], coBytes[3]).ok) {
        CompareFailed(QStringLiteral(" (CO)"));
        return false;
    }
    const CellRead heldCo = ReadCell(ctx_, elch::CoCorrectionCell(ch));
    if (!heldCo.ok) {
        CompareFailed(QStringLiteral(" (CO)"));
        return false;
    }
    // Shows the correction the module returned, which replaces the typed text even if a later step
    // fails.
    Text5->setText(QString::number(Word0Of(heldCo.d)));

    if (!ZapiszDPDoEEPROM()) {
        CompareFailed(QStringLiteral(" (DP)"));
        return false;
    }
    // No message here, because the gas step has already shown one.
    if (!ZapiszTypGazuDoEEPROM())
        return false;
    // Reached only when every write above was answered and the unit, decimal point and any
    // selected gas were read back equal.
    if (!SendStoreSettings(ctx_)) {
        CompareFailed(QStringLiteral(" (Store)"));
        return false;
    }
    // The gas is confirmed only once the module has stored it.
    if (SelectedGasOption() >= 0)
        ctx_.ui().messageKey(TypElchKey("TxtMsg_080"), MsgButtons::Ok, MsgIcon::None,
                             TypElchKey("TxtMsg_081"));
    return true;
}

void frmTypElch::CancelButton_Click() {
    reject();
}

} // namespace tervo
