#pragma once

namespace tervo {

class AppContext;

// Registers the windows of the work modes, live results and the data logger.
void RegisterOperationWindows(AppContext& ctx);

} // namespace tervo
