// The exchange of the own protocol against the simulated analyser, over a pseudo-terminal and TCP.
#include "LinkFixture.h"
#include "core/CoreState.h"
#include "core/WindowRegistry.h"
#include "link/Connect.h"
#include "link/Exchange.h"
#include "link/LinkPorts.h"
#include "link/Modbus.h"
#include "link/ProtocolChoices.h"
#include "link/Transport.h"
#include "link/UnitContext.h"
#include "link/UnitRoute.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace tervo;
using namespace tervo::test;
using sim::Fault;
using sim::FaultKind;

namespace {

const QByteArray ReadFrame = Bytes({17, 0, 10, 0, 0, 0, 0, 0});
const QByteArray GoodAnswer = Bytes({17, 0, 1, 2, 3, 4, 0, 0});
const QByteArray NoAnswer = QByteArray(8, '\xFF');


class ExchangeTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        sim.configure([](sim::SimModel& m) {
            m.addUnit(0, 0);
            m.setCell(0, 0, 10, {1, 2, 3, 4});
            m.setCell(0, 0, 11, {5, 6, 7, 8});
        });
    }
    // The exchanges' outcomes are read from the link state by these tests.
    void readCell10(int attempts = 0) { static_cast<void>(SendFrame(ctx, 0, 17, {10, 0, 0}, {.attempts = attempts})); }
};

// What one serial exchange of a cell read ends with, for the answers a unit can give.
struct SerialCase {
    const char* name;
    std::vector<Fault> faults;
    int attempts;
    int framesSent;
    bool linkFailed;
    bool overrun;
    QByteArray answerBuffer;
    QByteArray answerBytes;
    QStringList logPrefixes; // each log entry, oldest first, starts with these
    int attemptMs = 0;       // the attempt time; 0: the fixture's
};

class SerialOutcome : public ExchangeTest, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(SerialOutcome, EndsAsTheRulesSay) {
    const SerialCase& c = GetParam();
    if (c.attemptMs > 0)
        timings().SerialAttemptMs = c.attemptMs;
    for (const Fault& f : c.faults)
        sim.injectFault(f);
    readCell10(c.attempts);

    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>(c.framesSent, ReadFrame));
    EXPECT_EQ(ls().LinkFailed, c.linkFailed);
    EXPECT_EQ(ls().AnswerOverrun, c.overrun);
    EXPECT_EQ(AnswerBufferBytes(ls()), c.answerBuffer);
    EXPECT_EQ(ls().AnswerBytes, c.answerBytes);
    EXPECT_FALSE(ls().ExchangeBusy);
    ASSERT_EQ(log().size(), c.logPrefixes.size()) << log().join("|").toStdString();
    for (int i = 0; i < log().size(); ++i)
        EXPECT_TRUE(log()[i].startsWith(c.logPrefixes[i])) << log()[i].toStdString();
}

const QByteArray WrongEcho = Bytes({18, 0, 1, 2, 3, 4, 0, 0});

