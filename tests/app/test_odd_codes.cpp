// A save with no edit writes back an odd code as it was read. Every registered window, on each kind of
// unit it serves, is saved with no edit through each of its saving actions: its own saving buttons, and
// each control that opens a dialog not judged in a test of its own (a dialog fed by its caller), with
// the dialog's saving buttons pressed. For each action the test first finds a memory on which the
// no-edit save goes through (it writes to the unit, no box tells a failure or asks for another choice,
// and the unit holds after a power cycle what it held): the zeroed memory, or the cells it read filled
// with ones, twos or random bytes; a save that stamps something (a date) is tried again on what it left.
// Then odd codes go into the bytes of the settings cells the action read (the frames it sent say
// which): 0xFF ("none", an erased byte) and 0x7E (a code no list holds), and the action is saved again
// with no edit: after a power cycle every byte is as it was.
//
// One odd byte per memory would take a window opening per byte read (10 to 1600 of them, twice). So
// the odd codes go into many bytes at once, and where the save then refuses (a row that is never valid
// makes the whole save refuse), the set is split in halves and each half is tried again (group
// testing): in the end every odd byte is judged in a memory on which the save goes through, or alone,
// where the save may refuse it. A byte refused alone is tried alone first in later sets, so that it
// does not make them refuse again. A refusal must say so with a box and leave every byte as it was; a
// save that goes through must leave every byte as it was. Each window and unit kind is a test of its
// own (the longest in parts), so ctest runs them in parallel.
#include "AnalyserSim.h"
#include "DialogFixedBits.h"
#include "MessageClasses.h"
#include "OpeningReads.h"
#include "RoundTrip.h"
#include "RunParts.h"
#include "TestSupport.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/Ui.h"
#include "ir_module/IrServiceWindow.h"
#include "link/Commands.h"
#include "link/LinkState.h"

#include <QAction>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

// The odd codes put into the bytes a window read.
constexpr std::array<uint8_t, 2> OddCodes{0xFF, 0x7E};

using CellPlace = std::pair<int, int>; // slot, cell

// A byte of a settings cell of a unit at the world's device.
struct Place {
    int slot;
    int cell;
    int index;
    auto operator<=>(const Place&) const = default;
};

// What one no-edit save did.
struct Outcome {
    bool opened = false;
    bool fedByItsCaller = false;
    bool worked = true;         // the control was there to work (an odd code may hide or disable it)
    QStringList dialogs;        // the dialogs the control opened
    QStringList pressed;        // the saving buttons pressed, the dialogs' among them
    QStringList boxes;          // every box the presses showed, by name
    bool refused = false;       // a box told a failure, or asked the user to choose or enter first
    bool wrote = false;         // a write frame went to a unit of the device
    std::set<CellPlace> reads;  // the settings cells it read, but the unit's identification
    QStringList changed;        // the cells that differ from what the unit held, after a power cycle

    bool wentThrough() const { return worked && !pressed.isEmpty() && wrote && !refused; }
};

// The identification cells the link finds the unit by (serial number, output variant, address): they
// stay as the unit holds them, so that the unit stays the one the program knows.
bool Identifies(const CellPlace& c) {
    return c.first == 0 && (c.second == 1 || c.second == 5);
}

bool IsWrite(const QByteArray& f, int device) {
    if (f.size() < 2 || static_cast<uint8_t>(f.at(1)) / 16 != device)
        return false;
    const auto command = static_cast<uint8_t>(f.at(0));
    return command == CommandCode::WriteByte || command == CommandCode::WriteWord || command == CommandCode::WriteCell;
}

// Information boxes that tell what the window found as it saved on (a channel it left out, a variable
// two channels deliver), not a choice the user must make first: they refuse nothing.
const QStringList& TellsWhatItFound() {
    static const QStringList boxes{QStringLiteral("TxtBlk_003"), QStringLiteral("TxtBlk_018"), QStringLiteral("TxtCpu_012")};
    return boxes;
}

// Whether the user can pick the window's menu item now (a window no item opens: always). An odd code
// the window read last time can hide its item (the unit then has no such outputs, say).
bool ItemThere(WindowWorld& world, const QString& name) {
    const std::optional<QString> item = MenuItemFor(name, world.kind);
    if (!item)
        return true;
    QAction* action = world.mainWindow->item(*item);
    world.mainWindow->UpdateMainMenus();
    return action != nullptr && action->isEnabled() && action->isVisible();
}

