#pragma once

#include <QtGlobal>

namespace tervo {

class AppContext;

// Waits that keep the program responsive: each runs a local event loop, so windows repaint, timers
// tick and clicks are handled while it waits (a handler may start a wait of its own; the outer wait
// then ends when the inner one has ended and its own time is up). Each wait keeps its own timer and
// count, and the time is measured on a monotonic clock, so nested waits and midnight change nothing.

// How long the units of the waits last. Reached through the context (ctx.get<WaitTimings>()), so a
// test can shorten them; every settle time of the link is a number of delay-timer ticks.
struct WaitTimings {
    int TickMs = 100;    // one tick of the delay timer
    int SecondMs = 1000; // one second of the seconds clock
    // Delay-timer ticks counted by all tick waits of this context so far.
    qint64 TicksCounted = 0;
};

// Waits n ticks of the delay timer; n <= 0 handles the pending events once and returns.
void WaitTicks(AppContext& ctx, int n);
// Waits the given number of milliseconds.
void WaitMilliseconds(float milliseconds);
// Waits n whole seconds on the seconds clock: more than n and at most n + 1 seconds.
void WaitSeconds(AppContext& ctx, int n);

} // namespace tervo