INSTANTIATE_TEST_SUITE_P(
    Serial, SerialOutcome,
    ::testing::Values(SerialCase{"Answered",
                                 {},
                                 0,
                                 1,
                                 false,
                                 false,
                                 GoodAnswer,
                                 GoodAnswer,
                                 {"*TX(8) 11 00 0A", "*RX(8) 11 00 01"}},
                      SerialCase{"SilentUnitGetsTwoSends",
                                 {{FaultKind::Silence, 2}},
                                 0,
                                 2,
                                 true,
                                 false,
                                 NoAnswer,
                                 {},
                                 {"*TX(8)", "NO RESPONSE, retransmitting (1)...", " TX(8)",
                                  "NO RESPONSE, retransmitting (2)..."}},
                      SerialCase{"SilentOnFirstAttemptOnly",
                                 {{FaultKind::Silence, 1}},
                                 0,
                                 2,
                                 false,
                                 false,
                                 GoodAnswer,
                                 GoodAnswer,
                                 {"*TX(8)", "NO RESPONSE, retransmitting (1)...", " TX(8)", " RX(8)"}},
                      SerialCase{"WrongEchoOnEveryAttemptKeepsTheWrongAnswer",
                                 {{FaultKind::WrongEcho, 3}},
                                 3,
                                 3,
                                 true,
                                 false,
                                 WrongEcho,
                                 WrongEcho,
                                 {"*TX(8)", "NO RESPONSE, retransmitting (1)...", " TX(8)",
                                  "NO RESPONSE, retransmitting (2)...", "*TX(8)",
                                  "NO RESPONSE, retransmitting (3)..."}},
                      SerialCase{"WrongEchoThenRightAnswer",
                                 {{FaultKind::WrongEcho, 1}},
                                 0,
                                 2,
                                 false,
                                 false,
                                 GoodAnswer,
                                 GoodAnswer,
                                 {"*TX(8)", "NO RESPONSE, retransmitting (1)...", " TX(8)", " RX(8)"}},
                      SerialCase{"NineBytesForEightEndAtOnceAsOverrun",
                                 {{FaultKind::Surplus, 1, -1, 0, 1}},
                                 0,
                                 1,
                                 true,
                                 true,
                                 NoAnswer,
                                 {},
                                 {"*TX(8)"}},
                      SerialCase{"AnswerAfterTheWaitIsNoAnswer",
                                 {{FaultKind::Late, 1, -1, 0, 1, HeldUntilReleased}},
                                 1,
                                 1,
                                 true,
                                 false,
                                 NoAnswer,
                                 {},
                                 {"*TX(8)", "NO RESPONSE, retransmitting (1)..."},
                                 100},
                      SerialCase{"AnswerInTwoPiecesWithinTheWait",
                                 {{FaultKind::Split, 1, -1, 0, 3, 20}},
                                 0,
                                 1,
                                 false,
                                 false,
                                 GoodAnswer,
                                 GoodAnswer,
                                 {"*TX(8)", "*RX(8)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each attempt waits its whole time before the next send. The times are taken where the program logs
// its frames (a busy machine can only make them longer), from the send to the end of the wait.
TEST_F(ExchangeTest, EachSerialAttemptWaitsItsFixedTime) {
    timings().SerialAttemptMs = 100;
    timings().AnswerComing = nullptr;
    timeLogEntries();
    sim.injectFault({FaultKind::Silence, 2});

    readCell10();

    // TX, no response (1), TX, no response (2).
    ASSERT_EQ(logged.size(), 4u) << log().join("|").toStdString();
    EXPECT_GE(msBetween(0, 1), 100);
    EXPECT_GE(msBetween(0, 2), 100);
    EXPECT_GE(msBetween(2, 3), 100);
    ASSERT_TRUE(sim.waitForFrames(2, AnswerWaitMs));
    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>(2, ReadFrame));
}

TEST_F(ExchangeTest, LateBytesOfAnEarlierExchangeAreDroppedAndAnExactAnswerClearsTheOverrun) {
    sim.injectFault({FaultKind::Surplus, 1, -1, 0, 1});
    readCell10();
    ASSERT_TRUE(ls().AnswerOverrun);

    // The surplus byte waits in the input when the next exchange starts; that one's answer comes
    // after its wait and waits in the input when the third one starts.
    timings().SerialAttemptMs = 100;
    sim.injectFault({FaultKind::Late, 1, -1, 0, 1, HeldUntilReleased});
    const qint64 dropped = Ports(ctx).DroppedBytes;
    readCell10(1);
    ASSERT_TRUE(ls().LinkFailed);
    EXPECT_TRUE(ls().AnswerOverrun); // a time-out leaves it as it was
    sim.releaseHeldAnswers();
    // The late answer lands between the exchanges: kept in the input or dropped as it arrives.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Ports(ctx).MSComm1.inputCount() + Ports(ctx).DroppedBytes - dropped >= 8; }, AnswerWaitMs));

    timings().SerialAttemptMs = AnswerWaitMs;
    SendFrame(ctx, 0, 17, {11, 0, 0});
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_FALSE(ls().AnswerOverrun);
    EXPECT_EQ(AnswerBufferBytes(ls()), Bytes({17, 0, 5, 6, 7, 8, 0, 0}));
}

// Waits, without handling any event, until at least n bytes wait in the system's input queue of a
// device (not yet read by the program). False when they did not come within ms.
bool WaitInSystemQueue(int fd, int n, int ms) {
    QDeadlineTimer deadline(ms);
    for (;;) {
        int queued = 0;
        if (::ioctl(fd, FIONREAD, &queued) == 0 && queued >= n)
            return true;
        if (deadline.hasExpired())
            return false;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 1);
    }
}

// Bytes that a unit sends between two exchanges while the program handles no event (exchanges run
// back to back) wait in the system's input queue when the next exchange starts. They are dropped
// before its frame goes out and never read as the answer or part of it, in both protocols.
struct StrayCase {
    const char* name;
    bool modbus;
    int strayBytes; // for MODBUS as many as an answer: they would pass for one by their count
};
class StrayBytes : public ExchangeTest, public ::testing::WithParamInterface<StrayCase> {};

TEST_P(StrayBytes, WaitingInTheSystemQueueBeforeAnExchangeAreNotTakenAsItsAnswer) {
    const StrayCase& c = GetParam();
    sim.configure([](sim::SimModel& m) {
        m.modbus.present = true;
        m.modbus.address = 2;
    });
    if (c.modbus)
        ls().ComPortSettings = QString::fromLatin1(protocol::ModbusPortSettings);
    const QByteArray modbusAnswer = [] {
        QByteArray a = Bytes({2, 3, 2, 2, protocol::AddressCheckByte(2), 0, 0});
        const uint16_t crc = ModbusCrcExceptLastTwo(a);
        a[5] = static_cast<char>(crc & 0xFF);
        a[6] = static_cast<char>(crc >> 8);
        return a;
    }();
    const auto exchange = [&] {
        if (c.modbus)
            SendModbusFrame(ctx, 2, 3,
                            {protocol::ModbusAddressRegister >> 8, protocol::ModbusAddressRegister & 0xFF, 0, 1},
                            {.answerLength = 7});
        else
            readCell10(1);
    };
    exchange(); // opens the port
    ASSERT_FALSE(ls().LinkFailed);

    sim.setChatter(QByteArray(c.strayBytes, '\x55'), 1, sim::Channel::Serial, 1);
    ASSERT_TRUE(WaitInSystemQueue(Ports(ctx).MSComm1.port().handle(), c.strayBytes, AnswerWaitMs));
    ASSERT_EQ(Ports(ctx).MSComm1.inputCount(), 0) << "the program read the bytes before the exchange";

    // The answer comes only once the frame is in, so the stray bytes would arrive on their own first.
    sim.injectFault({FaultKind::Late, 1, -1, 0, 1, HeldUntilReleased});
    QObject owner;
    RunOnceWhen(&owner, [&] { return sim.frames().size() >= 2; }, [&] { sim.releaseHeldAnswers(); });
    exchange();
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_FALSE(ls().AnswerOverrun);
    EXPECT_EQ(ls().AnswerBytes, c.modbus ? modbusAnswer : GoodAnswer);
}

INSTANTIATE_TEST_SUITE_P(Link, StrayBytes,
                         ::testing::Values(StrayCase{"OwnProtocol", false, 1}, StrayCase{"Modbus", true, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangeTest, FrameShapesOnTheWire) {
    sim.configure([](sim::SimModel& m) { m.shortUnitPresent = true; });

    // A 5-byte frame: bytes 5 to 7 of the caller are not sent; a 5-byte answer.
    SendFrame(ctx, 0x20, 3, {7, 8, 9, 10, 11, 12}, {.answerLength = 5, .frameLength = 5});
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(AnswerBufferBytes(ls()), Bytes({3, 0x20, 7, 8, 9, 255, 255, 255}));

    // Command 12 with no length waits for 256 data bytes; AnswerBuffer is left alone.
    for (int i = 0; i < 64; ++i)
        sim.setCell(0, 0, 1000 + i, {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), uint8_t(i + 3)});
    SendFrame(ctx, 0, 12, {232, 3});
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(AnswerBufferBytes(ls()), NoAnswer);
    ASSERT_EQ(ls().AnswerBytes.size(), 256);
    EXPECT_EQ(uint8_t(ls().AnswerBytes.at(0)), 0);
    EXPECT_EQ(uint8_t(ls().AnswerBytes.at(255)), 63 + 3);

    EXPECT_EQ(sim.frameBytes(),
              (std::vector<QByteArray>{Bytes({3, 0x20, 7, 8, 9}), Bytes({12, 0, 232, 3, 0, 0, 0, 0})}));
}

TEST_F(ExchangeTest, TunnelledFrameCarriesTheInnerFrameAndGivesTheInnerAnswer) {
    sim.configure([](sim::SimModel& m) {
        m.displayModulePresent = true;
        m.shortUnitPresent = true;
    });
    SendFrame(ctx, 0x30, 6, {1, 2, 3, 4, 5, 6}, {.answerLength = 5, .frameLength = 5, .tunnel = true});
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>{Bytes({14, 9, 0, 6, 0x30, 1, 2, 3})});
    EXPECT_EQ(AnswerBufferBytes(ls()), Bytes({6, 0x30, 1, 2, 3, 255, 255, 255}));
    EXPECT_EQ(ls().AnswerBytes, Bytes({6, 0x30, 1, 2, 3}));
    EXPECT_EQ(sim.inspect([](sim::SimModel& m) { return m.shortFrames; }),
              std::vector<QByteArray>{Bytes({6, 0x30, 1, 2, 3})});
}

TEST_F(ExchangeTest, TunnelWaitsLongerThanAnOrdinaryAttempt) {
    sim.configure([](sim::SimModel& m) {
        m.displayModulePresent = true;
        m.shortUnitPresent = true;
    });
    // The first answer comes after its ordinary attempt; the second 300 ms late, within the
    // tunnelled wait.
    timings().SerialAttemptMs = 100;
    timings().TunnelMs = AnswerWaitMs;
    sim.injectFault({FaultKind::Late, 1, -1, 0, 1, HeldUntilReleased});
    sim.injectFault({FaultKind::Late, 1, -1, 0, 1, 300});
    const qint64 dropped = Ports(ctx).DroppedBytes;
    SendFrame(ctx, 0x30, 6, {1, 2, 3}, {.attempts = 1, .answerLength = 5, .frameLength = 5});
    EXPECT_TRUE(ls().LinkFailed);
    sim.releaseHeldAnswers();
    // The late answer lands before the next exchange starts (and is dropped as it arrives).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Ports(ctx).MSComm1.inputCount() + Ports(ctx).DroppedBytes - dropped >= 5; }, AnswerWaitMs));
    SendFrame(ctx, 0x30, 6, {1, 2, 3}, {.attempts = 1, .answerLength = 5, .frameLength = 5, .tunnel = true});
    EXPECT_FALSE(ls().LinkFailed);
}

// The wrong-inner-echo box of a tunnelled exchange: only on the last attempt, in service mode, unless quiet.
struct TunnelBoxCase {
    bool serviceMode;
    bool quiet;
    bool box;
};
class TunnelEcho : public ExchangeTest, public ::testing::WithParamInterface<TunnelBoxCase> {};

TEST_P(TunnelEcho, WrongInnerEchoFailsEveryAttemptAndWarnsOnlyWhenAsked) {
    const TunnelBoxCase& c = GetParam();
    sim.configure([](sim::SimModel& m) {
        m.displayModulePresent = true;
        m.shortUnitPresent = true;
    });
    ctx.get<CoreState>().ServiceMode = c.serviceMode;
    sim.injectFault({FaultKind::WrongEcho, 2, -1, 3});
    SendFrame(ctx, 0x30, 6, {1, 2, 3},
              {.quiet = c.quiet, .answerLength = 5, .frameLength = 5, .tunnel = true});
    EXPECT_TRUE(ls().LinkFailed);
    EXPECT_EQ(sim.frames().size(), 2u);
    EXPECT_EQ(ls().AnswerBuffer[0], 7);
    const QStringList expected =
        c.box ? QStringList{"Otrzymales zla odpowiedz - nie zgadza sie zwrotny kod rozkazu!"} : QStringList{};
    EXPECT_EQ(ctx.ui().shownKeys(), expected);
    if (c.box) {
        EXPECT_EQ(ctx.ui().shown().at(0).title, "Rozkaz");
        EXPECT_EQ(ctx.ui().shown().at(0).icon, MsgIcon::Warning);
    }
}

INSTANTIATE_TEST_SUITE_P(Tunnel, TunnelEcho,
                         ::testing::Values(TunnelBoxCase{true, false, true}, TunnelBoxCase{true, true, false},
                                           TunnelBoxCase{false, false, false}));

TEST_F(ExchangeTest, AnExchangeStartedDuringAnotherIsRefusedWithoutTouchingIt) {
    sim.injectFault({FaultKind::Late, 1, -1, 0, 1, HeldUntilReleased});
    QByteArray bufferSeenByNested;
    bool nestedFailed = false;
    bool modbusFailed = false;
    // Runs at the first event handled, which is in the wait for the answer.
    QTimer::singleShot(0, [&] {
        nestedFailed = !SendFrame(ctx, 0, 17, {11, 0, 0}).ok;
        bufferSeenByNested = AnswerBufferBytes(ls());
        SendModbusFrame(ctx, 1, 3, {0, 0, 0, 1}, {.answerLength = 7});
        modbusFailed = ls().LinkFailed;
        sim.releaseHeldAnswers(); // the outer exchange's answer comes after the nested attempts
    });
    // Nothing puts the link's flag back after the refused exchanges: the outer exchange's outcome is
    // its own (before, the refusal's flag made a good answer count as lost).
    const Answer outer = SendFrame(ctx, 0, 17, {10, 0, 0}, {.attempts = 1});

    EXPECT_TRUE(outer.ok);
    EXPECT_TRUE(nestedFailed);
    EXPECT_TRUE(modbusFailed);
    EXPECT_EQ(bufferSeenByNested, NoAnswer);
    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>{ReadFrame});
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(AnswerBufferBytes(ls()), GoodAnswer);
    EXPECT_FALSE(ls().ExchangeBusy);
}

// A unit's trouble is its own: an exchange one unit did not answer marks that unit failed for whoever
// talks to it, not a unit another window talks to; the link's own flag still tells the outcome of the
// last exchange. A link that is down as a whole (nothing answered yet, the line lost) fails every unit.
TEST_F(ExchangeTest, AnUnansweredExchangeFailsOnlyItsOwnUnit) {
    sim.configure([](sim::SimModel& m) {
        for (const int device : {1, 2}) {
            m.addUnit(device, 0);
            m.setCell(device, 0, 10, {1, 2, 3, 4});
        }
    });
    UnitContext first(ctx, UnitAt(1, 0));
    UnitContext second(ctx, UnitAt(2, 0));
    const auto read = [](AppContext& at) { return SendFrame(at, UnitAddress(at), 17, {10, 0, 0}).ok; };
    const auto failed = [&] { return std::pair(UnitLinkFailed(first), UnitLinkFailed(second)); };
    EXPECT_EQ(failed(), std::pair(true, true)) << "no connection yet";
    ASSERT_TRUE(read(first));
    EXPECT_EQ(failed(), std::pair(false, false));

    sim.addStandingFault({.kind = FaultKind::Silence, .frames = -1, .device = 2});
    EXPECT_FALSE(read(second));
    EXPECT_TRUE(LinkMarkedFailed(ctx));
    EXPECT_EQ(failed(), std::pair(false, true));
    ASSERT_TRUE(read(first));
    EXPECT_FALSE(LinkMarkedFailed(ctx));
    EXPECT_EQ(failed(), std::pair(false, true)) << "device 2 has not answered since";
    sim.clearFaults();
    ASSERT_TRUE(read(second));
    EXPECT_EQ(failed(), std::pair(false, false));

    ls().ConnectInProgress = true; // keeps a reconnect out of this test
    sim.unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ls().LinkFailed; }, AnswerWaitMs));
    EXPECT_EQ(failed(), std::pair(true, true)) << "the line is lost";
}

