#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tervo {

class AppContext;

// Moves the connected unit to another, free device number of the RS485 network: the new address
// byte goes into byte 3 of its cell 5, is read back and stored. AddressChanged tells the caller
// whether the unit took it.
class diaChangeAddress : public QDialog {
    Q_OBJECT
public:
    explicit diaChangeAddress(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr; // devices 1 to 15 with the unit found at each
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    void Command1_Click();
    void Command2_Click();
    // Moves the unit to the device chosen in the list, reading the byte back from the new address.
    void ZmienAdres();

protected:
    // Refused while the address change runs (RefuseCloseWhileBusy).
    void done(int result) override;

private:
    AppContext& ctx_;
};

// The work of ZmienAdres for both address dialogs: moves the connected unit to device n (1 to 15) when
// that device is free and not the current one, marking a long operation meanwhile; on success the
// unit scan runs anew and the dialog closes; list is emptied first in network mode.
void ChangeUnitAddress(AppContext& ctx, int device, QDialog* dialog, QComboBox* list);

// The title of the boxes that report a unit that did not take its new address.
inline constexpr char ChangeAddressTitle[] = "Change address";

} // namespace tervo
