#pragma once

#include "modules/ChannelUnitWindow.h"

namespace tervo {

// The central unit's channel window cut down for the stand-alone Folka sensor units (they answer at
// slot 0). It keeps the central unit's reading, zeroing, activity, averaging, gas-type, O2-sensor and
// recording machinery on its own channels, and adds the factory defaults, the reset of channel 1's
// calibration and the sensor unit's serial number. Its designed captions
// ("Wzorce / kalibracja / zera", "Wartosc", "Nr Seryjny:", "Odczytuj", "Odswież", "Domyślne") are
// replaced by dictionary texts when it loads; with "Save in CSV file" ticked each cycle adds a line (date "YYYY.MM.dd", time,
// values) to the readings file DataFolder + "\VyrnCPU.csv" that the central unit's window records to.
using SensorUnitWindow = ChannelUnitWindow;

// The sensor-unit window of types 42 ("Folka_Elch"), 43 ("Folka_O2Elch") and 46 ("Folka_O2MOX"):
// channels 0 to 3, the toxic-gas frame (type 42) or the O2 frames (43 and 46).
using frmFOLKA_O2 = ChannelUnitWindowOf<ChannelUnitConfig::SensorUnit>;

// The electrochemical cut with channels 0 to 4, opened by name only.
using frmFOLKA_Elch = ChannelUnitWindowOf<ChannelUnitConfig::ElchSensorUnit>;

} // namespace tervo
