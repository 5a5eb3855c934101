/*
 * Sets up one stand-alone analyser: standaloneUnit adds the unit, then its memory, status and
 * channels are written in one call under the simulator's lock.
 */
#include "SimStandalone.h"

namespace tervo::sim {

void StandaloneAnalyser(UnitScenario& units, int device, uint8_t type) {
    units.standaloneUnit(device, type, {3, 0x12, 0});
    units.with([&](SimModel& m, SimUnitParts&) {
        // Replaces the serial number that standaloneUnit has just written to this cell, so it has
        // to come after that call.
        m.setCell(device, 0, 3, {3, 2, 1, 4});
        m.setCell(device, 0, 256, {5, 0, 0, 0});
        m.setCell(device, 0, 66, {StandaloneRangeStep, 0, 0, 0});
        m.setCell(device, 0, 67, {1, 0, 0, 0});
        const bool vorido = type == 47;
        for (int p = 1; p <= 11; ++p) {
            const bool used = p <= 5;
            const int32_t concentration = used ? (p - 1) * 500 : 0;
            // For type 47 x1 falls as the concentration rises, from 1900000 at point 1 to 1500000
            // at point 5; for other types it rises from 1700000 to 2100000.
            const int32_t x1 = used ? (vorido ? 2000000 - p * 100000 : 1600000 + p * 100000) : 0;
            const uint8_t inUse = used ? 0 : 255;
            m.setCell(device, 0, 460 + p - 1, S24(concentration, inUse));
            m.setCell(device, 0, 480 + p - 1, S24(x1));
            m.setCell(device, 0, 159 + p, S24(1700000));
            m.setCell(device, 0, 179 + p, S24(concentration, inUse));
            m.setCell(device, 0, 199 + p, S24(x1 + 1000));
            m.setCell(device, 0, 219 + p, S24(1710000));
        }
        SimUnit& u = m.unit(device, 0);
        u.status = {3, 0x12, 6, 5};
        for (int channel = 0; channel <= 8; ++channel) {
            u.channels[channel] = SimChannel{.signal = {1000000 + channel}, .value = {1820 + channel},
                                             .secondSignal = {990000}};
        }
    });
}

} // namespace tervo::sim
