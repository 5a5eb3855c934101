/*
 * Plays the units' side of the UDP discovery for tests. listen() opens the loopback socket and a
 * wake pipe, then starts a thread in run(), which records what arrives and answers matching
 * requests from the configured replies. The test's thread and that worker share the replies, the
 * recorded requests and the stop flag, all under mutex_. The destructor ends the worker through
 * the flag and the pipe before it closes the descriptors.
 */
#include "SimDiscovery.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tervo::sim {

namespace {

const QByteArray Request("0123456789");

void SimDiscoveryCloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

QByteArray DiscoveryReplyBytes(const DiscoveryReply& reply) {
    QByteArray b;
    const bool foreign = reply.kind == DiscoveryReplyKind::Foreign;
    b.append(static_cast<char>(foreign ? 0xAA : 0x55));
    b.append(static_cast<char>(foreign ? 0x55 : 0xAA));
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((reply.serial >> (8 * i)) & 0xFF));
    for (const uint8_t octet : reply.address)
        b.append(static_cast<char>(octet));
    // A Short reply keeps the two lead bytes and the four serial bytes and loses the whole
    // address.
    return reply.kind == DiscoveryReplyKind::Short ? b.left(6) : b;
}

DiscoveryResponder::~DiscoveryResponder() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // run() polls without a timeout, so this byte is what wakes it when no datagram comes. stop_
    // is set first, so the woken thread finds it true.
    if (wakeFds_[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const auto n = ::write(wakeFds_[1], &c, 1);
    }
    // The thread polls these descriptors, so it must have ended before they are closed.
    if (thread_.joinable())
        thread_.join();
    SimDiscoveryCloseFd(fd_);
    SimDiscoveryCloseFd(wakeFds_[0]);
    SimDiscoveryCloseFd(wakeFds_[1]);
}

quint16 DiscoveryResponder::listen(quint16 port) {
    if (fd_ >= 0)
        throw std::logic_error("the discovery responder listens already");
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot bind the discovery port on 127.0.0.1");
    // With port 0 the system picks the port at bind, so the address is read back to return the
    // real one.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    if (::pipe2(wakeFds_, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create the wake pipe");
    thread_ = std::thread([this] { run(); });
    return ntohs(addr.sin_port);
}

void DiscoveryResponder::setReplies(std::vector<DiscoveryReply> replies) {
    std::lock_guard lock(mutex_);
    replies_ = std::move(replies);
}

std::vector<QByteArray> DiscoveryResponder::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool DiscoveryResponder::waitForRequests(size_t n, int ms) {
    std::unique_lock lock(mutex_);
    // The count is tested before any waiting, so requests that came earlier count too; false means
    // that the time ran out.
    return received_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return requests_.size() >= n; });
}

void DiscoveryResponder::run() {
    char buffer[2048];
    for (;;) {
        pollfd fds[2] = {{wakeFds_[0], POLLIN, 0}, {fd_, POLLIN, 0}};
        ::poll(fds, 2, -1);
        std::lock_guard lock(mutex_);
        if (stop_)
            return;
        if (!(fds[1].revents & POLLIN))
            continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const auto n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0)
            continue;
        const QByteArray datagram(buffer, static_cast<qsizetype>(n));
        requests_.push_back(datagram);
        // The lock is held until the end of this pass, so a waiter woken here goes on only after
        // the replies below have been sent.
        received_.notify_all();
        if (datagram != Request)
            continue;
        for (const DiscoveryReply& reply : replies_) {
            const QByteArray bytes = DiscoveryReplyBytes(reply);
            ::sendto(fd_, bytes.constData(), static_cast<size_t>(bytes.size()), 0,
                     reinterpret_cast<const sockaddr*>(&from), len);
        }
    }
}

} // namespace tervo::sim