TEST_F(ExchangeTest, PulledAdapterClosesThePortAndIsReportedOnce) {
    ls().ConnectInProgress = true; // keeps the reconnect that follows the report out of this test
    readCell10();
    ASSERT_FALSE(ls().LinkFailed);
    sim.injectFault({FaultKind::Unplug});
    // The break ends the wait: the attempt lasts an hour, far beyond the test's time-out, so only the
    // break can end it.
    timings().SerialAttemptMs = 3600 * 1000;
    timings().AnswerComing = nullptr;
    readCell10();
    EXPECT_TRUE(ls().LinkFailed);
    EXPECT_FALSE(ls().ExchangeBusy);
    EXPECT_FALSE(Ports(ctx).MSComm1.isOpen());
    ASSERT_EQ(ctx.ui().shownKeys(), QStringList{"TxtPort_Lost"});
    const ShownMessage& box = ctx.ui().shown().at(0);
    EXPECT_EQ(box.title, "Port " + ls().ComPortName);
    EXPECT_EQ(box.icon, MsgIcon::Critical);

    // The port cannot be opened again: later exchanges fail quietly.
    for (int i = 0; i < 3; ++i)
        readCell10();
    EXPECT_TRUE(ls().LinkFailed);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtPort_Lost"});
}

// A pulled USB cable is one box that says the port went away and how to connect again, not a port
// error followed by a second box from a reconnection that cannot work.
TEST_F(ExchangeTest, PulledAdapterIsOneBoxThatNamesTheWayBack) {
    ctx.dict().insert(QStringLiteral("TxtPort_Lost"), QStringLiteral("Port %1 gone, press F8"));
    readCell10();
    ASSERT_FALSE(ls().LinkFailed);
    sim.injectFault({FaultKind::Unplug});
    timings().SerialAttemptMs = AnswerWaitMs;
    timings().AnswerComing = nullptr;
    readCell10();
    EXPECT_TRUE(ls().LinkFailed);
    ASSERT_EQ(ctx.ui().shownKeys(), QStringList{"TxtPort_Lost"});
    EXPECT_EQ(ctx.ui().shown().at(0).text, "Port " + ls().ComPortName + " gone, press F8");
    EXPECT_FALSE(ls().ConnectInProgress);
}

