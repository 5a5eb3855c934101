// Every exchange path of the link against every fault the simulated line can produce: a path either
// reports a failure or gives the unit's true answer, never a success with a wrong one; it always ends
// released; and after the fault is gone the next exchange gets its own answer, not a late one.
#include "ConnectFixture.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/Modbus.h"
#include "link/Scan.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>

using namespace tervo;
using namespace tervo::test;
using sim::Fault;
using sim::FaultKind;

namespace {

// How a path ended: what it reported, and whether what it holds is what the unit holds.
struct Outcome {
    bool reportedOk = false;
    bool right = false;
    bool complete = true; // the scan: every unit that is there was found
};

class FaultMatrix;

// One way to the unit.
struct PathCase {
    const char* name;
    void (*setup)(FaultMatrix&);
    Outcome (*run)(FaultMatrix&);
    // A second exchange of the same kind, asking for something else; true when it got its own answer.
    bool (*followUp)(FaultMatrix&);
    int echoByte;     // the byte of the answer that carries the echo the path tests
    int faultCommand; // the faults hit only frames of this command (-1: every frame)
};

enum Col { Serial, Tcp, Tunnel, Block, Modbus, WriteBack, ScanNet, PathCount };

// Expected per path, in the column order above:
//  O  reports success with the true answer;
//  F  reports a failure;
//  P  may report success with part of the answer (the scan: the units found before the line went),
//     but what it reports is true;
//  -  cannot tell (the protocol carries no check for this fault): only the general rules hold.
struct FaultCase {
    const char* name;
    std::vector<Fault> faults; // a late or split fault's delay is filled in by the test
    const char* expected;
    bool lineGone = false;
};

// The unit's cells and registers the paths read.
constexpr int CellA = 10, CellB = 11, CellW = 20, BlockA = 40, BlockB = 200;
constexpr uint16_t RegisterB = 100;
constexpr int ScanUnits[] = {1, 7};

class FaultMatrix : public ConnectTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
public:
    using ConnectTest::units;
    using LinkTest::ctx;
    using LinkTest::ls;
    using LinkTest::sim;
    using LinkTest::timings;
    using LinkTest::useTcp;

    void SetUp() override {
        ConnectTest::SetUp();
        sim.configure([](sim::SimModel& m) {
            m.addUnit(0, 0);
            m.setCell(0, 0, CellA, {1, 2, 3, 4});
            m.setCell(0, 0, CellB, {5, 6, 7, 8});
            m.setCell(0, 0, CellW, {1, 1, 1, 1});
            for (int i = 0; i < 64; ++i) {
                m.setCell(0, 0, BlockA + i, {uint8_t(i), 0xA0, 0xA1, 0xA2});
                m.setCell(0, 0, BlockB + i, {uint8_t(i), 0xB0, 0xB1, 0xB2});
            }
        });
    }

