// The link against what a user would otherwise have, measured side by side in one run:
//  - a MODBUS register read through SendModbusFrame, beside the same read by libmodbus's own RTU
//    client on the same pseudo-terminal and simulated sensor (goal: ours no slower, a ratio of at most
//    1.0 of the median reads, the two taken in turn step by step; also printed: rounds of alternating
//    order with their spread and the ratio of the CPU time of the thread that runs them);
//  - a network scan of 15 devices with 2 present, against the sum of the waits the exchange rules
//    prescribe for the frames that got no answer (goal: within 5 %);
//  - the CPU time the waiting thread spends during a 5-second wait for a silent unit (goal: under 1 %
//    of a core; the simulator's thread, in the same process, is not counted).
// A step that fails is printed as failed, and the program then ends with a non-zero status.
#include "AnalyserSim.h"
#include "BenchSupport.h"
#include "SimUnits.h"
#include "core/AppContext.h"
#include "core/Ui.h"
#include "link/Exchange.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/LinkTimings.h"
#include "link/Modbus.h"
#include "link/ProtocolChoices.h"
#include "link/Scan.h"

#include <QApplication>
#include <QElapsedTimer>

#include <modbus.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tervo;
using tervo::bench::RatioReporter;

namespace {

constexpr uint8_t SensorAddress = 2;
constexpr uint16_t Register = protocol::ModbusAddressRegister;

struct Setup {
    sim::AnalyserSim sim;
    std::unique_ptr<AppContext> ctx = std::make_unique<AppContext>();
    QString ptyPath;

