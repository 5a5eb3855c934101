// Dialogs fed by the window that opens them: every registered window, on each kind of unit it serves,
// has each of its controls worked (buttons whatever their caption, check boxes, option buttons,
// lists), and the dialogs that open are recorded. Each dialog so reached is then opened afresh
// through its caller, on the caller's unit and memory, and judged as the window tests judge a window:
// - saved with no edit (its saving buttons pressed, but not those that set a value of their own such
//   as "Set to None", and the caller's after it), the unit holds after
//   a power cycle what it held, with memories of random bytes (codes no list of the dialog holds),
//   an erased and a zeroed memory;
// - with each read of the unit its caller and the dialog make up to its opening lost in turn, no cell
//   whose read was lost is written with other bytes than it held or than the same presses leave in
//   it when nothing is lost, and no press that was refused a write says that it saved.
// Each caller and unit kind is a test of its own, so ctest runs them in parallel.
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

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr uint32_t DiscoverySeed = 777;


// A dialog reached through its caller: the control of the caller that opens it, and the dialogs it
// opens through (their saving buttons pressed) before it, outermost first.
struct Route {
    UserControl control;
    QStringList path; // the dialogs from the outermost to the one judged (its last entry)
    QString dialog() const { return path.last(); }
    QString text() const { return control.text() + QStringLiteral(" -> ") + path.join(QStringLiteral(" -> ")); }
};

// What is done with the dialog judged when it opens.
enum class DialogAction { Save, Cancel };

// Handles the dialogs a control opens: records each (with the dialogs open around it), presses the
// saving buttons of each, or closes the dialog judged without pressing anything; every dialog still
// open after its presses is closed. `pressed` runs after each press of a dialog's button with its
// name; a press starts with no message shown.
class DialogDriver {
public:
    explicit DialogDriver(WindowWorld& world) : world_(world) {
        world_.ctx.ui().setModalHandler([this](QWidget* dialog) { handle(dialog); });
    }
    ~DialogDriver() {
        world_.ctx.ui().setModalHandler([](QWidget* w) { w->close(); });
    }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // The dialog judged (its path from the outermost dialog) and what is done with it.
    QStringList target;
    DialogAction action = DialogAction::Save;
    // Runs when the dialog judged has opened, before anything is pressed in it.
    std::function<void()> opened;
    std::function<void(const QString& dialog, const QString& button)> pressed;
    // Every dialog that opened, with the dialogs around it: its path.
    std::vector<QStringList> seen;
    // Every dialog is closed at once, nothing pressed.
    bool closeAll = false;

private:
    void handle(QWidget* dialog) {
        const QPointer<QWidget> d(dialog);
        stack_ << dialog->objectName();
        seen.push_back(stack_);
        // Its timers stopped, so that what the dialog sends is the same each time.
        for (QTimer* t : dialog->findChildren<QTimer*>())
            t->stop();
        const bool judged = stack_ == target;
        if (judged && opened)
            opened();
        if (!closeAll && stack_.size() <= 4 && !(judged && action == DialogAction::Cancel)) {
            const QString name = dialog->objectName();
            PressSaveButtons(
                world_.ctx, d,
                [&](const QString& button) {
                    if (pressed)
                        pressed(name, button);
                },
                SetsAFixedValue());
        }
        if (!d.isNull() && d->isVisible())
            d->close();
        stack_.removeLast();
    }

    WindowWorld& world_;
    QStringList stack_;
};

// The cells of memory type 0 of every unit at device 0 as the unit holds them after a power cycle.
std::map<std::pair<int, int>, sim::Cell> HeldCells(WindowWorld& world) {
    world.sim.powerCycle(0);
    std::map<std::pair<int, int>, sim::Cell> held;
    for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
        if (!world.sim.inspect([slot](sim::SimModel& m) { return m.unit(0, slot).present; }))
            continue;
        for (int cell = 0; cell < CellCount; ++cell)
            held[{slot, cell}] = world.sim.cell(0, slot, cell);
    }
    return held;
}

QString CellName(const std::pair<int, int>& sc) {
    return QStringLiteral("slot %1 cell %2").arg(sc.first).arg(sc.second);
}

