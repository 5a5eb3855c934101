#pragma once

#include "SimModel.h"

namespace tervo::sim {

// The commands the output and relay windows use beyond the cells: the forcing command 10 (answered with
// its echo; the frames stay in the unit's actions) and the status request [9, A, 1], answered with the
// unit's status bytes in answer bytes 4 to 7. For a central unit or stand-alone analyser at slot 0.
void OutputCommands(SimModel& model);

} // namespace tervo::sim
