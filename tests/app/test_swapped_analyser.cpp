// A window belongs to the analyser it read. Every registered window, opened on analyser A through its
// menu item: A is swapped on the bench for B of the same kind (other memories, another serial number)
// and the user connects again (F8); the window's saves, with no edit and with one, leave B as it was.
// With A kept, the window goes on as before: its saves are not refused.
#include "BoxTyping.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/Ui.h"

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
