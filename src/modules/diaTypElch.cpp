/*
 * Edits gas, unit, decimal point, range and zero shift of one channel and writes them to the
 * module cell by cell. sngRange and sngZeroShift hold the values in device units; the two boxes
 * show them multiplied by a factor that follows the decimal-point option. Leaving a box converts
 * its number back, and a click on a unit or decimal-point option redraws both boxes from the held
 * values. Tag, sngRange and sngZeroShift have to be set before the dialog is shown. OKButton_Click
 * checks the input, WriteSettings does the writes, and a successful save reloads the owning module
 * window.
 */
#include "modules/diaTypElch.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/UnfinishedWrites.h"
#include "link/ServiceWindow.h"
#include "modules/ElchModule.h"
#include "modules/ModuleService.h"
#include "modules/frmTypElch.h"
#include "modules/frmVyrnElch.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace tervo {

namespace {

constexpr int DiaTypElchRowH = 300;

QString DiaTypElchKey(const char* key) {
    return QString::fromLatin1(key);
}

const char* const GasCaptions[] = {"CO", "NO", "NO2", "SO2", "H2S", "H2", "NH3", "Cl2", "HCl", "---"};
// DpCaptions and DpFactors share the option index, and DpFactors must agree with ShownFactor:
// option 3 is captioned "2" and "0.01", and ShownFactor(3) is 0.01.
const char* const DpCaptions[] = {"-1", "0", "1", "2", "3"};
const char* const DpFactors[] = {"10", "1", "0.1", "0.01", "0.001"};

// What a device value is multiplied by to be shown, by decimal-point option.
double ShownFactor(int option) {
    // Option 0 gives 10, option 1 gives 1 and option 4 gives 0.001. The result is never zero, so
    // the lost-focus methods can divide by it.
    return std::pow(10.0, 1 - option);
}

bool Within(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

std::optional<double> DiaTypElchBoxNumber(const QLineEdit* box) {
    // Plain spaces are dropped before parsing, so digits typed in groups, such as "1 000", are
    // read as one number.
    QString text = box->text();
    text.remove(u' ');
    return EnteredNumber(text, NumberReading::Locale);
}

} // namespace

diaTypElch::diaTypElch(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::diaTypElch, 6000, 4200, "frmTEL_001");
    Place(Frame1, this, "Frame1", {120, 120, 2700, 2800}, "frmTEL_002");
    for (int i = 0; i < 10; ++i)
        Place(Option1, i, Frame1, "Option1",
              {120 + 1300 * (i / 5), 300 + 420 * (i % 5), 1200, DiaTypElchRowH},
              Caption::Literal(GasCaptions[i]));
    Place(Frame5, this, "Frame5", {2940, 120, 2940, 700}, "TxtDivIR_006");
    Place(Option2, 0, Frame5, "Option2", {120, 300, 900, DiaTypElchRowH}, Caption::Literal("ppm"));
    Place(Option2, 1, Frame5, "Option2", {1100, 300, 900, DiaTypElchRowH}, Caption::Literal("%"));
    Place(Frame3, this, "Frame3", {2940, 940, 2940, 1980}, "TxtDivIR_004");
    for (int i = 0; i < 5; ++i) {
        Place(Option3, i, Frame3, "Option3", {120, 300 + 330 * i, 700, DiaTypElchRowH},
              Caption::Literal(DpCaptions[i]));
        Place(Label3, i, Frame3, "Label3", {900, 300 + 330 * i, 1200, DiaTypElchRowH},
              Caption::Literal(DpFactors[i]));
    }
    Place(Frame4, this, "Frame4", {120, 3040, 2700, 700}, "TxtQYR_044");
    Place(Text4, Frame4, "Text4", {120, 300, 1460, DiaTypElchRowH});
    Place(lblUnit, 0, Frame4, "lblUnit", {1660, 300, 900, DiaTypElchRowH}, Caption::Literal("ppm"));
    Place(Frame2, this, "Frame2", {2940, 3040, 2940, 700}, "frmTEL_003");
    Place(Text1, Frame2, "Text1", {120, 300, 1460, DiaTypElchRowH});
    Place(lblUnit, 1, Frame2, "lblUnit", {1660, 300, 900, DiaTypElchRowH}, Caption::Literal("ppm"));
    Place(OKButton, this, "OKButton", {2940, 3800, 1300, 400}, "Txt_Save");
    Place(CancelButton, this, "CancelButton", {4420, 3800, 1300, 400}, "Txt_Close");