// Opens the window as the user does (connecting again first when its item is not there: the program
// then reads the unit anew); null when the item is still not there. The infrared windows' input box of
// the system, which asks for a correction factor, is cancelled by the user.
QPointer<QWidget> OpenWindow(WindowWorld& world, const QString& name) {
    if (!ItemThere(world, name))
        Reconnect(*world.mainWindow);
    if (!ItemThere(world, name))
        return nullptr;
    QPointer<QWidget> w = world.open(name);
    if (auto* ir = qobject_cast<IrModuleWindow*>(w.data()))
        ir->InputBox = [](const QString&, const QString&, const QString&) { return std::optional<QString>(); };
    return w;
}

// Works the control of the window (its reading stopped first when the control needs it, its timers
// stopped); false when the control is not there or not workable, or its work ended in an exception
// (which the random-memory test judges).
bool Work(WindowWorld& world, const QPointer<QWidget>& w, const UserControl& c) {
    if (c.halted)
        HaltReading(world.ctx, w);
    for (QTimer* t : w->findChildren<QTimer*>())
        t->stop();
    try {
        return WorkControl(w, c);
    } catch (const std::exception&) {
        return false;
    }
}

// Whether the dialog is judged in a test of its own on this kind of unit: it serves the kind and reads
// its unit's settings itself when it opens alone.
bool JudgedAlone(WindowWorld& world, const QString& dialog) {
    const std::vector<UnitKind> kinds = KindsOf(dialog.toStdString());
    if (std::none_of(kinds.begin(), kinds.end(), [&](const UnitKind& k) { return std::string(k.name) == world.kind.name; }))
        return false;
    world.restoreUnits();
    const QPointer<QWidget> w = OpenWindow(world, dialog);
    if (w.isNull())
        return false;
    const bool fed = FedByItsCaller(w, ReadsASettingsCell(world.framesSinceOpening(), world.unit().address()));
    world.close(w);
    return !fed;
}

// The controls of the window that open a dialog not judged alone: each worked once, the dialogs closed
// at once; for each dialog only the first control that opens it.
std::vector<UserControl> DialogOpeners(WindowWorld& world, const QString& name) {
    world.restoreUnits();
    QPointer<QWidget> w = OpenWindow(world, name);
    if (w.isNull())
        return {};
    const std::vector<UserControl> controls = WorkableControls(world.ctx, w);
    world.close(w);
    QStringList dialogs;
    QString opened;
    world.ctx.ui().setModalHandler([&opened](QWidget* dialog) {
        if (opened.isEmpty())
            opened = dialog->objectName();
        dialog->close();
    });
    std::vector<UserControl> openers;
    for (const UserControl& c : controls) {
        if (w.isNull() || !w->isVisible()) {
            world.close(w);
            world.restoreUnits();
            world.reconnectIfFailed();
            w = OpenWindow(world, name);
        }
        if (w.isNull())
            break;
        opened.clear();
        if (Work(world, w, c) && !opened.isEmpty() && !dialogs.contains(opened)) {
            dialogs << opened;
            openers.push_back(c);
        }
    }
    world.close(w);
    world.ctx.ui().setModalHandler([](QWidget* dialog) { dialog->close(); });
    std::vector<UserControl> notAlone;
    for (size_t i = 0; i < openers.size(); ++i) {
        if (!JudgedAlone(world, dialogs[static_cast<qsizetype>(i)]))
            notAlone.push_back(openers[i]);
    }
    return notAlone;
}

