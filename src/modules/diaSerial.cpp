/*
 * Takes a serial number from a text box, writes it to the unit as four bytes and accepts the
 * dialog only after the read-back gives the same number. The constructor presets the box from a
 * control of the calling window, which SerialControlOf looks up by the caller's name. Save runs
 * WriteSerialNumber, which leaves the text it read back in ModuleDialogState; Command2_Click then
 * takes it from there for the box and for the caller.
 */
#include "modules/diaSerial.h"

#include "core/AppContext.h"
#include "core/CallerProtocol.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "ir_module/frmSerialIR.h"
#include "link/Commands.h"
#include "link/Scan.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tervo {

// An unlisted caller gets the default entry: its empty control name makes the constructor leave
// the box alone, and rewritten false keeps a save from touching the caller.
diaSerial::SerialControl diaSerial::SerialControlOf(const QString& caller) {
    const auto is = [&caller](const char* name) { return caller == QLatin1String(name); };
    if (is(WindowName::frmKolvaCPU_4))
        return {"lblSerial", "text", true};
    if (is(WindowName::frmVyrnMulti) || is(WindowName::frmVyrnIR2ch))
        return {"Text13", "text", true};
    // The sensor unit's variant window shows the serial too but is refreshed by its own reload.
    if (is(WindowName::frmDrupa) || is("frmFOLKA_Elch"))
        return {"lblSerial", "text", false};
    return {};
}

diaSerial::diaSerial(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::diaSerial, 4300, 1900, "TxtMsg_062");
    Place(Frame1, this, "Frame1", {120, 120, 4060, 1000}, "TxtMsg_062");
    Place(Text1, Frame1, "Text1", {120, 300, 1800, 315});
    Place(Label1, Frame1, "Label1", {2040, 330, 1900, 285}, Caption::Literal("(1...99999999)"));
    Place(Command2, this, "Command2", {1560, 1320, 1200, 375}, "Txt_Save");
    Place(Command1, this, "Command1", {2880, 1320, 1200, 375}, "Txt_Close");
    connect(Command2, &QPushButton::clicked, this, &diaSerial::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, [this] { reject(); });
    const SerialControl c = SerialControlOf(CallerName(ctx_));
    if (*c.control != '\0')
        Text1->setText(ReadCallerControl(CallerOf(ctx_), QString::fromLatin1(c.control), c.property).toString());
    LocaliseWindow(ctx_, this);
}

// Text that gives no number is reported here and returns false, so Command2_Click adds its own
// failure message after this one.
bool diaSerial::WriteSerialNumber(const QString& text) {
    const std::optional<quint32> serial = frmSerialIR::SerialOfText(text);
    if (!serial) {
        ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_007"), ctx_.text(QStringLiteral("TxtMsg_007")),
                                  QStringLiteral("TxtMsg_008"), ctx_.text(QStringLiteral("TxtMsg_008")) + text,
                                  MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    const quint32 n = *serial;
    QString& stored = UnitReads<ModuleDialogState>(ctx_).SerialNumberText;
    // The write and the read-back each decide: a number is saved only when the unit answered both and
    // holds it.
    bool answered = false;
    {
        const OperationScope operation(ctx_, this, OperationScope::Busy);
        // Low byte first: 12345678 is hexadecimal BC614E and goes out as 4E, 61, BC, 00.
        if (!WriteCellData(ctx_, SerialNumberCell, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>((n >> 8) & 0xFF),
                           static_cast<uint8_t>((n >> 16) & 0xFF), static_cast<uint8_t>(n >> 24))
                 .ok)
            return false;
        const SerialNumberRead back = ReadSerialNumber(ctx_);
        // stored refers to the shared state, so the text read replaces the former one even when
        // the read was not ok and the save then fails.
        stored = back.text;
        answered = back.ok;
    }
    // The number is padded to eight digits before the comparison: 1234 becomes 00001234, so the
    // text read back must carry its leading zeros too.
    return answered && QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')) == stored;
}

void diaSerial::Command2_Click() {
    if (!WriteSerialNumber(Text1->text())) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    const QString& stored = UnitReads<ModuleDialogState>(ctx_).SerialNumberText;
    Text1->setText(stored);
    const SerialControl c = SerialControlOf(CallerName(ctx_));
    if (c.rewritten)
        WriteCallerControl(CallerOf(ctx_), QString::fromLatin1(c.control), stored, c.property);
    accept();
}

} // namespace tervo