    // Reads a cell of the unit at address 0 over the current link: true with the cell's bytes.
    bool readsCell(int cell, sim::Cell bytes) {
        SendFrame(ctx, 0, CommandCode::ReadCell, {uint8_t(cell), 0, 0});
        const auto& b = ls().AnswerBuffer;
        return !ls().LinkFailed && b[0] == CommandCode::ReadCell && b[2] == bytes[0] && b[3] == bytes[1] &&
               b[4] == bytes[2] && b[5] == bytes[3];
    }
    // A tunnelled 5-byte frame: the inner unit echoes it.
    bool tunnelEchoes(uint8_t b2) {
        SendFrame(ctx, 0x30, 6, {b2, 0x44, 0x55}, {.answerLength = 5, .frameLength = 5, .tunnel = true});
        const auto& b = ls().AnswerBuffer;
        return !ls().LinkFailed && b[0] == 6 && b[1] == 0x30 && b[2] == b2 && b[3] == 0x44;
    }
    bool readsBlock(int cell, uint8_t mark) {
        SendFrame(ctx, 0, CommandCode::ReadBlock256, {uint8_t(cell), 0});
        const QByteArray& a = ls().AnswerBytes;
        if (ls().LinkFailed || a.size() != 256)
            return false;
        for (int i = 0; i < 63; ++i) // the last cell holds the byte a garbled ending changes
            if (uint8_t(a[4 * i]) != i || uint8_t(a[4 * i + 1]) != mark)
                return false;
        return true;
    }
    bool readsRegister(uint16_t reg, uint8_t high, uint8_t low) {
        SendModbusFrame(ctx, 2, 3, {uint8_t(reg >> 8), uint8_t(reg & 0xFF), 0, 1},
                        {.answerLength = 7, .timeoutTicks = 8});
        const QByteArray& a = ls().AnswerBytes;
        return !ls().LinkFailed && a.size() == 7 && uint8_t(a[3]) == high && uint8_t(a[4]) == low;
    }
    std::set<int> devicesFound() {
        std::set<int> found;
        for (int d = 0; d < LinkState::DeviceCount; ++d)
            if (ls().UnitTable[d][0][0] != 0 && ls().UnitTable[d][0][0] != 255)
                found.insert(d);
        return found;
    }
    int framesWithCommand(int command) {
        int n = 0;
        for (const QByteArray& f : sim.frameBytes())
            n += uint8_t(f[0]) == command;
        return n;
    }
};

