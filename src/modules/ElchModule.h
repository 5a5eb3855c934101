#pragma once

// The electrochemical module (unit types 32 to 39) as its service windows see it: where its cells
// are, how the values in them are coded, the default values of its standard calibrations and the
// areas its backups copy. Plain functions, so that a test checks them without a window.
//
// The module has G toxic-gas channels and one temperature (NTC) channel N = G: six toxic channels in
// the older generation (firmware major below 22), seven in the newer one. The sensitivity matrix
// couples the toxic channels: n x n entries, n = G.

#include "link/Commands.h"
#include "modules/ModuleService.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tervo::elch {

// The layout of one module generation.
struct Generation {
    int toxicChannels = 6;
    // The channel of the NTC sensor (the last one).
    int ntc() const { return toxicChannels; }
    // The size of the sensitivity matrix (rows and columns).
    int matrixSize() const { return toxicChannels; }
    int cells() const { return matrixSize() * matrixSize(); }
    // Channels 0 to ntc().
    int channels() const { return toxicChannels + 1; }
};
inline constexpr Generation Classic{6};
inline constexpr Generation Seven{7};
// The firmware major from which a module has seven toxic channels.
inline constexpr int SevenChannelsFromMajor = 22;

// ---- Cells (module slot, memory type 0) ----

inline constexpr int BaudRateCell = 0;     // d2: 0 = 19200, 1 = 38400
inline constexpr int BaudRateOffset = 1;
constexpr int ZeroShiftCell(int ch) {
    return 60 + ch;
}
constexpr int DescriptorCell(int ch) {
    return ChannelBlockCell(ch, 0);
}
constexpr int RangeCell(int ch) {
    return ChannelBlockCell(ch, 1);
}
constexpr int ReferenceCell(int ch) {
    return ChannelBlockCell(ch, 2);
}
constexpr int CalibrationSignalCell(int ch) {
    return ChannelBlockCell(ch, 5);
}
constexpr int ZeroSignalCell(int ch) {
    return ChannelBlockCell(ch, 9);
}
constexpr int CoCorrectionCell(int ch) {
    return ChannelBlockCell(ch, 11);
}
constexpr int AveragingCell(int ch) {
    return ChannelBlockCell(ch, 12);
}
// The SensitivityMatrix: entry i = n r + c (row r, column c), in microvolts.
inline constexpr int SensitivityMatrix = 70;
constexpr int MatrixCell(int i) {
    return SensitivityMatrix + i;
}

// The copy of a channel's 16 block cells made after every zeroing: block cell k of channel ch goes to
// BlockBackupCell(ch, k).
inline constexpr int ChannelBlockCells = 16;
constexpr int BlockBackupCell(int ch, int k) {
    return 512 + 16 * ch + k;
}
// The factory backup: cells 60 to 415 copied to 512 to 867 (cell 60 + i at 512 + i). It shares the
// area from 512 with the block copies above, in another layout: a zeroing of channel ch overwrites
// the factory copies of cells 60 + 16 ch to 75 + 16 ch.
inline constexpr int FactoryFirstCell = 60;
inline constexpr int FactoryCellCount = 356;
inline constexpr int FactoryBackupCell = 512;
// The settings cells whose factory copies a zeroing of the channel overwrites, first and last.
constexpr std::pair<int, int> FactoryCellsHitByZeroing(int ch) {
    return {BlockBackupCell(ch, 0) - FactoryBackupCell + FactoryFirstCell,
            BlockBackupCell(ch, ChannelBlockCells - 1) - FactoryBackupCell + FactoryFirstCell};
}

// Copies the 16 block cells of the channel to its block copy, as every zeroing does (the one-point
// wizard too). Stops at the first failed exchange.
CopyResult BackupChannelBlock(AppContext& ctx, int ch);

// ---- Values ----

inline constexpr int32_t MatrixMinimum = -8388608;
inline constexpr int32_t MatrixMaximum = 8388607;
inline constexpr int ReferenceMinimum = -32768;
inline constexpr int ReferenceMaximum = 32767;

// A live value by the channel's decimal-point code: 255 shows the raw value times ten, 0 to 3 with
// that many decimals, any other code the raw value.
QString FormatChannelValue(int dpCode, int raw);

// A matrix entry as four bytes, lowest first, of the value plus 8388608.
CellBytes MatrixBytes(int32_t value);
// A reference as [low, high, 0, 0] of the value plus 32768.
CellBytes ReferenceBytes(int value);

// A number typed into one of the window's boxes, which show numbers with blanks between the digit
// groups: the blanks are dropped, the rest read in the user's locale and rounded to a whole number.
// Nothing when the text is no number or the number lies outside minimum to maximum.
std::optional<int64_t> WholeNumberIn(const QString& text, int64_t minimum, int64_t maximum);

// The values the standard gas calibration loads: the matrix (n x n, by entry) and the reference of
// every toxic channel. The older generation gives a channel with a gas 30000 on the diagonal and the
// reference 100, a channel without one 300000 and 10; the newer generation gives every channel
// 30000 and 100. Off the diagonal every entry is 0.
struct StandardGasValues {
    std::vector<int32_t> matrix;
    std::vector<int> references;
};
StandardGasValues StandardGas(const Generation& g, const std::vector<bool>& hasGas);

// The standard temperature calibration: the NTC channel's reference 1000 and calibration signal 200000,
// as the bytes written whole into its cells.
struct CellValue {
    int cell = 0;
    CellBytes bytes{};
};
std::vector<CellValue> StandardTemperature(const Generation& g);

} // namespace tervo::elch
