#pragma once

namespace tervo {

class AppContext;

// Registers the infrared service windows in the context's window registry.
void RegisterIrServiceWindows(AppContext& ctx);

} // namespace tervo
