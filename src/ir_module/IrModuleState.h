#pragma once

#include "ir_module/IrModuleMap.h"

#include <QDate>

#include <array>
#include <cstdint>

namespace tervo {

// The decoded settings of the infrared module (or stand-alone analyser) a window serves. Each window
// keeps its own (UnitReads<IrModuleState>(ctx), ir_module/WindowReads.h), shared with the module dialogs
// it opens: its settings readers fill them, its handlers and dialogs change them after each verified
// write.
struct IrModuleState {
    QDate CalibrationDate;    // cell 1
    int ChannelRange = 0;     // cell 14 bytes 0-1: the step, ppm per curve point
    int SelectedRange = 0;    // cell 14 byte 2 (quarel): 0 main range, 1 or 2 a subrange
    int SubrangeCount = 0;    // cell 14 byte 3 (quarel)
    int Subrange1Span = 0;    // cell 66 byte 0 (quarel): full scale of subrange 1 in steps
    int Subrange1Rounder = 0; // cell 66 byte 1
    int Subrange2Span = 0;    // cell 67 byte 0
    int Subrange2Rounder = 0; // cell 67 byte 1
    int SubrangeScale = 1;    // 1, or 10 while a subrange is selected
    int Divider = 1;          // cell 15
    int Rounder = 0;          // cell 16 bytes 0-1
    int SecondRounder = 0;    // cell 16 bytes 2-3
    int Co2Compensation = 0;  // cell 17
    int Ch4Compensation = 0;  // cell 18
    int O2Compensation = 0;   // cell 19, the stored positive value (shown negated)
    int CoCompensation = 0;   // cell 79 (quarel)
    int ZeroShift = 0;        // cell 60
    int ZeroGas = 0;          // cell 264
    int32_t X20Signal = 0;    // classic cell 61, quarel cell 80; set by the run before a computation
    int ChannelGasType = 255; // cell 256 byte 0
    int ChannelUnit = 0;      // cell 256 byte 2: 0 ppm, 1 %
    int ChannelDecimals = 0;  // cell 256 byte 3
    // Averaging times in seconds of channels 0 to 12 (byte 0 of cells 268 + 16 k); the service
    // windows' readers fill channels 0 to 9.
    std::array<int, IrCell::AveragingChannels> AveragingTimes{};
    // The channels the window's module has, whose averaging times it reads (channels 0 to n - 1): the
    // quarel window's ten, an electrochemical window's own. The averaging dialog's rows beyond them
    // name cells that are not averaging times on that module.
    int AveragingChannelsOwn = 10;
    int Potentiometer1 = 0;       // cell 7 byte 0 (quarel)
    int Potentiometer2 = 0;       // cell 7 byte 1
    int32_t Amplitude1 = 0;       // cell 8 (quarel)
    int32_t Amplitude2 = 0;       // cell 9
    int LampDac = 0;              // cell 4 (quarel)
    int ModulationFrequency = 0;  // cell 61 byte 0 (quarel)
    int ModulationDuty = 0;       // cell 61 byte 1
    int CalibrationGasCode = 255; // cell 268 byte 1 (quarel): 255 the module's own gas, 81 to 85
    int AtmosphericPressure = 0;  // cell 62 bytes 0-1 (quarel), tenths of hPa
    bool PressureLocked = false;  // cell 62 byte 2 is 85
    int PressureSourceFlag = 255; // cell 62 byte 2
    int ModuleMajorVersion = 0;   // identification byte 2, plus one for the quarel modules
    int32_t LiveSignal1 = 0;      // the last live X1
    int32_t LiveSignal2 = 0;      // the last live X2
    // Both came from the latest live cycle, each read answered; a cycle that lost a read clears it, and
    // "Capture" then takes nothing.
    bool LiveSignalsAnswered = false;
};

} // namespace tervo
