#include "link/Connect.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/ExceptionBarrier.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/Modbus.h"
#include "link/Scan.h"
#include "link/UnitRoute.h"

#include <QCollator>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <exception>

#include <unistd.h>

namespace tervo {

namespace {

bool ListHasPort(const QStringList& names, const QString& name) {
    const QString path = SerialPortPath(name);
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return SerialPortPath(n) == path; });
}

void OpenSettingsWindow(AppContext& ctx) {
    ctx.windows().open(WindowName::frmSettings, ShowStyle::Modal);
}

// Why the serial port did not open, when it did not: the text for the user and whether another program
// holds it (the port is busy).
struct PortProblem {
    bool busy = false;
    QString text;
};

// Prepares and opens the serial port (also in TCP mode, where a missing port does not matter), scans
// the link and falls back to a module connected directly and to a MODBUS sensor. Returns the port's
// problem when it could not be opened.
PortProblem ConnectAndScan(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    const CoreState& cs = ctx.get<CoreState>();
    SerialTransport& port = Ports(ctx).MSComm1;

    if (!ls.ComPortName.isEmpty()) {
        ConfigureSerialPort(ctx);
        if (!port.isOpen())
            EnsurePortOpen(ctx);
    }
    ls.LinkFailed = true;
    ls.DirectModule = false;
    if (!ls.TcpMode && !port.isOpen()) {
        PortProblem problem;
        problem.text = DescribePortOpenError(ctx, ls.ComPortName, &problem.busy);
        if (!problem.busy)
            ctx.ui().messageWithKeys(
                QStringLiteral("TxtMDIG_045"),
                ctx.text(QStringLiteral("TxtMDIG_045")) + QLatin1Char('\n') + problem.text, {},
                QStringLiteral("Port ") + ls.ComPortName, MsgButtons::Ok, MsgIcon::Critical);
        return problem;
    }

    if (!ls.SkipScan)
        WykryjKolvay(ctx);
    // The serial line broke during the scan (an adapter pulled out): the break has been reported, and
    // what the scan found before it is not a link; the menus must not offer those units.
    if (!ls.TcpMode && !port.isOpen()) {
        ls.LinkFailed = true;
        ClearUnitTable(ctx);
        ls.DeviceTypeCode = 255;
        return {};
    }
    int found = CountFoundUnits(ctx);
    if (found == 0)
        found = ProbeDirectModule(ctx);
    if (found == 0) {
        if (cs.ServiceMode || cs.FactoryMode)
            EnterModbusMode(ctx);
        if (ls.ModbusDevicePresent || !ls.LinkFailed)
            return {};
        ctx.ui().messageKey(QStringLiteral("TxtMsg_078"), MsgButtons::Ok, MsgIcon::Information,
                            QStringLiteral("TxtMsg_018"));
    }
    if (found > 0)
        ls.LinkFailed = false;
    if (!ls.LinkFailed)
        emit ctx.notifier().RebuildVariableTable();
    return {};
}

// The reconnect a port fault asked for, and the timer that looks, tick by tick, whether it may run.
struct OwedReconnectCheck {
    QTimer timer{nullptr};
    bool wired = false;
};

void RunOwedReconnect(AppContext& ctx) {
    LinkPorts& ports = Ports(ctx);
    const LinkState& ls = ctx.get<LinkState>();
    if (!ports.ReconnectOwed || ports.Released) {
        ports.ReconnectOwed = false;
        ctx.get<OwedReconnectCheck>().timer.stop();
        return;
    }
    // The exchange, connection or window's operation running now goes on with the units it was given.
    if (ls.ExchangeBusy || ls.ConnectInProgress || OperationScope::AnyRuns(ctx))
        return;
    ctx.get<OwedReconnectCheck>().timer.stop();
    // As the main window's own connect: the program does not end while it waits for the units.
    const OperationScope operation(ctx, ctx.mainWindow().OwnerWidget());
    NawiazKontakt(ctx);
}

} // namespace

bool ConnectAfterRunningAction(AppContext& caller) {
    AppContext& ctx = caller.program();
    const LinkState& ls = ctx.get<LinkState>();
    if (ls.ConnectInProgress)
        return true; // that connection is the one asked for
    // An action runs while an exchange waits, and also between its exchanges while it waits on the tick
    // timer or shows a box: a connect then would change the units under the rest of that action.
    if (!ls.ExchangeBusy && !OperationScope::AnyRuns(ctx))
        return false;
    Ports(ctx).Released = false; // asking for a connection takes a released port back
    OweReconnect(ctx);
    ctx.mainWindow().SetStatusText(ctx.text(QStringLiteral("TxtLink_ConnectAfterAction")));
    return true;
}

