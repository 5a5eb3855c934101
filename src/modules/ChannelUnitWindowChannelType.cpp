// A channel's activity and type in the channel-unit window: active boxes, type buttons, sensor dialogs.

#include "modules/ChannelUnitWindow.h"
#include "modules/ChannelUnitWindowInternal.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/Commands.h"
#include "link/WriteVerify.h"
#include "modules/SensorTypeDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>

namespace tervo {

// ---- Channel activity and type ----

void ChannelUnitWindow::Check1_MouseUp(int ch) {
    ChannelTypeClick(ch, false);
}

void ChannelUnitWindow::btnChnType_Click(int ch) {
    ChannelTypeClick(ch, true);
}

int ChannelUnitWindow::RunSensorDialog(const char* name, int activity) {
    ctx_.get<CoreState>().CallerForm = this;
    auto* dialog = qobject_cast<SensorTypeDialog*>(ctx_.windows().load(QString::fromLatin1(name), this));
    if (dialog == nullptr)
        return -1;
    dialog->ChannelActivity = activity;
    const QPointer<SensorTypeDialog> guard(dialog);
    const int result = ctx_.ui().runModal(dialog);
    if (guard.isNull() || result != QDialog::Accepted)
        return -1;
    return guard->ChannelActivity;
}

void ChannelUnitWindow::ChannelTypeClick(int ch, bool fromButton) {
    const OperationScope operation(ctx_, this);
    // The new type is worked out from the descriptor as read: not without it.
    if (!ActivityKnown(ch)) {
        // The box shows the unit's state again; the type is still unknown until the window reads it.
        if (!ReadChannelActivity() || !ActivityKnown(ch))
            ctx_.ui().messageKey(ChannelUnitWindowKey("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    Tag = QString::number(ch);
    const int byte = ChannelTypeByte[ch];
    const int code = ChannelDescriptor{static_cast<uint8_t>(byte)}.code(); // without the inactive bit
    const int tick = Check1[ch]->isChecked() ? 1 : 0;
    const bool dialogs = profile_.sensorDialogs;
    int newType = 255;
    int activity = tick;
    bool asked = false; // a sensor dialog chose the type
    const auto ask = [&](const char* name) {
        asked = true;
        activity = RunSensorDialog(name, tick);
    };
    switch (profile_.activity[static_cast<size_t>(ch)]) {
    case ActivityRule::Temperature:
        TypCzujnikaTemp = code;
        if (dialogs && (fromButton || byte == 255))
            ask(WindowName::diaSensorTemp);
        newType = TypCzujnikaTemp;
        break;
    case ActivityRule::Gas:
        CmdTypGazu_Click(ch);
        return;
    case ActivityRule::O2:
        if (byte == 255) {
            if (cmbSensorO2->count() > 0)
                cmbSensorO2->setCurrentIndex(0);
            Command4_Click();
            return;
        }
        newType = O2ChannelType;
        break;
    case ActivityRule::AbsPressure:
        if (!dialogs) {
            // Without the dialog an APress sensor (active or not) is switched by the tick; any other
            // type byte writes nothing.
            if (code == ApressType)
                TypCzujnikaPressAbs = ApressType;
            else if (byte == 255)
                TypCzujnikaPressAbs = 255;
            newType = code == ApressType ? ApressType : 255;
        } else if (!fromButton && byte == ApressType) {
            TypCzujnikaPressAbs = ApressType;
            newType = ApressType;
        } else {
            TypCzujnikaPressAbs = byte == ApressType ? ApressType : 255;
            if (byte == ApressType)
                TypCzujnikaPressAbsBis = ChannelOptionByte[ch];
            ask(WindowName::diaSensorPressAbs);
            newType = TypCzujnikaPressAbs;
        }
        break;
    case ActivityRule::Flow:
        newType = 133;
        break;
    case ActivityRule::Internal:
        newType = 131;
        break;
    case ActivityRule::Pressure:
        TypCzujnikaPress = code;
        if (dialogs && (fromButton || byte == 255))
            ask(WindowName::diaSensorPress);
        newType = TypCzujnikaPress;
        break;
    case ActivityRule::None:
        break;
    }
    // A channel without a type that no dialog chose writes nothing; closing a dialog without saving
    // neither. The boxes show the unit's state again.
    if (!asked && newType == 255) {
        Reload();
        return;
    }
    if (activity < 0) {
        if (!ReadChannelActivity())
            ctx_.ui().messageKey(ChannelUnitWindowKey("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    const uint8_t value = central::StoredChannelType(newType, activity);
    if (value != byte && !WriteChannelType(ch, value)) {
        emit ctx_.notifier().UpdateMainMenus();
        UstalAktywnoscWFormie();
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtMsg_021"), MsgButtons::Ok, MsgIcon::Critical,
                             ChannelUnitWindowKey("TxtMsg_020"));
        return;
    }
    Reload();
}

bool ChannelUnitWindow::WriteChannelType(int ch, int value) {
    const OperationScope operation(ctx_, this);
    return WriteVerified(ctx_, CellWrite::Byte(ChannelBlockCell(ch, 0), 0, static_cast<uint8_t>(value))) == WriteStep::None;
}

} // namespace tervo
