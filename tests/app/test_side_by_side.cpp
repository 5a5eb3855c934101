// Two windows side by side on two units: what one window read of its unit is its own. Each registered
// window A is opened on device 1; every other window B that serves the same kind of unit is opened
// beside it on device 2 (other bytes in every cell), with some of its opening reads lost, its saves
// pressed and closed; then A's saves are pressed with no edit, and again after one edit. Device 1 then
// holds, after a power cycle, what it held after the saves with no edit, and after the edit what A
// alone leaves in it with the same edit: no byte B read of device 2 (nor the fill of a read B lost)
// reached it through A. A test per window and unit kind, in shards, so ctest runs them in parallel.
#include "AnalyserSim.h"
#include "OpeningReads.h"
#include "RoundTrip.h"
#include "TestSupport.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"
#include "link/UnitRoute.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr int DeviceA = 1;
constexpr int DeviceB = 2;

// The program on an RS485 network of two units of one kind, at devices 1 and 2, whose memories hold
// bytes of their own (another seed each).
class TwoUnits {
public:
    sim::AnalyserSim sim;
    sim::UnitScenario units{sim};
    QTemporaryDir dataDir;
    AppContext ctx;

    bool start(const UnitKind& kind) {
        for (const int device : {DeviceA, DeviceB}) {
            if (IsStandalone(kind)) {
                units.standaloneUnit(device, static_cast<uint8_t>(kind.type), {2, 3, 0});
            } else {
                units.centralUnit(device);
                for (int slot = 1; slot <= 3; ++slot) {
                    const bool served = kind.slot == slot;
                    const uint8_t fallback = slot == 1 ? 17 : (slot == 2 ? 32 : 104);
                    units.module(device, slot, served ? static_cast<uint8_t>(kind.type) : fallback,
                                 served ? static_cast<uint8_t>(kind.major) : 2, 3, 5);
                }
            }
        }
        units.with([&](sim::SimModel& m, sim::SimUnitParts&) {
            for (const int device : {DeviceA, DeviceB}) {
                const uint32_t seed = device == DeviceA ? 1111u : 2222u;
                for (int slot = 0; slot <= 3; ++slot) {
                    if (m.unit(device, slot).present)
                        RandomiseUnit(m, slot, seed, false, false, device);
                }
            }
            return 0;
        });
        sim.configure([this](sim::SimModel& m) {
            for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
                held_[static_cast<size_t>(slot)] = m.unit(DeviceA, slot);
                heldB_[static_cast<size_t>(slot)] = m.unit(DeviceB, slot);
            }
        });
        CoreState& core = ctx.get<CoreState>();
        core.DataFolder = dataDir.path();
        core.IniFileName = QStringLiteral("tervo.ini");
        core.EditionTitle = QStringLiteral("tervo");
        core.EditionKey = QStringLiteral("tervo");
        core.ServiceMode = true;
        ConnectProgram(ctx, sim, true);
        const LinkState& ls = ctx.get<LinkState>();
        return ls.UnitTable[DeviceA][0][0] != 255 && ls.UnitTable[DeviceB][0][0] != 255;
    }

    // Opens the window as the dispatcher does: for the unit at the device and slot.
    QPointer<QWidget> open(const QString& name, int device, int slot) {
        LinkState& ls = ctx.get<LinkState>();
        ls.chooseDevice(device);
        ls.CurrentSlot = static_cast<uint8_t>(slot);
        ls.DeviceTypeCode = ls.UnitTable[device][slot][0];
        UpdateFrameAddress(ctx);
        ls.LinkFailed = false;
        QPointer<QWidget> w = ctx.windows().open(name, ShowStyle::Modeless, nullptr, UnitAt(device, slot));
        QCoreApplication::processEvents();
        return w;
    }

    // Both devices as start() left them, working and stored memories alike.
    void restoreUnits() {
        sim.configure([this](sim::SimModel& m) {
            for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
                m.unit(DeviceA, slot) = held_[static_cast<size_t>(slot)];
                m.unit(DeviceB, slot) = heldB_[static_cast<size_t>(slot)];
            }
        });
    }

    // The settings cells of device A after a power cycle, by slot and cell.
    std::map<std::pair<int, int>, sim::Cell> cellsOnA() {
        sim.powerCycle(DeviceA);
        std::map<std::pair<int, int>, sim::Cell> cells;
        for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
            for (const auto& [key, before] : held_[static_cast<size_t>(slot)].cells) {
                if (key.first == 0)
                    cells[{slot, key.second}] = sim.cell(DeviceA, slot, key.second);
            }
        }
        return cells;
    }

    // The cells of device A that differ, after a power cycle, from what they should hold (by default
    // what device A held at the start).
    QStringList changedOnA(const std::map<std::pair<int, int>, sim::Cell>* expected = nullptr) {
        QStringList changed;
        for (const auto& [key, now] : cellsOnA()) {
            const auto [slot, cell] = key;
            sim::Cell before{255, 255, 255, 255};
            if (expected != nullptr) {
                const auto it = expected->find(key);
                if (it != expected->end())
                    before = it->second;
            } else {
                before = held_[static_cast<size_t>(slot)].cells.at({0, cell});
            }
            if (now != before)
                changed << QStringLiteral("slot %1 cell %2 holds %3, should hold %4")
                               .arg(slot)
                               .arg(cell)
                               .arg(QString::fromStdString(CellText(now)), QString::fromStdString(CellText(before)));
        }
        return changed;
    }

