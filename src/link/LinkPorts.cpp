#include "link/LinkPorts.h"

#include "core/AppContext.h"
#include "core/MainWindowSeams.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/FrameLog.h"
#include "link/LinkState.h"

namespace tervo {

LinkPorts& Ports(AppContext& ctx) {
    LinkPorts& p = ctx.get<LinkPorts>();
    if (p.wired)
        return p;
    p.wired = true;
    QObject::connect(&p.MSComm1, &Transport::broken, &p, [&ctx, &p](int number, const QString& description) {
        ctx.get<LinkState>().LinkFailed = true;
        p.PendingPortFault = LinkPorts::PortFault{number, description};
    });
    QObject::connect(&p.Winsock1, &TcpTransport::chunkArrived, &p, [&ctx](const QByteArray& chunk) {
        LinkState& ls = ctx.get<LinkState>();
        ls.SocketData = chunk;
        LogTcpArrived(ctx, chunk);
        ls.TcpDataArrived = true;
    });
    return p;
}

bool EnsurePortOpen(AppContext& ctx, bool reopen) {
    LinkState& ls = ctx.get<LinkState>();
    LinkPorts& p = Ports(ctx);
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
    QString error;
    if (!p.MSComm1.open(ls.ComPortName, ls.ComPortSettings, &error)) {
        p.LastOpenError = error;
        return false;
    }
    p.LastOpenError.clear();
    p.PendingPortFault.reset();
    return true;
}

} // namespace tervo
