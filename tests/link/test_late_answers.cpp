// A unit that answers after the attempt's time-out, over the serial line and TCP, and the MODBUS
// sensor: its late answer is never taken for the answer of a later frame. Reads may fail; a read never
// gives another cell's bytes, and a save with no edit of what was read leaves the unit as it was.
#include "FakeMainWindow.h"
#include "LateAnswers.h"
#include "LinkFixture.h"
#include "link/Commands.h"
#include "link/Modbus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr int FirstReadCell = 200;
constexpr int ReadCount = 30;

// Bytes of their own in every cell read.
sim::Cell CellHeld(int i) {
    return {static_cast<uint8_t>(i), 0x5A, static_cast<uint8_t>(0xA0 + i), 0x3C};
}

struct LateCase {
    const char* name;
    bool tcp;
    int after;      // reads answered in time before the first late answer
    int frames;     // frames answered late (-1: every one from then on)
    bool keepsLate; // the unit keeps answering late: the user is told so, once
};

class LateAnswers : public LinkTest, public ::testing::WithParamInterface<LateCase> {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        ctx.dict().insert("TxtLink_LateAnswers", "The unit answers late");
        sim.configure([](sim::SimModel& m) {
            m.addUnit(0, 0);
            for (int i = 0; i < ReadCount; ++i)
                m.setCell(0, 0, FirstReadCell + i, CellHeld(i));
        });
    }
    FakeMainWindow mainWindow{ctx};
};

TEST_P(LateAnswers, NoReadGivesAnotherCellsBytesAndASaveWithNoEditChangesNothing) {
    const LateCase& c = GetParam();
    if (c.tcp)
        useTcp();
    AnswersAfterTheTimeOut late(sim, ctx, {.frames = c.frames, .after = c.after});

    std::vector<CellRead> reads;
    for (int i = 0; i < ReadCount; ++i) {
        reads.push_back(ReadCell(ctx, FirstReadCell + i));
        if (reads.back().ok) {
            EXPECT_EQ(reads.back().d, CellHeld(i)) << "cell " << FirstReadCell + i << " read with another cell's bytes";
        } else if (c.tcp) {
            late.timedOut();
        }
    }
    EXPECT_EQ(mainWindow.textsOf(QStringLiteral("Status")).count(QStringLiteral("The unit answers late")),
              c.keepsLate ? 1 : 0);

    // The unit answers in time again, and the user saves with no edit: each cell read is written back
    // as it was read, then stored.
    late.stop();
    for (int i = 0; i < ReadCount; ++i) {
        const CellBytes& d = reads[static_cast<size_t>(i)].d;
        if (reads[static_cast<size_t>(i)].ok)
            static_cast<void>(WriteCellData(ctx, FirstReadCell + i, d[0], d[1], d[2], d[3]));
    }
    static_cast<void>(SendStoreSettings(ctx));
    sim.powerCycle(0);
    for (int i = 0; i < ReadCount; ++i)
        EXPECT_EQ(sim.cell(0, 0, FirstReadCell + i), CellHeld(i)) << "cell " << FirstReadCell + i;
}

// The MODBUS sensor answering late: each read of a register gives that register's value or fails,
// never the value of the register read before; a sensor that keeps answering late is told once in the
// status bar, as a unit of the own protocol is.
class ModbusLateAnswers : public LinkTest, public ::testing::WithParamInterface<LateCase> {
protected:
    static constexpr uint16_t FirstRegister = 100;
    static constexpr int Registers = 12;
    static uint16_t ValueOf(int i) { return static_cast<uint16_t>(0x1200 + 0x11 * i); }

    void SetUp() override {
        LinkTest::SetUp();
        ctx.dict().insert("TxtLink_LateAnswers", "The unit answers late");
        ls().ModbusAddress = 2;
        ls().ComPortSettings = QStringLiteral("9600,E,8,1");
        sim.configure([](sim::SimModel& m) {
            m.modbus.present = true;
            m.modbus.address = 2;
            for (int i = 0; i < Registers; ++i)
                m.modbus.registers[static_cast<uint16_t>(FirstRegister + i)] = ValueOf(i);
        });
    }
    FakeMainWindow mainWindow{ctx};
};

TEST_P(ModbusLateAnswers, NoReadGivesAnotherRegistersValue) {
    const LateCase& c = GetParam();
    AnswersAfterTheTimeOut late(sim, ctx, {.frames = c.frames, .after = c.after});
    ctx.get<ExchangeTimings>().ModbusTickMs = 20;
    int answered = 0;
    for (int i = 0; i < Registers; ++i) {
        const auto reg = static_cast<uint16_t>(FirstRegister + i);
        SendModbusFrame(ctx, 2, 3, {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg & 0xFF), 0, 1},
                        {.answerLength = 7});
        if (ls().LinkFailed)
            continue;
        ++answered;
        const QByteArray& a = ls().AnswerBytes;
        ASSERT_EQ(a.size(), 7);
        EXPECT_EQ((static_cast<uint8_t>(a.at(3)) << 8) | static_cast<uint8_t>(a.at(4)), ValueOf(i))
            << "register " << reg << " read with another register's value";
    }
    if (!c.keepsLate) {
        EXPECT_GT(answered, 0);
    }
    EXPECT_EQ(mainWindow.textsOf(QStringLiteral("Status")).count(QStringLiteral("The unit answers late")),
              c.keepsLate ? 1 : 0);
    late.stop();
}

INSTANTIATE_TEST_SUITE_P(Link, ModbusLateAnswers,
                         ::testing::Values(LateCase{"SerialOneLateAnswer", false, 3, 1, false},
                                           LateCase{"SerialAlwaysLate", false, 0, -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Link, LateAnswers,
                         ::testing::Values(LateCase{"SerialOneLateAnswer", false, 5, 1, false},
                                           LateCase{"SerialAlwaysLate", false, 0, -1, true},
                                           LateCase{"TcpOneLateAnswer", true, 5, 1, false},
                                           LateCase{"TcpAlwaysLate", true, 0, -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
