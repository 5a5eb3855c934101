#pragma once

#include "link/ServiceWindow.h"


namespace tervo {

class AppContext;

// Registers the windows of the measured variables by their names: the picker, the X/Y/Z gases, the
// displays, the external inputs and the unit/decimal-point dialog.
void RegisterVariableWindows(AppContext& ctx);

// Lets the user pick a measured variable in the variable picker, opened by name and modal over owner
// (the registry owns it and deletes it once closed). The picker starts on current and offers "none"
// when offerNone. Returns the variable picked, or current when the user cancelled.
int PickVariable(AppContext& ctx, QWidget* owner, int current, bool offerNone);

// Base of the modal dialogs here that talk to the unit: a close by the user is refused while an
// operation of the dialog runs (a handler closes the dialog only after its operation has ended).
class VariableDialog : public ServiceDialog {
    Q_OBJECT
public:
    VariableDialog(AppContext& ctx, QWidget* parent);
};

} // namespace tervo
