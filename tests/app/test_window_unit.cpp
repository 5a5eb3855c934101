// A window speaks only to the unit it was opened for, and never writes what it could not read: both
// rules hold for every registered window, whatever the other windows do meanwhile.
#include "AnalyserSim.h"
#include "HeldAnswer.h"
#include "MenuRoutes.h"
#include "MessageClasses.h"
#include "OpeningReads.h"
#include "RoundTrip.h"
#include "SimUnits.h"
#include "TestSupport.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "app/ProgramStart.h"
#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Ui.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/Commands.h"
#include "link/LinkState.h"
#include "link/ServiceWindow.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr uint32_t Seed = 20260;

// ---- Which windows hand back to the main window when they close ----

// The windows whose close runs the main window's housekeeping (back to slot 0 of the device, menus
// and status bar refreshed, the measured-variable table rebuilt), through the window base or (the
// relay and output-calibration windows) on their own. Every other registered window leaves it alone:
// the dialogs, the analogue-output and data-logger windows, the link's own windows but the frame
// sender, the virtual display, the reports and the shell windows.
const std::set<QString>& HousekeepingOnClose() {
    static const std::set<QString> windows{
        "frm1PointCalibration", "frm1PointCalibration_CPU", "frm2PointCalibration", "frmAbout", "frmAboutBirna",
        "frmAnaInUser", "frmCertificate", "frmCycleTime", "frmDebugTX", "frmDisplayXDP", "frmDisplays", "frmDrupa",
        "frmExtIn", "frmFOLKA_Elch", "frmFOLKA_O2", "frmFlashCardGrid", "frmFlashCardReports", "frmFlashCardSettings",
        "frmFlashEE", "frmKolvaCPU_4", "frmMainSettings", "frmRaportROM", "frmRelays", "frmRelaysD", "frmResults",
        "frmResultsService", "frmResultsTab", "frmServiceAnaOut", "frmServiceAnaOutIonly", "frmServiceStatus",
        "frmTCD", "frmVorido", "frmVyrnElch", "frmVyrnElch1", "frmVyrnIR2ch", "frmVyrnIR2ch_quarel", "frmVyrnMulti",
        "frmVyrnTemp",
    };
    return windows;
}

