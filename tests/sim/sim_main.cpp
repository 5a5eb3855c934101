// analyser-sim: the simulated analyser as a program, for trying the program by hand.
//   analyser-sim --pty            prints the serial port path to give the program
//   analyser-sim --tcp 50505      listens on 127.0.0.1:50505
//   analyser-sim --scenario FILE  the units and faults of a scenario file (see README.md here)
// --pty and --tcp may both be given. Without a scenario the line holds a central unit with an
// infrared module in slot 1, reached at address 0 on a direct link and as device 1 on an RS485
// network; --modbus adds a MODBUS sensor. A scenario that cannot be loaded ends the program with
// exit code 2 and the reason.
#include "AnalyserSim.h"
#include "SimScenario.h"
#include "SimUnits.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) {
    stopRequested = 1;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Simulated analyser on a pseudo-terminal and/or TCP.");
    parser.addHelpOption();
    const QCommandLineOption pty("pty", "Serve a pseudo-terminal and print its path.");
    const QCommandLineOption tcp("tcp", "Listen on 127.0.0.1 at <port>.", "port");
    const QCommandLineOption modbus("modbus", "Put a MODBUS sensor on the serial line.");
    const QCommandLineOption scenario("scenario", "Set up the units and faults of the scenario <file>.",
                                      "file");
    parser.addOptions({pty, tcp, modbus, scenario});
    parser.process(app);
    if (!parser.isSet(pty) && !parser.isSet(tcp)) {
        std::fprintf(stderr, "give --pty and/or --tcp PORT\n");
        return 2;
    }

    tervo::sim::AnalyserSim sim;
    if (parser.isSet(scenario)) {
        try {
            sim.loadScenario(parser.value(scenario));
        } catch (const tervo::sim::ScenarioError& e) {
            std::fprintf(stderr, "analyser-sim: %s\n", e.what());
            return 2;
        }
    } else {
        tervo::sim::UnitScenario units(sim);
        for (int device : {0, 1}) {
            units.centralUnit(device);
            units.module(device, 1, 17, 2, 3, 5);
        }
    }
    if (parser.isSet(modbus))
        sim.configure([](tervo::sim::SimModel& m) { m.modbus.present = true; });
    if (parser.isSet(pty))
        std::printf("serial port: %s\n", qPrintable(sim.openPty()));
    if (parser.isSet(tcp)) {
        bool ok = false;
        const uint port = parser.value(tcp).toUInt(&ok);
        if (!ok || port > 65535) {
            std::fprintf(stderr, "bad port\n");
            return 2;
        }
        std::printf("tcp: 127.0.0.1:%u\n", sim.listenTcp(static_cast<quint16>(port)));
    }
    std::fflush(stdout);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    size_t shown = 0;
    while (!stopRequested) {
        ::usleep(100 * 1000);
        const auto frames = sim.frames();
        for (; shown < frames.size(); ++shown)
            std::printf("%s  %s\n", qPrintable(frames[shown].settings),
                        frames[shown].bytes.toHex(' ').constData());
        std::fflush(stdout);
    }
    return 0;
}
