#pragma once

#include "link/LinkFacts.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace tervo {

class AppContext;

// ---- The sensors on the central unit's sub-bus ----
// They are reached with command 15 through the central unit: a register read is
// [15, device * 16 + 15, sensor, 5, 16, register, 0, 0] with the value in answer byte 4, a write
// [15, device * 16 + 15, sensor, 6, 16, register, 0, value].

namespace SubBusSensor {
inline constexpr uint8_t Tcd = 0xA8;
inline constexpr uint8_t Voc1 = 0xAC;
inline constexpr uint8_t Voc2 = 0xBC;
} // namespace SubBusSensor

namespace SubBusRegister {
inline constexpr uint8_t GasFactor0 = 10; // gas factor x 1000, 32 bits, registers 10 (lowest) to 13
inline constexpr uint8_t GasCodeLow = 28;
inline constexpr uint8_t GasCodeHigh = 29;
inline constexpr uint8_t RangeFactor = 40; // range = 250 x factor / 10^decimals
inline constexpr uint8_t Ch4CorrectionLow = 62;
inline constexpr uint8_t Ch4CorrectionHigh = 63;
inline constexpr uint8_t Decimals = 141;
inline constexpr uint8_t UnitCode = 142;
} // namespace SubBusRegister

// Central-unit cells of the sub-bus sensors.
inline constexpr int VocSensorCell = 32; // bytes 0 and 1 zero: VOC sensor present; byte 3 the active one
inline constexpr int TcdSensorCell = 50; // bytes 0 and 1 zero: TCD sensor present
inline constexpr int TcdReadyCell = 52;  // read before the TCD sensor's registers

// The user-defined gas of the sensor list: its factor is the user's own.
inline constexpr int UserGasCode = 250;

// A CH4 correction no read has given (none, or the last one failed).
inline constexpr int Ch4CorrectionUnknown = -1;

// What the program knows of one sensor of the sub-bus.
struct SubSensorInfo {
    uint8_t gasCode = 0;    // as read; a code above 250 is kept as 0
    uint8_t gasCodeRaw = 0; // as read, or the code a gas change asked for
    uint8_t rangeFactor = 0;
    double gasFactor = 0; // the 32-bit register value / 1000
    uint8_t decimals = 0;
    uint8_t unitCode = 0;
    QString rangeText; // the range with its decimals, a blank and the unit's name; "---" when unread
    bool readFailed = false; // a register read failed: the figures above are no data
};

// One gas of the VOC panel's lists: its text and its gas code (the item data).
struct GasListItem {
    QString text;
    int data = 0;
};

// One record of "Sensors.tab" (only the fields the program reads).
struct SensorGasRecord {
    QString name;                // field 1
    int gasCode = 0;             // field 2
    double responseFactor = 0;   // field 4; 0 for "---"
    bool calibrationGas = false; // field 6 is "True"
    QString kind;                // field 7: "PID", "TCD", "FIG" or "---"
};

// The VOC panel of the main window as data: the window shows it and calls the functions below for
// its clicks. Panel i belongs to sensor i (0 at 0xAC, 1 at 0xBC).
struct VocPanelModel {
    std::array<QList<GasListItem>, 2> GasLists; // cboGazMie(0), cboGazMie(1)
    std::array<int, 2> Selected{-1, -1};        // chosen item of each list, -1 none
    std::array<bool, 2> ListTextRed{};          // the chosen gas differs from the sensor's
    int ActivePanel = -1;                       // Option1 chosen: its frame is enabled, the other not
    std::array<bool, 2> ActiveLabelRed{};       // lblActiv(i) red
    std::array<bool, 2> UserFactorVisible{};    // Text2(i) shown (the user gas is chosen)
    std::array<QString, 2> UserFactorText;      // Text2(i)
    bool ChangeEnabled = true;                  // both cmdZmGaz buttons
    // Called after every change of the model, so the window can show it.
    std::function<void()> Changed;
};

