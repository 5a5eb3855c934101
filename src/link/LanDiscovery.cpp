/*
 * Finds units on the local network by broadcasting a fixed request over UDP and collecting the
 * replies. StartDiscovery binds the socket, empties the list in LinkState and sends; the socket's
 * readyRead signal then runs Winsock2_DataArrival, which parses the datagrams and adds new units
 * to that list. Nothing here waits for replies, so the event loop has to keep running until
 * CloseDiscovery ends the collecting.
 */
#include "link/LanDiscovery.h"

#include "core/AppContext.h"
#include "core/IniFiles.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QtDebug>

#include <algorithm>

namespace tervo {

namespace {

const QString Section = QStringLiteral("LanDiscovery");

// Text that is no number, or a number above 65535, gives the default: "70000" is refused, "0" is
// accepted.
quint16 ReadPort(AppContext& ctx, const QString& key, quint16 defaultValue) {
    bool ok = false;
    const uint v = ReadIni(ctx, Section, key, QString::number(defaultValue)).trimmed().toUInt(&ok);
    return ok && v <= 65535 ? static_cast<quint16>(v) : defaultValue;
}

// char may be signed, and 0xAA would then read as -86 and fail the comparison with 0xAA; the cast
// gives 0 to 255.
uint8_t At(const QByteArray& bytes, int i) {
    return static_cast<uint8_t>(bytes.at(i));
}

} // namespace

const DiscoverySettings& GetDiscoverySettings(AppContext& ctx) {
    DiscoverySettings& s = ctx.get<DiscoverySettings>();
    if (!s.loaded) {
        const QString address =
            ReadIni(ctx, Section, QStringLiteral("BroadcastAddress"), s.BroadcastAddress).trimmed();
        if (!QHostAddress(address).isNull())
            s.BroadcastAddress = address;
        s.LocalPort = ReadPort(ctx, QStringLiteral("LocalPort"), s.LocalPort);
        s.RemotePort = ReadPort(ctx, QStringLiteral("RemotePort"), s.RemotePort);
        s.loaded = true;
    }
    return s;
}

std::optional<DiscoveredUnit> ParseDiscoveryReply(const QByteArray& datagram) {
    // The size is tested first, since At needs the byte to exist.
    if (datagram.size() < DiscoveryReplyLength || At(datagram, 0) != 0x55 || At(datagram, 1) != 0xAA)
        return std::nullopt;
    // Each byte is widened before its shift, so a high bit in the fourth one cannot run into the
    // sign of an int. Bytes 01 02 00 00 give 1 + 2 * 256 = 513.
    const uint32_t serial =
        static_cast<uint32_t>(At(datagram, 2)) | (static_cast<uint32_t>(At(datagram, 3)) << 8) |
        (static_cast<uint32_t>(At(datagram, 4)) << 16) | (static_cast<uint32_t>(At(datagram, 5)) << 24);
    DiscoveredUnit unit;
    unit.Address = QStringLiteral("%1.%2.%3.%4")
                       .arg(At(datagram, 6))
                       .arg(At(datagram, 7))
                       .arg(At(datagram, 8))
                       .arg(At(datagram, 9));
    unit.Serial = QString::number(serial);
    return unit;
}

LanDiscovery& Discovery(AppContext& ctx) {
    LanDiscovery& d = ctx.get<LanDiscovery>();
    // Connected once per object: a second connection would run the handler twice for one signal.
    if (!d.wired) {
        d.wired = true;
        AppContext& program = ctx.program(); // the socket outlives any window that asked for it
        QObject::connect(&d.Winsock2, &QUdpSocket::readyRead, &d, [&program] { Winsock2_DataArrival(program); });
    }
    return d;
}

bool StartDiscovery(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    const DiscoverySettings& settings = GetDiscoverySettings(ctx);
    QUdpSocket& socket = Discovery(ctx).Winsock2;
    ls.TcpDataArrived = true;
    ls.TcpSending = false;

    // A socket still bound from the last discovery is closed first.
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        socket.close();
        if (socket.state() != QAbstractSocket::UnconnectedState) {
            socket.abort();
            return false;
        }
    }
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), settings.LocalPort, QAbstractSocket::ShareAddress))
        qDebug() << "LAN discovery: cannot bind local port" << settings.LocalPort << socket.errorString();
    QCoreApplication::processEvents();
    // Emptied after the pending events have run, so replies read during them do not stay in the
    // new list.
    ls.DiscoveredUnits.clear();
    // sizeof counts the closing null character; without the - 1 it would go out as an eleventh
    // byte.
    const QByteArray request(DiscoveryRequest, sizeof DiscoveryRequest - 1);
    if (socket.writeDatagram(request, QHostAddress(settings.BroadcastAddress), settings.RemotePort) < 0)
        qDebug() << "LAN discovery: request not sent:" << socket.errorString();
    return true;
}

void Winsock2_DataArrival(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    QUdpSocket& socket = Discovery(ctx).Winsock2;
    // A batch at a time: a datagram taken re-arms the socket's notice, so whatever is left is read on
    // the next pass of the event loop, after the timers and the user's input that wait meanwhile.
    for (int taken = 0; taken < DiscoveryBatch && socket.hasPendingDatagrams(); ++taken) {
        const QNetworkDatagram datagram = socket.receiveDatagram();
        ls.SocketData = datagram.data();
        const auto unit = ParseDiscoveryReply(ls.SocketData);
        if (!unit)
            continue;
        // Set before the list is checked, so a repeated reply or one beyond the limit counts as
        // well.
        ls.DiscoveryReplied = true;
        // One entry a unit: a unit that replies again keeps its first entry.
        const bool listed = std::any_of(ls.DiscoveredUnits.cbegin(), ls.DiscoveredUnits.cend(),
                                        [&unit](const DiscoveredUnit& u) { return u.Address == unit->Address; });
        if (!listed && ls.DiscoveredUnits.size() < DiscoveryMaxUnits)
            ls.DiscoveredUnits.append(*unit);
    }
}

// Leaves DiscoveredUnits untouched, so the results can still be read after closing.
void CloseDiscovery(AppContext& ctx) {
    Discovery(ctx).Winsock2.close();
}

} // namespace tervo