QString Text(const sim::Cell& c) {
    return QString::fromStdString(CellText(c));
}

// One caller on one unit kind, opened afresh for each run.
class CallerRun {
public:
    CallerRun(WindowWorld& world, const WindowRun& run) : world_(world), name_(QString::fromStdString(run.window)) {}

    // Opens the caller on the unit as start() left it, with the fault standing when one is given.
    QPointer<QWidget> openFresh(const std::optional<sim::Fault>& fault = std::nullopt) {
        world_.sim.clearFaults();
        world_.restoreUnits();
        if (fault)
            world_.sim.addStandingFault(*fault);
        world_.reconnectIfFailed();
        world_.ctx.ui().clearAnswers();
        world_.ctx.ui().clearShown();
        QPointer<QWidget> w = world_.open(name_);
        // The infrared windows ask for a correction factor in an input box of the system: the user
        // cancels it.
        if (auto* ir = qobject_cast<IrModuleWindow*>(w.data()))
            ir->InputBox = [](const QString&, const QString&, const QString&) { return std::optional<QString>(); };
        return w;
    }

    // Works the control in the caller just opened (its reading stopped first when the control needs
    // it, the caller's timers stopped so that it sends the same frames each time); false when the
    // control is not there or not workable.
    bool work(const QPointer<QWidget>& w, const UserControl& c) {
        if (c.halted)
            HaltReading(world_.ctx, w);
        for (QTimer* t : w->findChildren<QTimer*>())
            t->stop();
        // A click from the test does not pass the program's exception barrier (the event loop's):
        // what would end there ends the control's work here. The random-memory test judges those.
        try {
            return WorkControl(w, c);
        } catch (const std::exception& e) {
            ::testing::Test::RecordProperty("exception", (c.text() + QStringLiteral(": ") + QString::fromLocal8Bit(e.what())).toStdString());
            return false;
        }
    }

    // Presses the caller's saving buttons (a dialog may have written into its controls) and closes
    // it without saving.
    void saveAndClose(QPointer<QWidget> w, const std::function<void(const QString&)>& pressed = {}) {
        if (!w.isNull() && w->isVisible())
            world_.pressSaveButtons(w, pressed, SetsAFixedValue());
        world_.close(w);
    }

    const QString& name() const { return name_; }

private:
    WindowWorld& world_;
    QString name_;
};

// The routes from the caller to the dialogs its controls open: the controls worked one after another
// in the caller (opened again when one closed it), the dialogs pressed through, or closed at once
// when `pressThrough` is false (the dialogs that their saves open are then not found).
std::vector<Route> DiscoverRoutes(WindowWorld& world, const WindowRun& run, bool pressThrough = true) {
    CallerRun caller(world, run);
    QPointer<QWidget> w = caller.openFresh();
    if (w.isNull())
        return {};
    const std::vector<UserControl> controls = WorkableControls(world.ctx, w);
    world.close(w);

    std::vector<Route> routes;
    DialogDriver driver(world);
    driver.closeAll = !pressThrough;
    w = caller.openFresh();
    for (const UserControl& c : controls) {
        if (w.isNull() || !w->isVisible()) {
            world.close(w);
            w = caller.openFresh();
        }
        if (w.isNull())
            break;
        driver.seen.clear();
        if (!caller.work(w, c))
            continue;
        for (const QStringList& path : driver.seen) {
            // One route to each dialog through each control; a dialog a control opens twice (its save
            // opens it again) is judged on its first opening.
            if (std::find_if(routes.begin(), routes.end(), [&](const Route& r) {
                    return r.control.same(c) && r.path == path;
                }) == routes.end())
                routes.push_back({c, path});
        }
    }
    world.close(w);
    return routes;
}

// The success texts shown since the last clearShown, when a write was refused among them (the ledger
// says which cells were not read): a save that says it saved what it could not write.
QStringList SuccessDespiteRefusal(const Ui& ui) {
    if (!ui.shownKeys().contains(QStringLiteral("TxtLink_NotRead")))
        return {};
    return SuccessTold(ui);
}

