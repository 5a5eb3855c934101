// One 8-byte cell read through ReadCellData against the simulated analyser, over a pseudo-terminal
// and over TCP loopback, beside a raw write and read of the same 8 bytes to the same simulator. The
// figure (goal: at most 1.2) is, over the pseudo-terminal, the ratio of the median exchange to the
// median raw round trip, the two taken in turn step by step; over TCP the median ratio of rounds of
// alternating order. The rounds are printed for both, with their spread and the ratio of the CPU time
// of the thread that runs them. Then the CPU time the program's thread spends while it waits for a
// silent unit (the simulator's thread, in the same process, is not counted). A step that fails is
// printed as failed, and the program then ends with a non-zero status.
#include "AnalyserSim.h"
#include "BenchSupport.h"
#include "core/AppContext.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"

#include <QApplication>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tervo;
using tervo::bench::RatioReporter;

namespace {

const char Frame[8] = {17, 0, 10, 0, 0, 0, 0, 0};

struct Setup {
    sim::AnalyserSim sim;
    std::unique_ptr<AppContext> ctx = std::make_unique<AppContext>();
    QString ptyPath;
    quint16 tcpPort = 0;

    Setup() {
        sim.configure([](sim::SimModel& m) {
            m.addUnit(0, 0);
            m.setCell(0, 0, 10, {1, 2, 3, 4});
        });
        ptyPath = sim.openPty();
        tcpPort = sim.listenTcp();
        ctx->get<LinkState>().ComPortName = ptyPath;
        ctx->get<LinkState>().CurrentAddress = 0;
    }
    LinkState& ls() { return ctx->get<LinkState>(); }
};

Setup* setup = nullptr;

// Reads until n bytes came or a second passed.
bool ReadFully(int fd, char* buffer, int n) {
    int got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            return false;
        const auto r = ::read(fd, buffer + got, n - got);
        if (r <= 0)
            return false;
        got += static_cast<int>(r);
    }
    return true;
}

void ReadCellDataPty(benchmark::State& state) {
    setup->ls().TcpMode = false;
    for (auto _ : state) {
        if (!ReadCellData(*setup->ctx, 10).ok)
            state.SkipWithError("no answer");
    }
    Ports(*setup->ctx).MSComm1.close();
}

