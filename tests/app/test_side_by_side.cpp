// Windows side by side on several units: what one window read of its unit is its own. Each registered
// window A is opened on device 1, as the user opens it: the device picked in the main window's device
// list, then the window's menu item (or the service-settings item of its slot). Beside it, every window
// B that serves the same kind of unit is opened on device 2 (other bytes in every cell: small codes a
// save writes as they are), A's own window among them; and some windows of a unit of another kind on
// device 3 (a central unit with its modules beside a stand-alone analyser, and a stand-alone analyser
// beside a central unit). The facts of a unit that windows show and convert by differ between devices 1
// and 2 (the decimals of every measured variable, the output wiring variant, an output's source), and
// before A opens, the windows of its kind that leave such facts, and A's own window, are opened on
// device 2 and closed. Some opening reads of each B are lost, its saves pressed (every control of
// some), and it is closed. Then A's controls are worked (edits, and every button whatever its caption),
// and its saves pressed after one edit of a box, its own window opened and closed on device 2 just
// before; every dialog A's controls open is saved with no edit. Device 1 then holds, after a power
// cycle, what the same work in A alone leaves in it: no byte B read of its unit (nor the fill of a
// read B lost) reached device 1 through A or its dialogs. A window bound to no unit fails, but for
// the windows that serve the line. A test per window and unit kind, in shards, so ctest runs them in
// parallel.
#include "LoadedWindows.h"
#include "AnalyserSim.h"
#include "OpeningReads.h"
#include "RoundTrip.h"
#include "TestSupport.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "app/MDIGlowne.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"
#include "link/UnitRoute.h"
#include "variables/VariableState.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr int DeviceA = 1;
constexpr int DeviceB = 2; // a unit of A's kind
constexpr int DeviceC = 3; // a unit of another kind
constexpr std::array<int, 3> Devices{DeviceA, DeviceB, DeviceC};

// The program with its main window on an RS485 network of three units: at devices 1 and 2 units of
// one kind, at device 3 a unit of another kind; each memory holds bytes of its own (random bytes from
// a seed each at devices 1 and 3, small codes at device 2).
class ThreeUnits {
public:
    sim::AnalyserSim sim;
    sim::UnitScenario units{sim};
    AppContext ctx;
    // The program's main window, whose device list and menus the user works (it goes before the context).
    std::unique_ptr<MDIGlowne> mainWindow;

    bool start(const UnitKind& kind, const UnitKind& other) {
        setUp(DeviceA, kind);
        setUp(DeviceB, kind);
        setUp(DeviceC, other);
        if (std::string(kind.name) == CentralDisplayModule.name)
            units.displayModule(false);
        units.with([&](sim::SimModel& m, sim::SimUnitParts&) {
            for (const int device : Devices) {
                const auto seed = static_cast<uint32_t>(1111 * device);
                for (int slot = 0; slot <= 3; ++slot) {
                    if (m.unit(device, slot).present)
                        RandomiseUnit(m, slot, seed, false, false, device);
                }
            }
            UnitFacts(m, kind);
            SmallCodesOnB(m);
            return 0;
        });
        sim.configure([this](sim::SimModel& m) {
            for (const int device : Devices) {
                for (int slot = 0; slot < LinkState::SlotCount; ++slot)
                    held_[device][static_cast<size_t>(slot)] = m.unit(device, slot);
            }
        });
        ReadCommandLine(ctx, {QStringLiteral("service")});
        ConnectProgram(ctx, sim, true, &mainWindow);
        LinkState& ls = ctx.get<LinkState>();
        // As with the frame monitor open: every service window is shown modeless, so that several stay
        // open side by side.
        ls.FrameLogOn = true;
        return std::all_of(Devices.begin(), Devices.end(), [&ls](int d) { return ls.UnitTable[d][0][0] != 255; });
    }

