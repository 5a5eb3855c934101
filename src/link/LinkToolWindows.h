#pragma once

namespace tervo {

class AppContext;

// Adds the link's service tools to the window registry: the network scan window "frmProtocols", the
// frame monitor "frmDebugRX" and the manual frame sender "frmDebugTX".
void RegisterLinkToolWindows(AppContext& ctx);

} // namespace tervo
