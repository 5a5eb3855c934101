// A step the unit did not answer is never shown as done: every control of every registered window that
// sends a write (buttons whatever their caption, check boxes, option buttons, lists, each also as an
// edit followed by the window's saves; with the live reading running and stopped), worked with each of
// its steps lost in turn (the answer, and the request: the frames up to its last one that changes the
// unit; of a long action the first, the middle and the last ones), tells no success, tells a failure
// when a write, store or command went unanswered, and leaves nothing that a later save commits. Once
// the window is closed, the unit measures with what the action left: the cells of the action that lost
// the step are then, in the working and the stored memory alike, all as they were or all as the whole
// action leaves them, unless the link could not put them back and says so by refusing the next store
// ("TxtLink_Unfinished"); it then named each such cell in a box as the action stopped ("TxtLink_HalfWay").
// Then a store is sent to each unit the action wrote to, as the save of any
// other window ends, and after a power cycle the cells of the action that lost the step are all as they
// were or all as the whole action leaves them (each other cell the control wrote one or the other). At
// the step in the middle of each action's changes the line is also lost from that frame on, the
// put-back with it: the units are then switched off and on and connected again (F8) before that store,
// so that what a unit keeps without a store is put back before it, and the same holds. In a run of its
// own, another analyser of the kind takes the unit's place before F8: nothing of the action is put back
// onto it, no store to it is refused, and the user is told that the first one may still hold cells of
// the action ("TxtLink_HalfWayOther"). Every such action that the link could not put back is then
// worked once more on a unit of an RS485 network, the line lost from the same frame on, and the user
// gives the device another number: nothing of it stays fenced at the old address, and the next store
// and a power cycle leave its cells all as they were or all new. Each window and
// unit kind is a test of its own. TERVO_LOST_STEP_TRACE=1 prints each action's frames;
// TERVO_LOST_STEP_CONTROL names the one control to try.
#include "ActionFrames.h"
#include "AddressChange.h"
#include "AnalyserSim.h"
#include "MenuRoutes.h"
#include "MessageClasses.h"
#include "RoundTrip.h"
#include "RunParts.h"
#include "SimAddressing.h"
#include "TestSupport.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/Ui.h"
#include "link/Commands.h"
#include "link/LinkState.h"
#include "link/UnitContext.h"
#include "link/UnitRoute.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr uint32_t Seed = 777;
// The memories and serial numbers of another analyser of the same kind.
constexpr uint32_t OtherSeed = 9091;

// A control of the window the user can work (WindowWorld.h), and whether it is an edit after which
// the window's saving buttons are pressed.
struct Control : UserControl {
    bool thenSave = false;
};

void WorkableControls(QWidget* w, bool halted, std::vector<Control>& out) {
    std::vector<UserControl> found;
    UserControls(w, halted, found);
    for (const UserControl& c : found) {
        const bool known = std::any_of(out.begin(), out.end(), [&](const Control& o) {
            return o.kind == c.kind && o.index == c.index && o.name == c.name;
        });
        if (!known)
            out.push_back({c, false});
    }
}

// Presses the window's saving buttons in turn, as PressSaveButtons does, and stops once a failure was
// told: a user told that a save failed does not go on to the next one (each save button is also tried
// on its own). `pressed` runs after each press; the boxes every press showed stay for the judgement.
void PressSavesUntilOneFails(AppContext& ctx, const QPointer<QWidget>& w, const std::function<void()>& pressed) {
    PressSaveButtons(
        ctx, w, [&pressed](const QString&) { pressed(); }, {}, [&ctx] { return FailureTold(ctx.ui()); });
}

// What working a control sent and told: the frames that stopping the reading sent first, the edit's own
// frames, what the edit told as success, where each action of the control ends among its frames (the
// edit, then each save pressed), and the boxes all of them showed.
struct ActionRecord {
    size_t haltFrames = 0;
    size_t editFrames = 0;
    QStringList editSaid;
    std::vector<size_t> actionEnds;
    QList<ShownMessage> shown;
};

// Works the control in a window just opened: the reading stopped first when the control needs it, the
// saving buttons pressed after it when it is an edit. An edit and each save are actions of their own:
// what the edit sent and told before the first save is kept apart. False when the control could not
// be worked.
bool WorkAction(WindowWorld& world, const QPointer<QWidget>& win, const Control& c, ActionRecord& out) {
    out = {};
    const size_t beforeHalt = world.sim.frameCount();
    if (c.halted)
        HaltReading(world.ctx, win);
    out.haltFrames = world.sim.frameCount() - beforeHalt;
    // The window's timers stop, so that no live tick mixes its frames into the action's: the action
    // sends the same frames each time, and its n-th frame of a command is the one lost.
    for (QTimer* t : win->findChildren<QTimer*>())
        t->stop();
    const size_t before = world.sim.frameCount();
    if (!WorkControl(win, c))
        return false;
    out.editFrames = world.sim.frameCount() - before;
    out.editSaid = SuccessTold(world.ctx.ui());
    out.actionEnds = {out.editFrames};
    // Each press of a save starts the boxes shown anew: those of every action are kept here.
    out.shown = world.ctx.ui().shown();
    if (c.thenSave && !win.isNull())
        PressSavesUntilOneFails(world.ctx, win, [&] {
            out.actionEnds.push_back(world.sim.frameCount() - before);
            out.shown << world.ctx.ui().shown();
        });
    return true;
}

