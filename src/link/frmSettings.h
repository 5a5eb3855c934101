#pragma once

#include "link/ServiceWindow.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTimer;

namespace tervo {

class AppContext;

// The connection settings window: how the program reaches the analyser (a serial port with one unit or
// an RS485 network, or a unit found on the LAN and reached over TCP), the language, and at the service
// and factory levels the protocol of a stand-alone sensor (the units' own or MODBUS RTU) and the
// addresses of the units. Modal; it stays open after OK.
class frmSettings : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmSettings(AppContext& ctx, QWidget* parent = nullptr);
    ~frmSettings() override;

    QTabBar* TabStrip1 = nullptr;
    std::array<QWidget*, 3> PicOptions{}; // pages 1 (communication) and 2 (language)
    QGroupBox* Frame9 = nullptr;
    std::array<QRadioButton*, 2> Option1{}; // link kind: 0 serial port, 1 LAN
    QGroupBox* Frame8 = nullptr;
    QComboBox* cboCOMM = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command6 = nullptr;
    QCheckBox* chkFirst = nullptr;
    QLabel* Label5 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QPushButton* btnDiscover = nullptr;
    QListWidget* lstKolva = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QCheckBox* chkSiec = nullptr;
    QWidget* ProtocolPart = nullptr; // Frame6, Frame4, Frame5 and the MODBUS address row
    QGroupBox* Frame6 = nullptr;
    std::array<QRadioButton*, 2> optProtocol{}; // 0 the units' own protocol, 1 MODBUS
    QLabel* Label2 = nullptr;
    QPushButton* Command5 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command3 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblMODBUSAddress = nullptr;
    QComboBox* cmbMODBUSAddress = nullptr;
    QPushButton* cmdUstawAddr = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* txtModbusAdres = nullptr;
    QPushButton* Command7 = nullptr;
    std::array<QGroupBox*, 2> Frame1{}; // index 1: the language frame
    QLabel* Label6 = nullptr;
    QComboBox* cboLang = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QTimer* Timer1 = nullptr; // the discovery countdown, one tick a second

    // Switches the sensor back to the units' own protocol and connects anew.
    void SetRS485();
    // Fill the language list and the MODBUS address list.
    void WypelnijComboJezyk();
    void WypelnijComboMBUSAddress();

    // Handlers of the controls (a selection made from code runs them as a click does).
    void Option1_Click(int index);
    void btnDiscover_Click();
    void Timer1_Timer();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void cmdUstawAddr_Click();
    void chkSiec_MouseUp();
    void chkFirst_Click();
    void Combo1_Click();
    void cboLang_Click();
    void optProtocol_Click(int index);
    void TabStrip1_Click();

    // Connects over the serial port as OK does, then refreshes the device list and the status bar.
    void ConnectComPortAndRefresh();
    // Enables the MODBUS part and disables the own-protocol part, or the reverse.
    void EnableModbusPart(bool modbus);

    // Shows the MODBUS address the sensor reported (the status bar's refresh asks for it while the
    // window is open).
    void ShowSensorModbusAddress();
    // While a network scan runs the window is disabled and its network box says so.
    void ShowNetworkScan(bool scanning);

    // Seconds left of the discovery countdown.
    int discoveryCountdown() const { return countdown_; }

protected:
    // The window's clean-up when it closes (the settings kept, the discovery stopped).
    bool Unload(bool byProgram) override;

private:
    void buildControls();
    void Form_Load();
    void Form_Unload();
    // Captions in the current language, the layout fitted to them; at the user level the protocol
    // part stays out of sight.
    void Localise();
    void HideProtocolPart();
    void RefillDeviceList();
    void SetProtocolOptions();
    void SelectOption(QRadioButton* option, int index, void (frmSettings::*click)(int));
    void SetAllControlsEnabled(bool on);
    // The OK action on the serial port; false when the window was closed (no port given).
    bool ConnectComPort();
    // Takes the port text as the port's name, closes the port and names it anew; false (and the window
    // closed) when no port is given.
    bool TakePortName();
    void SwitchSensorToModbus();
    void ShowPortPanel();

    int countdown_ = 0;
    int languageClicks_ = 0;
    bool discoveryHourglass_ = false;
    bool unloaded_ = false;
};

} // namespace tervo
