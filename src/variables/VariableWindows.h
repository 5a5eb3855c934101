#pragma once

#include "link/ServiceWindow.h"


namespace tervo {

class AppContext;

// Registers the windows of the measured variables by their names: the picker, the X/Y/Z gases, the
// displays, the external inputs and the unit/decimal-point dialog.
void RegisterVariableWindows(AppContext& ctx);

// Base of the modal dialogs here that talk to the unit: a close by the user is refused while an
// operation of the dialog runs (a handler closes the dialog only after its operation has ended).
class VariableDialog : public ServiceDialog {
    Q_OBJECT
public:
    VariableDialog(AppContext& ctx, QWidget* parent);
};

} // namespace tervo
