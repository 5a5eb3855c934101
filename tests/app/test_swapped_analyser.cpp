// A window belongs to the analyser it read. Every registered window, opened on analyser A through its
// menu item: A is swapped on the bench for B of the same kind (other memories, another serial number)
// and the user connects again (F8); the window's saves, with no edit and with one, leave B as it was.
// With A kept, the window goes on as before: its saves are not refused.
#include "BoxTyping.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr uint32_t SeedA = 515;
constexpr uint32_t SeedB = 9091;

// The key of the box that tells a window's user that its analyser has gone or is another.
const QString AnalyserChanged = QStringLiteral("TxtLink_AnalyserChanged");

class SwappedAnalyser : public ::testing::TestWithParam<WindowRun> {};

TEST_P(SwappedAnalyser, SavesAfterTheSwapLeaveTheOtherAnalyserAsItWas) {
    const WindowRun& run = GetParam();
    const QString name = QString::fromStdString(run.window);
    // A window another window opens shares that window's unit and who it is: opened alone it knows no
    // serial number to tell two analysers of one kind apart by. Its caller is tried here.
    if (!OpenedByAMenu(name, run.kind))
        GTEST_SKIP() << "opened by another window, whose binding it shares";
    WindowWorld world;
    ASSERT_TRUE(world.start(run.kind, SeedA));
    QPointer<QWidget> w = world.open(name);
    ASSERT_FALSE(w.isNull());

    world.swapAnalyser(SeedB);
    ASSERT_NO_FATAL_FAILURE(Reconnect(*world.mainWindow));
    ASSERT_FALSE(w.isNull()) << "the window went with the connect";
    world.pressSaveButtons(w);
    if (!w.isNull() && EditFirstBox(w))
        world.pressSaveButtons(w);
    world.close(w);
    const QStringList changed = ChangedCells(world);
    EXPECT_TRUE(changed.isEmpty()) << "B changed by a window that read A: " << changed.join(u',').toStdString();
}

// The same with the click's read of who A is (its serial number, cell 3) unanswered: a window that read A
// cannot tell A from B after the connect, takes neither for the one it read, and writes nothing into B.
TEST_P(SwappedAnalyser, ALostIdentityReadAtTheClickLeavesTheOtherAnalyserAsItWas) {
    const WindowRun& run = GetParam();
    const QString name = QString::fromStdString(run.window);
    if (!OpenedByAMenu(name, run.kind))
        GTEST_SKIP() << "opened by another window, whose binding it shares";
    // This window connects again at its opening when its unit's last exchange went unanswered (the
    // click's read): the connect leaves it bound to an analyser it cannot tell from another, so the
    // registry finds no window on the unit for the item any more, before any swap.
    if (name == QLatin1String("frmCycleTimeS"))
        GTEST_SKIP() << "its opening connects again after the click's lost read";
    WindowWorld world;
    ASSERT_TRUE(world.start(run.kind, SeedA));
    // The click's read of cell 3 and its second attempt go unanswered; the window's own reads do not.
    world.sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17,
                                .device = world.device, .slot = world.unit().slot, .cell = 3});
    QPointer<QWidget> w = world.open(name);
    world.sim.clearFaults();
    ASSERT_FALSE(w.isNull());
    // Whether the window read anything of A before the swap: a frame to A's address other than the
    // click's two unanswered reads of cell 3, which come first (every other frame is answered).
    const uint8_t address = world.unit().address();
    const std::vector<QByteArray> sent = world.framesSinceOpening();
    int lostReads = 0;
    const bool readA = std::any_of(sent.begin(), sent.end(), [&](const QByteArray& f) {
        if (f.size() < 4 || static_cast<uint8_t>(f.at(1)) != address)
            return false;
        if (f.at(0) == 17 && f.at(2) == 3 && f.at(3) == 0 && lostReads < 2) {
            ++lostReads;
            return false;
        }
        return true;
    });

    world.swapAnalyser(SeedB);
    ASSERT_NO_FATAL_FAILURE(Reconnect(*world.mainWindow));
    ASSERT_FALSE(w.isNull()) << "the window went with the connect";
    // A window on a unit of its own that read A cannot take B for A. One that read nothing of its unit
    // before the connect holds nothing of A, and takes the analyser the connect finds (B) as its own. The
    // link's own windows follow whatever unit the link points at, and are bound to none.
    const auto* guarded = dynamic_cast<const GuardedWindow*>(w.data());
    ASSERT_NE(guarded, nullptr);
    if (guarded->boundUnit() && readA) {
        EXPECT_TRUE(guarded->boundUnitGone()) << "an analyser never identified taken for the one there now";
    }
    world.pressSaveButtons(w);
    if (!w.isNull() && EditFirstBox(w))
        world.pressSaveButtons(w);
    world.close(w);
    const QStringList changed = ChangedCells(world);
    EXPECT_TRUE(changed.isEmpty()) << "B changed by a window that read A: " << changed.join(u',').toStdString();
}

TEST_P(SwappedAnalyser, WithTheSameAnalyserTheWindowGoesOn) {
    const WindowRun& run = GetParam();
    WindowWorld world;
    ASSERT_TRUE(world.start(run.kind, SeedA));
    QPointer<QWidget> w = world.open(QString::fromStdString(run.window));
    ASSERT_FALSE(w.isNull());
    ASSERT_NO_FATAL_FAILURE(Reconnect(*world.mainWindow));
    ASSERT_FALSE(w.isNull()) << "the window went with the connect";
    bool told = false;
    if (EditFirstBox(w))
        world.pressSaveButtons(w, [&](const QString&) { told |= world.ctx.ui().shownKeys().contains(AnalyserChanged); });
    EXPECT_FALSE(told) << "the window was told its analyser changed, though it is the same";
    world.close(w);
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, SwappedAnalyser, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