    // Opens the window for the unit of the kind at the device as the user does: picks the device in the
    // main window's device list (Yes to the switch), then the window's item (MenuRoutes.h). A unit whose
    // memory decides the item's window is made one that leads to this window.
    QPointer<QWidget> open(const QString& name, const UnitKind& kind, int device) {
        sim.configure([&](sim::SimModel& m) { LeadUnitTo(name, m.unit(device, 0)); });
        LeadUnitTo(name, held_[device][0]);
        if (!chooseDevice(device))
            return nullptr;
        return OpenAsTheProgramDoes(ctx, *mainWindow, name, kind, UnitAt(device, kind.slot));
    }

    // Closes every window still open (those the work of a window opened), so that the next run starts
    // as the first did.
    void closeAll() {
        for (const QString& name : ctx.windows().names()) {
            while (QPointer<QWidget> w = LoadedWindow(ctx, name))
                CloseWindow(ctx, w);
        }
    }

    // The settings cells of device A after a power cycle, by slot and cell.
    std::map<std::pair<int, int>, sim::Cell> cellsOnA() {
        sim.powerCycle(DeviceA);
        std::map<std::pair<int, int>, sim::Cell> cells;
        for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
            for (const auto& [key, before] : held_[DeviceA][static_cast<size_t>(slot)].cells) {
                if (key.first == 0)
                    cells[{slot, key.second}] = sim.cell(DeviceA, slot, key.second);
            }
        }
        return cells;
    }

    // The cells of device A that differ, after a power cycle, from what they should hold.
    QStringList changedOnA(const std::map<std::pair<int, int>, sim::Cell>& expected) {
        QStringList changed;
        for (const auto& [key, now] : cellsOnA()) {
            const auto [slot, cell] = key;
            const auto it = expected.find(key);
            const sim::Cell before = it != expected.end() ? it->second : sim::Cell{255, 255, 255, 255};
            if (now != before)
                changed << QStringLiteral("slot %1 cell %2 holds %3, should hold %4")
                               .arg(slot)
                               .arg(cell)
                               .arg(QString::fromStdString(CellText(now)), QString::fromStdString(CellText(before)));
        }
        return changed;
    }

