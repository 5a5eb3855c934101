#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tervo {

class AppContext;

// Visibility, enabling, check mark and caption of one menu item, toolbar key or other control of the
// main window whose state the menus decide.
struct UiItemState {
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    // A caption to set; none: the caption stays as it is.
    std::optional<QString> caption;
};

// The state of every item the menu computation touches, by name: menu items by their own names
// ("mnuRelays", "mnuFlashEE(2)"), toolbar keys as "Toolbar1." + key ("Toolbar1.relay"), the device
// list and its label by their names, and the status-bar panel 6 as "sbrStatus.service".
using MenuState = QHash<QString, UiItemState>;

// Names of the toolbar keys and of panel 6 in a MenuState.
QString ToolbarKeyName(const QString& key);
inline const QString ServicePanelName = QStringLiteral("sbrStatus.service");

// Everything the menu state depends on, gathered from the program state by ReadMenuInputs.
struct MenuInputs {
    bool LinkDown = true;              // L
    bool ModbusDevicePresent = false;  // M
    bool DirectModule = false;         // D
    bool ServiceMode = false;          // S
    bool NetworkMode = false;          // N
    int DeviceTypeCode = 255;          // T
    bool DisplayModulePresent = false; // X
    bool FirmwareAtLeast1601 = false;  // F: the central unit's firmware is at least "16.0.1"
    bool InputModuleInSlot3 = false;

    // The device whose slots the service and calibration submenus show; -1 when the device number
    // is out of range in network mode (the two submenus are then left as they are).
    int MenuDevice = 0;
    // Type codes of slots 0 ... 5 of that device, and the names (with version) of slots 0 ... 3.
    std::array<int, 6> SlotTypes{255, 255, 255, 255, 255, 255};
    std::array<QString, 4> SlotNames;
    // Dictionary caption of the Displays menu.
    QString DisplaysCaption;
};

// Reads the inputs of the menu computation from the link and core state.
MenuInputs ReadMenuInputs(AppContext& ctx);

// The state every computation starts from: all visible and enabled, no check mark, except the
// service-settings and debug menus and the service panel, which are hidden.
MenuState DefaultMenuState();

// The menu state of the inputs: the passes run over the default state, a later pass overriding an
// earlier one. Only the captions of the two submenu helpers and of the Displays menu are set; the
// other captions stay as they are.
MenuState ComputeMainMenus(const MenuInputs& in);
// Captions and enabling of the service-settings submenu.
void UpdateServiceMenu(const MenuInputs& in, MenuState& state);
// Captions and enabling of the calibration submenu; visibility of the analogue-inputs menu.
void UpdateCalibrationMenu(const MenuInputs& in, MenuState& state);

// True when a slot's type code has a point calibration: 16 ... 47, or 112 and above (255, an empty
// slot, included).
bool HasPointCalibration(int typeCode);
// The same for a slot of the unit table.
bool HasPointCalibration(AppContext& ctx, int device, int slot);

// "/16" for a central unit (type 224 ... 254 at the current address; the check refreshes
// DeviceTypeCode) whose firmware is at least "16.0.0", otherwise the empty text. Picture paths insert
// it after the "image" folder.
QString GetPictureSubfolder(AppContext& ctx);

// Bit n (0 ... 7) of a byte, 0 or 1.
int GetBit(int value, int n);

// The central unit's firmware version text as the measured-variable table knows it ("0.0.0" when no
// central unit provides one).
QString CentralUnitVersionText(AppContext& ctx);

// Names of every menu item whose state the computation decides, in menu order.
const QStringList& MenuItemNames();
// Names of the toolbar keys of Toolbar1, in order.
const QStringList& Toolbar1KeyNames();

} // namespace tervo
