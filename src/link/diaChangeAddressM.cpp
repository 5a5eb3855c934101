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
    setFixedSize(300, 140);
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(8, 8, 284, 80);
    Label1 = new QLabel(Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 20, 268, 18);
    cmbMODBUSAddress = new QComboBox(Frame1);
    cmbMODBUSAddress->setObjectName(QStringLiteral("cmbMODBUSAddress"));
    cmbMODBUSAddress->setGeometry(8, 42, 120, 24);
    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(112, 100, 84, 28);
    Command2 = new QPushButton(this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(204, 100, 84, 28);
    connect(Command1, &QPushButton::clicked, this, &diaChangeAddressM::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &diaChangeAddressM::Command2_Click);

    ApplyWindowFont(this);
    setWindowTitle(ctx_.text(QStringLiteral("frm_ChangeAddress_001")));
    Frame1->setTitle(ctx_.text(QStringLiteral("frm_ChangeAddress_003")));
    Label1->setText(QStringLiteral("MODBUS Address"));
    Command1->setText(ctx_.text(QStringLiteral("Txt_Save")));
    Command2->setText(ctx_.text(QStringLiteral("Txt_Close")));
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
    WaitTicks(1);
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
