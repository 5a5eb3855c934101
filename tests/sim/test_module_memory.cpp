// The simulated analyser's module memories, live channels and status answer, as the program's link
// sees them over the pseudo-terminal.
#include "LinkFixture.h"
#include "SimUnits.h"
#include "link/Commands.h"
#include "link/Exchange.h"

using namespace tervo;
using namespace tervo::test;

namespace {

// A central unit at device 0 with a classic infrared module in slot 1 and a quarel one in slot 2.
class ModuleMemory : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        units.centralUnit(0);
        units.module(0, 1, 17, 2, 3, 5);
        units.module(0, 2, 21, 1, 4, 6);
    }

    // Sends the frame to the address and returns the whole answer (empty when none was taken).
    QByteArray exchange(uint8_t address, uint8_t command, const FrameData& data) {
        SendFrame(ctx, address, command, data, {.attempts = 1});
        return ls().LinkFailed ? QByteArray() : ls().AnswerBytes;
    }

    sim::UnitScenario units{sim};
};

// The same cell number in different slots and memory types holds different bytes; each read finds
// its own, the central unit's data from answer byte 2 and a module's from byte 1.
TEST_F(ModuleMemory, EachSlotAndMemoryTypeHasItsOwnCells) {
    sim.setCell(0, 0, 24, {1, 2, 3, 4});
    sim.setCell(0, 1, 24, {5, 6, 7, 8});
    sim.setCell(0, 1, 24, {9, 10, 11, 12}, 1);
    sim.setCell(0, 2, 24, {0x79, 0xA7, 0, 0}, 2);

    struct Case {
        uint8_t address;
        uint8_t memoryType;
        QByteArray answer;
    };
    const Case cases[] = {
        {0x00, 0, Bytes({17, 0x00, 1, 2, 3, 4, 0, 0})},
        {0x01, 0, Bytes({17, 5, 6, 7, 8, 0, 0, 0})},
        {0x01, 1, Bytes({17, 9, 10, 11, 12, 0, 0, 0})},
        {0x02, 2, Bytes({17, 0x79, 0xA7, 0, 0, 0, 0, 0})},
        {0x02, 0, Bytes({17, 255, 255, 255, 255, 0, 0, 0})}, // never written: the fill
        {0x12, 0, {}},                                       // no unit at device 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(exchange(c.address, 17, {24, 0, c.memoryType}), c.answer)
            << "address " << int(c.address) << " memory type " << int(c.memoryType);
}

// Writes reach memory type 0 of the slot addressed only; a module echoes without its address, so the
// data of a command-19 write stand at answer bytes 3 to 6.
TEST_F(ModuleMemory, WritesChangeOnlyTheAddressedSlotsSettings) {
    const sim::Cell before{0x11, 0x22, 0x33, 0x44};
    for (int slot = 0; slot < 3; ++slot)
        for (int type = 0; type < 2; ++type)
            sim.setCell(0, slot, 60, before, type);

    struct Case {
        const char* name;
        uint8_t command;
        FrameData data;
        QByteArray echo;
        sim::Cell after;
    };
    const Case cases[] = {
        {"WriteCell", 19, {60, 0, 1, 2, 3, 4}, Bytes({19, 60, 0, 1, 2, 3, 4, 0}), {1, 2, 3, 4}},
        {"WriteByte", 16, {60, 0, 2, 0x77}, Bytes({16, 60, 0, 2, 0x77, 0, 0, 0}), {0x11, 0x22, 0x77, 0x44}},
        {"WriteWord",
         18,
         {60, 0, 1, 0xAA, 0xBB},
         Bytes({18, 60, 0, 1, 0xAA, 0xBB, 0, 0}),
         {0x11, 0xAA, 0xBB, 0x44}},
        {"ByteOffsetOutOfTheCell", 16, {60, 0, 4, 0x77}, {}, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int slot = 0; slot < 3; ++slot)
            sim.setCell(0, slot, 60, before);
        EXPECT_EQ(exchange(0x02, c.command, c.data), c.echo);
        EXPECT_EQ(sim.cell(0, 2, 60), c.after);
        EXPECT_EQ(sim.cell(0, 2, 60, 1), before);
        EXPECT_EQ(sim.cell(0, 1, 60), before);
        EXPECT_EQ(sim.cell(0, 0, 60), before);
    }
}

// A unit keeps a working and a stored memory: writes change the working one, the store command copies
// it, and a power cycle reloads it. The cells the program writes without a store command (a serial
// number, an infrared module's zero shift, every write to a quarel module) survive the power cycle.
TEST_F(ModuleMemory, PowerCycleKeepsOnlyWhatWasStoredOrWrittenStraightThrough) {
    const sim::Cell before{0x11, 0x22, 0x33, 0x44};
    struct Case {
        const char* name;
        uint8_t address;
        int cell;
        bool store;  // the store command follows the write
        bool kept;   // the cell holds the write after the power cycle
    };
    const Case cases[] = {
        {"central unit setting, stored", 0x00, 24, true, true},
        {"central unit setting, not stored", 0x00, 24, false, false},
        {"classic module setting, not stored", 0x01, 14, false, false},
        {"classic module setting, stored", 0x01, 14, true, true},
        {"serial number", 0x00, 3, false, true},
        {"classic module zero shift", 0x01, 60, false, true},
        {"quarel module setting", 0x02, 14, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int slot = c.address & 0x0F;
        sim.setCell(0, slot, c.cell, before);
        ASSERT_FALSE(exchange(c.address, 19, {uint8_t(c.cell), 0, 1, 2, 3, 4}).isEmpty());
        if (c.store) {
            ASSERT_FALSE(exchange(c.address, 0, {}).isEmpty());
        }
        EXPECT_EQ(sim.cell(0, slot, c.cell), (sim::Cell{1, 2, 3, 4})); // the unit answers the write at once
        sim.powerCycle(0);
        const sim::Cell written{1, 2, 3, 4};
        EXPECT_EQ(sim.cell(0, slot, c.cell), c.kept ? written : before);
        EXPECT_EQ(sim.storedCell(0, slot, c.cell), sim.cell(0, slot, c.cell));
    }
}

// The sensor condition during zeroing (cell 13) is written at once without a store command on the
// unit types that have it, 28 and 30; on a central unit of another type cell 13 is a setting like any.
TEST_F(ModuleMemory, TheSensorConditionOfTypes28And30IsKeptWithoutAStore) {
    for (const auto& [type, kept] : {std::pair{28, true}, std::pair{30, true}, std::pair{224, false}}) {
        SCOPED_TRACE(type);
        sim.configure([type = type](sim::SimModel& m) { m.unit(0, 0).type = static_cast<uint8_t>(type); });
        sim.setCell(0, 0, 13, {0, 0, 0, 0});
        ASSERT_FALSE(exchange(0x00, 16, {13, 0, 1, 85}).isEmpty());
        sim.powerCycle(0);
        EXPECT_EQ(sim.cell(0, 0, 13)[1], kept ? 85 : 0);
    }
}

// A byte written into cell 15 of a central unit or a stand-alone analyser starts a test of one of its
// outputs, which the unit ends by itself: the cell holds what it held, and a store made while the test
// runs keeps nothing of it. In a module's memory cell 15 is a setting (an infrared module's divider).
TEST_F(ModuleMemory, AnOutputTestLeavesNothingInTheUnitsMemory) {
    const sim::Cell before{0x11, 0x22, 0x33, 0x44};
    struct Case {
        const char* name;
        int type; // of the unit at slot 0
        uint8_t address;
        bool kept; // the cell holds the byte, before the power cycle and after it
    };
    const Case cases[] = {
        {"central unit", 224, 0x00, false},
        {"stand-alone analyser", 44, 0x00, false},
        {"classic module's divider", 224, 0x01, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.configure([type = c.type](sim::SimModel& m) { m.unit(0, 0).type = static_cast<uint8_t>(type); });
        const int slot = c.address & 0x0F;
        sim.setCell(0, slot, 15, before);
        ASSERT_FALSE(exchange(c.address, 16, {15, 0, 0, 136}).isEmpty());
        ASSERT_FALSE(exchange(c.address, 0, {}).isEmpty());
        const sim::Cell written{136, 0x22, 0x33, 0x44};
        EXPECT_EQ(sim.cell(0, slot, 15), c.kept ? written : before);
        sim.powerCycle(0);
        EXPECT_EQ(sim.cell(0, slot, 15), c.kept ? written : before);
    }
}

// A scenario's power-cycle fault: the unit carries the frame out, gives no answer, and comes back with
// what it had stored.
TEST_F(ModuleMemory, PowerCycleFaultLosesTheUnstoredWrites) {
    sim.setCell(0, 0, 24, {9, 9, 9, 9});
    ASSERT_FALSE(exchange(0x00, 19, {24, 0, 1, 2, 3, 4}).isEmpty());
    sim.injectFault({.kind = sim::FaultKind::PowerCycle, .device = 0});
    EXPECT_TRUE(exchange(0x00, 17, {24, 0, 0}).isEmpty());
    EXPECT_EQ(exchange(0x00, 17, {24, 0, 0}), Bytes({17, 0x00, 9, 9, 9, 9, 0, 0}));
}

// A lost answer and a lost request both leave the program without an answer, and both frames are on
// the line's record; only a lost answer's frame reached the unit. A lost write changes nothing, and a
// lost store command leaves the unit with what it had stored before.
TEST_F(ModuleMemory, ALostRequestIsNeverCarriedOut) {
    const sim::Cell before{9, 9, 9, 9};
    const sim::Cell written{1, 2, 3, 4};
    struct Case {
        const char* name;
        sim::FaultKind kind;
        uint8_t command;  // the exchange that loses its answer or its request
        sim::Cell kept;    // cell 24 after a power cycle
        sim::Cell working; // and before it
    };
    const Case cases[] = {
        {"lost answer of the write", sim::FaultKind::Silence, 19, written, written},
        {"lost request of the write", sim::FaultKind::LostRequest, 19, before, before},
        {"lost answer of the store", sim::FaultKind::Silence, 0, written, written},
        {"lost request of the store", sim::FaultKind::LostRequest, 0, before, written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.setCell(0, 0, 24, before);
        sim.injectFault({.kind = c.kind, .command = c.command});
        sim.clearFrames();
        EXPECT_EQ(exchange(0x00, 19, {24, 0, 1, 2, 3, 4}).isEmpty(), c.command == 19);
        EXPECT_TRUE(exchange(0x00, 0, {}).isEmpty() || c.command != 0);
        EXPECT_EQ(sim.frameCount(), 2u) << "both frames were sent";
        EXPECT_EQ(sim.cell(0, 0, 24), c.working);
        sim.powerCycle(0);
        EXPECT_EQ(sim.cell(0, 0, 24), c.kept);
    }
}

// Bank 3 of a quarel module is read by byte address: the page named by the cell number answers the
// bytes from that address on, seven at a module (answer bytes 1 to 7), six at slot 0.
TEST_F(ModuleMemory, ByteAddressedBankAnswersTheBytesFromThePageOn) {
    QByteArray bank;
    for (int i = 0; i < 40; ++i)
        bank.append(static_cast<char>(100 + i));
    sim.setBytes(0, 2, 3, 0, bank);
    sim.setBytes(0, 0, 3, 30, Bytes({1, 2, 3, 4, 5, 6, 7}));

    const auto bankBytes = [&](int from, int count) { return Bytes({17}) + bank.mid(from, count); };
    EXPECT_EQ(exchange(0x02, 17, {0, 0, 3}), bankBytes(0, 7));
    EXPECT_EQ(exchange(0x02, 17, {6, 0, 3}), bankBytes(6, 7));
    EXPECT_EQ(exchange(0x02, 17, {29, 0, 3}), bankBytes(29, 7));
    EXPECT_EQ(exchange(0x02, 17, {36, 0, 3}), bankBytes(36, 4) + Bytes({255, 255, 255})); // past the end
    EXPECT_EQ(exchange(0x00, 17, {30, 0, 3}), Bytes({17, 0x00, 1, 2, 3, 4, 5, 6}));
    // The other memories of the module stay cells: cell 6 of memory type 0 is not byte 6 of bank 3.
    EXPECT_EQ(exchange(0x02, 17, {6, 0, 0}), Bytes({17, 255, 255, 255, 255, 0, 0, 0}));
}

// Command 12 answers 256 bytes: 64 cells of memory type 0 from the cell named, or, on a unit with a
// block memory, the two 128-byte blocks from the block named.
TEST_F(ModuleMemory, BlockReadsGiveCellsOrBlocks) {
    QByteArray curve;
    for (int i = 0; i < 64; ++i) {
        const sim::Cell c{uint8_t(i), uint8_t(i + 1), uint8_t(128), 0};
        sim.setCell(0, 1, 768 + i, c);
        curve.append(reinterpret_cast<const char*>(c.data()), 4);
    }
    SendFrame(ctx, 0x01, 12, {0x00, 0x03}); // cell 768
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().AnswerBytes, curve);
    SendFrame(ctx, 0x00, 12, {0x00, 0x03});
    EXPECT_EQ(ls().AnswerBytes, QByteArray(256, '\xFF')) << "the central unit's cells are its own";

    QByteArray logger;
    for (int i = 0; i < 3 * 128; ++i)
        logger.append(static_cast<char>(i % 251));
    sim.configure([&](sim::SimModel& m) { m.unit(0, 0).blockMemory = logger; });
    SendFrame(ctx, 0x00, 12, {1, 0});
    EXPECT_EQ(ls().AnswerBytes, logger.mid(128, 256));
    SendFrame(ctx, 0x00, 12, {2, 0});
    EXPECT_EQ(ls().AnswerBytes, logger.mid(256, 128) + QByteArray(128, '\xFF'));
    EXPECT_EQ(sim.frameBytes().back(), Bytes({12, 0, 2, 0, 0, 0, 0, 0}));
}

// Command 9 with sub-command 1 is the status answer: the identification's type and version bytes, then
// the unit's status bytes (a module keeps its sub-code in byte 4). Sub-command 0 stays the identification.
TEST_F(ModuleMemory, StatusAnswerCarriesTheStatusBytes) {
    sim.configure([](sim::SimModel& m) {
        m.unit(0, 0).status = {7, 2, 6, 128};
        m.unit(0, 1).status = {99, 4, 5, 6};
    });
    EXPECT_EQ(exchange(0x00, 9, {1}), Bytes({9, 224, 16, 0x21, 7, 2, 6, 128}));
    EXPECT_EQ(exchange(0x00, 9, {0}), Bytes({9, 224, 16, 0x21, 0, 0, 0, 0}));
    EXPECT_EQ(exchange(0x01, 9, {1}), Bytes({9, 17, 2, 3, 5, 4, 5, 6}));
    EXPECT_EQ(exchange(0x01, 9, {0}), Bytes({9, 17, 2, 3, 5, 0, 0, 0}));
}

// Live channels step through their figures one read at a time, in the encodings the program's
// readers decode: the signal as 24 bits plus 8388608, the value as 16 bits plus 32768.
TEST_F(ModuleMemory, LiveChannelsStepThroughTheirFiguresAsTheProgramDecodesThem) {
    sim::SimChannel channel;
    channel.signal = {612000, -8388608, -5};
    channel.value = {250, -32768};
    channel.secondSignal = {4000};
    sim.setChannel(0, 1, 0, channel);
    ls().CurrentSlot = 1;
    ls().CurrentAddress = 0x01;

    std::vector<int32_t> signalsRead;
    std::vector<QByteArray> answers;
    for (int i = 0; i < 4; ++i) {
        const Answer a = ReadChannelSignal(ctx, 0);
        ASSERT_TRUE(a.ok);
        signalsRead.push_back(a.signal());
        EXPECT_EQ(a.data(3), EntryInUse);
        answers.push_back(a.all);
    }
    EXPECT_EQ(signalsRead, (std::vector<int32_t>{612000, -8388608, -5, 612000}));
    EXPECT_EQ(answers[1], Bytes({1, 0, 0, 0, 0, 0, 0, 0})) << "a signal of -8388608 is three zero bytes";

    std::vector<int> values;
    for (int i = 0; i < 3; ++i) {
        const Answer a = ReadChannelValue(ctx, 0);
        ASSERT_TRUE(a.ok);
        values.push_back(DecodeSigned16(a[1], a[2]));
        EXPECT_EQ(Decode24(a[3], a[4], a[5]), 4000);
    }
    EXPECT_EQ(values, (std::vector<int>{250, -32768, 250}));

    // At slot 0 the same data stand from answer byte 2; a channel without figures reads as the fill.
    sim.setChannel(0, 0, 3, {.signal = {-1}});
    EXPECT_EQ(exchange(0x00, 1, {3}), Bytes({1, 0x00, 0xFF, 0xFF, 0x7F, 0, 0, 0}));
    EXPECT_EQ(exchange(0x00, 2, {3}), Bytes({2, 0x00, 255, 255, 255, 255, 255, 0}));
}

// An infrared module's whole memory: settings and points as cells, the curves by cell and by
// 256-byte block, bank 2 and the heater pages of bank 3, and the identification with its gas.
TEST_F(ModuleMemory, InfraredModulesCarryTheirWholeMemory) {
    const sim::SimInfraredMemory q = sim::QuarelInfraredMemory();
    units.infraredModule(0, 3, 21, 1, 4, q);

    EXPECT_EQ(exchange(0x03, 9, {}), Bytes({9, 21, 1, 4, 6, 0, 0, 0}));
    EXPECT_EQ(exchange(0x03, 17, {14, 0, 0}), Bytes({17, 40, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(exchange(0x03, 17, {21, 0, 0}), Bytes({17, 196, 9, 128, 0, 0, 0, 0})) << "point 2: 2500 ppm in use";
    EXPECT_EQ(exchange(0x03, 17, {25, 0, 0}), Bytes({17, 0, 0, 128, 255, 0, 0, 0})) << "point 6 not in use";
    EXPECT_EQ(exchange(0x03, 17, {24, 0, 2}), Bytes({17, 0x94, 0xA7, 0, 0, 0, 0, 0})) << "1013.2 hPa";
    EXPECT_EQ(exchange(0x03, 17, {10, 0, 3}), Bytes({17, 5, 42, 146, 0, 0, 0, 0}));

    // The curve runs through the points: x = 125 x 40 = 5000 ppm is point 3.
    EXPECT_EQ(q.activeCurve[125], q.points[2].x1);
    QByteArray block;
    for (int i = 192; i < 256; ++i) {
        const auto raw = static_cast<uint32_t>(q.factoryCurve[i] + 8388608);
        block += Bytes({int(raw & 0xFF), int((raw >> 8) & 0xFF), int(raw >> 16), 0});
    }
    SendFrame(ctx, 0x03, 12, {0xC0, 0x02}); // cells 704 to 767: factory curve points 192 to 255
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().AnswerBytes, block);
}

} // namespace
