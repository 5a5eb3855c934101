// The frame monitor and the manual frame sender.
#include "LinkToolFixture.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/Waits.h"
#include "core/WindowKit.h"
#include "link/DebugFrames.h"
#include "link/Exchange.h"
#include "link/NetworkScan.h"
#include "link/frmDebugRX.h"
#include "link/frmDebugTX.h"
#include "link/frmProtocols.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tervo;
using namespace tervo::test;

namespace {

// This is a QString and not a bare literal, so a string literal next to it in a + expression joins
// into a QString.
const QString Crlf = QStringLiteral("\r\n");

class FrameMonitorTest : public LinkToolTest {
protected:
    void SetUp() override {
        LinkToolTest::SetUp();
        ls().FrameLogOn = false; // the monitor turns it on
    }

    // The monitor, with its idle count held still so that the entries do not depend on timing.
    frmDebugRX* openMonitor(int idleTicks = 0) {
        auto* w = load<frmDebugRX>("frmDebugRX");
        w->Timer1->stop();
        // A count of 0 means the next request gets no separator for idle time. A test passes
        // another count to see the separator appear.
        ctx.get<FrameLog>().FrameLogIdleTicks = idleTicks;
        return w;
    }
};

TEST_F(FrameMonitorTest, TimedOutExchangeIsLoggedNewestOnTop) {
    frmDebugRX* w = openMonitor();
    EXPECT_TRUE(ls().FrameLogOn);
    // The marker goes into the logged text, so the test starts from an empty one. The first entry
    // then begins with "*" and the repeated send with a space.
    ctx.get<FrameLog>().FrameLogMarker.clear();

    SendFrame(ctx, 0x50, 17, FrameData{5}); // nobody at device 5

    const QString tx = QStringLiteral("TX(8) 11 50 05 00 00 00 00 00 ") + Crlf;
    // Read this from the bottom up: the request, its time-out (1), the same request again, its
    // time-out (2). SendFrame therefore sends an unanswered frame twice.
    EXPECT_EQ(w->DebugText(0), "NO RESPONSE, retransmitting (2)..." + Crlf + " " + tx +
                                   "NO RESPONSE, retransmitting (1)..." + Crlf + "*" + tx);

    w->close();
    EXPECT_FALSE(ls().FrameLogOn);
}

TEST_F(FrameMonitorTest, ModbusScanEntriesInTheirFormat) {
    // Only address 6 exists on the simulated line. The scan from 5 to 6 therefore gives one
    // time-out and one answer, which covers both entry formats in a single run.
    units.modbusSensor(6);
    frmDebugRX* monitor = openMonitor();
    ctx.get<FrameLog>().FrameLogMarker = QStringLiteral(" ");
    auto* scan = load<frmProtocols>("frmProtocols");
    scan->Text1[0]->setText("5");
    scan->Text1[1]->setText("6");

    scan->Command4->click();

    const QString rule(37, QLatin1Char('='));
    const QString dots(30, QLatin1Char('.'));
    // The placeholders stand for the two CRC bytes that end each frame, computed below rather than
    // typed in. %1 brings its own trailing space, while %2 and %3 have theirs in the template. The
    // request 03 0B B8 00 01 reads one register at 0x0BB8 = 3000, and the answer carries two data
    // bytes, 06 F9.
    const QString expected =
        // newest first: the answer of address 6, its request, the time-out of address 5, its request
        " RX(7) 06 03 02 06 F9 " + QString() + "%1" + Crlf + dots + Crlf + " TX(8) 06 03 0B B8 00 01 %2 " +
        Crlf + rule + Crlf + "NO RESPONSE, retransmitting (1)..." + Crlf + "*TX(8) 05 03 0B B8 00 01 %3 " +
        Crlf + rule + Crlf;
    const QByteArray answer = Bytes({6, 3, 2, 6, 0xF9});
    const auto crcText = [](const QByteArray& b) {
        const uint16_t c = sim::SimModel::Crc16(b);
        // Modbus RTU sends the low byte of the CRC first, so the text shows it in that order.
        return QString::asprintf("%02X %02X", c & 0xFF, c >> 8);
    };
    EXPECT_EQ(monitor->DebugText(0),
              expected.arg(crcText(answer) + " ", crcText(Bytes({6, 3, 0x0B, 0xB8, 0, 1})),
                           crcText(Bytes({5, 3, 0x0B, 0xB8, 0, 1}))));
}

TEST_F(FrameMonitorTest, IdleLineGetsASeparatorBeforeTheNextRequest) {
    frmDebugRX* w = openMonitor(5);
    ctx.get<FrameLog>().FrameLogMarker.clear();
    units.standaloneUnit(3, 45, {3, 0x10, 0});

    SendFrame(ctx, 0x30, 17, FrameData{5});

    // The oldest entry stands last in the text. The second CRLF after it is the separator that the
    // idle count of 5 asked for, as a request logged at count 0 ends with one CRLF.
    EXPECT_TRUE(w->DebugText(0).endsWith("*TX(8) 11 30 05 00 00 00 00 00 " + Crlf + Crlf));
    EXPECT_TRUE(w->DebugText(0).startsWith("*RX(8) 11 30 "));
    // Logging the exchange starts the idle count again from 0.
    EXPECT_EQ(ctx.get<FrameLog>().FrameLogIdleTicks, 0);
    // The monitor's timer counts the idle time again, up to 1000.
    ctx.get<FrameLog>().FrameLogIdleTicks = 999;
    int ticks = 0;
    QObject::connect(w->Timer1, &QTimer::timeout, w, [&] { ++ticks; });
    w->Timer1->start();
    // Starting from 999, the first tick reaches 1000 and at least two more must leave it there, so
    // waiting for three ticks proves the limit and not just the counting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, AnswerWaitMs));
    EXPECT_EQ(ctx.get<FrameLog>().FrameLogIdleTicks, 1000);
}

TEST_F(FrameMonitorTest, LogKeepsTheNewestThousandLines) {
    frmDebugRX* w = openMonitor();
    FrameLog& log = ctx.get<FrameLog>();
    // Each entry is one line, so of 1200 entries the last 1000 stay: 1200 on top, down to 201 at
    // index 999.
    for (int i = 1; i <= 1200; ++i)
        log.add(QStringLiteral("entry %1").arg(i) + Crlf);

    const QStringList lines = w->DebugText(0).split(Crlf);
    ASSERT_EQ(lines.size(), 1001); // 1000 lines and the empty rest after the last CRLF
    EXPECT_EQ(lines.first(), "entry 1200");
    EXPECT_EQ(lines.at(999), "entry 201");
    EXPECT_EQ(w->txtDebug[0]->document()->blockCount(), 1001);
}

// Line n itself is not kept: n = 2 leaves one line, with its line feed. When the text has fewer
// than n - 1 line feeds, it comes back whole, even without a line end at its close.
TEST(KeepFirstLines, CutsAfterTheLineFeedBeforeTheNthLine) {
    const struct {
        const char* text;
        int n;
        const char* kept;
    } cases[] = {
        {"a\r\nb\r\nc\r\n", 2, "a\r\n"},
        {"a\r\nb\r\nc\r\n", 3, "a\r\nb\r\n"},
        {"a\r\nb\r\nc\r\n", 4, "a\r\nb\r\nc\r\n"},
        {"a\r\nb", 5, "a\r\nb"},
        {"", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KeepFirstLines(c.text, c.n), c.kept);
    }
}

TEST_F(FrameMonitorTest, OpensBelowTheMainWindowsToolbar) {
    // The toolbar's bottom must be set before the monitor opens, because the test reads the
    // position straight after loading.
    mainWindow.toolbarBottom = 120;
    frmDebugRX* w = openMonitor();
    EXPECT_EQ(w->y(), 120 + Twips(700));
}

TEST_F(FrameMonitorTest, SnapClearAndMore) {
    frmDebugRX* w = openMonitor();
    ctx.get<FrameLog>().add("one" + Crlf);
    const int narrow = w->width();

    // The two copies are taken at different moments: pane 2 before "two" is logged, pane 1 after
    // it. Different contents show that each button fills its own pane and that a copy does not
    // follow the log.
    w->Command3[1]->click();
    ctx.get<FrameLog>().add("two" + Crlf);
    w->Command3[0]->click();
    EXPECT_EQ(w->DebugText(1), "two" + Crlf + "one" + Crlf);
    EXPECT_EQ(w->DebugText(2), "one" + Crlf);
    // Clearing pane 0 must leave the copy in pane 1 as it was.
    w->Command1[0]->click();
    EXPECT_TRUE(w->DebugText(0).isEmpty());
    EXPECT_EQ(w->DebugText(1), "two" + Crlf + "one" + Crlf);

    // Wide, the copy frames show beside the log; narrow, they are hidden rather than cut off.
    w->Command2->click();
    EXPECT_EQ(w->Command2->text(), "<<Less");
    EXPECT_EQ(w->width(), Twips(13155));
    EXPECT_TRUE(w->Frame3->isVisibleTo(w));
    EXPECT_TRUE(CheckLayout(w).isEmpty());
    w->Command2->click();
    EXPECT_EQ(w->Command2->text(), "More>>");
    EXPECT_EQ(w->width(), narrow);
    EXPECT_FALSE(w->Frame2->isVisibleTo(w));
    EXPECT_TRUE(CheckLayout(w).isEmpty());
}

// ---- The manual frame sender ----

class FrameSenderTest : public LinkToolTest {
protected:
    void SetUp() override {
        LinkToolTest::SetUp();
        units.standaloneUnit(3, 45, {3, 0x10, 0});
        ls().DeviceNumber = 3;
        ls().NetworkMode = true;
        // Notes the busy flag at each menu update. The list shows whether the flag was already
        // set, or already cleared, when the menus were told to refresh.
        QObject::connect(&ctx.notifier(), &AppNotifier::UpdateMainMenus,
                         [this] { busyAtMenus << core().OperationBusy; });
    }
    frmDebugTX* open() { return load<frmDebugTX>("frmDebugTX"); }
    // Fills the boxes from byte 0 on, so the list must not be longer than the row of boxes. Boxes
    // past its end keep their text.
    void type(frmDebugTX* w, std::initializer_list<const char*> bytes) {
        int i = 0;
        for (const char* b : bytes)
            w->txtByte[i++]->setText(b);
    }
    QList<bool> busyAtMenus;
};

TEST_F(FrameSenderTest, HandTypedFrameReachesTheUnitAndTheAnswerIsDecoded) {
    sim.setCell(3, 0, 40, {0xFF, 0xFF, 0x7F, 0x80});
    frmDebugTX* w = open();
    // Opening proposes the identification query of the current device.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(w->txtByte[i]->text(), i == 0 ? "4" : i == 1 ? "48" : "0") << i;
    EXPECT_TRUE(w->chkRTS->isChecked());
    type(w, {"17", "48", "40", "0", "0", "0", "0", "0"});
    // Opening the window may have left entries of its own. Clearing both records here makes the
    // checks below count the click alone.
    busyAtMenus.clear();
    sim.clearFrames();

    w->Command1->click();

    // The typed bytes go out unchanged and once, as an answered frame is not repeated. Byte 48 is
    // 0x30, with device 3 in the high four bits.
    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>{Bytes({17, 48, 40, 0, 0, 0, 0, 0})});
    const QStringList hex{"11", "30", "FF", "FF", "7F", "80"};
    for (int i = 0; i < hex.size(); ++i) {
        EXPECT_EQ(w->Label6[i]->text(), hex[i]) << i;
        EXPECT_EQ(w->Label15[i]->text(), QString::number(hex[i].toInt(nullptr, 16))) << i;
    }
    // The first four answer bytes, FF FF 7F 80, are read with the lowest byte first: all four
    // unsigned, then the lower three signed, then the lower two signed.
    EXPECT_EQ(w->Label3->text(), "2155872255"); // 0x807FFFFF
    EXPECT_EQ(w->Label4->text(), "8388607");    // 0x7FFFFF
    EXPECT_EQ(w->Label5->text(), "-1");         // 0xFFFF
    // The menus are updated twice, first with the flag set and then with it cleared. Clearing it
    // only after the second update would leave the menus in their busy state.
    EXPECT_EQ(busyAtMenus, (QList<bool>{true, false}));
    EXPECT_FALSE(core().OperationBusy);
    EXPECT_TRUE(w->Command1->isEnabled());

