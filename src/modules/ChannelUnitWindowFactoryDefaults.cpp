// The sensor units' factory defaults in the channel-unit window.

#include "modules/ChannelUnitWindow.h"
#include "modules/ChannelUnitWindowInternal.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/SaveSequence.h"
#include "core/Ui.h"
#include "link/WriteVerify.h"

#include <QComboBox>
#include <QLineEdit>

namespace tervo {

namespace {

// The bytes the sensor units' factory defaults write into the descriptors (unit code at offset 2,
// decimal-point code at offset 3) of channels 0 to 3.
struct DescriptorDefault {
    int cell;
    uint8_t unit;
    uint8_t dp;
};
constexpr DescriptorDefault DescriptorDefaults[] = {{256, 1, 2}, {272, 2, 1}, {288, 7, 0}, {304, 6, 2}};

} // namespace

void ChannelUnitWindow::Command10_Click() {
    if (config_ != ChannelUnitConfig::SensorUnit)
        return;
    if (!ctx_.get<CoreState>().ServiceMode) {
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtFolka_002"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    // A toxic-gas unit has no O2 sensor to set: its defaults write nothing.
    if (DeviceType() == 42 || cmbSensorO2->count() <= 4)
        return;
    if (ctx_.ui().messageKey(ChannelUnitWindowKey("TxtFolka_001"), MsgButtons::YesNo, MsgIcon::Question,
                             ChannelUnitWindowKey("Txt_Factory")) != MsgResult::Yes)
        return;
    const OperationScope operation(ctx_, this);
    cmbSensorO2->setCurrentIndex(4);
    cmbSensorO2_Click();
    // Each step tells its own failure; the defaults stop at the first one.
    if (!SaveO2Sensor())
        return;
    RefSig[0]->setText(FormatFixed(20.95, 2));
    if (!CalibrateRow(0))
        return;
    // Each unit and decimal byte is written, stored and read back; the first that fails is named and
    // nothing is written after it.
    SaveSequence defaults;
    int step = 1;
    for (const DescriptorDefault& d : DescriptorDefaults) {
        for (const CellWrite& write : {CellWrite::Byte(d.cell, 2, d.unit), CellWrite::Byte(d.cell, 3, d.dp)}) {
            defaults.add(step++, QStringLiteral("cell %1, byte %2").arg(d.cell).arg(write.offset), [this, write] {
                return WriteVerified(ctx_, write) == WriteStep::None;
            });
        }
    }
    if (const SaveResult result = defaults.run(); !result.ok)
        ctx_.ui().messageWithKeys(ChannelUnitWindowKey("TxtMsg_049"),
                                  ctx_.text(ChannelUnitWindowKey("TxtMsg_049")) + u'\n' + result.failedName,
                                  ChannelUnitWindowKey("Txt_Factory"),
                                  ctx_.text(ChannelUnitWindowKey("Txt_Factory")), MsgButtons::Ok,
                                  MsgIcon::Critical);
}

} // namespace tervo
