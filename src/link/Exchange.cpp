#include "link/Exchange.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/MainWindowSeams.h"
#include "core/Ui.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/FrameLog.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/LinkTimings.h"
#include "link/ProtocolChoices.h"
#include "link/Transport.h"
#include "link/UnfinishedWrites.h"
#include "link/UnitRoute.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace tervo {

namespace {

bool RunExchange(AppContext& ctx, uint8_t address, uint8_t command, const FrameData& data,
                 const FrameOptions& options);

// Takes an answer into the link state. A tunnelled answer carries the inner unit's answer from
// byte 3 on; that inner answer is what the caller gets. Returns false when the answer fails its echo
// test: for a tunnelled answer the module's echo 14 and the inner command code, otherwise (when
// testEcho is set) the command code in byte 0 of an answer of up to 8 bytes. innerMismatch tells a
// tunnelled answer whose module echo was right but whose inner echo was not.
bool TakeAnswer(LinkState& ls, const QByteArray& raw, uint8_t command, int answerLength, bool tunnel,
                bool testEcho, bool& innerMismatch) {
    innerMismatch = false;
    if (tunnel) {
        const QByteArray inner = raw.mid(protocol::TunnelInnerOffset, protocol::TunnelInnerLength);
        ls.AnswerBytes = inner;
        std::copy(inner.begin(), inner.end(), ls.AnswerBuffer.begin());
        const bool moduleEcho = static_cast<uint8_t>(raw.at(0)) == protocol::TunnelCommand;
        innerMismatch = moduleEcho && ls.AnswerBuffer[0] != command;
        return moduleEcho && !innerMismatch;
    }
    ls.AnswerBytes = raw;
    if (answerLength > 8)
        return true;
    const QByteArray head = raw.left(answerLength);
    std::copy(head.begin(), head.end(), ls.AnswerBuffer.begin());
    return !testEcho || ls.AnswerBuffer[0] == command;
}

// How many late answers in a row make a unit one that keeps answering late.
constexpr int LateAnswersToTell = 3;

} // namespace

void TellLateUnit(AppContext& ctx, Transport& line) {
    if (line.tellLateRun(LateAnswersToTell))
        ctx.mainWindow().SetStatusText(ctx.text(QStringLiteral("TxtLink_LateAnswers")));
}

ExchangeScope::ExchangeScope(LinkState& ls) : ls_(ls) {
    ls_.ExchangeBusy = true;
}

void ExchangeScope::release() {
    if (!held_)
        return;
    held_ = false;
    ls_.TcpSending = false;
    ls_.ExchangeBusy = false;
}

