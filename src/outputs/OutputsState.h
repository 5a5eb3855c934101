#pragma once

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
};

} // namespace tervo
