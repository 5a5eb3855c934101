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
    // Whether the main window stays usable while the operation runs. A window shown modeless keeps
    // it disabled (MainWindowDisabled), so that no exchange of the main window starts inside one of
    // its own and fails; it is enabled again when the last such operation has ended.
    enum MainWindow { MainWindowFree, MainWindowDisabled };

    OperationScope(AppContext& ctx, const QObject* window, MainWindow mainWindow = MainWindowFree);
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

    // Sets OperationBusy for a step whose window ends it later (a settings reader at the window's
    // opening, a pass of a reading the window started): the rule runs and the menus are refreshed as
    // on entry to a busy scope. Nothing holds the flag; it is cleared the next time a busy scope or a
    // hold ends and nothing else keeps it.
    static void raise(AppContext& ctx, const std::function<void()>& enableRule = {});
    // Clears a raised flag: OperationBusy stays set only while a busy scope runs or something holds it.
    // Only the flag changes here.
    static void settle(AppContext& ctx);
    // settle() after a window started or stopped its reading, or paused it for a dialog: then the
    // window's enable rule runs and the main menus are refreshed, as at the end of a busy scope.
    static void settle(AppContext& ctx, const std::function<void()>& enableRule);

    // A handler died with an exception and nothing waits in any window: the holds it left go, and
    // OperationBusy stays set only while a busy scope still runs. The menus are refreshed when the
    // flag went down.
    static void releaseAfterFailure(AppContext& ctx);

private:
    void leaveBusy();

    AppContext& ctx_;
    const QObject* window_;
    bool busy_ = false;
    bool mainWindowDisabled_ = false;
    std::function<void()> enableRule_;
};

} // namespace tervo