qint64 WaitForInput(Transport& transport, qint64 want, const QDeadlineTimer& deadline,
                    const ExchangeTimings& timings) {
    const std::optional<qint64> coming =
        timings.AnswerComing ? timings.AnswerComing(transport, transport.bytesSent()) : std::nullopt;
    if (coming == 0) {
        // The events that came meanwhile are handled, as during a wait that runs out.
        QCoreApplication::processEvents();
        return transport.isOpen() ? transport.inputCount() : 0;
    }
    // An answer known to be shorter than wanted ends the wait once all of it is in: nothing more comes.
    // (-1: no such answer.)
    const qint64 shortAnswer = coming && *coming < want ? *coming : -1;
    // An answer that is already complete ends the wait before any of its set-up. A wait that runs out
    // leaves its answer overdue: the line settles before the next frame goes out (Transport::settle).
    const qint64 ready = transport.isOpen() ? transport.inputCount() : 0;
    if (ready >= want) {
        transport.answerInTime();
        return ready;
    }
    if (deadline.hasExpired()) {
        transport.answerOverdue(want - ready);
        return ready;
    }
    // Each pass handles the events that came (an arrival, the timer, a click) and then sleeps until the
    // next one; the line's wake-up timer makes sure the deadline is one of them.
    const quint64 breaks = transport.breakCount();
    for (;;) {
        const qint64 n = transport.isOpen() ? transport.inputCount() : 0;
        if (n >= want) {
            transport.answerInTime();
            return n;
        }
        if (shortAnswer >= 0 && n >= shortAnswer)
            return n;
        if (transport.breakCount() != breaks)
            return n;
        if (deadline.hasExpired()) {
            transport.answerOverdue(want - n);
            return n;
        }
        transport.wakeBy(deadline);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

bool ReportPortFault(AppContext& ctx, ExchangeScope& scope) {
    LinkPorts& p = Ports(ctx);
    if (!p.PendingPortFault)
        return false;
    const LinkPorts::PortFault fault = *p.PendingPortFault;
    p.PendingPortFault.reset();
    LinkState& ls = ctx.get<LinkState>();
    if (!QFileInfo::exists(SerialPortPath(ls.ComPortName))) {
        // The port itself is gone (a USB adapter pulled out): connecting again cannot work until it is
        // back, so one box says what happened and how to connect once it is plugged in again.
        ctx.ui().messageWithKeys(QStringLiteral("TxtPort_Lost"),
                                 ctx.text(QStringLiteral("TxtPort_Lost")).arg(ls.ComPortName), {},
                                 QStringLiteral("Port ") + ls.ComPortName, MsgButtons::Ok, MsgIcon::Critical);
        QApplication::beep();
        scope.release();
        ls.markLinkDown();
        emit ctx.notifier().UpdateStatusBar(false);
        return true;
    }
    const QString text = ctx.text(QStringLiteral("TxtMsg_PortError")) + QStringLiteral(": ") +
                         QString::number(fault.number) + QLatin1Char('\n') + fault.description;
    ctx.ui().messageWithKeys(QStringLiteral("TxtMsg_PortError"), text, {}, QStringLiteral("Port ") + ls.ComPortName,
                             MsgButtons::Ok, MsgIcon::Critical);
    QApplication::beep();
    scope.release();
    ls.markLinkDown();
    emit ctx.notifier().UpdateStatusBar(false);
    // The connection is made anew by the link, not here: the window whose exchange met the fault, and
    // every other window, goes on with the units it was given until its operation has ended.
    OweReconnect(ctx);
    return true;
}

void SendTcpFrame(AppContext& ctx, const QByteArray& bytes) {
    LinkState& ls = ctx.get<LinkState>();
    TcpTransport& socket = Ports(ctx).Winsock1;
    // An answer still owed to an earlier frame comes and goes first, so that the flags set here tell
    // of this frame's answer only.
    socket.settle();
    ls.TcpSending = true;
    ls.TcpDataArrived = false;
    socket.send(bytes);
}

bool LinkMarkedFailed(AppContext& ctx) {
    return ctx.get<LinkState>().LinkFailed;
}

bool UnitLinkFailed(AppContext& ctx) {
    const Route route = CurrentRoute(ctx);
    const LinkState& ls = ctx.get<LinkState>();
    if (route.analyser == nullptr)
        return ls.LinkFailed;
    // The window's own unit: the analyser it read is gone, its last exchange went unanswered, or the
    // link as a whole is down. Another unit's lost answer is that unit's.
    return route.analyser->gone() || UnitMarkedFailed(ctx, route.unit);
}

bool UnitMarkedFailed(AppContext& ctx, const Unit& unit) {
    const LinkState& ls = ctx.get<LinkState>();
    return ls.AddressFailed[unit.address()] || (ls.LinkFailed && !ls.LinkFailedBy);
}

void TellUnitLinkFailed(AppContext& ctx) {
    const Route route = CurrentRoute(ctx);
    if (route.analyser != nullptr && route.analyser->gone()) {
        TellAnalyserChanged(ctx, *route.analyser);
        return;
    }
    ctx.ui().messageKey(QStringLiteral("TxtMDIG_049"), MsgButtons::Ok, MsgIcon::Warning);
}

Answer LastAnswer(const LinkState& ls) {
    Answer a;
    a.bytes = ls.AnswerBuffer;
    a.ok = !ls.LinkFailed;
    a.all = ls.AnswerBytes;
    a.offset = CellAnswerOffset(ls);
    return a;
}

Answer SendFrame(AppContext& ctx, UnitFrameAddress address, uint8_t command, const FrameData& data,
                 const FrameOptions& options) {
    return SendFrame(ctx, static_cast<uint8_t>(address), command, data, options);
}

Answer SendFrame(AppContext& ctx, uint8_t address, uint8_t command, const FrameData& data,
                 const FrameOptions& options) {
    LinkState& ls = ctx.get<LinkState>();
    // The window running this exchange never writes a cell it failed to read, nor stores after such
    // a write was refused, and no store goes to a unit an action left half-written: the frame does
    // not go out and the exchange fails.
    const Route route = CurrentRoute(ctx);
    if (!MayWrite(ctx, route, address, command, data[0], data[1]) ||
        !MayChangeUnit(ctx, address, command, data, options)) {
        // The program's own refusal: the exchange fails, but it is no trouble of the unit nor of the
        // link, whose marks (and the menus that go by them) stay as they were.
        return Answer{};
    }
    if (!ls.ExchangeBusy)
        ls.ExchangeSlot = route.answerSlot;
    const bool answered = RunExchange(ctx, address, command, data, options);
    if (!answered && ls.AddressFailed[address])
        NoteUnanswered(ctx, address);
    // The frames of a rebuild of the link are the link's own: a window has read nothing by them.
    if (answered && !RebuildingLink(ctx))
        NoteAnswered(ctx, address);
    NoteExchange(route, address, command, data[0], data[1], data[2], answered);
    NoteIdentityWrite(ctx, address, command, data, answered);
    NoteUnitChange(ctx, address, command, data, options, answered);
    Answer a = LastAnswer(ls);
    a.ok = answered;
    return a;
}

namespace {

bool RunExchange(AppContext& ctx, uint8_t address, uint8_t command, const FrameData& data,
                 const FrameOptions& options) {
    const auto& [byte2, byte3, byte4, byte5, byte6, byte7] = data;
    const bool quiet = options.quiet;
    const bool tunnel = options.tunnel;
    int attempts = options.attempts;
    int answerLength = options.answerLength;
    int frameLength = options.frameLength;
    LinkState& ls = ctx.get<LinkState>();
    // An exchange asked for while another waits (from an event the wait let through) is refused: it
    // fails, and leaves the running exchange's outcome and the link's state alone.
    if (ls.ExchangeBusy)
        return false;
    // The exchange's own outcome, whatever code the waits let run meanwhile does to the link's state;
    // the link's failed flag and the unit's own mark take it when the exchange ends. A failure is the
    // unit's, unless the link as a whole went down meanwhile (the line lost).
    struct Outcome {
        LinkState& ls;
        uint8_t address;
        quint64 linkDowns = ls.LinkDowns;
        bool failed = true;
        ~Outcome() {
            ls.LinkFailed = failed;
            ls.AddressFailed[address] = failed;
            if (failed && ls.LinkDowns == linkDowns)
                ls.LinkFailedBy = address;
            else
                ls.LinkFailedBy.reset();
        }
    } outcome{ls, address};
    bool& failed = outcome.failed;
    ExchangeScope scope(ls);
    const ExchangeTimings& timings = ctx.get<ExchangeTimings>();
    LinkPorts& ports = Ports(ctx);
    const bool tcp = ls.TcpMode;

    ls.TcpSending = false;
    if (attempts < 1)
        attempts = 2;
    int waitMs = tunnel ? timings.TunnelMs : timings.SerialAttemptMs;
    if (answerLength < 1)
        answerLength = command == 12 ? 256 : 8;
    else if (answerLength > 1024)
        waitMs = timings.LongAnswerMs;
    if (tcp) {
        attempts = 1;
        waitMs = timings.TcpMs;
    }
    frameLength = std::clamp(frameLength, 5, 8);

    // The serial port is prepared in TCP mode too, but a LAN unit is reached without it.
    if (tcp) {
        if (!ls.ComPortName.isEmpty())
            EnsurePortOpen(ctx);
    } else {
        // A break of the serial line noticed since the last exchange is reported now, once.
        if (ReportPortFault(ctx, scope))
            return false;
        if (!EnsurePortOpen(ctx) || !ports.serialLine().isOpen()) {
            failed = true;
            return false;
        }
    }

    ls.AnswerBytes.clear();

    const uint8_t all[8] = {command, address, byte2, byte3, byte4, byte5, byte6, byte7};
    QByteArray frame(reinterpret_cast<const char*>(all), frameLength);
    if (tunnel) {
        const uint8_t wrapped[protocol::TunnelFrameLength] = {
            protocol::TunnelCommand, protocol::TunnelModuleAddress, 0, command, address, byte2, byte3, byte4};
        frame = QByteArray(reinterpret_cast<const char*>(wrapped), protocol::TunnelFrameLength);
    }
    ls.OutgoingFrame = frame;
    const int rawLength = tunnel ? protocol::TunnelAnswerLength : answerLength;
    Transport& line = tcp ? static_cast<Transport&>(ports.Winsock1) : ports.serialLine();

    // Each attempt starts by dropping whatever waits in the input; after a wait that ran out, its send
    // first lets the line settle, so the late answer of the attempt before is dropped, not taken.
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        failed = false;
        ls.AnswerBuffer.fill(255);
        line.dropInput();

        if (tcp) {
            SendTcpFrame(ctx, frame);
        } else if (!line.send(frame)) {
            if (!ports.PendingPortFault)
                ports.PendingPortFault = LinkPorts::PortFault{static_cast<int>(ports.MSComm1.port().error()),
                                                              ports.MSComm1.port().errorString()};
            ReportPortFault(ctx, scope);
            failed = true;
            return false;
        }
        LogTx(ctx, frame);
        TellLateUnit(ctx, line);

        const qint64 n = WaitForInput(line, rawLength, QDeadlineTimer(waitMs, Qt::PreciseTimer), timings);
        bool innerMismatch = false;

        if (tcp) {
            // One attempt; the bytes of every arrival count, and there is no echo test but the tunnel's.
            if (n >= rawLength) {
                const QByteArray raw = line.takeInput();
                if (!TakeAnswer(ls, raw, command, answerLength, tunnel, false, innerMismatch))
                    failed = true;
                else if (answerLength <= 8)
                    LogTcpRx(ctx, tunnel ? ls.AnswerBytes : raw.left(answerLength), answerLength);
            } else {
                failed = true;
                ls.TcpSending = false;
            }
            return !failed;
        }

        if (ReportPortFault(ctx, scope)) {
            failed = true;
            return false;
        }
        if (n > rawLength) {
            // More than expected: the exchange ends at once; the surplus waits for the next one to drop.
            failed = true;
            ls.AnswerOverrun = true;
            ++ls.OverrunCount;
            return false;
        }
        if (n == rawLength) {
            ls.AnswerOverrun = false;
            // Taking the answer empties the input. Whatever comes after it is dropped as it arrives,
            // or by the next exchange before its send: no flush of the device here, which would cost a
            // system call per exchange.
            if (TakeAnswer(ls, line.takeInput(), command, answerLength, tunnel, true, innerMismatch)) {
                LogRx(ctx, ls.AnswerBuffer, answerLength);
            } else {
                failed = true;
            }
        } else {
            failed = true;
        }
        if (!failed)
            return true;
        if (innerMismatch && attempt == attempts && ctx.get<CoreState>().ServiceMode && !quiet)
            ctx.ui().message("Otrzymales zla odpowiedz - nie zgadza sie zwrotny kod rozkazu!", MsgButtons::Ok,
                             MsgIcon::Warning, QStringLiteral("Rozkaz"));
        LogNoResponse(ctx, attempt);
    }
    return false;
}

} // namespace

} // namespace tervo