    // No answer: every received label shows "-".
    w->txtByte[1]->setText("80");
    w->Command1->click();
    for (QLabel* l : {w->Label6[0], w->Label15[7], w->Label3, w->Label4, w->Label5})
        EXPECT_EQ(l->text(), "-");
}

// A hand-typed frame that gets no answer tried that frame only: the link stays as it was, so the
// status bar does not call the unit lost once the sender closes.
TEST_F(FrameSenderTest, FrameWithoutAnswerLeavesTheLinkAsItWas) {
    // The flag starts out false, so a send that marked the link as failed would show in the last
    // check.
    ls().LinkFailed = false;
    frmDebugTX* w = open();
    type(w, {"17", "80", "40", "0", "0", "0", "0", "0"}); // device 5: nobody there

    w->Command1->click();

    EXPECT_EQ(w->Label3->text(), "-");
    EXPECT_FALSE(ls().LinkFailed);
}

// Each width takes its sign from its own top bit. FF 7F FF FF gives 0x7FFF = 32767 in 16 bits, but
// 0xFF7FFF = -32769 in 24 bits. The fourth byte counts only in the 32-bit value: 00 00 80 FF is
// -8388608 in 24 bits, whatever the FF says.
TEST(AnswerNumbers, SignedReadings) {
    const struct {
        std::array<uint8_t, 4> b;
        uint32_t dword;
        int32_t int24;
        int16_t int16;
    } cases[] = {
        {{0x00, 0x80, 0x00, 0x00}, 0x8000, 0x8000, -32768},
        {{0xFF, 0xFF, 0x7F, 0x00}, 0x7FFFFF, 8388607, -1},
        {{0x00, 0x00, 0x80, 0xFF}, 0xFF800000u, -8388608, 0},
        {{0xFF, 0x7F, 0xFF, 0xFF}, 0xFFFF7FFFu, -32769, 32767},
    };
    for (const auto& c : cases) {
        const AnswerNumbers n = DecodeAnswerNumbers(c.b[0], c.b[1], c.b[2], c.b[3]);
        EXPECT_EQ(n.dword, c.dword);
        EXPECT_EQ(n.int24, c.int24);
        EXPECT_EQ(n.int16, c.int16);
    }
}