void OweReconnect(AppContext& caller) {
    AppContext& ctx = caller.program();
    if (ctx.get<LinkState>().ConnectInProgress)
        return;
    Ports(ctx).ReconnectOwed = true;
    OwedReconnectCheck& check = ctx.get<OwedReconnectCheck>();
    if (!check.wired) {
        check.wired = true;
        QObject::connect(&check.timer, &QTimer::timeout, &check.timer, [&ctx] { RunOwedReconnect(ctx); });
    }
    check.timer.start(ctx.get<WaitTimings>().TickMs);
}

namespace {

// How many rebuilds of the link run, one inside another.
struct LinkRebuildDoor {
    int depth = 0;
};

} // namespace

void RebuildLink(AppContext& caller, const std::function<void()>& step) {
    AppContext& ctx = caller.program();
    LinkRebuildDoor& door = ctx.get<LinkRebuildDoor>();
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    };
    {
        const Depth inside(door.depth);
        step();
    }
    // The windows open on units learn whether the analyser they read is still the one there.
    if (door.depth == 0)
        CheckBoundAnalysers(ctx);
}

bool RebuildingLink(AppContext& ctx) {
    return ctx.program().get<LinkRebuildDoor>().depth > 0;
}

void NawiazKontakt(AppContext& caller) {
    // A link sequence: it talks to the link's current unit or the units it names, whatever window
    // runs it.
    AppContext& ctx = caller.program();
    LinkState& ls = ctx.get<LinkState>();
    // A connection requested while one runs does nothing, and leaves the running one undisturbed.
    if (ls.ConnectInProgress)
        return;
    AppNotifier& notifier = ctx.notifier();
    MainWindowInterface& mainWindow = ctx.mainWindow();
    PortProblem problem;
    QString pendingError;
    bool choosePort = false;
    RebuildLink(ctx, [&] {
        ListSerialPorts(ctx);
        Ports(ctx).Released = false; // asking for a connection takes a released port back
        Ports(ctx).ReconnectOwed = false; // and is the reconnect a port fault asked for
        ls.ModbusDevicePresent = false;
        ls.markLinkDown();
        ls.DeviceTypeCode = 0;
        ls.ConnectInProgress = true;

        try {
            mainWindow.EnableMainWindow(false);
            ls.LinkFailed = true;
            emit notifier.UpdateStatusBar(false);
            mainWindow.SetStatusText(ctx.text(QStringLiteral("TxtMDIG_046")));
            // A LAN unit is reached over TCP; the serial port is prepared then too, but not needed.
            if (!ls.TcpMode && ls.ComPortName.isEmpty())
                choosePort = true;
            else if (!ls.TcpMode && ls.ComPortCount() == 0)
                ctx.ui().message("COM ports not detected", MsgButtons::Ok, MsgIcon::Information,
                                 QStringLiteral("Connection"));
            else
                problem = ConnectAndScan(ctx);
        } catch (const std::exception& e) {
            pendingError = QString::fromLocal8Bit(e.what());
        }

        ls.ConnectInProgress = false;
        // A new connection: no unit is marked for an exchange before it, and a connect that found nothing
        // leaves the link down as a whole.
        ls.AddressFailed.fill(false);
        ls.LinkFailedBy.reset();
    });
    emit notifier.UpdateMainMenus();
    mainWindow.EnableMainWindow(true);
    if (ls.DirectModule)
        ls.LinkFailed = false;
    emit notifier.UpdateStatusBar(ls.DirectModule);

    if (problem.busy) {
        ctx.ui().messageWithKeys(QStringLiteral("TxtMsg_009"),
                                 ctx.text(QStringLiteral("TxtMsg_009")) + QLatin1Char('\n') + problem.text,
                                 {}, {}, MsgButtons::Ok, MsgIcon::Critical);
    } else if (!pendingError.isEmpty()) {
        HandleProcError(QStringLiteral("NawiazKontakt"), pendingError, false);
        mainWindow.SetStatusText(ctx.text(QStringLiteral("TxtMDIG_045")));
    }
    // Without a port the settings window is where the user chooses one. It opens once this
    // connection has ended, so that its own connect buttons work.
    if (choosePort)
        OpenSettingsWindow(ctx);
}

void ChooseLinkDevice(AppContext& ctx, int device) {
    ctx.get<LinkState>().DeviceNumber = static_cast<uint8_t>(device);
    UpdateFrameAddress(ctx);
}

uint8_t UpdateFrameAddress(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    if (!ls.NetworkMode)
        ls.DeviceNumber = 0;
    ls.CurrentAddress = static_cast<uint8_t>(ls.CurrentSlot + ls.DeviceNumber * 16);
    return ls.CurrentAddress;
}

void ListSerialPorts(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    QStringList names;
    for (const QString& port : MachineSerialPorts())
        if (!ListHasPort(names, port))
            names << port;
    // A configured port that the system does not list (a pseudo-terminal, a by-id link) counts while
    // its path exists.
    if (!ls.ComPortName.isEmpty() && !ListHasPort(names, ls.ComPortName) &&
        QFileInfo::exists(SerialPortPath(ls.ComPortName)) && MachineMayOpenPort(SerialPortPath(ls.ComPortName)))
        names << ls.ComPortName;
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);
    ls.ComPortNames = names;
}

