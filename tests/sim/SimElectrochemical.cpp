/*
 * Fills a slot with an electrochemical module whose cells and live channels follow the SimElch
 * formulas, so tests can compute the figures they expect. The unit is set up first, then its
 * memory and channels are written through the model.
 */
#include "SimElectrochemical.h"

namespace tervo::sim {

void ElectrochemicalModule(UnitScenario& units, int device, int slot, uint8_t major, uint8_t minor, uint8_t type) {
    // Also the index of the NTC channel, which follows the toxic ones: major 22 gives toxic
    // channels 0 to 6 and NTC channel 7, which is why the loop below includes this bound.
    const int toxic = major >= 22 ? 7 : 6;
    units.module(device, slot, type, major, minor, 0);
    units.with([&](SimModel& m, SimUnitParts&) {
        m.setCell(device, slot, 0, {0, SimElch::BaudCode, 0, 0});
        m.setCell(device, slot, 3, CellOf(SimElch::Serial));
        for (int ch = 0; ch <= toxic; ++ch) {
            const bool ntc = ch == toxic;
            const int block = 256 + 16 * ch;
            m.setCell(device, slot, 60 + ch, {static_cast<uint8_t>(SimElch::ZeroShift(ch)), 0, 0, 0});
            m.setCell(device, slot, block,
                      ntc ? Cell{0, 0, 2, 1} : Cell{SimElch::Gas[ch], 0, SimElch::Unit[ch], SimElch::Dp[ch]});
            // Stored plus 32768, low byte first: channel 0 has 1000, so 33768, which gives bytes
            // 232 and 131.
            const int range = SimElch::Range(ch) + 32768;
            m.setCell(device, slot, block + 1,
                      {0, 128, static_cast<uint8_t>(range & 0xFF), static_cast<uint8_t>(range >> 8)});
            m.setCell(device, slot, block + 2, S16(SimElch::Reference(ch)));
            m.setCell(device, slot, block + 5, S24(SimElch::CalibrationSignal(ch)));
            m.setCell(device, slot, block + 9, S24(SimElch::ZeroSignal(ch)));
            const int co = SimElch::CoCorrection(ch);
            m.setCell(device, slot, block + 11, {static_cast<uint8_t>(co & 0xFF), static_cast<uint8_t>(co >> 8), 0, 0});
            m.setCell(device, slot, block + 12, {static_cast<uint8_t>(SimElch::Averaging(ch)), 0, 0, 0});
            // Each list has one entry, so every read returns the same figure. The model adds
            // 8388608 to a second signal when it answers; taking it off here leaves the plain 1100
            // ohms in the answer, as bytes 76, 4, 0.
            SimChannel live;
            live.signal = {SimElch::Signal(ch)};
            live.value = {SimElch::Value(ch)};
            // Data bytes 2 and 3 of the value answer: the NTC sensor's resistance.
            live.secondSignal = {SimElch::NtcOhms - 8388608};
            m.unit(device, slot).channels[ch] = live;
        }
        for (int i = 0; i < toxic * toxic; ++i)
            m.setCell(device, slot, 70 + i, S24(SimElch::Matrix(i)));
        for (int i = 0; i < 356; ++i)
            m.setCell(device, slot, 512 + i, CellOf(SimElch::FactoryBackup(i)));
    });
}

} // namespace tervo::sim
