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

void LoadWindowPlace(AppContext& ctx, QWidget* window, const QString& section, const WindowPlaceDefaults& defaults,
                     int minWidthTw, int minHeightTw) {
    const int left = ReadIniNumber(ctx, section, QStringLiteral("form_left"), defaults.left);
    const int top = ReadIniNumber(ctx, section, QStringLiteral("form_top"), defaults.top);
    const int height = std::max(ReadIniNumber(ctx, section, QStringLiteral("form_height"), defaults.height), minHeightTw);
    const int width = std::max(ReadIniNumber(ctx, section, QStringLiteral("form_width"), defaults.width), minWidthTw);
    const int state = ReadIniNumber(ctx, section, QStringLiteral("form_state"), 0);
    window->move(Twips(left), Twips(top));
    window->resize(std::max(Twips(width - WindowFrameWidthTw), window->minimumWidth()),
                   std::max(Twips(height - WindowFrameHeightTw), window->minimumHeight()));
    if (state == 2)
        window->setWindowState(Qt::WindowMaximized);
    else if (state == 1)
        window->setWindowState(Qt::WindowMinimized);
}

void SaveWindowPlace(AppContext& ctx, const QWidget* window, const QString& section) {
    const Qt::WindowStates s = window->windowState();
    const int state = s.testFlag(Qt::WindowMinimized) ? 1 : s.testFlag(Qt::WindowMaximized) ? 2 : 0;
    SaveIni(ctx, section, QStringLiteral("form_state"), QString::number(state));
    if (state != 0)
        return;
    const QRect g = window->geometry();
    SaveIni(ctx, section, QStringLiteral("form_left"), QString::number(g.x() * 15));
    SaveIni(ctx, section, QStringLiteral("form_top"), QString::number(g.y() * 15));
    SaveIni(ctx, section, QStringLiteral("form_height"), QString::number(g.height() * 15 + WindowFrameHeightTw));
    SaveIni(ctx, section, QStringLiteral("form_width"), QString::number(g.width() * 15 + WindowFrameWidthTw));
}

} // namespace tervo
