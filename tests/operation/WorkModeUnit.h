#pragma once

// The unit the work-mode tests start from: continuous mode, warming 15 min, full cycle 2 h,
// ventilation 10 min, measurement 1 h 45 min, sample 2 min, the first timetable entry on at 08:00,
// IN1 restarts, zeroing at 06:30 on 5 March 2024 every 7 days.
#include "SimModel.h"

namespace tervo::test {

inline void SetWorkModeCells(sim::SimModel& m) {
    m.unit(0, 0).status = {0x01, 0x02, 0, 0};
    m.setCell(0, 0, 16, {0x00, 0x15, 0x00, 0});
    m.setCell(0, 0, 17, {0x00, 0x00, 0x02, 0});
    m.setCell(0, 0, 18, {0x00, 0x10, 0x00, 0});
    m.setCell(0, 0, 19, {0x00, 0x45, 0x01, 0});
    m.setCell(0, 0, 126, {0x00, 0x02, 0x00, 0});
    m.setCell(0, 0, 102, {0x00, 0x00, 0x08, 85});
    for (int i = 1; i < 24; ++i)
        m.setCell(0, 0, 102 + i, {0, 0, 0, 255});
    m.setCell(0, 0, 128, {1, 0, 0, 0});
    m.setCell(0, 0, 12, {1, 0, 0, 0});
    m.setCell(0, 0, 64, {0, 0x80, 0, 0});
    m.setCell(0, 0, 0, {165, 0, 7, 165});
    m.setCell(0, 0, 1, {0, 0, 0, 165});
    m.setCell(0, 0, 4, {1, 0, 30, 0});
    m.setCell(0, 0, 150, {0x00, 0x30, 0x06, 0});
    m.setCell(0, 0, 151, {0x05, 0x03, 0x24, 0});
}

} // namespace tervo::test
