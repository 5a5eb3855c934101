#include "link/LinkPorts.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/MainWindowSeams.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/FrameLog.h"
#include "link/LinkState.h"

namespace tervo {

LinkPorts& Ports(AppContext& caller) {
    LinkPorts& p = caller.get<LinkPorts>();
    if (p.wired)
        return p;
    p.wired = true;
    // The ports live as long as the program: what they run later runs on the program's context, never
    // on the context of the window that happened to open them.
    AppContext& ctx = caller.program();
    // A link lost while no exchange runs is reported by the next exchange; the status bar stops
    // showing a connection at once.
    const auto showLoss = [&ctx] {
        LinkState& ls = ctx.get<LinkState>();
        ls.markLinkDown();
        if (!ls.ExchangeBusy && !ls.ConnectInProgress)
            emit ctx.notifier().UpdateStatusBar(false);
    };
    QObject::connect(&p.MSComm1, &Transport::broken, &p, [&p, showLoss](int number, const QString& description) {
        p.PendingPortFault = LinkPorts::PortFault{number, description};
        showLoss();
    });
    QObject::connect(&p.Winsock1.socket(), &QTcpSocket::disconnected, &p.Winsock1, [&ctx, showLoss] {
        if (ctx.get<LinkState>().TcpMode)
            showLoss();
    });
    // Bytes are only kept while an exchange waits for its answer; whatever comes at another time (a
    // unit or adapter that chatters while idle) is dropped as it arrives and counted.
    const auto dropOutsideExchange = [&ctx, &p](Transport& line) {
        if (ctx.get<LinkState>().ExchangeBusy || !line.isOpen())
            return;
        // Taken and counted, not flushed: a flush would also throw away bytes that came after the
        // count, and the count would miss them.
        const qint64 n = line.takeInput().size();
        p.DroppedBytes += n;
        LogDropped(ctx, n);
    };
    // The transports are the receivers: each cuts its port's connections to itself before the port
    // closes in its destructor, so no event of a closing port reaches a context being torn down.
    QObject::connect(&p.MSComm1.port(), &QSerialPort::readyRead, &p.MSComm1,
                     [&p, dropOutsideExchange] { dropOutsideExchange(p.MSComm1); });
    QObject::connect(&p.Winsock1, &TcpTransport::chunkArrived, &p,
                     [&ctx, &p, dropOutsideExchange](const QByteArray& chunk) {
                         LinkState& ls = ctx.get<LinkState>();
                         ls.SocketData = chunk;
                         LogTcpArrived(ctx, chunk);
                         ls.TcpDataArrived = true;
                         dropOutsideExchange(p.Winsock1);
                     });
    return p;
}

bool EnsurePortOpen(AppContext& ctx, bool reopen) {
    LinkState& ls = ctx.get<LinkState>();
    LinkPorts& p = Ports(ctx);
    if (p.LineInPlaceOfPort)
        return p.LineInPlaceOfPort->isOpen();
    if (ls.ComPortName.isEmpty()) {
        ctx.windows().open(WindowName::frmSettings, ShowStyle::Modal);
        ctx.mainWindow().EnableMainWindow(true);
        return true;
    }
    if (p.MSComm1.isOpen()) {
        if (!reopen)
            return true;
        p.MSComm1.close();
    }
    if ((p.Released || p.ReconnectOwed) && !reopen)
        return false;
    QString error;
    if (!p.MSComm1.open(ls.ComPortName, ls.ComPortSettings, &error)) {
        p.LastOpenError = error;
        return false;
    }
    p.LastOpenError.clear();
    p.PendingPortFault.reset();
    p.Released = false;
    return true;
}

void ReleaseSerialPort(AppContext& ctx) {
    LinkPorts& p = Ports(ctx);
    p.Released = true;
    if (p.MSComm1.isOpen())
        p.MSComm1.close();
}

} // namespace tervo
