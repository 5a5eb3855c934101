/*
 * Builds two sample infrared memories, a classic and a quarel one, and writes such a memory into a
 * simulated unit's cells. Each builder sets the points and the step first and then derives both
 * curves from them, so the curves agree with the points. WriteInfraredMemory turns the plain
 * figures into the biased, low-byte-first cells; a test may change the structure before that call.
 */
#include "SimInfrared.h"

#include <vector>

namespace tervo::sim {

namespace {

constexpr int32_t Offset24 = 8388608;

Cell U16Cell(uint16_t low, uint16_t high = 0) {
    return {static_cast<uint8_t>(low & 0xFF), static_cast<uint8_t>(low >> 8),
            static_cast<uint8_t>(high & 0xFF), static_cast<uint8_t>(high >> 8)};
}

Cell S24Cell(int32_t value, uint8_t byte3 = 0) {
    // The bias makes negative values storable in three bytes: 500 becomes 8389108, bytes 244, 1,
    // 128, and -1 becomes 8388607, bytes 255, 255, 127.
    const auto raw = static_cast<uint32_t>(value + Offset24);
    return {static_cast<uint8_t>(raw & 0xFF), static_cast<uint8_t>((raw >> 8) & 0xFF),
            static_cast<uint8_t>((raw >> 16) & 0xFF), byte3};
}

Cell S16Cell(int16_t value, uint8_t byte2 = 0, uint8_t byte3 = 0) {
    // The two-byte form has a bias of 32768: 10130 becomes 42898, bytes 146 and 167.
    const auto raw = static_cast<uint16_t>(value + 32768);
    return {static_cast<uint8_t>(raw & 0xFF), static_cast<uint8_t>(raw >> 8), byte2, byte3};
}

// Points at the given concentrations (ppm) and X1 signals, in use, with one X2 for all; the rest
// of the 11 not in use.
std::array<SimIrPoint, 11> Points(const std::vector<int32_t>& ppm, const std::vector<int32_t>& x1,
                                  int32_t x2) {
    std::array<SimIrPoint, 11> points{};
    for (size_t p = 0; p < points.size(); ++p) {
        // Points not in use get the common X2 as well, with concentration and X1 left at 0. x1
        // needs at least as many entries as ppm, because the length of ppm alone decides which
        // points are filled.
        points[p].x2 = x2;
        if (p < ppm.size()) {
            points[p] = {ppm[p], true, x1[p], x2};
        }
    }
    return points;
}

} // namespace

std::array<int32_t, 256> CurveThroughPoints(const std::array<SimIrPoint, 11>& points, int step) {
    // The points in use keep their order, which must be by rising concentration; two neighbours
    // with the same concentration would make the division below one by zero.
    std::vector<SimIrPoint> used;
    for (const SimIrPoint& p : points) {
        if (p.inUse) {
            used.push_back(p);
        }
    }
    std::array<int32_t, 256> curve{};
    // One point gives no line, so the curve stays all zero.
    if (used.size() < 2) {
        return curve;
    }
    for (int i = 0; i < 256; ++i) {
        const double x = double(i) * step;
        size_t k = 1;
        // Finds the segment that ends at or after x. The search stops at the last pair, so an x
        // beyond the last point continues that segment's line, and an x below the first point uses
        // the first segment.
        while (k + 1 < used.size() && x > used[k].concentration) {
            ++k;
        }
        const SimIrPoint& a = used[k - 1];
        const SimIrPoint& b = used[k];
        const double y =
            a.x1 + double(b.x1 - a.x1) * (x - a.concentration) / (b.concentration - a.concentration);
        // Adding 0.5 before the cut rounds signals that are not negative to the nearest integer.
        // For the classic points and step 8, i = 1 gives 127155 + 212412 x 8 / 500 = 130553.592,
        // stored as 130554.
        curve[i] = static_cast<int32_t>(y + 0.5);
    }
    return curve;
}

SimInfraredMemory ClassicInfraredMemory() {
    SimInfraredMemory m;
    m.serial = 23456789;
    m.calibrationDay = 45360; // 9 March 2024
    m.step = 8;               // 2000 ppm
    m.rounder = 1;
    m.secondRounder = 10;
    m.co2Correction = 0;
    m.ch4Correction = 12;
    m.o2Correction = 3;
    m.zeroShift = 20;
    m.zeroGas = 0;
    m.gas = 5; // CO2
    m.averaging = {10, 12, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0};
    m.classicX20 = 127155;
    m.points = Points({0, 500, 1000, 1500, 2000}, {127155, 339567, 452641, 538192, 607551}, 127155);
    m.factoryPoints = Points({0, 500, 1000, 1500, 2000}, {127000, 338000, 451000, 537000, 606000}, 127000);
    // Needs the points and the step set above. With step 8 the last point, 2000 ppm, falls on i =
    // 250, so entries 251 to 255 are extended past it.
    m.activeCurve = CurveThroughPoints(m.points, m.step);
    m.factoryCurve = CurveThroughPoints(m.factoryPoints, m.step);
    return m;
}

SimInfraredMemory QuarelInfraredMemory() {
    SimInfraredMemory m;
    m.quarel = true;
    m.serial = 34567890;
    m.calibrationDay = 45360;
    m.step = 40; // 10000 ppm
    m.selectedRange = 0;
    m.subrangeCount = 2;
    m.rounder = 1;
    m.secondRounder = 1;
    m.coCorrection = 7;
    m.gas = 6; // CH4
    m.averaging = {10, 10, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    m.points = Points({0, 2500, 5000, 7500, 10000}, {1669675, 1923157, 2067096, 2180683, 2276416}, 1700000);
    m.factoryPoints =
        Points({0, 2500, 5000, 7500, 10000}, {1670000, 1924000, 2068000, 2181000, 2277000}, 1700000);
    m.activeCurve = CurveThroughPoints(m.points, m.step);
    m.factoryCurve = CurveThroughPoints(m.factoryPoints, m.step);
    m.lampDac = 2048;
    m.potentiometer1 = 120;
    m.potentiometer2 = 130;
    m.amplitude1 = 590000;
    m.amplitude2 = 560000;
    m.modulationFrequency = 10;
    m.modulationDuty = 50;
    m.pressureReference = 10130;
    m.subrange1 = {50, 5};
    m.subrange2 = {25, 1};
    m.currentPressure = 10132;
    // Heater pages 0, 6, 10, 29 and 35 of bank 3.
    m.heaterPages = QByteArray(40, '\0');
    // Overwrites bytes in place from the given offset, so heaterPages must already have its full
    // size; bytes that no page covers stay 0.
    const auto put = [&](int at, std::initializer_list<uint8_t> bytes) {
        for (const uint8_t b : bytes) {
            m.heaterPages[at++] = static_cast<char>(b);
        }
    };
    put(0, {148, 145, 120, 0, 44, 1});
    put(6, {50, 0, 10, 0});
    put(10, {5, 42, 146});
    put(29, {106, 127, 200, 128, 0, 2});
    put(35, {0, 130});
    return m;
}

void WriteInfraredMemory(SimModel& model, int device, int slot, const SimInfraredMemory& m) {
    // setCell also updates the stored memory where the unit has one, so these values survive a
    // powerCycle.
    const auto set = [&](int cell, const Cell& c) { model.setCell(device, slot, cell, c); };
    set(1, U16Cell(m.calibrationDay));
    set(3, CellOf(m.serial));
    set(14, {static_cast<uint8_t>(m.step & 0xFF), static_cast<uint8_t>(m.step >> 8), m.selectedRange,
             m.subrangeCount});
    set(15, U16Cell(m.divider));
    set(16, U16Cell(m.rounder, m.secondRounder));
    set(17, U16Cell(m.co2Correction));
    set(18, U16Cell(m.ch4Correction));
    set(19, U16Cell(m.o2Correction));
    set(60, U16Cell(m.zeroShift));
    set(256, {m.gas, 0, m.unit, m.decimals});
    set(264, U16Cell(m.zeroGas));
    // The cells lie 16 apart, from 268 to 460; only the first also carries the calibration gas in
    // byte 1.
    for (int k = 0; k < 13; ++k) {
        set(268 + 16 * k, {m.averaging[k], k == 0 ? m.calibrationGas : uint8_t(0), 0, 0});
    }
    // p counts from 1, so 19 + p runs over cells 20 to 30. Byte 3 of a concentration cell is 0 for
    // a point in use and 255 for one that is not.
    for (int p = 1; p <= 11; ++p) {
        const SimIrPoint& a = m.points[p - 1];
        const SimIrPoint& f = m.factoryPoints[p - 1];
        set(19 + p, S24Cell(a.concentration, a.inUse ? 0 : 255));
        set(39 + p, S24Cell(a.x1));
        set(79 + p, S24Cell(a.x2));
        set(99 + p, S24Cell(f.concentration, f.inUse ? 0 : 255));
        set(119 + p, S24Cell(f.x1));
        set(139 + p, S24Cell(f.x2));
    }
    for (int i = 0; i < 256; ++i) {
        set(512 + i, S24Cell(m.factoryCurve[i]));
        set(768 + i, S24Cell(m.activeCurve[i]));
    }
    // Cell 61 has two meanings: a classic module keeps a three-byte signal there, a quarel one the
    // modulation frequency and duty. The classic case therefore returns before the quarel cells
    // are written.
    if (!m.quarel) {
        set(61, S24Cell(m.classicX20));
        return;
    }
    set(4, U16Cell(m.lampDac));
    set(7, {m.potentiometer1, m.potentiometer2, 0, 0});
    set(8, S24Cell(m.amplitude1));
    set(9, S24Cell(m.amplitude2));
    set(61, {m.modulationFrequency, m.modulationDuty, 0, 0});
    set(62, S16Cell(m.pressureReference, m.pressureSource, m.pressureMode));
    set(66, {m.subrange1[0], m.subrange1[1], 0, 0});
    set(67, {m.subrange2[0], m.subrange2[1], 0, 0});
    set(79, U16Cell(m.coCorrection));
    // Memory type 2 keeps this apart from cell 24 of the main memory, which holds the
    // concentration of the fifth point.
    model.setCell(device, slot, 24, S16Cell(m.currentPressure), 2);
    model.setBytes(device, slot, 3, 0, m.heaterPages);
}

} // namespace tervo::sim