private:
    std::array<sim::SimUnit, LinkState::SlotCount> held_{};
    std::array<sim::SimUnit, LinkState::SlotCount> heldB_{};
};

// A read of a settings cell of device B at a window's opening: the how-manieth read frame to device B
// it was (as the simulated line counts the frames a fault with command and device picks), and its cell.
struct OpeningRead {
    int frame;
    int cell;
};

// The first read of each settings cell of device B a window sent while it opened, in order.
std::vector<OpeningRead> OpeningReadsOnB(const std::vector<QByteArray>& frames, size_t from) {
    std::vector<OpeningRead> first;
    std::set<int> cells;
    for (const OpeningCellRead& read : SettingsCellReads(frames, from, frames.size(), DeviceB)) {
        if (cells.insert(read.cell).second)
            first.push_back({read.frame, read.cell});
    }
    return first;
}

// The first box of the window the user can type a number into (by object name, so the same box every
// time), given a new last digit as the user types it. False when the window has no such box.
bool EditOneBox(const QPointer<QWidget>& w, QString& edited) {
    if (w.isNull())
        return false;
    QList<QLineEdit*> boxes = w->findChildren<QLineEdit*>();
    std::sort(boxes.begin(), boxes.end(),
              [](const QLineEdit* x, const QLineEdit* y) { return x->objectName() < y->objectName(); });
    // A box the window's live reading fills shows the unit's reading of the moment, which differs
    // from one run to the next by how many readings the run's timing let through: the edit goes to a
    // box that holds still over two readings made now.
    std::set<const QLineEdit*> live;
    for (LiveReading* reading : w->findChildren<LiveReading*>()) {
        for (int i = 0; i < 2; ++i) {
            std::map<const QLineEdit*, QString> before;
            for (const QLineEdit* box : boxes)
                before[box] = box->text();
            reading->readNow();
            QCoreApplication::processEvents();
            for (const QLineEdit* box : boxes)
                if (box->text() != before[box])
                    live.insert(box);
        }
    }
    for (QLineEdit* box : boxes) {
        if (!box->isEnabled() || !box->isVisibleTo(w) || box->isReadOnly() || box->objectName().isEmpty() ||
            live.count(box) > 0)
            continue;
        QString text = box->text();
        const qsizetype last = text.lastIndexOf(QRegularExpression(QStringLiteral("[0-9]")));
        if (last < 0)
            continue;
        const int digit = text.at(last).digitValue();
        text[last] = QChar(u'0' + (digit == 9 ? 8 : digit + 1));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        // The user's edit ends before a save (the focus goes to the button): the window applies its
        // rule for a finished value then, whichever window had the focus before.
        Q_EMIT box->editingFinished();
        QCoreApplication::processEvents();
        edited = box->objectName() + QStringLiteral(" = \"") + text + u'"';
        return true;
    }
    return false;
}

// Whether the window talks to a unit of its own; the main window's and the link's own windows follow
// the link's current unit instead (their saves move the link itself).
bool UnitBound(const QPointer<QWidget>& w) {
    const auto* kit = dynamic_cast<const UnitWindow*>(w.data());
    return kit != nullptr && kit->unitBinding().unit().has_value();
}

// Windows B that change what the program lets the user do (the access level): that is the program's
// by design, not a read of a unit, and A's controls follow it.
const std::set<QString>& ChangesTheAccessLevel() {
    static const std::set<QString> windows{"frmPassword"};
    return windows;
}

// The runs of the unit kind, in order: a window's place among them decides which opening reads of
// each window B are lost beside it.
std::vector<std::string> RunsOfKind(const UnitKind& kind) {
    std::vector<std::string> windows;
    for (const WindowRun& r : AllRuns()) {
        if (std::string(r.kind.name) == kind.name)
            windows.push_back(r.window);
    }
    return windows;
}

// Windows A that still write bytes they did not read of their own unit, or that are dialogs fed by
// their caller and hold no value of the unit when opened alone: opened alone, such a dialog saves the
// values its caller would have given it, not what it read, so the test cannot judge it here (the
// caller-dialogs test judges it through its caller). The test skips them until they are mended.
const std::set<std::string>& StillWritingOthersBytes() {
    static const std::set<std::string> windows{
        // Fed by their caller: opened alone they hold no value of the unit.
        "diaTypElch", "diaTypFig", "diaTypIR", "diaTypVOC", "diaZeroShiftIR", "frmTypIR", "frmZeroShift",
    };
    return windows;
}

