// The main window's steps before it opens a service, settings or tool window (ServiceWindow.h).
#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "link/Connect.h"
#include "link/LinkState.h"
#include "link/ServiceWindow.h"

namespace tervo {

void BeginServiceWindow(AppContext& ctx) {
    UpdateFrameAddress(ctx);
    emit ctx.notifier().UpdateMainMenus();
}

ShowStyle GetShowStyle(AppContext& ctx) {
    return ctx.get<LinkState>().FrameLogOn ? ShowStyle::Modeless : ShowStyle::Modal;
}

} // namespace tervo