TEST_F(ExchangeTest, LinkPulledWhileIdleIsReportedByTheNextExchange) {
    ls().ConnectInProgress = true;
    readCell10();
    sim.unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ls().LinkFailed; }, AnswerWaitMs));
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
    readCell10();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtPort_Lost"});
    readCell10();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtPort_Lost"});
}

TEST_F(ExchangeTest, WithoutAPortTheSettingsWindowOpensAndNothingIsSent) {
    ls().ComPortName.clear();
    readCell10();
    EXPECT_TRUE(ls().LinkFailed);
    EXPECT_EQ(ctx.windows().requested(), QStringList{"frmSettings"});
    EXPECT_TRUE(sim.frames().empty());
}

TEST_F(ExchangeTest, PortThatCannotBeOpenedFailsTheExchangeAndSaysWhy) {
    ls().ComPortName = "/dev/tervo-no-such-port";
    readCell10();
    EXPECT_TRUE(ls().LinkFailed);
    EXPECT_FALSE(ls().ExchangeBusy);
    EXPECT_FALSE(Ports(ctx).LastOpenError.isEmpty());
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

// Only a character device is opened as the port, and a name without a leading "/" is a name under
// /dev, never a path from the working folder.
TEST_F(ExchangeTest, OnlyADeviceIsOpenedAsThePort) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The kernel tells every open of the file, also one that the port setup gives up on later.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(dir.filePath("plain")).constData(), IN_OPEN), 0);
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const QString& name : {dir.filePath("plain"), QStringLiteral("./plain"), QStringLiteral("plain")}) {
        ls().ComPortName = name;
        readCell10();
        EXPECT_FALSE(Ports(ctx).MSComm1.isOpen()) << name.toStdString();
        EXPECT_TRUE(ls().LinkFailed);
        char events[4096];
        EXPECT_LT(::read(watch, events, sizeof events), 0) << name.toStdString() << " was opened";
    }
    QDir::setCurrent(started);
    ::close(watch);
    EXPECT_TRUE(sim.frames().empty());
}

