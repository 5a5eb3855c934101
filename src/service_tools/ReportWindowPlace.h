#pragma once

#include "core/StoredTwips.h"

#include <QString>

class QWidget;

namespace tervo {

class AppContext;

// The place of a report window in its INI section: "form_left", "form_top", "form_height",
// "form_width" (twips, the size with the window's frame) and "form_state" (0 normal, 1 minimised,
// 2 maximised). A value that is not a number counts as its default.
struct WindowPlaceDefaults {
    int left = 2000;
    int top = 2000;
    int height = 6000;
    int width = 10000;
};

// Twips the window frame and title bar add to the inside of a window.
inline constexpr int WindowFrameWidthTw = 120;
inline constexpr int WindowFrameHeightTw = 450;

// Reads the place into `place` and applies it (sizes below the minimum grow to it).
void LoadWindowPlace(AppContext& ctx, QWidget* window, const QString& section,
                     const WindowPlaceDefaults& defaults, int minWidthTw, int minHeightTw,
                     StoredPlace& place);
// Writes the state; the position and size only while the window is in its normal state, so that a
// window closed maximised keeps its last normal place. What the window shows as LoadWindowPlace left
// it is written back as `place` holds it.
void SaveWindowPlace(AppContext& ctx, const QWidget* window, const QString& section,
                     const StoredPlace& place);

// An INI value read as a whole number, the default when it is not a number.
int ReadIniNumber(AppContext& ctx, const QString& section, const QString& key, int defaultValue);

} // namespace tervo
