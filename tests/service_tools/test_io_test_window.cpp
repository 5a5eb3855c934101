// The input/output test window against the simulated analyser: what a test writes, the status frame
// of every tick, the countdown and the end of a test, the LEDs, and a lost unit.
#include "RoundTrip.h"
#include "ServiceToolsFixture.h"
#include "SimUnits.h"
#include "link/Commands.h"
#include "service_tools/frmServiceStatus.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

class IoTestWindowTest : public ServiceToolsTest {
protected:
    // A central unit at the device whose status has line 0 on, line 1 off, line 7 clear and the valve
    // open.
    frmServiceStatus* open(int device) {
        UnitScenario units(sim);
        units.centralUnit(device);
        sim.configure([device](SimModel& m) { m.unit(device, 0).status = {0b10, 0, 0, 0b00000001}; });
        linkUnit(device, 224);
        window = new frmServiceStatus(ctx);
        window->Timer1.stop();
        return window;
    }
    void TearDown() override {
        delete window.data();
        ServiceToolsTest::TearDown();
    }
    QPointer<frmServiceStatus> window;
};

TEST_F(IoTestWindowTest, ALineTestWritesItsValueAndCountsDownToTheEighthTick) {
    frmServiceStatus* w = open(0);
    EXPECT_TRUE(w->LedShowsOn(w->imgLed[0]));
    EXPECT_FALSE(w->LedShowsOn(w->imgLed[1]));
    EXPECT_TRUE(w->LedShowsOn(w->imgLed[7])) << "line 7 shows on while its bit is clear";
    EXPECT_TRUE(w->LedShowsOn(w->imgBlowBackLed));
    // The pictures come from the program's folder, as the program finds it.
    for (const QLabel* led : {w->imgLed[0], w->imgLed[1], w->imgBlowBackLed})
        EXPECT_FALSE(led->pixmap().isNull()) << led->objectName().toStdString() << " shows no LED picture";
    EXPECT_FALSE(w->Command2[2]->isVisibleTo(w));
    w->show();
    EXPECT_TRUE(w->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-io-test.png")));

    sim.clearFrames();
    w->Command2_Click(1);
    EXPECT_EQ(framesOf(CommandCode::WriteByte), std::vector<QByteArray>{Bytes({16, 0, 15, 0, 3, 136, 0, 0})});
    EXPECT_TRUE(w->TestRunning());
    EXPECT_FALSE(w->Command2[0]->isEnabled());
    EXPECT_FALSE(w->btnBlowBackTest->isEnabled());
    w->Timer1.stop();

    const QString time = ctx.text(QStringLiteral("frmServStat_012"));
    for (int tick = 1; tick <= 8; ++tick) {
        sim.clearFrames();
        w->Timer1_Timer();
        EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>{Bytes({9, 0, 1, 0, 0, 0, 0, 0})}) << "tick " << tick;
        EXPECT_EQ(w->Label2->text(), time + u' ' + QString::number(8 - tick) + u's');
        EXPECT_EQ(w->TestRunning(), tick < 8) << "tick " << tick;
        EXPECT_EQ(w->Command2[0]->isEnabled(), tick == 8) << "tick " << tick;
    }
    EXPECT_TRUE(w->btnBlowBackTest->isEnabled());
}

TEST_F(IoTestWindowTest, LineZeroOnAndTheValveTestWriteTheirValues) {
    frmServiceStatus* w = open(0);
    sim.clearFrames();
    w->Command2_Click(0);
    w->Timer1.stop();
    for (int tick = 0; tick < 8; ++tick)
        w->Timer1_Timer();
    w->btnBlowBackTest_Click();
    w->Timer1.stop();
    EXPECT_EQ(framesOf(CommandCode::WriteByte),
              (std::vector<QByteArray>{Bytes({16, 0, 15, 0, 3, 8, 0, 0}), Bytes({16, 0, 33, 0, 0, 136, 0, 0})}));
}