TEST_F(ExchangeTest, PortIsOpenedWithTheSettingsText) {
    struct Case {
        const char* settings;
        QSerialPort::Parity parity;
        QSerialPort::DataBits bits;
        const char* onTheLine; // a pseudo-terminal shows speed and stop bits only
    };
    const QSerialPort& port = Ports(ctx).MSComm1.port();
    for (const Case& c : {Case{"9600,E,8,1", QSerialPort::EvenParity, QSerialPort::Data8, "9600,N,8,1"},
                          Case{"19200,o,7,2", QSerialPort::OddParity, QSerialPort::Data7, "19200,N,8,2"},
                          Case{"38400,N,8,1", QSerialPort::NoParity, QSerialPort::Data8, "38400,N,8,1"}}) {
        ls().ComPortSettings = c.settings;
        ASSERT_TRUE(EnsurePortOpen(ctx, true)) << c.settings;
        EXPECT_EQ(port.parity(), c.parity);
        EXPECT_EQ(port.dataBits(), c.bits);
        EXPECT_EQ(sim.lineSettings(), c.onTheLine);
    }
}

TEST(SerialSettingsText, ReadsEveryFieldAndRefusesOtherForms) {
    const auto s = ParseSerialSettings("9600,e,7,1.5");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->baudRate, 9600);
    EXPECT_EQ(s->parity, QSerialPort::EvenParity);
    EXPECT_EQ(s->dataBits, QSerialPort::Data7);
    EXPECT_EQ(s->stopBits, QSerialPort::OneAndHalfStop);
    for (const char* bad :
         {"", "115200", "115200,N,8", "abc,N,8,1", "9600,X,8,1", "9600,N,9,1", "9600,N,8,3"})
        EXPECT_FALSE(ParseSerialSettings(bad)) << bad;
}

