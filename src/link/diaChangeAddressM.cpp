#include "link/diaChangeAddressM.h"

#include "core/AppContext.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/LinkState.h"
#include "link/LinkWindows.h"
#include "link/Modbus.h"
#include "link/ServiceWindow.h"
#include "link/diaChangeAddress.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <optional>

namespace tervo {

diaChangeAddressM::diaChangeAddressM(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    const AddressDialogParts parts = BuildAddressDialog(
        this, WindowName::diaChangeAddressM, "cmbMODBUSAddress", 1800, Caption::Literal("MODBUS Address"));
    Frame1 = parts.Frame1;
    Label1 = parts.Label1;
    cmbMODBUSAddress = parts.list;
    Command1 = parts.Command1;
    Command2 = parts.Command2;
    connect(Command1, &QPushButton::clicked, this, &diaChangeAddressM::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &diaChangeAddressM::Command2_Click);
    FillModbusAddressList(cmbMODBUSAddress, ctx_.get<LinkState>().SensorModbusAddress);
    LocaliseWindow(ctx_, this);
}

void diaChangeAddressM::Command1_Click() {
    LinkState& ls = ctx_.get<LinkState>();
    const int index = cmbMODBUSAddress->currentIndex();
    if (index < 0)
        return;
    std::optional<OperationScope> operation(std::in_place, ctx_, this);
    ls.SkipScan = true;
    ls.AddressChanged = false;
    const auto address = static_cast<uint8_t>(index + 1);
    {
        // The reconnect after the broadcast asks the sensor at its new address.
        ModbusAddressPin pin(ctx_, address);
        SetModbusAddress(ctx_, address);
    }
    WaitTicks(ctx_, 1);
    if (ls.SensorModbusAddress == address) {
        ls.AddressChanged = true;
    } else {
        ctx_.ui().message(QStringLiteral("Cannot write! Exit!"), MsgButtons::Ok, MsgIcon::Warning,
                          QString::fromLatin1(ChangeAddressTitle));
    }
    operation.reset();
    close();
    ls.SkipScan = false;
}

void diaChangeAddressM::Command2_Click() {
    close();
}

void diaChangeAddressM::done(int result) {
    if (!RefuseCloseWhileBusy(ctx_, this))
        QDialog::done(result);
}

void diaChangeAddressM::ZmienAdres() {
    ChangeUnitAddress(ctx_, cmbMODBUSAddress->currentIndex() + 1, this, cmbMODBUSAddress);
}

} // namespace tervo
