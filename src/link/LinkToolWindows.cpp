/*
 * Registers a factory for each of the link's tool windows under its window name. The factories
 * capture nothing: a window is built with the context and parent passed at that call, not with the
 * context used for registering.
 */
#include "link/LinkToolWindows.h"

#include "core/AppContext.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/frmDebugRX.h"
#include "link/frmDebugTX.h"
#include "link/frmProtocols.h"

namespace tervo {

void RegisterLinkToolWindows(AppContext& ctx) {
    WindowRegistry& windows = ctx.windows();
    windows.add(WindowName::frmProtocols,
                [](AppContext& c, QWidget* parent) { return new frmProtocols(c, parent); });
    windows.add(WindowName::frmDebugRX,
                [](AppContext& c, QWidget* parent) { return new frmDebugRX(c, parent); });
    windows.add(WindowName::frmDebugTX,
                [](AppContext& c, QWidget* parent) { return new frmDebugTX(c, parent); });
}

} // namespace tervo