    // clicked comes from the user and not from setChecked, so options preset in code do not redraw
    // the boxes; showEvent does that.
    for (QRadioButton* b : Option2)
        connect(b, &QRadioButton::clicked, this, &diaTypElch::ShowScaledValues);
    for (QRadioButton* b : Option3)
        connect(b, &QRadioButton::clicked, this, &diaTypElch::ShowScaledValues);
    // Focus-out events of the two boxes arrive in eventFilter, where typed numbers are taken over.
    Text4->installEventFilter(this);
    Text1->installEventFilter(this);
    connect(OKButton, &QPushButton::clicked, this, &diaTypElch::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, [this] { close(); });
    LocaliseWindow(ctx_, this);
}

// With no option checked the result is 0, and the boxes then show ten times the held values.
int diaTypElch::DecimalOption() const {
    for (int i = 0; i < 5; ++i)
        if (Option3[i]->isChecked())
            return i;
    return 0;
}

// Decimals follow the factor: a held 1234 with option 3 is shown as 12.34 (factor 0.01, two
// decimals), and with option 0 as 12340 with none. The held values do not change here.
void diaTypElch::ShowScaledValues() {
    const QString unit = Option2[1]->isChecked() ? QStringLiteral("%") : QStringLiteral("ppm");
    for (QLabel* l : lblUnit)
        l->setText(unit);
    const int d = DecimalOption();
    const int decimals = d <= 1 ? 0 : d - 1;
    Text4->setText(FormatFixed(sngRange * ShownFactor(d), decimals));
    Text1->setText(FormatFixed(sngZeroShift * ShownFactor(d), decimals));
}

// The inverse of the display: 12.34 typed under option 3 is divided by 0.01 and held as 1234. Text
// that is no number leaves sngRange alone, and the redraw puts the former value back into the box.
void diaTypElch::Text4_LostFocus() {
    if (const auto v = DiaTypElchBoxNumber(Text4))
        sngRange = static_cast<float>(*v / ShownFactor(DecimalOption()));
    ShowScaledValues();
}

void diaTypElch::Text1_LostFocus() {
    if (const auto v = DiaTypElchBoxNumber(Text1))
        sngZeroShift = static_cast<float>(*v / ShownFactor(DecimalOption()));
    ShowScaledValues();
}

// The held values are set after construction, so the boxes are first filled here.
void diaTypElch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ShowScaledValues();
}

// The event is passed on and not consumed, so the boxes still do their own focus handling.
bool diaTypElch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == Text4)
            Text4_LostFocus();
        else if (watched == Text1)
            Text1_LostFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void diaTypElch::OKButton_Click() {
    const auto shift = DiaTypElchBoxNumber(Text1);
    if (!shift || !Within(RoundHalfEven(*shift), 0, 255)) {
        ctx_.ui().messageWithKeys(DiaTypElchKey("TxtMsg_075"),
                                  ctx_.text(DiaTypElchKey("TxtMsg_075")) + u'\n' +
                                      ctx_.text(DiaTypElchKey("TxtMsg_076")),
                                  {}, {}, MsgButtons::Ok, MsgIcon::None);
        return;
    }
    // The range is checked in device units from sngRange, whatever the decimal point shown; the
    // box itself is parsed only to refuse text that is no number.
    const double range = RoundHalfEven(sngRange);
    if (!DiaTypElchBoxNumber(Text4) || !Within(range, elch::ReferenceMinimum, elch::ReferenceMaximum)) {
        ctx_.ui().messageWithKeys(DiaTypElchKey("TxtMsg_077"),
                                  ctx_.text(DiaTypElchKey("TxtMsg_077")) + u'\n' +
                                      ctx_.text(DiaTypElchKey("TxtMsg_078")),
                                  {}, {}, MsgButtons::Ok, MsgIcon::None);
        return;
    }
    bool saved = false;
    {
        // The inner block ends the operation before the module window starts its reload.
        const OperationScope operation(ctx_, this);
        saved = WriteSettings(static_cast<int>(RoundHalfEven(*shift)));
    }
    if (!saved)
        return;
    // The module window that opened the dialog (its owner) shows the new settings; the dialog stays open.
    if (auto* window = qobject_cast<frmVyrnElch*>(parentWidget())) {
        // The dialog takes no input while the window reloads, so a second save cannot be started
        // from it meanwhile.
        setEnabled(false);
        window->Reload(0);
        setEnabled(true);
    }
}

