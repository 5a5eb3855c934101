/*
 * Restores a report window's position, size and state from its INI section and writes them back.
 * Loading fills the caller's StoredPlace and saving takes the same object, so the values read
 * survive until the window closes. Sizes are stored with the frame but applied without it, so both
 * directions convert.
 */
#include "service_tools/ReportWindowPlace.h"

#include "core/IniFiles.h"
#include "core/WindowKit.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tervo {

int ReadIniNumber(AppContext& ctx, const QString& section, const QString& key, int defaultValue) {
    bool ok = false;
    const double v = ReadIni(ctx, section, key, QString::number(defaultValue)).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::abs(v) > 1e7)
        return defaultValue;
    return static_cast<int>(std::lround(v));
}

void LoadWindowPlace(AppContext& ctx, QWidget* window, const QString& section,
                     const WindowPlaceDefaults& defaults, int minWidthTw, int minHeightTw,
                     StoredPlace& place) {
    place.left = StoredTwips(ReadIniNumber(ctx, section, QStringLiteral("form_left"), defaults.left));
    place.top = StoredTwips(ReadIniNumber(ctx, section, QStringLiteral("form_top"), defaults.top));
    const int height = ReadIniNumber(ctx, section, QStringLiteral("form_height"), defaults.height);
    const int width = ReadIniNumber(ctx, section, QStringLiteral("form_width"), defaults.width);
    // The minimum is one of the outer size, so it is applied before the frame comes off: 6000
    // leaves 6000 - 450 = 5550 twips inside. The widget's own minimum is a second floor.
    place.height = StoredTwips(height, std::max(Twips(std::max(height, minHeightTw) - WindowFrameHeightTw),
                                                window->minimumHeight()));
    place.width = StoredTwips(
        width, std::max(Twips(std::max(width, minWidthTw) - WindowFrameWidthTw), window->minimumWidth()));
    const int state = ReadIniNumber(ctx, section, QStringLiteral("form_state"), 0);
    window->move(place.left.pixels(), place.top.pixels());
    window->resize(place.width.pixels(), place.height.pixels());
    // Comes after move() and resize(), so the window has a normal place to return to.
    if (state == 2)
        window->setWindowState(Qt::WindowMaximized);
    else if (state == 1)
        window->setWindowState(Qt::WindowMinimized);
}

void SaveWindowPlace(AppContext& ctx, const QWidget* window, const QString& section,
                     const StoredPlace& place) {
    const Qt::WindowStates s = window->windowState();
    // Both flags can be set at once; a maximised window that was then minimised is stored as 1.
    const int state = s.testFlag(Qt::WindowMinimized) ? 1 : s.testFlag(Qt::WindowMaximized) ? 2 : 0;
    SaveIni(ctx, section, QStringLiteral("form_state"), QString::number(state));
    if (state != 0)
        return;
    // The place is that of the frame, as move() takes it; the size is that of the inside.
    const int width = window->width();
    const int height = window->height();
    SaveIni(ctx, section, QStringLiteral("form_left"), QString::number(place.left.store(window->x())));
    SaveIni(ctx, section, QStringLiteral("form_top"), QString::number(place.top.store(window->y())));
    // Undoes the conversion of loading: 370 pixels inside give 370 * 15 + 450 = 6000 twips.
    SaveIni(ctx, section, QStringLiteral("form_height"),
            QString::number(place.height.store(height, height * 15 + WindowFrameHeightTw)));
    SaveIni(ctx, section, QStringLiteral("form_width"),
            QString::number(place.width.store(width, width * 15 + WindowFrameWidthTw)));
}

} // namespace tervo
