#pragma once

#include "AnalyserSim.h"
#include "TestSupport.h"
#include "core/AppContext.h"
#include "link/LinkState.h"

#include <QObject>

#include <functional>
#include <vector>

namespace tervo::test {

// A user's action while a pass waits for an answer of one unit: the next answer of the unit at the
// device and slot (-1: any) is held, the frames to other units answered as they come; `whileHeld`
// runs once the program's exchange waits for that answer, then the answer goes out; `start` begins the
// exchange (a pass). True when `whileHeld` ran.
inline bool WhileAnAnswerIsHeld(sim::AnalyserSim& sim, AppContext& ctx, int device, int slot,
                                const std::function<void()>& start, const std::function<void()>& whileHeld) {
    sim.injectFault({.kind = sim::FaultKind::Late, .delayMs = sim::UntilReleased, .device = device, .slot = slot});
    const auto waitsForThatUnit = [&sim, &ctx, device, slot] {
        if (!ctx.get<LinkState>().ExchangeBusy)
            return false;
        if (device < 0 && slot < 0)
            return true;
        // The exchange that waits is the one of the last frame the line took.
        const std::vector<QByteArray> frames = sim.frameBytes();
        if (frames.empty() || frames.back().size() < 2)
            return false;
        const auto address = static_cast<uint8_t>(frames.back().at(1));
        return (device < 0 || address >> 4 == device) && (slot < 0 || (address & 0x0F) == slot);
    };
    QObject poll;
    bool ran = false;
    RunOnceWhen(&poll, waitsForThatUnit, [&] {
        whileHeld();
        ran = true;
        sim.releaseHeldAnswers();
    });
    start();
    return ran;
}

// The same with the next answer held, whichever unit gives it.
inline bool WhileAnAnswerIsHeld(sim::AnalyserSim& sim, AppContext& ctx, const std::function<void()>& start,
                                const std::function<void()>& whileHeld) {
    return WhileAnAnswerIsHeld(sim, ctx, -1, -1, start, whileHeld);
}

} // namespace tervo::test
