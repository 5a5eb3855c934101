#pragma once

#include "link/ServiceWindow.h"

#include <QPointer>

#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tervo {

class AppContext;

// The network scan window: finds the stand-alone sensors of the RS485 line in the units' own
// protocol (devices 1 to 15) and in MODBUS RTU (a range of addresses), and switches ticked sensors
// from one protocol to the other. Its texts are fixed; the scans pump events, so the window stays
// usable and a second click of the MODBUS "Scan" stops that scan.
class frmProtocols : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmProtocols(AppContext& ctx, QWidget* parent = nullptr);
    ~frmProtocols() override;

    static constexpr int MaxModbusAddress = 247;

    QGroupBox* Frame1 = nullptr;
    std::array<QCheckBox*, 16> Check1{};
    QPushButton* Command2 = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    std::array<QLineEdit*, 2> Text1{};
    std::array<QLabel*, 2> Label4{};
    QPushButton* Command4 = nullptr;
    QPushButton* Command3 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Command5 = nullptr;
    QLabel* Label3 = nullptr;

    // The check box of each MODBUS address found by the last scan (null where none was found).
    std::array<QPointer<QCheckBox>, MaxModbusAddress + 1> ModbusBoxes{};
    // Set while the MODBUS scan runs.
    bool Scanning = false;

    void Command2_Click(); // own-protocol scan
    void Command1_Click(); // switch the ticked devices to MODBUS
    void Command4_Click(); // MODBUS scan, or stop it
    void Command3_Click(); // switch the ticked MODBUS sensors back
    void Command5_Click(); // the connection settings

protected:
    bool CloseAfterAction() override;
    bool Unload(bool byProgram) override;

private:
    void Form_Load();
    void Form_Unload();
    void ScanNative();
    void ScanModbus();
    void Text1_Change(int index);
    void EnableActions(bool on);
    // Creates the box of the k-th MODBUS sensor found, at the address (reporting that address), in
    // its place in Frame2.
    QCheckBox* PlaceModbusBox(int k, int address, uint8_t reported);
    void RemoveModbusBoxes();
    // Runs an action with the window's actions disabled; a close asked for meanwhile happens after it.
    template <class F> void RunAction(F action);

    // Widths of Frame2 and of the window with one column of boxes.
    int frameWidth_ = 0;
    int windowWidth_ = 0;
    int running_ = 0;
    bool modbusLoop_ = false;
    bool closeAsked_ = false;
    bool unloaded_ = false;
};

} // namespace tervo