bool IsCellWrite(uint8_t command) {
    return command == CommandCode::WriteByte || command == CommandCode::WriteWord || command == CommandCode::WriteCell;
}

// The cell a frame addresses (bytes 2 and 3, low byte first).
int FrameCell(const QByteArray& f) {
    return static_cast<uint8_t>(f.at(2)) | (static_cast<uint8_t>(f.at(3)) << 8);
}

// One pass through a route: the caller opened afresh, the control worked, the dialogs pressed through
// (the one judged saved or cancelled), the caller's saves pressed and the caller closed. `faults`
// gets each press that said it saved after a write was refused.
struct Pass {
    bool reached = false;   // the dialog judged opened
    size_t openedAt = 0;    // frames sent up to its opening
    std::vector<QByteArray> frames;
};

Pass RunRoute(WindowWorld& world, const WindowRun& run, const Route& route, DialogAction action,
              const std::optional<sim::Fault>& fault = std::nullopt, QStringList* faults = nullptr,
              const QString& label = {}) {
    CallerRun caller(world, run);
    Pass pass;
    const size_t mark = world.sim.frameCount();
    {
        DialogDriver driver(world);
        driver.target = route.path;
        driver.action = action;
        driver.opened = [&] {
            pass.reached = true;
            pass.openedAt = world.sim.frameCount() - mark;
        };
        const auto judgePress = [&](const QString& where) {
            const QStringList said = SuccessDespiteRefusal(world.ctx.ui());
            if (faults != nullptr && !said.isEmpty())
                *faults << label + QStringLiteral(": ") + where + QStringLiteral(" said ") + said.join(u',') +
                               QStringLiteral(" after a write was refused");
        };
        driver.pressed = [&](const QString& dialog, const QString& button) { judgePress(dialog + u'.' + button); };
        QPointer<QWidget> w = caller.openFresh(fault);
        if (w.isNull())
            return pass;
        world.ctx.ui().clearShown();
        if (caller.work(w, route.control))
            judgePress(route.control.text());
        caller.saveAndClose(w, [&](const QString& button) { judgePress(caller.name() + u'.' + button); });
    }
    pass.frames = world.sim.frameBytes(mark);
    return pass;
}

// Whether the cell differs from what it held only in bits the dialog's save sets.
bool OnlyFixedBitsDiffer(const QString& dialog, int cell, const sim::Cell& now, const sim::Cell& before) {
    for (int b = 0; b < 4; ++b) {
        uint8_t differ = now[b] ^ before[b];
        for (const FixedBits& f : FixedByTheDialog) {
            if (dialog == QLatin1String(f.dialog) && f.cell(cell) && f.byte == b && (now[b] & f.mask) == f.value &&
                before[b] != f.keptWhenHeld)
                differ &= static_cast<uint8_t>(~f.mask);
        }
        if (differ != 0)
            return false;
    }
    return true;
}

// Saved with no edit, the dialog and its caller write back what the unit held: every cell holds after
// a power cycle what it held, or what the control does on its own (the same pass with the dialog
// cancelled leaves it so).
void JudgeSaveWithoutEdit(WindowWorld& world, const WindowRun& run, const Route& route, QStringList& faults) {
    const Pass saved = RunRoute(world, run, route, DialogAction::Save);
    if (!saved.reached)
        return;
    const auto held = HeldCells(world);
    std::vector<std::pair<int, int>> changed;
    for (const auto& [sc, cell] : held) {
        if (cell != world.savedCell(sc.first, sc.second))
            changed.push_back(sc);
    }
    if (changed.empty())
        return;
    RunRoute(world, run, route, DialogAction::Cancel);
    const auto cancelled = HeldCells(world);
    for (const auto& sc : changed) {
        if (held.at(sc) != cancelled.at(sc) &&
            !OnlyFixedBitsDiffer(route.dialog(), sc.second, held.at(sc), world.savedCell(sc.first, sc.second)))
            faults << route.text() + QStringLiteral(": saved with no edit, ") + CellName(sc) + QStringLiteral(" holds ") +
                          Text(held.at(sc)) + QStringLiteral(", held ") + Text(world.savedCell(sc.first, sc.second)) +
                          QStringLiteral(" (cancelled: ") + Text(cancelled.at(sc)) + u')';
    }
}

