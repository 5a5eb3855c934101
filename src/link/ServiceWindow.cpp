#include "link/ServiceWindow.h"

#include "core/AppContext.h"
#include "core/AppHooks.h"
#include "core/CoreState.h"
#include "link/Connect.h"
#include "link/LinkState.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

namespace tervo {

namespace {

// The main window's answer timer counts the ticks of a running exchange; a window that set it for
// its live reading leaves it running, so it is stopped when the window closes.
void StopAnswerTimer() {
    if (QWidget* main = FindMainWindow())
        if (auto* timer = main->findChild<QTimer*>(QStringLiteral("Timer1"), Qt::FindDirectChildrenOnly))
            timer->stop();
}

} // namespace

QWidget* FindMainWindow() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (w->objectName() == QLatin1String("MDIGlowne"))
            return w;
    return nullptr;
}

void EndServiceWindow(AppContext& ctx, bool refresh) {
    ctx.get<CoreState>().OperationBusy = false;
    ctx.get<ServiceWindowState>().RecordingOn = false;
    StopAnswerTimer();

    LinkState& ls = ctx.get<LinkState>();
    ls.CurrentSlot = 0;
    UpdateFrameAddress(ctx);
    ls.DeviceTypeCode = ls.UnitTable[ls.DeviceNumber % LinkState::DeviceCount][0][0];

    const AppHooks& hooks = ctx.get<AppHooks>();
    if (refresh) {
        CallHook(hooks.UpdateMainMenus);
        CallHook(hooks.UpdateStatusBar, false);
    }
    CallHook(hooks.CheckBlockAvaliable);
}

ServiceWindow::ServiceWindow(AppContext& ctx, QWidget* parent, OnClose onClose)
    : QWidget(parent), ctx_(ctx), onClose_(onClose) {
    setWindowFlag(Qt::Window);
}

bool ServiceWindow::CloseByProgram() {
    closingByProgram_ = true;
    const bool closed = close();
    closingByProgram_ = false;
    return closed;
}

bool ServiceWindow::Unload(bool) {
    return true;
}

void ServiceWindow::closeEvent(QCloseEvent* event) {
    if (!Unload(closingByProgram_)) {
        event->ignore();
        return;
    }
    if (onClose_ == OnClose::EndServiceWindow)
        EndServiceWindow(ctx_, true);
    event->accept();
}

} // namespace tervo
