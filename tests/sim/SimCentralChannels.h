#pragma once

#include "SimUnits.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tervo::sim {

// The live figures of a central unit's measuring channels 0 to 9, as commands 1 and 2 answer them
// at slot 0: command 1 [1, A, signal (24 bits plus 8388608), digital value (16 bits plus 32768), 0],
// command 2 [2, A, value (16 bits plus 32768), auxiliary value (16 bits, as the channel keeps it), 0, 0].
// A value of 0 in the stored word (value -32768) reads as "no value".
struct SimCentralLive {
    struct Channel {
        int32_t signal = 0;
        int digital = 0;
        int value = 0;   // signed; sent plus 32768
        int aux = 0;     // the 16-bit word as sent
        bool valueWordZero = false; // answer bytes 2 and 3 both 0
    };
    std::array<Channel, 10> channels{};
    bool silent = false; // commands 1 and 2 get no answer
    int commandOneReads = 0;
    int commandTwoReads = 0;
};

// Central units with channel blocks. The unit at slot 0 of the device (type 224 to 239, firmware
// from the identification bytes) gets:
// - channel blocks 256 + 16 c for channels 0 to 9: Tgas thermocouple K (type 21), Tamb (20), Tox0 CO
//   (9, ppm), Tox1 NO (10, ppm, one decimal), O2 (type 1, sensor "5FO", %, two decimals), Pabs
//   analog (19), Pflow (133), Tint (131), PdifX differential pressure (18, hPa), Tox2 NO2 (11),
//   each with a range, references, calibration signals, a zero signal and averaging bytes;
// - the identification bytes (cells 34, 35), the flags of cell 5, VOC and TCD off (cells 32, 50),
//   zero shifts (cell 60), O2 range option 1 (cell 70), the O2 descriptor (cell 320) and the CO
//   corrections (cells 145 to 147);
// - the Tcomp reads (memory types 13 and 14, cell 0).
// Returns the live figures; the handler of commands 1 and 2 answers them for this device, every
// other unit as before. One such unit per line.
std::shared_ptr<SimCentralLive> CentralUnitWithChannels(UnitScenario& units, int device, uint8_t type = 224,
                                                        std::array<uint8_t, 3> ident = {16, 0x30, 0});

} // namespace tervo::sim