// Opens the window on the units as they stand and saves with no edit: with a control, the control
// worked and the saving buttons of each dialog it opens pressed (not those that set a value of their
// own, nor the factory copy's), then the window's own saving buttons; closes it and power-cycles the units.
Outcome SaveWithNoEdit(WindowWorld& world, const QString& name, const std::optional<UserControl>& control = {}) {
    Outcome out;
    world.restoreUnits();
    world.reconnectIfFailed();
    const size_t mark = world.sim.frameCount();
    QPointer<QWidget> w = OpenWindow(world, name);
    if (w.isNull())
        return out;
    out.opened = true;
    const size_t opened = world.sim.frameCount();
    out.fedByItsCaller = FedByItsCaller(w, ReadsASettingsCell(world.framesSinceOpening(), world.unit().address()));
    const auto boxesShown = [&] {
        for (const ShownMessage& m : world.ctx.ui().shown()) {
            out.boxes << MessageName(m);
            const Told told = ToldBy(m);
            out.refused = out.refused || told == Told::Failure ||
                          (told == Told::Information && !TellsWhatItFound().contains(MessageName(m)));
        }
        world.ctx.ui().clearShown();
    };
    const auto pressed = [&](const QString& button) {
        out.pressed << button;
        boxesShown();
    };
    if (control) {
        int depth = 0;
        world.ctx.ui().setModalHandler([&](QWidget* dialog) {
            const QPointer<QWidget> d(dialog);
            out.dialogs << dialog->objectName();
            for (QTimer* t : dialog->findChildren<QTimer*>())
                t->stop();
            if (++depth <= 4)
                PressSaveButtons(world.ctx, d, pressed, LeftAloneBySave());
            --depth;
            if (!d.isNull() && d->isVisible())
                d->close();
        });
        world.ctx.ui().clearShown();
        out.worked = Work(world, w, *control);
        boxesShown();
        world.ctx.ui().setModalHandler([](QWidget* dialog) { dialog->close(); });
    }
    const auto writtenSince = [&](size_t from) {
        const std::vector<QByteArray> frames = world.sim.frameBytes();
        return std::any_of(frames.begin() + static_cast<std::ptrdiff_t>(std::min(from, frames.size())), frames.end(),
                           [&](const QByteArray& f) { return IsWrite(f, world.device); });
    };
    // A dialog that wrote saved by itself; one that wrote nothing handed its values to the window, whose
    // own saving buttons then write them.
    if (!w.isNull() && w->isVisible() && !(control && writtenSince(opened)))
        world.pressSaveButtons(w, pressed, LeftAloneBySave());
    if (!w.isNull())
        world.close(w);
    const std::vector<QByteArray> frames = world.sim.frameBytes();
    for (const OpeningCellRead& r : SettingsCellReads(frames, mark, frames.size(), world.device)) {
        const CellPlace c{r.address % 16, r.cell};
        if (!Identifies(c))
            out.reads.insert(c);
    }
    for (size_t i = opened; i < frames.size(); ++i)
        out.wrote = out.wrote || IsWrite(frames[i], world.device);
    out.changed = ChangedCells(world);
    return out;
}

// Whether a byte holds bits that one of the dialogs' saves sets whatever the unit held
// (DialogFixedBits.h): no odd code goes there.
bool SetByADialog(const QStringList& dialogs, int cell, int byte) {
    return std::any_of(FixedByTheDialog.begin(), FixedByTheDialog.end(), [&](const FixedBits& f) {
        return dialogs.contains(QLatin1String(f.dialog)) && f.cell(cell) && f.byte == byte;
    });
}

std::string Text(const QStringList& list, const char* separator = ",") {
    return list.join(QString::fromLatin1(separator)).toStdString();
}

// The memories tried for one on which the save goes through, after the memory as it stands: the cells
// read so far filled with each of these.
const std::vector<std::function<sim::Cell(const CellPlace&)>>& BaseFills() {
    static const std::vector<std::function<sim::Cell(const CellPlace&)>> fills{
        [](const CellPlace&) { return sim::Cell{1, 1, 1, 1}; },
        [](const CellPlace&) { return sim::Cell{2, 2, 2, 2}; },
        [](const CellPlace& c) {
            RandomBytes r(static_cast<uint32_t>(c.second), c.first, 0);
            return sim::Cell{r.byte(), r.byte(), r.byte(), r.byte()};
        },
    };
    return fills;
}

// What a run judged: its saving actions, the odd bytes judged on a memory its save goes through, those
// refused alone, and the saves it took.
struct Tally {
    int actions = 0;
    size_t judged = 0;
    size_t refusedAlone = 0;
    int saves = 0;
    // The bytes whose odd code was refused alone, in any action or code: in each later set they are
    // tried alone first, so that one of them does not make the rest of the set refuse again.
    std::set<Place> suspects;
};

