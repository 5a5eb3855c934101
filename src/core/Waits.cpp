#include "Waits.h"

#include "AppContext.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tervo {

namespace {

// Runs a local event loop for the given time on a single-shot timer of its own.
void PumpEventsFor(qint64 milliseconds) {
    if (milliseconds <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(static_cast<int>(std::min<qint64>(milliseconds, std::numeric_limits<int>::max())));
    loop.exec();
}

} // namespace

void WaitTicks(AppContext& ctx, int n) {
    if (n <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // The delay timer and its tick count belong to this wait alone: a wait started by a handler
    // while this one runs has its own, and neither restarts nor stops the other.
    QEventLoop loop;
    QTimer timOpoznienie;
    timOpoznienie.setObjectName(QStringLiteral("timOpoznienie"));
    timOpoznienie.setTimerType(Qt::PreciseTimer);
    WaitTimings& timings = ctx.get<WaitTimings>();
    timOpoznienie.setInterval(std::max(timings.TickMs, 1));
    int DelayTickCount = 0;
    QObject::connect(&timOpoznienie, &QTimer::timeout, &loop, [&] {
        ++timings.TicksCounted;
        if (++DelayTickCount >= n) {
            timOpoznienie.stop();
            loop.quit();
        }
    });
    timOpoznienie.start();
    loop.exec();
}

void WaitMilliseconds(float milliseconds) {
    if (!std::isfinite(milliseconds)) {
        QCoreApplication::processEvents();
        return;
    }
    PumpEventsFor(static_cast<qint64>(std::ceil(milliseconds)));
}

void WaitSeconds(AppContext& ctx, int n) {
    // The wait ends when the seconds since midnight, rounded, exceed their rounded start value
    // plus n. That moment is computed once; the wait itself runs on the monotonic clock.
    const double second = std::max(ctx.get<WaitTimings>().SecondMs, 1);
    const double now = QTime::currentTime().msecsSinceStartOfDay() / second;
    const double start = std::nearbyint(now);
    const double end = start + std::max(n, 0) + 0.5;
    PumpEventsFor(static_cast<qint64>(std::ceil((end - now) * second)));
}

} // namespace tervo
