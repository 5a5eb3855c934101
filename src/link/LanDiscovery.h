#pragma once

#include "link/LinkState.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <optional>

namespace tervo {

class AppContext;

// The LAN discovery: a broadcast of the request "0123456789" to the units' discovery port, and the
// replies [0x55, 0xAA, serial number (32 bits, low byte first), IPv4 address (first octet first)].

inline constexpr char DiscoveryRequest[] = "0123456789";
inline constexpr int DiscoveryReplyLength = 10;
inline constexpr int DiscoveryCountdownSeconds = 5;
// The most units a discovery lists: far more than any network of analysers holds. The discovery port
// is open to anyone on the network, so what arrives there must not grow the list without end.
inline constexpr int DiscoveryMaxUnits = 256;
// The most datagrams read in one pass of the event loop: the rest wait for the next pass, so that a
// flood on the discovery port leaves the window thread its timers, clicks and paints in between.
inline constexpr int DiscoveryBatch = 32;

// Where the discovery is sent and received. Read once from the edition INI file, section
// "LanDiscovery" (keys "BroadcastAddress", "LocalPort", "RemotePort"); the defaults are the units'
// own. A test may fill the struct itself (set loaded) to use 127.0.0.1, ports of its own and a
// shorter countdown tick.
struct DiscoverySettings {
    bool loaded = false;
    QString BroadcastAddress = QStringLiteral("255.255.255.255");
    quint16 LocalPort = 11002; // 0: a port the system chooses
    quint16 RemotePort = 11003;
    int CountdownTickMs = 1000;
};
const DiscoverySettings& GetDiscoverySettings(AppContext& ctx);

// The unit a reply names, or nothing for a datagram that is not a reply (another start, fewer than
// 10 bytes). Bytes after the tenth are ignored.
std::optional<DiscoveredUnit> ParseDiscoveryReply(const QByteArray& datagram);

// The UDP socket of the discovery, `Winsock2`. Owned by the context; reach it through Discovery(ctx),
// which also connects its arrivals to Winsock2_DataArrival.
class LanDiscovery : public QObject {
    Q_OBJECT
public:
    QUdpSocket Winsock2;
    bool wired = false;
};
LanDiscovery& Discovery(AppContext& ctx);

// Opens the socket on the local port and sends the request: the replies that arrive from now on are
// collected into DiscoveredUnits (emptied here). False, with nothing sent, when a socket left open
// could not be closed (the user starts again).
bool StartDiscovery(AppContext& ctx);
// Reads the datagrams waiting on the socket, at most DiscoveryBatch of them (the socket announces the
// rest again on the next pass of the event loop): a reply sets DiscoveryReplied and adds its unit to
// DiscoveredUnits, unless a unit of that address is listed already or the list holds
// DiscoveryMaxUnits; any other datagram is ignored. SocketData holds the last datagram.
void Winsock2_DataArrival(AppContext& ctx);
// Closes the socket (it is bound to the local port until then).
void CloseDiscovery(AppContext& ctx);

} // namespace tervo