private:
    // The facts of a unit that windows show and convert values by differ between devices A and B: the
    // decimals each variable's result read gives (one at device A, two at device B; a unit of the
    // simulator gives none unless told), and on a central unit the output wiring variant (1 at device A,
    // so 2 at device B by its small codes below) and the analogue outputs' source (variable 17, Tamb, at
    // device A, whose decimals their range boxes show; variable 1 at device B). A window of device A that
    // took device B's table or variant would show and write other values than alone.
    static void UnitFacts(sim::SimModel& m, const UnitKind& kind) {
        for (int code = 0; code < VariableTable::VariableCount; ++code) {
            m.unit(DeviceA, 0).resultDecimals[code] = 1;
            m.unit(DeviceB, 0).resultDecimals[code] = 2;
        }
        if (IsStandalone(kind))
            return;
        sim::Cell wiring = m.cell(DeviceA, 0, 0);
        wiring[1] = 1;
        m.setCell(DeviceA, 0, 0, wiring);
        // Channel 1 of the central unit measures Tamb (variable 17) and every output takes it.
        sim::Cell tamb = m.cell(DeviceA, 0, ChannelBlockCell(1, ChannelCell::Descriptor));
        tamb[0] = 0;
        m.setCell(DeviceA, 0, ChannelBlockCell(1, ChannelCell::Descriptor), tamb);
        m.setCell(DeviceA, 0, 96, {17, 17, 17, 17});
        m.setCell(DeviceA, 0, 97, {17, 17, 17, 17});
    }

    // Device B's cells hold small codes, which nearly every list and range of a window takes (1, or 2
    // where device A holds 1 in that byte): a window there shows values its saves and those of its
    // dialogs write as they are, and each byte differs from device A's. Had window A worked on what a
    // window read of device B, its saves would go through with B's bytes where A's own random bytes
    // (codes no list holds) keep it from writing.
    static void SmallCodesOnB(sim::SimModel& m) {
        for (int slot = 0; slot <= 3; ++slot) {
            if (!m.unit(DeviceB, slot).present)
                continue;
            for (auto& [key, cell] : m.unit(DeviceB, slot).cells) {
                // The identification cells of the link stay as the scenario made them, so the unit is
                // found.
                const bool identifies = key.first == 0 && slot == 0 && (key.second == 1 || key.second == 5);
                if (key.second >= CellCount || identifies)
                    continue;
                const auto a = m.unit(DeviceA, slot).cells.find(key);
                const sim::Cell onA = a != m.unit(DeviceA, slot).cells.end() ? a->second : sim::Cell{};
                for (size_t i = 0; i < cell.size(); ++i)
                    cell[i] = onA[i] == 1 ? 2 : 1;
            }
        }
    }

    // A unit of the kind at the device: a stand-alone analyser (which answers the extended
    // identification, as the check before its service window asks), or a central unit with modules in
    // slots 1 to 3, the kind's own in its slot.
    void setUp(int device, const UnitKind& kind) {
        if (IsStandalone(kind)) {
            units.standaloneUnit(device, static_cast<uint8_t>(kind.type), {2, 3, 0});
            units.answersExtendedIdentification(device);
            return;
        }
        units.centralUnit(device);
        struct Module {
            uint8_t type, major, minor, subCode;
        };
        constexpr std::array<Module, 3> usual{{{17, 2, 3, 5}, {32, 3, 1, 9}, {104, 1, 0, 0}}};
        for (int slot = 1; slot <= 3; ++slot) {
            const Module& m = usual[static_cast<size_t>(slot - 1)];
            if (kind.slot == slot)
                units.module(device, slot, static_cast<uint8_t>(kind.type), static_cast<uint8_t>(kind.major), m.minor, m.subCode);
            else
                units.module(device, slot, m.type, m.major, m.minor, m.subCode);
        }
    }

public:
    // The user picks the device in the main window's device list, which connects to it (again, after
    // a step of a window went unanswered and the status bar says so); Yes to the question whether to
    // switch. False, with a failure, when the device is not listed or does not answer.
    bool chooseDevice(int device) {
        LinkState& ls = ctx.get<LinkState>();
        if (ls.chosenDevice() == device && !chosenUnitFailed())
            return true;
        QComboBox* list = mainWindow->cbRS485Devices;
        const int index = list->findData(device);
        if (index < 0) {
            ADD_FAILURE() << "the device list holds no device " << device;
            return false;
        }
        ctx.ui().clearAnswers();
        ctx.ui().queueAnswer(MsgResult::Yes);
        list->setCurrentIndex(index);
        emit list->activated(index);
        QCoreApplication::processEvents();
        ctx.ui().clearAnswers();
        if (ls.chosenDevice() != device || chosenUnitFailed()) {
            ADD_FAILURE() << "device " << device << " picked in the device list did not answer";
            return false;
        }
        return true;
    }

    // Whether the link, or the chosen unit's own last exchange, failed: the main window hides the unit's
    // items then. A window's reading of another unit answered since clears the link's flag, not the
    // chosen unit's own mark, so both are asked.
    bool chosenUnitFailed() {
        return ctx.get<LinkState>().markedFailed() || UnitMarkedFailed(ctx, ChosenUnit(ctx));
    }

private:
    std::map<int, std::array<sim::SimUnit, LinkState::SlotCount>> held_;
};