// The steps of an action among its frames: how many frames up to its last one that changes the unit,
// and those of them from `firstStep` on that change it (counted from `firstStep`). The reads after the
// last change show what the unit holds now; every change was taken by then, so a success told is
// true. Outputs forced to what the window shows after the settings were stored are the window's
// output test going on as it refills, not a step of the save.
struct ActionSteps {
    size_t steps = 0;
    std::vector<size_t> changing;
};

ActionSteps StepsOf(const std::vector<QByteArray>& frames, size_t firstStep) {
    ActionSteps s;
    bool stored = false;
    for (size_t m = 0; m < frames.size(); ++m) {
        const auto command = static_cast<uint8_t>(frames[m].at(0));
        stored = stored || command == CommandCode::StoreSettings;
        if (ChangesTheUnit(frames[m]) && !(stored && command == CommandCode::ForceOutput))
            s.steps = m + 1;
    }
    for (size_t m = firstStep; m < s.steps; ++m) {
        if (ChangesTheUnit(frames[m]))
            s.changing.push_back(m - firstStep);
    }
    return s;
}

// The cells only the action that frame n is a step of writes (the edit, or one of the saves after it,
// by where the actions end among the frames): they are all old or all new.
std::set<std::pair<int, int>> OwnCells(const std::vector<QByteArray>& frames, size_t firstStep,
                                       const std::vector<size_t>& ends, size_t n) {
    size_t from = firstStep;
    size_t to = frames.size();
    for (const size_t end : ends) {
        if (end > n) {
            to = end;
            break;
        }
        from = end;
    }
    std::set<std::pair<int, int>> own = WrittenCells({frames.begin() + long(from), frames.begin() + long(to)});
    std::vector<QByteArray> others(frames.begin(), frames.begin() + long(from));
    others.insert(others.end(), frames.begin() + long(to), frames.end());
    for (const auto& sc : WrittenCells(others))
        own.erase(sc);
    return own;
}

// The slots of the unit among the cells.
std::set<int> SlotsOf(const std::set<std::pair<int, int>>& cells) {
    std::set<int> unitSlots;
    for (const auto& sc : cells)
        unitSlots.insert(sc.first);
    return unitSlots;
}

// The exchanges of an action of `steps` exchanges that are lost in turn: each one of a short action; of
// a longer one, where each would take too long, the first ones, those around the middle and the last
// ones (a long action writes a table or copies an area: its middle is where it stops half-way).
std::vector<size_t> LostExchanges(size_t steps) {
    constexpr size_t Each = 6;
    std::set<size_t> lost;
    for (size_t n = 0; n < steps; ++n) {
        const bool first = n < Each;
        const bool middle = n + Each / 2 >= steps / 2 && n < steps / 2 + Each / 2;
        const bool last = n + Each >= steps;
        if (steps <= 3 * Each || first || middle || last)
            lost.insert(n);
    }
    return {lost.begin(), lost.end()};
}

// Where a byte of a cell stands after an action: as it was, as the whole action leaves it, both (the
// action does not change it) or neither.
enum class ByteHeld { Neither, Old, New, Both };

ByteHeld Held(uint8_t held, uint8_t before, uint8_t after) {
    if (held == before && held == after)
        return ByteHeld::Both;
    if (held == before)
        return ByteHeld::Old;
    return held == after ? ByteHeld::New : ByteHeld::Neither;
}

// A cell written by the control: its bytes as the unit holds them after the lost step, as they were
// before the control and as the whole action leaves them (the working memory's, then, where the judgement
// looks at both, the stored memory's), and a text naming them.
struct CellStates {
    std::vector<uint8_t> held;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    QString text;
};

// Adds a fault for a cell that holds bytes neither as they were nor as the whole action leaves them,
// or some of each; and one when the cells only the action that lost the step writes (`own`) are some as
// they were and some new.
void JudgeCells(const QString& lost, const std::map<std::pair<int, int>, CellStates>& cells,
                const std::set<std::pair<int, int>>& own, QStringList& faults) {
    QStringList oldCells;
    QStringList newCells;
    for (const auto& [sc, c] : cells) {
        bool isOld = false;
        bool isNew = false;
        bool neither = false;
        for (size_t b = 0; b < c.held.size(); ++b) {
            const ByteHeld h = Held(c.held[b], c.before[b], c.after[b]);
            isOld = isOld || h == ByteHeld::Old;
            isNew = isNew || h == ByteHeld::New;
            neither = neither || h == ByteHeld::Neither;
        }
        if (neither || (isOld && isNew))
            faults << lost + QStringLiteral(": ") + c.text;
        else if (own.contains(sc) && isOld)
            oldCells << c.text;
        else if (own.contains(sc) && isNew)
            newCells << c.text;
    }
    if (!oldCells.isEmpty() && !newCells.isEmpty())
        faults << lost + QStringLiteral(": half the action kept, %1 cells new, %2 as they were; new: %3; old: %4")
                             .arg(newCells.size())
                             .arg(oldCells.size())
                             .arg(newCells.first(), oldCells.first());
}

std::vector<uint8_t> Bytes(const sim::Cell& c) {
    return {c.begin(), c.end()};
}

std::vector<uint8_t> Bytes(const sim::Cell& working, const sim::Cell& stored) {
    std::vector<uint8_t> both = Bytes(working);
    both.insert(both.end(), stored.begin(), stored.end());
    return both;
}

