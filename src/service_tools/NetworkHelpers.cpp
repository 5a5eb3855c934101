/*
 * Finds the broadcast address for the subnet of the link's TCP socket. getSubNetMask takes the
 * socket's local address as text, loadInternetInterface lists the system's IPv4 addresses afresh
 * for the call, and BroadcastAddress compares the two as text, so both sides must be in the same
 * dotted form.
 */
#include "service_tools/NetworkHelpers.h"

#include "link/LinkFacts.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QStringList>

namespace tervo {

namespace {

std::array<uint8_t, 4> Ipv4Bytes(const QHostAddress& address) {
    // The number comes in host order with the first written part in its top byte, hence the shifts
    // from 24 down.
    const quint32 v = address.toIPv4Address();
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

} // namespace

std::vector<IpAddressRow> loadInternetInterface() {
    std::vector<IpAddressRow> rows;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            rows.push_back({Ipv4Bytes(entry.ip()), Ipv4Bytes(entry.netmask())});
        }
    }
    return rows;
}

QString FormatIpAddress(const std::array<uint8_t, 4>& bytes) {
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

QString BroadcastAddress(const QString& localAddress, const std::vector<IpAddressRow>& rows) {
    const QString none = QStringLiteral("255.255.255.255");
    const QStringList address = localAddress.split(QLatin1Char('.'));
    if (address.size() != 4)
        return none;
    for (const IpAddressRow& row : rows) {
        if (FormatIpAddress(row.address) != localAddress)
            continue;
        const QStringList mask = FormatIpAddress(row.mask).split(QLatin1Char('.'));
        QStringList parts;
        for (int i = 0; i < 4; ++i)
            parts << (mask.at(i) == QLatin1String("255") ? address.at(i) : QStringLiteral("255"));
        return parts.join(QLatin1Char('.'));
    }
    return none;
}

QString getSubNetMask(AppContext& ctx) {
    const QHostAddress local = TcpLocalAddress(ctx);
    return BroadcastAddress(local.toString(), loadInternetInterface());
}

} // namespace tervo
