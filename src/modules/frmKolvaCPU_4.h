#pragma once

#include "modules/ChannelUnitWindow.h"

namespace tervo {

// The service window of the central unit's own measuring channels (types 224 to 239, at slot 0): the
// live signal, digital value, value and auxiliary value of ten channels and the Tcomp row; the stored
// references, calibration signals and zero signals with the calibration buttons; each channel's
// activity and type; the toxic channels' gases; the O2 sensor and range; the thermocouple type; the
// unit's flags, serial number, identification bytes and version. It opens reading live; while the
// reading runs (OperationBusy) nothing that changes the unit is enabled.
using frmKolvaCPU_4 = ChannelUnitWindowOf<ChannelUnitConfig::Central>;

} // namespace tervo
