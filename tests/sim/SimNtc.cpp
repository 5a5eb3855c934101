#include "SimNtc.h"

namespace tervo::sim {

namespace {

constexpr int32_t SignalBias = 8388608;

} // namespace

void SetNtcChannel(SimModel& model, int device, int slot, int channel, int32_t signal, int temperature, int ohms) {
    // At slot 0 the 32-bit resistance fills the three bytes of the second signal and a 0.
    const int32_t resistance = slot == 0 ? 10 * ohms : ohms;
    model.unit(device, slot).channels[channel] =
        SimChannel{.signal = {signal}, .value = {temperature}, .secondSignal = {resistance - SignalBias}};
}

void CalibrateNtcChannels(SimModel& model) {
    model.calibratesNtcChannels = true;
}

} // namespace tervo::sim