// A test pressed while the status read of a tick waits for its answer is written right after that
// read, instead of being refused by the exchange under way.
TEST_F(IoTestWindowTest, ATestPressedWhileTheStatusReadWaitsIsWrittenAfterIt) {
    frmServiceStatus* w = open(0);
    sim.clearFrames();
    sim.injectFault({.kind = FaultKind::Late, .delayMs = UntilReleased});
    QObject poll;
    bool pressed = false;
    RunOnceWhen(
        &poll, [this] { return ls().ExchangeBusy; },
        [&] {
            w->Command2[1]->click();
            EXPECT_FALSE(w->TestRunning()) << "nothing starts inside the read";
            pressed = true;
            sim.releaseHeldAnswers();
        });
    ASSERT_TRUE(w->Timer1.readNow());
    ASSERT_TRUE(pressed);
    w->Timer1.stop();
    EXPECT_EQ(sim.frameBytes(),
              (std::vector<QByteArray>{Bytes({9, 0, 1, 0, 0, 0, 0, 0}), Bytes({16, 0, 15, 0, 3, 136, 0, 0})}));
    EXPECT_TRUE(w->TestRunning());
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
}

TEST_F(IoTestWindowTest, OnANetworkTheStatusGoesToTheDeviceUnderTest) {
    frmServiceStatus* w = open(3);
    sim.clearFrames();
    w->Timer1_Timer();
    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>{Bytes({9, 48, 1, 0, 0, 0, 0, 0})});
    EXPECT_TRUE(w->LedShowsOn(w->imgLed[0]));
}

// The window tests the device it was opened for, also after the main window turned to another device
// of the network: the status read goes there, and a line test switches the line from that device's
// state.
TEST_F(IoTestWindowTest, TheWindowStaysWithItsDeviceWhenTheMainWindowTurnsToAnother) {
    UnitScenario units(sim);
    units.centralUnit(5);
    sim.configure([](SimModel& m) { m.unit(5, 0).status = {0, 0, 0, 0b00000010}; }); // line 1 on
    frmServiceStatus* w = open(3);                                                   // line 1 off
    ls().DeviceNumber = 5;
    ls().CurrentAddress = 5 * 16;
    sim.clearFrames();
    w->Timer1_Timer();
    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>{Bytes({9, 48, 1, 0, 0, 0, 0, 0})});
    EXPECT_FALSE(w->LedShowsOn(w->imgLed[1]));
    sim.clearFrames();
    w->Command2_Click(1);
    w->Timer1.stop();
    EXPECT_EQ(framesOf(CommandCode::WriteByte), std::vector<QByteArray>{Bytes({16, 48, 15, 0, 3, 136, 0, 0})})
        << "line 1 of device 3 is off: its test switches it on";
}

// A test the unit did not take does not run: the window says the unit is lost and the buttons come
// back. (Losing the request or only the answer are the same to the window.)
TEST_F(IoTestWindowTest, ATestWriteWithoutAnswerRunsNoTest) {
    for (const Loss& loss : Losses) {
        SCOPED_TRACE(loss.what);
        frmServiceStatus* w = open(0);
        ctx.ui().clearShown();
        sim.addStandingFault({.kind = loss.at(0, 2).kind, .frames = 2, .command = CommandCode::WriteByte});
        w->btnBlowBackTest_Click();
        sim.clearFaults();
        w->Timer1.stop();
        EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("TxtLink_HalfWay"), QStringLiteral("TxtMsg_078")}));
        EXPECT_FALSE(w->TestRunning());
        EXPECT_TRUE(w->btnBlowBackTest->isEnabled());
        EXPECT_TRUE(w->Command2[0]->isEnabled());
        EXPECT_FALSE(w->Label2->isVisibleTo(w));
        delete window.data();
    }
}

// Without an answer to the status read at opening the lines are not known: a line test, which
// switches a line from its state, waits for the first tick that reads them.
TEST_F(IoTestWindowTest, TheLineTestsWaitForTheLinesToBeRead) {
    UnitScenario units(sim);
    units.centralUnit(0);
    linkUnit(0, 224);
    sim.addStandingFault({.kind = FaultKind::Silence, .frames = 2, .command = CommandCode::Identify});
    window = new frmServiceStatus(ctx);
    window->Timer1.stop();
    sim.clearFaults();
    EXPECT_FALSE(window->Command2[0]->isEnabled());
    EXPECT_TRUE(window->btnBlowBackTest->isEnabled());
    window->Timer1_Timer();
    EXPECT_TRUE(window->Command2[0]->isEnabled());
}

TEST_F(IoTestWindowTest, ALostUnitClosesTheWindowWithAMessage) {
    frmServiceStatus* w = open(0);
    w->show();
    sim.stopAnswering();
    w->Timer1_Timer();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_078")});
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_TRUE(window.isNull() || !window->Timer1.running());
}

} // namespace
