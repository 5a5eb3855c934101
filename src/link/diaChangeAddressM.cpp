#include "link/diaChangeAddressM.h"

#include "core/AppContext.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "link/LinkState.h"
#include "link/LinkWindows.h"
#include "link/Modbus.h"
#include "link/diaChangeAddress.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace tervo {

diaChangeAddressM::diaChangeAddressM(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("diaChangeAddressM"));
    const AddressDialogParts parts = BuildAddressDialog(ctx_, this, QStringLiteral("cmbMODBUSAddress"), 120,
                                                        QStringLiteral("MODBUS Address"));
    Frame1 = parts.Frame1;
    Label1 = parts.Label1;
    cmbMODBUSAddress = parts.list;
    Command1 = parts.Command1;
    Command2 = parts.Command2;
    connect(Command1, &QPushButton::clicked, this, &diaChangeAddressM::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &diaChangeAddressM::Command2_Click);
    FillModbusAddressList(cmbMODBUSAddress, ctx_.get<LinkState>().SensorModbusAddress);
}

void diaChangeAddressM::Command1_Click() {
    LinkState& ls = ctx_.get<LinkState>();
    const int index = cmbMODBUSAddress->currentIndex();
    if (index < 0)
        return;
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
    close();
    ls.SkipScan = false;
}

void diaChangeAddressM::Command2_Click() {
    close();
}

void diaChangeAddressM::ZmienAdres() {
    ChangeUnitAddress(ctx_, cmbMODBUSAddress->currentIndex() + 1, this, cmbMODBUSAddress);
}

} // namespace tervo
