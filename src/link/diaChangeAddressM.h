#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tervo {

class AppContext;

// Gives the connected MODBUS sensor another MODBUS address (1 to 247) by a broadcast to its address
// register, then asks the sensor at the new address. AddressChanged tells the caller whether it
// answered there.
class diaChangeAddressM : public QDialog {
    Q_OBJECT
public:
    explicit diaChangeAddressM(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* cmbMODBUSAddress = nullptr; // addresses 1 to 247
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    void Command1_Click();
    void Command2_Click();
    // Moves a unit of the own protocol to the device of the list's position (as diaChangeAddress).
    void ZmienAdres();

protected:
    // Refused while the address change runs (RefuseCloseWhileBusy).
    void done(int result) override;

private:
    AppContext& ctx_;
};

} // namespace tervo
