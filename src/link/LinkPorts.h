#pragma once

// Private to src/link, the main window and the tests (see link/LinkState.h).
#ifndef TERVO_LINK_INSIDE
#error "link/LinkPorts.h is private to src/link: a window talks to its unit through its context (link/UnitRoute.h, link/LinkFacts.h)"
#endif

#include "link/LinkFacts.h"
#include "link/Transport.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tervo {

class AppContext;

// The two ways to a unit: the serial port `MSComm1` and the TCP socket `Winsock1`. Owned by the
// context; reach them through Ports(ctx), which also connects their events to the link state.
class LinkPorts : public QObject {
    Q_OBJECT
public:
    SerialTransport MSComm1;
    TcpTransport Winsock1;

    // A line that the exchanges of both protocols use in place of the serial port when set: a unit
    // simulated inside the process that answers a frame as it is sent (the fuzz targets run hundreds
    // of exchanges per input this way, without a pseudo-terminal). Null in the program.
    Transport* LineInPlaceOfPort = nullptr;
    // The line an exchange of the own protocol or of MODBUS goes over when TCP is not in use.
    Transport& serialLine() { return LineInPlaceOfPort ? *LineInPlaceOfPort : static_cast<Transport&>(MSComm1); }

    // Why the serial port could not be opened the last time (empty after a successful open).
    QString LastOpenError;

    // A break of the serial link (read or resource error) that no exchange has reported yet. The port
    // is already closed; the next exchange of the own protocol reports it once.
    struct PortFault {
        int number = 0;
        QString description;
    };
    std::optional<PortFault> PendingPortFault;

    // Bytes that arrived while no exchange ran, dropped as they came.
    qint64 DroppedBytes = 0;

    // Whether the user may read and write the device at a path; empty: the system's access check. A
    // test sets it to stand for a port the user has no rights to, also when it runs with rights that
    // ignore file permissions.
    std::function<bool(const QString& path)> MayUsePort;

    // The user released the port ("Release COM port"): nothing opens it again on its own (a window's
    // periodic reading, say) until a connection is asked for.
    bool Released = false;

    // A port fault met by an exchange asks for the connection to be made anew; it is made once no
    // window's operation runs any more (OweReconnect, Connect.h). Until then nothing opens the port
    // again on its own: the link stays down.
    bool ReconnectOwed = false;

    bool wired = false;
};

// The link's ports, with their events connected: a break of the serial link closes the port, sets
// LinkFailed and waits to be reported; each TCP arrival lands in SocketData, is logged as "TCP arrived"
// and sets TcpDataArrived. Bytes that arrive on either while no exchange runs are dropped at once and
// counted (DroppedBytes, and an entry in the frame log).
LinkPorts& Ports(AppContext& ctx);

// EnsurePortOpen, ReleaseSerialPort: link/LinkFacts.h.

} // namespace tervo
