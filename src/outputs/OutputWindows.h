#pragma once

namespace tervo {

class AppContext;

// Registers the output and relay settings windows by their names.
void RegisterOutputWindows(AppContext& ctx);

} // namespace tervo
