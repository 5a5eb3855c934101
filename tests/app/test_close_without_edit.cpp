// A window counts as changed only what the user changed: every registered window, opened on a unit
// whose memories hold random bytes (values no list of the window holds among them) and closed with no
// edit, asks nothing; its save buttons pressed with no edit write back the bytes it read, so the unit
// holds after a power cycle what it held before. Each window and unit kind is a test of its own, so
// ctest runs them in parallel.
#include "AnalyserSim.h"
#include "RoundTrip.h"
#include "TestSupport.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/Ui.h"
#include "link/LinkState.h"

#include <QPointer>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace tervo;
using namespace tervo::test;

namespace {

// The random memories, each tried in a locale of its own: a value written back as read must not depend
// on how the user's locale writes numbers (a comma as the decimal separator, blanks between groups).
struct SeedInLocale {
    uint32_t seed;
    const char* locale;
};
constexpr std::array<SeedInLocale, 3> Seeds{{{1, "en_US"}, {20260, "pl_PL"}, {4242424242u, "pl_PL"}}};

// Closes the window with no edit, answering a question (which is the fault) with No so nothing is
// saved; returns the questions asked.
QStringList CloseAndListQuestions(WindowWorld& world, const QPointer<QWidget>& w) {
    world.ctx.ui().clearShown();
    world.ctx.ui().clearAnswers();
    world.ctx.ui().queueAnswer(MsgResult::No);
    w->close();
    const QStringList questions = Questions(world.ctx.ui());
    world.close(w);
    return questions;
}

class CloseWithoutEdit : public ::testing::TestWithParam<WindowRun> {};

TEST_P(CloseWithoutEdit, AsksNothingAndSaveWritesBackWhatWasRead) {
    const WindowRun& run = GetParam();
    const QString name = QString::fromStdString(run.window);
    for (const auto& [seed, locale] : Seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " in " << locale);
        const ScopedLocale inLocale(locale);
        WindowWorld world;
        ASSERT_TRUE(world.start(run.kind, seed));

        QPointer<QWidget> w = world.open(name);
        if (w.isNull())
            GTEST_SKIP() << "the window does not open on this unit";
        const QStringList asked = CloseAndListQuestions(world, w);
        EXPECT_TRUE(asked.isEmpty()) << "closed with no edit, it asked " << asked.join(u',').toStdString();

        world.restoreUnits();
        world.selectUnit(run.kind.slot);
        const uint8_t address = world.ctx.get<LinkState>().CurrentAddress;
        const size_t mark = world.sim.frameBytes().size();
        w = world.open(name);
        ASSERT_FALSE(w.isNull());
        // A dialog fed by its caller is judged through its callers (test_caller_dialogs.cpp).
        const bool fedByItsCaller = FedByItsCaller(w, ReadsASettingsCell(world.sim.frameBytes(), mark, address));
        QStringList pressed;
        world.pressSaveButtons(w, [&](const QString& button) { pressed << button; }, SetsAFixedValue());
        if (!w.isNull()) {
            const QStringList askedAfterSave = CloseAndListQuestions(world, w);
            EXPECT_TRUE(askedAfterSave.isEmpty())
                << "closed after a save with no edit, it asked " << askedAfterSave.join(u',').toStdString();
        }
        const QStringList changed = ChangedCells(world);
        EXPECT_TRUE(changed.isEmpty() || fedByItsCaller)
            << "saved with no edit (" << pressed.join(u',').toStdString() << "):\n" << changed.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, CloseWithoutEdit, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