// Each read of a settings cell the route writes, made by the caller or the dialog up to the dialog's
// opening, lost in turn: the cell then holds what it held or what the route leaves in it with
// nothing lost, and no press that was refused a write says that it saved.
// A read already lost on the way to the same dialog (the same read of the same cell, through another
// control of an array) is not lost again. Returns whether the dialog opened through the route.
bool JudgeLostOpeningReads(WindowWorld& world, const WindowRun& run, const Route& route,
                           std::set<std::pair<QStringList, int>>& lostBefore, QStringList& faults) {
    const uint8_t address = world.unit().address();
    const Pass unlost = RunRoute(world, run, route, DialogAction::Save);
    if (!unlost.reached)
        return false;
    const auto unlostHeld = HeldCells(world);
    std::set<int> written;
    for (const QByteArray& f : unlost.frames) {
        if (f.size() >= 4 && IsCellWrite(static_cast<uint8_t>(f.at(0))) && static_cast<uint8_t>(f.at(1)) == address)
            written.insert(FrameCell(f));
    }
    // The reads to lose: the how-manieth cell read each is, and its cell.
    std::vector<std::pair<int, int>> reads;
    std::vector<int> occurrences;
    std::map<int, int> readsOfCell;
    for (const OpeningCellRead& read : SettingsCellReads(unlost.frames, 0, unlost.openedAt)) {
        if (read.address != address || !written.contains(read.cell))
            continue;
        const int occurrence = readsOfCell[read.cell]++;
        if (lostBefore.insert({route.path, read.cell * 100 + occurrence}).second) {
            reads.emplace_back(read.frame, read.cell);
            occurrences.push_back(occurrence);
        }
    }
    const int slot = run.kind.slot;
    for (size_t i = 0; i < reads.size(); ++i) {
        const auto [frame, cell] = reads[i];
        const QString lost = route.text() + QStringLiteral(", read %1 of cell %2 (%3 lost)")
                                                .arg(occurrences[i] + 1)
                                                .arg(cell)
                                                .arg(RequestLost(i) ? "request" : "answer");
        const Pass pass = RunRoute(world, run, route, DialogAction::Save, LoseCellRead(i, frame), &faults, lost);
        bool wrote = false;
        for (const QByteArray& f : pass.frames)
            wrote |= f.size() >= 4 && IsCellWrite(static_cast<uint8_t>(f.at(0))) &&
                     static_cast<uint8_t>(f.at(1)) == address && FrameCell(f) == cell;
        world.sim.clearFaults();
        world.sim.powerCycle(0);
        const sim::Cell held = world.sim.cell(0, slot, cell);
        const sim::Cell before = world.savedCell(slot, cell);
        if (wrote && held != before && held != unlostHeld.at({slot, cell}))
            faults << lost + QStringLiteral(": the unit holds ") + Text(held) + QStringLiteral(", held ") + Text(before) +
                          QStringLiteral(", with nothing lost ") + Text(unlostHeld.at({slot, cell}));
    }
    return true;
}

// The parts of the callers whose dialogs take longest (RunParts.h): each part finds every route and
// judges the routes whose place in the order they are found is its own.
const std::vector<std::pair<std::string, int>>& LongCallers() {
    static const std::vector<std::pair<std::string, int>> parts{
        {"frmVyrnElch1", 6}, {"frmVyrnElch", 3}, {"frmKolvaCPU_4", 2}};
    return parts;
}

class CallerDialogs : public ::testing::TestWithParam<RunPart> {};

// The name of a control without its place in a control array: "CmdTypGazu(2)" is of "CmdTypGazu".
QString ArrayOf(const UserControl& c) {
    return c.kind + u' ' + QString(c.name).remove(QRegularExpression(QStringLiteral("\\(\\d+\\)$"))) +
           (c.halted ? QStringLiteral(" halted") : QString());
}

