// LAN discovery: the reply format, the discovery run of the settings window against a simulated
// responder on 127.0.0.1, and connecting over TCP to the unit the user picked.
#include "SettingsFixture.h"
#include "SimDiscovery.h"
#include "link/Connect.h"
#include "link/LanDiscovery.h"

#include <QGroupBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUdpSocket>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tervo;
using namespace tervo::test;
using sim::DiscoveryReply;
using sim::DiscoveryReplyKind;

namespace {

struct ReplyCase {
    const char* name;
    QByteArray datagram;
    bool isReply;
    const char* serial;
    const char* address;
};
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class DiscoveryReplyFormat : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(DiscoveryReplyFormat, NamesTheUnitOnlyForATenByteReply) {
    const ReplyCase& c = GetParam();
    const auto unit = ParseDiscoveryReply(c.datagram);
    ASSERT_EQ(unit.has_value(), c.isReply);
    if (unit) {
        EXPECT_EQ(unit->Serial, QString::fromLatin1(c.serial));
        EXPECT_EQ(unit->Address, QString::fromLatin1(c.address));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, DiscoveryReplyFormat,
    ::testing::Values(
        ReplyCase{"Reply", Bytes({0x55, 0xAA, 0x39, 0x30, 0x00, 0x00, 192, 168, 1, 20}), true, "12345",
                  "192.168.1.20"},
        ReplyCase{"SerialWithTopBitSet", Bytes({0x55, 0xAA, 0xFF, 0xFF, 0xFF, 0xFF, 10, 0, 0, 255}), true,
                  "4294967295", "10.0.0.255"},
        ReplyCase{"BytesAfterTheTenthIgnored", Bytes({0x55, 0xAA, 1, 0, 0, 0, 127, 0, 0, 1, 99}), true, "1",
                  "127.0.0.1"},
        ReplyCase{"NineBytes", Bytes({0x55, 0xAA, 0x39, 0x30, 0x00, 0x00, 192, 168, 1}), false, "", ""},
        ReplyCase{"OtherStart", Bytes({0xAA, 0x55, 0x39, 0x30, 0x00, 0x00, 192, 168, 1, 20}), false, "", ""},
        ReplyCase{"Empty", QByteArray(), false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings window's discovery against the responder, with a countdown of short ticks, and the
// LAN unit reached over TCP by OK afterwards.
class LanDiscoveryTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        DiscoverySettings& d = ctx.get<DiscoverySettings>();
        d.loaded = true;
        d.BroadcastAddress = QStringLiteral("127.0.0.1");
        d.LocalPort = 0;
        d.RemotePort = responder.listen(0);
        // The countdown's ticks are given by the test once the replies are in (discover).
        d.CountdownTickMs = AnswerWaitMs;
        ctx.get<TcpConnectSettings>().RemotePort = sim.listenTcp();
        units.centralUnit(0);
    }

    // Chooses the LAN and runs a discovery. Once the responder has had the request and the program
    // the replies (so many units, whether any counted as a reply, and the last datagram sent when there
    // is one), the countdown ticks to its end.
    void discover(frmSettings* w, qsizetype units, bool replied, const QByteArray& lastDatagram = {}) {
        w->Option1[1]->click();
        ASSERT_TRUE(w->Frame2->isVisibleTo(w));
        ASSERT_TRUE(w->btnDiscover->isEnabled());
        const size_t asked = responder.requests().size();
        w->btnDiscover->click();
        EXPECT_FALSE(w->btnDiscover->isEnabled());
        ASSERT_TRUE(responder.waitForRequests(asked + 1, AnswerWaitMs));
        ASSERT_TRUE(waitFor([&] {
            return ls().DiscoveredUnits.size() == units && ls().DiscoveryReplied == replied &&
                   (lastDatagram.isEmpty() || ls().SocketData == lastDatagram);
        }));
        while (w->discoveryCountdown() > 0)
            w->Timer1_Timer();
        EXPECT_TRUE(w->btnDiscover->isEnabled());
    }

    QStringList listed(const frmSettings* w) {
        QStringList texts;
        for (int i = 0; i < w->lstKolva->count(); ++i)
            texts << w->lstKolva->item(i)->text();
        return texts;
    }

    sim::DiscoveryResponder responder;
};

struct DiscoveryCase {
    const char* name;
    std::vector<DiscoveryReply> replies;
    QStringList listed;
    bool found;
    const char* serialAfterOk; // the LAN unit's serial number once OK connected
};
void PrintTo(const DiscoveryCase& c, std::ostream* os) {
    *os << c.name;
}

class DiscoveryRun : public LanDiscoveryTest, public ::testing::WithParamInterface<DiscoveryCase> {};

TEST_P(DiscoveryRun, ListsTheRepliesThenOkConnectsOverTcp) {
    const DiscoveryCase& c = GetParam();
    responder.setReplies(c.replies);
    // The unit connected last time.
    ls().LanDeviceAddress = QStringLiteral("127.0.0.1");
    ls().LanDeviceSerial = QStringLiteral("previous");
    ls().LinkFailed = false;
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);

    discover(w, c.listed.size(), c.found,
             c.replies.empty() ? QByteArray() : sim::DiscoveryReplyBytes(c.replies.back()));

    EXPECT_EQ(responder.requests(), std::vector<QByteArray>{QByteArray("0123456789")});
    EXPECT_EQ(listed(w), c.listed);
    EXPECT_EQ(w->lstKolva->currentRow(), c.listed.isEmpty() ? -1 : 0);
    EXPECT_TRUE(ls().DiscoveryReplied == c.found);
    EXPECT_EQ(ls().DiscoveryFoundUnits, c.found);
    EXPECT_EQ(ls().LinkFailed, !c.found);
    EXPECT_EQ(w->ProgressBar1->value(), 5);
    EXPECT_EQ(w->discoveryCountdown(), 0);
    // The socket stays bound after replies and is closed after silence.
    EXPECT_EQ(Discovery(ctx).Winsock2.state() == QAbstractSocket::BoundState, c.found);

    w->Command1->click();

    EXPECT_TRUE(ls().TcpMode);
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().LanDeviceAddress, "127.0.0.1");
    EXPECT_EQ(ls().LanDeviceSerial, QString::fromLatin1(c.serialAfterOk));
    EXPECT_EQ(ls().UnitTable[0][0][0], 224);
    const auto frames = sim.frames();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                            [](const sim::RecordedFrame& f) { return f.channel == sim::Channel::Tcp; }));
    EXPECT_TRUE(w->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DiscoveryRun,
    ::testing::Values(
        DiscoveryCase{"OneUnit",
                      {{12345, {127, 0, 0, 1}, DiscoveryReplyKind::Unit}},
                      {"12345 - 127.0.0.1"},
                      true,
                      "12345"},
        // A datagram that is not a reply is no reply: the discovery ends as after silence.
        DiscoveryCase{
            "ShortReplyIgnored", {{12345, {127, 0, 0, 1}, DiscoveryReplyKind::Short}}, {}, false, "previous"},
        DiscoveryCase{
            "ForeignDatagram", {{12345, {127, 0, 0, 1}, DiscoveryReplyKind::Foreign}}, {}, false, "previous"},
        DiscoveryCase{"NoReply", {}, {}, false, "previous"}),
    [](const auto& info) { return std::string(info.param.name); });

