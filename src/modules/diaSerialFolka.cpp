/*
 * Edits a sensor serial made of three byte-sized numbers and writes them to the serial cell in the
 * reverse of the order shown. The constructor fills the boxes from the labels of the window that
 * SerialLabelForm gives. Save parses the three boxes with FieldOf before anything is sent, then
 * writes, reads back, refreshes that window's labels and compares. A failure at any of these steps
 * leaves the dialog open with an error message.
 */
#include "modules/diaSerialFolka.h"

#include "core/AppContext.h"
#include "core/CallerProtocol.h"
#include "core/Conversions.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/ModuleDialogs.h"
#include "link/Commands.h"
#include "link/LinkFacts.h"
#include "link/Scan.h"
#include "modules/ModuleService.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tervo {

namespace {

QString AdrCz(int i) {
    return ArrayName("lblAdrCz", i);
}

} // namespace

// Rounding comes before the range check: 254.5 gives 254 and is accepted, 255.5 gives 256 and is
// refused, and -0.5 rounds to zero and is accepted as 0.
diaSerialFolka::Field diaSerialFolka::FieldOf(const QString& text) {
    const std::optional<double> n = EnteredNumber(text, NumberReading::Locale);
    if (!n)
        return {FieldError::NotNumeric, 0};
    // The number becomes a byte rounded half to even: 255.4 is still 255, 255.6 is out of range.
    const double byte = RoundHalfEven(*n);
    if (byte < 0 || byte > 255)
        return {FieldError::OutOfRange, 0};
    return {FieldError::None, static_cast<uint8_t>(byte)};
}

diaSerialFolka::diaSerialFolka(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::diaSerialFolka, 4300, 1900, "TxtMsg_062");
    Place(Frame1, this, "Frame1", {120, 120, 4060, 1000}, "TxtMsg_062");
    Place(Label1, Frame1, "Label1", {120, 330, 700, 285}, Caption::Literal("FLK -"));
    for (int i = 0; i < 3; ++i)
        Place(Text1, i, Frame1, "Text1", {900 + 1000 * i, 300, 850, 315});
    Place(Command2, this, "Command2", {1560, 1320, 1200, 375}, "Txt_Save");
    Place(Command1, this, "Command1", {2880, 1320, 1200, 375}, "Txt_Close");
    connect(Command2, &QPushButton::clicked, this, &diaSerialFolka::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, [this] { reject(); });
    // The opener's labels hold d1 to d4; the fields show d3, d2, d1.
    QObject* opener = SerialLabelForm(ctx_);
    if (opener != nullptr) {
        // The index runs backwards: lblAdrCz(0) fills the last box and lblAdrCz(2) the first. The
        // fourth label is not used.
        for (int i = 0; i < 3; ++i)
            Text1[2 - i]->setText(ReadCallerControl(opener, AdrCz(i)).toString());
    }
    LocaliseWindow(ctx_, this);
}

bool diaSerialFolka::WriteSensorSerial() {
    std::array<Field, 3> fields{};
    for (int i = 0; i < 3; ++i)
        fields[i] = FieldOf(Text1[i]->text());
    // Text that is no number is looked for in all boxes before any range error is handled, so with
    // "300" and "abc" entered the message appears and the 300 stays in its box.
    for (const Field& f : fields) {
        if (f.error == FieldError::NotNumeric) {
            ctx_.ui().messageKey(QStringLiteral("TxtMsg_007"), MsgButtons::Ok, MsgIcon::Warning,
                                 QStringLiteral("TxtMsg_008"));
            return false;
        }
    }
    // The first box out of range is set to 0 and the save ends with nothing written; a second one
    // keeps its text until the next try.
    for (int i = 0; i < 3; ++i) {
        if (fields[i].error == FieldError::OutOfRange) {
            Text1[i]->setText(QStringLiteral("0"));
            return false;
        }
    }
    // Box order is the reverse of cell order: 12, 34, 56 in the boxes is written as 56, 34, 12, 0.
    const uint8_t first = fields[0].value;
    const uint8_t second = fields[1].value;
    const uint8_t third = fields[2].value;

    bool answered = false;
    {
        const OperationScope operation(ctx_, this, OperationScope::Busy);
        // A write that got no answer is a failed save, whatever the read-back shows; the labels show
        // what the unit holds.
        answered = WriteCellData(ctx_, SerialNumberCell, third, second, first, 0).ok;
        const SensorSerialLabel label = ReadSensorSerialLabel(ctx_);
        answered = answered && label.bytes.has_value();
        // The labels are refreshed before the result is judged, so after a failed save too they
        // follow the read-back. Without bytes only lblSerial changes.
        if (QObject* form = SerialLabelForm(ctx_)) {
            WriteCallerControl(form, QStringLiteral("lblSerial"), label.text);
            for (size_t i = 0; label.bytes && i < label.bytes->size(); ++i)
                WriteCallerControl(form, AdrCz(static_cast<int>(i)), QString::number((*label.bytes)[i]));
        }
        if (!answered)
            return false;
        // The bytes may be dereferenced here because answered includes has_value(). The fourth
        // byte is not compared.
        const std::array<uint8_t, 4>& d = *label.bytes;
        if (d[2] != first || d[1] != second || d[0] != third)
            return false;
    }
    return true;
}

void diaSerialFolka::Command2_Click() {
    if (!WriteSensorSerial()) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    accept();
}

} // namespace tervo
