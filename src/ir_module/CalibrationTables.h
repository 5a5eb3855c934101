#pragma once

#include "ir_module/IrModuleMap.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tervo {

// A table addressed as the calibration code addresses it: rows FirstRow to LastRow, columns 1 to
// Columns, table(row, column). An index outside the table throws std::out_of_range.
template <class T, int FirstRow, int LastRow, int Columns> class IndexedTable {
public:
    T& operator()(int row, int column) { return cells_.at(row - FirstRow).at(column - 1); }
    const T& operator()(int row, int column) const { return cells_.at(row - FirstRow).at(column - 1); }
    void clearColumn(int column) {
        for (int row = FirstRow; row <= LastRow; ++row) {
            (*this)(row, column) = T{};
        }
    }

private:
    std::array<std::array<T, Columns>, LastRow - FirstRow + 1> cells_{};
};

// In-use flags hold -1 (in use) or 0, as 16-bit booleans.
inline constexpr int16_t FlagInUse = -1;
inline constexpr int16_t FlagNotInUse = 0;

// One point of the quarel engine: in use, and the concentration, X1 and X2 texts of its grid row.
struct CalibrationPointEntry {
    bool InUse = false;
    QString Concentration;
    QString X1;
    QString X2;
};

// The calibration tables of the infrared and stand-alone analyser windows. Each window keeps its own
// set (UnitReads<CalibrationTables>(ctx), ir_module/WindowReads.h), which its dialogs and the curve report
// it shows work on; the windows clear it when they open (KasujTabliceKalibracyjne).
struct CalibrationTables {
    // Points 1 to 11. Columns: 1 concentration in ppm as entered, 2 X1 as entered, 3 concentration
    // read from the module, 4 X1 read from the module, 5 factory concentration, 6 factory X1, 7 X2 as
    // entered, 8 factory X2.
    IndexedTable<int32_t, 1, IrCell::PointCount, 8> CalPoints;
    // Points 1 to 11. Columns: 1 concentration in ppm, 2 the normalised signal K.
    IndexedTable<int32_t, 1, IrCell::PointCount, 2> CalPointSignals;
    // Points 1 to 11, -1 in use or 0. Columns: 1 in use in the grid, 2 active point in use as read
    // from the module, 3 factory point in use as read from the module.
    IndexedTable<int16_t, 1, IrCell::PointCount, 3> CalPointFlags;
    // Curve points 0 to 255. Columns: 1 concentration x = i x step, 2 computed signal, 3 active curve
    // as read from or confirmed by the module, 4 factory curve likewise.
    IndexedTable<double, 0, IrCell::CurveLength - 1, 4> CalCurve;
    // The fit: 0 piecewise linear, 1 power law. The classic window sets it from its options Option2(0)
    // "Linear approx." and Option2(1) "Non-linear approx." (the power law when it opens); the quarel
    // generation always uses the power law.
    int ApproximationType = 1;
    // The tables hold the curves and points read from the module in the current window.
    bool CurveLoaded = false;
    // Entries 1 to 11 of the quarel engine, copied from the grid at the start of a quarel run.
    std::array<CalibrationPointEntry, IrCell::PointCount> Entries{};
    CalibrationPointEntry& CalibrationPointEntries(int p) { return Entries.at(p - 1); }
    const CalibrationPointEntry& CalibrationPointEntries(int p) const { return Entries.at(p - 1); }
};

// Sets to 0 columns 1 and 2 of CalPointSignals, columns 1 to 6 of CalPoints and column 1 of
// CalPointFlags, and columns 1 to 3 of CalCurve; both infrared windows run it when they open.
void KasujTabliceKalibracyjne(CalibrationTables& t);

// ---- The calibration grid of the infrared windows ----

// The boxes of a grid row.
enum class GridBox { Check2, txtStezenie, Text2, Text21 };

// A box that a check gives the focus, its whole text selected.
struct GridFocus {
    int row = 0; // 1 to 11
    GridBox box = GridBox::txtStezenie;
    bool operator==(const GridFocus&) const = default;
};

// One row: the tick box (point in use), the concentration in the channel's unit (ppm, or % when
// ChannelUnit is 1), X1 and X2.
struct CalibrationGridRow {
    bool Check2 = false;
    QString txtStezenie;
    QString Text2;
    QString Text21;
};

// What the calibration code reads and writes of an infrared window: the grid rows 1 to 11 (row 1 is
// the zero point), the range box Text5 and the count label Label13. A window copies its controls in
// before a step and shows the result (and Focus, when a check set it) afterwards.
struct CalibrationGrid {
    std::array<CalibrationGridRow, IrCell::PointCount> rows{};
    QString Text5;
    QString Label13;
    std::optional<GridFocus> Focus;

    CalibrationGridRow& row(int p) { return rows.at(p - 1); }
    const CalibrationGridRow& row(int p) const { return rows.at(p - 1); }
};

} // namespace tervo
