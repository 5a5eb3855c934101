#pragma once

// The factory backup record: a summary of the analyser's configuration with the date of
// certification, written into the central unit's page image before the image files are written.
// And the copy of 65 configuration cells into the unit's own factory backup area.

#include "service_tools/Certification.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tervo {

class AppContext;
class VariableTable;

// Format byte of a measured variable: the decimal-point code in the top three bits and the unit code
// in the low five; 255 when the variable is not present. Throws std::out_of_range for an index that
// is no measured variable (64 to 254).
int FormatByte(const VariableTable& table, int variable);
// The range maximum over the divisor, 0 ... 65025, rounded; 0 when the variable is not present or its
// divisor is 0. Throws like FormatByte.
int ScaledRangeMax(const VariableTable& table, int variable);

// What the record is built from besides the images.
struct FactoryBackupInputs {
    std::array<int, 4> kinds{KindOther, KindOther, KindOther, KindOther}; // unit kind per slot
    std::array<uint32_t, 4> serials{};                                    // serial per slot (0 for "err")
    std::array<std::array<uint8_t, 2>, 4> versions{};                     // major, minor per slot
    int o2Variable = 255;                                                 // measured variable of "O2"
    QDate today;
};

// The record's place in the central unit's image, as 1-based image positions.
inline constexpr int FactoryRecordFirst = 3072;
inline constexpr int FactoryRecordLast = 3334;
inline constexpr int FactoryFormatBytesAt = 3271;

// Writes the record into images[0]; the other images are only read. On a channel code that is no
// measured variable the image is left unchanged and the result names the code.
struct FactoryBackupResult {
    bool ok = true;
    int badCode = -1;
};
FactoryBackupResult AddFactBackup(UnitImages& images, const FactoryBackupInputs& in, const VariableTable& table);

// The cells each row of the unit's factory backup area (cells 512 to 580) copies; -1 for the rows the
// copy leaves 0, -2 for row 12 (0 below firmware 10.3.5, else the data of cell 313 once more).
const std::array<int, 69>& FactoryBackupSourceCells();

// Copies the configuration cells of the central unit at the current address into its factory
// backup area, one write-cell frame per row. Every cell is read first: a read without an answer ends
// the copy before its first write, with the critical box "TxtMsg_049". A write fails when it got no
// answer or the answer's byte 5 is 162; the first failure is passed over, the second ends the copy
// with the same box. No store command follows. True when every row was written or one failure passed.
[[nodiscard]] bool SaveFactoryBackup(AppContext& ctx);

} // namespace tervo
