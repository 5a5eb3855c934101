#pragma once

#include "OutputFixture.h"
#include "SimOutputModule.h"
#include "link/LinkState.h"

#include <vector>

namespace tervo::test {

// Module frames as the analogue-output module receives them.
inline QByteArray M5(int address) {
    return Bytes({5, 1, address & 0xFF, address >> 8, 0});
}
inline QByteArray M6(int address, int value) {
    return Bytes({6, 1, address & 0xFF, address >> 8, value});
}

// The output unit of OutputTest with calibration points: the points of device output k are
// 100 + k (low) and 4000 + k (high) in cell 80 + 2k, and 200 + k and 3000 + k in the current-only
// cells 154 to 157 (k = 0 to 3). The analogue-output module holds 500 + k and 3500 + k in its memory
// at 4k and 4k + 2.
class CalibrationTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        ctx.get<CoreState>().ServiceMode = true;
    }

    void calibrationCells(int type) {
        outputUnit(type);
        sim.configure([](sim::SimModel& m) {
            for (int k = 0; k < 8; ++k)
                m.setCell(0, 0, 80 + 2 * k, Word2(100 + k, 4000 + k));
            for (int k = 0; k < 4; ++k)
                m.setCell(0, 0, 154 + k, Word2(200 + k, 3000 + k));
            QByteArray memory;
            for (int k = 0; k < 8; ++k)
                memory += Bytes({(500 + k) & 0xFF, (500 + k) >> 8, (3500 + k) & 0xFF, (3500 + k) >> 8});
            sim::OutputModule(m, memory);
        });
    }

    // The module on the serial line itself (direct), behind the display module (tunnel), or both.
    void linkModes(bool direct, bool tunnel) {
        ls().DirectModule = direct;
        ls().TunnelMode = tunnel;
        sim.configure([tunnel](sim::SimModel& m) { m.displayModulePresent = tunnel; });
    }

    static sim::Cell Word2(int low, int high) {
        return {uint8_t(low & 0xFF), uint8_t(low >> 8), uint8_t(high & 0xFF), uint8_t(high >> 8)};
    }

    // The 5-byte frames the module received (tunnelled ones unwrapped).
    std::vector<QByteArray> moduleFrames() {
        return sim.inspect([](sim::SimModel& m) { return m.shortFrames; });
    }
    QByteArray moduleMemory() {
        return sim.inspect([](sim::SimModel& m) { return m.shortMemory; });
    }
    // The 8-byte frames of the units' own protocol sent to the unit (not to the display module).
    std::vector<QByteArray> unitFrames() {
        std::vector<QByteArray> out;
        for (const QByteArray& f : sim.frameBytes()) {
            if (f.size() == 8 && static_cast<uint8_t>(f.at(0)) != 14)
                out.push_back(f);
        }
        return out;
    }
};

} // namespace tervo::test
