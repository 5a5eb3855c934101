#pragma once

// The live reading of a service window: one reading per tick of a timer. A tick is skipped while an
// exchange runs (the reading would only be refused) and while the previous tick is still running (its
// exchanges wait and let events through, so a tick could otherwise start inside another). While the
// reading runs, OperationBusy is set; it is cleared whenever the reading ends: stopped, its window
// closed, or a tick ended by an exception. A reading made with BusyFlag::Leave leaves OperationBusy
// alone (a modeless window whose reading must not lock the main menus). A tick is an operation of the window (core/OperationScope.h):
// the window refuses a close by the user until the tick has ended. Around a modal dialog, a
// LiveReadingPause stops the reading and afterwards restores what it found.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QWidget;

namespace tervo {

class AppContext;

class LiveReading : public QObject {
    Q_OBJECT
public:
    // Whether the reading holds OperationBusy while it runs.
    enum class BusyFlag { Hold, Leave };

    // window: the window whose reading this is (also the parent); when it closes the reading stops.
    LiveReading(AppContext& ctx, QWidget* window, int intervalMs, std::function<void()> reading,
                BusyFlag busy = BusyFlag::Hold);
    ~LiveReading() override;

    void start();
    void stop();
    bool running() const { return timer_.isActive(); }
    void setInterval(int ms) { timer_.setInterval(ms); }
    int interval() const { return timer_.interval(); }

    // Runs one reading now, under the rules of a tick (a window's "Read now" or "Refresh"), whether or
    // not the timer runs. False when it was skipped.
    bool readNow();

    // A user action that needs the line (a save, a test): it runs now when no tick runs, and right
    // after the running tick otherwise, in the order asked (a button pressed while the tick waits
    // for its answer acts after the tick, instead of being refused by the exchange guard).
    void afterTick(std::function<void()> action);
    // True while a tick runs (it may be waiting for its answer).
    bool inTick() const { return inReading_; }
    // Connects a button of the window whose handler needs the line: each click runs the handler through
    // afterTick.
    void clickAfterTick(QAbstractButton* button, std::function<void()> handler);

signals:
    // A tick of the timer was skipped: an exchange or the previous tick still waited for the unit.
    void tickSkipped();
    // A reading ended with an exception; the reading has stopped.
    void failed(const QString& error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hold(bool on);

    AppContext& ctx_;
    const BusyFlag busy_;
    QTimer timer_;
    std::function<void()> reading_;
    bool inReading_ = false;
    QList<std::function<void()>> afterTick_;
};

// Stops a live reading for its lifetime (a modal dialog runs meanwhile) and then starts it again if it
// was running before. The reading may be gone by then (its window closed).
class LiveReadingPause {
public:
    explicit LiveReadingPause(LiveReading& reading);
    ~LiveReadingPause();
    LiveReadingPause(const LiveReadingPause&) = delete;
    LiveReadingPause& operator=(const LiveReadingPause&) = delete;

private:
    QPointer<LiveReading> reading_;
    bool wasRunning_;
};

// The tick of a window with a "Disable error messages" box: a ticked box silences the live reads for
// the rest of the run (CoreState::ErrorMessagesDisabled, never cleared here). True when the tick reads:
// while an operation holds OperationBusy (a reading made with BusyFlag::Hold holds it during its own
// tick) or once the messages are silenced.
bool LiveTickReads(AppContext& ctx, bool messagesOffTicked);

} // namespace tervo
