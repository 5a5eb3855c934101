#pragma once

#include <QString>

#include <optional>

namespace tervo {

// The code tables of gases, measuring channels, physical units and infrared ranges. The lookups that
// depend on the unit take its type code (the type code of the unit a window talks to).

// Gas codes of infrared, TCD, VOC and semiconductor sensors: 255 "---", unknown codes "???".
QString IrGasName(int code);
// Gas codes of electrochemical and multi-channel sensors: 255 "---", unknown codes "???".
QString ElectrochemicalGasName(int code);
// Channel and gas codes 1 ... 54 of the central unit's channels and of report headers.
QString ChannelCodeName(int code);
// Temperature channel codes; unknown codes "---".
QString TemperatureChannelName(int code);

// Text of a physical unit code; unknown codes "?". Code 11 is "mV", but "---" on units of the types
// 28, 30 and 40 ... 47.
QString PhysicalUnitName(int unitCode, int deviceTypeCode);

// Text of an infrared measuring-range code (the range in units of 250 ppm; 15 % is 586).
QString IrRangeName(int rangeCode);
// 1-based position of a range code in the range list of the unit type, or 255 when the code is not
// offered for that type (the 15 % range is offered only to the stand-alone analysers 40 ... 47).
int IrRangeIndex(int rangeCode, int deviceTypeCode);

// Default unit code of a measured variable (index 0 ... 63) by its decimals code and the unit type;
// no value when the variable has no default unit (the caller then leaves its unit unset).
std::optional<int> DefaultUnitCode(int variableIndex, int decimals, int deviceTypeCode);

// Scale factor of a scale code: for the types 40 ... 47 the codes 10, 100, 1000, 10000 give 0.1 ...
// 0.0001; for other types the codes 1, 2, 3, 4 give 10 ... 10000; any other code gives 1.
double ScaleStep(int code, int deviceTypeCode);

} // namespace tervo
