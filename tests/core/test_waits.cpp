#include "core/Waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace tervo;

namespace {

qint64 timed(const std::function<void()>& wait) {
    QElapsedTimer clock;
    clock.start();
    wait();
    return clock.elapsed();
}

TEST(Waits, TickWaitOfZeroHandlesThePendingEventsOnce) {
    bool handled = false;
    QMetaObject::invokeMethod(
        qApp, [&] { handled = true; }, Qt::QueuedConnection);
    EXPECT_LT(timed([] { WaitTicks(0); }), 50);
    EXPECT_TRUE(handled);
}

struct DurationCase {
    const char* name;
    std::function<void()> wait;
    qint64 atLeast;
    qint64 below;
};

TEST(Waits, EachWaitLastsItsTime) {
    const DurationCase cases[] = {
        {"WaitTicks(1)", [] { WaitTicks(1); }, 95, 300},
        {"WaitTicks(3)", [] { WaitTicks(3); }, 295, 550},
        {"WaitMilliseconds(300)", [] { WaitMilliseconds(300.0f); }, 300, 550},
        {"WaitSeconds(1)", [] { WaitSeconds(1); }, 995, 2150}, // more than 1 s, at most 2 s
    };
    for (const DurationCase& c : cases) {
        const qint64 ms = timed(c.wait);
        EXPECT_GE(ms, c.atLeast) << c.name;
        EXPECT_LT(ms, c.below) << c.name;
    }
}

// A handler that runs during a wait starts a tick wait of its own. The outer wait keeps counting
// its own ticks meanwhile: it must neither lose its ticks (and hang) nor start counting again.
TEST(Waits, NestedTickWaitNeitherStopsNorRestartsTheOuterOne) {
    bool innerDone = false;
    bool timerRanDuringMilliseconds = false;
    QTimer::singleShot(250, qApp, [&] {
        WaitTicks(1);
        innerDone = true;
    });
    const qint64 ms = timed([] { WaitTicks(5); });
    EXPECT_TRUE(innerDone);
    EXPECT_GE(ms, 480);
    EXPECT_LT(ms, 690); // counting again from the inner wait's start would take about 750 ms

    QTimer::singleShot(50, qApp, [&] {
        WaitTicks(1);
        timerRanDuringMilliseconds = true;
    });
    WaitMilliseconds(300.0f);
    EXPECT_TRUE(timerRanDuringMilliseconds);
}

} // namespace
