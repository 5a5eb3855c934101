/*
 * Sets up three kinds of module at a module slot and makes their channels answer with figures a
 * test can change while it runs. Each builder registers the module, fills its cells with figures
 * that mostly differ by channel, so that a mixed-up channel shows, and then calls AnswerLive. That
 * puts one handler in front of commands 1 and 2 and returns the figures it shares with the test.
 */
#include "SimAuxModules.h"

namespace tervo::sim {

namespace {

// Takes at most seven data bytes, from byte 1 on; the rest stay 0. Each is cut to its low byte, so
// callers can pass a word and its shifted copies without masking.
QByteArray ModuleAnswer(uint8_t command, std::initializer_list<int> data) {
    QByteArray a(8, 0);
    a[0] = static_cast<char>(command);
    int i = 1;
    for (int b : data)
        a[i++] = static_cast<char>(b & 0xFF);
    return a;
}

// Answers commands 1 and 2 of the module at device and slot from the live figures.
std::shared_ptr<SimModuleLive> AnswerLive(SimModel& m, int device, int slot) {
    // Owned jointly by the handler and the caller, so a change made by the test shows in the next
    // answer.
    auto live = std::make_shared<SimModuleLive>();
    for (int c = 0; c < 10; ++c) {
        SimModuleLive::Channel& ch = live->channels[static_cast<size_t>(c)];
        ch.signal = 10000 + 100 * c;
        ch.converter = 300 + c;
        ch.value = 250 + c;
        ch.aux = 1000 + c;
    }
    // Device 2, slot 3 gives 35, or 0x23.
    const int address = device * 16 + slot;
    const auto answer = [live, address](SimModel& model, const QByteArray& frame, const QString& line,
                                        const SimModel::Handler& before) -> std::optional<QByteArray> {
        const uint8_t command = static_cast<uint8_t>(frame.at(0));
        const int channel = static_cast<uint8_t>(frame.at(2));
        // Frames for other addresses, and channels from 10 up, go to the handler that was there
        // before.
        if (static_cast<uint8_t>(frame.at(1)) != address || channel >= 10)
            return model.passOn(before, frame, line);
        // Checked before the counters, so reads left unanswered are not counted.
        if (live->silent)
            return std::nullopt;
        const SimModuleLive::Channel& ch = live->channels[static_cast<size_t>(channel)];
        if (command == 1) {
            ++live->commandOneReads;
            // The offset makes the signed signal a positive 24-bit number: 10100 becomes 0x802774,
            // sent as 74 27 80.
            const uint32_t s = static_cast<uint32_t>(ch.signal + 8388608);
            const int d = ch.converter + 32768;
            return ModuleAnswer(1, {int(s), int(s >> 8), int(s >> 16), d, d >> 8});
        }
        ++live->commandTwoReads;
        // Value 251 becomes 33019, sent as FB 80. The flag forces the word to 0 without touching
        // the stored value.
        const int v = ch.valueWordZero ? 0 : ch.value + 32768;
        return ModuleAnswer(2, {v, v >> 8, ch.aux, ch.aux >> 8});
    };
    m.setHandlerInFront(1, answer);
    m.setHandlerInFront(2, answer);
    return live;
}

} // namespace

std::shared_ptr<SimModuleLive> MultiChannelModule(UnitScenario& units, int device, int slot, uint8_t type) {
    units.module(device, slot, type, 3, 7, 0);
    struct Setup {
        Cell descriptor;
        int maximum;
        int reference; // as stored
    };
    // The row index is the channel number. The loop below singles out row 4 by its index, so a new
    // order of rows needs that test changed too.
    const Setup setup[10] = {
        {{21, 0, 2, 1}, 1200, 4000}, {{129, 0, 2, 1}, 200, 1100}, {{20, 0, 2, 1}, 600, 1385},
        {{18, 0, 7, 0}, 5000, 2500}, {{19, 0, 6, 1}, 11000, 10130}, {{1, 0, 1, 2}, 2500, 2095},
        {{9, 0, 0, 0}, 4000, 500},   {{10, 0, 0, 1}, 1000, 250},    {{128, 0, 9, 0}, 15000, 12000},
        {{30, 0, 2, 2}, 100, 1000},
    };
    units.with([&](SimModel& m, SimUnitParts&) {
        for (int c = 0; c < 10; ++c) {
            // Channel 4 starts at cell 320. Blocks lie 16 cells apart and the highest offset used
            // is 12, so they do not overlap.
            const int block = 256 + 16 * c;
            m.setCell(device, slot, block, setup[c].descriptor);
            m.setCell(device, slot, block + 1, RangeCell(0, setup[c].maximum));
            m.setCell(device, slot, block + 2, S16(setup[c].reference));
            // Only channel 4 has non-zero figures at offsets 3, 4, 6 and 7; the others get
            // explicit zeros.
            m.setCell(device, slot, block + 3, S16(c == 4 ? 9000 : 0));
            m.setCell(device, slot, block + 4, S16(c == 4 ? 11000 : 0));
            m.setCell(device, slot, block + 5, S24(400000 + 1000 * c));
            m.setCell(device, slot, block + 6, S24(c == 4 ? 300000 : 0));
            m.setCell(device, slot, block + 7, S24(c == 4 ? 350000 : 0));
            m.setCell(device, slot, block + 12, {static_cast<uint8_t>(2 + c), 1, 0, 0});
            // The last argument selects memory type 1, apart from the channel blocks. Channel 3
            // keeps -2003 in cell 1412.
            m.setCell(device, slot, 1400 + 4 * c, S24(-2000 - c), 1);
        }
        m.setCell(device, slot, 3, CellOf(20240517));
        m.setCell(device, slot, 18, {10, 0, 0x2C, 0x01}); // SO2: 10 and 300
        m.setCell(device, slot, 19, {20, 0, 0xF4, 0x01}); // NO: 20 and 500
        m.setCell(device, slot, 60, {3, 5, 0, 0});
    });
    return units.with([&](SimModel& m, SimUnitParts&) { return AnswerLive(m, device, slot); });
}

std::shared_ptr<SimModuleLive> TemperatureModule(UnitScenario& units, int device, int slot, uint8_t type) {
    units.module(device, slot, type, 2, 4, 0);
    units.with([&](SimModel& m, SimUnitParts&) {
        for (int c = 0; c < 10; ++c) {
            const int block = 256 + 16 * c;
            // Channels 0 to 3 get 1500 to 1503, channels 4 to 9 get 1020 to 1045 in steps of 5.
            m.setCell(device, slot, block + 2, S16(c < 4 ? 1500 + c : 1000 + 5 * c));
            m.setCell(device, slot, block + 12, {static_cast<uint8_t>(3 + c), 0, 0, 0});
            m.setCell(device, slot, 1400 + 4 * c, S24(-500 - c), 1);
        }
        m.setCell(device, slot, 3, CellOf(31415926));
    });
    return units.with([&](SimModel& m, SimUnitParts&) { return AnswerLive(m, device, slot); });
}

std::shared_ptr<SimModuleLive> InputModule(UnitScenario& units, int device, int slot, uint8_t type) {
    units.module(device, slot, type, 1, 9, 0);
    units.with([&](SimModel& m, SimUnitParts&) {
        // Cells are filled for eight inputs only, while the live figures still answer channels 8
        // and 9.
        for (int c = 0; c < 8; ++c) {
            const int block = 256 + 16 * c;
            // The second byte is 1 for odd channels, which marks the current inputs.
            m.setCell(device, slot, block, {1, static_cast<uint8_t>(c % 2), 11, 2});
            m.setCell(device, slot, block + 3, S16(5000 + c));
            m.setCell(device, slot, block + 4, S16(10000 + c));
            m.setCell(device, slot, block + 6, S24(500000 + c));
            m.setCell(device, slot, block + 7, S24(600000 + c));
            m.setCell(device, slot, block + 9, S24(-100 - c));
            m.setCell(device, slot, block + 12, {static_cast<uint8_t>(1 + c), 0, 0, 0});
        }
        // Low byte first: 0xAF * 256 + 0xC8 = 44800 + 200.
        m.setCell(device, slot, 1, {0xC8, 0xAF, 0, 0}); // 45000
        m.setCell(device, slot, 3, CellOf(11223344));
        m.setCell(device, slot, 5, {0x55, 0, 0, 0});
    });
    return units.with([&](SimModel& m, SimUnitParts&) { return AnswerLive(m, device, slot); });
}

} // namespace tervo::sim
