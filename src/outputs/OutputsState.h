#pragma once

#include "core/ValuePairs.h"

#include <array>
#include <cstdint>

namespace tervo {

// What the output and relay windows share during a run. Owned by the application context
// (ctx.get<OutputsState>()).
struct OutputsState {
    // The wiring variant of the output board (cell 0, byte 1) as the last analogue-output settings
    // window read it; 0 until one of them has read a unit in this run. The relay windows choose their
    // pictures and tabs by it.
    uint8_t WiringVariant = 0;
    // The analogue outputs' hold time in seconds (cell 4, byte 2), as read and as edited.
    ValuePair<int> HoldTime;
    // The outputs' activity pattern over alternating cycles (cell 4, byte 3), 0 to 3.
    ValuePair<int> ActivityPattern;
    // The switched outputs as the relay windows last saw them, true = on.
    std::array<bool, 4> RelayStates{};
};

} // namespace tervo