    Setup() {
        sim.configure([](sim::SimModel& m) {
            m.modbus.present = true;
            m.modbus.address = SensorAddress;
        });
        ptyPath = sim.openPty();
        ctx->ui().setScripted(true);
        LinkState& ls = ctx->get<LinkState>();
        ls.ComPortName = ptyPath;
        ls.ComPortSettings = QString::fromLatin1(protocol::ModbusPortSettings);
    }
    LinkState& ls() { return ctx->get<LinkState>(); }
};

Setup* setup = nullptr;

void ModbusReadOurs(benchmark::State& state) {
    for (auto _ : state) {
        SendModbusFrame(*setup->ctx, SensorAddress, 3, {Register >> 8, Register & 0xFF, 0, 1},
                        {.answerLength = 7, .timeoutTicks = 8});
        if (setup->ls().LinkFailed)
            state.SkipWithError("no answer");
    }
    Ports(*setup->ctx).MSComm1.close();
}

void ModbusReadLibmodbus(benchmark::State& state) {
    modbus_t* mb = modbus_new_rtu(setup->ptyPath.toLocal8Bit().constData(), 9600, 'E', 8, 1);
    if (!mb || modbus_set_slave(mb, SensorAddress) != 0 || modbus_connect(mb) != 0) {
        state.SkipWithError("libmodbus cannot open the line");
        if (mb)
            modbus_free(mb);
        return;
    }
    modbus_set_response_timeout(mb, 0, 800000);
    uint16_t value = 0;
    for (auto _ : state) {
        if (modbus_read_registers(mb, Register, 1, &value) != 1)
            state.SkipWithError("no answer");
    }
    modbus_close(mb);
    modbus_free(mb);
}

BENCHMARK(ModbusReadOurs)->Name("ModbusRead/SendModbusFrame")->UseRealTime()->MinTime(1.0);
BENCHMARK(ModbusReadLibmodbus)->Name("ModbusRead/libmodbus")->UseRealTime()->MinTime(1.0);

// The same reads, ours and libmodbus's, in rounds of alternating order (AlternatingRounds). Each
// client has the line to itself in its round; opening and closing are not timed.
bench::Rounds InterleavedModbusRounds(int rounds, int readsPerRound) {
    const auto ours = [&]() -> std::optional<bench::Span> {
        EnsurePortOpen(*setup->ctx);
        bool failed = false;
        bench::Stopwatch t;
        for (int i = 0; i < readsPerRound; ++i) {
            SendModbusFrame(*setup->ctx, SensorAddress, 3, {Register >> 8, Register & 0xFF, 0, 1},
                            {.answerLength = 7, .timeoutTicks = 8});
            failed = failed || setup->ls().LinkFailed;
            t.lap();
        }
        const bench::Span took = t.elapsed();
        Ports(*setup->ctx).MSComm1.close();
        return failed ? std::nullopt : std::optional<bench::Span>(took);
    };
    const auto theirs = [&]() -> std::optional<bench::Span> {
        modbus_t* mb = modbus_new_rtu(setup->ptyPath.toLocal8Bit().constData(), 9600, 'E', 8, 1);
        if (!mb || modbus_set_slave(mb, SensorAddress) != 0 || modbus_connect(mb) != 0) {
            if (mb)
                modbus_free(mb);
            return std::nullopt;
        }
        modbus_set_response_timeout(mb, 0, 800000);
        uint16_t value = 0;
        bool failed = false;
        bench::Stopwatch t;
        for (int i = 0; i < readsPerRound; ++i) {
            failed = modbus_read_registers(mb, Register, 1, &value) != 1 || failed;
            t.lap();
        }
        const bench::Span took = t.elapsed();
        modbus_close(mb);
        modbus_free(mb);
        return failed ? std::nullopt : std::optional<bench::Span>(took);
    };
    return bench::AlternatingRounds(rounds, ours, theirs);
}

// A network scan at the prescribed 100 ms per attempt: stand-alone units at devices 3 and 7 (they
// answer the identification 9, not the extended 25). Every frame that gets no answer costs one wait;
// an answered one only its round trip.
void MeasureScan(bench::Failures& failures) {
    sim::AnalyserSim sim;
    sim::UnitScenario units(sim);
    const int present[] = {3, 7};
    for (const int d : present)
        units.standaloneUnit(d, 41, {2, 0x13, 0});
    AppContext ctx;
    ctx.ui().setScripted(true);
    LinkState& ls = ctx.get<LinkState>();
    ls.ComPortName = sim.openPty();
    ls.NetworkMode = true;
    const int waitMs = ctx.get<ExchangeTimings>().SerialAttemptMs;

    QElapsedTimer wall;
    wall.start();
    WykryjKolvay(ctx);
    const double elapsedMs = wall.nsecsElapsed() / 1e6;

    int unanswered = 0;
    const auto frames = sim.frameBytes();
    for (const QByteArray& f : frames) {
        const int device = static_cast<uint8_t>(f[1]) >> 4;
        const bool here = device == present[0] || device == present[1];
        if (!here || static_cast<uint8_t>(f[0]) == 25)
            ++unanswered;
    }
    int found = 0;
    for (int d = 1; d < LinkState::DeviceCount; ++d)
        found += ls.UnitTable[d][0][0] != 255;
    const double prescribedMs = unanswered * waitMs;
    if (found != int(std::size(present)))
        failures.add("network scan: " + std::to_string(found) + " of " + std::to_string(std::size(present)) +
                     " units found");
    std::printf("Network scan, %d of 15 devices found: %zu frames, %d without answer; %.0f ms against the "
                "prescribed %.0f ms, ratio %.3f (target within 5 %%)\n",
                found, frames.size(), unanswered, elapsedMs, prescribedMs, elapsedMs / prescribedMs);
}

// One exchange with a silent unit that waits 5 s in all (two attempts of 2.5 s).
void MeasureSilentWait() {
    sim::AnalyserSim sim;
    AppContext ctx;
    ctx.ui().setScripted(true);
    ctx.get<LinkState>().ComPortName = sim.openPty();
    ctx.get<ExchangeTimings>().SerialAttemptMs = 2500;
    EnsurePortOpen(ctx);
    bench::Stopwatch t; // the CPU time of this thread, the one that waits
    static_cast<void>(SendFrame(ctx, 0, 17, FrameData{10})); // the unit is silent: only the wait counts
    const bench::Span waited = t.elapsed();
    std::printf("Waiting for a silent unit: %.0f ms, CPU of the waiting thread %.2f ms, %.3f %% of a core (target "
                "under 1 %%)\n",
                waited.wallNs / 1e6, waited.cpuNs / 1e6, 100 * waited.cpuNs / waited.wallNs);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Failures failures;
    {
        Setup s;
        setup = &s;
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        for (const std::string& run : reporter.failed)
            failures.add(run);
        const double ours = reporter.nanoseconds["ModbusRead/SendModbusFrame"];
        const double theirs = reporter.nanoseconds["ModbusRead/libmodbus"];
        std::printf("\nMODBUS register read:");
        // The two runs above came one after the other, each under whatever load the machine had then:
        // their times are shown, not divided. The figure is taken below, the two clients in turn.
        if (ours > 0 && theirs > 0)
            std::printf(" SendModbusFrame %.1f us, libmodbus %.1f us (timed apart, not the figure);", ours / 1000,
                        theirs / 1000);
        // Both clients open on the line at once, taking turns read by read.
        EnsurePortOpen(*setup->ctx);
        modbus_t* mb = modbus_new_rtu(setup->ptyPath.toLocal8Bit().constData(), 9600, 'E', 8, 1);
        if (mb && modbus_set_slave(mb, SensorAddress) == 0 && modbus_connect(mb) == 0) {
            modbus_set_response_timeout(mb, 0, 800000);
            const std::optional<double> r = bench::AlternatingSteps(
                10000,
                [] {
                    SendModbusFrame(*setup->ctx, SensorAddress, 3, {Register >> 8, Register & 0xFF, 0, 1},
                                    {.answerLength = 7, .timeoutTicks = 8});
                    return !setup->ls().LinkFailed;
                },
                [mb] {
                    uint16_t value = 0;
                    return modbus_read_registers(mb, Register, 1, &value) == 1;
                });
            modbus_close(mb);
            if (r) {
                std::printf(" step by step, median ratio %.2f (goal at most 1.00: %s);", *r,
                            *r <= 1.0 ? "goal met" : "GOAL NOT MET");
            } else {
                std::printf(" step by step: FAILED, a read got no answer;");
                failures.add("MODBUS step by step: a read got no answer");
            }
        } else {
            std::printf(" step by step: FAILED, libmodbus cannot open the line;");
            failures.add("MODBUS step by step: libmodbus cannot open the line");
        }
        if (mb)
            modbus_free(mb);
        Ports(*setup->ctx).MSComm1.close();
        constexpr int RoundCount = 11;
        bench::PrintRounds(InterleavedModbusRounds(RoundCount, 1000), RoundCount, failures, "MODBUS rounds");
        std::printf("\n");
        s.ctx.reset();
    }
    MeasureScan(failures);
    MeasureSilentWait();
    return failures.exitStatus();
}
