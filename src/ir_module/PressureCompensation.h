#pragma once

#include "ir_module/IrModuleMap.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tervo {

// The atmospheric-pressure compensation of the quarel infrared modules. Cell 62 holds the one-point
// reference pressure (bytes 0-1), where the pressure comes from (byte 2) and the mode (byte 3). The
// multipoint table holds five reference gases (cells 160 to 164), five pressures (165 to 169) and the
// concentration read for each gas at each pressure (170 to 194). Every value is a word stored plus
// 32768: pressures in tenths of hPa, concentrations times 10 to the power of the channel's decimals.

namespace PressureCell {
inline constexpr int Reference = IrCell::PressureReference;
inline constexpr int Points = 5; // gases and pressures of the multipoint table
constexpr int Gas(int g) {
    return 160 + g;
}
constexpr int Pressure(int p) {
    return 165 + p;
}
// The reading of gas g at pressure p; k = 5 p + g is also the number of its box.
constexpr int Reading(int p, int g) {
    return 170 + Points * p + g;
}
} // namespace PressureCell

inline constexpr uint8_t PressureFromCentralUnit = 85; // the central unit's PC/104 board
inline constexpr uint8_t PressureFromSensor = 255;     // the module's own sensor
inline constexpr uint8_t OnePointMode = 170;
inline constexpr uint8_t MultipointMode = 90;
// A word stored as 255, 255: the box held no number when it was saved.
inline constexpr uint8_t NoValueByte = 255;
// The one-point reference pressure and every used pressure of the table lie within these, in tenths
// of hPa.
inline constexpr int LowestPressure = 5000;
inline constexpr int HighestPressure = 15000;

// The four ways of compensating, as the window's options 0 to 3 offer them: one-point or multipoint,
// the pressure from the central unit or from the module's sensor.
struct PressureMode {
    uint8_t source;
    uint8_t modeByte;
    bool onePoint;
};
PressureMode PressureModeOfOption(int option);
// The option that shows a source and a mode; a source that is neither known value shows option 1.
int OptionOfPressureMode(int source, bool onePoint);

// The decimals the window shows and stores concentrations with: the decimal-point code, a code above 4
// counting as 0.
int PressureTableDecimals(int decimalCode);

// The cell a box of the multipoint table was filled from at the last read: the four bytes it held and
// the text the window showed for them. A box still showing that text is saved with the bytes as read.
struct PressureBoxOrigin {
    IrCellBytes bytes{};
    QString text;
};

// The texts of the multipoint table's boxes, with their used boxes and the value each box had when it
// was last read or saved (a box left with no number goes back to it), and the cell each box was filled
// from. Boxes without an origin (never read) are saved as converted from their texts.
struct PressureTable {
    std::array<QString, PressureCell::Points> Ref;
    std::array<bool, PressureCell::Points> RefUsed{};
    std::array<double, PressureCell::Points> RefLast{};
    std::array<QString, PressureCell::Points> Press;
    std::array<bool, PressureCell::Points> PressUsed{};
    std::array<double, PressureCell::Points> PressLast{};
    // Box k = 5 p + g: the reading of gas g at pressure p.
    std::array<QString, PressureCell::Points * PressureCell::Points> Reading;
    std::array<double, PressureCell::Points * PressureCell::Points> ReadingLast{};
    std::array<std::optional<PressureBoxOrigin>, PressureCell::Points> RefFrom;
    std::array<std::optional<PressureBoxOrigin>, PressureCell::Points> PressFrom;
    std::array<std::optional<PressureBoxOrigin>, PressureCell::Points * PressureCell::Points> ReadingFrom;
};

// Whether the user changed a box of the table since it was read: a value box whose text is not the one
// the window put in it, or a used box that differs from its cell's byte 3 (0 used).
bool PressureTableEdited(const PressureTable& table);

// Sorts the pressures and the reference gases each into ascending order of their numbers (a box
// without a number after every number; among equal values the earlier box first). Used boxes,
// readings, last values and origins move with their pressure and gas.
void SortPressureTable(PressureTable& table);

// A number of a box made into the word of its cell: value x scale made whole (halves to the even
// neighbour) plus 32768; nothing when it does not fit in 16 bits.
std::optional<int> PressureWord(double value, int scale);

// The cells a multipoint save writes, in order: for each position i the gas cell 160 + i, the pressure
// cell 165 + i, then the readings 170 + 5 i to 174 + 5 i. A box whose text is the one shown from its
// origin is written with the value bytes (0, 1) of that cell; a changed one is converted: a gas or
// pressure box without a number is stored as 255, 255 and a reading without one as 0. Byte 3 of a gas
// or pressure cell is its origin's unless the used box was changed (then 0 used, 255 not); every other
// byte 2 or 3 is its origin's, 0 without one. Only changed boxes are checked against their ranges.
struct PressureTableCells {
    std::vector<std::pair<int, IrCellBytes>> cells;
    // When a value cannot be saved: the range it must lie in, as the refusal names it ("500 - 1500 hPa").
    QString refusedRange;
};
PressureTableCells PressureTableCellsOf(const PressureTable& table, int decimals);

// The range of concentrations a word holds with the decimals, as a refusal names it.
QString ConcentrationRange(int decimals);

// The reading boxes k = 5 p + g whose reading is below the reading of the same gas at the pressure
// before (p - 1), for the used gases at used pressures p - 1 and p: readings should rise with pressure.
std::vector<int> FallingReadings(const std::array<int, PressureCell::Points * PressureCell::Points>& readings,
                                 const std::array<bool, PressureCell::Points>& gasUsed,
                                 const std::array<bool, PressureCell::Points>& pressureUsed);

} // namespace tervo
