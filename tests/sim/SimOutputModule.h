#pragma once

#include "SimModel.h"

namespace tervo::sim {

// The analogue-output module as the 5-byte unit: its byte memory (SimModel::shortMemory) is read with
// [5, 1, address low, address high, 0], answered [5, the four bytes from the address], and written a
// byte at a time with [6, 1, address low, address high, byte], answered with the echo. Every other
// frame (forcing 1 and 2, command 3) is echoed. The memory starts with the given bytes.
void OutputModule(SimModel& model, const QByteArray& memory);

} // namespace tervo::sim
