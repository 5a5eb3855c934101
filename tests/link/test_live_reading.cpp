// The live reading: skipped ticks, the pause around dialogs and OperationBusy on every way out.
#include "LinkFixture.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "link/Exchange.h"
#include "link/LiveReading.h"
#include "link/ServiceWindow.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <stdexcept>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr int Limit = 5000; // ends a hung test only

// Public: the tables of cases below reach into it.
class LiveReadingTest : public ::testing::Test {
public:
    LiveReadingTest() { ctx.ui().setScripted(true); }
    bool& busy() { return ctx.get<CoreState>().OperationBusy; }

    AppContext ctx;
    QPointer<QWidget> window = new QWidget;
    int readings = 0;
    std::function<void()> body = [] {};
    LiveReading* reading = new LiveReading(ctx, window, 10, [this] {
        ++readings;
        body();
    });

    ~LiveReadingTest() override { delete window; }
};

TEST_F(LiveReadingTest, TimerReadsAndSetsOperationBusyWhileItRuns) {
    EXPECT_FALSE(busy());
    reading->start();
    EXPECT_TRUE(busy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return readings >= 3; }, Limit));
    EXPECT_TRUE(busy());
    reading->stop();
    EXPECT_FALSE(busy());
    EXPECT_FALSE(reading->running());
}

// A reading made to leave OperationBusy alone reads and skips like any other, and neither sets nor
// clears the flag (a busy scope of another window keeps it).
TEST_F(LiveReadingTest, ALeavingReadingNeverTouchesOperationBusy) {
    bool busyInside = true;
    LiveReading leaving(ctx, window, 10, [&] {
        ++readings;
        busyInside = busy();
    }, LiveReading::BusyFlag::Leave);
    QSignalSpy skipped(&leaving, &LiveReading::tickSkipped);
    leaving.start();
    EXPECT_FALSE(busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings >= 2; }, Limit));
    EXPECT_FALSE(busyInside);
    ctx.get<LinkState>().ExchangeBusy = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !skipped.isEmpty(); }, Limit)) << "a tick during an exchange is told";
    ctx.get<LinkState>().ExchangeBusy = false;
    busy() = true; // set by someone else
    leaving.stop();
    EXPECT_TRUE(busy());
}

TEST_F(LiveReadingTest, SkippedWhileAnExchangeRuns) {
    ctx.get<LinkState>().ExchangeBusy = true;
    EXPECT_FALSE(reading->readNow());
    EXPECT_EQ(readings, 0);
    ctx.get<LinkState>().ExchangeBusy = false;
    EXPECT_TRUE(reading->readNow());
    EXPECT_EQ(readings, 1);
}

// A reading's exchanges let events through: a tick or a "read now" click arriving meanwhile is skipped,
// and the running reading is not disturbed.
TEST_F(LiveReadingTest, SkippedWhileItsPreviousReadingRuns) {
    int depth = 0;
    int deepest = 0;
    bool nestedRan = true;
    body = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (readings == 1)
            QTimer::singleShot(0, [&] { nestedRan = reading->readNow(); });
        WaitMilliseconds(30); // longer than the interval: ticks fall due meanwhile
        --depth;
    };
    reading->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings >= 3; }, Limit));
    reading->stop();
    EXPECT_FALSE(nestedRan);
    EXPECT_EQ(deepest, 1);
}

// The exchange itself against the simulated analyser: a tick that falls inside it does not read.
class LiveReadingOnTheLink : public LinkTest {};

TEST_F(LiveReadingOnTheLink, TickDuringAnExchangeIsSkipped) {
    sim.configure([](sim::SimModel& m) { m.addUnit(0, 0); });
    timings().SerialAttemptMs = 5000; // the late answer is never given up on
    sim.injectFault({sim::FaultKind::Late, 1, -1, 0, 1, HeldUntilReleased});
    QWidget window;
    int readings = 0;
    LiveReading reading(ctx, &window, 10, [&] { ++readings; });
    bool ranDuringExchange = true;
    QTimer::singleShot(20, [&] {
        ranDuringExchange = reading.readNow();
        sim.releaseHeldAnswers(); // the answer comes after the tick
    });
    SendFrame(ctx, 0, 17, {7, 0, 0}, {.attempts = 1});
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_FALSE(ranDuringExchange);
    EXPECT_EQ(readings, 0);
}

