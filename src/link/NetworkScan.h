#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tervo {

class AppContext;

// The steps of the network scan window: finding the stand-alone sensors of an RS485 line in both
// protocols and switching them between the two. Each step is one or two exchanges; the window
// loops over devices and addresses and shows the results.

// Serial settings of the two scans.
inline constexpr const char* NativeScanSettings = "115200,N,8,1";

// What a device of the own protocol answered: found when it answered the extended identification;
// cellRead when its cell 5 could be read, cellByte then byte 2 of that cell.
struct NativeProbe {
    bool found = false;
    bool cellRead = false;
    uint8_t cellByte = 0;
};

// Closes the serial port and opens it again at the settings, at the configured port. With
// setCommSettings the settings also become ComPortSettings (the settings of every later open).
void ReopenScanPort(AppContext& ctx, const QString& settings, bool setCommSettings);

// Asks device 1 to 15 (slot 0) for its extended identification (command 25, two attempts) and, when
// it answered, reads its cell 5.
NativeProbe ProbeNativeDevice(AppContext& ctx, int device);
// Writes the MODBUS switch word into cell 32 of the device (command 18) and gives it 2 s to switch.
void SwitchDeviceToModbus(AppContext& ctx, int device);
// Reads holding register 3000 of the MODBUS address (one attempt, 4 ticks): the address the
// sensor reports, or nothing when none answered.
std::optional<uint8_t> ProbeModbusAddress(AppContext& ctx, uint8_t address);
// Writes the own-protocol switch word into register 3012 of the MODBUS address, gives the sensor 2 s
// and reads register 3000 again: true when the sensor still answers in MODBUS.
bool SwitchModbusToNative(AppContext& ctx, uint8_t address);

// The value an address box keeps after a change: a text that is no number gives 1, a number above
// 247 gives 247, one below 0 gives 1. Whole numbers stand as they are.
int ClampScanAddress(const QString& text);

// Where the k-th (from 1) box of a found MODBUS sensor goes, 20 boxes to a column: its column and row
// (from 0). The 20th box of a column opens the next column one row above the first row (row -1); the
// 21st takes the first row.
struct ScanBoxPlace {
    int column = 0;
    int row = 0;
};
ScanBoxPlace ScanBoxPlaceOf(int k);
// Every column of boxes after the first widens the MODBUS frame and the window by this much, in twips.
inline constexpr int ScanBoxColumnTwips = 980;

} // namespace tervo
