/*
 * Compares the central unit's firmware version with 10.3.4; unset queries or another kind of unit
 * give false.
 */
#include "UnitKinds.h"

#include "AppContext.h"
#include "Conversions.h"

namespace tervo {

bool IsOldCentralUnit(AppContext& ctx) {
    const CentralUnitQueries& q = ctx.get<CentralUnitQueries>();
    if (!q.IsCentralUnit || !q.GetCpuFirmwareVersion || !q.IsCentralUnit(ctx)) {
        return false;
    }
    return !VersionAtLeast(q.GetCpuFirmwareVersion(ctx), QStringLiteral("10.3.4"));
}

} // namespace tervo
