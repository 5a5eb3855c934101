#pragma once

#include <functional>

class QObject;

namespace tervo {

class AppContext;

// A long operation of a window: a handler that exchanges with the unit, waits or scans. Waits pump
// events, so while the handler waits the user can ask for the window, or the program, to close; a
// window deleted under its waiting handler would crash the program. While the scope lives the window
// is listed as running an operation, and the close guards (link/ServiceWindow.h) refuse a close of
// that window, and the end of the program.
//
// Made with OperationScope::Busy the scope is also the window's busy bracket: on entry it sets
// OperationBusy, runs the window's enable rule and refreshes the main menus; on every exit (a
// return, an exception, or end() called early) it clears the flag unless another busy scope still
// runs or a continuous reading holds it (hold()), then runs the rule and refreshes the menus again.
// A plain scope leaves OperationBusy alone. A busy scope without a window (a sequence that knows no
// window) is only the bracket: no window is guarded.
class OperationScope {
public:
    enum BusyTag { Busy };

    OperationScope(AppContext& ctx, const QObject* window);
    OperationScope(AppContext& ctx, const QObject* window, BusyTag, std::function<void()> enableRule = {});
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

    // Ends the busy part now (the flag, the rule, the menus), before a message the user should see
    // with the window usable; the window stays listed as running its operation until the scope ends.
    void end();

    // True while an operation of the window runs.
    static bool RunsIn(AppContext& ctx, const QObject* window);
    // True while an operation of any window runs.
    static bool AnyRuns(AppContext& ctx);

    // A continuous reading of holder runs (on) or has ended (off): OperationBusy stays set between
    // its passes too, and while a window keeps it set beyond one handler. A holder that is deleted
    // holds nothing any more. The flag is set at once when on, and cleared when off and no busy scope runs
    // and nothing else holds it. Only the flag changes here; the caller refreshes what it shows.
    static void hold(AppContext& ctx, const QObject* holder, bool on);
    // True while holder holds the flag.
    static bool holds(AppContext& ctx, const QObject* holder);

private:
    void leaveBusy();

    AppContext& ctx_;
    const QObject* window_;
    bool busy_ = false;
    std::function<void()> enableRule_;
};

} // namespace tervo