// The parts of the windows whose lost steps take longest (RunParts.h): each part loses the steps whose
// place in the order the whole test loses them is its own (each part works every control once with
// nothing lost, in the same order, to know its steps). With 24 shards (tests/app/CMakeLists.txt) each
// shard gets one of these 24 parts, and the shards even out.
const std::vector<std::pair<std::string, int>>& LongWindows() {
    static const std::vector<std::pair<std::string, int>> parts{
        {"frmVyrnElch1", 6},     {"frmVyrnElch", 5},           {"frmKolvaCPU_4", 4},
        {"frmServiceAnaOut", 3}, {"frmServiceAnaOutIonly", 3}, {"frmVyrnMulti", 3},
    };
    return parts;
}

// Lost exchanges a window does not tell in a box. The quarel module may not answer the store after an
// amplitude setting while it starts regulating: that store's silence is not reported (its live readout
// shows what the module holds once the regulation countdown has run out). The display module's
// recording and mass-storage switches are sent quiet: their status label changes only on the module's
// confirming answer, and the module's own screen, mirrored every second, shows its state. Every other
// lost exchange must be told.
bool SilentLossAllowed(const QString& window, const QString& button, int command) {
    if (window == QLatin1String("frmDisplayXDP"))
        return (button == QLatin1String("Command1") || button == QLatin1String("Command2")) &&
               command == CommandCode::DisplayModuleCommand;
    return window == QLatin1String("frmVyrnIR2ch_quarel") && button.startsWith(QLatin1String("Command22(")) &&
           command == CommandCode::StoreSettings;
}

// The cells of the unit that the boxes among `shown` that tell of a half-way action ("TxtLink_HalfWay")
// name as held as the action wrote them (not those named as kept by a store of the action).
std::set<int> CellsToldHalfWay(AppContext& ctx, const QList<ShownMessage>& shown, const Unit& unit) {
    const QString place = UnitPlaceText(ctx, unit) + QStringLiteral(": ");
    const QString storedLabel = ctx.text(QStringLiteral("TxtLink_HalfWayStored"));
    std::set<int> cells;
    for (const ShownMessage& m : shown) {
        if (m.textKey != QLatin1String("TxtLink_HalfWay"))
            continue;
        for (const QString& line : m.text.split(u'\n')) {
            const qsizetype at = line.indexOf(place);
            if (at < 0)
                continue;
            for (const QString& part : line.mid(at + place.size()).split(QStringLiteral("; "))) {
                if (part.startsWith(storedLabel))
                    continue;
                for (const QString& cell : part.split(QStringLiteral(", ")))
                    cells.insert(cell.toInt());
            }
        }
    }
    return cells;
}

// The cells of the unit at the slot of the world's device that the link knows an action left
// half-written.
QList<int> HalfWrittenAt(WindowWorld& world, int slot) {
    UnitContext unit(world.ctx, UnitAt(world.device, slot));
    return HalfWrittenCells(unit, UnitAddress(unit));
}

// What each cell the control writes holds at the world's device now (after a power cycle), beside what
// it held before and what the whole action leaves in it. On a network the unit's serial number and
// address byte (cells 1 and 5 of slot 0) are its own, and are left out.
std::map<std::pair<int, int>, CellStates> HeldNow(WindowWorld& world,
                                                  const std::map<std::pair<int, int>, sim::Cell>& whole) {
    std::map<std::pair<int, int>, CellStates> cycled;
    for (const auto& [sc, after] : whole) {
        if (world.device != 0 && sc.first == 0 && (sc.second == 1 || sc.second == AddressCell))
            continue;
        const sim::Cell held = world.sim.cell(world.device, sc.first, sc.second);
        const sim::Cell before = world.savedCell(sc.first, sc.second);
        cycled[sc] = {Bytes(held), Bytes(before), Bytes(after),
                      QStringLiteral("slot %1 cell %2 holds %3, held %4, whole action %5")
                          .arg(sc.first)
                          .arg(sc.second)
                          .arg(QString::fromStdString(CellText(held)), QString::fromStdString(CellText(before)),
                               QString::fromStdString(CellText(after)))};
    }
    return cycled;
}

// The units take a new device number from their address byte (sim/SimAddressing.h) only while the user
// changes it here: before, an action that writes that byte leaves the unit where it is, as on the direct
// link of the lost-step test. The user gives the world's device the number `to` through the address
// dialog; true when the unit then answers there, and the world's device is that one from then on.
bool MoveTheDevice(WindowWorld& world, int to) {
    sim::SimModel::Handler store;
    sim::SimModel::Handler writeWord;
    world.sim.configure([&](sim::SimModel& m) {
        store = m.handler(CommandCode::StoreSettings);
        writeWord = m.handler(CommandCode::WriteWord);
    });
    sim::InstallAddressing(world.units);
    const bool changed = ChangeAddress(world, to) &&
                         world.sim.inspect([to](sim::SimModel& m) { return m.unit(to, 0).present; });
    const auto own = [](const sim::SimModel::Handler& h) -> sim::SimModel::Handler {
        if (h)
            return h;
        return [](sim::SimModel& m, const QByteArray& f, const QString& line) { return m.answerBuiltIn(f, line); };
    };
    world.sim.configure([&](sim::SimModel& m) {
        m.setHandler(CommandCode::StoreSettings, own(store));
        m.setHandler(CommandCode::WriteWord, own(writeWord));
    });
    if (changed)
        world.device = to;
    // The address change set its own handling of boxes: the dialogs a control opens are pressed
    // through again.
    PressDialogsThrough(world.ctx);
    return changed;
}

