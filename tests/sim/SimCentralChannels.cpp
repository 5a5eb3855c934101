/*
 * Builds a central unit with ten measuring channels and lets a test steer what they answer. The
 * cells describing the channels are written once, while signals and values live in a shared object
 * that the handler of commands 1 and 2 reads at each request. Requests for other addresses or
 * higher channels go on to the earlier handler, and a channel with figures of its own in the model
 * gets the built-in answer.
 */
#include "SimCentralChannels.h"

namespace tervo::sim {

namespace {

struct ChannelSetup {
    Cell descriptor;
    int minimum;
    int maximum;
};

// Descriptor [type, option, unit, decimal-point code] and range of channels 0 to 9.
constexpr int Channels = 10;
// The row index is the channel number. The toxic test further down names rows 2, 3 and 9, so
// moving a row means changing it as well.
const ChannelSetup Setup[Channels] = {
    {{21, 0, 2, 1}, 0, 1200},    // Tgas, thermocouple K, °C
    {{20, 0, 2, 1}, -20, 60},    // Tamb
    {{9, 0, 0, 0}, 0, 4000},     // Tox0 CO ppm
    {{10, 0, 0, 1}, 0, 1000},    // Tox1 NO ppm, one decimal
    {{1, 1, 1, 2}, 0, 2500},     // O2 "5FO", %
    {{19, 0, 6, 1}, 8000, 12000}, // Pabs analog, hPa
    {{133, 0, 17, 0}, 0, 200},   // Pflow
    {{131, 0, 2, 1}, 0, 100},    // Tint
    {{18, 0, 6, 2}, -500, 500},  // PdifX, hPa
    {{11, 0, 0, 1}, 0, 500},     // Tox2 NO2 ppm
};

// The address takes byte 1, so data starts at byte 2 and at most six values fit. Each is cut to
// its low byte and unused bytes stay 0.
QByteArray Answer(uint8_t command, uint8_t address, std::initializer_list<int> data) {
    QByteArray a(8, 0);
    a[0] = static_cast<char>(command);
    a[1] = static_cast<char>(address);
    int i = 2;
    for (int b : data)
        a[i++] = static_cast<char>(b & 0xFF);
    return a;
}

} // namespace

std::shared_ptr<SimCentralLive> CentralUnitWithChannels(UnitScenario& units, int device, uint8_t type,
                                                        std::array<uint8_t, 3> ident) {
    units.centralUnit(device, type, ident);
    auto live = std::make_shared<SimCentralLive>();
    for (int c = 0; c < Channels; ++c) {
        SimCentralLive::Channel& ch = live->channels[static_cast<size_t>(c)];
        // Each channel starts with different figures, so an answer taken from the wrong channel is
        // noticed.
        ch.signal = 100000 + 1000 * c;
        ch.digital = 2000 + c;
        ch.value = 150 + c;
        ch.aux = 1100 + c;
    }
    units.with([&](SimModel& m, SimUnitParts&) {
        for (int c = 0; c < Channels; ++c) {
            // Channel 4, the O2 channel, starts at cell 320.
            const int block = 256 + 16 * c;
            m.setCell(device, 0, block, Setup[c].descriptor);
            m.setCell(device, 0, block + 1, RangeCell(Setup[c].minimum, Setup[c].maximum));
            m.setCell(device, 0, block + 2, S16(100 + c));
            m.setCell(device, 0, block + 3, S16(200 + c));
            m.setCell(device, 0, block + 4, S16(300 + c));
            // The same three cells hold 16-bit figures for toxic channels and 24-bit signals for
            // the rest: at k = 6 channel 3 gets 36, channel 4 gets 504006.
            const bool toxic = c == 2 || c == 3 || c == 9;
            // Toxic channels keep the cross-sensitivity matrix in k = 5 to 7 (signed 16 plus 32768).
            for (int k = 5; k <= 7; ++k)
                m.setCell(device, 0, block + k, toxic ? S16(10 * c + k) : S24(500000 + 1000 * c + k));
            m.setCell(device, 0, block + 9, S24(-1000 - c));
            m.setCell(device, 0, block + 12, {static_cast<uint8_t>(5 + c), 1, 30, 0});
            m.setCell(device, 0, block + 13, {static_cast<uint8_t>(c), 0, 0, 0});
        }
        // Byte 3 repeats the unit's own address, 32 for device 2, and has to agree with the device
        // number it is installed at.
        m.setCell(device, 0, 5, {0, 85, 170, static_cast<uint8_t>(device * 16)});
        m.setCell(device, 0, 32, {255, 0, 0, 0});
        m.setCell(device, 0, 34, {0x12, 0x34, 0x56, 0x78});
        m.setCell(device, 0, 35, {0x9A, 0xBC, 0xDE, 0xF0});
        m.setCell(device, 0, 50, {255, 0, 0, 0});
        m.setCell(device, 0, 60, {7, 9, 0, 0});
        m.setCell(device, 0, 70, {1, 0, 0, 0});
        m.setCell(device, 0, 145, {12, 0, 0, 0});
        m.setCell(device, 0, 146, {34, 1, 0, 0});
        m.setCell(device, 0, 147, {56, 0, 0, 0});
        // Tcomp: memory type 13 bytes 2-3 hold the value plus 32768 (answer bytes 4-5); memory type 14
        // the two signals plus 32768 and the resistance in tenths (answer bytes 2-3, 4-5, 6-7).
        m.setBytes(device, 0, 13, 0, QByteArray::fromRawData("\x00\x00\xE6\x80\x00\x00", 6)); // 32998: 23.0
        // Low bytes first: 0x8064 is signal 100, 0x80C8 is signal 200 and 0x2710 is 10000 tenths,
        // or 1000.0 ohms. The explicit length matters in the line above, where a zero byte would
        // otherwise end the string.
        m.setBytes(device, 0, 14, 0, QByteArray::fromRawData("\x64\x80\xC8\x80\x10\x27", 6));
        // Captures by value, because the handler runs long after this function has returned; the
        // copied pointer keeps the figures alive.
        const auto answer = [live, device](SimModel& model, const QByteArray& frame, const QString& line,
                                           const SimModel::Handler& before) -> std::optional<QByteArray> {
            const uint8_t command = static_cast<uint8_t>(frame.at(0));
            const uint8_t address = static_cast<uint8_t>(frame.at(1));
            const int channel = static_cast<uint8_t>(frame.at(2));
            // Slot 0 has a zero low nibble, so the device number times 16 is the full address.
            if (address != device * 16 || channel >= Channels)
                return model.passOn(before, frame, line);
            // Comes before the test for a channel's own figures, so silence covers those channels
            // too.
            if (live->silent)
                return std::nullopt;
            // A channel given its own figures (a scenario's channels) answers those.
            if (model.unit(device, 0).channels.count(channel) != 0)
                return model.answerBuiltIn(frame, line);
            const SimCentralLive::Channel& ch = live->channels[static_cast<size_t>(channel)];
            if (command == 1) {
                // Counts only reads answered from the live figures; silent, passed-on and built-in
                // answers leave it alone.
                ++live->commandOneReads;
                // Signal 102000 becomes 0x818E70, sent as 70 8E 81.
                const uint32_t s = static_cast<uint32_t>(ch.signal + 8388608);
                const int d = ch.digital + 32768;
                return Answer(1, address, {int(s), int(s >> 8), int(s >> 16), d, d >> 8});
            }
            // The handler is installed for commands 1 and 2 only, so whatever gets here is command
            // 2.
            ++live->commandTwoReads;
            // Value 150 becomes 32918, sent as 96 80; the flag sends 0 whatever the value is.
            const int v = ch.valueWordZero ? 0 : ch.value + 32768;
            return Answer(2, address, {v, v >> 8, ch.aux, ch.aux >> 8});
        };
        m.setHandlerInFront(1, answer);
        m.setHandlerInFront(2, answer);
    });
    return live;
}

} // namespace tervo::sim
