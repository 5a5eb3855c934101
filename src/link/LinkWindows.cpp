/*
 * Registers the link's windows and gives the registry two callbacks, one for the unit part of a
 * caption and one for the unit of a window opened by name alone. The rest is shared by those
 * windows: the layout of the address dialogs, the texts of the device list, the MODBUS address
 * list and a pin that holds ModbusAddress for as long as it exists. The lists and the pin work on
 * the LinkState of the context they are given.
 */
#include "link/LinkWindows.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/UnitTypeNames.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/LinkState.h"
#include "link/UnitRoute.h"
#include "link/diaChangeAddress.h"
#include "link/diaChangeAddressM.h"
#include "link/frmSettings.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

namespace tervo {

namespace {

constexpr int HighestModbusAddress = 247;

} // namespace

void RegisterLinkWindows(AppContext& ctx) {
    WindowRegistry& windows = ctx.windows();
    windows.add(WindowName::frmSettings,
                [](AppContext& c, QWidget* parent) -> QWidget* { return new frmSettings(c, parent); });
    windows.add(WindowName::diaChangeAddress,
                [](AppContext& c, QWidget* parent) -> QWidget* { return new diaChangeAddress(c, parent); });
    windows.add(WindowName::diaChangeAddressM,
                [](AppContext& c, QWidget* parent) -> QWidget* { return new diaChangeAddressM(c, parent); });
    // A window opened for a unit names it in its caption while the link holds more than one.
    AppContext& program = ctx.program();
    // Both callbacks capture the program's context, since they run after this function has
    // returned and the caller's context may be gone by then. The units are counted at each call:
    // with one unit the suffix is empty, from two on it is " - " and the unit's place.
    windows.setUnitCaption([&program](const Unit& unit) {
        if (UnitsOnLink(program) < 2)
            return QString();
        return QStringLiteral(" - ") + UnitPlaceText(program, unit);
    });
    // A window opened by its name alone is the one of the unit it would be made for.
    windows.setUnnamedOpeningUnit([&program] { return UnitOfUnnamedOpening(program); });
}

AddressDialogParts BuildAddressDialog(QDialog* dialog, const char* name, const char* listName, int listWidth,
                                      const Caption& label) {
    AddressDialogParts p;
    DesignWindow(dialog, name, 4500, 2100, "frm_ChangeAddress_001");
    // Frame1 has to be placed before Label1 and the list, which take it as their parent.
    Place(p.Frame1, dialog, "Frame1", {120, 120, 4260, 1200}, "frm_ChangeAddress_003");
    Place(p.Label1, p.Frame1, "Label1", {120, 300, 4020, 270}, label);
    Place(p.list, p.Frame1, listName, {120, 630, listWidth, 360});
    Place(p.Command1, dialog, "Command1", {1680, 1500, 1260, 420}, "Txt_Save");
    Place(p.Command2, dialog, "Command2", {3060, 1500, 1260, 420}, "Txt_Close");
    return p;
}

QStringList DeviceListItems(AppContext& ctx) {
    const LinkState& ls = ctx.get<LinkState>();
    QStringList items;
    // Device 0 is left out, so an item's index is the device number less one: device 3 is at index
    // 2, and reads "3. ---" when its type is 0 or 255.
    for (int n = 1; n < LinkState::DeviceCount; ++n) {
        const int type = ls.UnitTable[n][0][0];
        const QString prefix = QString::number(n) + QStringLiteral(". ");
        if (type == 0 || type == 255)
            items << prefix + QStringLiteral("---");
        else
            items << prefix + UnitTypeName(ctx, type, ls.UnitTable[n][0][1], ls.UnitVersionText[n][0], true);
    }
    return items;
}

void FillModbusAddressList(QComboBox* list, int address) {
    // Clearing and refilling would otherwise emit index changes to the list's handlers as if the
    // user had chosen an address.
    const QSignalBlocker quiet(list);
    list->clear();
    for (int a = 1; a <= HighestModbusAddress; ++a)
        list->addItem(QString::number(a), a);
    // Address 1 is index 0 and 247 is index 246; an address outside that range selects nothing
    // (-1).
    list->setCurrentIndex(address >= 1 && address <= HighestModbusAddress ? address - 1 : -1);
}

ModbusAddressPin::ModbusAddressPin(AppContext& ctx, uint8_t address) {
    ctx.get<LinkState>().ModbusAddress = address;
    // Connected after the main window, so it runs after the status bar's refresh.
    connection_ = QObject::connect(&ctx.notifier(), &AppNotifier::UpdateStatusBar, &ctx.notifier(),
                                   [&ctx, address] { ctx.get<LinkState>().ModbusAddress = address; });
}

// The connection's receiver is the notifier, not this object, so it would outlive the pin and go
// on overwriting ModbusAddress at each status bar update.
ModbusAddressPin::~ModbusAddressPin() {
    QObject::disconnect(connection_);
}

} // namespace tervo
