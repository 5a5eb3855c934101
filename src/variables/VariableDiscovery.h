#pragma once

#include <QString>

namespace tervo {

class AppContext;

// Discovery of the measured variables, one provider at a time. Each found channel is registered in
// the measured-variable table with its provider item, version and range.

// The channels of the unit at slot 0: a central unit (224..239) or a stand-alone analyser (40..47).
void CheckBlockCPU(AppContext& ctx);
// The module at the current slot: infrared, electrochemical, multi-channel, voltage/current input.
void CheckBlockVyrnIR(AppContext& ctx);
void CheckBlockVyrnElch(AppContext& ctx);
void CheckBlockVyrnMulti(AppContext& ctx);
void CheckBlockUI(AppContext& ctx);
// The VOC and TCD sensors of the central unit's sub-bus; they select slot 0 themselves.
void CheckBlockVOC(AppContext& ctx);
void CheckBlockTCD(AppContext& ctx);

// Reads the range of a provider channel into variable v: the range cell of the channel block, or on
// the infrared path the module's range and divisor cells with the decimals and unit of its gas.
void ReadChannelRange(AppContext& ctx, int channel, int v, bool infraredPath);

// Gas name of an electrochemical module channel: codes 9..17, "???" for any other.
QString GetElectrochemGasName(int code);

} // namespace tervo
