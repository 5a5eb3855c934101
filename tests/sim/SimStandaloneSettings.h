#pragma once

#include "SimUnits.h"

namespace tervo::sim {

// The settings of a stand-alone analyser as its service window reads them, on top of
// StandaloneAnalyser: extra settings (cell 30: "Measure below zero." only), error values 10 over and
// -5 below (cell 59), correction factor 1.5 (cell 127), calibration gas 40 and measured gas 41
// (cell 126), zero shift 20 and zero gas 0 (cells 60, 264), averaging times 10 + channel with rounder 5 and
// limit 30 (cells 268 + 16 i), rounders 1 and 10 (cell 68), lamp 12 Hz with X20 1700000 (whose low byte, 160, is the width)
// (cell 65), potentiometers 100 and 120 (cell 71), amplitudes 500000 and 400000 (cells 72, 73), the
// heater (cell 74) and the identifier (cells 34, 35: 01 02 03 04 0A 0B 0C 0D).
void StandaloneSettingsCells(UnitScenario& units, int device);

} // namespace tervo::sim
