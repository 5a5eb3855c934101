/*
 * Moves the calibration data of eight output panels between typed text, a CalibrationValues record
 * and the device. CalibrationPaths::Of turns the link flags into the choices that ReadCalibration
 * and SaveCalibration share, so points are saved to the same place they were read from. The record
 * is indexed by panel while the settings cells and module addresses follow device outputs, hence
 * the index conversions around the transfers. The Parse functions check typed numbers before a
 * save, because the byte helpers keep just the low 16 bits of a value.
 */
#include "outputs/OutputCalibration.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/OperationScope.h"
#include "core/UnitKinds.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkFacts.h"
#include "outputs/CellAccess.h"
#include "outputs/OutputSettings.h"

#include <cmath>

namespace tervo {

namespace {

// Ranges are signed here but stored as unsigned words: 125 is stored as 32893, which is low byte
// 125 and high byte 128.
constexpr int Offset16 = 32768;

uint8_t LowByte(int v) {
    return static_cast<uint8_t>(v & 0xFF);
}
// With LowByte this gives the two's complement form of a negative number, so a forcing value of -2
// goes out as 254 and 255.
uint8_t HighByte(int v) {
    return static_cast<uint8_t>((v >> 8) & 0xFF);
}
// The result is unsigned, 0 to 65535; signed quantities need Offset16 taken off afterwards.
int Word(uint8_t low, uint8_t high) {
    return low + 256 * high;
}

// A number typed into a box, rounded half to even, when it lies within [lowest, highest].
std::optional<int> RoundedWithin(const QString& text, double lowest, double highest) {
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // The limits apply after rounding, so with a top of 65535 the text 65535.4 passes as 65535,
    // while 65535.5 rounds to 65536 and is refused.
    const double rounded = RoundHalfEven(v);
    if (rounded < lowest || rounded > highest)
        return std::nullopt;
    return static_cast<int>(rounded);
}

} // namespace

// On a current-only board panels 0 to 3 use the consecutive cells 154 to 157. Otherwise the cells
// go by device output: panel 1 is output 2 and cell 84, panel 5 is output 3 and cell 86.
int PointCellOfPanel(int panel, CalibrationBoard board) {
    if (board == CalibrationBoard::CurrentOnly && panel < 4)
        return CalibrationCell::FirstExtraPoints + panel;
    return CalibrationCell::FirstPoints + 2 * DeviceOutputOfPanel(panel);
}

bool PanelIsCurrent(int panel, CalibrationBoard board) {
    return board == CalibrationBoard::CurrentOnly || panel >= 4;
}

// DirectModule alone forces through the module but keeps points and settings in the unit's cells.
// TunnelMode alone moves the points to the module as well. With both set, the unit's settings are
// left out and just the points are served.
CalibrationPaths CalibrationPaths::Of(const LinkFacts& ls) {
    CalibrationPaths p;
    p.moduleForcing = ls.DirectModule || ls.TunnelMode;
    p.pointsInModule = ls.TunnelMode;
    p.settingsOnUnit = !(ls.DirectModule && ls.TunnelMode);
    return p;
}

// ---- Module frames ----

std::optional<std::array<uint8_t, 4>> ReadModuleBytes(AppContext& ctx, int address, uint8_t target) {
    const Answer a = SendOutputModuleFrame(ctx, OutputModuleCommand::ReadMemory, target, LowByte(address), HighByte(address), 0);
    if (!a.ok)
        return std::nullopt;
    // Byte 0 of the answer is skipped; the memory contents start at byte 1.
    return std::array<uint8_t, 4>{a[1], a[2], a[3], a[4]};
}

bool WriteModuleWord(AppContext& ctx, int address, uint8_t target, uint8_t low, uint8_t high) {
    if (!SendOutputModuleFrame(ctx, OutputModuleCommand::WriteMemory, target, LowByte(address), HighByte(address), low).ok)
        return false;
    // The address is split again after adding 1, so a carry reaches its high byte: 255 is followed
    // by 0 and 1.
    return SendOutputModuleFrame(ctx, OutputModuleCommand::WriteMemory, target, LowByte(address + 1), HighByte(address + 1), high)
        .ok;
}

ModuleForceResult ForceModuleOutput(AppContext& ctx, int output, bool digits, int value, int lockSeconds) {
    const OutputModuleCommand command = digits ? OutputModuleCommand::ForceDigits : OutputModuleCommand::ForceUnits;
    // The lock time travels in one byte, so the caller must keep it within 255, as ParseLockTime
    // does; 256 would be sent as 0. Forcing in units ignores it.
    const uint8_t last = digits ? static_cast<uint8_t>(lockSeconds) : 0;
    const Answer a = SendOutputModuleFrame(ctx, command, static_cast<uint8_t>(output), LowByte(value), HighByte(value), last);
    if (!a.ok)
        return ModuleForceResult::NoAnswer;
    const uint8_t first = a[0];
    return first == 1 || first == 2 ? ModuleForceResult::Taken : ModuleForceResult::Refused;
}

bool ReleaseForcedOutputs(AppContext& ctx) {
    // Both cells are written, also after one that did not answer: each releases on its own.
    bool all = true;
    // The write stands left of && so that it runs even when an earlier one has already made the
    // result false.
    for (const int cell : CalibrationCell::ReleaseOutputs)
        all = WriteCellData(ctx, cell, 0, 0, 0, 0).ok && all;
    return all;
}

bool ReadModulePoints(AppContext& ctx, CalibrationValues& values) {
    for (int panel = 0; panel < CalibrationPanelCount; ++panel) {
        // One read covers both points: panel 5 is output 3, so address 12 returns the low point in
        // bytes 12 and 13 and the high point in 14 and 15.
        const auto bytes = ReadModuleBytes(ctx, ModuleAddressOfPanel(panel), ModuleMemoryTarget);
        if (!bytes)
            return false;
        values.low[panel] = Word((*bytes)[0], (*bytes)[1]);
        values.high[panel] = Word((*bytes)[2], (*bytes)[3]);
    }
    return true;
}

// Panels written before a failed write keep their new points in the module.
bool WriteModulePoints(AppContext& ctx, const CalibrationValues& values) {
    for (int panel = 0; panel < CalibrationPanelCount; ++panel) {
        const int address = ModuleAddressOfPanel(panel);
        const int low = values.low[panel];
        const int high = values.high[panel];
        if (!WriteModuleWord(ctx, address, ModuleMemoryTarget, LowByte(low), HighByte(low)) ||
            !WriteModuleWord(ctx, address + 2, ModuleMemoryTarget, LowByte(high), HighByte(high)))
            return false;
    }
    return true;
}

bool SendModuleCommand3(AppContext& ctx) {
    return SendOutputModuleFrame(ctx, OutputModuleCommand::PointsWritten, 0, 0, 0, 0).ok;
}

namespace {

// Writes one byte per device output into the cells from `first` on (four outputs to a cell), two
// outputs to a word.
bool WriteOutputBytes(AppContext& ctx, int first, const std::array<int, CalibrationPanelCount>& byPanel) {
    // Stepping by two fills a cell with two words: outputs 4 and 5 go to cell first + 1 at offset
    // 0, outputs 6 and 7 to the same cell at offset 2. Output 6 takes its byte from panel 3 and
    // output 7 from panel 7.
    for (int output = 0; output < CalibrationPanelCount; output += 2) {
        if (!WriteCellWord(ctx, first + output / 4, static_cast<uint8_t>(output % 4),
                           static_cast<uint8_t>(byPanel[PanelOfDeviceOutput(output)]),
                           static_cast<uint8_t>(byPanel[PanelOfDeviceOutput(output + 1)])))
            return false;
    }
    return true;
}

} // namespace

bool WriteOutputSources(AppContext& ctx, const CalibrationValues& values) {
    return WriteOutputBytes(ctx, OutputCell::Sources, values.source);
}

// ---- Reading ----

bool ReadCalibration(AppContext& ctx, CalibrationBoard board, int unitType, const CalibrationPaths& paths,
                     CalibrationValues& values) {
    // Held until the function returns, so the early returns release it too.
    const OperationScope busy(ctx, nullptr, OperationScope::Busy);
    // Starting from the caller's values preserves fields that the chosen path does not read, such
    // as outputMode on other unit types. Working on a copy also keeps a partly completed
    // ReadModulePoints away from the caller.
    CalibrationValues v = values;
    std::array<uint8_t, 4> d{};

    if (paths.pointsInModule) {
        if (!ReadModulePoints(ctx, v))
            return false;
    } else {
        for (int panel = 0; panel < CalibrationPanelCount; ++panel) {
            if (!ReadOutputCell(ctx, PointCellOfPanel(panel, board), d))
                return false;
            v.low[panel] = Word(d[0], d[1]);
            v.high[panel] = Word(d[2], d[3]);
        }
    }
    if (paths.settingsOnUnit) {
        if (!ReadOutputCell(ctx, OutputCell::Wiring, d))
            return false;
        v.wiring = d[1];
        for (int panel = 0; panel < CalibrationPanelCount; ++panel) {
            if (!ReadOutputCell(ctx, OutputCell::Range(DeviceOutputOfPanel(panel)), d))
                return false;
            v.rangeMin[panel] = Word(d[0], d[1]) - Offset16;
            v.rangeMax[panel] = Word(d[2], d[3]) - Offset16;
        }
        // Sources and flags share one layout, two cells of four bytes in device output order, so
        // one loop serves both.
        for (const auto& [cell, into] : {std::pair{OutputCell::Sources, &v.source},
                                        std::pair{OutputCell::Sources + 1, &v.source},
                                        std::pair{OutputCell::RangeFlags, &v.flag},
                                        std::pair{OutputCell::RangeFlags + 1, &v.flag}}) {
            if (!ReadOutputCell(ctx, cell, d))
                return false;
            // The remainder tells the first cell of a pair from the second: cell 97 gives 1, so
            // its bytes belong to outputs 4 to 7. This relies on RangeFlags lying an even number
            // of cells from Sources.
            const int first = 4 * ((cell - OutputCell::Sources) % 2);
            for (int i = 0; i < 4; ++i)
                (*into)[PanelOfDeviceOutput(first + i)] = d[i];
        }
        if (IsPaDrelUnit(unitType)) {
            if (!ReadOutputCell(ctx, OutputCell::OutputKind, d))
                return false;
            v.outputMode = d[0];
        }
    }
    // Reached only after the last exchange succeeded, so the caller gets a complete set.
    values = v;
    return true;
}

// ---- Typed values ----

std::optional<int> ParsePoint(const QString& text) {
    return RoundedWithin(text, 0, 65535);
}

std::optional<int> ParseRange(const QString& text, double factor) {
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    if (!ok)
        return std::nullopt;
    // With factor 10 the text 12.5 becomes 32893 and returns 125. The finite check follows the
    // multiplication, so it also catches a product that overflows.
    const double stored = RoundHalfEven(v * factor + Offset16);
    if (!std::isfinite(stored) || stored < 0 || stored > 65535)
        return std::nullopt;
    return static_cast<int>(stored) - Offset16;
}

std::optional<int> ParseLockTime(const QString& text) {
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    // Unlike the points, the limits here apply before rounding: 0.6 is refused although it would
    // round to 1.
    if (!ok || !std::isfinite(v) || v < 1 || v > 255)
        return std::nullopt;
    return static_cast<int>(RoundHalfEven(v));
}

std::optional<int> ParseForceValue(const QString& text) {
    return RoundedWithin(text, -32768, 32767);
}

int ForceMaximum(bool digits, bool firstRangeOption) {
    if (digits)
        return 4095;
    return 5000 * (firstRangeOption ? 1 : 2);
}

// ---- Save ----

SaveResult SaveCalibration(AppContext& ctx, CalibrationBoard board, const CalibrationPaths& paths,
                           const CalibrationValues& values) {
    const OperationScope busy(ctx, nullptr, OperationScope::Busy);
    // Builds a step that runs later, in seq.run(); cell, offset and value are captured by copy
    // because the loop variables are gone by then.
    const auto word = [&ctx](int cell, uint8_t offset, int value) {
        return [&ctx, cell, offset, value] { return WriteCellWord(ctx, cell, offset, LowByte(value), HighByte(value)); };
    };

    SaveSequence seq;
    if (paths.pointsInModule) {
        seq.add(1, QStringLiteral("module points"), [&ctx, &values] { return WriteModulePoints(ctx, values); });
        // The module's answer to command 3 is not part of its protocol's promises: the points are in its
        // memory once written, so a command 3 without an answer does not fail the save.
        seq.add(2, QStringLiteral("module command 3"), [&ctx] {
            static_cast<void>(SendModuleCommand3(ctx));
            return true;
        });
    } else {
        for (int panel = 0; panel < CalibrationPanelCount; ++panel) {
            const int cell = PointCellOfPanel(panel, board);
            seq.add(3, QStringLiteral("cell %1 low point").arg(cell), word(cell, 0, values.low[panel]));
            seq.add(3, QStringLiteral("cell %1 high point").arg(cell), word(cell, 2, values.high[panel]));
        }
    }
    if (paths.settingsOnUnit) {
        const int wiring = values.wiring;
        // Offset 1 matches the byte that ReadCalibration takes the wiring from.
        seq.add(4, QStringLiteral("cell 0"),
                [&ctx, wiring] { return WriteCellByte(ctx, OutputCell::Wiring, 1, static_cast<uint8_t>(wiring)); });
        for (int panel = 0; panel < CalibrationPanelCount; ++panel) {
            const int cell = OutputCell::Range(DeviceOutputOfPanel(panel));
            // Adding the offset reverses the subtraction made when reading, so an untouched range
            // is written back as the same word.
            seq.add(5, QStringLiteral("cell %1 minimum").arg(cell), word(cell, 0, values.rangeMin[panel] + Offset16));
            seq.add(5, QStringLiteral("cell %1 maximum").arg(cell), word(cell, 2, values.rangeMax[panel] + Offset16));
        }
        seq.add(6, QStringLiteral("sources"), [&ctx, &values] { return WriteOutputSources(ctx, values); });
        seq.add(7, QStringLiteral("range flags"),
                [&ctx, &values] { return WriteOutputBytes(ctx, OutputCell::RangeFlags, values.flag); });
        // The store comes after the cell writes it is to cover. Without settingsOnUnit the points
        // are in the module, so no unit cell has changed and no store is queued.
        seq.add(8, QStringLiteral("store"), [&ctx] { return SendStoreSettings(ctx); });
    }
    // The steps holding references to values run here, while the caller's object still exists.
    return seq.run();
}

} // namespace tervo