const std::array<PathCase, PathCount> Paths{{
    {"SerialFrame", [](FaultMatrix&) {},
     [](FaultMatrix& t) {
         const bool right = t.readsCell(CellA, {1, 2, 3, 4});
         return Outcome{!t.ls().LinkFailed, right};
     },
     [](FaultMatrix& t) {
         return t.readsCell(CellB, {5, 6, 7, 8});
     },
     0, -1},
    {"TcpFrame", [](FaultMatrix& t) { t.useTcp(); },
     [](FaultMatrix& t) {
         const bool right = t.readsCell(CellA, {1, 2, 3, 4});
         return Outcome{!t.ls().LinkFailed, right};
     },
     [](FaultMatrix& t) {
         return t.readsCell(CellB, {5, 6, 7, 8});
     },
     0, -1},
    {"TunnelledFrame",
     [](FaultMatrix& t) {
         t.sim.configure([](sim::SimModel& m) {
             m.displayModulePresent = true;
             m.shortUnitPresent = true;
         });
     },
     [](FaultMatrix& t) {
         const bool right = t.tunnelEchoes(0x11);
         return Outcome{!t.ls().LinkFailed, right};
     },
     [](FaultMatrix& t) { return t.tunnelEchoes(0x22); }, 0, -1},
    {"Block256", [](FaultMatrix&) {},
     [](FaultMatrix& t) {
         const bool right = t.readsBlock(BlockA, 0xA0);
         return Outcome{!t.ls().LinkFailed, right};
     },
     [](FaultMatrix& t) { return t.readsBlock(BlockB, 0xB0); }, 0, -1},
    {"ModbusRead",
     [](FaultMatrix& t) {
         t.units.modbusSensor(2);
         t.sim.configure([](sim::SimModel& m) { m.modbus.registers[RegisterB] = 0x1234; });
         t.ls().ComPortSettings = QString::fromLatin1(protocol::ModbusPortSettings);
     },
     [](FaultMatrix& t) {
         const bool right =
             t.readsRegister(protocol::ModbusAddressRegister, 2, protocol::AddressCheckByte(2));
         return Outcome{!t.ls().LinkFailed, right};
     },
     [](FaultMatrix& t) { return t.readsRegister(RegisterB, 0x12, 0x34); }, 1, -1},
    // Read the cell as a window does before it can be edited, write it, store, read it back and
    // compare; the first failure stops the sequence.
    {"WriteStoreReadBack", [](FaultMatrix&) {},
     [](FaultMatrix& t) {
         LinkState& ls = t.ls();
         ReadCellData(t.ctx, CellW);
         if (ls.LinkFailed) {
             EXPECT_EQ(t.framesWithCommand(CommandCode::WriteCell), 0) << "a write after a failed read";
             return Outcome{};
         }
         WriteCellData(t.ctx, CellW, 9, 8, 7, 6);
         if (!ls.LinkFailed)
             SendStoreSettings(t.ctx);
         if (!ls.LinkFailed)
             ReadCellData(t.ctx, CellW);
         const bool reportedOk = !ls.LinkFailed && ls.DataBuffer[1] == 9 && ls.DataBuffer[2] == 8 &&
                                 ls.DataBuffer[3] == 7 && ls.DataBuffer[4] == 6;
         const bool stored = t.sim.inspect([](sim::SimModel& m) { return m.unit(0, 0).storeCount; }) > 0;
         return Outcome{reportedOk, stored && t.sim.cell(0, 0, CellW) == sim::Cell{9, 8, 7, 6}};
     },
     [](FaultMatrix& t) {
         return t.readsCell(CellB, {5, 6, 7, 8});
     },
     0, -1},
    // Units at devices 1 and 7 of an RS485 network of 15. They answer the identification 9 (not the
    // extended 25), so the faults hit the frames of command 9: the first one is device 1's.
    {"NetworkScan",
     [](FaultMatrix& t) {
         for (const int d : ScanUnits)
             t.units.standaloneUnit(d, 41, {2, 0x13, 0});
         t.sim.setCell(7, 0, CellB, {5, 6, 7, 8});
         t.ls().NetworkMode = true;
     },
     [](FaultMatrix& t) {
         WykryjKolvay(t.ctx);
         const std::set<int> found = t.devicesFound();
         const std::set<int> present(std::begin(ScanUnits), std::end(ScanUnits));
         const bool onlyPresent = std::includes(present.begin(), present.end(), found.begin(), found.end());
         // Success: units were listed (the scan clears LinkFailed then); right: no device listed that
         // is not there; complete: all that are.
         return Outcome{!found.empty(), onlyPresent, found == present};
     },
     [](FaultMatrix& t) {
         SendFrame(t.ctx, 7 * 16, CommandCode::ReadCell, {CellB, 0, 0});
         const auto& b = t.ls().AnswerBuffer;
         return !t.ls().LinkFailed && b[2] == 5 && b[3] == 6 && b[4] == 7 && b[5] == 8;
     },
     0, CommandCode::Identify},
}};

constexpr int Every = 100000; // frames: the fault stays for the whole path

const std::vector<FaultCase> Faults{
    //                                                              Ser Tcp Tun Blk Mod WrB Scan
    {"NoFault", {}, "OOOOOOO"},
    {"Silence", {{FaultKind::Silence, Every}}, "FFFFFFF"},
    // The serial paths send twice; TCP and the MODBUS reads only once.
    {"SilenceOnFirstAttempt", {{FaultKind::Silence, 1}}, "OFOOFOO"},
    // No echo test over TCP nor for answers longer than 8 bytes; the echo of a stand-alone unit's
    // identification is what tells the scan a unit answered.
    {"WrongEcho", {{FaultKind::WrongEcho, Every}}, "F-F-FFF"},
    // TCP takes every byte that came; the MODBUS read takes the last bytes, whose CRC then fails.
    {"SurplusBytes", {{FaultKind::Surplus, Every, -1, 0, 1}}, "FOFFFFF"},
    // An answer later than the time-out can land in the wait of the scan's next frame, and nothing in
    // an identification answer tells which device sent it: the scan may list a device that is not
    // there. Only the other rules hold for that case.
    {"LateAnswer", {{FaultKind::Late, Every}}, "FFFFFF-"},
    {"SplitArrival", {{FaultKind::Split, Every, -1, 0, 3}}, "OOOOOOO"},
    // Only MODBUS answers carry a CRC; in the others the last byte is one nobody reads.
    {"GarbledLastByte", {{FaultKind::BadCrc, Every}}, "OOOOFOO"},
    // The line goes at the first frame; the scan loses it after its first unit has answered.
    {"UnpluggedMidway", {{FaultKind::Unplug}}, "FFFFFFP", true},
};

