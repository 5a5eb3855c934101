// Write-verify against the simulated analyser: what goes on the wire, what the unit holds afterwards
// and which step a fault at each step is reported as.
#include "LinkFixture.h"
#include "link/LinkState.h"
#include "link/WriteVerify.h"

#include <functional>
#include <ostream>
#include <vector>

using namespace tervo;
using namespace tervo::test;
using sim::Fault;
using sim::FaultKind;

namespace tervo {
inline void PrintTo(WriteStep s, std::ostream* os) {
    static const char* const names[] = {"None", "ReadBefore", "Write", "Store", "ReadBack", "Mismatch"};
    *os << names[static_cast<int>(s)];
}
} // namespace tervo

namespace {

constexpr int Cell = 40;
constexpr sim::Cell Before{1, 2, 3, 4};

using Setup = std::function<void(sim::AnalyserSim&)>;

void Silent(sim::AnalyserSim& s, int command) {
    s.injectFault({FaultKind::Silence, 2, command});
}

// The unit answers a write as usual but keeps its old value.
void IgnoresWrites(sim::AnalyserSim& s) {
    s.configure([](sim::SimModel& m) {
        for (const uint8_t command : {16, 18, 19})
            m.setHandler(command, [](sim::SimModel&, const QByteArray& frame, const QString&) {
                const bool module = (frame[1] & 0x0F) != 0;
                return std::optional<QByteArray>(module ? QByteArray(1, frame[0]) + frame.mid(2) + QByteArray(1, 0)
                                                        : frame);
            });
    });
}

// Only the n-th cell read (from 1) goes unanswered.
void NthReadSilent(sim::AnalyserSim& s, int n) {
    s.configure([n](sim::SimModel& m) {
        m.setHandler(17, [n, count = 0](sim::SimModel& model, const QByteArray& frame,
                                        const QString& settings) mutable -> std::optional<QByteArray> {
            if (++count == n || count == n + 1) // both attempts of that read
                return std::nullopt;
            return model.answerBuiltIn(frame, settings);
        });
    });
}

class WriteVerifyTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        sim.configure([](sim::SimModel& m) {
            m.addUnit(0, 0);
            m.addUnit(1, 2);
            m.setCell(0, 0, Cell, Before);
            m.setCell(1, 2, Cell, Before);
        });
    }
    void at(int device, int slot) {
        ls().CurrentSlot = static_cast<uint8_t>(slot);
        ls().CurrentAddress = static_cast<uint8_t>(device * 16 + slot);
    }
    std::vector<int> commandsSent() {
        std::vector<int> commands;
        for (const QByteArray& f : sim.frameBytes())
            commands.push_back(static_cast<uint8_t>(f[0]));
        return commands;
    }
};

struct WriteCase {
    const char* name;
    int slot; // device 1 (slot 0: device 0)
    CellWrite write;
    StoreAfterWrite store;
    Setup setup;
    WriteStep failed;
    std::vector<int> commands; // command codes in the order sent, each attempt counted
    sim::Cell after;
};

class WriteVerifyCases : public WriteVerifyTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteVerifyCases, StopAtTheFailedStepAndSendNothingAfterIt) {
    const WriteCase& c = GetParam();
    const int device = c.slot == 0 ? 0 : 1;
    at(device, c.slot);
    if (c.setup)
        c.setup(sim);
    const std::array<uint8_t, 4> untouched{0xEE, 0xEE, 0xEE, 0xEE};
    std::array<uint8_t, 4> back = untouched;
    EXPECT_EQ(WriteVerified(ctx, c.write, c.store, std::nullopt, &back), c.failed);
    EXPECT_EQ(commandsSent(), c.commands);
    EXPECT_EQ(sim.cell(device, c.slot, Cell), c.after);
    // The bytes read back are handed over once the read-back answered, and only then.
    if (c.failed == WriteStep::None) {
        EXPECT_EQ(back, c.after);
    } else if (c.failed == WriteStep::Mismatch) {
        bool differs = false;
        for (int i = c.write.offset; i < c.write.offset + c.write.count; ++i)
            differs = differs || back.at(size_t(i)) != c.write.bytes.at(size_t(i));
        EXPECT_TRUE(differs) << "the bytes read back are the ones that failed the comparison";
    } else {
        EXPECT_EQ(back, untouched);
    }
}

const auto Yes = StoreAfterWrite::Yes;

