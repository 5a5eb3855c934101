/*
 * Asks the current route's ledger about each cell and returns the unread ones sorted, without
 * duplicates.
 */
#include "service_tools/UnreadCells.h"

#include "link/UnitRoute.h"

#include <algorithm>

namespace tervo {

QList<int> UnreadCellsAmong(AppContext& ctx, const QList<int>& cells) {
    const Route route = CurrentRoute(ctx);
    QList<int> unread;
    if (route.ledger == nullptr)
        return unread;
    for (const int cell : cells) {
        // The range test comes before the narrowing: 65537 would otherwise be looked up as cell 1.
        if (cell >= 0 && cell <= 0xFFFF &&
            route.ledger->unread(route.unit.address, static_cast<uint16_t>(cell)))
            unread << cell;
    }
    std::sort(unread.begin(), unread.end());
    unread.erase(std::unique(unread.begin(), unread.end()), unread.end());
    return unread;
}

} // namespace tervo
