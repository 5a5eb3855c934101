// A window writes only what it read: every registered window, on each kind of unit it serves, with
// every exchange answered, has each control a user can work worked in a window just opened (buttons
// whatever their caption, check boxes, option buttons, lists, each edit also followed by the window's
// saves; with the live reading running and stopped), the dialogs that open pressed through. The link
// writes a settings cell for a window only when the window read it or declared it among the cells it
// writes without reading (the clock it sets, a table it writes whole): no press may be refused a write
// ("TxtLink_NotRead"), on random memories, an erased and a zeroed one. Each window and unit kind is a
// test of its own (the longest in parts).
#include "AnalyserSim.h"
#include "RunParts.h"
#include "TestSupport.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/Ui.h"
#include "link/LinkState.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

// The memories the controls are worked on: a save may go through only on some (a list whose code the
// memory holds, a value in range), so random bytes, an erased and a zeroed memory.
struct Memory {
    uint32_t seed;
    std::optional<uint8_t> every;
};
constexpr Memory Memories[] = {{777, std::nullopt}, {0, 0xFF}, {0, 0x00}};

// A control a user works, and whether the window's saving buttons are pressed after it.
struct Work {
    UserControl control;
    bool thenSave = false;
    QString text() const { return control.text() + (thenSave ? QStringLiteral(" then save") : QString()); }
};

// The boxes since the last clearShown by which the link told that it refused a write of a cell the
// window had not read: the cells each names, runs of cells written first-last.
QStringList Refusals(const Ui& ui) {
    QStringList texts;
    for (const ShownMessage& m : ui.shown()) {
        if (m.textKey != QLatin1String("TxtLink_NotRead"))
            continue;
        QList<int> cells;
        for (const QString& n : m.text.section(QLatin1Char(':'), -1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            cells << n.trimmed().toInt();
        QStringList runs;
        for (qsizetype i = 0; i < cells.size();) {
            qsizetype j = i;
            while (j + 1 < cells.size() && cells[j + 1] == cells[j] + 1)
                ++j;
            runs << (j == i ? QString::number(cells[i]) : QStringLiteral("%1-%2").arg(cells[i]).arg(cells[j]));
            i = j + 1;
        }
        texts << runs.join(QStringLiteral(", "));
    }
    return texts;
}

class UnreadWrite : public ::testing::TestWithParam<RunPart> {};

TEST_P(UnreadWrite, NoWriteOfACellTheWindowDidNotReadOrDeclare) {
    const WindowRun& run = GetParam().run;
    const size_t part = static_cast<size_t>(GetParam().part);
    const size_t parts = static_cast<size_t>(GetParam().parts);
    const QString name = QString::fromStdString(run.window);
    QStringList faults;
    // The controls worked, counted over every memory: a part works every parts-th of them.
    size_t job = 0;
    for (const Memory& memory : Memories) {
        const QString on = memory.every ? QStringLiteral("every byte %1").arg(*memory.every)
                                        : QStringLiteral("seed %1").arg(memory.seed);
        WindowWorld world;
        ASSERT_TRUE(world.start(run.kind, memory.seed, memory.every));
        // The dialogs a control opens are pressed through: their saving buttons, then closed.
        PressDialogsThrough(world.ctx);
        const auto openFresh = [&] {
            world.restoreUnits();
            world.reconnectIfFailed();
            world.ctx.ui().clearAnswers();
            world.ctx.ui().clearShown();
            return world.open(name);
        };
        const auto note = [&](const QString& what) {
            for (const QString& cells : Refusals(world.ctx.ui()))
                faults << on + QStringLiteral(", ") + what + QStringLiteral(": refused cells ") + cells;
            world.ctx.ui().clearShown();
        };

        QPointer<QWidget> w = openFresh();
        if (w.isNull())
            continue;
        note(QStringLiteral("opening"));
        // A dialog that shows only what its caller hands it writes what its caller read: opened alone it
        // read nothing. It is worked through its callers, whose dialogs this test presses through.
        if (FedByItsCaller(w, ReadsASettingsCell(world.framesSinceOpening(), world.ctx.get<LinkState>().CurrentAddress))) {
            world.close(w);
            continue;
        }
        const std::vector<UserControl> found = WorkableControls(world.ctx, w);
        world.close(w);
        std::vector<Work> work;
        for (const UserControl& c : found) {
            work.push_back({c, false});
            // An edit is also followed by the saves, which write what it changed.
            if (c.kind != QLatin1String("button"))
                work.push_back({c, true});
        }

        for (const Work& item : work) {
            if (job++ % parts != part)
                continue;
            w = openFresh();
            if (w.isNull())
                break;
            if (item.control.halted)
                HaltReading(world.ctx, w);
            // The window's timers stop: what a control sends is its own, not a live tick's.
            for (QTimer* t : w->findChildren<QTimer*>())
                t->stop();
            world.ctx.ui().clearShown();
            if (WorkControl(w, item.control) && item.thenSave && !w.isNull())
                world.pressSaveButtons(w);
            note(item.text());
            world.close(w);
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The windows whose runs take longest (many controls, slow openings), listed first so that ctest gives
// each a shard of its own; the longest in parts.
const std::vector<std::pair<std::string, int>>& LongWindows() {
    static const std::vector<std::pair<std::string, int>> windows{
        {"frmKolvaCPU_4", 2},    {"frmServiceAnaOutIonly", 1}, {"frmAnaInUser", 1},     {"frmVyrnMulti", 1},
        {"frmAnaOutIonlyUser", 1}, {"frmAnaOutUser", 1},       {"frmServiceAnaOut", 1}, {"frmVyrnElch1", 1},
    };
    return windows;
}

TEST(UnreadWriteParts, EveryLongWindowIsARegisteredWindow) {
    EXPECT_EQ(UnknownLongWindows(LongWindows()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, UnreadWrite, ::testing::ValuesIn(RunsInParts(LongWindows())), RunPartName);

} // namespace