// An action that stopped half-way, to be worked again on a unit of an RS485 network and followed by
// the user's address change: the control, the frame from which the line is lost, the cells the control
// writes with what the whole action leaves in them once stored, and the cells only the action that
// loses the frame writes.
struct AddressChangeRun {
    Control control;
    size_t lostFrom = 0;
    std::map<std::pair<int, int>, sim::Cell> whole;
    std::set<std::pair<int, int>> own;
};

// Each action of `runs` worked on a unit at device 1 of an RS485 network (the same memories as the
// lost-step test's unit), with the line lost from its frame `lostFrom` on, the put-back with it. Where
// the link then knows cells of it half-written, the user gives the device number 2 through the address
// dialog while the unit still measures with what the action left, and a store goes to each unit the
// action wrote to, as the next save of any window sends it: it is not refused, nothing is left
// half-written, and after a power cycle the cells of the action are all as they were or all as the
// whole action leaves them. What the link fenced went with its analyser to the new address.
void AddressChangeAfterHalfWay(const RunPart& part, const std::vector<AddressChangeRun>& runs, QStringList& faults) {
    constexpr int OldDevice = 1;
    constexpr int NewDevice = 2;
    // Only a direct link finds the display module (AddressChange.h).
    if (runs.empty() || !AddressCanChange(part.run.kind))
        return;
    const QString name = QString::fromStdString(part.run.window);
    WindowWorld world;
    world.device = OldDevice;
    if (!world.start(part.run.kind, Seed)) {
        faults << QStringLiteral("the unit at device %1 of a network was not found").arg(OldDevice);
        return;
    }
    PressDialogsThrough(world.ctx);
    int moved = 0; // the actions after which the device took the new number
    for (const AddressChangeRun& run : runs) {
        const Control& c = run.control;
        // An action that writes the unit's address byte changes the address itself.
        if (run.whole.contains({0, AddressCell}))
            continue;
        const QString lost = QStringLiteral("%1%2, line lost from frame %3 on, then the device given number %4")
                                 .arg(c.text(), c.thenSave ? QStringLiteral(" then save") : QString())
                                 .arg(run.lostFrom)
                                 .arg(NewDevice);
        std::set<std::pair<int, int>> written;
        for (const auto& [sc, cell] : run.whole)
            written.insert(sc);
        QPointer<QWidget> w = world.openAfresh(name);
        if (w.isNull()) {
            faults << lost + QStringLiteral(": the window did not open");
            break;
        }
        world.sim.clearFrames();
        world.ctx.ui().clearShown();
        world.sim.addStandingFault({.kind = sim::FaultKind::LostRequest, .frames = -1, .after = int(run.lostFrom)});
        ActionRecord record;
        const bool worked = WorkAction(world, w, c, record);
        world.sim.clearFaults();
        world.close(w);
        if (!worked)
            continue;
        bool fenced = false;
        for (const int slot : SlotsOf(written))
            fenced = fenced || !HalfWrittenAt(world, slot).isEmpty();
        // Nothing half-written here (every cell went back): nothing to follow.
        if (!fenced)
            continue;
        world.ctx.ui().clearShown();
        if (!MoveTheDevice(world, NewDevice)) {
            // A cell whose old value the link never read cannot go back: nothing is stored to the unit
            // then, the new address neither, and the user is told why. A unit the action left unable to
            // answer the settings window's search cannot be given another number either, and the user
            // is told that no analyser was found.
            const QStringList told = world.ctx.ui().shownKeys();
            if (!told.contains(QStringLiteral("TxtLink_Unfinished")) && !told.contains(QStringLiteral("TxtMsg_078")))
                faults << lost + QStringLiteral(": the unit did not take the new number, and no refusal was told (shown: %1)")
                                     .arg(world.ctx.ui().shownKeys().join(QStringLiteral(", ")));
            continue;
        }
        ++moved;
        // What the link fenced went with the analyser: nothing is left at the old address.
        for (const int slot : SlotsOf(written)) {
            UnitContext old(world.ctx, UnitAt(OldDevice, slot));
            if (const QList<int> left = HalfWrittenCells(old, UnitAddress(old)); !left.isEmpty())
                faults << lost + QStringLiteral(": %1 cells of slot %2 left fenced at the old address").arg(left.size()).arg(slot);
        }
        // A store to each unit the action wrote to goes out only once the link has put back every cell
        // of it at the new address; else it is refused, and the user told why.
        for (const int slot : SlotsOf(written)) {
            UnitContext unit(world.ctx, UnitAt(world.device, slot));
            world.ctx.ui().clearAnswers();
            world.ctx.ui().clearShown();
            const bool stored = SendStoreSettings(unit);
            const bool refused = world.ctx.ui().shownKeys().contains(QStringLiteral("TxtLink_Unfinished"));
            if (!stored && !refused)
                faults << lost + QStringLiteral(": the store to slot %1 at its new address failed (shown: %2)")
                                     .arg(slot)
                                     .arg(world.ctx.ui().shownKeys().join(QStringLiteral(", ")));
            if (!refused && !HalfWrittenAt(world, slot).isEmpty())
                faults << lost + QStringLiteral(": slot %1 left half-written, the store at its new address neither refused nor preceded by the put-back").arg(slot);
        }
        world.sim.powerCycle(world.device);
        JudgeCells(lost, HeldNow(world, run.whole), run.own, faults);
        // The device back at its first number for the next action.
        world.restoreUnits();
        if (!MoveTheDevice(world, OldDevice)) {
            faults << lost + QStringLiteral(": the unit did not take its first number back");
            break;
        }
    }
    ::testing::Test::RecordProperty("address_changes", moved);
}

