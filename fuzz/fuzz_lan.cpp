// LAN discovery replies of any content, as datagrams on the discovery socket: each datagram that
// starts with 0x55, 0xAA and has ten bytes adds exactly its unit, in arrival order, unless a unit of
// that address is listed already (a unit that replies twice keeps its first entry); any other adds
// nothing.
//
// Input: datagrams, each a length byte and that many bytes.
#include "FuzzSupport.h"

#include "core/AppContext.h"
#include "core/Ui.h"
#include "link/LanDiscovery.h"
#include "link/LinkState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUdpSocket>

#include <algorithm>
#include <vector>

using namespace tervo;

namespace {

// The reply that ends each input, from an address no earlier reply used: once its unit is listed,
// every datagram before it has arrived.
QByteArray EndMark(const QList<DiscoveredUnit>& listed) {
    QByteArray mark("\x55\xAA\xFF\xFF\xFF\xFF\x0A\x00\x00\x00", 10);
    for (int last = 0;; ++last) {
        mark[9] = char(last);
        const QString address = QStringLiteral("10.0.0.%1").arg(last);
        if (std::none_of(listed.cbegin(), listed.cend(), [&](const DiscoveredUnit& u) { return u.Address == address; }))
            return mark;
    }
}

struct Harness {
    AppContext ctx;
    QUdpSocket sender;
    quint16 port = 0;
    Harness() {
        ctx.ui().setScripted(true);
        DiscoverySettings& s = ctx.get<DiscoverySettings>();
        s.loaded = true;
        s.BroadcastAddress = QStringLiteral("127.0.0.1");
        s.LocalPort = 0;
        s.RemotePort = 9; // the request goes nowhere
        FUZZ_CHECK(StartDiscovery(ctx));
        port = Discovery(ctx).Winsock2.localPort();
        FUZZ_CHECK(port != 0);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::App();
    static Harness* d = new Harness;
    LinkState& ls = d->ctx.get<LinkState>();
    ls.DiscoveredUnits.clear();
    ls.DiscoveryReplied = false;

    std::vector<QByteArray> datagrams;
    for (size_t i = 0; i < size && datagrams.size() < 16;) {
        const size_t n = std::min<size_t>(data[i], size - i - 1);
        datagrams.emplace_back(reinterpret_cast<const char*>(data + i + 1), static_cast<qsizetype>(n));
        i += 1 + n;
    }

    QList<DiscoveredUnit> expected;
    const auto send = [&](const QByteArray& g) {
        FUZZ_CHECK(d->sender.writeDatagram(g, QHostAddress::LocalHost, d->port) == g.size());
        if (g.size() >= 10 && uint8_t(g[0]) == 0x55 && uint8_t(g[1]) == 0xAA) {
            const auto b = [&g](int i) { return uint8_t(g[i]); };
            const uint32_t serial = b(2) | b(3) << 8 | b(4) << 16 | uint32_t(b(5)) << 24;
            const QString address = QStringLiteral("%1.%2.%3.%4").arg(b(6)).arg(b(7)).arg(b(8)).arg(b(9));
            if (std::none_of(expected.cbegin(), expected.cend(), [&](const DiscoveredUnit& u) { return u.Address == address; }))
                expected.append({address, QString::number(serial)});
        }
    };
    for (const QByteArray& g : datagrams)
        send(g);
    send(EndMark(expected));

    QElapsedTimer t;
    t.start();
    while (ls.DiscoveredUnits.size() < expected.size() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    FUZZ_CHECK(ls.DiscoveryReplied);
    FUZZ_CHECK(ls.DiscoveredUnits.size() == expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        FUZZ_CHECK(ls.DiscoveredUnits[i].Address == expected[i].Address);
        FUZZ_CHECK(ls.DiscoveredUnits[i].Serial == expected[i].Serial);
    }
    return 0;
}
