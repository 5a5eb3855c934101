#pragma once

namespace tervo {

class AppContext;

// The final ranges of the measured variables, computed at the end of every table rebuild (and alone by
// the analogue-output windows).

// Fills DefaultRangeMin and DefaultRangeMax.
void SetDefaultRanges(AppContext& ctx);
// A range end checked against the fixed limits, replaced by the variable's default when outside
// them. A present variable whose end came in as "not set" (32768 or 32767) is listed in
// UnsetRangeVariables and UnsetRangeNotes.
float ValidateRangeMin(AppContext& ctx, double value, int index);
float ValidateRangeMax(AppContext& ctx, double value, int index);
// Computes the final range of every variable; lists anew the variables whose range is not set.
void SetBlockRanges(AppContext& ctx);

} // namespace tervo
