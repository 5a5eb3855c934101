#pragma once

#include <QIcon>
#include <QString>

namespace tervo {

// The picture of a main window toolbar button ("refresh", "port", "settings", "results",
// "flashcard", "display", "scheduler", "analogue", "relay"), drawn by the program; a null icon for a
// key it does not know.
//
// Drawn rather than taken from the style: the style looks each picture up in the desktop's icon
// theme, and the first lookup reads the theme's whole index, which on a machine without a desktop
// costs more than the rest of the toolbar and delays the main window's first paint.
QIcon ToolbarPicture(const QString& key);

} // namespace tervo
