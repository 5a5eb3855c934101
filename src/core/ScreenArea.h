#pragma once

#include <QSize>

namespace tervo {

// The room windows have on the screen, as a test states it (ctx.get<ScreenArea>()). Empty: the
// room of the screen a window opens on, or no limit when message boxes are scripted (tests that
// state no screen).
struct ScreenArea {
    QSize stated;
};

} // namespace tervo
