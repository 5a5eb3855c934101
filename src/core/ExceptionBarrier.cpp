/*
 * Catches exceptions where Qt delivers an event and turns them into a log line and at most one box
 * for each window and handler. notify() works out the names and passes them to
 * ReportHandlerException(), which keeps its memory in the context's BarrierState. BarrierScope
 * decides which context is reported to; while none is set, exceptions pass through.
 * HandleProcError() stands apart and deals with errors already held as text.
 */
#include "ExceptionBarrier.h"

#include "AppContext.h"
#include "OperationScope.h"
#include "Ui.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QPointer>
#include <QWidget>

#include <exception>

namespace tervo {

namespace {

Q_LOGGING_CATEGORY(lcBarrier, "tervo.barrier")
Q_LOGGING_CATEGORY(lcProcError, "tervo.procerror")

} // namespace

QString EventTypeName(QEvent::Type type) {
    // valueToKey() gives null for a value without an enumerator, such as an application's own
    // event type; 1001 is then shown as "1001".
    const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return name != nullptr ? QString::fromLatin1(name) : QString::number(static_cast<int>(type));
}

QString ReceiverWindowName(const QObject* receiver) {
    const QObject* o = receiver;
    if (const auto* w = qobject_cast<const QWidget*>(receiver))
        o = w->window();
    // A timer or another helper object: the nearest widget among its owners names the window.
    while (o != nullptr && !o->isWidgetType())
        o = o->parent();
    // The climb from a helper object may have stopped at a child widget, so its window is looked
    // up here as well.
    if (const auto* w = qobject_cast<const QWidget*>(o))
        o = w->window();
    // A window without a name takes that of its nearest named owner; when there is none, the
    // receiver's class name is used.
    for (const QObject* p = o; p != nullptr; p = p->parent()) {
        if (!p->objectName().isEmpty())
            return p->objectName();
    }
    return receiver != nullptr ? QString::fromLatin1(receiver->metaObject()->className()) : QString();
}

QString ReceiverHandlerName(const QObject* receiver, QEvent::Type type) {
    QString name = receiver != nullptr ? receiver->objectName() : QString();
    if (name.isEmpty() && receiver != nullptr)
        name = QString::fromLatin1(receiver->metaObject()->className());
    return name + QStringLiteral(": ") + EventTypeName(type);
}

void ReportHandlerException(AppContext& ctx, const QString& window, const QString& handler, const QString& what) {
    BarrierState& b = ctx.get<BarrierState>();
    ++b.caught;
    qCCritical(lcBarrier).noquote() << "exception in window" << window << "handler" << handler << ":" << what;

    // The operation of the window has ended: its scope unwound with the exception. When nothing else
    // waits, the busy flag the handler may have left set is cleared, so the program is usable again.
    OperationScope::releaseAfterFailure(ctx);

    const QString key = window + u'/' + handler;
    // A fault met while another box is open is not added to reported, so it can still get its own
    // box the next time it occurs.
    if (b.showing || b.reported.contains(key))
        return;
    b.reported.insert(key);
    b.showing = true;
    // The three texts are filled in by one call, so a "%1" inside the exception's text is not
    // taken for a placeholder.
    const QString text = ctx.text(QStringLiteral("TxtMsg_Barrier")).arg(window, handler, what);
    ctx.ui().messageWithKeys(QStringLiteral("TxtMsg_Barrier"), text, {}, window, MsgButtons::Ok, MsgIcon::Critical);
    b.showing = false;
}

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(argc, argv) {}

ProgramApplication* ProgramApplication::instance() {
    return dynamic_cast<ProgramApplication*>(QCoreApplication::instance());
}

bool ProgramApplication::notify(QObject* receiver, QEvent* event) {
    if (ctx_ == nullptr)
        return QApplication::notify(receiver, event);
    // The handler may delete the receiver, and the event with it, before it throws.
    const QPointer<QObject> guard(receiver);
    const QEvent::Type type = event->type();
    QString what;
    // A handler that runs its own event loop comes back through here for each inner event, so an
    // inner fault is caught at the innermost level and the outer handler goes on.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        what = QString::fromLocal8Bit(e.what());
    } catch (...) {
        what = QStringLiteral("unknown exception");
    }
    // Reporting waits until the catch block is left; by then only the copied text is needed, not
    // the exception object.
    const QString window = guard.isNull() ? QStringLiteral("(closed window)") : ReceiverWindowName(guard.data());
    const QString handler = guard.isNull() ? EventTypeName(type) : ReceiverHandlerName(guard.data(), type);
    ReportHandlerException(*ctx_, window, handler, what);
    return false;
}

BarrierScope::BarrierScope(AppContext& ctx) {
    if (ProgramApplication* app = ProgramApplication::instance()) {
        previous_ = app->context();
        app->setContext(&ctx);
    }
}

BarrierScope::~BarrierScope() {
    // The application is looked up again because it may have gone since the constructor ran;
    // nested scopes restore their contexts in reverse order.
    if (ProgramApplication* app = ProgramApplication::instance())
        app->setContext(previous_);
}

void HandleProcError(const QString& procName, QString& pendingError, bool keep) {
    if (pendingError.isEmpty() || keep) {
        return;
    }
    qCDebug(lcProcError).noquote() << procName << "failed:" << pendingError;
    pendingError.clear();
}

} // namespace tervo
