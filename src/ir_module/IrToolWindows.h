#pragma once

namespace tervo {

class AppContext;

// Registers the temperature-compensation forms, the calibration curve report and the calibration
// wizards of the calibration menu in the context's window registry.
void RegisterIrToolWindows(AppContext& ctx);

} // namespace tervo
