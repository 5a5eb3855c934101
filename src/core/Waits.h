#pragma once

namespace tervo {

// Waits that keep the program responsive: each runs a local event loop, so windows repaint, timers
// tick and clicks are handled while it waits (a handler may start a wait of its own; the outer wait
// then ends when the inner one has ended and its own time is up). Each wait keeps its own timer and
// count, and the time is measured on a monotonic clock, so nested waits and midnight change nothing.

// Waits n ticks of a 100 ms delay timer; n <= 0 handles the pending events once and returns.
void WaitTicks(int n);
// Waits the given number of milliseconds.
void WaitMilliseconds(float milliseconds);
// Waits n whole seconds on a one-second clock: more than n and at most n + 1 seconds.
void WaitSeconds(int n);

} // namespace tervo