TEST(WindowClose, ExactlyTheWindowsThatHandBackRunTheHousekeepingOnClose) {
    // Each window on the first kind of unit it serves, one line per kind.
    std::map<std::string, std::pair<UnitKind, QStringList>> byKind;
    for (const QString& name : RegisteredWindows()) {
        const std::vector<UnitKind> kinds = KindsOf(name.toStdString());
        if (kinds.empty())
            continue; // WindowLists.NameEveryRegisteredWindow names it
        auto& [kind, names] = byKind[kinds.front().name];
        kind = kinds.front();
        names << name;
    }
    QStringList faults;
    QStringList seen;
    for (const auto& [kindName, windows] : byKind) {
      WindowWorld world;
      ASSERT_TRUE(world.start(windows.first, Seed)) << kindName;
      for (const QString& name : windows.second) {
        world.reconnectIfFailed();
        QPointer<QWidget> w = world.open(name);
        if (w.isNull())
            continue;
        if (auto* kit = qobject_cast<ServiceWindow*>(w)) {
            // The relay and output-calibration windows run it themselves, after their own close steps.
            static const std::set<QString> onTheirOwn{"frmRelays", "frmRelaysD", "frmServiceAnaOut",
                                                      "frmServiceAnaOutIonly"};
            const bool declared = kit->onClose() == ServiceWindow::OnClose::EndServiceWindow;
            if (declared != (HousekeepingOnClose().contains(name) && !onTheirOwn.contains(name)))
                faults << name + QStringLiteral(": the base ") + (declared ? "runs" : "does not run") +
                              QStringLiteral(" the housekeeping");
        }
        QSignalSpy rebuilt(&world.ctx.notifier(), &AppNotifier::RebuildVariableTable);
        world.close(w);
        if (!rebuilt.isEmpty())
            seen << name;
      }
    }
    for (const QString& name : HousekeepingOnClose()) {
        if (!seen.contains(name))
            faults << name + QStringLiteral(": its close does not run the housekeeping");
    }
    for (const QString& name : seen) {
        if (!HousekeepingOnClose().contains(name))
            faults << name + QStringLiteral(": its close runs the housekeeping");
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// ---- The tests' own lists name every registered window ----

// The generic tests open each registered window on the units its entry names: a window left out of
// the lists would be tested on no unit at all, and a name that is no window any more hides that.
TEST(WindowLists, NameEveryRegisteredWindow) {
    QStringList faults;
    std::set<std::string> registered;
    for (const QString& name : RegisteredWindows()) {
        const std::string n = name.toStdString();
        registered.insert(n);
        const bool inTable = KindsTable().contains(n);
        const bool central = CentralUnitWindows().contains(n);
        if (inTable == central)
            faults << name + (inTable ? QStringLiteral(": named in both lists") : QStringLiteral(": named in no list"));
    }
    const auto stale = [&](const std::string& n, const char* list) {
        if (!registered.contains(n))
            faults << QString::fromStdString(n) + QStringLiteral(": in ") + QLatin1String(list) + QStringLiteral(", not registered");
    };
    for (const auto& [n, kinds] : KindsTable())
        stale(n, "KindsTable");
    for (const std::string& n : CentralUnitWindows())
        stale(n, "CentralUnitWindows");
    for (const QString& n : HousekeepingOnClose())
        stale(n.toStdString(), "HousekeepingOnClose");
    for (const auto& [n, item] : MenuItems())
        stale(n, "MenuItems");
    for (const std::string& n : ShownModallyByTheirItem())
        stale(n, "ShownModallyByTheirItem");
    for (const std::string& n : ServeTheLineNotAUnit())
        stale(n, "ServeTheLineNotAUnit");
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// ---- A window's unit stays its own ----

// The input module in slot 2 of device 0: its window reads every cell there and zeroes an input there.
constexpr UnitKind InputModuleInSlot2{"analogue_in_2", 104, 2, 1};

// Frames of the units' own protocol the unit received since the mark, by address byte.
std::map<int, int> AddressesOf(const std::vector<QByteArray>& frames, size_t from) {
    std::map<int, int> addresses;
    for (size_t i = from; i < frames.size(); ++i) {
        if (frames[i].size() >= 2)
            ++addresses[static_cast<uint8_t>(frames[i].at(1))];
    }
    return addresses;
}

TEST(WindowUnit, AModuleWindowKeepsItsSlotWhateverOtherWindowsDo) {
    WindowWorld world;
    ASSERT_TRUE(world.start(InputModuleInSlot2, Seed));
    QPointer<QWidget> module = world.open(WindowName::frmAnaInUser);
    ASSERT_FALSE(module.isNull());
    auto* refresh = module->findChild<QPushButton*>(QStringLiteral("btnRefresh"));
    auto* zero = module->findChild<QPushButton*>(QStringLiteral("btnZeroing(0)"));
    auto* startStop = module->findChild<QPushButton*>(QStringLiteral("btnStartStop"));
    ASSERT_TRUE(refresh && zero && startStop);
    ASSERT_TRUE(ClickWithMouse(startStop)); // its reading stopped, as the user has it before a zero
    ASSERT_TRUE(zero->isEnabled());

    QStringList faults;
    const auto readsAndZeroesAtSlot2 = [&](const QString& after) {
        const size_t mark = world.sim.frameCount();
        for (QPushButton* b : {refresh, startStop, zero, startStop})
            EXPECT_TRUE(ClickWithMouse(b))
                << "the mouse click on " << b->objectName().toStdString() << " did not press it";
        const std::vector<QByteArray> frames = world.sim.frameBytes();
        const std::map<int, int> addresses = AddressesOf(frames, mark);
        bool zeroSent = false;
        for (size_t i = mark; i < frames.size(); ++i)
            zeroSent |= frames[i].size() >= 2 && frames[i].at(0) == CommandCode::ZeroChannel && frames[i].at(1) == 2;
        if (addresses.size() != 1 || addresses.begin()->first != 2 || !zeroSent) {
            QStringList sent;
            for (const auto& [address, count] : addresses)
                sent << QStringLiteral("%1 frames to %2").arg(count).arg(address);
            faults << QStringLiteral("after %1: %2%3").arg(after, sent.join(u','), zeroSent ? "" : ", no zero at 2");
        }
    };
    readsAndZeroesAtSlot2(QStringLiteral("opening"));
    for (const QString& name : RegisteredWindows()) {
        if (name == WindowName::frmAnaInUser)
            continue;
        // Opened as the user opens it, for a unit of this line it serves.
        const std::optional<UnitKind> kind = KindOnLineFor(name.toStdString(), InputModuleInSlot2);
        if (!kind)
            continue;
        world.reconnectIfFailed();
        QPointer<QWidget> other = world.open(name, *kind);
        world.close(other);
        if (module.isNull())
            FAIL() << "the module window went with " << name.toStdString();
        readsAndZeroesAtSlot2(name);
    }
    world.close(module);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// ---- Nothing unread is written ----

class LostOpeningRead : public ::testing::TestWithParam<WindowRun> {};

// The window opened with each of its opening reads of a settings cell lost in turn (alternately the
// answer and the request, the same to the window: no answer comes), then every button that saves
// pressed with every question answered yes, the window closed with its question answered yes, and
// the unit switched off and on. The cell whose read was lost holds either what it held or what the
// same presses leave in it when nothing is lost (a window may write the cell after a later read of it
// succeeded, and a save may put a value of its own where the unit held one the window cannot show):
// the lost read itself never reaches the unit, neither as a write nor as the reference of a
// calibration. No press that was refused a write says that it saved.
TEST_P(LostOpeningRead, NothingUnreadIsWrittenAndNoSaveSaysSaved) {
    const WindowRun& run = GetParam();
    const QString name = QString::fromStdString(run.window);
    WindowWorld world;
    ASSERT_TRUE(world.start(run.kind, Seed));
    const uint8_t address = world.unit().address();

    // The reference boxes (RefSig(k), sent by cmdKal(k)) as the window shows them with nothing lost.
    std::map<QString, QString> references;
    // Opens the window, presses its saving buttons and closes it; a press that was refused a write
    // and still said that it saved is added to the faults. A reference box that shows something else
    // than with nothing lost shows what the lost read left: its calibration must not go out.
    const auto openSaveClose = [&](QStringList& faults, const QString& lost) {
        QPointer<QWidget> w = world.open(name);
        world.sim.clearFaults();
        if (w.isNull())
            return;
        QList<QLineEdit*> boxes = w->findChildren<QLineEdit*>();
        boxes.removeIf([](const QLineEdit* box) { return !box->objectName().startsWith(QStringLiteral("RefSig(")); });
        if (!boxes.isEmpty()) {
            // The reading stopped, as the user has it before a calibration.
            HaltReading(world.ctx, w);
        }
        for (QLineEdit* box : boxes) {
            if (lost.isEmpty()) {
                references[box->objectName()] = box->text();
                continue;
            }
            if (box->text() == references[box->objectName()])
                continue;
            auto* calibrate = w->findChild<QPushButton*>(QString(box->objectName()).replace(QStringLiteral("RefSig"), QStringLiteral("cmdKal")));
            if (calibrate == nullptr || !calibrate->isEnabled() || !calibrate->isVisibleTo(w))
                continue;
            const QString shown = box->text();
            const size_t before = world.sim.frameCount();
            world.ctx.ui().clearAnswers();
            const QString button = calibrate->objectName();
            EXPECT_TRUE(ClickWithMouse(calibrate))
                << "the mouse click on " << button.toStdString() << " did not press it";
            const std::vector<QByteArray> frames = world.sim.frameBytes();
            for (size_t f = before; f < frames.size(); ++f) {
                const auto command = static_cast<uint8_t>(frames[f].at(0));
                if (command == CommandCode::CalibrateChannel || command == CommandCode::CalibratePoint1 ||
                    command == CommandCode::CalibratePoint2)
                    faults << lost + QStringLiteral(": ") + button + QStringLiteral(" calibrated to \"") +
                                  shown + u'"';
            }
            if (w.isNull())
                return;
        }
        world.pressSaveButtons(w, [&](const QString& button) {
            if (world.ctx.ui().shownKeys().contains(QStringLiteral("TxtLink_NotRead"))) {
                for (const QString& key : SuccessTold(world.ctx.ui()))
                    faults << lost + QStringLiteral(": ") + button + QStringLiteral(" said ") + key;
            }
        });
        world.close(w, MsgResult::Yes);
    };

    world.sim.clearFrames();
    QPointer<QWidget> w = world.open(name);
    const std::vector<QByteArray> opening = world.sim.frameBytes();
    std::vector<OpeningCellRead> reads = SettingsCellReads(opening, 0, opening.size());
    std::erase_if(reads, [address](const OpeningCellRead& r) { return r.address != address; });
    world.close(w);
    if (reads.empty())
        GTEST_SKIP() << "the window reads no settings cell when it opens";

    // What the presses leave in each cell when every read is answered.
    QStringList faults;
    world.restoreUnits();
    world.reconnectIfFailed();
    openSaveClose(faults, QString());
    world.sim.powerCycle(0);
    std::map<int, sim::Cell> unlost;
    for (const OpeningCellRead& read : reads)
        unlost[read.cell] = world.sim.cell(0, run.kind.slot, read.cell);

    for (size_t i = 0; i < reads.size(); ++i) {
        const OpeningCellRead& read = reads[i];
        const QString lost = QStringLiteral("cell %1 (%2 lost)").arg(read.cell).arg(RequestLost(i) ? "request" : "answer");
        world.restoreUnits();
        world.reconnectIfFailed();
        SCOPED_TRACE(lost.toStdString());
        world.sim.addStandingFault(LoseCellRead(i, read.frame));
        const size_t mark = world.sim.frameCount();
        openSaveClose(faults, lost);
        // The unit may change a cell itself on a command (a zero, a calibration): only a cell the
        // window wrote counts.
        bool written = false;
        const std::vector<QByteArray> frames = world.sim.frameBytes();
        for (size_t f = mark; f < frames.size(); ++f) {
            const QByteArray& frame = frames[f];
            const auto command = static_cast<uint8_t>(frame.at(0));
            written |= (command == CommandCode::WriteByte || command == CommandCode::WriteWord ||
                        command == CommandCode::WriteCell) &&
                       frame.size() >= 4 && static_cast<uint8_t>(frame.at(1)) == address &&
                       (static_cast<uint8_t>(frame.at(2)) | (static_cast<uint8_t>(frame.at(3)) << 8)) == read.cell;
        }
        world.sim.powerCycle(0);
        const sim::Cell held = world.sim.cell(0, run.kind.slot, read.cell);
        if (written && held != world.savedCell(run.kind.slot, read.cell) && held != unlost[read.cell])
            faults << lost + QStringLiteral(": the unit holds ") + QString::fromStdString(CellText(held)) +
                          QStringLiteral(", as read ") +
                          QString::fromStdString(CellText(world.savedCell(run.kind.slot, read.cell))) +
                          QStringLiteral(", saved with nothing lost ") + QString::fromStdString(CellText(unlost[read.cell]));
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, LostOpeningRead, ::testing::ValuesIn(AllRuns()), RunName);

// ---- The generic tests open each window as its user does ----

// What the user did just before picking a window's item, on a line of a central unit and its modules:
// the service window of a module in another slot is open (opened through its own item), or its item
// was picked and its check waits for the module, or it was closed and the rebuild of the
// measured-variable table that its close runs waits for the module of a third slot. The rebuild moves
// the link's current slot through the modules: an item that opened its window for the link's current
// unit, not the one it names, opens it for that module.
struct OtherSlots {
    UnitKind module;  // the module whose service window the user opens beside
    QString window;   // that window, which the dispatcher opens after its check
    int rebuildSlot;  // the slot of the module the rebuild is caught at
};

// Nothing on a stand-alone analyser's line: it holds the one unit.
std::optional<OtherSlots> OtherSlotsOf(const UnitKind& kind) {
    std::vector<UnitKind> modules;
    for (const UnitKind& k : KindsOnLine(kind)) {
        if (k.slot != 0 && k.slot != kind.slot && ChooseModuleWindow(k.type, k.major))
            modules.push_back(k);
    }
    if (modules.size() < 2)
        return std::nullopt;
    return OtherSlots{modules[0], ChooseModuleWindow(modules[0].type, modules[0].major)->Window, modules[1].slot};
}

QString UnitText(const std::optional<Unit>& unit) {
    return unit ? QStringLiteral("device %1 slot %2").arg(unit->device).arg(unit->slot) : QStringLiteral("no unit");
}

// Every window opens, on each kind of unit it serves, through the route the program gives the user:
// its menu item, the service-settings item of its slot (the dispatcher's choice by type and firmware),
// or the window that opens it; and it is bound to the unit that item names. A window its item opens
// is bound so and sends frames only where it sends them when opened alone (its saving buttons pressed)
// whatever the user did just before (OtherSlots): picked while the service window of another slot's
// module waits for its check, beside that window, and while the rebuild after that window's close
// waits for a third module.
class ProgramRoute : public ::testing::TestWithParam<WindowRun> {};

TEST_P(ProgramRoute, TheWindowOpensBoundToTheUnitItsItemNames) {
    const WindowRun& run = GetParam();
    const QString name = QString::fromStdString(run.window);
    WindowWorld world;
    ASSERT_TRUE(world.start(run.kind, Seed));
    const std::optional<Unit> named =
        ServeTheLineNotAUnit().contains(run.window) ? std::nullopt : std::optional<Unit>(world.unit());

    QStringList faults;
    // The addresses the window sends frames to when opened alone.
    std::set<int> alone;
    // The window opened `when`: its unit, and the frames from the mark on, its saving buttons pressed
    // (the first run, alone, gathers the addresses). Picked while another exchange waited, an item
    // that has to talk to the unit first opens nothing (OpenAsTheProgramDoes): nothing to judge then.
    const auto judge = [&](const QString& when, const QPointer<QWidget>& w, size_t mark, bool linkWasBusy) {
        if (w.isNull()) {
            if (!linkWasBusy)
                faults << when + QStringLiteral(": no window opened");
            return;
        }
        const auto* kit = dynamic_cast<const GuardedWindow*>(w.data());
        if (kit == nullptr) {
            faults << when + QStringLiteral(": not a window of the kit");
            return;
        }
        if (kit->boundUnit() != named)
            faults << when + QStringLiteral(": bound to ") + UnitText(kit->boundUnit()) + QStringLiteral(", its item names ") +
                          UnitText(named);
        world.pressSaveButtons(w);
        for (const auto& [address, count] : AddressesOf(world.sim.frameBytes(mark), 0)) {
            if (when.isEmpty())
                alone.insert(address);
            else if (!alone.contains(address))
                faults << when + QStringLiteral(": %1 frames to address %2").arg(count).arg(address);
        }
    };

    size_t mark = world.sim.frameCount();
    QPointer<QWidget> w = world.open(name);
    ASSERT_FALSE(w.isNull());
    judge(QString(), w, mark, false);
    world.close(w);

    const std::optional<OtherSlots> other = OtherSlotsOf(run.kind);
    if (!other || !MenuItemFor(name, run.kind) || ShownModallyByTheirItem().contains(run.window)) {
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        return;
    }
    const QString beside = other->window + QStringLiteral(" of slot %1").arg(other->module.slot);

    // Picked while the check before the other module's window waits for that module.
    world.reconnectIfFailed();
    QPointer<QWidget> besideWindow;
    const bool duringCheck = WhileAnAnswerIsHeld(
        world.sim, world.ctx, 0, other->module.slot,
        [&] { besideWindow = world.open(other->window, other->module); }, [&] { w = world.open(name, run.kind, true); });
    ASSERT_TRUE(duringCheck) << "the item of " << beside.toStdString() << " sent nothing to its module";
    ASSERT_FALSE(besideWindow.isNull()) << beside.toStdString() << " did not open";
    // Its own reading stays out of the frames counted for the window.
    StopOwnTicks(besideWindow);
    mark = world.sim.frameCount();
    judge(QStringLiteral("picked during the check before ") + beside, w, mark, true);
    world.close(w);

    // Picked with the other module's window open.
    world.reconnectIfFailed();
    mark = world.sim.frameCount();
    w = world.open(name);
    judge(QStringLiteral("picked beside ") + beside, w, mark, false);
    world.close(w);

    // Picked while the rebuild that the other window's close runs waits for a third module.
    world.reconnectIfFailed();
    const bool duringRebuild = WhileAnAnswerIsHeld(
        world.sim, world.ctx, 0, other->rebuildSlot, [&] { world.close(besideWindow); }, [&] { w = world.open(name, run.kind, true); });
    ASSERT_TRUE(duringRebuild) << "the close of " << beside.toStdString() << " ran no rebuild reading slot "
                               << other->rebuildSlot;
    mark = world.sim.frameCount();
    judge(QStringLiteral("picked during the rebuild after the close of ") + beside, w, mark, true);
    world.close(w);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, ProgramRoute, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
