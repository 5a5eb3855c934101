/*
 * Fills the memory and live channels of simulated sensor units. The two memory fillers write once,
 * under the lock that UnitScenario::with holds, with figures that mostly step by the channel
 * number. The live part works through handlers instead: one lambda is put in front of commands 1
 * and 2, answers the channels it knows from a table in turn, and passes other frames on.
 */
#include "SimSensorUnits.h"

#include <array>
#include <memory>

namespace tervo::sim {

namespace {

Cell GasDescriptor(uint8_t type) {
    if (type == 43)
        return {1, 4, 1, 2};
    if (type == 46)
        return {2, 2, 1, 2};
    return {9, 70, 0, 0};
}

} // namespace

void SensorUnitCells(UnitScenario& units, int device, uint8_t type) {
    units.with([&](SimModel& m, SimUnitParts&) {
        const Cell descriptors[] = {GasDescriptor(type), {20, 0, 2, 1}, {133, 0, 7, 0}, {19, 0, 6, 2}, {11, 0, 0, 1}};
        for (int c = 0; c < 5; ++c) {
            // Blocks are 16 cells apart, so channel 2 starts at 288 and its S24 values sit in
            // cells 293 to 295 and 297.
            const int block = 256 + 16 * c;
            m.setCell(device, 0, block, descriptors[c]);
            m.setCell(device, 0, block + 1, RangeCell(0, 1000 + c));
            m.setCell(device, 0, block + 2, S16(100 + c));
            m.setCell(device, 0, block + 3, S16(200 + c));
            m.setCell(device, 0, block + 4, S16(300 + c));
            m.setCell(device, 0, block + 5, S24(500000 + c));
            m.setCell(device, 0, block + 6, S24(600000 + c));
            m.setCell(device, 0, block + 7, S24(700000 + c));
            m.setCell(device, 0, block + 9, S24(-1000 - c));
            m.setCell(device, 0, block + 12, {static_cast<uint8_t>(4 + c), 5, 30, 0});
            m.setCell(device, 0, block + 13, {static_cast<uint8_t>(7 + c), 0, 0, 0});
        }
        m.setCell(device, 0, 3, {23, 5, 12, 0});
        m.setCell(device, 0, 34, {0x12, 0x34, 0x56, 0x78});
        m.setCell(device, 0, 35, {0x9A, 0xBC, 0xDE, 0xF0});
        m.setCell(device, 0, 60, {3, 4, 0, 0});
        m.setCell(device, 0, 70, {1, 0, 0, 0});
    });
}

void ToxicChannelsModule(UnitScenario& units, int device, int slot, uint8_t type) {
    // This call adds the unit and takes the simulator's lock by itself, so it stands before the
    // block below, which looks the unit up to set its channels.
    units.module(device, slot, type, 22, 1, 0);
    units.with([&](SimModel& m, SimUnitParts&) {
        for (int c = 0; c < 6; ++c) {
            const int block = 256 + 16 * c;
            const uint8_t gas = c == 5 ? 255 : static_cast<uint8_t>(9 + c);
            const uint8_t dp = c == 2 ? 255 : static_cast<uint8_t>(c % 3);
            m.setCell(device, slot, block, {gas, 0, 0, dp});
            m.setCell(device, slot, block + 2, S16(200 + 10 * c));
            // Starts at 3 to keep the descriptor and the reference already written in cells 0 and
            // 2; cell 1 is not written.
            for (int k = 3; k < 16; ++k)
                m.setCell(device, slot, block + k, {static_cast<uint8_t>(c), static_cast<uint8_t>(k), 0, 0});
            m.setCell(device, slot, 1400 + 4 * c, S24(-2000 - c), 1);
            // Replaces the whole channel, so anything set on it before is dropped.
            m.unit(device, slot).channels[c] = SimChannel{.signal = {0}, .value = {40 + c}, .secondSignal = {0}};
        }
    });
}

void SensorUnitLive(UnitScenario& units, int device) {
    struct Reading {
        int32_t signal;
        int digital;
        int value;
        int aux;
    };
    constexpr int Channels = 5;
    constexpr int Steps = 3;
    // Gas, Temp (tenths of a degree), Pflow, Pabs and NO2, three readings each.
    static constexpr std::array<std::array<Reading, Steps>, Channels> Readings{{
        {{{612000, 2100, 412, 1100}, {612400, 2102, 415, 1101}, {611800, 2099, 409, 1099}}},
        {{{230000, 2350, 235, 2350}, {230100, 2352, 236, 2352}, {229900, 2349, 234, 2349}}},
        {{{150000, 600, 60, 600}, {150300, 610, 61, 610}, {149800, 590, 59, 590}}},
        {{{401000, 1013, 1013, 1013}, {401050, 1014, 1014, 1014}, {400900, 1012, 1012, 1012}}},
        {{{120000, 120, 12, 120}, {120400, 130, 13, 130}, {119900, 120, 12, 120}}},
    }};
    // Read counters per channel, one for command 1 and one for command 2. They are shared because
    // the handler is installed twice and runs after this function has returned.
    auto reads = std::make_shared<std::array<std::array<size_t, 2>, Channels>>();
    units.with([&](SimModel& m, SimUnitParts&) {
        // Tcomp: memory type 13 bytes 2-3 the value plus 32768 (23.5); memory type 14 the two signals
        // plus 32768 and the resistance in tenths of an ohm.
        m.setBytes(device, 0, 13, 0, QByteArray::fromRawData("\x00\x00\xEB\x80\x00\x00", 6));
        m.setBytes(device, 0, 14, 0, QByteArray::fromRawData("\x64\x80\xC8\x80\x10\x27", 6));
        const auto answer = [reads, device](SimModel& model, const QByteArray& frame, const QString& line,
                                            const SimModel::Handler& before) -> std::optional<QByteArray> {
            const auto command = static_cast<uint8_t>(frame.at(0));
            const auto address = static_cast<uint8_t>(frame.at(1));
            const int channel = static_cast<uint8_t>(frame.at(2));
            // The address holds the device in its high nibble and the slot in the low one, so
            // device 2 at slot 0 is 32. Channels from 5 up and an absent unit also go to the
            // handler that was there before.
            if (address != device * 16 || channel >= Channels || !model.unit(device, 0).present)
                return model.passOn(before, frame, line);
            // Separate counters let a signal and a value read once per round come from the same
            // table row; the fourth read starts at the first row again.
            size_t& count = (*reads)[static_cast<size_t>(channel)][command == 1 ? 0 : 1];
            const Reading& r = Readings[static_cast<size_t>(channel)][count++ % Steps];
            QByteArray a(8, 0);
            a[0] = static_cast<char>(command);
            a[1] = static_cast<char>(address);
            // Writes the low byte first: 612000 plus 8388608 is 9000608, or 0x8956A0, and goes out
            // as A0 56 89.
            const auto put = [&](int at, uint32_t v, int bytes) {
                for (int i = 0; i < bytes; ++i)
                    a[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
            };
            if (command == 1) {
                put(2, static_cast<uint32_t>(r.signal + 8388608), 3);
                put(5, static_cast<uint32_t>(r.digital + 32768), 2);
            } else {
                // The value carries the 32768 offset and the auxiliary word does not: 412 goes out
                // as 33180, 1100 as it is. Bytes 6 and 7 stay zero.
                put(2, static_cast<uint32_t>(r.value + 32768), 2);
                put(4, static_cast<uint32_t>(r.aux), 2);
            }
            return a;
        };
        m.setHandlerInFront(1, answer);
        m.setHandlerInFront(2, answer);
    });
}

} // namespace tervo::sim
