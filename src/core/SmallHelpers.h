#pragma once

namespace tervo {

class AppContext;

// Warning box "Not implemented yet" without a title, for functions the program does not offer.
void ShowNotImplemented(AppContext& ctx);

} // namespace tervo
