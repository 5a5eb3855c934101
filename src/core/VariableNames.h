#pragma once

#include <QString>

#include <array>

namespace tervo {

class AppContext;

// Fixed short names of the measured variables 0 ... 63 (index 255 "---", any other index "???").

// Names for older central-unit firmware, by the unit type. vocSlotTypeCode is the
// type code that the unit table holds in the VOC sensor's place (slot 4) of the current device;
// 43 there means the VOC sensor is present, and variable 13 is then named "VOC".
QString VariableNameByType(int index, int deviceTypeCode, int vocSlotTypeCode);

// Names for newer firmware and the stand-alone analysers: the variables 9 ... 11, 34 ... 36 and
// 58 ... 60 take the names of the unit's X, Y and Z gases (XyzGasNames).
QString VariableNameByChannels(int index, const std::array<QString, 3>& XyzGasNames);

// Names for memory-card report files: as VariableNameByChannels, but with the X, Y and Z gas names
// of the report being read (ReportXyzNames) and the external inputs 47 "Ext1" and 48 "Ext2".
QString ReportVariableName(AppContext& ctx, int index);

} // namespace tervo
