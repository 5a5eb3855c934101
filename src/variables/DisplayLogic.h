#pragma once

#include "core/SaveSequence.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tervo {

class AppContext;

// The central unit's displays and its memory card: the display sources (cells 62 and 63), the display
// configuration (cell 64) and the card's CSD register (cells 37..40) and partition size (cell 42).
// Everything here works on the context alone; the displays window and the display-module window use it.

inline constexpr int DisplaySourceCells[2] = {62, 63};
inline constexpr int DisplayConfigCell = 64;
inline constexpr int CsdFirstCell = 37; // 37..40, most significant byte first
inline constexpr int PartitionSizeCell = 42;
inline constexpr int NoDisplaySource = 255;

// The sources of displays 0..7 as one window holds them: row 0 as edited, row 1 as read from the
// window's unit; 255 = no source. Each window that shows or writes the sources keeps its own copy,
// filled by its own reads, so that another window reading another unit never changes what it writes.
using DisplaySourceRows = std::array<std::array<uint8_t, 8>, 2>;
inline constexpr DisplaySourceRows NoDisplaySources{{{255, 255, 255, 255, 255, 255, 255, 255},
                                                     {255, 255, 255, 255, 255, 255, 255, 255}}};

// Reads cells 62 and 63 of the context's unit and puts each display's source into both rows; a failed
// read's data bytes read 255 (no source). False when a read failed: such sources were not read and
// must not be written back.
[[nodiscard]] bool OdczytajDispSource(AppContext& ctx, DisplaySourceRows& sources);
// Writes row 0 into cells 62 (displays 0..3) and 63 (displays 4..7), command 19, then the store
// command. Stops at a write or store that failed and names it ("cell 63", "store"); nothing is sent
// after it.
[[nodiscard]] SaveResult ZapiszZrodlaWyswietlaczy(AppContext& ctx, const DisplaySourceRows& sources);

// What cell 64 says: which displays are fitted, whether a memory-card slot is fitted and a card in it.
struct DisplayConfig {
    std::array<bool, 8> DisplayFitted{};
    bool CardSlotFitted = false;
    bool CardInserted = false;
};
// Reads cell 64, up to 15 attempts in all; nothing when none was answered (the fill bytes of a lost
// answer would read as every display fitted and a card inserted). On stand-alone analysers display 0
// counts as fitted.
[[nodiscard]] std::optional<DisplayConfig> ReadDisplayConfig(AppContext& ctx);

// ---- The memory card ----

// The card's capacity in bytes from its CSD register (csd[k] = CSD byte k, bits 8k+7..8k), by the
// layouts 1.0 and 2.0 of the SD card specification.
double CsdCapacity(const std::array<uint8_t, 16>& csd);
// The size class of a capacity: "16MB" .. "32GB" by whole megabytes (a value on a boundary takes the
// smaller class), "---" for anything else.
QString CardSizeClass(double capacity);
// A partition size in "# ##0.0" form with the locale's decimal separator, in MB, or in GB above 1000 MB.
QString FormatPartitionSize(double bytes);
// A whole number with digit groups separated by blanks, the format "# ### ### ##0".
QString FormatGroupedWhole(double value);

struct CardSize {
    double Capacity = 0;      // bytes
    double PartitionSize = 0; // bytes
};
// Reads the CSD register and the partition size; nothing when a read failed.
[[nodiscard]] std::optional<CardSize> ReadCardSize(AppContext& ctx);

// ---- Display values ----

// The text of a display showing a variable whose result answer carried status `status` and the raw
// word low + 256 x high: "---" for a raw 0, else the value in the variable's decimals with "." as the
// decimal point. The result errors have their own texts: 255 (no result) "---", 252 (out of range)
// "9999", 251 (cannot calculate) "<-->". Any other status but 0 gives nothing on a central unit (the
// display keeps its text); a stand-alone analyser's value is shown whatever its status.
std::optional<QString> DisplayValueText(AppContext& ctx, int decimals, int status, bool standalone, uint8_t low,
                                        uint8_t high);
// The tool tip of a display value for its status: the error for 255, 252 and 251, else empty.
QString DisplayStatusTip(int status);

} // namespace tervo
