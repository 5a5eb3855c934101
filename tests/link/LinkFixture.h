#pragma once

#include "AnalyserSim.h"
#include "SimTimings.h"
#include "TestSupport.h"
#include "core/AppContext.h"
#include "core/Ui.h"
#include "link/FrameLog.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/LinkTimings.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>

#include <ostream>
#include <vector>

namespace tervo::test {

inline QByteArray AnswerBufferBytes(const LinkState& ls) {
    return QByteArray(reinterpret_cast<const char*>(ls.AnswerBuffer.data()), 8);
}

// A program context talking to the simulated analyser over a pseudo-terminal: the port name is the
// pty's slave path, message boxes are scripted, the frame monitor is on, and the times are those of
// UseSimulatorTimings.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseSimulatorTimings(ctx, sim);
        ctx.ui().setScripted(true);
        ctx.dict().insert("TxtMsg_PortError", "Communication error");
        ls().ComPortName = sim.openPty();
        ls().FrameLogOn = true;
    }

    LinkState& ls() { return ctx.get<LinkState>(); }
    const QStringList& log() { return ctx.get<FrameLog>().entries(); }
    ExchangeTimings& timings() { return ctx.get<ExchangeTimings>(); }

    // Connects the program's TCP socket to the simulator and switches the link to TCP.
    void useTcp() {
        const quint16 port = sim.listenTcp();
        QTcpSocket& socket = Ports(ctx).Winsock1.socket();
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(socket.waitForConnected(AnswerWaitMs));
        ls().TcpMode = true;
    }

    // From now on, the time at which each frame-log entry is written is kept in `logged`.
    void timeLogEntries() {
        QObject::connect(&ctx.get<FrameLog>(), &FrameLog::entryAdded, &logReceiver,
                         [this] { logged.push_back(std::chrono::steady_clock::now()); });
    }
    // Whole milliseconds from one timed entry to another.
    qint64 msBetween(size_t from, size_t to) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(logged.at(to) - logged.at(from)).count();
    }

    // The simulator lives longer than the context, so the program's port closes first.
    sim::AnalyserSim sim;
    AppContext ctx;
    std::vector<std::chrono::steady_clock::time_point> logged;
    QObject logReceiver;
};

} // namespace tervo::test