// Judges one saving action of the window (its own saving buttons, or a control that opens a dialog):
// finds a memory on which it goes through, then the odd codes in the bytes it read (this part's share
// of them). False when the action never goes through on the memories tried.
bool JudgeAction(WindowWorld& world, const RunPart& run, const std::optional<UserControl>& control, Tally& tally) {
    const QString name = QString::fromStdString(run.run.window);
    const int device = world.device;
    const std::string action = control ? control->text().toStdString() : std::string("its saving buttons");
    SCOPED_TRACE(action);

    // ---- A memory on which the no-edit save goes through ----
    // A save that goes through but changes cells (a date it stamps, or a fault the no-edit test judges
    // on its memories) is tried once more on what it left: a memory it leaves as it is.
    world.setUpUnits([](sim::SimModel&) {});
    Outcome base = SaveWithNoEdit(world, name, control);
    ++tally.saves;
    std::set<CellPlace> reads = base.reads;
    const auto adoptWhatItLeft = [&] {
        const auto left = world.sim.inspect([device](sim::SimModel& m) {
            std::vector<sim::CellMap> cells;
            for (int slot = 0; slot < LinkState::SlotCount; ++slot)
                cells.push_back(m.unit(device, slot).cells);
            return cells;
        });
        world.setUpUnits([&](sim::SimModel& m) {
            for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
                m.unit(device, slot).cells = left[static_cast<size_t>(slot)];
                m.unit(device, slot).stored.reset();
            }
        });
        base = SaveWithNoEdit(world, name, control);
        ++tally.saves;
    };
    if (base.wentThrough() && !base.changed.isEmpty())
        adoptWhatItLeft();
    for (size_t f = 0; !(base.wentThrough() && base.changed.isEmpty()) && f < BaseFills().size(); ++f) {
        world.setUpUnits([&](sim::SimModel& m) {
            for (const CellPlace& c : reads)
                m.setCell(device, c.first, c.second, BaseFills()[f](c));
        });
        base = SaveWithNoEdit(world, name, control);
        ++tally.saves;
        if (!base.opened) {
            ADD_FAILURE() << "the window did not open again";
            return false;
        }
        reads.insert(base.reads.begin(), base.reads.end());
        if (base.wentThrough() && !base.changed.isEmpty())
            adoptWhatItLeft();
    }
    if (!base.wentThrough() || !base.changed.isEmpty()) {
        std::printf("[ odd codes ] %s, %s: no memory on which the save goes through (%s; boxes %s; wrote %d; %d cells "
                    "changed)\n",
                    RunPartName(::testing::TestParamInfo<RunPart>(run, 0)).c_str(), action.c_str(),
                    Text(base.pressed).c_str(), Text(base.boxes).c_str(), base.wrote ? 1 : 0,
                    static_cast<int>(base.changed.size()));
        return false;
    }
    ++tally.actions;
    std::map<CellPlace, sim::Cell> held;
    for (const CellPlace& c : reads)
        held[c] = world.savedCell(c.first, c.second);

    // ---- The odd codes, in the bytes read ----
    // The work in jobs: each code's bytes (those that do not hold it already) in as many slices as the
    // run has parts; this part takes every parts-th job.
    std::vector<std::pair<uint8_t, std::vector<Place>>> jobs;
    const auto parts = static_cast<size_t>(run.parts);
    for (const uint8_t code : OddCodes) {
        std::vector<Place> places;
        for (const auto& [c, bytes] : held) {
            for (int i = 0; i < 4; ++i) {
                if (bytes[static_cast<size_t>(i)] != code && !SetByADialog(base.dialogs, c.second, i))
                    places.push_back({c.first, c.second, i});
            }
        }
        const size_t slice = std::max<size_t>(1, (places.size() + parts - 1) / parts);
        for (size_t from = 0; from < places.size(); from += slice) {
            const auto first = places.begin() + static_cast<std::ptrdiff_t>(from);
            jobs.emplace_back(code, std::vector<Place>(first, first + static_cast<std::ptrdiff_t>(std::min(slice, places.size() - from))));
        }
    }
    for (size_t j = static_cast<size_t>(run.part); j < jobs.size(); j += parts) {
        const uint8_t code = jobs[j].first;
        std::vector<std::vector<Place>> sets;
        std::vector<Place> rest;
        for (const Place& p : jobs[j].second) {
            if (tally.suspects.contains(p))
                sets.push_back({p});
            else
                rest.push_back(p);
        }
        if (!rest.empty())
            sets.push_back(rest);
        // The halves of a set not judged are tried each on its own, the first half first.
        const auto split = [&sets](const std::vector<Place>& odd) {
            if (odd.size() < 2)
                return;
            const auto half = odd.begin() + static_cast<std::ptrdiff_t>(odd.size() / 2);
            sets.emplace_back(half, odd.end());
            sets.emplace_back(odd.begin(), half);
        };
        while (!sets.empty()) {
            const std::vector<Place> odd = std::move(sets.back());
            sets.pop_back();
            std::map<CellPlace, sim::Cell> memory = held;
            for (const Place& p : odd)
                memory[{p.slot, p.cell}][static_cast<size_t>(p.index)] = code;
            world.setUpUnits([&](sim::SimModel& m) {
                for (const auto& [c, bytes] : memory)
                    m.setCell(device, c.first, c.second, bytes);
            });
            const Outcome saved = SaveWithNoEdit(world, name, control);
            ++tally.saves;
            const std::string what = "code " + std::to_string(code) + " in " + std::to_string(odd.size()) +
                                     " byte(s) from slot " + std::to_string(odd.front().slot) + " cell " +
                                     std::to_string(odd.front().cell) + " byte " + std::to_string(odd.front().index);
            // An odd code that hides the window's item or the control judged leaves its bytes unjudged.
            if (!saved.opened) {
                split(odd);
                continue;
            }
            if (!saved.changed.isEmpty()) {
                ADD_FAILURE() << what << ", saved with no edit (" << Text(saved.pressed) << "; boxes "
                              << Text(saved.boxes) << "):\n" << Text(saved.changed, "\n");
                continue;
            }
            if (saved.wentThrough()) {
                tally.judged += odd.size();
                continue;
            }
            EXPECT_TRUE(saved.refused || !saved.worked) << what << ": the save wrote nothing and no box said why (" << Text(saved.pressed)
                                       << "; boxes " << Text(saved.boxes) << ")";
            if (odd.size() == 1) {
                ++tally.refusedAlone;
                tally.suspects.insert(odd.front());
            }
            split(odd);
        }
    }
    return true;
}