// Anyone on the network can send to the discovery port, which stays open after a discovery that got
// replies: the list keeps one entry per unit address, and no more units than any network of analysers
// holds, however many datagrams arrive.
class DiscoveryFlood : public LanDiscoveryTest {
protected:
    void SetUp() override {
        LanDiscoveryTest::SetUp();
        ASSERT_TRUE(StartDiscovery(ctx));
        port = Discovery(ctx).Winsock2.localPort();
        ASSERT_NE(port, 0);
    }

    // Sends the datagrams to the discovery socket in small batches, each once the program has taken
    // the one before (so the socket's queue never overflows and drops any).
    void send(const std::vector<QByteArray>& datagrams) {
        QUdpSocket sender;
        for (size_t i = 0; i < datagrams.size(); ++i) {
            ASSERT_EQ(sender.writeDatagram(datagrams[i], QHostAddress::LocalHost, port), datagrams[i].size());
            if (i % 32 == 31 || i + 1 == datagrams.size()) {
                ASSERT_TRUE(waitFor([&] { return ls().SocketData == datagrams[i]; }));
            }
        }
    }

    static QByteArray Reply(uint32_t serial, uint8_t c, uint8_t d) {
        return sim::DiscoveryReplyBytes({serial, {10, 0, c, d}, DiscoveryReplyKind::Unit});
    }

    quint16 port = 0;
};

TEST_F(DiscoveryFlood, AUnitThatRepliesAgainIsListedOnce) {
    std::vector<QByteArray> replies;
    for (uint32_t n = 0; n < 100; ++n)
        replies.push_back(Reply(1000 + n, 0, 1)); // one address, whatever serial it claims
    replies.push_back(Reply(7, 0, 2));
    send(replies);
    ASSERT_EQ(ls().DiscoveredUnits.size(), 2);
    EXPECT_EQ(ls().DiscoveredUnits[0].Address, "10.0.0.1");
    EXPECT_EQ(ls().DiscoveredUnits[0].Serial, "1000") << "the first reply of an address stays";
    EXPECT_EQ(ls().DiscoveredUnits[1].Address, "10.0.0.2");
}

