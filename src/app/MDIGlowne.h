#pragma once

#include "MenuState.h"
#include "core/MainWindowSeams.h"
#include "core/WindowRegistry.h"
#include "link/ServiceWindow.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QStringList>

#include <array>

class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;

namespace tervo {

class AppContext;
class VocPanel;

// Pictures by key, as the window's image lists hold them.
struct ImageList {
    QHash<QString, QIcon> images;
    QIcon image(const QString& key) const { return images.value(key); }
};

// The program's main window: a multiple-document frame with the menus and the toolbar from which all
// work starts, the status bar, the RS485 device list and the VOC sensor panel's toolbar. It reads
// section "Settings" of the edition INI file when it loads and writes it back when it unloads; its
// close ends the program (ServiceMainWindow: refused while an exchange or an operation runs, then
// every other window closes with it). The lower layers reach it through the context only: it is the
// context's main window (MainWindowInterface) and listens to the context's notifier.
class MDIGlowne : public ServiceMainWindow, public MainWindowInterface {
    Q_OBJECT
public:
    explicit MDIGlowne(AppContext& ctx, QWidget* parent = nullptr);
    ~MDIGlowne() override;

    // Reads section "Settings", loads the language and sets the captions; then becomes the context's
    // main window and connects to its notifier.
    void Load();

    // Recomputes which menus, items and toolbar keys are visible and enabled.
    void UpdateMainMenus();
    // Refreshes the status-bar panels; direct: a module is connected directly.
    void UpdateStatusBar(bool direct);
    // Fonts, caption, captions and tooltips from the dictionary.
    void LocaliseMainWindow();
    // Enables or disables the window's menus, toolbars and documents, with the hourglass pointer
    // while disabled. Windows opened over it stay usable.
    void EnableMainWindow(bool on) override;
    // What else the lower layers ask of the main window (MainWindowInterface).
    void HideModbusParts() override;
    void SetPanelText(const QString& key, const QString& text) override;
    void StopAnswerTimer() override;
    void EnableGasChange(bool on) override;
    std::optional<int> ToolbarBottom() const override;
    QWidget* OwnerWidget() override { return this; }
    ColumnPopupItems ColumnPopup() override { return {mnuKolumny, mnuHide, mnuShowAll, mnuHideAll}; }
    bool MainWindowEnabled() const { return enabled_; }
    // Refills the RS485 device list.
    void FillDeviceCombo(const QStringList& texts, const QList<int>& devices, int current);

    // The action of a menu item or a toolbar key ("mnuRelays", "Toolbar1.relay"), or null.
    QAction* item(const QString& name) const;
    // The status-bar panel with the given key ("Settings", "Status", "online", "device", "serial",
    // "service").
    QLabel* panel(const QString& key) const;
    // Key of the picture panel 1 shows: "online" or "offline".
    QString statusPicture() const { return statusPicture_; }

    // Controls other windows use.
    QMdiArea* mdiArea = nullptr;
    QStatusBar* sbrStatus = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QToolBar* Toolbar2 = nullptr;
    // The VOC sensor panel on Toolbar2, made when the toolbar first shows (most units never show it).
    VocPanel* vocPanel = nullptr;
    QLabel* txtRS485Dev = nullptr;
    QComboBox* cbRS485Devices = nullptr;
    QTimer* Timer1 = nullptr;        // answer timer of the exchanges
    QTimer* timOpoznienie = nullptr; // delay timer of the tick waits
    ImageList ImgListStatusBar;
    ImageList ImageList1;
    // Suppresses the device list's Click while the list is refilled.
    bool bolBlockRS485Combo = false;

