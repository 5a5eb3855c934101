#pragma once

#include "SimModel.h"

namespace tervo::sim {

// The forcing command 10 of the output windows, answered with its echo; the frames stay in the unit's
// actions.
void ForceCommand(SimModel& model);
// The status request [9, A, 1] of a unit without identification (UnitScenario answers it for the units
// it sets up), answered with the unit's status bytes in answer bytes 4 to 7.
void StatusAnswers(SimModel& model);

} // namespace tervo::sim
