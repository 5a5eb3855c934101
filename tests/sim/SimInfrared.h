#pragma once

#include "SimModel.h"

#include <QByteArray>

#include <array>
#include <cstdint>

namespace tervo::sim {

// A calibration point of an infrared module: the concentration in ppm with its in-use byte (cells
// 20 to 30, factory 100 to 110), the signals X1 (40 to 50, factory 120 to 130) and X2 (80 to 90,
// factory 140 to 150).
struct SimIrPoint {
    int32_t concentration = 0;
    bool inUse = false;
    int32_t x1 = 0;
    int32_t x2 = 0;
};

// The whole memory of an infrared module as the service windows and calibration tools read it: the
// settings cells, both point sets, both 256-point curves (factory 512 to 767, active 768 to 1023), and
// for the quarel generation the lamp, amplitude, pressure and subrange cells, bank 2 (the current
// pressure) and the heater pages of bank 3. Signals and concentrations are stored plus 8388608 in
// bytes 0 to 2, as the modules keep them.
struct SimInfraredMemory {
    bool quarel = false;
    uint32_t serial = 0;
    uint16_t calibrationDay = 0; // cell 1: days since 30 December 1899
    uint16_t step = 0;           // cell 14 bytes 0-1
    uint8_t selectedRange = 0;   // cell 14 byte 2 (quarel)
    uint8_t subrangeCount = 0;   // cell 14 byte 3 (quarel)
    uint16_t divider = 1;
    uint16_t rounder = 1;
    uint16_t secondRounder = 1;
    uint16_t co2Correction = 0;
    uint16_t ch4Correction = 0;
    uint16_t o2Correction = 0;
    uint16_t coCorrection = 0; // quarel
    uint16_t zeroShift = 0;
    uint16_t zeroGas = 0;
    uint8_t gas = 255; // cell 256: gas type, unit and decimal-point code
    uint8_t unit = 0;
    uint8_t decimals = 0;
    std::array<uint8_t, 13> averaging{}; // byte 0 of cells 268 + 16 k
    int32_t classicX20 = 0;              // cell 61 of the classic modules
    std::array<SimIrPoint, 11> points{};
    std::array<SimIrPoint, 11> factoryPoints{};
    std::array<int32_t, 256> activeCurve{};
    std::array<int32_t, 256> factoryCurve{};
    // Quarel cells.
    uint16_t lampDac = 0;
    uint8_t potentiometer1 = 0;
    uint8_t potentiometer2 = 0;
    int32_t amplitude1 = 0;
    int32_t amplitude2 = 0;
    uint8_t modulationFrequency = 0;
    uint8_t modulationDuty = 0;
    uint8_t calibrationGas = 255;       // cell 268 byte 1
    int16_t pressureReference = 0;      // cell 62 bytes 0-1, tenths of hPa
    uint8_t pressureSource = 255;       // cell 62 byte 2 (85: locked)
    uint8_t pressureMode = 90;          // cell 62 byte 3
    std::array<uint8_t, 2> subrange1{}; // cell 66: span, rounder
    std::array<uint8_t, 2> subrange2{}; // cell 67
    int16_t currentPressure = 0;        // bank 2 cell 24, tenths of hPa
    QByteArray heaterPages;             // bank 3 from byte 0 on
};

// A classic CO2 module (2000 ppm, five points in use) and a quarel CH4 module (10000 ppm, five points
// in use, two subranges). Their curves run through their points, straight between them.
SimInfraredMemory ClassicInfraredMemory();
SimInfraredMemory QuarelInfraredMemory();
// The curve point i (concentration i x step) on the straight lines through the points in use,
// extended beyond the first and the last.
std::array<int32_t, 256> CurveThroughPoints(const std::array<SimIrPoint, 11>& points, int step);

// Writes the memory into the unit at device and slot (which must be present).
void WriteInfraredMemory(SimModel& model, int device, int slot, const SimInfraredMemory& memory);

} // namespace tervo::sim
