#pragma once

// The plans of the memory-dump window: which cells a dump of a memory type reads and how its bytes
// fill the grid, which 256-byte block reads a serial-EEPROM dump makes and where its bytes go, and
// the answer of the query frame. Nothing here shows a window.

#include "link/Answer.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tervo {

// A number as the boxes of the window hold it: decimal, or hexadecimal after "&H" ("&h02" is 2).
// The leading number counts; a text without one reads 0.
double NumberTextValue(const QString& text);

// ---- The dump of a memory type ----

inline constexpr int DumpFrames = 22;
inline constexpr int DumpBytesPerFrame = 6;
inline constexpr int DumpBytes = DumpFrames * DumpBytesPerFrame; // 132

// The cells of the 22 read-cell frames: start, start + 6, ... start + 126. Nothing when one of them
// is no cell number (below 0 or above 65535).
std::optional<std::array<int, DumpFrames>> DumpCells(double start);
// Where the six bytes of a dump frame's answer start: byte 2 when the address is 16, else byte 1.
int DumpAnswerOffset(int address);

// How the 132 bytes fill the grid: columns bytes a row (a count outside 1..16 gives 4) and the whole
// rows that fit.
struct DumpGridShape {
    int columns = 4;
    int rows = DumpBytes / 4;
};
DumpGridShape DumpGridOf(double blockCount);

// Two upper-case hexadecimal digits of the first character's code; "0" for an empty text.
QString Char2Hex(const QByteArray& text);
// The decimal digits of a byte's high nibble followed by those of its low nibble.
QString Dec2BCD(uint8_t value);
// The text padded at its end with NUL characters to 32 characters.
QByteArray FitTo32(const QByteArray& text);

// ---- The serial EEPROM of 128-byte blocks ----

inline constexpr int SerialEEBlockBytes = 128;
inline constexpr int BlocksPerMemoryUnit = 512;

struct SerialEEPlan {
    int start = 0;
    int count = 0;        // blocks to show, cut to the memory's end
    bool countCut = false; // the count was cut and is to be written back into its box
    int pairs = 0;        // 256-byte reads the count needs
    bool odd = false;     // the start block is odd: the shown bytes begin 128 bytes into the first read
    std::vector<int> readBlocks; // the block number of each 256-byte read (always even)
    int gridRows = 0;             // 16 rows of 8 bytes a block
    int bufferSize = 0;
};

// The plan of a serial-EEPROM dump from the start block, the block count asked for and the memory size
// byte of cell 14 (in units of 512 blocks). Nothing when no block is left to read (a count of 0 or
// less, or a start at or past the memory's end).
std::optional<SerialEEPlan> PlanSerialEE(int start, int count, int sizeByte);
// The heading of grid row r (1-based): "Block " followed by the block it shows.
QString SerialEERowHeading(const SerialEEPlan& plan, int row);
// The buffer position that grid row j (0-based), column k (0..7) shows.
int SerialEEBufferIndex(const SerialEEPlan& plan, int row, int column);

// ---- The query frame ----

// Bytes 1..4 of the answer (2..5 when the address is 16) and the number of the first three.
struct CpaAnswer {
    std::array<int, 4> bytes{};
    qint64 value = 0;
};
CpaAnswer DecodeCpaAnswer(const Answer& answer, int address);
// Bytes 2..4 of the query frame from the 32-bit value of its box.
std::array<uint8_t, 3> CpaArgument(double value);

} // namespace tervo