TEST_F(FrameSenderTest, InvalidBytesStopTheSend) {
    frmDebugTX* w = open();
    sim.clearFrames();
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"12.5", "Entered value must be an integer between 0 and 255"},
        {"256", "Entered value must be an integer between 0 and 255"},
        {"-1", "Entered value must be an integer between 0 and 255"},
        {"abc", "Entered value is not a valid number"},
        {"", "Entered value is not a valid number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Without this, messages of earlier cases would add up and the check for exactly one would
        // fail from the second case on.
        ctx.ui().clearShown();
        w->txtByte[6]->setText(c.typed);
        w->Command1->click();
        ASSERT_EQ(ctx.ui().shown().size(), 1);
        EXPECT_EQ(ctx.ui().shown()[0].text, c.message);
    }
    EXPECT_TRUE(sim.frameBytes().empty());
}

// The lowest byte goes into box 2: 70000 is 0x00011170, so the boxes show 0x70 = 112, 0x11 = 17, 1
// and 0. The texts that are no whole number follow the case that left 255 in all four boxes, so
// their zeros prove that the boxes are rewritten and not left alone.
TEST_F(FrameSenderTest, DwordBoxFillsBytesTwoToFive) {
    frmDebugTX* w = open();
    const struct {
        const char* typed;
        QStringList bytes;
    } cases[] = {
        {"70000", {"112", "17", "1", "0"}},
        {"4294967295", {"255", "255", "255", "255"}},
        {"x", {"0", "0", "0", "0"}},
        {"1.5", {"0", "0", "0", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        w->Text1->setText(c.typed);
        const QStringList shown{w->txtByte[2]->text(), w->txtByte[3]->text(), w->txtByte[4]->text(),
                                w->txtByte[5]->text()};
        EXPECT_EQ(shown, c.bytes);
    }
}

TEST_F(FrameSenderTest, RtsSwitchOnAPortWithoutTheLineIsReported) {
    frmDebugTX* w = open();
    // These settings differ from the 115200,N,8,1 the message must name, so a message that just
    // repeated this string would fail.
    ls().ComPortSettings = "9600,E,8,1";

    w->chkRTS->click(); // unticks

    ASSERT_EQ(ctx.ui().shown().size(), 1);
    const QString text = ctx.ui().shown()[0].text;
    EXPECT_TRUE(text.startsWith("COM: 115200,N,8,1\r\nRTS: OFF")) << text.toStdString();
    // A pseudo-terminal has no RTS line: said so, and the port still works.
    EXPECT_EQ(text.contains("cannot switch its RTS line"), !w->RtsSwitched());
    EXPECT_TRUE(Ports(ctx).MSComm1.isOpen());
    type(w, {"17", "48", "5", "0", "0", "0", "0", "0"});
    w->Command1->click();
    EXPECT_EQ(w->Label6[0]->text(), "11");
}

} // namespace
