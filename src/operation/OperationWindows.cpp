/*
 * Hands the context's window registry one factory for each window name. Registering builds no
 * window: a lambda reaches its `new` only when it is called, and it then uses the context and the
 * parent given in that call.
 */
#include "operation/OperationWindows.h"

#include "core/AppContext.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "operation/frmCycleTime.h"
#include "operation/frmCycleTimeS.h"
#include "operation/frmDataLogger.h"
#include "operation/frmResults.h"
#include "operation/frmResultsService.h"
#include "operation/frmResultsTab.h"

namespace tervo {

// The lambdas capture nothing, so none of them holds on to `ctx` after this function returns. A
// further window needs its include, its WindowName entry and one more add() here.
void RegisterOperationWindows(AppContext& ctx) {
    ctx.windows().add(WindowName::frmDataLogger,
                      [](AppContext& c, QWidget* parent) -> QWidget* { return new frmDataLogger(c, parent); });
    ctx.windows().add(WindowName::frmCycleTime,
                      [](AppContext& c, QWidget* parent) -> QWidget* { return new frmCycleTime(c, parent); });
    ctx.windows().add(WindowName::frmResults,
                      [](AppContext& c, QWidget* parent) -> QWidget* { return new frmResults(c, parent); });
    ctx.windows().add(WindowName::frmCycleTimeS,
                      [](AppContext& c, QWidget* parent) -> QWidget* { return new frmCycleTimeS(c, parent); });
    ctx.windows().add(WindowName::frmResultsTab,
                      [](AppContext& c, QWidget* parent) -> QWidget* { return new frmResultsTab(c, parent); });
    ctx.windows().add(WindowName::frmResultsService,
                      [](AppContext& c, QWidget* parent) -> QWidget* { return new frmResultsService(c, parent); });
}

} // namespace tervo
