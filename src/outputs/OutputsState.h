#pragma once

#include <array>
#include <cstdint>

namespace tervo {

// What the output and relay windows share during a run. Owned by the application context
// (ctx.get<OutputsState>()); reach a unit's entry with WiringVariantOf (OutputSettings.h).
struct OutputsState {
    // The wiring variant of each unit's output board (cell 0, byte 1), by the unit's frame address, as
    // the last analogue-output settings window of that unit read it; 0 until one of them has read the
    // unit in this run. The unit's relay windows choose their pictures and tabs by it.
    std::array<uint8_t, 256> WiringVariant{};
};

} // namespace tervo
