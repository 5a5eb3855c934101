#include "OperationScope.h"

#include "AppContext.h"
#include "CoreState.h"
#include "WindowRegistry.h"

namespace tervo {

OperationScope::OperationScope(AppContext& ctx, const QObject* window) : ctx_(ctx), window_(window) {
    ctx.get<CoreState>().OperationWindows.append(window);
}

OperationScope::~OperationScope() {
    ctx_.get<CoreState>().OperationWindows.removeOne(window_);
    // A window closed while this operation ran goes once its last operation has ended.
    if (!RunsIn(ctx_, window_))
        ctx_.windows().operationEnded(window_);
}

bool OperationScope::RunsIn(AppContext& ctx, const QObject* window) {
    return ctx.get<CoreState>().OperationWindows.contains(window);
}

bool OperationScope::AnyRuns(AppContext& ctx) {
    return !ctx.get<CoreState>().OperationWindows.isEmpty();
}

} // namespace tervo
