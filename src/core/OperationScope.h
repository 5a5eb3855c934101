#pragma once

class QObject;

namespace tervo {

class AppContext;

// A long operation of a window: a handler that exchanges with the unit, waits or scans. Waits pump
// events, so while the handler waits the user can ask for the window, or the program, to close; a
// window deleted under its waiting handler would crash the program. While the scope lives the window
// is listed as running an operation, and the close guards (link/ServiceWindow.h) refuse a close of
// that window, and the end of the program. The scope leaves OperationBusy alone: that flag keeps the
// meaning the windows give it (it stays set while a live reading runs, between its ticks too, when
// closing is safe).
class OperationScope {
public:
    OperationScope(AppContext& ctx, const QObject* window);
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

    // True while an operation of the window runs.
    static bool RunsIn(AppContext& ctx, const QObject* window);
    // True while an operation of any window runs.
    static bool AnyRuns(AppContext& ctx);

private:
    AppContext& ctx_;
    const QObject* window_;
};

} // namespace tervo
