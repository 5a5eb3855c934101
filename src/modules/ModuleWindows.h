#pragma once

namespace tervo {

class AppContext;

// Registers the central unit's channel window, its dialogs and the serial-number dialog in the
// context's window registry.
void RegisterModuleWindows(AppContext& ctx);

} // namespace tervo
