/*
 * Writes the cells of a stand-alone analyser's service settings in one call under the simulator's
 * lock; none of them is a cell that StandaloneAnalyser writes.
 */
#include "SimStandaloneSettings.h"

namespace tervo::sim {

namespace {

uint8_t Low(int v) {
    return static_cast<uint8_t>(v & 0xFF);
}
uint8_t High(int v) {
    return static_cast<uint8_t>((v >> 8) & 0xFF);
}

} // namespace

void StandaloneSettingsCells(UnitScenario& units, int device) {
    units.with([&](SimModel& m, SimUnitParts&) {
        m.setCell(device, 0, 30, {8, 0, 0, 0});
        // Two signed words, low byte first, each raised by 32768: 10 becomes 0x800A and -5 becomes
        // 0x7FFB.
        m.setCell(device, 0, 59, {Low(32768 + 10), High(32768 + 10), Low(32768 - 5), High(32768 - 5)});
        m.setCell(device, 0, 127, {Low(1500), High(1500), 0, 0});
        m.setCell(device, 0, 126, {40, 0, 41, 0});
        m.setCell(device, 0, 60, {20, 0, 0, 0});
        m.setCell(device, 0, 264, {0, 0, 0, 0});
        // This is cell 12 of each channel's 16-cell block counted from 256, so channel 9 lands in
        // cell 412 with 19.
        for (int i = 0; i <= 9; ++i)
            m.setCell(device, 0, 268 + 16 * i, {static_cast<uint8_t>(10 + i), 5, 30, 0});
        m.setCell(device, 0, 68, {1, 0, 10, 0});
        const Cell x20 = S24(1700000);
        m.setCell(device, 0, 65, {12, x20[0], x20[1], x20[2]});
        m.setCell(device, 0, 71, {100, 120, 0, 0});
        m.setCell(device, 0, 72, S24(500000));
        m.setCell(device, 0, 73, S24(400000));
        m.setCell(device, 0, 74, {1, 128, Low(32768 + 4500), High(32768 + 4500)});
        m.setCell(device, 0, 34, {1, 2, 3, 4});
        m.setCell(device, 0, 35, {10, 11, 12, 13});
    });
}

} // namespace tervo::sim
