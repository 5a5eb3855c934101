// The O2 sensor and range of the channel-unit window, and their save.

#include "modules/ChannelUnitWindow.h"
#include "modules/ChannelUnitWindowInternal.h"

#include "core/AppContext.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "link/Commands.h"
#include "link/UnitRoute.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

#include <tuple>

namespace tervo {

// ---- O2 ----

void ChannelUnitWindow::cmbSensorO2_Click() {
    if (!WindowLoaded)
        return;
    const bool wide = O2WideRanges(cmbSensorO2->currentIndex());
    const bool editable = Editable() && Frame2->isEnabled();
    Option70[2]->setEnabled(editable && wide);
    Option70[3]->setEnabled(editable && wide);
    if (!wide && (Option70[2]->isChecked() || Option70[3]->isChecked())) {
        Option70[1]->setChecked(true);
        O2RangeOption = 1;
    }
}

void ChannelUnitWindow::Option70_MouseUp(int index) {
    const OperationScope operation(ctx_, this);
    O2RangeOption = index;
    // The range goes in at once; without an answer the O2 save does not follow, and the options show
    // what the unit holds.
    if (!WriteCellByte(ctx_, 70, 0, static_cast<uint8_t>(index))) {
        Reload();
        ctx_.ui().messageKey(ChannelUnitWindowKey("txtFlashEE_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    Command4_Click();
}

void ChannelUnitWindow::Command4_Click() {
    const OperationScope operation(ctx_, this);
    // The save tells the user how it ended.
    static_cast<void>(SaveO2Sensor());
}

bool ChannelUnitWindow::SaveO2Sensor() {
    const OperationScope operation(ctx_, this);
    if (!Check1[O2Channel()]->isChecked() &&
        ctx_.ui().message("Czy wlaczyc kanal O2", MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return false;
    const int index = cmbSensorO2->currentIndex();
    if (index < 0) {
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtSmB_008"), MsgButtons::Ok, MsgIcon::Information);
        return false;
    }
    const int cell = O2Cell();
    // Both cells are written: neither may be one the window could not read.
    if (!MayWriteCells(ctx_, {cell, 70}))
        return false;
    O2SensorType = index;
    O2ChannelType = SensorUnitO2ChannelType(index);
    const int sensor = O2SensorType;
    const int type = O2ChannelType;
    // A write without an answer ends the save before the store command: the unit keeps its old sensor,
    // and the user is told as for a sensor read back different.
    bool sent = true;
    for (const auto& [at, offset, value] : {std::tuple{cell, 0, type}, std::tuple{cell, 1, sensor},
                                            std::tuple{70, 0, O2RangeOption}}) {
        sent = WriteCellByte(ctx_, at, static_cast<uint8_t>(offset), static_cast<uint8_t>(value));
        if (!sent)
            break;
    }
    sent = sent && SendStoreSettings(ctx_);
    Reload();
    const bool saved = sent && !O2DescriptorUnread && O2SensorType == sensor && O2ChannelType == type;
    if (!saved)
        ctx_.ui().messageKey(ChannelUnitWindowKey("txtFlashEE_006"), MsgButtons::Ok, MsgIcon::Critical);
    return saved;
}

} // namespace tervo