// The folders the program writes to (home with the per-user folders, the data root, the temporary
// folder), as they stand now: their folders and files, to be put back as they were. What the program
// keeps there (its INI file with the folders and pages the user chose last, its readings files) is
// what it starts from. They are the test's own (TestRoots: one temporary folder holds them all); any
// other folder is left alone and the test fails, as nothing outside the test may be removed.
class SavedFolders {
public:
    SavedFolders() {
        const QString own = QFileInfo(QFile::decodeName(qgetenv("TMPDIR"))).absolutePath();
        for (const char* name : {"HOME", "TERVO_DATA_ROOT", "TMPDIR"}) {
            const QString root = QFile::decodeName(qgetenv(name));
            if (root.isEmpty())
                continue;
            if (QFileInfo(root).absolutePath() != own) {
                ADD_FAILURE() << name << " is not the test's own folder: " << root.toStdString();
                roots_.clear();
                return;
            }
            roots_.push_back(root);
            QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo entry(it.next());
                if (entry.isDir() && !entry.isSymLink()) {
                    folders_.push_back(entry.filePath());
                } else if (entry.isFile()) {
                    QFile f(entry.filePath());
                    if (f.open(QIODevice::ReadOnly))
                        files_[entry.filePath()] = f.readAll();
                }
            }
        }
    }

    // Every folder as it was: what was added since removed, what was there written back.
    bool restore() const {
        if (roots_.empty())
            return false;
        bool ok = true;
        for (const QString& root : roots_) {
            ok = QDir(root).removeRecursively() && ok;
            ok = QDir().mkpath(root) && ok;
        }
        for (const QString& folder : folders_)
            ok = QDir().mkpath(folder) && ok;
        for (const auto& [path, bytes] : files_) {
            QFile f(path);
            ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && ok;
        }
        return ok;
    }

private:
    std::vector<QString> roots_;
    std::vector<QString> folders_;
    std::map<QString, QByteArray> files_;
};

// A read of a settings cell of a unit at a window's opening: the how-manieth read frame to the unit's
// device it was (as the simulated line counts the frames a fault with command and device picks), and
// its cell.
struct OpeningRead {
    int frame;
    int cell;
};

