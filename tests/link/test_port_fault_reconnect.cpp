// A serial port that fails inside a window's save: the save stops and says so, nothing more goes out
// while its operation runs, and the connection is made anew by the link once no window's operation runs
// any more, with the window still bound to its unit.
#include "ConnectFixture.h"

#include "core/OperationScope.h"
#include "core/Waits.h"
#include "core/WindowRegistry.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/LinkPorts.h"
#include "link/ServiceWindow.h"
#include "link/UnitRoute.h"

#include <QSerialPort>
#include <QTest>

#include <array>
#include <functional>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr std::array<int, 3> ThreeCells{40, 41, 42};
const char* const ThreeCellsWindowName = "frmThreeCells";

// A window that reads three settings cells of its unit when it opens and saves them in one handler:
// each written, then the store. A failure is told while the handler's operation still runs, and the
// test's whileTelling stands for the box's own event loop.
class ThreeCellWindow : public ServiceWindow {
public:
    ThreeCellWindow(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::Nothing) {
        const OperationScope operation(ctx_, this);
        for (const int cell : ThreeCells)
            (void)ReadCell(ctx_, cell);
    }
    bool save(uint8_t value) {
        const OperationScope operation(ctx_, this);
        inSave = true;
        bool ok = true;
        for (const int cell : ThreeCells)
            ok = ok && WriteCellData(ctx_, cell, value, value, value, value).ok;
        ok = ok && SendStoreSettings(ctx_);
        if (!ok) {
            ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
            if (whileTelling)
                whileTelling();
        }
        inSave = false;
        return ok;
    }
    bool inSave = false;
    std::function<void()> whileTelling;
};

class PortFaultReconnect : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        units.centralUnit(0);
        for (const int cell : ThreeCells)
            sim.setCell(0, 0, cell, {1, 2, 3, 4});
        ctx.windows().add(QString::fromLatin1(ThreeCellsWindowName),
                          [](AppContext& c, QWidget* parent) { return new ThreeCellWindow(c, parent); });
        NawiazKontakt(ctx);
        ASSERT_FALSE(ls().LinkFailed);
        // Every frame the program sends, counted as it goes out, with whether the window's save or any
        // operation of the window runs then; the send numbered faultAt meets a read error of the port.
        const auto answers = timings().AnswerComing;
        timings().AnswerComing = [this, answers](const Transport& line, qint64 bytesSent) {
            ++sends;
            if (window != nullptr && (window->inSave || OperationScope::RunsIn(ctx, window)))
                ++sendsInWindow;
            if (sends == faultAt) {
                // The port's driver reports a read error: the port closes; its device is still there.
                emit Ports(ctx).MSComm1.port().errorOccurred(QSerialPort::ReadError);
                return std::optional<qint64>(0);
            }
            return answers(line, bytesSent);
        };
    }
    ThreeCellWindow* openWindow() {
        return dynamic_cast<ThreeCellWindow*>(
            ctx.windows().load(QString::fromLatin1(ThreeCellsWindowName), nullptr, UnitAt(0, 0)));
    }

    int sends = 0;
    int sendsInWindow = 0;
    int faultAt = 0;
    ThreeCellWindow* window = nullptr;
};

TEST_F(PortFaultReconnect, TheSaveStopsAndTheLinkReconnectsOnceNoOperationRuns) {
    window = openWindow();
    ASSERT_NE(window, nullptr);
    const std::shared_ptr<BoundAnalyser> analyser = window->unitBinding().analyser;
    ASSERT_NE(analyser, nullptr);
    ctx.ui().clearShown();
    const int rebuilds = calls.checkBlock;

    // The second frame of the save (the write of cell 41) meets the fault. While the failure is told,
    // the program's waits let the link's timers run.
    faultAt = sends + 2;
    sendsInWindow = 0;
    int sendsWhileTelling = -1;
    window->whileTelling = [&] {
        WaitTicks(ctx, 3);
        sendsWhileTelling = sends;
    };
    EXPECT_FALSE(window->save(9));
    EXPECT_EQ(sendsInWindow, 2) << "frames went out in the window's operation after the fault";
    EXPECT_EQ(sendsWhileTelling, faultAt);
    // The first cell was written and cannot go back on a closed port: the user is told the unit may
    // hold it, then the window tells its failure.
    EXPECT_EQ(shownKeys(), (QStringList{"TxtMsg_PortError", "TxtLink_HalfWay", "TxtMsg_006"}));
    EXPECT_TRUE(UnitLinkFailed(window->context())) << "the link is down until it is made anew";
    for (const int cell : ThreeCells)
        EXPECT_EQ(sim.storedCell(0, 0, cell), (sim::Cell{1, 2, 3, 4})) << cell;

    // The save has ended: the link connects again on its own, outside the window's operation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.checkBlock > rebuilds && !ls().ConnectInProgress; }, AnswerWaitMs));
    EXPECT_GT(sends, faultAt) << "no reconnect";
    EXPECT_EQ(sendsInWindow, 2);
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(shownKeys(), (QStringList{"TxtMsg_PortError", "TxtLink_HalfWay", "TxtMsg_006"}));

    // The window is still on its unit and the same analyser, and the unit answers it: a save written
    // whole is what the unit holds after a power cycle.
    EXPECT_EQ(window->unitBinding().analyser, analyser);
    EXPECT_EQ(window->boundUnit(), UnitAt(0, 0));
    EXPECT_FALSE(window->boundUnitGone());
    EXPECT_FALSE(UnitLinkFailed(window->context()));
    EXPECT_TRUE(window->save(7));
    sim.powerCycle(0);
    for (const int cell : ThreeCells)
        EXPECT_EQ(sim.cell(0, 0, cell), (sim::Cell{7, 7, 7, 7})) << cell;
}

} // namespace
