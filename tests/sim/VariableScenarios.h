#pragma once

#include "AnalyserSim.h"
#include "SimModel.h"
#include "SimUnits.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace tervo::sim {

// What a scan finds of a scenario's unit: its place, type code and sub-code, and its firmware version
// as text and numbers.
struct FoundUnit {
    int device = 0;
    int slot = 0;
    int type = 255;
    int subCode = 255;
    QString version;
    std::array<uint16_t, 3> versionNumbers{};
};

// Cell contents in the units' encodings (RangeCell in SimModel.h).
Cell WordCell(int value); // an unsigned 16-bit value in bytes 0 and 1, then 0, 0

// Units that present a realistic set of measured variables: their identities (through the unit
// models of UnitScenario), their channel descriptors and ranges, the answers to result reads
// (command 11, whose answer bytes 4, 5 and 6 carry the format, unit and decimals of a variable), their
// auxiliary masks, display sources, conversion factors and external inputs. Cells a scenario does not
// set answer with 255s, as a unit's empty cells do. Each scenario returns what a scan finds of it.
class VariableScenario {
public:
    explicit VariableScenario(AnalyserSim& sim);

    // A central unit (type 230, firmware 16.1.0) with its own channels Tgas, Tamb, CO, NO, O2,
    // PressAbs, PressDif and Tint (channel 8 off, channel 9 unused); an infrared CO2 module (firmware
    // 4.2) in slot 1 and an electrochemical module (firmware 21.3: NO2, NH3 and a second CO) in slot 2;
    // VOC and TCD sensors on its sub-bus; the X, Y and Z gases NH3, VOC and TCD; NO2 auxiliary in its
    // mask; O2 range selector 2; conversion factors CO 1.25, NO 1.34, NO2 2.05, NH3 0.76, the others 1.
    std::vector<FoundUnit> centralUnitWithTwoModules(int device = 0);

    // A stand-alone infrared analyser (type 41, firmware 3.1.2) measuring N2O on channel 0 (range step
    // 8, divisor 10, ppm with 1 decimal), with Tamb, Tint, PressAbs and PressDiff on channels 1, 2, 3, 5.
    std::vector<FoundUnit> standaloneInfraredAnalyser(int device = 0);

    // A central unit of older firmware (type 224, firmware 10.3.2) with Tgas, Tamb, CO, SO2 and O2; an
    // electrochemical module of firmware 20.4 (NO, NO2) in slot 1 and a voltage/current input module
    // (firmware 2.1: U_1, I_2) in slot 3 whose channels are its external inputs "Flow" and "Lvl ". Its
    // result answers carry only the decimals, in byte 4. Its auxiliary mask is all ones; display 2
    // shows NO2mg and is not in its own display mode.
    std::vector<FoundUnit> oldFirmwareCentralUnit(int device = 0);

    // The answer of command 11 for a variable of the unit at slot 0 of the device: [11, A, 0, 0,
    // format, unit, decimals, 0]. Codes without one answer with format, unit and decimals 0.
    void setResult(int device, int code, int format, int unit, int decimals);
    // The cell's reads (memory type 0) at the device and slot get no answer. Cell reads are then
    // answered by the plain cell model (no clock).
    void silenceCellRead(int device, int slot, int cell);

    UnitScenario& units() { return units_; }

private:
    struct Answers {
        std::map<std::pair<int, int>, std::array<uint8_t, 8>> results; // (device, code)
        std::set<std::tuple<int, int, int>> silentCells;               // (device, slot, cell)
    };

    AnalyserSim& sim_;
    UnitScenario units_;
    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
};

} // namespace tervo::sim
