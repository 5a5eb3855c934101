#pragma once

class QWidget;

namespace tervo {

class AppContext;

// Registers the windows of the measured variables by their names: the picker, the X/Y/Z gases, the
// displays, the external inputs and the unit/decimal-point dialog.
void RegisterVariableWindows(AppContext& ctx);

// Lets the user pick a measured variable in the variable picker, opened by name and modal over owner
// (the registry owns it and deletes it once closed). The picker starts on current and offers "none"
// when offerNone. Returns the variable picked, or current when the user cancelled.
int PickVariable(AppContext& ctx, QWidget* owner, int current, bool offerNone);

} // namespace tervo
