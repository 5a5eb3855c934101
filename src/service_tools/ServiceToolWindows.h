#pragma once

namespace tervo {

class AppContext;

// Registers the windows of the service tools: flash memory, certification, memory dump and the
// input/output test.
void RegisterServiceToolWindows(AppContext& ctx);

} // namespace tervo