class SideBySide : public ::testing::TestWithParam<WindowRun> {};

TEST_P(SideBySide, AWindowWritesOnlyWhatItReadOfItsOwnUnit) {
    const WindowRun& run = GetParam();
    const QString nameA = QString::fromStdString(run.window);
    if (StillWritingOthersBytes().contains(run.window))
        GTEST_SKIP() << "a known fault: it still writes bytes it did not read of its own unit";
    TwoUnits world;
    ASSERT_TRUE(world.start(run.kind));

    // A alone: its saves with no edit, then with one edit; what device 1 then holds is what A read
    // plus that edit.
    QPointer<QWidget> a = world.open(nameA, DeviceA, run.kind.slot);
    if (a.isNull())
        GTEST_SKIP() << "the window does not open on this unit";
    if (!UnitBound(a)) {
        CloseWindow(world.ctx, a);
        GTEST_SKIP() << "the window follows the link's current unit";
    }
    PressSaveButtons(world.ctx, a);
    (void)world.cellsOnA();
    QString edit;
    const bool edited = EditOneBox(a, edit);
    if (edited)
        PressSaveButtons(world.ctx, a);
    CloseWindow(world.ctx, a);
    const std::map<std::pair<int, int>, sim::Cell> alone = world.cellsOnA();
    world.restoreUnits();

    // Which of each B's opening reads are lost beside this A: every distinct one once over the runs of
    // the kind, the k-th beside the A whose place is k modulo their number.
    const std::vector<std::string> runs = RunsOfKind(run.kind);
    const auto place = static_cast<int>(std::find(runs.begin(), runs.end(), run.window) - runs.begin());
    const int spread = static_cast<int>(runs.size());
    // The opening reads of each B on this kind of unit, learnt once with nothing lost.
    static std::map<std::string, std::vector<OpeningRead>> openingReads;

    a = world.open(nameA, DeviceA, run.kind.slot);
    ASSERT_FALSE(a.isNull());
    QStringList beside;
    for (const QString& nameB : RegisteredWindows()) {
        if (nameB == nameA || ChangesTheAccessLevel().contains(nameB))
            continue;
        bool serves = false;
        for (const UnitKind& k : KindsOf(nameB.toStdString()))
            serves |= std::string(k.name) == run.kind.name;
        if (!serves)
            continue;
        const std::string key = std::string(run.kind.name) + '/' + nameB.toStdString();
        if (!openingReads.contains(key)) {
            const size_t mark = world.sim.frameBytes().size();
            QPointer<QWidget> b = world.open(nameB, DeviceB, run.kind.slot);
            openingReads[key] = OpeningReadsOnB(world.sim.frameBytes(), mark);
            if (!b.isNull() && UnitBound(b))
                PressSaveButtons(world.ctx, b);
            CloseWindow(world.ctx, b);
            if (a.isNull())
                FAIL() << "window A went with " << nameB.toStdString();
        }
        // A lost read is asked twice (both attempts lost), so each read lost shifts the later ones by one.
        QStringList lost;
        int shift = 0;
        const std::vector<OpeningRead>& reads = openingReads[key];
        for (size_t r = 0; r < reads.size(); ++r) {
            if (static_cast<int>(r) % spread != place % spread)
                continue;
            world.sim.addStandingFault(LoseCellRead(r, reads[r].frame + shift, DeviceB));
            lost << QString::number(reads[r].cell);
            ++shift;
        }
        QPointer<QWidget> b = world.open(nameB, DeviceB, run.kind.slot);
        world.sim.clearFaults();
        if (b.isNull())
            continue;
        if (!UnitBound(b)) {
            CloseWindow(world.ctx, b);
            continue;
        }
        beside << (lost.isEmpty() ? nameB : nameB + QStringLiteral(" (read of cell ") + lost.join(u'+') + QStringLiteral(" lost)"));
        PressSaveButtons(world.ctx, b);
        CloseWindow(world.ctx, b);
        if (a.isNull())
            FAIL() << "window A went with " << nameB.toStdString();
    }
    PressSaveButtons(world.ctx, a);
    const QStringList changed = world.changedOnA();
    EXPECT_TRUE(changed.isEmpty()) << "saved with no edit beside " << beside.join(u',').toStdString() << ":\n"
                                   << changed.join(u'\n').toStdString();
    if (edited) {
        QString again;
        ASSERT_TRUE(EditOneBox(a, again)) << "beside " << beside.join(u',').toStdString() << " A shows no box to edit";
        EXPECT_EQ(again, edit) << "beside " << beside.join(u',').toStdString() << " A shows another value than alone";
        PressSaveButtons(world.ctx, a);
    }
    CloseWindow(world.ctx, a);
    if (edited) {
        const QStringList differs = world.changedOnA(&alone);
        EXPECT_TRUE(differs.isEmpty()) << "saved with " << edit.toStdString() << " beside "
                                       << beside.join(u',').toStdString() << ", unlike alone:\n"
                                       << differs.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, SideBySide, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
