#include "OperationScope.h"

#include "AppContext.h"
#include "AppNotifier.h"
#include "CoreState.h"
#include "MainWindowSeams.h"
#include "WindowRegistry.h"

#include <QList>
#include <QPointer>

#include <algorithm>

namespace tervo {

namespace {

// Who keeps OperationBusy set: the busy scopes running now and the continuous readings. A reading
// whose object is gone holds nothing any more.
struct BusyHolders {
    int busyScopes = 0;
    // The operations running now that keep the main window disabled.
    int mainWindowHolds = 0;
    QList<QPointer<QObject>> readings;
};

void UpdateBusyFlag(AppContext& ctx) {
    BusyHolders& h = ctx.get<BusyHolders>();
    h.readings.removeAll(nullptr);
    ctx.get<CoreState>().OperationBusy = h.busyScopes > 0 || !h.readings.isEmpty();
}

} // namespace

OperationScope::OperationScope(AppContext& ctx, const QObject* window, MainWindow mainWindow)
    : ctx_(ctx), window_(window), mainWindowDisabled_(mainWindow == MainWindowDisabled) {
    if (window_ != nullptr) {
        CoreState& core = ctx.get<CoreState>();
        core.OperationWindows.append({window, ++core.OperationSerial});
    }
    if (mainWindowDisabled_ && ctx.get<BusyHolders>().mainWindowHolds++ == 0)
        ctx.mainWindow().EnableMainWindow(false);
}

OperationScope::OperationScope(AppContext& ctx, const QObject* window, BusyTag, std::function<void()> enableRule)
    : OperationScope(ctx, window) {
    enableRule_ = std::move(enableRule);
    busy_ = true;
    ++ctx.get<BusyHolders>().busyScopes;
    ctx.get<CoreState>().OperationBusy = true;
    if (enableRule_)
        enableRule_();
    emit ctx.notifier().UpdateMainMenus();
}

OperationScope::~OperationScope() {
    leaveBusy();
    if (mainWindowDisabled_ && --ctx_.get<BusyHolders>().mainWindowHolds == 0)
        ctx_.mainWindow().EnableMainWindow(true);
    if (window_ == nullptr)
        return;
    // Scopes end innermost first: the latest entry of this window is this scope's.
    QList<CoreState::RunningOperation>& running = ctx_.get<CoreState>().OperationWindows;
    for (qsizetype i = running.size() - 1; i >= 0; --i) {
        if (running.at(i).window == window_) {
            running.removeAt(i);
            break;
        }
    }
    // A window closed while this operation ran goes once its last operation has ended.
    if (!RunsIn(ctx_, window_))
        ctx_.windows().operationEnded(window_);
}

void OperationScope::end() {
    leaveBusy();
}

void OperationScope::leaveBusy() {
    if (!busy_)
        return;
    busy_ = false;
    --ctx_.get<BusyHolders>().busyScopes;
    UpdateBusyFlag(ctx_);
    if (enableRule_)
        enableRule_();
    emit ctx_.notifier().UpdateMainMenus();
}

bool OperationScope::RunsIn(AppContext& ctx, const QObject* window) {
    const QList<CoreState::RunningOperation>& running = ctx.get<CoreState>().OperationWindows;
    return std::any_of(running.begin(), running.end(),
                       [window](const CoreState::RunningOperation& r) { return r.window == window; });
}

bool OperationScope::AnyRuns(AppContext& ctx) {
    return !ctx.get<CoreState>().OperationWindows.isEmpty();
}

void OperationScope::hold(AppContext& ctx, const QObject* holder, bool on) {
    QList<QPointer<QObject>>& readings = ctx.get<BusyHolders>().readings;
    // The list only compares and watches the holder; it never changes it.
    QObject* key = const_cast<QObject*>(holder);
    // Ending a reading that held nothing leaves the flag to its owners.
    if (!on && !readings.contains(key))
        return;
    readings.removeAll(key);
    if (on)
        readings.append(key);
    UpdateBusyFlag(ctx);
}

void OperationScope::raise(AppContext& ctx, const std::function<void()>& enableRule) {
    ctx.get<CoreState>().OperationBusy = true;
    if (enableRule)
        enableRule();
    emit ctx.notifier().UpdateMainMenus();
}

void OperationScope::settle(AppContext& ctx) {
    UpdateBusyFlag(ctx);
}

void OperationScope::settle(AppContext& ctx, const std::function<void()>& enableRule) {
    settle(ctx);
    if (enableRule)
        enableRule();
    emit ctx.notifier().UpdateMainMenus();
}

void OperationScope::releaseAfterFailure(AppContext& ctx) {
    if (AnyRuns(ctx))
        return;
    const bool was = ctx.get<CoreState>().OperationBusy;
    ctx.get<BusyHolders>().readings.clear();
    settle(ctx);
    if (was && !ctx.get<CoreState>().OperationBusy)
        emit ctx.notifier().UpdateMainMenus();
}

bool OperationScope::holds(AppContext& ctx, const QObject* holder) {
    return ctx.get<BusyHolders>().readings.contains(const_cast<QObject*>(holder));
}

} // namespace tervo