// A tick waits for a unit that does not answer: the service window refuses the user's close until the
// tick has ended (its reading would otherwise go on in a deleted window).
TEST_F(LiveReadingOnTheLink, ServiceWindowStaysOpenWhileATickWaits) {
    timings().SerialAttemptMs = 50;
    ServiceWindow window(ctx, nullptr, ServiceWindow::OnClose::Nothing);
    window.show();
    LiveReading reading(ctx, &window, 10, [&] { SendFrame(ctx, 0x50, 17, FrameData{5}); });
    QObject pollOwner;
    bool closed = true;
    RunOnceWhen(
        &pollOwner, [this] { return ls().ExchangeBusy; }, [&] { closed = window.close(); });

    EXPECT_TRUE(reading.readNow());

    EXPECT_FALSE(closed);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"Txt_BusyClose"});
    EXPECT_TRUE(window.close());
}

struct PauseCase {
    const char* name;
    bool runningBefore;
};

TEST_F(LiveReadingTest, PauseStopsItAndRestoresItsEarlierState) {
    for (const PauseCase c : {PauseCase{"Running", true}, PauseCase{"Stopped", false}}) {
        if (c.runningBefore)
            reading->start();
        {
            LiveReadingPause pause(*reading);
            EXPECT_FALSE(reading->running()) << c.name;
            EXPECT_FALSE(busy()) << c.name;
            {
                LiveReadingPause nested(*reading); // a dialog opened from the dialog
            }
            EXPECT_FALSE(reading->running()) << c.name;
        }
        EXPECT_EQ(reading->running(), c.runningBefore) << c.name;
        EXPECT_EQ(busy(), c.runningBefore) << c.name;
        reading->stop();
    }
}

TEST_F(LiveReadingTest, PauseOutlivesAReadingWhoseWindowClosedDuringTheDialog) {
    reading->start();
    {
        LiveReadingPause pause(*reading);
        delete window;
    }
    EXPECT_FALSE(busy());
}

struct EndCase {
    const char* name;
    std::function<void(LiveReadingTest&)> end;
};

// Every way a running reading ends leaves OperationBusy cleared.
TEST_F(LiveReadingTest, OperationBusyClearedOnEveryWayOut) {
    const EndCase cases[] = {
        {"Stop", [](LiveReadingTest& t) { t.reading->stop(); }},
        {"StopClickedDuringAReading",
         [](LiveReadingTest& t) {
             t.body = [&t] {
                 QTimer::singleShot(0, [&t] { t.reading->stop(); });
                 WaitMilliseconds(20);
             };
             t.reading->readNow();
         }},
        {"WindowClosed", [](LiveReadingTest& t) { t.window->close(); }},
        {"WindowDeleted", [](LiveReadingTest& t) { delete t.window; }},
        {"WindowDeletedDuringAReading",
         [](LiveReadingTest& t) {
             t.body = [&t] {
                 QTimer::singleShot(0, [&t] { delete t.window; });
                 WaitMilliseconds(20);
             };
             ASSERT_TRUE(QTest::qWaitFor([&t] { return t.window.isNull(); }, Limit));
         }},
        {"ReadingThrows",
         [](LiveReadingTest& t) {
             t.body = [] { throw std::runtime_error("value out of range"); };
             QSignalSpy failed(t.reading, &LiveReading::failed);
             ASSERT_TRUE(failed.wait(Limit));
             EXPECT_EQ(failed.front().front().toString(), QStringLiteral("value out of range"));
             // Told like any exception that leaves a handler: one error box.
             EXPECT_EQ(t.ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_Barrier")});
         }},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        delete window;
        window = new QWidget;
        window->show();
        readings = 0;
        body = [] {};
        reading = new LiveReading(ctx, window, 10, [this] {
            ++readings;
            body();
        });
        reading->start();
        ASSERT_TRUE(busy());
        c.end(*this);
        EXPECT_FALSE(busy());
        if (window) {
            EXPECT_FALSE(reading->running());
        }
    }
}

} // namespace