// Everything about the sub-bus sensors and the sensor list. Reached with ctx.get<SubBusState>().
struct SubBusState {
    std::array<SubSensorInfo, 2> VocSubSensors;
    SubSensorInfo TcdSubSensor;
    uint8_t ActiveVocSensor = 0; // 172 or 188: the VOC sensor the central unit measures with
    // The user gas factor x 1000 of each VOC sensor (INI section "Settings", keys "UserFactor0" and
    // "UserFactor1"; read and written by the main window).
    std::array<double, 2> VocUserFactors{1000, 1000};
    // The CH4 correction (x 100) of each device's TCD sensor as its last read left it. A window reads
    // its own unit's with TcdCh4Correction.
    std::array<int, LinkFacts::DeviceCount> Ch4Correction = [] {
        std::array<int, LinkFacts::DeviceCount> unread{};
        unread.fill(Ch4CorrectionUnknown);
        return unread;
    }();
    QList<double> ResponseFactors;       // per key of "Sensors.tab"
    QList<SensorGasRecord> SensorGasRecords;
    VocPanelModel VocPanel;
};

// The n-th (from 1) comma-separated field of the text, trimmed; empty when there are fewer fields.
QString GetListField(const QString& text, int n);
// The sensor kind of a unit type code: "PID", "TCD", "FIG" or "???".
QString GetSensorKind(int typeCode);

// The records of "Sensors.tab" of the program folder, read up to the first missing or empty key
// (none when the file is missing).
QList<SensorGasRecord> ReadSensorGasRecords();
// Reads "Sensors.tab" of the program folder: the records, ResponseFactors and the two gas lists of the
// VOC panel (list 0 the gases of the photo-ionisation sensors, list 1 those of the current unit's
// kind), and shows the user factors. A missing file gives empty lists.
void LoadSensorGasLists(AppContext& ctx);

// The sub-bus address byte of a device.
constexpr uint8_t SubBusAddress(int device) {
    return static_cast<uint8_t>(device * 16 + 15);
}
// Reads one register of a sub-bus sensor of the device: the value, or 255 when the exchange failed.
uint8_t ReadSubSensorRegister(AppContext& ctx, int device, uint8_t sensor, uint8_t reg);
// Writes one register of a sub-bus sensor of the device, then waits 2 ticks (200 ms).
[[nodiscard]] bool WriteSensorRegister(AppContext& ctx, int device, uint8_t sensor, uint8_t reg, uint8_t value);
// Writes one register of the TCD sensor of the current device, then waits 2 ticks.
[[nodiscard]] bool WriteSubSensorRegister(AppContext& ctx, uint8_t reg, uint8_t value);

// Reads cell 32 at the current address and then both VOC sensors of the device (DeviceNumber when
// device is -1). A failed cell read leaves the earlier values.
void ReadVocSubSensors(AppContext& ctx, int device = -1);
// Reads cell 52 at the current address and then the TCD sensor of the device, with its CH4
// correction: the device's, and the window's own when the context is a window's on that device.
void ReadTcdSubSensor(AppContext& ctx, int device = -1);
// The CH4 correction (x 100) of the TCD sensor of the context's device, Ch4CorrectionUnknown when no
// read gave one. A window keeps its own with its reads: taken from its device's when first asked for,
// then changed only by its own reads of the sensor, whatever the scan or another unit's window reads.
int TcdCh4Correction(AppContext& ctx);
// Shows the sensors' gases and the active sensor in the VOC panel.
void ShowActiveSubSensor(AppContext& ctx);

// The VOC panel's clicks: a gas chosen in list i (index into the list), the panel i chosen.
void ChooseVocGas(AppContext& ctx, int panel, int index);
void ChooseVocPanel(AppContext& ctx, int panel);

// The result of a gas change.
enum class GasChangeResult { Done, Failed, Refused };
// Changes the gas of the VOC sensor of panel i to the gas chosen in its list, with the user factor of
// Text2(i) for the user gas, makes it the active sensor and reads the sensors back. Reports the result
// in a message box. With the user gas chosen, a user factor that does not fit the sensor's registers
// is refused before anything is sent.
GasChangeResult ChangeVocGas(AppContext& ctx, int panel);

// Writes the CH4 correction (x 100) to the TCD sensor of the context's device and reads that sensor
// back (TcdCh4Correction then gives what it read, unknown when the read failed); false when a write
// went unanswered.
[[nodiscard]] bool WriteTcdCh4Correction(AppContext& ctx, int value);

} // namespace tervo