// ---- TCP ----

struct TcpCase {
    const char* name;
    std::vector<Fault> faults;
    bool linkFailed;
    QByteArray answerBuffer;
    QByteArray answerBytes;
    int attemptMs = 0; // the attempt time; 0: the fixture's
};

class TcpOutcome : public ExchangeTest, public ::testing::WithParamInterface<TcpCase> {};

TEST_P(TcpOutcome, OneSendAndTheBytesOfEveryArrivalCount) {
    const TcpCase& c = GetParam();
    useTcp();
    if (c.attemptMs > 0)
        timings().TcpMs = c.attemptMs;
    for (const Fault& f : c.faults)
        sim.injectFault(f);
    readCell10(3);
    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>{ReadFrame});
    EXPECT_EQ(ls().LinkFailed, c.linkFailed);
    EXPECT_EQ(AnswerBufferBytes(ls()), c.answerBuffer);
    EXPECT_EQ(ls().AnswerBytes, c.answerBytes);
    EXPECT_FALSE(ls().ExchangeBusy);
    EXPECT_FALSE(ls().TcpSending);
}

INSTANTIATE_TEST_SUITE_P(
    Tcp, TcpOutcome,
    ::testing::Values(
        TcpCase{"Answered", {}, false, GoodAnswer, GoodAnswer},
        TcpCase{
            "SplitArrivalsAreJoined", {{FaultKind::Split, 1, -1, 0, 3, 30}}, false, GoodAnswer, GoodAnswer},
        TcpCase{"LongerArrivalFillsTheBufferFromItsFirstBytes",
                {{FaultKind::Surplus, 1, -1, 0, 4}},
                false,
                GoodAnswer,
                GoodAnswer + QByteArray(4, '\0')},
        TcpCase{"NoEchoTest", {{FaultKind::WrongEcho, 1}}, false, WrongEcho, WrongEcho},
        TcpCase{"Silence", {{FaultKind::Silence, 1}}, true, NoAnswer, {}},
        TcpCase{"RestComesTooLate", {{FaultKind::Split, 1, -1, 0, 3, 500}}, true, NoAnswer, {}, 300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangeTest, TcpArrivalsAreLoggedAndKeptInSocketData) {
    useTcp();
    // The rest of the answer is held back until the program has taken its first three bytes.
    sim.injectFault({FaultKind::Split, 1, -1, 0, 3, AnswerWaitMs});
    QObject::connect(&ctx.get<FrameLog>(), &FrameLog::entryAdded, &logReceiver, [this](const QString& entry) {
        if (entry.startsWith("TCP arrived"))
            sim.releaseHeldAnswers();
    });
    readCell10();
    EXPECT_TRUE(ls().TcpDataArrived);
    EXPECT_EQ(ls().SocketData, GoodAnswer.mid(3));
    EXPECT_EQ(log(),
              (QStringList{"*TX(8) 11 00 0A 00 00 00 00 00 \r\n", "TCP arrived: 11; 3\r\n",
                           "TCP arrived: 2; 5\r\n", "\r\nTCP/IP: *RX(8)  11 00 01 02 03 04 00 00\r\n"}));
}

// A line that chatters while no exchange runs: the bytes are dropped as they come and counted, on
// the serial port and over TCP alike; the next exchange still gets its answer. The chatter is less
// than a pseudo-terminal holds, so no byte is lost on the way however slowly the program reads.
TEST_F(ExchangeTest, BytesOutsideAnExchangeAreDroppedAsTheyArrive) {
    constexpr int Chunk = 64, Times = 20;
    for (const bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "TCP" : "serial");
        if (tcp)
            useTcp();
        readCell10(); // opens the port
        ASSERT_FALSE(ls().LinkFailed);
        Transport& line = tcp ? static_cast<Transport&>(Ports(ctx).Winsock1) : Ports(ctx).MSComm1;
        const qint64 before = Ports(ctx).DroppedBytes;
        const qint64 sentBefore = sim.chatterBytesSent();
        sim.setChatter(QByteArray(Chunk, '\x55'), 2, tcp ? sim::Channel::Tcp : sim::Channel::Serial, Times);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return sim.chatterBytesSent() - sentBefore == Chunk * Times &&
                       Ports(ctx).DroppedBytes - before == Chunk * Times;
            },
            AnswerWaitMs))
            << "sent " << sim.chatterBytesSent() - sentBefore << ", dropped " << Ports(ctx).DroppedBytes - before;
        EXPECT_EQ(line.inputCount(), 0);
        EXPECT_TRUE(log().join(QString()).contains("Dropped outside an exchange: "));

        readCell10();
        EXPECT_FALSE(ls().LinkFailed);
        EXPECT_EQ(AnswerBufferBytes(ls()), GoodAnswer);
    }
}

