#pragma once

#include <QApplication>
#include <QEvent>
#include <QSet>
#include <QString>

class QObject;

namespace tervo {

class AppContext;

// Whatever a unit answers is outside input, and a handler may still meet a case nobody foresaw. An
// exception that leaves an event handler would end the program, and with it the engineer's session at
// the unit. The barrier catches it where Qt delivers the event: it writes the window, the handler and
// the exception to the program's log (category "tervo.barrier"), shows one error box naming the
// window, ends the operation as failed and lets the program go on.

// What the barrier remembers of the context's run.
struct BarrierState {
    QSet<QString> reported; // "window/handler" of every fault already shown in a box
    bool showing = false;   // a box of the barrier is open (its own events may fault again)
    int caught = 0;         // exceptions caught, for the tests and the log
};

// Reports an exception that left the handler of the window: the log line always; the box the first
// time this window's handler faults, and not while another barrier box is open; then, when no other
// operation waits any more, the busy flag is cleared and the menus set again.
void ReportHandlerException(AppContext& ctx, const QString& window, const QString& handler, const QString& what);

// The window and handler of an event's receiver: the object name of the receiver's window (or of its
// nearest named ancestor) and the receiver's name with the event type ("cmdSave: MouseButtonRelease").
QString ReceiverWindowName(const QObject* receiver);
QString ReceiverHandlerName(const QObject* receiver, QEvent::Type type);
QString EventTypeName(QEvent::Type type);

// The program's application object: every event goes through the barrier once a context is set.
// Without a context (before main made it, or after it went) events are delivered as by QApplication.
class ProgramApplication : public QApplication {
public:
    ProgramApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The context whose windows the barrier reports to; null stops reporting.
    void setContext(AppContext* ctx) { ctx_ = ctx; }
    AppContext* context() const { return ctx_; }
    // The running application object, or null when the application is not a ProgramApplication.
    static ProgramApplication* instance();

private:
    AppContext* ctx_ = nullptr;
};

// Sets the context of the running ProgramApplication for the life of the scope (the program's main
// and tests that run windows against a context of their own).
class BarrierScope {
public:
    explicit BarrierScope(AppContext& ctx);
    ~BarrierScope();
    BarrierScope(const BarrierScope&) = delete;
    BarrierScope& operator=(const BarrierScope&) = delete;

private:
    AppContext* previous_ = nullptr;
};

// End of a procedure's error trap. The caller catches the run-time error of its procedure and
// passes its text here (an empty text: no error is pending). Unless keep is set, the error is
// logged at debug level with the procedure's name and cleared, so the procedure ends quietly;
// with keep the text stays for the caller to pass on.
void HandleProcError(const QString& procName, QString& pendingError, bool keep = false);

} // namespace tervo
