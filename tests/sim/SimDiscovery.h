#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tervo::sim {

// What one simulated unit sends back to a discovery request.
enum class DiscoveryReplyKind {
    Unit,    // the reply [0x55, 0xAA, serial number low byte first, IPv4 address first octet first]
    Short,   // only the first six bytes of that reply
    Foreign, // ten bytes that do not start with 0x55, 0xAA (another device on the port)
};

struct DiscoveryReply {
    uint32_t serial = 0;
    std::array<uint8_t, 4> address{127, 0, 0, 1};
    DiscoveryReplyKind kind = DiscoveryReplyKind::Unit;
};

// The bytes of a reply.
QByteArray DiscoveryReplyBytes(const DiscoveryReply& reply);

// The units' side of the LAN discovery: a UDP socket on 127.0.0.1 that answers each datagram
// "0123456789" with one datagram per configured reply, sent to the request's sender. Answers from
// its own thread, like the simulated line.
class DiscoveryResponder {
public:
    DiscoveryResponder() = default;
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    // Binds 127.0.0.1 at the port (the units' discovery port unless given; 0: one the system
    // chooses) and returns the port.
    quint16 listen(quint16 port = 11003);
    void setReplies(std::vector<DiscoveryReply> replies);
    // The datagrams received so far.
    std::vector<QByteArray> requests();
    // Waits up to ms for at least n received datagrams.
    bool waitForRequests(size_t n, int ms);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable received_;
    std::vector<DiscoveryReply> replies_;
    std::vector<QByteArray> requests_;
    int fd_ = -1;
    int wakeFds_[2] = {-1, -1};
    bool stop_ = false;
    std::thread thread_;
};

} // namespace tervo::sim