// The TCP bytes are read straight from the socket a block at a time: a burst of many blocks is taken
// whole, every byte counted once, and the connection stays usable.
TEST_F(ExchangeTest, ATcpBurstOfManyReadBlocksIsTakenWhole) {
    constexpr int Burst = 100 * 1024 + 7;
    useTcp();
    readCell10();
    ASSERT_FALSE(ls().LinkFailed);
    const qint64 before = Ports(ctx).DroppedBytes;
    const qint64 sentBefore = sim.chatterBytesSent();
    sim.setChatter(QByteArray(Burst, '\x55'), 2, sim::Channel::Tcp, 1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return sim.chatterBytesSent() - sentBefore == Burst && Ports(ctx).DroppedBytes - before == Burst; },
        AnswerWaitMs))
        << "sent " << sim.chatterBytesSent() - sentBefore << ", dropped " << Ports(ctx).DroppedBytes - before;
    EXPECT_EQ(Ports(ctx).Winsock1.inputCount(), 0);
    EXPECT_EQ(Ports(ctx).Winsock1.socket().bytesAvailable(), 0);

    readCell10();
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(AnswerBufferBytes(ls()), GoodAnswer);
    EXPECT_EQ(Ports(ctx).Winsock1.socket().state(), QAbstractSocket::ConnectedState);
}

// A peer that sends without pause (a unit gone wrong, anything listening at the unit's address): the
// connection reads a bounded amount in each pass of the event loop, so the window thread's timers
// run between the passes, and keeps at most TcpInputLimit bytes while nothing takes them. The flood
// is bounded only so that the test ends on a connection that reads it all in one go.
TEST(TcpFlood, EachPassReadsABoundedAmountAndTheInputStaysBounded) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    constexpr qint64 FloodBytes = qint64(256) << 20;
    std::atomic<bool> stop{false};
    std::atomic<bool> floodEnded{false};
    std::thread flood([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        const QByteArray block(256 * 1024, '\x55');
        for (qint64 sent = 0; peer >= 0 && sent < FloodBytes && !stop;) {
            const ssize_t n = ::send(peer, block.constData(), size_t(block.size()), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        if (peer >= 0)
            ::close(peer);
        floodEnded = true;
    });

    TcpTransport line;
    line.socket().connectToHost(QStringLiteral("127.0.0.1"), ntohs(address.sin_port));
    const bool connected = line.socket().waitForConnected(AnswerWaitMs);
    qint64 received = 0;
    qint64 largestPass = 0;
    qint64 mostHeld = 0;
    int ticks = 0;
    int passes = 0;
    int passesWithoutATick = 0; // passes that came right after the one before, no timer between
    int ticksAtLastPass = -1;
    QObject::connect(&line, &TcpTransport::chunkArrived, [&](const QByteArray& chunk) {
        ++passes;
        received += chunk.size();
        largestPass = std::max<qint64>(largestPass, chunk.size());
        mostHeld = std::max(mostHeld, line.inputCount());
        if (ticks == ticksAtLastPass)
            ++passesWithoutATick;
        ticksAtLastPass = ticks;
    });
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        mostHeld = std::max(mostHeld, line.inputCount());
    });
    tick.start();
    const bool read = connected && QTest::qWaitFor([&] { return passes >= 100 && received >= 8 * TcpInputLimit; },
                                                    10 * 60 * 1000);
    const bool floodWasOn = !floodEnded;
    stop = true;
    line.socket().abort();
    flood.join();
    ::close(listener);

    ASSERT_TRUE(connected);
    EXPECT_TRUE(read) << passes << " passes, " << received << " bytes";
    EXPECT_TRUE(floodWasOn) << "the flood was read only once it had ended";
    EXPECT_LE(largestPass, TcpReadPerPass);
    EXPECT_EQ(passesWithoutATick, 0) << "of " << passes << " passes";
    EXPECT_EQ(mostHeld, TcpInputLimit) << "the input held after " << received << " bytes";
}