// Dialogs that still write, through the caller on the unit kind named ("window_kind"), what the unit
// did not hold: known faults, each with its reason as the entry's text (what the dialog writes and why
// it is not mended yet). Their faults are not counted, so that one known fault does not hide a new one
// of another dialog; an entry whose dialog is judged with no fault through that caller, or is no longer
// reached, is stale and fails, so the list shrinks as the dialogs are mended.
const std::map<std::pair<std::string, std::string>, const char*>& KnownFaults() {
    static const std::map<std::pair<std::string, std::string>, const char*> faults{};
    return faults;
}

TEST_P(CallerDialogs, SavedWithNoEditOrAfterALostReadTheyWriteOnlyWhatWasRead) {
    const WindowRun& run = GetParam().run;
    const int part = GetParam().part;
    const int parts = GetParam().parts;
    std::vector<Route> routes;
    // The routes this test judges: those of its part.
    std::vector<bool> judged;
    // The faults found, by dialog.
    std::map<QString, QStringList> faults;
    // The dialogs of every route found, whichever part judges it.
    std::set<QString> dialogsFound;
    {
        WindowWorld world;
        ASSERT_TRUE(world.start(run.kind, DiscoverySeed));
        routes = DiscoverRoutes(world, run);
        std::set<std::pair<QStringList, int>> lostBefore;
        std::vector<Route> reached;
        for (size_t i = 0; i < routes.size(); ++i) {
            const Route& r = routes[i];
            dialogsFound.insert(r.dialog());
            // A route of another part stays in the list, unjudged, so that which route of a control
            // array is saved in every memory is the same in every part.
            if (static_cast<int>(i) % parts != part) {
                reached.push_back(r);
                judged.push_back(false);
                continue;
            }
            QStringList found;
            const bool opened = JudgeLostOpeningReads(world, run, r, lostBefore, found);
            faults[r.dialog()] << found;
            const QString note = r.text() + (opened ? QString() : QStringLiteral(" (not opened afresh)"));
            if (qEnvironmentVariableIsSet("TERVO_ROUTE_TRACE"))
                std::fprintf(stderr, "route %s\n", qPrintable(note));
            RecordProperty("route", note.toStdString());
            if (opened) {
                reached.push_back(r);
                judged.push_back(true);
            }
        }
        routes = reached;
    }
    if (std::find(judged.begin(), judged.end(), true) == judged.end())
        GTEST_SKIP() << "no control of the window opens a dialog";
    // Every route is saved with no edit in the first memory; the first route to a dialog through a
    // control array (or a control of its own) in every memory, the others in the first only.
    std::set<std::pair<QString, QStringList>> inEveryMemory;
    std::vector<bool> everyMemory;
    for (const Route& r : routes)
        everyMemory.push_back(inEveryMemory.insert({ArrayOf(r.control), r.path}).second);
    for (size_t m = 0; m < NoEditMemories.size(); ++m) {
        const auto& [seed, locale, every] = NoEditMemories[m];
        const ScopedLocale inLocale(locale);
        WindowWorld world;
        ASSERT_TRUE(world.start(run.kind, seed, every));
        for (size_t i = 0; i < routes.size(); ++i) {
            // A check box, option or list worked is an edit of the caller's: what the dialog then
            // saves carries it. Those routes are judged with their reads lost only.
            if (!judged[i] || routes[i].control.kind != QLatin1String("button") || (m > 0 && !everyMemory[i]))
                continue;
            QStringList found;
            JudgeSaveWithoutEdit(world, run, routes[i], found);
            for (const QString& f : found)
                faults[routes[i].dialog()] << QString::fromStdString(MemoryName(seed, locale, every) + ": ") + f;
        }
    }
    const std::string runName = run.window + "_" + run.kind.name;
    QStringList unexpected;
    for (const auto& [dialog, found] : faults) {
        const bool known = KnownFaults().contains({runName, dialog.toStdString()});
        if (known && found.isEmpty())
            unexpected << dialog + QStringLiteral(": in KnownFaults, but judged with no fault");
        else if (known)
            RecordProperty(("known_" + dialog).toStdString(), found.join(u'\n').toStdString());
        else
            unexpected << found;
    }
    for (const auto& [pair, why] : KnownFaults()) {
        if (pair.first == runName && !dialogsFound.contains(QString::fromStdString(pair.second)))
            unexpected << QString::fromStdString(pair.second) + QStringLiteral(": in KnownFaults, but not reached");
    }
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(u'\n').toStdString();
}

