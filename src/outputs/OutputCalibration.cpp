#include "outputs/OutputCalibration.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "outputs/CellAccess.h"
#include "outputs/OutputSettings.h"

#include <cmath>

namespace tervo {

namespace {

constexpr int Offset16 = 32768;

uint8_t LowByte(int v) {
    return static_cast<uint8_t>(v & 0xFF);
}
uint8_t HighByte(int v) {
    return static_cast<uint8_t>((v >> 8) & 0xFF);
}
int Word(uint8_t low, uint8_t high) {
    return low + 256 * high;
}

// A number typed into a box, rounded half to even, when it lies within [lowest, highest].
std::optional<int> RoundedWithin(const QString& text, double lowest, double highest) {
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    const double rounded = RoundHalfEven(v);
    if (rounded < lowest || rounded > highest)
        return std::nullopt;
    return static_cast<int>(rounded);
}

} // namespace

int PointCellOfPanel(int panel, CalibrationBoard board) {
    if (board == CalibrationBoard::CurrentOnly && panel < 4)
        return CalibrationCell::FirstExtraPoints + panel;
    return CalibrationCell::FirstPoints + 2 * DeviceOutputOfPanel(panel);
}

bool PanelIsCurrent(int panel, CalibrationBoard board) {
    return board == CalibrationBoard::CurrentOnly || panel >= 4;
}

CalibrationPaths CalibrationPaths::Of(const LinkState& ls) {
    CalibrationPaths p;
    p.moduleForcing = ls.DirectModule || ls.TunnelMode;
    p.pointsInModule = ls.TunnelMode;
    p.settingsOnUnit = !(ls.DirectModule && ls.TunnelMode);
    return p;
}

// ---- Module frames ----

void SendModuleFrame(AppContext& ctx, uint8_t command, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) {
    const bool tunnel = ctx.get<LinkState>().TunnelMode;
    SendFrame(ctx, b1, command, FrameData{b2, b3, b4, 0, 0, 0},
              {.quiet = true, .answerLength = 5, .frameLength = 5, .tunnel = tunnel});
}

bool ReadModuleBytes(AppContext& ctx, int address, uint8_t target) {
    LinkState& ls = ctx.get<LinkState>();
    for (int i = 1; i <= 4; ++i)
        ls.DataBuffer[i] = 255;
    SendModuleFrame(ctx, ModuleCommand::ReadMemory, target, LowByte(address), HighByte(address), 0);
    if (ls.LinkFailed)
        return false;
    for (int i = 1; i <= 4; ++i)
        ls.DataBuffer[i] = ls.AnswerBuffer[i];
    return true;
}

bool WriteModuleWord(AppContext& ctx, int address, uint8_t target, uint8_t low, uint8_t high) {
    SendModuleFrame(ctx, ModuleCommand::WriteMemory, target, LowByte(address), HighByte(address), low);
    if (!LinkAnswered(ctx))
        return false;
    SendModuleFrame(ctx, ModuleCommand::WriteMemory, target, LowByte(address + 1), HighByte(address + 1), high);
    return LinkAnswered(ctx);
}

ModuleForceResult ForceModuleOutput(AppContext& ctx, int output, bool digits, int value, int lockSeconds) {
    const uint8_t command = digits ? ModuleCommand::ForceDigits : ModuleCommand::ForceUnits;
    const uint8_t last = digits ? static_cast<uint8_t>(lockSeconds) : 0;
    SendModuleFrame(ctx, command, static_cast<uint8_t>(output), LowByte(value), HighByte(value), last);
    const LinkState& ls = ctx.get<LinkState>();
    if (ls.LinkFailed)
        return ModuleForceResult::NoAnswer;
    const uint8_t first = ls.AnswerBuffer[0];
    return first == 1 || first == 2 ? ModuleForceResult::Taken : ModuleForceResult::Refused;
}

void ReleaseForcedOutputs(AppContext& ctx) {
    for (const int cell : CalibrationCell::ReleaseOutputs)
        WriteCellData(ctx, cell, 0, 0, 0, 0);
}

// ---- Reading ----

bool ReadCalibration(AppContext& ctx, CalibrationBoard board, int unitType, const CalibrationPaths& paths,
                     CalibrationValues& values) {
    const BusyFlag busy(ctx);
    const LinkState& ls = ctx.get<LinkState>();
    CalibrationValues v = values;
    std::array<uint8_t, 4> d{};

    for (int panel = 0; panel < CalibrationPanelCount; ++panel) {
        if (paths.pointsInModule) {
            if (!ReadModuleBytes(ctx, ModuleAddressOfPanel(panel), ModuleMemoryTarget))
                return false;
            d = {ls.DataBuffer[1], ls.DataBuffer[2], ls.DataBuffer[3], ls.DataBuffer[4]};
        } else if (!ReadOutputCell(ctx, PointCellOfPanel(panel, board), d)) {
            return false;
        }
        v.low[panel] = Word(d[0], d[1]);
        v.high[panel] = Word(d[2], d[3]);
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
        for (const auto& [cell, into] : {std::pair{OutputCell::Sources, &v.source},
                                        std::pair{OutputCell::Sources + 1, &v.source},
                                        std::pair{OutputCell::RangeFlags, &v.flag},
                                        std::pair{OutputCell::RangeFlags + 1, &v.flag}}) {
            if (!ReadOutputCell(ctx, cell, d))
                return false;
            const int first = 4 * ((cell - OutputCell::Sources) % 2);
            for (int i = 0; i < 4; ++i)
                (*into)[PanelOfDeviceOutput(first + i)] = d[i];
        }
        if (unitType == 144 || unitType == 152) {
            if (!ReadOutputCell(ctx, OutputCell::OutputKind, d))
                return false;
            v.outputMode = d[0];
        }
    }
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
    const double stored = RoundHalfEven(v * factor + Offset16);
    if (!std::isfinite(stored) || stored < 0 || stored > 65535)
        return std::nullopt;
    return static_cast<int>(stored) - Offset16;
}

std::optional<int> ParseLockTime(const QString& text) {
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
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
    const BusyFlag busy(ctx);
    const auto written = [&ctx] { return LinkAnswered(ctx); };
    const auto word = [&ctx, written](int cell, uint8_t offset, int value) {
        return [&ctx, written, cell, offset, value] {
            WriteCellWord(ctx, cell, offset, LowByte(value), HighByte(value));
            return written();
        };
    };
    const auto pair = [&ctx, written](int cell, uint8_t offset, int first, int second) {
        return [&ctx, written, cell, offset, first, second] {
            WriteCellWord(ctx, cell, offset, static_cast<uint8_t>(first), static_cast<uint8_t>(second));
            return written();
        };
    };

    SaveSequence seq;
    for (int panel = 0; panel < CalibrationPanelCount; ++panel) {
        const QString name = QStringLiteral("points of panel %1").arg(panel);
        if (paths.pointsInModule) {
            const int address = ModuleAddressOfPanel(panel);
            const int low = values.low[panel];
            const int high = values.high[panel];
            seq.add(1, name, [&ctx, address, low, high] {
                return WriteModuleWord(ctx, address, ModuleMemoryTarget, LowByte(low), HighByte(low)) &&
                       WriteModuleWord(ctx, address + 2, ModuleMemoryTarget, LowByte(high), HighByte(high));
            });
        } else {
            const int cell = PointCellOfPanel(panel, board);
            seq.add(1, name + QStringLiteral(" low"), word(cell, 0, values.low[panel]));
            seq.add(1, name + QStringLiteral(" high"), word(cell, 2, values.high[panel]));
        }
    }
    if (paths.pointsInModule) {
        // The module's answer to command 3 is not part of its protocol's promises: nothing is tested.
        seq.add(2, QStringLiteral("module command 3"), [&ctx] {
            SendModuleFrame(ctx, ModuleCommand::PointsWritten, 0, 0, 0, 0);
            return true;
        });
    }
    if (paths.settingsOnUnit) {
        const int wiring = values.wiring;
        seq.add(4, QStringLiteral("cell 0"), [&ctx, written, wiring] {
            WriteCellByte(ctx, OutputCell::Wiring, 1, static_cast<uint8_t>(wiring));
            return written();
        });
        for (int panel = 0; panel < CalibrationPanelCount; ++panel) {
            const int cell = OutputCell::Range(DeviceOutputOfPanel(panel));
            seq.add(5, QStringLiteral("cell %1 min").arg(cell), word(cell, 0, values.rangeMin[panel] + Offset16));
            seq.add(5, QStringLiteral("cell %1 max").arg(cell), word(cell, 2, values.rangeMax[panel] + Offset16));
        }
        // Cells 96 to 99 hold one byte per device output, two outputs to a word.
        for (const auto& [step, first, of] : {std::tuple{6, OutputCell::Sources, &values.source},
                                             std::tuple{7, OutputCell::RangeFlags, &values.flag}}) {
            for (int output = 0; output < CalibrationPanelCount; output += 2) {
                const int cell = first + output / 4;
                const auto offset = static_cast<uint8_t>(output % 4);
                seq.add(step, QStringLiteral("cell %1 offset %2").arg(cell).arg(offset),
                        pair(cell, offset, (*of)[PanelOfDeviceOutput(output)], (*of)[PanelOfDeviceOutput(output + 1)]));
            }
        }
        seq.add(8, QStringLiteral("store"), [&ctx, written] {
            SendStoreSettings(ctx);
            return written();
        });
    }
    return seq.run();
}

} // namespace tervo
