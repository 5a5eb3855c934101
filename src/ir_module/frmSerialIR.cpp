/*
 * Edits the serial number kept in a module cell. At load the number box takes the text of the
 * calling window's Text13 when that caller is in the list. Saving turns the text into a whole
 * number, writes it as four bytes and puts the bytes read back into SerialNumberText of the unit's
 * ModuleDialogState. Command2_Click then uses that stored text, not the typed one, for its own box
 * and for the caller.
 */
#include "ir_module/frmSerialIR.h"

#include "core/AppContext.h"
#include "core/CallerProtocol.h"
#include "core/Conversions.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "link/ServiceWindow.h"
#include "link/WriteVerify.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

namespace tervo {

namespace {

// Eight nines, the largest number that fits the eight digits of SerialText.
constexpr quint32 HighestSerial = 99999999;

// The callers whose serial box Text13 the window reads at load and fills after a save.
bool KnowsCaller(const QString& name) {
    static const QSet<QString> callers = {WindowName::frmVyrnElch, WindowName::frmVyrnElch1,
                                          WindowName::frmVyrnIR2ch_quarel, WindowName::frmVyrnTemp};
    return callers.contains(name);
}

// Pads with leading zeros: 42 becomes "00000042".
QString SerialText(quint32 serial) {
    return QStringLiteral("%1").arg(serial, 8, 10, QLatin1Char('0'));
}

} // namespace

frmSerialIR::frmSerialIR(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::frmSerialIR, 3900, 1980, "frmSer_001");
    Place(Label1, this, "Label1", {120, 120, 3600, 285}, "frmSer_001");
    Place(Text1, this, "Text1", {120, 480, 2040, 345});
    Place(Label3, this, "Label3", {2280, 525, 1500, 285}, Caption::Literal("(1...99999999)"));
    Place(Command2, this, "Command2", {1200, 1320, 1215, 420}, "Txt_Save");
    Place(Command1, this, "Command1", {2520, 1320, 1215, 420}, "Txt_Cancel");
    Text1->setText(QStringLiteral("Text1"));
    const QString caller = CallerName(ctx_);
    if (KnowsCaller(caller))
        Text1->setText(ReadCallerText(CallerOf(ctx_), QStringLiteral("Text13")));
    connect(Command2, &QPushButton::clicked, this, &frmSerialIR::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &frmSerialIR::Command1_Click);
    LocaliseWindow(ctx_, this);
}

std::optional<quint32> frmSerialIR::SerialOfText(const QString& text) {
    bool ok = false;
    const double value = LocaleNumber(text, &ok);
    if (!ok)
        return std::nullopt;
    // Rounding comes before the range check and halves go to the even neighbour: 2.5 gives 2,
    // while 99999999.5 becomes 100000000 and is refused.
    const double whole = RoundHalfEven(value);
    if (whole < 0 || whole > HighestSerial)
        return std::nullopt;
    return static_cast<quint32>(whole);
}

bool frmSerialIR::ZapiszSerial(const QString& text) {
    const std::optional<quint32> serial = SerialOfText(text);
    if (!serial) {
        ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_134"), ctx_.text(QStringLiteral("TxtMsg_134")),
                                  QStringLiteral("TxtMsg_135"),
                                  ctx_.text(QStringLiteral("TxtMsg_135")) + QLatin1Char(' ') + text, MsgButtons::Ok,
                                  MsgIcon::Warning);
        return false;
    }
    const quint32 n = *serial;
    // Lowest byte first: 12345678 gives 78, 97, 188, 0, since 188 * 65536 + 97 * 256 + 78 is the
    // number again. The sum over d below must keep the same order.
    const IrCellBytes bytes{static_cast<uint8_t>(n % 256), static_cast<uint8_t>((n / 256) % 256),
                            static_cast<uint8_t>((n / 65536) % 256), static_cast<uint8_t>(n / 16777216)};
    // One write of the whole cell: a failed exchange cannot leave half of the new number stored.
    IrCellBytes d{};
    const WriteStep failed =
        WriteVerified(ctx_, CellWrite::WholeCell(IrCell::SerialNumber, bytes), StoreAfterWrite::No, std::nullopt, &d);
    // After a mismatch the text still follows what was read back, although the save counts as
    // failed. After another failure d may hold just its initial zeros, so the previous text stays.
    if (failed == WriteStep::None || failed == WriteStep::Mismatch) {
        const quint32 back = d[0] + 256u * d[1] + 65536u * d[2] + 16777216u * d[3];
        UnitReads<ModuleDialogState>(ctx_).SerialNumberText = SerialText(back);
    }
    return failed == WriteStep::None;
}

void frmSerialIR::Command2_Click() {
    bool saved = false;
    {
        // The block ends the operation and the caller's pause before the result messages below
        // wait for the user.
        const OperationScope operation(ctx_, this);
        const CallerReadingPause pause(ctx_);
        saved = ZapiszSerial(Text1->text());
    }
    // A refused text also ends here, after its own warning, and the window stays open for another
    // try.
    if (!saved) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    const QString stored = UnitReads<ModuleDialogState>(ctx_).SerialNumberText;
    Text1->setText(stored);
    if (KnowsCaller(CallerName(ctx_)))
        WriteCallerControl(CallerOf(ctx_), QStringLiteral("Text13"), stored);
    ctx_.ui().messageKey(QStringLiteral("TxtMsg_066"));
    close();
}

void frmSerialIR::Command1_Click() {
    close();
}

} // namespace tervo
