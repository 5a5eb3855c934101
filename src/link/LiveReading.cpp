#include "link/LiveReading.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/ExceptionBarrier.h"
#include "core/OperationScope.h"
#include "link/LinkState.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

#include <exception>

namespace tervo {

LiveReading::LiveReading(AppContext& ctx, QWidget* window, int intervalMs, std::function<void()> reading,
                         BusyFlag busy)
    : QObject(window), ctx_(ctx), busy_(busy), reading_(std::move(reading)) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!readNow())
            emit tickSkipped();
    });
    if (window != nullptr)
        window->installEventFilter(this);
}

LiveReading::~LiveReading() {
    // A reading that no longer runs leaves the context alone (it may be gone already).
    if (running() || inReading_)
        hold(false);
}

void LiveReading::hold(bool on) {
    if (busy_ == BusyFlag::Hold)
        OperationScope::hold(ctx_, this, on);
}

void LiveReading::start() {
    hold(true);
    if (!timer_.isActive())
        timer_.start();
}

void LiveReading::stop() {
    if (!running())
        return;
    timer_.stop();
    hold(false);
}

bool LiveReading::readNow() {
    if (inReading_ || ctx_.get<LinkState>().ExchangeBusy)
        return false;
    hold(true);
    // The reading waits for answers and lets events through: its window may close and delete this
    // object meanwhile (the destructor then clears the flag), so it runs from a copy.
    QPointer<LiveReading> self(this);
    const std::function<void()> reading = reading_;
    inReading_ = true;
    bool threw = false;
    QString error;
    try {
        // The window refuses to be closed by the user while the reading waits (link/ServiceWindow.h).
        const OperationScope operation(ctx_, parent());
        reading();
    } catch (const std::exception& e) {
        threw = true;
        error = QString::fromUtf8(e.what());
    } catch (...) {
        threw = true;
    }
    if (!self)
        return true;
    inReading_ = false;
    if (threw)
        stop();
    if (!running())
        hold(false);
    if (threw) {
        // Told like any exception that leaves a handler: logged and shown once, naming the window.
        ReportHandlerException(ctx_, ReceiverWindowName(parent()), QStringLiteral("live reading"),
                               error.isEmpty() ? QStringLiteral("unknown exception") : error);
        emit failed(error);
    }
    // The actions asked for while the tick waited run now, each as its own handler would.
    while (self && !inReading_ && !afterTick_.isEmpty()) {
        const std::function<void()> action = afterTick_.takeFirst();
        action();
    }
    return true;
}

void LiveReading::afterTick(std::function<void()> action) {
    if (inReading_) {
        afterTick_.append(std::move(action));
        return;
    }
    action();
}

void LiveReading::clickAfterTick(QAbstractButton* button, std::function<void()> handler) {
    connect(button, &QAbstractButton::clicked, this, [this, handler = std::move(handler)] { afterTick(handler); });
}

bool LiveReading::eventFilter(QObject* watched, QEvent* event) {
    // A window that closes is hidden by the program; a window minimised is hidden by the system and
    // keeps reading.
    if (watched == parent() && event->type() == QEvent::Hide && !event->spontaneous())
        stop();
    return QObject::eventFilter(watched, event);
}

LiveReadingPause::LiveReadingPause(LiveReading& reading)
    : reading_(&reading), wasRunning_(reading.running()) {
    reading.stop();
}

LiveReadingPause::~LiveReadingPause() {
    if (reading_ && wasRunning_)
        reading_->start();
}

bool LiveTickReads(AppContext& ctx, bool messagesOffTicked) {
    CoreState& core = ctx.get<CoreState>();
    if (messagesOffTicked)
        core.ErrorMessagesDisabled = true;
    return core.OperationBusy || core.ErrorMessagesDisabled;
}

} // namespace tervo
