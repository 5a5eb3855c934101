#include "link/ServiceWindow.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "link/Connect.h"
#include "link/LinkState.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace tervo {

namespace {

void TellBusy(AppContext& ctx) {
    ctx.ui().messageKey(QStringLiteral("Txt_BusyClose"), MsgButtons::Ok, MsgIcon::Information);
}

} // namespace

Unit SharedUnitOf(AppContext& ctx) {
    return SharedUnit(ctx.get<LinkState>());
}

bool RefuseCloseWhileBusy(AppContext& ctx, const QObject* window) {
    if (!OperationScope::RunsIn(ctx, window))
        return false;
    TellBusy(ctx);
    return true;
}

bool RefuseQuitWhileBusy(AppContext& ctx) {
    if (!ctx.get<LinkState>().ExchangeBusy && !OperationScope::AnyRuns(ctx))
        return false;
    TellBusy(ctx);
    return true;
}

void EndProgram(AppContext& ctx) {
    // Called from the main window's close handler: the windows go from sight now and are deleted
    // once that handler has returned.
    ctx.windows().closeAll();
    QCoreApplication::quit();
}

void SetLiveReading(AppContext& ctx, const QObject* window, bool on) {
    ServiceWindowState& s = ctx.get<ServiceWindowState>();
    std::erase_if(s.LiveReaders, [window](const QPointer<const QObject>& w) { return w.isNull() || w == window; });
    if (on)
        s.LiveReaders.emplace_back(window);
    s.ContinuousReading = !s.LiveReaders.empty();
}

void EndServiceWindow(AppContext& caller, bool refresh) {
    // The main window's housekeeping: it moves and reads the link's current unit, whichever window's
    // close runs it.
    AppContext& ctx = caller.program();
    ctx.get<CoreState>().OperationBusy = false;
    ctx.get<ServiceWindowState>().RecordingOn = false;
    // A window that ran a live reading on the main window's answer timer leaves it running.
    ctx.mainWindow().StopAnswerTimer();

    LinkState& ls = ctx.get<LinkState>();
    ls.CurrentSlot = 0;
    UpdateFrameAddress(ctx);
    ls.DeviceTypeCode = ls.UnitTable[ls.DeviceNumber % LinkState::DeviceCount][0][0];

    AppNotifier& notifier = ctx.notifier();
    if (refresh) {
        emit notifier.UpdateMainMenus();
        emit notifier.UpdateStatusBar(false);
    }
    emit notifier.RebuildVariableTable();
}

ServiceWindow::ServiceWindow(AppContext& ctx, QWidget* parent, OnClose onClose)
    : KitWindow<QWidget>(ctx, parent), onClose_(onClose) {
    setWindowFlag(Qt::Window);
}

void ServiceWindow::closeEvent(QCloseEvent* event) {
    if (!MayClose()) {
        event->ignore();
        return;
    }
    if (onClose_ == OnClose::EndServiceWindow)
        EndServiceWindow(ctx_, true);
    event->accept();
    Closed();
}

ServiceDialog::ServiceDialog(AppContext& ctx, QWidget* parent) : KitWindow<QDialog>(ctx, parent) {}

void ServiceDialog::setVisible(bool visible) {
    // Before QDialog shows itself: it would make the first of its push buttons the default.
    if (visible)
        NoImplicitDefaultButton(this);
    KitWindow<QDialog>::setVisible(visible);
}

void ServiceDialog::done(int result) {
    if (!MayClose())
        return;
    QDialog::done(result);
    Closed();
}

ServiceMainWindow::ServiceMainWindow(AppContext& ctx, QWidget* parent)
    : KitWindow<QMainWindow>(ctx, parent, CloseRule::EndsProgram) {}

void ServiceMainWindow::closeEvent(QCloseEvent* event) {
    if (!MayClose()) {
        event->ignore();
        return;
    }
    event->accept();
    Closed();
}

} // namespace tervo
