// The dialogs the channel-unit window opens: thermocouple, gas type, cross-sensitivity, serial number.

#include "modules/ChannelUnitWindow.h"
#include "modules/ChannelUnitWindowInternal.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/WindowReads.h"
#include "link/LinkFacts.h"
#include "modules/ChannelDialogs.h"

namespace tervo {

// ---- Dialogs ----

void ChannelUnitWindow::OpenCallerDialog(const char* name) {
    const OperationScope operation(ctx_, this);
    ctx_.get<CoreState>().CallerForm = this;
    ctx_.windows().open(QString::fromLatin1(name), ShowStyle::Modal, this);
}

void ChannelUnitWindow::btnThermoCouple_Click() {
    const OperationScope operation(ctx_, this);
    // The dialog is handed the thermocouple type as read: not without it.
    if (ChannelTypeUnread[0]) {
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    ctx_.get<CoreState>().CallerForm = this;
    if (auto* dialog = qobject_cast<frmTypTermopary*>(ctx_.windows().load(WindowName::frmTypTermopary, this))) {
        dialog->Preset(ChannelOptionByte[0]);
        ctx_.ui().runModal(dialog);
    }
    Reload();
}

void ChannelUnitWindow::CmdTypGazu_Click(int ch) {
    const OperationScope operation(ctx_, this);
    // On type 152 the central unit's gas settings belong to channel 4; the sensor units keep theirs.
    const int channel = config_ != ChannelUnitConfig::SensorUnit && DeviceType() == 152 ? 4 : ch;
    // The dialog is handed the descriptor as read: not without it.
    if (ChannelTypeUnread[static_cast<size_t>(channel)]) {
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
    m.ParamChannel = channel;
    ctx_.get<CoreState>().CallerForm = this;
    if (auto* dialog = qobject_cast<diaTypElchCPU*>(ctx_.windows().load(WindowName::diaTypElchCPU, this))) {
        // The option byte is the sensor model the unit holds; the type byte goes back as read unless a
        // gas is chosen.
        dialog->Preset(channel, ChannelUnitByte[channel], ChannelDpCode[channel], ChannelOptionByte[channel],
                       static_cast<uint8_t>(ChannelTypeByte[channel]));
        ctx_.ui().runModal(dialog);
    }
    Reload();
}

void ChannelUnitWindow::btnToxCross_Click() {
    OpenCallerDialog(WindowName::frmCPUToxCross);
    Reload();
}

void ChannelUnitWindow::Command16_Click() {
    if (config_ == ChannelUnitConfig::SensorUnit) {
        // The dialog writes the new serial into lblSerial and lblAdrCz; no re-read afterwards.
        SetSerialLabelForm(ctx_, this);
        OpenCallerDialog(WindowName::diaSerialFolka);
    } else {
        OpenCallerDialog(WindowName::diaSerial);
    }
}

} // namespace tervo
