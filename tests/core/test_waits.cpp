#include "core/AppContext.h"
#include "core/Waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace tervo;

namespace {

// The waits on a context whose delay-timer tick and second are short. Tick waits are checked by the
// ticks they count; the other waits by the time they last at least.
class Waits : public ::testing::Test {
protected:
    void SetUp() override {
        timings().TickMs = 5;
        timings().SecondMs = 50;
    }
    WaitTimings& timings() { return ctx.get<WaitTimings>(); }

    static qint64 timed(const std::function<void()>& wait) {
        QElapsedTimer clock;
        clock.start();
        wait();
        return clock.elapsed();
    }

    AppContext ctx;
};

TEST_F(Waits, TickWaitOfZeroHandlesThePendingEventsOnce) {
    bool handled = false;
    QMetaObject::invokeMethod(
        qApp, [&] { handled = true; }, Qt::QueuedConnection);
    WaitTicks(ctx, 0);
    EXPECT_TRUE(handled);
    EXPECT_EQ(timings().TicksCounted, 0);
}

TEST_F(Waits, TickWaitCountsItsTicksOfTheContextsLength) {
    for (const int n : {1, 3}) {
        const qint64 before = timings().TicksCounted;
        const qint64 ms = timed([&] { WaitTicks(ctx, n); });
        EXPECT_EQ(timings().TicksCounted - before, n);
        EXPECT_GE(ms, n * timings().TickMs - 1) << n; // a timer may fire up to 1 ms early
    }
}

TEST_F(Waits, MillisecondAndSecondWaitsLastAtLeastTheirTime) {
    EXPECT_GE(timed([] { WaitMilliseconds(30.0f); }), 30 - 1);
    // More than one second of the context's seconds clock.
    EXPECT_GE(timed([&] { WaitSeconds(ctx, 1); }), timings().SecondMs - 1);
    EXPECT_EQ(timings().TicksCounted, 0);
}

// A handler that runs during a wait starts a tick wait of its own. The outer wait keeps counting
// its own ticks meanwhile: it must neither lose its ticks (and hang) nor start counting again, so
// the two together count their own ticks and no more.
TEST_F(Waits, NestedTickWaitNeitherStopsNorRestartsTheOuterOne) {
    bool innerDone = false;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (timings().TicksCounted < 2)
            return;
        poll.stop();
        WaitTicks(ctx, 1);
        innerDone = true;
    });
    poll.start();
    WaitTicks(ctx, 5);
    EXPECT_TRUE(innerDone);
    EXPECT_EQ(timings().TicksCounted, 5 + 1);

    bool tickWaitRanDuringMilliseconds = false;
    QTimer::singleShot(5, qApp, [&] {
        WaitTicks(ctx, 1);
        tickWaitRanDuringMilliseconds = true;
    });
    WaitMilliseconds(30.0f);
    EXPECT_TRUE(tickWaitRanDuringMilliseconds);
}

} // namespace
