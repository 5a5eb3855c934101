/*
 * Prepares the program for opening a window and chooses its show style from the frame monitor's
 * flag.
 */
#include "ServiceWindowSteps.h"

#include "core/AppContext.h"
#include "core/AppHooks.h"
#include "link/Connect.h"
#include "link/LinkState.h"

namespace tervo {

void RecomputeFrameAddress(AppContext& ctx) {
    UpdateFrameAddress(ctx);
}

void BeginServiceWindow(AppContext& ctx) {
    RecomputeFrameAddress(ctx);
    // The hook may be unset; then only the frame address is refreshed.
    if (auto& menus = ctx.get<AppHooks>().UpdateMainMenus) {
        menus();
    }
}

ShowStyle GetShowStyle(AppContext& ctx) {
    return ctx.get<LinkState>().FrameLogOn ? ShowStyle::Modeless : ShowStyle::Modal;
}

} // namespace tervo
