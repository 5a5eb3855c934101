#include "SimNtc.h"

#include "link/ProtocolChoices.h"

namespace tervo::sim {

namespace {

constexpr int32_t SignalBias = 8388608;

int ChannelCell(int channel, int offset) {
    return 256 + 16 * channel + offset;
}

Cell SignalCell(int32_t signal) {
    const auto raw = static_cast<uint32_t>(signal + SignalBias);
    return {static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw >> 16), 0};
}

uint8_t At(const QByteArray& frame, int i) {
    return static_cast<uint8_t>(frame.at(i));
}

} // namespace

void SetNtcChannel(SimModel& model, int device, int slot, int channel, int32_t signal, int temperature, int ohms) {
    // At slot 0 the 32-bit resistance fills the three bytes of the second signal and a 0.
    const int32_t resistance = slot == 0 ? 10 * ohms : ohms;
    model.unit(device, slot).channels[channel] =
        SimChannel{.signal = {signal}, .value = {temperature}, .secondSignal = {resistance - SignalBias}};
}

void CalibrateNtcChannels(SimModel& model) {
    model.setHandler(6, [](SimModel& m, const QByteArray& frame, const QString& lineSettings) {
        const int device = At(frame, 1) >> 4;
        const int slot = At(frame, 1) & 0x0F;
        const int channel = At(frame, 2);
        if (slot < SimModel::SlotCount) {
            SimUnit& unit = m.unit(device, slot);
            if (const auto c = unit.channels.find(channel);
                unit.present && c != unit.channels.end() && !c->second.signal.empty()) {
                m.changeCell(device, slot, ChannelCell(channel, 2), {At(frame, 3), At(frame, 4), 0, 0});
                m.changeCell(device, slot, ChannelCell(channel, 5), SignalCell(c->second.signal.front()));
            }
        }
        return m.answerBuiltIn(frame, lineSettings);
    });
    model.setHandler(20, [](SimModel& m, const QByteArray& frame, const QString& lineSettings) {
        const int slot = At(frame, 1) & 0x0F;
        if (At(frame, 6) == protocol::NtcZeroRemovalMarker && slot < SimModel::SlotCount)
            m.changeCell(At(frame, 1) >> 4, slot, ChannelCell(At(frame, 2), 9), SignalCell(0));
        return m.answerBuiltIn(frame, lineSettings);
    });
}

} // namespace tervo::sim
