#pragma once

// A unit that answers after the attempt's time-out, told apart from a slow machine: each answer of
// the unit is held back and goes out, the oldest first, one for each wait of the program that ran
// out, at the first moment the program handles events after it. That is where the answer of a unit
// late by more than the attempt's time-out lands: while the program gets its next frame out, or
// waits for that frame's answer. No wall clock decides it, so a busy machine changes nothing.

#include "AnalyserSim.h"
#include "core/AppContext.h"
#include "link/FrameLog.h"
#include "link/LinkState.h"
#include "link/LinkTimings.h"

#include <QObject>
#include <QTimer>

namespace tervo::test {

class AnswersAfterTheTimeOut {
public:
    // From now on the frames `late` matches (its kind and delay are set here; by default every frame)
    // are answered so. The attempts wait attemptMs, as short as the program's, and the frame log is
    // on: its NO RESPONSE entries tell when a serial wait ran out.
    AnswersAfterTheTimeOut(sim::AnalyserSim& sim, AppContext& ctx, sim::Fault late = {.frames = -1},
                           int attemptMs = 100)
        : sim_(sim) {
        ExchangeTimings& t = ctx.get<ExchangeTimings>();
        t.SerialAttemptMs = attemptMs;
        t.TcpMs = attemptMs;
        ctx.get<LinkState>().FrameLogOn = true;
        late.kind = sim::FaultKind::Late;
        late.delayMs = sim::UntilReleased;
        sim_.addStandingFault(late);
        QObject::connect(&ctx.get<FrameLog>(), &FrameLog::entryAdded, &receiver_, [this](const QString& entry) {
            if (entry.startsWith(QStringLiteral("NO RESPONSE")))
                comesNow(1);
        });
    }
    AnswersAfterTheTimeOut(const AnswersAfterTheTimeOut&) = delete;
    AnswersAfterTheTimeOut& operator=(const AnswersAfterTheTimeOut&) = delete;

    // A wait that the frame log does not show ran out (an exchange over TCP failed).
    void timedOut() { comesNow(1); }

    // The unit answers in time again: every fault ends, and the answers still held go out at the
    // program's next turn, as they would after the last wait that ran out.
    void stop() {
        sim_.clearFaults();
        comesNow(-1);
    }

private:
    // At the program's next turn of its events, the oldest `count` held answers go out (-1: all).
    void comesNow(int count) {
        QTimer::singleShot(0, &receiver_, [this, count] {
            for (int i = 0; count < 0 || i < count; ++i)
                if (sim_.sendOldestHeldAnswer() == 0)
                    return;
        });
    }

    sim::AnalyserSim& sim_;
    QObject receiver_;
};

} // namespace tervo::test
