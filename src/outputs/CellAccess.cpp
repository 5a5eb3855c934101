#include "outputs/CellAccess.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "link/Commands.h"
#include "link/LinkState.h"

namespace tervo {

bool ReadOutputCell(AppContext& ctx, int cell, std::array<uint8_t, 4>& data) {
    ReadCellData(ctx, cell);
    const LinkState& ls = ctx.get<LinkState>();
    if (ls.LinkFailed)
        return false;
    data = {ls.DataBuffer[1], ls.DataBuffer[2], ls.DataBuffer[3], ls.DataBuffer[4]};
    return true;
}

bool LinkAnswered(AppContext& ctx) {
    return !ctx.get<LinkState>().LinkFailed;
}

} // namespace tervo