    // Menus and items.
    QMenu* mnuFile = nullptr;
    QAction* mnuReconnect = nullptr;
    QAction* mnuSettings = nullptr;
    QAction* mnuMode = nullptr;
    QAction* mnuQuit = nullptr;
    QAction* mnuMainSettings = nullptr;
    QMenu* mnuResults = nullptr;
    QAction* mnuDispResults = nullptr;
    QAction* mnuTable = nullptr;
    QAction* mnuPadrel_DataLogger = nullptr;
    QMenu* mnuMMC_Down = nullptr;
    QAction* mnuMMC_Reports = nullptr;
    QAction* mnuMMC_Settings = nullptr;
    QAction* mnuDisplays = nullptr;
    QAction* mnuOperatingCycle = nullptr;
    QAction* mnuAnalogOutputs = nullptr;
    QAction* mnuAnalogInputs = nullptr;
    QAction* mnuRelays = nullptr;
    QMenu* mnu2point = nullptr;
    QAction* mnuCalib2IRCPU = nullptr;
    QAction* mnuCalib2IR1 = nullptr;
    QAction* mnuCalib2IR2 = nullptr;
    QAction* mnuCalib2IR3 = nullptr;
    QMenu* mnuServiceSettings = nullptr;
    QAction* mnuCPU = nullptr;
    QAction* mnuSlot1 = nullptr;
    QAction* mnuSlot2 = nullptr;
    QAction* mnuSlot3 = nullptr;
    QAction* mnuVOCSensor = nullptr;
    QAction* mnuTCDSensor = nullptr;
    std::array<QAction*, 4> mnuFlashEE{};
    QAction* mnuServiceAnaOut = nullptr;
    QAction* mnuResultsService = nullptr;
    QAction* mnuStatus = nullptr;
    QAction* mnuCertifiacate = nullptr;
    QAction* mnuModulXDP = nullptr;
    QAction* mnuScan2 = nullptr;
    QMenu* mnuDebug = nullptr;
    QAction* mnuRX = nullptr;
    QAction* mnuTX = nullptr;
    QAction* mnuRaportROM = nullptr;
    QAction* mnuZwolnij = nullptr;
    QAction* mnuDrupa = nullptr;
    QAction* mnuAbout = nullptr;
    QMenu* mnuKolumny = nullptr; // column popup of the memory-card report grid, never in the menu bar
    QAction* mnuHide = nullptr;
    QAction* mnuShowAll = nullptr;
    QAction* mnuHideAll = nullptr;

    // Menu handlers (also run by the toolbar keys).
    void mnuReconnect_Click();
    void mnuSettings_Click();
    void mnuMode_Click();
    void mnuQuit_Click();
    void mnuMainSettings_Click();
    void mnuDispResults_Click();
    void mnuTable_Click();
    void mnuPadrel_DataLogger_Click();
    void mnuMMC_Reports_Click();
    void mnuMMC_Settings_Click();
    void mnuDisplays_Click();
    void mnuOperatingCycle_Click();
    void mnuAnalogOutputs_Click();
    void mnuAnalogInputs_Click();
    void mnuRelays_Click();
    void mnuCalib2IRCPU_Click();
    void mnuCalib2IR_Click(int slot);
    void mnuSlot_Click(int slot); // mnuCPU (0) and mnuSlot1 ... mnuSlot3
    void mnuSubSensor_Click();    // mnuVOCSensor and mnuTCDSensor
    void mnuFlashEE_Click(int index);
    void mnuServiceAnaOut_Click();
    void mnuResultsService_Click();
    void mnuStatus_Click();
    void mnuCertifiacate_Click();
    void mnuModulXDP_Click();
    void mnuScan2_Click();
    void mnuRX_Click();
    void mnuTX_Click();
    void mnuRaportROM_Click();
    void mnuZwolnij_Click();
    void mnuAbout_Click();
    // Click of a Toolbar1 key.
    void Toolbar1_ButtonClick(const QString& key);
    // Click of the device list.
    void cbRS485Devices_Click();

protected:
    // The close went through the base's guard: writes section "Settings" back (all keys but
    // "BreakFirst") and leaves the context; the base then closes every other window and ends the
    // program.
    bool Unload(bool byProgram) override;

private:
    void buildMenus();
    void buildToolbars();
    void buildStatusBar();
    // Shows or hides the VOC toolbar, making its panel the first time it shows.
    void showVocToolbar(bool show);
    void applyMenuState(const MenuState& state);
    // Opens a window for the unit the menu item names (taken when the user clicked); without one, a
    // window that follows the link (the link's own windows, the shell windows).
    QWidget* openWindow(const QString& name, ShowStyle style, std::optional<Unit> unit = std::nullopt);
    void setStatusPicture(const QString& key);
    // True when the link is up; otherwise the user is told (TellLinkFailed).
    bool unitLinked();
    // The status bar and a box say that the program is not connected and how to connect again.
    void TellLinkFailed();
    void connectToUnit();
    void updateFrameAddress();
    // The four data bytes of a settings cell (255s or what a failed read left); false when it failed.
    bool readCell(int cell, std::array<uint8_t, 4>& data);
    // The same of the named unit.
    bool readCell(const Unit& unit, int cell, std::array<uint8_t, 4>& data);
    bool readCell(AppContext& ctx, int cell, std::array<uint8_t, 4>& data);
    void connectSeams();
    void disconnectSeams();

    QHash<QString, QAction*> items_;
    QHash<QString, QLabel*> panels_;
    QString statusPicture_;
    bool enabled_ = true;
    bool unloaded_ = false;
    bool gasChangeAllowed_ = true; // what the VOC panel is to allow when it is made
};

} // namespace tervo
