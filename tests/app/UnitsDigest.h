#pragma once

// A digest of what the units of a test world's device hold, for tests that ask whether a press wrote
// anything at all.

#include "AnalyserSim.h"
#include "WindowWorld.h"
#include "link/LinkState.h"

#include <cstddef>
#include <cstdint>

namespace tervo::test {

// A digest of the working memories of the units at the world's device and of the commands that act at
// once (zero, calibrate, store) they took: any byte a press writes changes it.
inline size_t StateOfUnits(WindowWorld& world) {
    return world.sim.inspect([device = world.device](sim::SimModel& m) {
        size_t digest = 0;
        const auto mix = [&digest](size_t v) { digest = digest * 1000003u ^ v; };
        for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
            const sim::SimUnit& u = m.unit(device, slot);
            for (const auto& [at, cell] : u.cells) {
                mix(static_cast<size_t>(at.first * 65536 + at.second));
                for (const uint8_t b : cell)
                    mix(b);
            }
            mix(u.actions.size());
        }
        return digest;
    });
}

} // namespace tervo::test
