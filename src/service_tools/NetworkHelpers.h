#pragma once

// Network helpers for the display/communication module's bench: the directed broadcast address of
// the local subnet, from the system's IPv4 addresses and the link's local address.

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tervo {

class AppContext;

// One IPv4 address of the system with its subnet mask, bytes in the order they are written.
struct IpAddressRow {
    std::array<uint8_t, 4> address{};
    std::array<uint8_t, 4> mask{};
};

// The IPv4 addresses of every interface of the system, in the order the system gives them.
std::vector<IpAddressRow> loadInternetInterface();

// "192.168.10.7": the four bytes in decimal joined by ".".
QString FormatIpAddress(const std::array<uint8_t, 4>& bytes);

// The broadcast address for a local address: the first row with that address gives its mask; each
// part of the address stays where the mask part is 255 and becomes 255 elsewhere (the directed
// broadcast of the subnet for masks of whole bytes). "255.255.255.255" when no row has the address or
// the address is not four parts.
QString BroadcastAddress(const QString& localAddress, const std::vector<IpAddressRow>& rows);

// BroadcastAddress of the local address of the link's TCP socket among the system's addresses.
QString getSubNetMask(AppContext& ctx);

} // namespace tervo
