#pragma once

#include "core/WidgetHelpers.h"
#include "core/WindowKit.h"

#include <QMetaObject>
#include <QStringList>

#include <cstdint>
#include <functional>

class QComboBox;
class QPushButton;
class QLabel;
class QGroupBox;
class QDialog;
class QWidget;

namespace tervo {

class AppContext;

// Adds the link's windows to the window registry: the connection settings window "frmSettings" and
// the address-change dialogs "diaChangeAddress" and "diaChangeAddressM".
void RegisterLinkWindows(AppContext& ctx);

// ---- Shared by the link's windows ----

// The RS485 device list: one item per device 1 to 15, "n. " and the name and version of the unit the
// last scan found at its slot 0, or "n. ---" where it found none.
QStringList DeviceListItems(AppContext& ctx);

// The controls the two address-change dialogs share: the frame with its label and the address list,
// and the Save and Close buttons, placed and captioned (listWidth in twips). The dialog localises
// itself once its list is filled.
struct AddressDialogParts {
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* list = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
};
AddressDialogParts BuildAddressDialog(QDialog* dialog, const char* name, const char* listName, int listWidth,
                                      const Caption& label);
// The MODBUS address list: items "1" to "247" (item data the number), the item of the address
// selected (none for 0).
void FillModbusAddressList(QComboBox* list, int address);

// Keeps ModbusAddress at the given address while a reconnect runs. Without a link the status-bar
// refresh sets ModbusAddress back to 247 (the address of a sensor as delivered); after a sensor got a
// new address, the reconnect is to ask it at that address.
class ModbusAddressPin {
public:
    ModbusAddressPin(AppContext& ctx, uint8_t address);
    ~ModbusAddressPin();
    ModbusAddressPin(const ModbusAddressPin&) = delete;
    ModbusAddressPin& operator=(const ModbusAddressPin&) = delete;

private:
    QMetaObject::Connection connection_;
};

} // namespace tervo