TEST(CallerDialogParts, EveryLongCallerIsARegisteredWindow) {
    EXPECT_EQ(UnknownLongWindows(LongCallers()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryCaller, CallerDialogs, ::testing::ValuesIn(RunsInParts(LongCallers())), RunPartName);

} // namespace

namespace {

// Registered dialogs the tests judge neither through a caller nor alone, with the reason.
const std::map<QString, const char*>& CannotDrive() {
    static const std::map<QString, const char*> dialogs{
        {"diaChangeAddressM", "the connection settings open it on a MODBUS link only; it sets a sensor's "
                              "bus address and reads no settings cell"},
        {"diaTypElch", "no window opens it: the electrochemical windows open frmTypElch"},
        {"frmPassword", "the main window's menus open it, which this test does not work; it asks for an "
                        "access code and writes nothing to a unit"},
        {"frmZakresIR", "the quarel window opens it for a module without sub-ranges only; the random memories "
                        "of the test give sub-ranges (frmZakresIR1)"},
    };
    return dialogs;
}

// Every registered dialog is judged: through a caller whose control opens it, or alone, when it
// reads its unit as it opens (the window tests open every registered window alone). A dialog neither
// reaches is named, with the reason, in CannotDrive; a name there that is judged after all, or is no
// registered dialog any more, fails too.
TEST(CallerDialogLists, EveryRegisteredDialogIsJudgedThroughACallerOrAlone) {
    std::set<QString> throughACaller;
    for (const WindowRun& run : AllRuns()) {
        WindowWorld world;
        if (!world.start(run.kind, DiscoverySeed))
            continue;
        for (const Route& r : DiscoverRoutes(world, run))
            throughACaller.insert(r.dialog());
    }
    QStringList faults;
    std::set<QString> dialogs;
    for (const QString& name : RegisteredWindows()) {
        const std::vector<UnitKind> kinds = KindsOf(name.toStdString());
        bool isDialog = false;
        bool alone = false;
        for (const UnitKind& kind : kinds) {
            WindowWorld world;
            if (!world.start(kind, DiscoverySeed))
                continue;
            const uint8_t address = world.unit().address();
            QPointer<QWidget> w = world.open(name);
            if (w.isNull())
                continue;
            const bool reads = ReadsASettingsCell(world.framesSinceOpening(), address);
            isDialog |= qobject_cast<QDialog*>(w.data()) != nullptr;
            alone |= !FedByItsCaller(w, reads);
            world.close(w);
            if (!isDialog)
                break;
        }
        if (!isDialog && !throughACaller.contains(name))
            continue;
        dialogs.insert(name);
        const bool judged = throughACaller.contains(name) || (isDialog && alone);
        const auto listed = CannotDrive().find(name);
        if (!judged && listed == CannotDrive().end())
            faults << name + QStringLiteral(": neither reached through a caller nor judged alone");
        if (judged && listed != CannotDrive().end())
            faults << name + QStringLiteral(": in CannotDrive, but judged ") +
                          (throughACaller.contains(name) ? QStringLiteral("through a caller") : QStringLiteral("alone"));
    }
    for (const auto& [name, why] : CannotDrive()) {
        if (!dialogs.contains(name))
            faults << name + QStringLiteral(": in CannotDrive, but no registered dialog");
    }
    for (const FixedBits& f : FixedByTheDialog) {
        if (!dialogs.contains(QLatin1String(f.dialog)))
            faults << QLatin1String(f.dialog) + QStringLiteral(": in FixedByTheDialog, but no registered dialog");
    }
    QStringList reached(throughACaller.begin(), throughACaller.end());
    RecordProperty("through_a_caller", reached.join(u',').toStdString());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

} // namespace