// The first read of each settings cell of the device a window sent while it opened, in order.
std::vector<OpeningRead> OpeningReads(const std::vector<QByteArray>& frames, size_t from, int device) {
    std::vector<OpeningRead> first;
    std::set<int> cells;
    for (const OpeningCellRead& read : SettingsCellReads(frames, from, frames.size(), device)) {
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

// Whether the window talks to a unit of its own; the windows that serve the line follow the link's
// current unit instead (their saves move the link itself).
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

// Whether the window is opened beside A: not one that serves the line (it moves the link, no unit's
// cells), nor one that changes the access level.
bool OpenedBeside(const std::string& window) {
    return !ServeTheLineNotAUnit().contains(window) && !ChangesTheAccessLevel().contains(QString::fromStdString(window));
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

bool SameRun(const WindowRun& x, const WindowRun& y) {
    return x.window == y.window && std::string(x.kind.name) == y.kind.name;
}

// The windows opened on the unit of another kind beside window A: beside a central unit or its module,
// a stand-alone analyser's windows; beside a stand-alone analyser, those of a central unit and its
// usual modules. They are spread over the runs of A's side: each window of the other side stands beside
// some A, and each A beside at least one. Beside a central unit the windows are those of one kind of
// stand-alone analyser (the unit at device C is one).
std::vector<WindowRun> OtherKindBeside(const WindowRun& run) {
    const bool standalone = IsStandalone(run.kind);
    const std::vector<UnitKind> centralLine = KindsOnLine(Central);
    const auto onCentralLine = [&](const UnitKind& k) {
        return std::any_of(centralLine.begin(), centralLine.end(),
                           [&](const UnitKind& c) { return std::string(c.name) == k.name; });
    };
    std::vector<WindowRun> side;
    std::vector<WindowRun> others;
    for (const WindowRun& r : AllRuns()) {
        if (IsStandalone(r.kind) == standalone)
            side.push_back(r);
        else if ((standalone ? onCentralLine(r.kind) : IsStandalone(r.kind)) && OpenedBeside(r.window))
            others.push_back(r);
    }
    const size_t place = static_cast<size_t>(
        std::find_if(side.begin(), side.end(), [&](const WindowRun& r) { return SameRun(r, run); }) - side.begin());
    if (others.size() < side.size())
        return {others[place % others.size()]};
    std::vector<WindowRun> picked;
    for (size_t i = place; i < others.size(); i += side.size())
        picked.push_back(others[i]);
    return picked;
}

// Windows whose reading leaves a fact of their unit that other windows of that unit go by: the
// analogue-output settings windows read the unit's output wiring variant, by which its relay windows
// choose their tabs.
const std::set<std::string>& LeaveUnitFacts() {
    static const std::set<std::string> windows{"frmAnaOutUser", "frmAnaOutIonlyUser", "frmAnaOutUserD"};
    return windows;
}

// Windows A that are dialogs fed by their caller and hold no value of the unit when opened alone: they
// are judged through their callers (test_caller_dialogs.cpp).
const std::set<std::string>& FedByTheirCaller() {
    static const std::set<std::string> windows{
        "diaTypElch", "diaTypFig", "diaTypIR", "diaTypVOC", "diaZeroShiftIR", "frmTypIR", "frmZeroShift",
    };
    return windows;
}

// The controls of window A the user can work: the edits (check boxes, options, lists) first, then the
// buttons whatever their caption, as the window shows them when it opens and then after the user
// stopped its live reading (which stays stopped).
std::vector<UserControl> ControlsOf(AppContext& ctx, QWidget* w) {
    std::vector<UserControl> found = WorkableControls(ctx, w);
    std::stable_partition(found.begin(), found.end(), [](const UserControl& c) { return c.kind != QLatin1String("button"); });
    return found;
}

// Works the controls in turn, as the user does: the reading stopped first where the control needs it,
// every question answered with its first button, every dialog a control opens closed at once (or
// saved, after PressDialogsThrough). Stops when the window has closed.
void WorkControls(AppContext& ctx, const QPointer<QWidget>& w, const std::vector<UserControl>& controls) {
    for (const UserControl& c : controls) {
        if (w.isNull() || !w->isVisible())
            return;
        if (c.halted)
            HaltReading(ctx, w);
        ctx.ui().clearShown();
        ctx.ui().clearAnswers();
        WorkControl(w, c);
    }
}

QString Names(const std::vector<UserControl>& controls) {
    QStringList names;
    for (const UserControl& c : controls)
        names << c.text();
    return names.join(QStringLiteral(", "));
}

class SideBySide : public ::testing::TestWithParam<WindowRun> {};

TEST_P(SideBySide, AWindowWritesOnlyWhatItReadOfItsOwnUnit) {
    const WindowRun& run = GetParam();
    const QString nameA = QString::fromStdString(run.window);
    if (FedByTheirCaller().contains(run.window))
        GTEST_SKIP() << "a dialog fed by its caller: judged through its callers";
    if (ServeTheLineNotAUnit().contains(run.window))
        GTEST_SKIP() << "the window serves the line, not a unit";
    if (std::string(run.kind.name) == CentralDisplayModule.name)
        GTEST_SKIP() << "the display module is found on a direct link only, where no other unit is";
    const std::vector<WindowRun> otherKind = OtherKindBeside(run);
    const UnitKind& kindC = IsStandalone(run.kind) ? Central : otherKind.front().kind;

    // A alone, in a world of its own: its controls worked, then one box edited and its saves pressed;
    // what device 1 then holds is what A's own reads and that work leave in it. What the program
    // keeps of that work while it runs (an image read of the unit) and in its files (the INI file:
    // the folder or page the user chose last) goes with that world: the run beside the others starts
    // from the same program, files and units as this one.
    const SavedFolders folders;
    std::vector<UserControl> controls;
    std::map<std::pair<int, int>, sim::Cell> worked;
    std::map<std::pair<int, int>, sim::Cell> alone;
    QString edit;
    bool edited = false;
    {
        ThreeUnits first;
        ASSERT_TRUE(first.start(run.kind, kindC));
        QPointer<QWidget> a = first.open(nameA, run.kind, DeviceA);
        if (a.isNull())
            GTEST_SKIP() << "the window does not open on this unit";
        ASSERT_TRUE(UnitBound(a)) << "the window is bound to no unit: it follows the link's current unit";
        controls = ControlsOf(first.ctx, a);
        // The dialogs A's controls open are saved as they open, with no edit: a dialog fed by its
        // window writes back what the window read (those of the windows beside A are closed at once).
        PressDialogsThrough(first.ctx);
        WorkControls(first.ctx, a, controls);
        worked = first.cellsOnA();
        edited = EditOneBox(a, edit);
        if (edited)
            PressSaveButtons(first.ctx, a);
        CloseWindow(first.ctx, a);
        first.closeAll();
        alone = first.cellsOnA();
    }
    ASSERT_TRUE(folders.restore());
    ThreeUnits world;
    ASSERT_TRUE(world.start(run.kind, kindC));

    // Which of each B's opening reads are lost beside this A: every distinct one once over the runs of
    // the kind, the k-th beside the A whose place is k modulo their number.
    const std::vector<std::string> runs = RunsOfKind(run.kind);
    const auto place = static_cast<int>(std::find(runs.begin(), runs.end(), run.window) - runs.begin());
    const int spread = static_cast<int>(runs.size());
    // The opening reads of each B on its kind of unit, learnt once with nothing lost.
    static std::map<std::string, std::vector<OpeningRead>> openingReads;

    // The windows beside A: every window of A's kind on device B (A's own among them), and those of the
    // other kind on device C.
    std::vector<std::pair<WindowRun, int>> besides;
    for (const QString& nameB : RegisteredWindows()) {
        for (const UnitKind& k : KindsOf(nameB.toStdString())) {
            if (std::string(k.name) == run.kind.name && OpenedBeside(nameB.toStdString()))
                besides.push_back({{nameB.toStdString(), k}, DeviceB});
        }
    }
    for (const WindowRun& r : otherKind)
        besides.push_back({r, DeviceC});

    // Before A opens, the windows of A's kind that leave facts of their unit, and A's own window, are
    // opened on device B and closed (each close rebuilds the variable table of the device the link is
    // on): A goes by its own unit's facts, not by those another unit's windows left.
    if (world.chooseDevice(DeviceB)) {
        for (const QString& name : RegisteredWindows()) {
            const std::string window = name.toStdString();
            const std::vector<UnitKind> kinds = KindsOf(window);
            const bool ofKind = std::any_of(kinds.begin(), kinds.end(),
                                            [&](const UnitKind& k) { return std::string(k.name) == run.kind.name; });
            if (ofKind && OpenedBeside(window) && (LeaveUnitFacts().contains(window) || name == nameA))
                CloseWindow(world.ctx, world.open(name, run.kind, DeviceB));
        }
    }
    QPointer<QWidget> a = world.open(nameA, run.kind, DeviceA);
    ASSERT_FALSE(a.isNull());
    QStringList beside;
    for (size_t i = 0; i < besides.size(); ++i) {
        const auto& [b, device] = besides[i];
        const QString nameB = QString::fromStdString(b.window);
        const std::string key = std::string(b.kind.name) + '/' + b.window;
        // The device is picked first, so that its connect is no part of the window's opening reads.
        if (!world.chooseDevice(device))
            continue;
        if (!openingReads.contains(key)) {
            const size_t mark = world.sim.frameCount();
            QPointer<QWidget> w = world.open(nameB, b.kind, device);
            openingReads[key] = OpeningReads(world.sim.frameBytes(), mark, device);
            if (!w.isNull() && UnitBound(w))
                PressSaveButtons(world.ctx, w);
            CloseWindow(world.ctx, w);
            if (a.isNull())
                FAIL() << "window A went with " << b.window;
        }
        // A lost read is asked twice (both attempts lost), so each read lost shifts the later ones by one.
        QStringList lost;
        std::vector<sim::Fault> faults;
        int shift = 0;
        const std::vector<OpeningRead>& reads = openingReads[key];
        for (size_t r = 0; r < reads.size(); ++r) {
            if (static_cast<int>(r) % spread != place % spread)
                continue;
            faults.push_back(LoseCellRead(r, reads[r].frame + shift, device));
            lost << QString::number(reads[r].cell);
            ++shift;
        }
        if (!world.chooseDevice(device))
            continue;
        // The faults stand while the window opens (the device is picked already).
        for (const sim::Fault& f : faults)
            world.sim.addStandingFault(f);
        const QPointer<QWidget> w = world.open(nameB, b.kind, device);
        world.sim.clearFaults();
        if (w.isNull())
            continue;
        if (!UnitBound(w)) {
            ADD_FAILURE() << b.window << " on " << b.kind.name << " is bound to no unit: it follows the link's current unit";
            CloseWindow(world.ctx, w);
            continue;
        }
        // Every control of a window of the other kind is worked; of A's kind, every control of each B
        // beside one A of the kind (the k-th B beside the A whose place is k modulo their number), the
        // saves of the others.
        const bool workAll = device == DeviceC || static_cast<int>(i) % spread == place % spread;
        beside << QStringLiteral("%1 on device %2").arg(nameB).arg(device) +
                      (lost.isEmpty() ? QString() : QStringLiteral(" (read of cell ") + lost.join(u'+') + QStringLiteral(" lost)")) +
                      (workAll ? QStringLiteral(" worked") : QString());
        if (workAll)
            WorkControls(world.ctx, w, ControlsOf(world.ctx, w));
        else
            PressSaveButtons(world.ctx, w);
        CloseWindow(world.ctx, w);
        if (a.isNull())
            FAIL() << "window A went with " << b.window;
    }
    // The status bar says the link failed when a step of the last window went unanswered: the user
    // connects again, the link staying on that window's device.
    if (world.chosenUnitFailed()) {
        ASSERT_TRUE(world.chooseDevice(world.ctx.get<LinkState>().chosenDevice()));
    }
    const std::string besideText = beside.join(u',').toStdString();
    const std::vector<UserControl> again = ControlsOf(world.ctx, a);
    EXPECT_EQ(Names(again), Names(controls)) << "beside " << besideText << " A shows other controls than alone";
    PressDialogsThrough(world.ctx);
    WorkControls(world.ctx, a, controls);
    const QStringList changed = world.changedOnA(worked);
    EXPECT_TRUE(changed.isEmpty()) << "its controls worked beside " << besideText << ", unlike alone:\n"
                                   << changed.join(u'\n').toStdString();
    if (edited) {
        // Right before A's edit is saved, the same window is opened on device B, which it reads, and
        // closed: A's save writes what A read, whatever its own kind of window read of another unit
        // since. (Not when A's work closed A: a dialog its own save closed.)
        if (OpenedBeside(run.window) && !a.isNull() && a->isVisible() && world.chooseDevice(DeviceB))
            CloseWindow(world.ctx, world.open(nameA, run.kind, DeviceB));
        ASSERT_FALSE(a.isNull()) << "window A went with " << run.window << " on device " << DeviceB;
        QString editAgain;
        ASSERT_TRUE(EditOneBox(a, editAgain)) << "beside " << besideText << " A shows no box to edit";
        EXPECT_EQ(editAgain, edit) << "beside " << besideText << " A shows another value than alone";
        PressSaveButtons(world.ctx, a);
    }
    CloseWindow(world.ctx, a);
    world.closeAll();
    const QStringList differs = world.changedOnA(alone);
    EXPECT_TRUE(differs.isEmpty()) << "worked with " << (edited ? edit.toStdString() : std::string("no box edited"))
                                   << " beside " << besideText << ", unlike alone:\n"
                                   << differs.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, SideBySide, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