// The pseudo-terminal opened raw, as a program of its own would.
int OpenRawPty() {
    const int fd = ::open(setup->ptyPath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B115200);
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

// A TCP connection of its own to the simulator, without delayed sends.
int ConnectRawTcp() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(setup->tcpPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool RawRoundTrip(int fd) {
    char answer[8];
    return ::write(fd, Frame, 8) == 8 && ReadFully(fd, answer, 8);
}

void RawRoundTripPty(benchmark::State& state) {
    const int fd = OpenRawPty();
    for (auto _ : state) {
        if (!RawRoundTrip(fd))
            state.SkipWithError("no answer");
    }
    ::close(fd);
}

// Connects the program's socket to the simulator and switches the link to TCP.
void ConnectProgramTcp() {
    QTcpSocket& socket = Ports(*setup->ctx).Winsock1.socket();
    socket.connectToHost(QStringLiteral("127.0.0.1"), setup->tcpPort);
    socket.waitForConnected(2000);
    setup->ls().TcpMode = true;
}

void DisconnectProgramTcp() {
    setup->ls().TcpMode = false;
    QTcpSocket& socket = Ports(*setup->ctx).Winsock1.socket();
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
}

void ReadCellDataTcp(benchmark::State& state) {
    ConnectProgramTcp();
    for (auto _ : state) {
        if (!ReadCellData(*setup->ctx, 10).ok)
            state.SkipWithError("no answer");
    }
    DisconnectProgramTcp();
}

void RawRoundTripTcp(benchmark::State& state) {
    const int fd = ConnectRawTcp();
    for (auto _ : state) {
        if (!RawRoundTrip(fd))
            state.SkipWithError("no answer");
    }
    ::close(fd);
}

BENCHMARK(ReadCellDataPty)->Name("ReadCellData/pty")->UseRealTime()->MinTime(1.0);
BENCHMARK(RawRoundTripPty)->Name("RawRoundTrip/pty")->UseRealTime()->MinTime(1.0);
BENCHMARK(ReadCellDataTcp)->Name("ReadCellData/tcp")->UseRealTime()->MinTime(1.0);
BENCHMARK(RawRoundTripTcp)->Name("RawRoundTrip/tcp")->UseRealTime()->MinTime(1.0);

// The program's reads and the raw round trips in rounds of alternating order (AlternatingRounds).
// Each has the line to itself in its round; opening, connecting and closing are not timed. A round in
// which a read got no answer is left out: a read that waited out its time-out says nothing of the
// exchange's cost.
bench::Rounds InterleavedRounds(bool tcp, int rounds, int readsPerRound) {
    const auto ours = [&]() -> std::optional<bench::Span> {
        if (tcp)
            ConnectProgramTcp();
        else
            EnsurePortOpen(*setup->ctx);
        bool failed = false;
        bench::Stopwatch t;
        for (int i = 0; i < readsPerRound; ++i) {
            failed = !ReadCellData(*setup->ctx, 10).ok || failed;
            t.lap();
        }
        const bench::Span took = t.elapsed();
        if (tcp)
            DisconnectProgramTcp();
        else
            Ports(*setup->ctx).MSComm1.close();
        return failed ? std::nullopt : std::optional<bench::Span>(took);
    };
    const auto raw = [&]() -> std::optional<bench::Span> {
        const int fd = tcp ? ConnectRawTcp() : OpenRawPty();
        bool failed = false;
        bench::Stopwatch t;
        for (int i = 0; i < readsPerRound; ++i) {
            failed = !RawRoundTrip(fd) || failed;
            t.lap();
        }
        const bench::Span took = t.elapsed();
        ::close(fd);
        return failed ? std::nullopt : std::optional<bench::Span>(took);
    };
    return bench::AlternatingRounds(rounds, ours, raw);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup s;
    setup = &s;

    bench::Failures failures;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string& run : reporter.failed)
        failures.add(run);

    // The figure: over the pseudo-terminal the ratio of the median exchange to the median raw round trip,
    // the two taken in turn step by step; over TCP, where the simulator takes one connection at a time,
    // the median ratio of interleaved rounds.
    std::printf("\nExchange cost against a raw round trip:\n");
    for (const char* link : {"pty", "tcp"}) {
        const double exchange = reporter.nanoseconds[std::string("ReadCellData/") + link];
        const double raw = reporter.nanoseconds[std::string("RawRoundTrip/") + link];
        std::printf("  %-4s", link);
        // The two runs above came one after the other, each under whatever load the machine had then:
        // their times are shown, not divided. The figure is taken below, the two sides in turn.
        if (exchange > 0 && raw > 0)
            std::printf(" ReadCellData %8.1f us, raw %8.1f us (timed apart, not the figure);", exchange / 1000,
                        raw / 1000);
        constexpr int RoundCount = 11;
        const bool tcp = std::string(link) == "tcp";
        if (!tcp) {
            // The pseudo-terminal takes both at once: the program's port and a raw descriptor of its own.
            EnsurePortOpen(*setup->ctx);
            const int fd = OpenRawPty();
            const std::optional<double> r = bench::AlternatingSteps(
                10000,
                [] { return ReadCellData(*setup->ctx, 10).ok; },
                [fd] { return RawRoundTrip(fd); });
            ::close(fd);
            Ports(*setup->ctx).MSComm1.close();
            if (r) {
                std::printf(" step by step, median ratio %.2f (target at most 1.20);", *r);
            } else {
                std::printf(" step by step: FAILED, a read got no answer;");
                failures.add("pty step by step: a read got no answer");
            }
        }
        bench::PrintRounds(InterleavedRounds(tcp, RoundCount, 1000), RoundCount, failures,
                           std::string(link) + " rounds", tcp ? std::optional<double>(1.2) : std::nullopt);
        std::printf("\n");
    }

    // A silent unit: two attempts of 100 ms each, all of it spent waiting. The port is opened before
    // the measured window, so the figure is the wait alone.
    s.ls().TcpMode = false;
    s.sim.configure([](sim::SimModel& m) { m.unit(0, 0).present = false; });
    EnsurePortOpen(*s.ctx);
    const int exchanges = 5;
    bench::Stopwatch t; // the CPU time of this thread, the one that waits
    // The unit is silent: every exchange fails, and only its wait is measured.
    for (int i = 0; i < exchanges; ++i)
        static_cast<void>(ReadCellData(*s.ctx, 10));
    const bench::Span waited = t.elapsed();
    std::printf("Waiting for a silent unit: %d exchanges, %.0f ms, CPU of the waiting thread %.1f ms (%.2f %%)\n",
                exchanges, waited.wallNs / 1e6, waited.cpuNs / 1e6, 100 * waited.cpuNs / waited.wallNs);
    s.ctx.reset();
    return failures.exitStatus();
}
