#pragma once

#include "core/WindowRegistry.h"

namespace tervo {

class AppContext;

// The main window's housekeeping around the windows it opens. The service-window dispatcher keeps
// the full set (with EndServiceWindow); these are the two steps the menus need.

// Recomputes the frame address of the current device and slot.
void RecomputeFrameAddress(AppContext& ctx);

// Run before a service, settings or tool window opens: the frame address, then the menus.
void BeginServiceWindow(AppContext& ctx);

// How a service window is shown: modal, or modeless while the frame monitor is open.
ShowStyle GetShowStyle(AppContext& ctx);

} // namespace tervo
