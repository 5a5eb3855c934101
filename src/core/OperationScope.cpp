#include "OperationScope.h"

#include "AppContext.h"
#include "CoreState.h"

namespace tervo {

OperationScope::OperationScope(AppContext& ctx, const QObject* window)
    : ctx_(ctx), window_(window), savedBusy_(ctx.get<CoreState>().OperationBusy) {
    CoreState& core = ctx.get<CoreState>();
    core.OperationBusy = true;
    core.OperationWindows.append(window);
}

OperationScope::~OperationScope() {
    CoreState& core = ctx_.get<CoreState>();
    core.OperationWindows.removeOne(window_);
    core.OperationBusy = savedBusy_;
}

bool OperationScope::RunsIn(AppContext& ctx, const QObject* window) {
    return ctx.get<CoreState>().OperationWindows.contains(window);
}

bool OperationScope::AnyRuns(AppContext& ctx) {
    const CoreState& core = ctx.get<CoreState>();
    return core.OperationBusy || !core.OperationWindows.isEmpty();
}

} // namespace tervo
