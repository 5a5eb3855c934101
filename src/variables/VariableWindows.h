#pragma once

namespace tervo {

class AppContext;

// Registers the windows of the measured variables by their names: the picker, the X/Y/Z gases, the
// displays, the external inputs and the unit/decimal-point dialog.
void RegisterVariableWindows(AppContext& ctx);

} // namespace tervo
