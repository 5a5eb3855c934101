#pragma once

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <optional>
#include <vector>

namespace tervo::sim {

// Images of a stand-alone unit's data logger: 64 blocks of 128 bytes, each with its start time in
// BCD (second, minute, hour, day, month, two-digit year), the record count, the interval in seconds,
// the variable type, unit and decimal-point codes, 55 words of value + 32768 (0: no value) and 7
// bytes of status bits. An erased block reads 0xFF. A unit serves it as its block memory.
inline constexpr int LoggerBlockBytes = 128;
inline constexpr int LoggerBlockCount = 64;
inline constexpr int LoggerImageBytes = LoggerBlockBytes * LoggerBlockCount;
inline constexpr int LoggerBlockRecords = 55;

// One block as written by the unit.
struct LoggerBlockPlan {
    QDateTime start; // the unit's clock; written as BCD
    int count = LoggerBlockRecords;
    int interval = 60;
    int variableType = 0;
    int unit = 1;
    int decimalCode = 1;
    std::vector<std::optional<int>> values; // per record; nothing: "no value"; missing entries: 0
    std::vector<bool> status;               // per record; missing entries: 0
};

// An erased image (every byte 0xFF).
QByteArray ErasedLoggerImage();
// Writes a block into the image.
void WriteLoggerBlock(QByteArray& image, int block, const LoggerBlockPlan& plan);

// A realistic logger, the same for the same seed: `usedBlocks` full blocks written as a ring from
// block `writePointer` on (the oldest at writePointer, wrapping to block 0), in runs of consecutive
// blocks (each block's first record one interval after the last of the block before) broken by
// power-off gaps; values drift around 20.9 % with noise, about 1 % carry no value, status bits come
// in bursts. The blocks not used stay erased.
struct LoggerImageOptions {
    uint32_t seed = 1;
    QDateTime firstStart = QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0), Qt::UTC);
    int interval = 60;
    int usedBlocks = LoggerBlockCount;
    int writePointer = 0;
    int blocksPerRun = 16; // a gap after so many blocks (0: never)
    int variableType = 0;  // the logged variable: its index in the unit's table of measured variables
};
QByteArray GenerateLoggerImage(const LoggerImageOptions& options);

} // namespace tervo::sim
