#pragma once

#include "SimUnits.h"

#include <cstdint>

namespace tervo::sim {

// The memory of a sensor unit (types 42, 43 and 46) for a unit that answers at slot 0 of the device
// (set up with UnitScenario::centralUnit or CentralUnitWithChannels, which also answer the
// identification and the live channels):
// - channel blocks 256 + 16 c for channels 0 to 4: 0 the gas channel (type 43: O2 type 1, sensor 4
//   "7OX-V"; 46: O2 type 2, sensor 2 "MOX-1"; 42: CO, gas code 9, sensor model 70), 1 Temp (20, °C),
//   2 Pflow (133, Pa), 3 Pabs (19, hPa), 4 a toxic NO2 channel; each with a range, a reference
//   (100 + c, block cell 2), a calibration signal (500000 + c, block cell 5), a zero signal
//   (-1000 - c, block cell 9), averaging bytes (4 + c, rounder 5) and a pressure correction (7 + c);
// - the serial number 12-5-23 in cell 3 (d1 23, d2 5, d3 12), the identification bytes (cells 34 and
//   35), the zero shifts (cell 60: 3, 4) and the O2 range option 1 (cell 70).
void SensorUnitCells(UnitScenario& units, int device, uint8_t type);

// Live readings of a sensor unit at slot 0 that change from read to read, as a measuring unit's do:
// channels 0 to 4 answer command 1 with the signal and the digital word and command 2 with the
// value and the auxiliary word (the layout of a central unit's channels), each from a short list
// taken in turn; the Tcomp cells (memory types 13 and 14) hold 23.5 degrees and their signals. The
// other channels and devices keep their answers.
void SensorUnitLive(UnitScenario& units, int device);

// A unit with six toxic channels in a module slot (an electrochemical module, types 32 to 39, or a
// sensor unit, 40 to 47), as the one-point wizard reads it: descriptors (channel 5 without a gas:
// code 255; channel 2 with the decimal-point code 255), references 200 + 10 c in block cell 2, block
// cells 3 to 15 filled with [c, k, 0, 0], zero signals -2000 - c in memory type 1 (cell 1400 + 4 c)
// and live values 40 + c.
void ToxicChannelsModule(UnitScenario& units, int device, int slot, uint8_t type);

} // namespace tervo::sim