class LostStep : public ::testing::TestWithParam<RunPart> {};

TEST_P(LostStep, NoSuccessToldAndNoCellHalfWritten) {
    const WindowRun& run = GetParam().run;
    const int part = GetParam().part;
    const int parts = GetParam().parts;
    const QString name = QString::fromStdString(run.window);
    // The direct link's world goes before the network's (AddressChangeAfterHalfWay) starts.
    std::optional<WindowWorld> direct;
    direct.emplace();
    WindowWorld& world = *direct;
    ASSERT_TRUE(world.start(run.kind, Seed));
    // The dialogs a control opens are pressed through: their saving button, else closed.
    PressDialogsThrough(world.ctx);

    QPointer<QWidget> w = world.open(name);
    if (w.isNull())
        GTEST_SKIP() << "the window does not open on this unit";
    std::vector<Control> controls;
    WorkableControls(w, false, controls);
    if (HaltReading(world.ctx, w))
        WorkableControls(w, true, controls);
    world.close(w);

    const auto openFresh = [&] { return world.openAfresh(name); };
    const auto success = [&] { return SuccessTold(world.ctx.ui()); };
    const auto failureTold = [&] { return FailureTold(world.ctx.ui()); };

    // The control worked in a window just opened (WorkAction), and what it sent and told.
    size_t editFrames = 0;
    size_t haltFrames = 0;
    QStringList editSaid;
    std::vector<size_t> actionEnds;
    QList<ShownMessage> shownInAct;
    const auto act = [&](const QPointer<QWidget>& win, const Control& c) {
        ActionRecord record;
        const bool worked = WorkAction(world, win, c, record);
        haltFrames = record.haltFrames;
        editFrames = record.editFrames;
        editSaid = record.editSaid;
        actionEnds = record.actionEnds;
        shownInAct = record.shown;
        return worked;
    };
    // After the window has gone, a store to each unit the action wrote to, as another window's save
    // sends it; then the units are switched off and on. The slots whose store the link refused and
    // said why.
    const auto storeLaterAndPowerCycle = [&](const std::set<std::pair<int, int>>& written) {
        std::set<int> refused;
        for (const int slot : SlotsOf(written)) {
            UnitContext unit(world.ctx, UnitAt(0, slot));
            world.ctx.ui().clearAnswers();
            world.ctx.ui().clearShown();
            (void)SendStoreSettings(unit);
            if (world.ctx.ui().shownKeys().contains(QStringLiteral("TxtLink_Unfinished")))
                refused.insert(slot);
        }
        world.sim.powerCycle(0);
        return refused;
    };

    QStringList faults;
    std::vector<AddressChangeRun> addressRuns;
    std::set<QByteArray> tried;
    size_t lostSteps = 0; // the lost steps met so far, the other parts' too: the part's own are those of its place
    // TERVO_LOST_STEP_CONTROL names the one control to try (a run while mending a window).
    const QString only = qEnvironmentVariable("TERVO_LOST_STEP_CONTROL");
    for (size_t ci = 0; ci < controls.size(); ++ci) {
        const Control c = controls[ci];
        if (!only.isEmpty() && c.name != only)
            continue;
        const QString what = c.text() + (c.thenSave ? QStringLiteral(" then save") : QString());
        // The action with nothing lost: its frames, and what it leaves in the cells it writes.
        w = openFresh();
        if (w.isNull())
            break;
        world.sim.clearFrames();
        world.ctx.ui().clearShown();
        if (!act(w, c)) {
            world.close(w);
            continue;
        }
        const std::vector<QByteArray> frames = world.sim.frameBytes();
        // What stopping the reading sent (and what the program did on it) is the user's step before the
        // action, not a step of it.
        const size_t firstStep = haltFrames;
        const size_t ownEditFrames = c.thenSave ? firstStep + editFrames : frames.size();
        world.close(w);
        const bool changes = std::any_of(frames.begin(), frames.end(), [](const QByteArray& f) {
            return ChangesTheUnit(f);
        });
        if (qEnvironmentVariableIsSet("TERVO_LOST_STEP_TRACE")) {
            std::fprintf(stderr, "%s: %zu frames%s\n", qPrintable(what), frames.size(), changes ? ", changes the unit" : "");
            for (const QByteArray& f : frames)
                std::fprintf(stderr, "  %s\n", f.toHex(' ').constData());
        }
        if (!changes) {
            // An edit that writes nothing by itself is tried once more with the saves after it.
            if (!c.thenSave && c.kind != QLatin1String("button")) {
                Control edit = c;
                edit.thenSave = true;
                controls.push_back(edit);
            }
            continue;
        }
        const std::set<std::pair<int, int>> written = WrittenCells(frames);
        const std::vector<size_t> ends = actionEnds;
        // What the whole action leaves in the unit before any other window runs.
        std::map<std::pair<int, int>, std::pair<sim::Cell, sim::Cell>> wholeNow;
        for (const auto& sc : written)
            wholeNow[sc] = {world.sim.cell(0, sc.first, sc.second), world.sim.storedCell(0, sc.first, sc.second)};
        storeLaterAndPowerCycle(written);
        std::map<std::pair<int, int>, sim::Cell> whole;
        for (const auto& sc : written)
            whole[sc] = world.sim.cell(0, sc.first, sc.second);

        // The action's own steps (StepsOf).
        const ActionSteps actionSteps = StepsOf(frames, firstStep);
        const size_t steps = actionSteps.steps;
        // An action whose steps another control already sent (the same save after another edit) was
        // tried with them; but one that wrote back what the unit held (a save with no edit) cannot leave
        // a cell half-written, so the first one that changes a cell is tried too.
        const bool changesACell = std::any_of(wholeNow.begin(), wholeNow.end(), [&world](const auto& held) {
            const sim::Cell before = world.savedCell(held.first.first, held.first.second);
            return held.second.first != before || held.second.second != before;
        });
        QByteArray signature(1, changesACell ? '\1' : '\0');
        for (size_t m = 0; m < steps; ++m)
            signature += frames[m].left(4);
        if (!tried.insert(signature).second)
            continue;
        // The step in the middle of the action's changes, from which on the line is also lost as a whole
        // (the put-back too): what the link could not put back then goes back after a power cycle and
        // F8, before the user's next save.
        const std::vector<size_t>& changing = actionSteps.changing;
        const std::vector<size_t> each = LostExchanges(steps - firstStep);
        std::set<size_t> lostHere(each.begin(), each.end());
        const std::optional<size_t> lineGoneAt =
            changing.empty() ? std::nullopt : std::optional<size_t>(changing[changing.size() / 2]);
        if (lineGoneAt)
            lostHere.insert(*lineGoneAt);
        for (const size_t k : lostHere) {
            const size_t n = firstStep + k;
            const std::set<std::pair<int, int>> own = OwnCells(frames, firstStep, ends, n);
            const auto command = static_cast<uint8_t>(frames[n].at(0));
            // The how-manieth frame of its command it is in the action (a repeat after a lost answer
            // is a frame of its own in the record, and lost with it).
            int before = 0;
            for (size_t m = 0; m < n; ++m)
                before += static_cast<uint8_t>(frames[m].at(0)) == command ? 1 : 0;
            // The losses tried at this step: the frame's answer, its request, and where it is the step in
            // the middle, the line from this frame on.
            struct Run {
                QString what;
                sim::Fault fault;
                bool lineGone = false;
                bool otherAnalyser = false; // another analyser of the kind takes the unit's place after it
            };
            std::vector<Run> runs;
            if (std::find(each.begin(), each.end(), k) != each.end()) {
                for (const Loss& loss : Losses) {
                    // A read changes nothing in the unit: losing its request is losing its answer.
                    if (!loss.carriedOut && !ChangesTheUnit(frames[n]))
                        continue;
                    sim::Fault fault = loss.at(before, 2);
                    fault.command = command;
                    runs.push_back({QString::fromLatin1(loss.what), fault, false});
                }
            }
            if (lineGoneAt == k) {
                const sim::Fault lineLost{.kind = sim::FaultKind::LostRequest, .frames = -1, .after = int(n)};
                runs.push_back({QStringLiteral("line lost from it on"), lineLost, true});
                runs.push_back({QStringLiteral("line lost from it on, then another analyser"), lineLost, true, true});
            }
            for (const Run& run : runs) {
                if (lostSteps++ % size_t(parts) != size_t(part))
                    continue;
                const QString lost = QStringLiteral("%1, frame %2 (command %3, %4)")
                                         .arg(what)
                                         .arg(n)
                                         .arg(command)
                                         .arg(run.what);
                w = openFresh();
                if (w.isNull())
                    break;
                world.sim.clearFrames();
                world.ctx.ui().clearShown();
                world.sim.addStandingFault(run.fault);
                const bool worked = act(w, c);
                world.sim.clearFaults();
                if (worked && c.thenSave && n < ownEditFrames) {
                    // A step of the edit was lost: the edit tells no success; the saves pressed after it
                    // are actions of their own, whose steps were all answered.
                    if (!editSaid.isEmpty())
                        faults << lost + QStringLiteral(": said ") + editSaid.join(u',');
                } else if (worked) {
                    const QStringList said = success();
                    if (!said.isEmpty())
                        faults << lost + QStringLiteral(": said ") + said.join(u',');
                    if (ChangesTheUnit(frames[n]) && !failureTold() && !SilentLossAllowed(name, c.name, command))
                        faults << lost + QStringLiteral(": told no failure (shown: %1)")
                                             .arg(world.ctx.ui().shownKeys().join(QStringLiteral(", ")));
                }
                world.close(w);
                // Right after the lost step, before any other window runs, the unit measures with its
                // working memory, and a store sent by any window makes it lasting: the cells only the
                // action that lost the step writes are, in both memories, all as they were or all as the
                // whole action leaves them. Only where the link could not put them back does it know them
                // half-written; it then refuses every later store to that unit and says why.
                std::set<int> halfWritten;
                for (const int slot : SlotsOf(written)) {
                    if (!HalfWrittenAt(world, slot).isEmpty())
                        halfWritten.insert(slot);
                    // The user was told which cells of the unit it may now hold.
                    const std::set<int> told = CellsToldHalfWay(world.ctx, shownInAct, UnitAt(0, slot));
                    for (const int cell : HalfWrittenAt(world, slot)) {
                        if (!told.contains(cell))
                            faults << lost + QStringLiteral(": slot %1 cell %2 left half-written and not named in a TxtLink_HalfWay box").arg(slot).arg(cell);
                    }
                }
                std::map<std::pair<int, int>, CellStates> now;
                for (const auto& sc : own) {
                    if (halfWritten.contains(sc.first))
                        continue;
                    const sim::Cell held = world.sim.cell(0, sc.first, sc.second);
                    const sim::Cell stored = world.sim.storedCell(0, sc.first, sc.second);
                    const sim::Cell before = world.savedCell(sc.first, sc.second);
                    const auto& [after, afterStored] = wholeNow.at(sc);
                    now[sc] = {Bytes(held, stored), Bytes(before, before), Bytes(after, afterStored),
                               QStringLiteral("right after it, slot %1 cell %2 holds %3 (stored %4), held %5, whole action %6 (stored %7)")
                                   .arg(sc.first)
                                   .arg(sc.second)
                                   .arg(QString::fromStdString(CellText(held)), QString::fromStdString(CellText(stored)),
                                        QString::fromStdString(CellText(before)), QString::fromStdString(CellText(after)),
                                        QString::fromStdString(CellText(afterStored)))};
                }
                JudgeCells(lost, now, own, faults);
                if (run.otherAnalyser) {
                    // The user puts another analyser of the kind in the unit's place and connects again
                    // (F8); then a store to each unit, as another window's save sends it. Nothing the
                    // first analyser was left with is put back onto this one, no store is refused for
                    // it, and the user is told where the first one may still hold cells of the action.
                    world.swapAnalyser(OtherSeed);
                    Reconnect(*world.mainWindow);
                    QStringList told;
                    for (const int slot : SlotsOf(written)) {
                        UnitContext unit(world.ctx, UnitAt(0, slot));
                        world.ctx.ui().clearAnswers();
                        world.ctx.ui().clearShown();
                        const bool stored = SendStoreSettings(unit);
                        told << world.ctx.ui().shownKeys();
                        if (!stored || world.ctx.ui().shownKeys().contains(QStringLiteral("TxtLink_Unfinished")))
                            faults << lost + QStringLiteral(": another analyser in its place, the store to slot %1 was refused").arg(slot);
                    }
                    if (!halfWritten.empty() && !told.contains(QStringLiteral("TxtLink_HalfWayOther")))
                        faults << lost + QStringLiteral(": another analyser in the place of one left half-written, and the user not told (shown: %1)")
                                             .arg(told.join(QStringLiteral(", ")));
                    world.sim.powerCycle(0);
                    for (const auto& [sc, after] : whole) {
                        const sim::Cell held = world.sim.cell(0, sc.first, sc.second);
                        if (held != world.savedCell(sc.first, sc.second))
                            faults << lost + QStringLiteral(": another analyser in its place, its slot %1 cell %2 holds %3, it held %4")
                                                 .arg(sc.first)
                                                 .arg(sc.second)
                                                 .arg(QString::fromStdString(CellText(held)),
                                                      QString::fromStdString(CellText(world.savedCell(sc.first, sc.second))));
                    }
                    // The first analyser back, known again, for the next run.
                    world.putBackFirstAnalyser();
                    Reconnect(*world.mainWindow);
                    continue;
                }
                if (run.lineGone) {
                    // The same half-way action is also followed by an address change, on a network.
                    if (!halfWritten.empty())
                        addressRuns.push_back({c, n, whole, own});
                    // The user switches the units off and on and connects again (F8); cells a unit keeps
                    // without a store are still as the action left them.
                    world.sim.powerCycle(0);
                    Reconnect(*world.mainWindow);
                }
                // A later store to a unit left half-written goes out only once the link has put back
                // every cell of it; else it is refused, and the user told why.
                const std::set<int> refused = storeLaterAndPowerCycle(written);
                for (const int slot : halfWritten) {
                    if (!refused.contains(slot) && !HalfWrittenAt(world, slot).isEmpty())
                        faults << lost + QStringLiteral(": slot %1 left half-written, a later store neither refused with TxtLink_Unfinished nor preceded by the put-back").arg(slot);
                }
                JudgeCells(lost, HeldNow(world, whole), own, faults);
            }
        }
    }
    w = nullptr;
    direct.reset();
    AddressChangeAfterHalfWay(GetParam(), addressRuns, faults);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The half-way actions that leave cells kept without a store or a lost put-back, each worked with the
// line lost from the middle of its frames on (the put-back with it): the electrochemical window's
// restore of the factory copy (cells that wait for a store) and the zero shift and zero gas of frmVorido
// (cells the analyser keeps at once, across a power cycle), on a unit of an RS485 network. One box tells
// the user which cells of which window the unit may now hold. Then, in turn on the same world:
// - the user switches the unit off and on and connects again (F8), and a save is sent to it;
// - the same, with another analyser of the same kind put in its place: the user is told that nothing
//   of the action is put back onto it;
// - the user gives the device another number (the address dialog of the connection settings), and the
//   save goes to its new address while the unit still measures with what the action left: the cells
//   go back at the new address before the store, or went back before the address was written.
// The save goes through, with nothing refused; and after a power cycle every cell the action writes
// holds what the analyser there held before: the same analyser had its cells put back, wherever it
// went, and another had nothing of the first one written into it.
TEST(HalfWayAction, AfterAPowerCycleAndF8TheNextSaveFindsTheCellsAsTheyWere) {
    struct Case {
        const char* name;
        const char* window;
        UnitKind kind;
        const char* button;
        std::function<void(QWidget*)> dialog; // works the dialog the button opens
    };
    const auto zeroShift = [](QWidget* d) {
        if (d->objectName() != QLatin1String("diaZeroShiftIR"))
            return;
        auto* shift = d->findChild<QLineEdit*>(QStringLiteral("Text1"));
        auto* gas = d->findChild<QLineEdit*>(QStringLiteral("Text2"));
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("OKButton"));
        ASSERT_TRUE(shift != nullptr && gas != nullptr && ok != nullptr);
        shift->setText(QStringLiteral("100"));
        gas->setText(QStringLiteral("200"));
        ok->click();
    };
    const std::vector<Case> cases{
        {"restore of the factory copy", "frmVyrnElch", ElchOld, "Command6", {}},
        {"zero shift and zero gas", "frmVorido", Vorido, "Command17", zeroShift},
    };
    enum class Then { SameAnalyser, AnotherAnalyser, AddressChanged };
    constexpr int NewDevice = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowWorld world;
        world.device = 1;
        ASSERT_TRUE(world.start(c.kind, Seed));
        sim::InstallAddressing(world.units);
        const auto workDialogs = [&] {
            world.ctx.ui().setModalHandler([&c](QWidget* d) {
                if (c.dialog)
                    c.dialog(d);
                if (d->isVisible())
                    d->close();
            });
        };
        // The window opened, its live reading halted, the button pressed (a question answered Yes);
        // the frames the action sent.
        const auto work = [&](const std::optional<sim::Fault>& fault) {
            workDialogs();
            QPointer<QWidget> w = world.open(QString::fromLatin1(c.window));
            EXPECT_FALSE(w.isNull());
            if (w.isNull())
                return std::vector<QByteArray>{};
            HaltReading(world.ctx, w);
            for (QTimer* t : w->findChildren<QTimer*>())
                t->stop();
            world.sim.clearFrames();
            world.ctx.ui().clearShown();
            world.ctx.ui().clearAnswers();
            world.ctx.ui().queueAnswer(MsgResult::Yes);
            if (fault)
                world.sim.addStandingFault(*fault);
            auto* button = w->findChild<QAbstractButton*>(QString::fromLatin1(c.button));
            EXPECT_NE(button, nullptr);
            if (button != nullptr) {
                EXPECT_TRUE(ClickWithMouse(button)) << "the mouse click on " << c.button << " did not press it";
            }
            world.sim.clearFaults();
            world.ctx.ui().clearAnswers();
            std::vector<QByteArray> frames = world.sim.frameBytes();
            world.close(w);
            return frames;
        };
        const std::vector<QByteArray> whole = work(std::nullopt);
        const std::set<std::pair<int, int>> written = WrittenCells(whole);
        ASSERT_FALSE(written.empty());
        for (const Then then : {Then::SameAnalyser, Then::AnotherAnalyser, Then::AddressChanged}) {
            SCOPED_TRACE(then == Then::SameAnalyser      ? "the same analyser"
                         : then == Then::AnotherAnalyser ? "another analyser"
                                                         : "the address changed");
            world.restoreUnits();
            world.reconnectIfFailed();
            work(sim::Fault{.kind = sim::FaultKind::LostRequest, .frames = -1, .after = int(whole.size() / 2)});
            EXPECT_TRUE(FailureTold(world.ctx.ui())) << "the failure is told";
            UnitContext unit(world.ctx, world.unit());
            const QList<int> halfWritten = HalfWrittenCells(unit, UnitAddress(unit));
            ASSERT_FALSE(halfWritten.isEmpty()) << "the put-back went unanswered";
            // One box tells which cells the unit may hold, and names them.
            EXPECT_EQ(world.ctx.ui().shownKeys().count(QStringLiteral("TxtLink_HalfWay")), 1) << "told once";
            EXPECT_EQ(CellsToldHalfWay(world.ctx, world.ctx.ui().shown(), world.unit()),
                      std::set<int>(halfWritten.begin(), halfWritten.end()));

            if (then == Then::AddressChanged) {
                ASSERT_TRUE(ChangeAddress(world, NewDevice));
                ASSERT_EQ(world.sim.inspect([](sim::SimModel& m) { return m.unit(NewDevice, 0).present; }), true)
                    << "the unit did not take device " << NewDevice;
                world.device = NewDevice;
            } else {
                world.sim.powerCycle(world.device);
                if (then == Then::AnotherAnalyser)
                    world.swapAnalyser(OtherSeed);
                Reconnect(*world.mainWindow);
            }
            world.ctx.ui().clearShown();
            UnitContext now(world.ctx, world.unit());
            EXPECT_TRUE(SendStoreSettings(now)) << "the next save goes through";
            const QStringList told = world.ctx.ui().shownKeys();
            EXPECT_FALSE(told.contains(QStringLiteral("TxtLink_Unfinished")));
            EXPECT_EQ(told.contains(QStringLiteral("TxtLink_HalfWayOther")), then == Then::AnotherAnalyser)
                << "told: " << told.join(u',').toStdString();
            EXPECT_TRUE(HalfWrittenCells(now, UnitAddress(now)).isEmpty());
            world.sim.powerCycle(world.device);
            QStringList changed;
            for (const auto& [slot, cell] : written) {
                if (world.sim.cell(world.device, slot, cell) != world.savedCell(slot, cell))
                    changed << QStringLiteral("slot %1 cell %2").arg(slot).arg(cell);
            }
            EXPECT_TRUE(changed.isEmpty()) << changed.join(QStringLiteral(", ")).toStdString();
        }
    }
}

TEST(LostStepParts, EveryLongWindowIsARegisteredWindow) {
    EXPECT_EQ(UnknownLongWindows(LongWindows()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, LostStep, ::testing::ValuesIn(RunsInParts(LongWindows())), RunPartName);

} // namespace
