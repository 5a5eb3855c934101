#pragma once

class QWidget;

namespace tervo {

class AppContext;

// Run when a window is destroyed: its text boxes report a lost focus while they go, and the window's
// handlers must not run then.
void DetachTextBoxes(QWidget* window);

// Registers the output and relay settings windows by their names.
void RegisterOutputWindows(AppContext& ctx);

} // namespace tervo
