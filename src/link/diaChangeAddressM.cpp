/*
 * Runs the MODBUS address change behind the dialog's Save button. The list position gives the
 * address, the broadcast and reconnect run inside one RebuildLink, and SensorModbusAddress then
 * decides whether AddressChanged is set or a warning is shown. The dialog closes in both cases.
 */
#include "link/diaChangeAddressM.h"

#include "core/AppContext.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Connect.h"
#include "link/LinkState.h"
#include "link/LinkWindows.h"
#include "link/Modbus.h"

#include <QComboBox>

#include <optional>

namespace tervo {

diaChangeAddressM::diaChangeAddressM(AppContext& ctx, QWidget* parent)
    : AddressDialog(ctx, parent, WindowName::diaChangeAddressM, "cmbMODBUSAddress", 1800,
                    Caption::Literal("MODBUS Address")) {
    cmbMODBUSAddress = list();
    FillModbusAddressList(cmbMODBUSAddress, ctx_.get<LinkState>().SensorModbusAddress);
    LocaliseWindow(ctx_, this);
}

void diaChangeAddressM::Command1_Click() {
    LinkState& ls = ctx_.get<LinkState>();
    const int index = cmbMODBUSAddress->currentIndex();
    // With nothing selected no flag is touched and the dialog stays open.
    if (index < 0)
        return;
    std::optional<OperationScope> operation(std::in_place, ctx_, this);
    ls.SkipScan = true;
    ls.AddressChanged = false;
    // The list starts at address 1, so index 0 gives 1 and index 246 gives 247.
    const auto address = static_cast<uint8_t>(index + 1);
    // The broadcast and the reconnect after it are one rebuild of the link.
    RebuildLink(ctx_, [&] {
        // The reconnect after the broadcast asks the sensor at its new address.
        ModbusAddressPin pin(ctx_, address);
        SetModbusAddress(ctx_, address);
    });
    WaitTicks(ctx_, 1);
    if (ls.SensorModbusAddress == address) {
        ls.AddressChanged = true;
    } else {
        ctx_.ui().message("Cannot write! Exit!", MsgButtons::Ok, MsgIcon::Warning,
                          QString::fromLatin1(ChangeAddressTitle));
    }
    // The operation must end before close(), since the dialog refuses to close while the address
    // change runs.
    operation.reset();
    close();
    ls.SkipScan = false;
}

} // namespace tervo
