#pragma once

#include "link/diaChangeAddress.h"

class QComboBox;

namespace tervo {

class AppContext;

// Gives the connected MODBUS sensor another MODBUS address (1 to 247) by a broadcast to its address
// register, then asks the sensor at the new address. AddressChanged tells the caller whether it
// answered there.
class diaChangeAddressM : public AddressDialog {
    Q_OBJECT
public:
    explicit diaChangeAddressM(AppContext& ctx, QWidget* parent = nullptr);

    QComboBox* cmbMODBUSAddress = nullptr; // addresses 1 to 247

    void Command1_Click() override;
};

} // namespace tervo
