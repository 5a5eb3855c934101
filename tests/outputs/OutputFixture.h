#pragma once

#include "MainSettingsFixture.h"
#include "SimOutputs.h"
#include "core/CoreState.h"
#include "outputs/OutputsState.h"

#include <vector>

namespace tervo::test {

// The forcing frame the unit receives: [10, 0, output, mode, value low, value high, 0, 0].
inline QByteArray F10(int output, int mode, int value) {
    return Bytes({10, 0, output, mode, value & 0xFF, value >> 8, 0, 0});
}

// A unit at device 0 that holds output and relay settings, answers the forcing command and the status
// request; every dictionary key the output windows use has its own key as text.
class OutputTest : public MainSettingsTest {
protected:
    void SetUp() override {
        MainSettingsTest::SetUp();
        for (const char* k : {"frmRel_036", "frmRel_007", "frmRel_008", "frmRel_017", "frmRel_024", "frmRel_025",
                              "frmRel_009", "frmRel_038", "frmRel_043", "frmRel_021", "frmRel_022", "frmAOU_029", "frmAOU_030", "TxtMsg_066",
                              "TxtMsg_077", "TxtMsg_067", "TxtMsg_068"})
            ctx.dict().insert(QLatin1String(k), QLatin1String(k));
    }

    // A unit of the type whose output cells hold: output k follows variable k with x min -100 * k and
    // x max 1000 + k, even outputs on the full range, wiring variant 1, ventilation 1, standby 2, hold
    // time 30 s, activity 2, error reaction 1, warming 2, flow mask 0x05; relays: OFF 300 and ON 700,
    // modes 1, 8 and 10 (stand-alone: codes 1, 8, 129, 12 and phase masks 0, 0, 0, 0x14).
    void outputUnit(int type) {
        sim.configure([](sim::SimModel& m) {
            m.addUnit(0, 0);
            sim::StatusAnswers(m);
        });
        outputCells(type);
    }

    // The same cells on a unit set up otherwise (a scenario with its identification).
    void outputCells(int type) {
        sim.configure([](sim::SimModel& m) {
            sim::ForceCommand(m);
            m.setCell(0, 0, 0, {0, 1, 0, 0});
            for (int k = 0; k < 8; ++k)
                m.setCell(0, 0, 81 + 2 * k, {uint8_t((32768 - 100 * k) & 0xFF), uint8_t((32768 - 100 * k) >> 8),
                                             uint8_t((32768 + 1000 + k) & 0xFF), uint8_t((32768 + 1000 + k) >> 8)});
            m.setCell(0, 0, 96, {0, 1, 2, 3});
            m.setCell(0, 0, 97, {4, 5, 6, 7});
            m.setCell(0, 0, 98, {0, 1, 0, 2});
            m.setCell(0, 0, 99, {0, 1, 0, 1});
            m.setCell(0, 0, 4, {1, 2, 30, 2});
            m.setCell(0, 0, 13, {1, 2, 0x05, 0});
            m.setCell(0, 0, 79, {0, 0, 0, 0});
            for (int c : {6, 8, 10})
                m.setCell(0, 0, c, {0x2C, 0x01, 0xBC, 0x02});
            m.setCell(0, 0, 7, {1, 0, 0, 0});
            m.setCell(0, 0, 9, {8, 0, 0, 0});
            m.setCell(0, 0, 11, {10, 0, 0, 0});
        });
        unitType(type);
    }

    // The stand-alone relay cells (6 to 9 thresholds, 10 modes, 11 phase masks).
    void standaloneRelays() {
        sim.configure([](sim::SimModel& m) {
            for (int c : {6, 7, 8, 9})
                m.setCell(0, 0, c, {0x2C, 0x01, 0xBC, 0x02});
            m.setCell(0, 0, 10, {1, 8, 129, 12});
            m.setCell(0, 0, 11, {0, 0, 0, 0x14});
        });
    }

    OutputsState& os() { return ctx.get<OutputsState>(); }
};

} // namespace tervo::test
