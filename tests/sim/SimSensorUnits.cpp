#include "SimSensorUnits.h"

namespace tervo::sim {

namespace {

Cell GasDescriptor(uint8_t type) {
    if (type == 43)
        return {1, 4, 1, 2};
    if (type == 46)
        return {2, 2, 1, 2};
    return {9, 70, 0, 0};
}

} // namespace

void SensorUnitCells(UnitScenario& units, int device, uint8_t type) {
    units.with([&](SimModel& m, SimUnitParts&) {
        const Cell descriptors[] = {GasDescriptor(type), {20, 0, 2, 1}, {133, 0, 7, 0}, {19, 0, 6, 2}, {11, 0, 0, 1}};
        for (int c = 0; c < 5; ++c) {
            const int block = 256 + 16 * c;
            m.setCell(device, 0, block, descriptors[c]);
            m.setCell(device, 0, block + 1, RangeCell(0, 1000 + c));
            m.setCell(device, 0, block + 2, S16(100 + c));
            m.setCell(device, 0, block + 3, S16(200 + c));
            m.setCell(device, 0, block + 4, S16(300 + c));
            m.setCell(device, 0, block + 5, S24(500000 + c));
            m.setCell(device, 0, block + 6, S24(600000 + c));
            m.setCell(device, 0, block + 7, S24(700000 + c));
            m.setCell(device, 0, block + 9, S24(-1000 - c));
            m.setCell(device, 0, block + 12, {static_cast<uint8_t>(4 + c), 5, 30, 0});
            m.setCell(device, 0, block + 13, {static_cast<uint8_t>(7 + c), 0, 0, 0});
        }
        m.setCell(device, 0, 3, {23, 5, 12, 0});
        m.setCell(device, 0, 34, {0x12, 0x34, 0x56, 0x78});
        m.setCell(device, 0, 35, {0x9A, 0xBC, 0xDE, 0xF0});
        m.setCell(device, 0, 60, {3, 4, 0, 0});
        m.setCell(device, 0, 70, {1, 0, 0, 0});
    });
}

void ToxicChannelsModule(UnitScenario& units, int device, int slot, uint8_t type) {
    units.module(device, slot, type, 22, 1, 0);
    units.with([&](SimModel& m, SimUnitParts&) {
        for (int c = 0; c < 6; ++c) {
            const int block = 256 + 16 * c;
            const uint8_t gas = c == 5 ? 255 : static_cast<uint8_t>(9 + c);
            const uint8_t dp = c == 2 ? 255 : static_cast<uint8_t>(c % 3);
            m.setCell(device, slot, block, {gas, 0, 0, dp});
            m.setCell(device, slot, block + 2, S16(200 + 10 * c));
            for (int k = 3; k < 16; ++k)
                m.setCell(device, slot, block + k, {static_cast<uint8_t>(c), static_cast<uint8_t>(k), 0, 0});
            m.setCell(device, slot, 1400 + 4 * c, S24(-2000 - c), 1);
            m.unit(device, slot).channels[c] = SimChannel{.signal = {0}, .value = {40 + c}, .secondSignal = {0}};
        }
    });
}

} // namespace tervo::sim
