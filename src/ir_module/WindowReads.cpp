/*
 * Finds the store of unit reads for a window or a context, taking the one of a unit binding first
 * and falling back to a store that a window keeps itself.
 */
#include "ir_module/WindowReads.h"

#include "core/AppContext.h"
#include "link/UnitRoute.h"

#include <QObject>

namespace tervo {

const std::shared_ptr<UnitReadStore>& WindowReads::readStore() {
    if (const auto* bound = dynamic_cast<const UnitWindow*>(this); bound != nullptr && bound->unitBinding().reads)
        return bound->unitBinding().reads;
    return own_;
}

std::shared_ptr<UnitReadStore> ReadsOf(AppContext& ctx) {
    if (std::shared_ptr<UnitReadStore> bound = BoundReads(ctx))
        return bound;
    // Starts at the context's window itself and climbs its parents; the first WindowReads met
    // wins.
    for (const QObject* o = ctx.unitWindow(); o != nullptr; o = o->parent()) {
        if (auto* owner = dynamic_cast<WindowReads*>(const_cast<QObject*>(o)))
            return owner->readStore();
    }
    return nullptr;
}

} // namespace tervo