INSTANTIATE_TEST_SUITE_P(
    WriteVerify, WriteVerifyCases,
    ::testing::Values(
        WriteCase{"WholeCell", 2, CellWrite::WholeCell(Cell, {9, 8, 7, 6}), Yes, {}, WriteStep::None, {19, 0, 17},
                  {9, 8, 7, 6}},
        WriteCase{"WholeCellAtSlot0", 0, CellWrite::WholeCell(Cell, {9, 8, 7, 6}), Yes, {}, WriteStep::None,
                  {19, 0, 17}, {9, 8, 7, 6}},
        // Only the written bytes are compared: the others keep what the unit holds.
        WriteCase{"Byte", 2, CellWrite::Byte(Cell, 2, 0x55), Yes, {}, WriteStep::None, {16, 0, 17}, {1, 2, 0x55, 4}},
        WriteCase{"ByteAtSlot0", 0, CellWrite::Byte(Cell, 3, 0x55), Yes, {}, WriteStep::None, {16, 0, 17},
                  {1, 2, 3, 0x55}},
        WriteCase{"Word", 2, CellWrite::Word(Cell, 1, 0x34, 0x12), Yes, {}, WriteStep::None, {18, 0, 17},
                  {1, 0x34, 0x12, 4}},
        WriteCase{"WithoutStore", 2, CellWrite::Byte(Cell, 0, 7), StoreAfterWrite::No, {}, WriteStep::None, {16, 17},
                  {7, 2, 3, 4}},
        // The unit took the write but its answers were lost: it holds the value, yet nothing follows.
        WriteCase{"WriteUnanswered", 2, CellWrite::WholeCell(Cell, {9, 8, 7, 6}), Yes,
                  [](sim::AnalyserSim& s) { Silent(s, 19); }, WriteStep::Write, {19, 19}, {9, 8, 7, 6}},
        WriteCase{"StoreUnanswered", 2, CellWrite::Word(Cell, 0, 5, 6), Yes, [](sim::AnalyserSim& s) { Silent(s, 0); },
                  WriteStep::Store, {18, 0, 0}, {5, 6, 3, 4}},
        WriteCase{"ReadBackUnanswered", 2, CellWrite::Byte(Cell, 1, 9), Yes,
                  [](sim::AnalyserSim& s) { Silent(s, 17); }, WriteStep::ReadBack, {16, 0, 17, 17}, {1, 9, 3, 4}},
        WriteCase{"UnitKeepsItsValue", 2, CellWrite::WholeCell(Cell, {9, 8, 7, 6}), Yes, IgnoresWrites,
                  WriteStep::Mismatch, {19, 0, 17}, Before},
        WriteCase{"UnitKeepsItsByte", 0, CellWrite::Byte(Cell, 3, 0x55), Yes, IgnoresWrites, WriteStep::Mismatch,
                  {16, 0, 17}, Before},
        // The answer to the read-back arrives with the written byte garbled (module slot: data from byte 1).
        WriteCase{"ReadBackGarbled", 2, CellWrite::Byte(Cell, 2, 0x55), Yes,
                  [](sim::AnalyserSim& s) { s.injectFault({FaultKind::WrongEcho, 1, 17, 1 + 2}); },
                  WriteStep::Mismatch, {16, 0, 17}, {1, 2, 0x55, 4}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// The bytes to compare can be given: a unit that keeps its own byte 3 fails the whole-cell
// comparison and passes the one of bytes 0 to 2; the given bytes are compared even when unwritten.
TEST_F(WriteVerifyTest, ComparesTheBytesGiven) {
    at(1, 2);
    sim.configure([](sim::SimModel& m) {
        m.setHandler(19, [](sim::SimModel& model, const QByteArray& frame, const QString& settings) {
            std::optional<QByteArray> answer = model.answerBuiltIn(frame, settings);
            sim::Cell kept = model.cell(1, 2, Cell);
            kept[3] = 0x44;
            model.setCell(1, 2, Cell, kept);
            return answer;
        });
    });
    const struct {
        const char* name;
        CellWrite write;
        std::optional<ComparedBytes> compared;
        WriteStep result;
    } cases[] = {
        {"the bytes written", CellWrite::WholeCell(Cell, {9, 8, 7, 6}), std::nullopt, WriteStep::Mismatch},
        {"bytes 0 to 2", CellWrite::WholeCell(Cell, {9, 8, 7, 6}), ComparedBytes{0, 3}, WriteStep::None},
        {"byte 3 only", CellWrite::WholeCell(Cell, {9, 8, 7, 6}), ComparedBytes{3, 1}, WriteStep::Mismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteVerified(ctx, c.write, StoreAfterWrite::No, c.compared), c.result);
        EXPECT_EQ(sim.cell(1, 2, Cell), (sim::Cell{9, 8, 7, 0x44}));
    }
}

struct ModifyCase {
    const char* name;
    Setup setup;
    WriteStep failed;
    std::vector<int> commands;
    sim::Cell after;
    bool changeCalled;
};

class ModifyVerifyCases : public WriteVerifyTest, public ::testing::WithParamInterface<ModifyCase> {};

// Sets bit 7 of byte 3 and keeps the other bits the unit holds.
TEST_P(ModifyVerifyCases, ReadFirstAndWriteNothingWhenTheReadFails) {
    const ModifyCase& c = GetParam();
    at(1, 2);
    if (c.setup)
        c.setup(sim);
    bool called = false;
    const WriteStep step = ModifyVerified(ctx, Cell, [&](const std::array<uint8_t, 4>& current) {
        called = true;
        return CellWrite::Byte(Cell, 3, static_cast<uint8_t>(current[3] | 0x80));
    });
    EXPECT_EQ(step, c.failed);
    EXPECT_EQ(called, c.changeCalled);
    EXPECT_EQ(commandsSent(), c.commands);
    EXPECT_EQ(sim.cell(1, 2, Cell), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    WriteVerify, ModifyVerifyCases,
    ::testing::Values(
        ModifyCase{"Verified", {}, WriteStep::None, {17, 16, 0, 17}, {1, 2, 3, 0x84}, true},
        ModifyCase{"FirstReadUnanswered", [](sim::AnalyserSim& s) { NthReadSilent(s, 1); }, WriteStep::ReadBefore,
                   {17, 17}, Before, false},
        ModifyCase{"ReadBackUnanswered", [](sim::AnalyserSim& s) { NthReadSilent(s, 2); }, WriteStep::ReadBack,
                   {17, 16, 0, 17, 17}, {1, 2, 3, 0x84}, true},
        ModifyCase{"UnitKeepsItsValue", IgnoresWrites, WriteStep::Mismatch, {17, 16, 0, 17}, Before, true}),
    [](const ::testing::TestParamInfo<ModifyCase>& info) { return std::string(info.param.name); });

} // namespace
