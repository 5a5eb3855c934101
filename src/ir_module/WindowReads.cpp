#include "ir_module/WindowReads.h"

#include "core/AppContext.h"
#include "link/LinkState.h"
#include "link/UnitRoute.h"

#include <QObject>

namespace tervo {

WindowReads* ReadsOwnerOf(const QObject* object) {
    for (const QObject* o = object; o != nullptr; o = o->parent()) {
        if (auto* owner = dynamic_cast<WindowReads*>(const_cast<QObject*>(o)))
            return owner;
    }
    return nullptr;
}

WindowReads* ReadsOwner(AppContext& ctx) {
    return ReadsOwnerOf(ctx.unitWindow());
}

int UnitTypeCode(AppContext& ctx) {
    const LinkState& ls = ctx.get<LinkState>();
    const Unit unit = CurrentUnit(ctx);
    if (unit.device < LinkState::DeviceCount && unit.slot < LinkState::SlotCount) {
        const int type = ls.UnitTable.at(unit.device).at(unit.slot).at(0);
        if (type != 255)
            return type;
    }
    return ls.DeviceTypeCode;
}

} // namespace tervo
