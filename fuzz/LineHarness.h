#pragma once

// A line to a unit inside the fuzzing process: the program's serial port is the slave side of a
// pseudo-terminal and its TCP socket is connected to a server of this process; whatever frame the
// program sends, the other end answers with the bytes the fuzz input chose. Everything runs in the
// one thread: the answers are written from the event loop that the exchange's wait keeps running.
#include "FuzzSupport.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "link/FrameLog.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/LinkTimings.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace tervo::fuzz {

class LineHarness {
public:
    LineHarness() {
        App();
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        char name[128] = {};
        FUZZ_CHECK(master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0 &&
                   ::ptsname_r(master_, name, sizeof name) == 0);
        // Kept open, so the line outlives the program closing its port.
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        FUZZ_CHECK(slave_ >= 0);
        termios tio{};
        ::tcgetattr(slave_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_, TCSANOW, &tio);
        notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { onSerialBytes(); });

        FUZZ_CHECK(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            peer_ = server_.nextPendingConnection();
            peer_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QObject::connect(peer_, &QTcpSocket::readyRead, [this] { onTcpBytes(); });
        });

        ctx.ui().setScripted(true);
        LinkState& ls = ctx.get<LinkState>();
        ls.ComPortName = QString::fromLocal8Bit(name);
        // Short waits: an answer that is complete ends the wait at once; one that is not costs this.
        ExchangeTimings& timings = ctx.get<ExchangeTimings>();
        timings.SerialAttemptMs = timings.TunnelMs = timings.LongAnswerMs = timings.TcpMs = 1;
        timings.ModbusTickMs = 1;
        QTcpSocket& socket = Ports(ctx).Winsock1.socket();
        socket.connectToHost(QHostAddress::LocalHost, server_.serverPort());
        for (int i = 0; i < 1000 && (!peer_ || socket.state() != QAbstractSocket::ConnectedState); ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        FUZZ_CHECK(peer_ != nullptr && socket.state() == QAbstractSocket::ConnectedState);
    }

    // The answer to every frame of the next exchange; frameLength tells where one frame ends.
    void prepare(const QByteArray& answer, int frameLength) {
        answerer = nullptr;
        answer_ = answer;
        frameLength_ = frameLength;
        serialIn_.clear();
        tcpIn_.clear();
        ctx.ui().clearShown();
        ctx.get<FrameLog>().clear();
    }

    // After an exchange: lets late bytes land and drops them, so no input sees the last one's.
    void settle() {
        QCoreApplication::processEvents();
        LinkPorts& p = Ports(ctx);
        p.MSComm1.dropInput();
        p.Winsock1.dropInput();
        if (!p.MSComm1.isOpen())
            p.PendingPortFault.reset();
    }

    AppContext ctx;
    // When set, each serial frame is answered with what it gives for the frame (a unit's memory
    // answering the program's reads), in place of the one answer of prepare().
    std::function<QByteArray(const QByteArray& frame)> answerer;

private:
    void onSerialBytes() {
        char buffer[4096];
        const auto n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return;
        serialIn_.append(buffer, n);
        while (frameLength_ > 0 && serialIn_.size() >= frameLength_) {
            const QByteArray answer = answerer ? answerer(serialIn_.left(frameLength_)) : answer_;
            serialIn_.remove(0, frameLength_);
            [[maybe_unused]] const auto w = ::write(master_, answer.constData(), answer.size());
        }
    }
    void onTcpBytes() {
        tcpIn_.append(peer_->readAll());
        while (frameLength_ > 0 && tcpIn_.size() >= frameLength_) {
            tcpIn_.remove(0, frameLength_);
            peer_->write(answer_);
            peer_->flush();
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTcpServer server_;
    QTcpSocket* peer_ = nullptr;
    QByteArray answer_;
    QByteArray serialIn_;
    QByteArray tcpIn_;
    int frameLength_ = 8;
};

// One line for the whole run (created on first use, never destroyed: the run ends by exit()).
inline LineHarness& Line() {
    static LineHarness* line = new LineHarness;
    return *line;
}

} // namespace tervo::fuzz
