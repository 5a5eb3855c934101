/*
 * ModifyVerified reads a cell, lets its callback build a CellWrite from the bytes and passes it to
 * WriteVerified, which sends, stores, reads back and compares. The first step that fails ends the
 * sequence and becomes the result. A failed read or a mismatch also stops the running action
 * through Stopped, while a failed write or store is returned directly.
 */
#include "link/WriteVerify.h"

#include "core/AppContext.h"
#include "link/Commands.h"
#include "link/LinkState.h"
#include "link/UnfinishedWrites.h"

namespace tervo {

namespace {

// Positions in bytes are positions in the cell, not in the write: a word at offset 2 sends
// bytes[2] and bytes[3].
bool Send(AppContext& ctx, const CellWrite& w) {
    switch (w.count) {
    case 1:
        return WriteCellByte(ctx, w.cell, w.offset, w.bytes[w.offset]);
    case 2:
        return WriteCellWord(ctx, w.cell, w.offset, w.bytes[w.offset], w.bytes[w.offset + 1]);
    // Any count other than 1 or 2 sends all four bytes, whatever the offset.
    default:
        return WriteCellData(ctx, w.cell, w.bytes[0], w.bytes[1], w.bytes[2], w.bytes[3]).ok;
    }
}

// A failed step stops the action the write is a step of (UnfinishedWrites.h).
WriteStep Stopped(AppContext& ctx, WriteStep step) {
    StopRunningAction(ctx);
    return step;
}

} // namespace

CellWrite CellWrite::WholeCell(CellNumber cell, std::array<uint8_t, 4> bytes) {
    return {cell, 0, 4, bytes};
}

CellWrite CellWrite::Byte(CellNumber cell, uint8_t offset, uint8_t value) {
    CellWrite w{cell, offset, 1, {}};
    w.bytes.at(offset) = value;
    return w;
}

CellWrite CellWrite::Word(CellNumber cell, uint8_t offset, uint8_t low, uint8_t high) {
    CellWrite w{cell, offset, 2, {}};
    w.bytes.at(offset) = low;
    // at() throws when offset + 1 passes 3, so a word starts at byte 2 at the latest.
    w.bytes.at(offset + 1) = high;
    return w;
}

WriteStep WriteVerified(AppContext& ctx, const CellWrite& write, StoreAfterWrite store,
                        std::optional<ComparedBytes> compared, std::array<uint8_t, 4>* readBack) {
    if (!Send(ctx, write))
        return WriteStep::Write;
    if (store == StoreAfterWrite::Yes && !SendStoreSettings(ctx))
        return WriteStep::Store;
    const CellRead read = ReadCell(ctx, write.cell);
    if (!read.ok)
        return Stopped(ctx, WriteStep::ReadBack);
    const std::array<uint8_t, 4> back = read.d;
    // Copied before the comparison, so the caller also gets the bytes of a mismatch.
    if (readBack)
        *readBack = back;
    const ComparedBytes bytes = compared.value_or(ComparedBytes{write.offset, write.count});
    // A given range of first 2 and count 4 compares bytes 2 and 3 only, as i < 4 ends the loop at
    // the cell's end.
    for (int i = bytes.first; i < bytes.first + bytes.count && i < 4; ++i)
        if (back.at(size_t(i)) != write.bytes.at(size_t(i)))
            return Stopped(ctx, WriteStep::Mismatch);
    return WriteStep::None;
}

WriteStep ModifyVerified(AppContext& ctx, CellNumber cell,
                         const std::function<CellWrite(const std::array<uint8_t, 4>& current)>& change,
                         StoreAfterWrite store) {
    const CellRead current = ReadCell(ctx, cell);
    if (!current.ok)
        return Stopped(ctx, WriteStep::ReadBefore);
    return WriteVerified(ctx, change(current.d), store);
}

} // namespace tervo