class OddCodeSave : public ::testing::TestWithParam<RunPart> {};

TEST_P(OddCodeSave, WritesBackEachOddCodeAsRead) {
    const RunPart& run = GetParam();
    const QString name = QString::fromStdString(run.run.window);
    const ScopedLocale inLocale("pl_PL");
    WindowWorld world;
    ASSERT_TRUE(world.start(run.run.kind, 0, 0x00));

    const Outcome opened = SaveWithNoEdit(world, name);
    if (!opened.opened)
        GTEST_SKIP() << "the window does not open on this unit";
    if (opened.fedByItsCaller)
        GTEST_SKIP() << "a dialog fed by its caller is judged through its callers";
    Tally tally;
    if (!opened.pressed.isEmpty())
        JudgeAction(world, run, std::nullopt, tally);
    for (const UserControl& c : DialogOpeners(world, name))
        JudgeAction(world, run, c, tally);
    std::printf("[ odd codes ] %s: %d saving actions judged, %zu odd bytes judged, %zu refused alone, %d saves\n",
                RunPartName(::testing::TestParamInfo<RunPart>(run, 0)).c_str(), tally.actions, tally.judged,
                tally.refusedAlone, tally.saves);
}

// The windows whose runs take longest (many saving actions, many bytes read, slow windows), listed
// first so that ctest gives each a shard of its own; the longest in parts.
const std::vector<std::pair<std::string, int>>& LongWindows() {
    static const std::vector<std::pair<std::string, int>> windows{
        {"frmVyrnElch1", 2}, {"frmVyrnElch", 2}, {"frmKolvaCPU_4", 2}, {"frmVyrnMulti", 2}, {"frmVorido", 1},
        {"frmVyrnTemp", 1},  {"frmDrupa", 1},    {"frmVyrnIR2ch", 1},
        {"frmVyrnIR2ch_quarel", 1}, {"frmTCD", 1}, {"frmFOLKA_O2", 1}, {"frmFOLKA_Elch", 1},
    };
    return windows;
}

TEST(OddCodeParts, EveryLongWindowIsARegisteredWindow) {
    EXPECT_EQ(UnknownLongWindows(LongWindows()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, OddCodeSave, ::testing::ValuesIn(RunsInParts(LongWindows())), RunPartName);

} // namespace
