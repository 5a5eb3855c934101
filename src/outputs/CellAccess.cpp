/*
 * Splits a ReadCell result into a success flag and four bytes, copied only on success.
 */
#include "outputs/CellAccess.h"

#include "link/Commands.h"

namespace tervo {

bool ReadOutputCell(AppContext& ctx, int cell, std::array<uint8_t, 4>& data) {
    const CellRead read = ReadCell(ctx, cell);
    if (!read.ok)
        return false;
    data = read.d;
    return true;
}

} // namespace tervo
