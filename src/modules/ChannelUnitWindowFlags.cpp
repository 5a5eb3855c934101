// The central unit's general flags and sub-bus sensor boxes in the channel-unit window.

#include "modules/ChannelUnitWindow.h"
#include "modules/ChannelUnitWindowInternal.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/Scan.h"
#include "link/WriteVerify.h"
#include "variables/VariableTable.h"

#include <QCheckBox>

namespace tervo {

void ChannelUnitWindow::GeneralFlag_Click(QCheckBox* box, int offset) {
    if (!WindowLoaded || !GeneralFlagsRead)
        return;
    WriteStep step = WriteStep::None;
    {
        const OperationScope operation(ctx_, this);
        step = WriteVerified(ctx_, CellWrite::Byte(5, static_cast<uint8_t>(offset), box->isChecked() ? 85 : 170));
    }
    // A flag the unit did not confirm is told, and the box goes back to what it showed before.
    if (step != WriteStep::None) {
        box->setChecked(!box->isChecked());
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical,
                             ChannelUnitWindowKey("TxtMsg_020"));
    }
}

void ChannelUnitWindow::SubSensor_Click(QCheckBox* box, int cell, bool tcd) {
    const QString value = box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    const QString held = box->property("Tag").toString();
    if (!WindowLoaded || held.isEmpty() || value == held)
        return;
    const OperationScope operation(ctx_, this);
    // A choice the unit did not take and store is told, and the box shows what the unit holds.
    if (!WriteCellByte(ctx_, cell, 0, box->isChecked() ? 0 : 255) || !SendStoreSettings(ctx_)) {
        box->setChecked(held == QLatin1String("1"));
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical,
                             ChannelUnitWindowKey("TxtMsg_020"));
        return;
    }
    if (tcd)
        ProbeTcdSensor(ctx_, 255);
    else
        ProbeVocSensor(ctx_, 255);
    box->setProperty("Tag", value);
    emit ctx_.notifier().UpdateMainMenus();
    // Without a link the variable table is rebuilt without probing the units.
    if (tcd)
        CheckBlockAvaliable(ctx_, UnitLinkFailed(ctx_));
}

} // namespace tervo