TEST_P(FaultMatrix, FailsOrAnswersRightAndLeavesNoTrace) {
    const PathCase& path = Paths[std::get<0>(GetParam())];
    const FaultCase& fault = Faults[std::get<1>(GetParam())];
    const char expected = fault.expected[std::get<0>(GetParam())];
    // A line pulled out is reported and reconnected by the exchange of the own protocol; keep the
    // reconnect out of the cases (it would take the machine's first serial port for the one that
    // went). The scan runs inside a connection in the program anyway.
    ls().ConnectInProgress = fault.lineGone;
    // A TCP exchange whose connection went waits its whole time.
    if (fault.lineGone)
        timings().TcpMs = 120;
    path.setup(*this);

    if (std::get<0>(GetParam()) == ScanNet && fault.lineGone) {
        // The first unit's identification and reads pass (late by nothing), then the line goes.
        sim.injectFault({FaultKind::Late, 6, -1, 0, 1, 0});
        sim.injectFault({FaultKind::Unplug});
    } else {
        for (Fault f : fault.faults) {
            f.command = path.faultCommand;
            if (f.kind == FaultKind::WrongEcho)
                f.byteIndex = path.echoByte;
            if (f.kind == FaultKind::Late) {
                // The answers are held until the test releases them after the path has ended,
                // however long a busy machine makes the path take.
                f.delayMs = HeldPastTheAttempt;
            }
            if (f.kind == FaultKind::Split)
                f.delayMs = 10;
            sim.injectFault(f);
        }
    }

    const Outcome out = path.run(*this);
    EXPECT_FALSE(ls().ExchangeBusy);
    EXPECT_FALSE(ls().TcpSending);
    if (out.reportedOk && expected != '-') {
        EXPECT_TRUE(out.right) << "success reported with a wrong answer";
    }
    if (expected == 'O') {
        EXPECT_TRUE(out.reportedOk && out.right && out.complete) << "no right answer";
    } else if (expected == 'F') {
        EXPECT_FALSE(out.reportedOk) << "a failure reported as success";
    }
    if (fault.lineGone) {
        // A break of the serial line is reported once by the exchange of the own protocol.
        if (std::get<0>(GetParam()) != Tcp && std::get<0>(GetParam()) != Modbus) {
            EXPECT_EQ(ctx.ui().shownKeys().count("TxtMsg_PortError") + ctx.ui().shownKeys().count("TxtPort_Lost"), 1);
        }
        return;
    }

    // The fault is gone; the answers still held back land, then the next exchange gets its own.
    sim.clearFaults();
    const Transport& line = ls().TcpMode ? static_cast<Transport&>(Ports(ctx).Winsock1) : Ports(ctx).MSComm1;
    const qint64 dropped = Ports(ctx).DroppedBytes;
    const qint64 held = sim.releaseHeldAnswers();
    // They land between exchanges: kept in the input or dropped as they arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return line.inputCount() + Ports(ctx).DroppedBytes - dropped >= held; },
                                AnswerWaitMs));
    UseSimulatorTimings(ctx, sim);
    EXPECT_TRUE(path.followUp(*this)) << "the next exchange did not get its own answer";
}

INSTANTIATE_TEST_SUITE_P(Link, FaultMatrix,
                         ::testing::Combine(::testing::Range(0, int(PathCount)),
                                            ::testing::Range(0, int(Faults.size()))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(Paths[std::get<0>(info.param)].name) + "_" +
                                    Faults[std::get<1>(info.param)].name;
                         });

} // namespace
