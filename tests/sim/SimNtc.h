#pragma once

#include "SimModel.h"

#include <cstdint>

namespace tervo::sim {

// The temperature channel (NTC or PT1000) of a unit: command 1 answers its signal in microvolts,
// command 2 its temperature (the raw value: hundredths of a degree at a module, tenths at slot 0) and
// its resistance, at a module as 16 bits in data bytes 2-3, at slot 0 in tenths of an ohm as 32 bits
// in answer bytes 4 to 7.
void SetNtcChannel(SimModel& model, int device, int slot, int channel, int32_t signal, int temperature, int ohms);

// Makes every unit calibrate its temperature channels: command 6 puts the reference resistance in
// the channel's reference cell (258 + 16 c) and the channel's present signal in its signal cell
// (261 + 16 c); a remove-zero frame with protocol::NtcZeroRemovalMarker in byte 6 sets the channel's
// zero signal (cell 265 + 16 c) to 0. Both then answer as usual. The cells change in the working
// memory, as a write would change them: a unit keeps them after a power cycle once they are stored.
// The effects are in the simulator's one list of what a command changes (SimModel.cpp).
void CalibrateNtcChannels(SimModel& model);

} // namespace tervo::sim
