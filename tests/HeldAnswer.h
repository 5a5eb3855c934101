#pragma once

#include "AnalyserSim.h"
#include "TestSupport.h"
#include "core/AppContext.h"
#include "link/LinkState.h"

#include <QObject>

#include <functional>

namespace tervo::test {

// A user's action while a pass waits for its answer: the unit's next answer is held, `whileHeld` runs
// once the program's exchange waits for it, then the answer goes out; `start` begins the exchange (a
// pass). True when `whileHeld` ran.
inline bool WhileAnAnswerIsHeld(sim::AnalyserSim& sim, AppContext& ctx, const std::function<void()>& start,
                                const std::function<void()>& whileHeld) {
    sim.injectFault({.kind = sim::FaultKind::Late, .delayMs = sim::UntilReleased});
    QObject poll;
    bool ran = false;
    RunOnceWhen(
        &poll, [&ctx] { return ctx.get<LinkState>().ExchangeBusy; },
        [&] {
            whileHeld();
            ran = true;
            sim.releaseHeldAnswers();
        });
    start();
    return ran;
}

} // namespace tervo::test
