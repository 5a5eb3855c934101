#pragma once

#include "link/ServiceWindow.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tervo {

class AppContext;
class Caption;

// What the two address dialogs share: the frame with its label and address list and the Save and Close
// buttons (BuildAddressDialog), a close refused while the address change runs, and ZmienAdres.
class AddressDialog : public ServiceDialog {
    Q_OBJECT
public:
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    virtual void Command1_Click() = 0;
    void Command2_Click();
    // Moves a unit of the own protocol to the device of the list's position (ChangeUnitAddress).
    void ZmienAdres();

protected:
    // Places the controls (listWidth in twips) and connects the buttons.
    AddressDialog(AppContext& ctx, QWidget* parent, const char* name, const char* listName, int listWidth,
                  const Caption& label);
    QComboBox* list() const { return list_; }


private:
    QComboBox* list_ = nullptr;
};

// Moves the connected unit to another, free device number of the RS485 network: the new address
// byte goes into byte 3 of its cell 5, is read back and stored. AddressChanged tells the caller
// whether the unit took it.
class diaChangeAddress : public AddressDialog {
    Q_OBJECT
public:
    explicit diaChangeAddress(AppContext& ctx, QWidget* parent = nullptr);

    QComboBox* Combo1 = nullptr; // devices 1 to 15 with the unit found at each

    void Command1_Click() override;
};

// The work of ZmienAdres for both address dialogs: moves the connected unit to device n (1 to 15) when
// that device is free and not the current one, marking a long operation meanwhile; on success the
// unit scan runs anew and the dialog closes; list is emptied first in network mode.
void ChangeUnitAddress(AppContext& ctx, int device, QDialog* dialog, QComboBox* list);

// The title of the boxes that report a unit that did not take its new address.
inline constexpr char ChangeAddressTitle[] = "Change address";

} // namespace tervo
