#pragma once

#include "SimUnits.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tervo::sim {

// The live figures of a module's channels 0 to 9, as commands 1 and 2 answer them at a module slot
// (data from answer byte 1): command 1 [1, signal (24 bits plus 8388608), converter reading (16 bits
// plus 32768), 0, 0], command 2 [2, value (16 bits plus 32768), auxiliary word (16 bits), 0, 0, 0].
struct SimModuleLive {
    struct Channel {
        int32_t signal = 0;
        int converter = 0;
        int value = 0; // signed; sent plus 32768
        int aux = 0;   // the 16-bit word as sent
        bool valueWordZero = false;
    };
    std::array<Channel, 10> channels{};
    bool silent = false; // commands 1 and 2 get no answer
    int commandOneReads = 0;
    int commandTwoReads = 0;
};

// A multi-channel module (type 112 to 127) at a module slot, firmware 3.7, with ten channel blocks:
// THC0 thermocouple (type 21, decimal-point code 1), PTC0 (129), PTC1 (20), Press (18), APress (19),
// O2 (1), Tox0 CO (9, ppm), Tox1 NO (10, ppm), Ubat (128), Tint (30); references, calibration signals,
// zero signals (memory type 1), averaging times, the toxic channels' zero shifts (cell 60) and
// corrections (cells 18, 19) and the serial number 20240517. Needs a unit at slot 0 of the device.
// Returns the live figures, answered for this module; every other unit answers as before. One such
// module per line.
std::shared_ptr<SimModuleLive> MultiChannelModule(UnitScenario& units, int device, int slot, uint8_t type = 112);

// A temperature module (type 48 to 63) at a module slot, firmware 2.4: references of rows 0 to 9
// (thermocouples in microvolts, resistances in tenths of an ohm), averaging times, zero signals and
// the serial number 31415926. Live figures as above.
std::shared_ptr<SimModuleLive> TemperatureModule(UnitScenario& units, int device, int slot, uint8_t type = 48);

// A voltage/current input module (type 104 to 111) at a module slot, firmware 1.9: inputs 0 to 7,
// the odd ones current inputs, with references, signals, zero signals and averaging times; the
// calibration date 45000 (cell 1), the serial number 11223344 and the calibration state 0x55
// (cell 5). Live figures as above.
std::shared_ptr<SimModuleLive> InputModule(UnitScenario& units, int device, int slot, uint8_t type = 104);

} // namespace tervo::sim
