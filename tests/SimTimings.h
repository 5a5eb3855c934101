#pragma once

// Times for tests of the program's logic against the simulated analyser.

#include "AnalyserSim.h"
#include "core/AppContext.h"
#include "core/Waits.h"
#include "link/LinkTimings.h"
#include "link/Transport.h"

namespace tervo::test {

// Long enough for any answer under way, however busy the machine: only a hung test waits it out.
inline constexpr int AnswerWaitMs = 10000;

// The delay of a late answer that comes only when the test releases it (AnalyserSim::
// releaseHeldAnswers): an answer "after the wait" is then after the wait however busy the machine is.
inline constexpr int HeldUntilReleased = sim::UntilReleased;
// The same, but the attempt is told at once that no answer is coming: it ends without a short attempt
// time that a busy machine could overrun while the other frames of a path are answered.
inline constexpr int HeldPastTheAttempt = sim::PastTheAttempt;

// Every attempt of an exchange may last AnswerWaitMs, so no answer is ever missed; a frame the
// simulator does not answer, or answers short, ends its attempt as soon as what it sent is in (the
// simulator says so), so a silent unit costs no time-out; the delay-timer ticks and the seconds clock
// are short. Tests about time-outs set their own attempt times and clear AnswerComing.
inline void UseSimulatorTimings(AppContext& ctx, sim::AnalyserSim& sim) {
    ExchangeTimings& t = ctx.get<ExchangeTimings>();
    t.SerialAttemptMs = t.TunnelMs = t.LongAnswerMs = t.TcpMs = AnswerWaitMs;
    t.ModbusTickMs = AnswerWaitMs / 8; // the longest MODBUS time-out is 8 ticks
    t.AnswerComing = [&sim](const Transport& line, qint64 bytesSent) {
        const bool tcp = qobject_cast<const TcpTransport*>(&line) != nullptr;
        return sim.answerComing(tcp ? sim::Channel::Tcp : sim::Channel::Serial, bytesSent, AnswerWaitMs);
    };
    WaitTimings& w = ctx.get<WaitTimings>();
    w.TickMs = 1;
    w.SecondMs = 10;
}

} // namespace tervo::test
