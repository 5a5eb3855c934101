#pragma once

#include "SimUnits.h"

#include <cstdint>

namespace tervo::sim {

// The figures of a simulated electrochemical module, for the tests that check what the program shows.
namespace SimElch {
inline constexpr uint32_t Serial = 23456789;
inline constexpr uint8_t BaudCode = 1; // 38400
// Toxic channel ch: gas code, unit code, decimal-point code. The older generation uses channels 0 to
// 5, the newer 0 to 6; channel 5 has no gas (255), channel 6 gas code 45.
inline constexpr uint8_t Gas[7] = {9, 10, 11, 12, 13, 255, 45};
inline constexpr uint8_t Unit[7] = {0, 0, 0, 0, 0, 0, 1};
inline constexpr uint8_t Dp[7] = {0, 1, 1, 0, 2, 0, 255};
constexpr int Range(int ch) { return 1000 + 100 * ch; }
constexpr int Reference(int ch) { return 100 + ch; }
constexpr int32_t CalibrationSignal(int ch) { return 400000 + 1000 * ch; }
constexpr int32_t ZeroSignal(int ch) { return -2000 - ch; }
constexpr int ZeroShift(int ch) { return 3 + ch; }
constexpr int Averaging(int ch) { return 5 + ch; }
constexpr int CoCorrection(int ch) { return 256 + ch; }
// Matrix entry i = n r + c.
constexpr int32_t Matrix(int i) { return 1000 * i - 3; }
// The factory backup's cell 512 + i before anything overwrites it.
constexpr uint32_t FactoryBackup(int i) { return 0xFA000000u + static_cast<uint32_t>(i); }
// Live figures of channel ch: signal, value (stored plus 32768) and, on the NTC channel, the resistance.
constexpr int32_t Signal(int ch) { return 200000 + 1000 * ch; }
constexpr int Value(int ch) { return 50 + ch; }
inline constexpr int NtcOhms = 1100;
} // namespace SimElch

// An electrochemical module (type 33 unless told) in a slot of the device's central unit, of the older
// generation (six toxic channels, NTC channel 6) or, with a firmware major of 22 or more, the newer
// (seven toxic channels, NTC channel 7), with firmware major.minor. It holds the baud-rate code
// (cell 0), serial number (cell 3), zero shifts (60 + ch), the sensitivity matrix (70 on), every
// channel's block (descriptor, range, reference, calibration signal, zero signal, CO correction,
// averaging time), a factory backup in cells 512 to 867, and live channels for commands 1 and 2.
// The module's writes, stores, zeroings and calibrations are kept by the model as for any unit.
void ElectrochemicalModule(UnitScenario& units, int device, int slot, uint8_t major, uint8_t minor,
                           uint8_t type = 33);

} // namespace tervo::sim