TEST_F(ExchangeTest, TunnelOverTcpUnpacksTheInnerAnswer) {
    useTcp();
    sim.configure([](sim::SimModel& m) {
        m.displayModulePresent = true;
        m.shortUnitPresent = true;
    });
    SendFrame(ctx, 0x30, 6, {1, 2, 3}, {.answerLength = 5, .frameLength = 5, .tunnel = true});
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().AnswerBytes, Bytes({6, 0x30, 1, 2, 3}));
}

TEST_F(ExchangeTest, TcpUnitIsReachedWithoutASerialPort) {
    useTcp();
    ls().ComPortName.clear();
    readCell10();
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_TRUE(ctx.windows().requested().isEmpty());
}

// ---- Frame log ----

TEST_F(ExchangeTest, LogEntriesAreExactAndOnlyWrittenWhileTheMonitorIsOpen) {
    ctx.get<FrameLog>().FrameLogIdleTicks = 5;
    readCell10();
    sim.injectFault({FaultKind::Silence, 1});
    readCell10(1);
    EXPECT_EQ(log(),
              (QStringList{"*TX(8) 11 00 0A 00 00 00 00 00 \r\n\r\n", "*RX(8) 11 00 01 02 03 04 00 00 \r\n",
                           " TX(8) 11 00 0A 00 00 00 00 00 \r\n", "NO RESPONSE, retransmitting (1)...\r\n"}));

    ls().FrameLogOn = false;
    readCell10();
    EXPECT_EQ(log().size(), 4);
}

} // namespace

// "Release COM port" leaves the port to another program: a window's periodic reading afterwards fails
// quietly instead of taking the port back, and the next connection the user asks for opens it again.
TEST_F(ExchangeTest, AReleasedPortStaysFreeUntilTheNextConnection) {
    ls().ConnectInProgress = true;
    readCell10();
    ASSERT_TRUE(Ports(ctx).MSComm1.isOpen());
    ReleaseSerialPort(ctx);
    sim.clearFrames();
    for (int i = 0; i < 3; ++i)
        readCell10();
    EXPECT_FALSE(Ports(ctx).MSComm1.isOpen());
    EXPECT_TRUE(ls().LinkFailed);
    EXPECT_TRUE(sim.frames().empty());
    EXPECT_TRUE(ctx.ui().shown().isEmpty());

    ls().ConnectInProgress = false;
    NawiazKontakt(ctx);
    EXPECT_TRUE(Ports(ctx).MSComm1.isOpen());
    sim.clearFrames();
    readCell10();
    EXPECT_FALSE(sim.frames().empty()) << "the connection took the port back";
}

namespace {

// A line inside the process that answers each frame as it is sent, as the fuzz targets use it.
class AnsweringLine : public Transport {
public:
    std::function<QByteArray(const QByteArray&)> answer;
    std::vector<QByteArray> sent;

    bool isOpen() const override { return true; }
    qint64 inputCount() const override { return input_.size(); }
    QByteArray takeInput() override { return std::exchange(input_, {}); }
    void dropInput() override { input_.clear(); }
    bool send(const QByteArray& bytes) override {
        sent.push_back(bytes);
        countSent(bytes.size());
        input_.append(answer(bytes));
        return true;
    }

private:
    QByteArray input_;
};

} // namespace

// A line set in place of the port carries the exchanges of both protocols, with their echo and CRC
// tests and retries; the port itself is neither opened nor written.
TEST_F(ExchangeTest, ALineInPlaceOfThePortCarriesBothProtocolsAndThePortStaysShut) {
    AnsweringLine line;
    Ports(ctx).LineInPlaceOfPort = &line;
    const QByteArray modbusAnswer = [] {
        QByteArray a = Bytes({1, 3, 2, 0x12, 0x34, 0, 0});
        const uint16_t crc = ModbusCrcExceptLastTwo(a);
        a[5] = static_cast<char>(crc & 0xFF);
        a[6] = static_cast<char>(crc >> 8);
        return a;
    }();
    line.answer = [&](const QByteArray& frame) {
        if (frame.at(0) == 1)
            return modbusAnswer;
        return frame.at(2) == 10 ? GoodAnswer : Bytes({9, 0, 0, 0, 0, 0, 0, 0}); // cell 11: a wrong echo
    };

    readCell10();
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(AnswerBufferBytes(ls()), GoodAnswer);

    SendFrame(ctx, 0, 17, {11, 0, 0});
    EXPECT_TRUE(ls().LinkFailed);

    SendModbusFrame(ctx, 1, 3, {0, 5, 0, 1}, {.answerLength = 7});
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().AnswerBytes, modbusAnswer);

    ASSERT_EQ(line.sent.size(), 4u) << "one send, two for the wrong echo, one MODBUS";
    EXPECT_EQ(line.sent.at(0), ReadFrame);
    EXPECT_EQ(line.sent.at(1), line.sent.at(2));
    EXPECT_EQ(line.sent.at(3).left(6), Bytes({1, 3, 0, 5, 0, 1}));
    EXPECT_FALSE(ls().ExchangeBusy);
    EXPECT_FALSE(Ports(ctx).MSComm1.isOpen());
    EXPECT_TRUE(sim.frames().empty());
    Ports(ctx).LineInPlaceOfPort = nullptr;
}
