#include "operation/OperationWindows.h"

#include "core/AppContext.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "operation/frmCycleTime.h"
#include "operation/frmDataLogger.h"

namespace tervo {

void RegisterOperationWindows(AppContext& ctx) {
    ctx.windows().add(WindowName::frmDataLogger,
                      [](AppContext& c, QWidget* parent) -> QWidget* { return new frmDataLogger(c, parent); });
    ctx.windows().add(WindowName::frmCycleTime,
                      [](AppContext& c, QWidget* parent) -> QWidget* { return new frmCycleTime(c, parent); });
}

} // namespace tervo