TEST_F(DiscoveryFlood, TheListStopsAtItsLimit) {
    std::vector<QByteArray> replies;
    for (int n = 0; n < DiscoveryMaxUnits + 44; ++n)
        replies.push_back(Reply(uint32_t(n), uint8_t(n / 256), uint8_t(n % 256)));
    send(replies);
    ASSERT_EQ(ls().DiscoveredUnits.size(), DiscoveryMaxUnits);
    EXPECT_EQ(ls().DiscoveredUnits.back().Serial, QString::number(DiscoveryMaxUnits - 1))
        << "the units that replied first are kept";
}

TEST_F(DiscoveryFlood, OnlyAReplyCountsAsOne) {
    send({QByteArray(1, '\x55'), sim::DiscoveryReplyBytes({5, {10, 0, 0, 5}, DiscoveryReplyKind::Foreign})});
    EXPECT_FALSE(ls().DiscoveryReplied);
    EXPECT_TRUE(ls().DiscoveredUnits.isEmpty());
    send({Reply(5, 0, 5)});
    EXPECT_TRUE(ls().DiscoveryReplied);
}

// A queue of datagrams is read a batch at a time: the window thread's timers run between the batches,
// however long the queue.
TEST_F(DiscoveryFlood, TimersRunBetweenTheBatchesOfAQueue) {
    QUdpSocket& socket = Discovery(ctx).Winsock2;
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
    // Queued while the window thread does not look, so that the whole queue waits at once.
    QUdpSocket sender;
    for (int i = 0; i < 4 * DiscoveryBatch; ++i) {
        const QByteArray datagram = QByteArray("Q") + QByteArray::number(i);
        ASSERT_EQ(sender.writeDatagram(datagram, QHostAddress::LocalHost, port), datagram.size());
    }
    ASSERT_TRUE(socket.hasPendingDatagrams());
    int midway = 0; // ticks that came with datagrams taken and others still waiting
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!ls().SocketData.isEmpty() && socket.hasPendingDatagrams())
            ++midway;
    });
    tick.start();
    ASSERT_TRUE(waitFor([&] { return !ls().SocketData.isEmpty() && !socket.hasPendingDatagrams(); }));
    EXPECT_GT(midway, 0) << "the whole queue was read in one go";
}

// A flood that does not end holds no timer up: the discovery's countdown ends while it goes on.
TEST_F(LanDiscoveryTest, TheCountdownEndsUnderAFlood) {
    ctx.get<DiscoverySettings>().CountdownTickMs = 20;
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);
    w->Option1[1]->click();
    w->btnDiscover->click();
    ASSERT_GT(w->discoveryCountdown(), 0);
    const quint16 port = Discovery(ctx).Winsock2.localPort();
    ASSERT_NE(port, 0);
    std::atomic<bool> stop{false};
    std::atomic<bool> floodEnded{false};
    std::atomic<qint64> sent{0};
    // As many datagrams as the thread can send, until told to stop; a bound so large that it ends only
    // when the program could not end its countdown under the flood.
    std::thread flood([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const char junk[10] = {'f', 'l', 'o', 'o', 'd', 0, 0, 0, 0, 0};
        for (qint64 n = 0; n < 50'000'000 && !stop; ++n) {
            if (::sendto(fd, junk, sizeof junk, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) > 0)
                ++sent;
        }
        ::close(fd);
        floodEnded = true;
    });
    const bool ended = waitFor([&] { return w->discoveryCountdown() == 0; }, 10 * 60 * 1000);
    const bool floodWasOn = !floodEnded;
    const bool taken = ls().SocketData.startsWith("flood");
    stop = true;
    flood.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(floodWasOn) << "the countdown ended only once the flood had, after " << sent << " datagrams";
    EXPECT_TRUE(taken) << "the flood reached the program";
    EXPECT_TRUE(w->btnDiscover->isEnabled());
}

TEST_F(LanDiscoveryTest, OkConnectsToTheUnitTheUserPicked) {
    // Two units answer; the one listed first is not where the simulated unit listens.
    responder.setReplies(
        {{111, {127, 0, 0, 2}, DiscoveryReplyKind::Unit}, {777, {127, 0, 0, 1}, DiscoveryReplyKind::Unit}});
    ls().LanDeviceAddress.clear();
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);
    discover(w, 2, true);
    ASSERT_EQ(listed(w), (QStringList{"111 - 127.0.0.2", "777 - 127.0.0.1"}));
    EXPECT_EQ(w->lstKolva->currentRow(), 0);

    w->lstKolva->setCurrentRow(1);
    w->Command1->click();

    EXPECT_EQ(ls().LanDeviceAddress, "127.0.0.1");
    EXPECT_EQ(ls().LanDeviceSerial, "777");
    EXPECT_TRUE(ls().TcpMode);
    EXPECT_FALSE(ls().LinkFailed);

    // The next discovery preselects the unit in use.
    discover(w, 2, true);
    EXPECT_EQ(w->lstKolva->currentRow(), 1);
}

} // namespace
