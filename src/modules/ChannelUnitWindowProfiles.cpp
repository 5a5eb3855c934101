// The channel-unit window's configurations: channels and rows, O2 sensor lists and calibration rows.

#include "modules/ChannelUnitWindow.h"

#include "core/WindowNames.h"

namespace tervo {

namespace {

using AR = ActivityRule;

const ChannelUnitProfile CentralProfile{
    WindowName::frmKolvaCPU_4,
    central::Channels,
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    central::Channels,
    {2, 3, 9},
    {2, 3},
    {AR::Temperature, AR::Temperature, AR::Gas, AR::Gas, AR::O2, AR::AbsPressure, AR::Flow, AR::Internal,
     AR::Pressure, AR::Gas},
    true,
    true,
    4,
};

const ChannelUnitProfile SensorUnitProfile{
    WindowName::frmFOLKA_O2,
    4,
    {0, 1},
    3,
    {0},
    {0},
    {AR::O2, AR::Temperature, AR::Pressure, AR::AbsPressure},
    false,
    false,
    0,
};

// Its channels 2 and 3 have no action of their own: a click shows the unit's state again.
const ChannelUnitProfile ElchSensorUnitProfile{
    WindowName::frmFOLKA_Elch,
    5,
    {0, 1, 2, 3, 4, 9},
    5,
    {2},
    {2, 3},
    {AR::Gas, AR::Temperature, AR::None, AR::None, AR::O2},
    true,
    true,
    4,
};

// A reference row of the sensor-unit window: the channel's reference and calibration signal, shown by
// its decimal-point code and sent with command 6 scaled by it.
central::CalibrationRow SensorUnitRow(int row) {
    central::CalibrationRow r;
    r.channel = row;
    return r;
}

} // namespace

const ChannelUnitProfile& ProfileOf(ChannelUnitConfig config) {
    switch (config) {
    case ChannelUnitConfig::SensorUnit: return SensorUnitProfile;
    case ChannelUnitConfig::ElchSensorUnit: return ElchSensorUnitProfile;
    case ChannelUnitConfig::Central: break;
    }
    return CentralProfile;
}

QStringList SensorUnitO2Sensors(int deviceType) {
    const QString none = QStringLiteral("---");
    if (deviceType == 43)
        return {none, none, none, none, QStringLiteral("7OX-V")};
    if (deviceType == 46)
        return {QStringLiteral("2FO"), QStringLiteral("5FO"), QStringLiteral("MOX-1"), QStringLiteral("MOX-6"), none};
    return {};
}

int SensorUnitO2ChannelType(int sensor) {
    return sensor == 2 || sensor == 3 ? 2 : 1;
}

bool O2WideRanges(int sensor) {
    return sensor == 2 || sensor == 3;
}

central::CalibrationRow ChannelUnitWindow::RowOf(int row) const {
    return profile_.centralRows ? central::CalibrationRowOf(row, DeviceType()) : SensorUnitRow(row);
}

} // namespace tervo
