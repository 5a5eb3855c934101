#include "outputs/CellAccess.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "link/Commands.h"
#include "link/LinkState.h"

namespace tervo {

bool ReadOutputCell(AppContext& ctx, int cell, std::array<uint8_t, 4>& data) {
    const CellRead read = ReadCell(ctx, cell);
    if (!read.ok)
        return false;
    data = read.d;
    return true;
}

bool LinkAnswered(AppContext& ctx) {
    return !ctx.get<LinkState>().LinkFailed;
}

} // namespace tervo
