#pragma once

// Write-verify: the one way a window changes a setting in a unit's memory. The bytes are written (a
// whole cell, one byte or one word), the unit is told to store its settings, the cell is read back and
// the written bytes are compared. The result names the step that failed, so the window shows its own
// message; nothing after a failed step is sent.

#include "link/Commands.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace tervo {

class AppContext;

// What to write into one cell of the settings memory: bytes[offset] to bytes[offset + count - 1]; the
// other bytes are not sent and not compared.
struct CellWrite {
    CellNumber cell = 0;
    uint8_t offset = 0; // first byte written: 0 for a whole cell, 0..2 for a word, 0..3 for a byte
    uint8_t count = 4;  // 4: a whole cell (command 19), 2: a word (command 18), 1: a byte (command 16)
    std::array<uint8_t, 4> bytes{};

    static CellWrite WholeCell(CellNumber cell, std::array<uint8_t, 4> bytes);
    static CellWrite Byte(CellNumber cell, uint8_t offset, uint8_t value);
    static CellWrite Word(CellNumber cell, uint8_t offset, uint8_t low, uint8_t high);
};

// The step that failed; None when the value was written and read back unchanged.
enum class [[nodiscard]] WriteStep {
    None,
    ReadBefore, // the read before a read-modify-write: nothing was written
    Write,
    Store,
    ReadBack,
    Mismatch, // the cell read back holds other bytes than were written
};

// Whether the store command (0) follows the write. A few settings are written without it.
enum class StoreAfterWrite { Yes, No };

// The bytes of the cell the read-back is compared on: first to first + count - 1.
struct ComparedBytes {
    uint8_t first = 0;
    uint8_t count = 4;
};

// Writes, stores (unless told not to), reads the cell back and compares, at CurrentAddress. A failed
// exchange stops the sequence; no message is shown. The bytes compared are those given, or without
// them the bytes written (a byte the unit keeps for itself is left out by giving the others). readBack,
// when given, gets the four bytes read back once the read-back succeeded.
WriteStep WriteVerified(AppContext& ctx, const CellWrite& write, StoreAfterWrite store = StoreAfterWrite::Yes,
                        std::optional<ComparedBytes> compared = std::nullopt,
                        std::array<uint8_t, 4>* readBack = nullptr);

// Read-modify-write: reads the cell first and hands its four bytes to `change`, which returns what to
// write (the same cell); then as WriteVerified. When the first read fails, nothing is written.
WriteStep ModifyVerified(AppContext& ctx, CellNumber cell,
                         const std::function<CellWrite(const std::array<uint8_t, 4>& current)>& change,
                         StoreAfterWrite store = StoreAfterWrite::Yes);

} // namespace tervo
