#pragma once

#include <QString>

#include "core/Unit.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace tervo {

class AppContext;

// The two directions between the program's main window and the layers below it. What the lower
// layers announce goes through the context's notifier (AppNotifier.h); what they ask of the main
// window goes through MainWindowInterface; what the main window asks of them goes through
// MainWindowServices. Nothing below the main window looks it, or its controls, up by name.

// What the lower layers ask of the main window. The main window implements it and puts itself into
// the context when it loads (ctx.setMainWindow); until then, and in tests of the lower layers, the
// context holds this base, which does nothing. Tests put in a fake that records the calls.

// The column popup of the memory-card report grid: the menu and its items, typed.
struct ColumnPopupItems {
    QMenu* menu = nullptr;
    QAction* hide = nullptr;    // mnuHide
    QAction* showAll = nullptr; // mnuShowAll
    QAction* hideAll = nullptr; // mnuHideAll
};

class MainWindowInterface {
public:
    virtual ~MainWindowInterface() = default;

    // Enables or disables the main window's menus, toolbars and documents, with the hourglass pointer
    // while disabled. Windows opened over it stay usable.
    virtual void EnableMainWindow(bool /*on*/) {}
    // MODBUS mode: hides the RS485 device list and its label, and the menus a MODBUS sensor has no
    // use for (main settings, results, displays, analogue outputs, relays).
    virtual void HideModbusParts() {}
    // Sets the text of a status-bar panel, named by its key ("Status", "online", ...).
    virtual void SetPanelText(const QString& /*key*/, const QString& /*text*/) {}
    // The text of the panel "Status", where long operations show their progress.
    void SetStatusText(const QString& text) { SetPanelText(QStringLiteral("Status"), text); }
    // Allows or holds the two gas-change buttons of the VOC panel; a window whose readings a gas
    // change would disturb holds them while it reads. The panel's own rule still applies on top.
    virtual void EnableGasChange(bool /*on*/) {}
    // Stops the answer timer, which a service window's live reading may have left running.
    virtual void StopAnswerTimer() {}
    // The bottom edge of the main toolbar, in screen coordinates; nothing without a main window.
    virtual std::optional<int> ToolbarBottom() const { return std::nullopt; }
    // The window that owns the service windows and dialogs; null without a main window.
    virtual QWidget* OwnerWidget() { return nullptr; }
    // The column popup of the memory-card report grid (mnuKolumny) and its three items; all null
    // without a main window.
    virtual ColumnPopupItems ColumnPopup() { return {}; }
};

// What the main window and the start-up ask of the layers below: the connection, the reads of the
// status bar, the service-window dispatcher, the sensor list. The program fills these with the real
// functions at start (InstallProgramServices, app/ProgramStart.h); tests of the main window put
// their own in, so that it runs without a unit. An empty entry does nothing (a read counts as failed,
// a text is empty). Reached through the context: ctx.get<MainWindowServices>().
struct MainWindowServices {
    // Connect and scan.
    std::function<void(AppContext&)> NawiazKontakt;
    // The service-settings items CPU and Slot #1 to #3: open the service window of the unit the user
    // chose (the device of the device list and the item's slot).
    std::function<void(AppContext&, const Unit& unit)> SelectSlotAndOpen;
    // Fill the VOC panel's gas lists from the sensor list.
    std::function<void(AppContext&)> LoadSensorGasLists;
    // Read a settings cell of the unit at the current address: its four data bytes into data (what a
    // failed read leaves there, too); false when the exchange failed.
    std::function<bool(AppContext&, int cell, std::array<uint8_t, 4>& data)> ReadCellData;
    // Serial number of the unit at the current address as text, and the serial label of a
    // stand-alone sensor.
    std::function<QString(AppContext&)> ReadSerialNumber;
    std::function<QString(AppContext&)> ReadSensorSerialText;
    // Closes the serial port when it is open.
    std::function<void(AppContext&)> ClosePort;
    // Short name of a measured variable by its index.
    std::function<QString(AppContext&, int variable)> VariableShortName;
    // Shows a page of the program's help folder in the help window.
    std::function<void(AppContext&, const QString& page)> ShowHelpFile;
};

} // namespace tervo
