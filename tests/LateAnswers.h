#pragma once

// A unit that answers after the attempt's time-out, told apart from a slow machine: each answer of
// the unit is held back and goes out, the oldest first, one for each wait of the program that ran
// out, at the first moment the program handles events after it. That is where the answer of a unit
// late by more than the attempt's time-out lands: while the program gets its next frame out, or
// waits for that frame's answer. No wall clock decides it, so a busy machine changes nothing.

#include "AnalyserSim.h"
#include "SimTimings.h"
#include "core/AppContext.h"
#include "link/FrameLog.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/LinkTimings.h"

#include <QObject>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tervo::test {

class AnswersAfterTheTimeOut {
public:
    // From now on the frames `late` matches (its kind and delay are set here; by default every frame)
    // are answered so. The attempts wait attemptMs, as short as the program's, and the frame log is
    // on: its NO RESPONSE entries tell when a serial wait ran out.
    AnswersAfterTheTimeOut(sim::AnalyserSim& sim, AppContext& ctx, sim::Fault late = {.frames = -1},
                           int attemptMs = 100)
        : sim_(sim), ctx_(ctx) {
        ExchangeTimings& t = ctx.get<ExchangeTimings>();
        t.SerialAttemptMs = attemptMs;
        t.TcpMs = attemptMs;
        ctx.get<LinkState>().FrameLogOn = true;
        late.kind = sim::FaultKind::Late;
        late.delayMs = sim::UntilReleased;
        sim_.addStandingFault(late);
        QObject::connect(&ctx.get<FrameLog>(), &FrameLog::entryAdded, &receiver_, [this](const QString& entry) {
            if (entry.startsWith(QStringLiteral("NO RESPONSE")))
                comesNow();
        });
    }
    AnswersAfterTheTimeOut(const AnswersAfterTheTimeOut&) = delete;
    AnswersAfterTheTimeOut& operator=(const AnswersAfterTheTimeOut&) = delete;

    // A wait that the frame log does not show ran out (an exchange over TCP failed).
    void timedOut() { comesNow(); }

    // The unit answers in time again: every fault ends, and the answers still held go out now, while
    // the program waits for none (as when the user takes a moment before the next action); returns
    // once the link has dropped them.
    void stop() {
        sim_.clearFaults();
        const qint64 before = Ports(ctx_).DroppedBytes;
        qint64 bytes = 0;
        while (const qint64 n = sim_.sendOldestHeldAnswer())
            bytes += n;
        EXPECT_TRUE(QTest::qWaitFor([&] { return Ports(ctx_).DroppedBytes - before >= bytes; }, AnswerWaitMs))
            << "the late answers did not arrive";
    }

private:
    // The oldest held answer goes out at the program's next turn of its events.
    void comesNow() {
        QTimer::singleShot(0, &receiver_, [this] { sim_.sendOldestHeldAnswer(); });
    }

    sim::AnalyserSim& sim_;
    AppContext& ctx_;
    QObject receiver_;
};

} // namespace tervo::test