void ConfigureSerialPort(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    const CoreState& cs = ctx.get<CoreState>();
    if (ls.ComPortName.isEmpty()) {
        OpenSettingsWindow(ctx);
        ctx.mainWindow().EnableMainWindow(true);
        return;
    }
    SerialTransport& port = Ports(ctx).MSComm1;
    port.close();
    UpdateFrameAddress(ctx);
    // The port setting at which the current device answered the last scan; none yet gives the first.
    size_t index = ls.UnitTable[ls.CurrentAddress >> 4][0][2];
    if (index >= cs.PortSettingsList.size())
        index = 0;
    ls.ComPortSettings = cs.PortSettingsList[index];
    port.port().setPortName(ls.ComPortName);
    port.applySettings(ls.ComPortSettings);
}

QString DescribePortOpenError(AppContext& ctx, const QString& portName, bool* busy) {
    if (busy)
        *busy = false;
    const QString path = SerialPortPath(portName);
    const QByteArray localPath = QFile::encodeName(path);
    if (!QFileInfo::exists(path))
        return ctx.text(QStringLiteral("TxtPort_NotFound"));
    LinkPorts& ports = Ports(ctx);
    const bool mayUse =
        ports.MayUsePort ? ports.MayUsePort(path) : ::access(localPath.constData(), R_OK | W_OK) == 0;
    if (!mayUse)
        return ctx.text(QStringLiteral("TxtPort_Denied"));
    if (ports.MSComm1.port().error() == QSerialPort::PermissionError) {
        // Readable and writable, yet refused: another program holds the port.
        if (busy)
            *busy = true;
        return ctx.text(QStringLiteral("TxtPort_Busy"));
    }
    return ports.LastOpenError;
}

void ConnectTcp(AppContext& caller) {
    // A link sequence: it talks to the link's current unit or the units it names, whatever window
    // runs it.
    AppContext& ctx = caller.program();
    LinkState& ls = ctx.get<LinkState>();
    const TcpConnectSettings& settings = ctx.get<TcpConnectSettings>();
    QTcpSocket& socket = Ports(ctx).Winsock1.socket();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.abort();
    QCoreApplication::processEvents();

    socket.connectToHost(ls.LanDeviceAddress, settings.RemotePort);
    ls.TcpDataArrived = true;
    ls.TcpMode = false;
    ls.TcpConnectTimedOut = false;

    // Wait, keeping the events flowing, until connected, refused or the time is up.
    if (socket.state() != QAbstractSocket::ConnectedState) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            ls.TcpConnectTimedOut = true;
            loop.quit();
        });
        QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        timer.start(settings.TimeoutMs);
        loop.exec();
    }
    if (socket.state() == QAbstractSocket::ConnectedState) {
        ls.TcpMode = true;
        ls.LinkFailed = false;
    } else {
        ls.TcpMode = false;
        ls.LinkFailed = true;
        socket.abort();
    }
}

void SelectSerialLink(AppContext& ctx) {
    ctx.get<LinkState>().TcpMode = false;
    QTcpSocket& socket = Ports(ctx).Winsock1.socket();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.abort();
}

int ProbeDirectModule(AppContext& caller) {
    // A link sequence: it talks to the link's current unit or the units it names, whatever window
    // runs it.
    AppContext& ctx = caller.program();
    LinkState& ls = ctx.get<LinkState>();
    const bool answered =
        SendFrame(ctx, 0, CommandCode::StoreSettings, FrameData{}, {.attempts = 2, .answerLength = 5, .frameLength = 5}).ok;
    if (answered && ls.AnswerBuffer[1] != 0)
        ls.LinkFailed = true;
    if (!answered || ls.LinkFailed)
        return 0;
    ls.DirectModule = true;
    return 1;
}

void ProbeDisplayModule(AppContext& caller) {
    // A link sequence: it talks to the link's current unit or the units it names, whatever window
    // runs it.
    AppContext& ctx = caller.program();
    LinkState& ls = ctx.get<LinkState>();
    constexpr uint8_t Identify = 9; // the display module's own identify, behind commands 13 and 14
    ls.DisplayModulePresent = false;
    ls.TunnelMode = false;
    ls.LinkFailed = true;
    if (!SendDisplayModuleCommand(ctx, Identify).ok || ls.AnswerBuffer[3] == 255)
        return;
    ls.DisplayModulePresent = true;
    ls.LinkFailed = true;
    if (SendFrame(ctx, Identify, CommandCode::TunnelFrame, FrameData{}).ok && ls.AnswerBuffer[3] == 0)
        ls.TunnelMode = true;
}

} // namespace tervo