// The order is range, zero shift, gas with a store, unit, decimal point, final store. The first
// step that fails ends the save with one message and false.
bool diaTypElch::WriteSettings(int zeroShift) {
    const int ch = Tag;
    // A save that stops puts back what it wrote (link/UnfinishedWrites.h) before it says so.
    const auto notSaved = [this] {
        StopRunningAction(ctx_);
        ctx_.ui().messageKey(DiaTypElchKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical);
        return false;
    };
    // Every cell of the save goes in: none may be one that was not read, and those the dialog only has
    // from its caller are read first, so that a save that stops half-way can put them back.
    const std::vector<int> cells{elch::RangeCell(ch), elch::ZeroShiftCell(ch), elch::DescriptorCell(ch)};
    if (!MayWriteCells(ctx_, cells) || !ReadCellsBeforeWriting(ctx_, cells))
        return notSaved();
    // Each write decides on its own answer; the first without one ends the save unstored.
    const int r = static_cast<int>(RoundHalfEven(sngRange)) + 32768;
    // The range is sent with 32768 added, low byte first, in the last two bytes: 1000 becomes
    // 33768 and goes out as 232, 131. The sum fits two bytes for ranges from -32768 to 32767.
    if (!WriteCellData(ctx_, elch::RangeCell(ch), 0, 0, static_cast<uint8_t>(r % 256), static_cast<uint8_t>(r / 256)).ok)
        return notSaved();
    // The range as the module holds it now, when it was read.
    if (const CellRead range = ReadCell(ctx_, elch::RangeCell(ch)); range.ok)
        UnitReads<ModuleServiceState>(ctx_).ChannelMaxRange[ch] = ChannelRange::Of(range.d).maximum;
    if (!WriteCellByte(ctx_, elch::ZeroShiftCell(ch), 0, static_cast<uint8_t>(zeroShift)))
        return notSaved();

    // With no gas option checked nothing is written in this loop and the gas byte stays as it is.
    // The options exclude each other within their group box, so at most one passes the check.
    for (int i = 0; i < 10; ++i) {
        if (!Option1[i]->isChecked())
            continue;
        const auto code = static_cast<uint8_t>(*frmTypElch::GasCodeOfOption(i));
        // The calls are chained: without an answer to the write there is no store, and without
        // both there is no read. Only byte 0 of the descriptor, the gas code, is compared.
        const CellRead back = WriteCellByte(ctx_, elch::DescriptorCell(ch), 0, code) && SendStoreSettings(ctx_)
                                  ? ReadCell(ctx_, elch::DescriptorCell(ch))
                                  : CellRead{};
        if (!back.ok || back.d[0] != code) {
            StopRunningAction(ctx_);
            ctx_.ui().message("Error", MsgButtons::Ok, MsgIcon::None, ctx_.text(DiaTypElchKey("TxtTypElch_002")));
            return false;
        }
    }
    // Unit and decimal point, each read back and compared.
    const int dp = DecimalOption();
    // Each pair is a byte offset in the descriptor and its new value: offset 2 is the unit, 1 for
    // "%" and 0 otherwise, and offset 3 the decimal-point code.
    const std::pair<int, uint8_t> bytes[] = {{2, static_cast<uint8_t>(Option2[1]->isChecked() ? 1 : 0)},
                                             {3, static_cast<uint8_t>(frmTypElch::DpCodeOfIndex(dp))}};
    for (const auto& [offset, code] : bytes) {
        const CellRead back = WriteCellByte(ctx_, elch::DescriptorCell(ch), static_cast<uint8_t>(offset), code)
                                  ? ReadCell(ctx_, elch::DescriptorCell(ch))
                                  : CellRead{};
        if (!back.ok || back.d[static_cast<size_t>(offset)] != code) {
            StopRunningAction(ctx_);
            ctx_.ui().messageKey(DiaTypElchKey("TxtMsg_065"), MsgButtons::Ok, MsgIcon::Critical);
            return false;
        }
    }
    // Unit and decimal point were written after the gas step's store and need this one. When no
    // gas option was checked, it is the only store for range and zero shift as well.
    if (!SendStoreSettings(ctx_))
        return notSaved();
    return true;
}

} // namespace tervo
