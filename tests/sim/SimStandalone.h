#pragma once

#include "SimUnits.h"

#include <cstdint>

namespace tervo::sim {

// Stand-alone analysers at slot 0: frmDrupa's types 40 and 41, frmTCD's 44 and 45 and frmVorido's
// 47. Each gets its identification, the serial cell 3 (1-2-3 with code 4: the label "1-2-03"), the
// channel descriptor (cell 256: gas CO2, ppm, no decimals) and range step (cell 66), five ticked
// active and factory points (cells 460 to 490 and 160 to 170, 180 to 230), status bytes (phase
// "Measuring", both relays off) and live channels 0 to 8.
inline constexpr int StandaloneRangeStep = 10;
void StandaloneAnalyser(UnitScenario& units, int device, uint8_t type);

} // namespace tervo::sim
