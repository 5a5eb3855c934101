// The user's connect (F8) pressed in the middle of a window's action: every control of every registered
// window that talks to the unit (buttons whatever their caption, check boxes, option buttons, lists;
// with the live reading running and stopped) is worked once as it is, and once with F8 pressed while
// the exchange at the middle of the action waits for its answer, and again at the action's next wait
// between exchanges (its window's operation running), if it has one. The action then goes on as it
// does without F8: the same changes to the unit, the same boxes, no scan inside it and the port open
// under it; no box tells of a port error or of no analyser found. The connect follows once the action
// has ended (the status bar said so at the key). The window's controls enabled after the run without F8
// are enabled again, and after a power cycle the cells the action writes hold what they hold after that
// run. Each window and unit kind is a test of its own. TERVO_F8_TRACE=1 prints the actions F8 was
// pressed in.
#include "ActionFrames.h"
#include "AnalyserSim.h"
#include "TestSupport.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr uint32_t Seed = 8080;

// Boxes that tell the user the link itself failed: none may come of F8 pressed during an action.
const QStringList& LinkFailureBoxes() {
    static const QStringList keys{QStringLiteral("TxtMsg_PortError"), QStringLiteral("TxtMsg_078"),
                                  QStringLiteral("TxtMDIG_045"), QStringLiteral("TxtMsg_009")};
    return keys;
}

// The window's own controls the user works that are enabled, as "button Command1 1" (the name, then the
// place among the window's own controls of that name); those of the dialogs it made are left out.
QStringList EnabledControls(QWidget* w) {
    QStringList out;
    for (const char* kind : {"button", "check", "option", "list"}) {
        std::map<QString, int> places;
        for (QWidget* c : UserControlsOfKind(w, QString::fromLatin1(kind))) {
            if (c->window() != w)
                continue;
            const int place = places[c->objectName()]++;
            if (c->isEnabled())
                out << QStringLiteral("%1 %2 %3").arg(QLatin1String(kind), c->objectName()).arg(place);
        }
    }
    return out;
}

// Whether an operation of a window other than the main window runs (a window's or a dialog's action).
bool WindowOperationRuns(AppContext& ctx, const QWidget* mainWindow) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [&](const QWidget* w) {
        return w != mainWindow && OperationScope::RunsIn(ctx, w);
    });
}

// A press of F8: whether it came, what the link was doing then and what the status bar said after it.
struct F8Press {
    bool pressed = false;
    bool inExchange = false;
    bool connectRan = false; // a connect of the action itself ran at the key
    bool portOpen = true;    // the serial port was still open after the key
    QString status;
};

// One run of a control: what the action sent and told and how it left the window and the unit.
struct ActionRun {
    bool worked = false;
    std::vector<QByteArray> frames; // from the window's opening until a connect after the action
    std::vector<QByteArray> steps;  // those that change the unit, a frame repeated at once counted once
    size_t haltFrames = 0;
    QStringList shown;              // the boxes of the action
    qsizetype scansInside = 0;      // scans of the link that ran inside the action
    bool windowStays = false;
    QStringList enabled;            // the window's enabled controls once the action and the connect ended
    std::vector<F8Press> presses;
    bool connected = false;         // the connect owed by F8 was made after the action
    QStringList shownAfter;         // the boxes shown from the connect's start until it ended
    std::map<std::pair<int, int>, sim::Cell> cells; // the cells the action wrote, after a power cycle
};

class F8DuringAction : public ::testing::TestWithParam<WindowRun> {};

TEST_P(F8DuringAction, TheActionEndsAsWithoutItAndTheConnectFollows) {
    const WindowRun& run = GetParam();
    const QString name = QString::fromStdString(run.window);
    WindowWorld world;
    ASSERT_TRUE(world.start(run.kind, Seed));
    PressDialogsThrough(world.ctx);
    LinkState& ls = world.ctx.get<LinkState>();

    QPointer<QWidget> w = world.open(name);
    if (w.isNull())
        GTEST_SKIP() << "the window does not open on this unit";
    const std::vector<UserControl> controls = WorkableControls(world.ctx, w);
    world.close(w);

    const auto openFresh = [&] { return world.openAfresh(name); };

    // Works the control in a window just opened; with `f8At`, F8 is pressed while the exchange of that
    // frame (counted from the window's opening) waits for its answer, and once more at the first wait of
    // the action outside an exchange after it.
    const auto runControl = [&](const UserControl& c, std::optional<size_t> f8At) {
        ActionRun r;
        QPointer<QWidget> win = openFresh();
        if (win.isNull())
            return r;
        world.sim.clearFrames();
        world.ctx.ui().clearShown();
        bool acting = false;
        QObject poll;
        // Each scan of the link is inside the action when it starts while an exchange waits or a window's
        // operation runs; else it is a connect after the action, whose frames and boxes are not the
        // action's.
        qsizetype scansAfter = 0;
        std::optional<std::pair<size_t, qsizetype>> connectStart; // frames and boxes before it
        QObject::connect(&world.ctx.notifier(), &AppNotifier::NetworkScanRunning, &poll, [&](bool running) {
            if (!running)
                return;
            if (qEnvironmentVariableIsSet("TERVO_F8_TRACE")) {
                QStringList ops;
                for (const auto& op : world.ctx.get<CoreState>().OperationWindows)
                    ops << (op.window ? op.window->objectName() : QStringLiteral("?"));
                std::fprintf(stderr, "  scan at frame %zu, exchange %d, operations %s\n", world.sim.frameCount(),
                             int(ls.ExchangeBusy), qPrintable(ops.join(u',')));
            }
            if (ls.ExchangeBusy || WindowOperationRuns(world.ctx, world.mainWindow.get())) {
                ++r.scansInside;
                return;
            }
            ++scansAfter;
            if (!connectStart)
                connectStart = {world.sim.frameCount(), world.ctx.ui().shownKeys().size()};
        });
        r.presses.resize(2);
        const auto pressF8 = [&](F8Press& p, bool inExchange) {
            p.pressed = true;
            p.inExchange = inExchange;
            p.connectRan = ls.ConnectInProgress;
            world.mainWindow->mnuReconnect_Click();
            p.portOpen = Ports(world.ctx).MSComm1.isOpen();
            p.status = world.mainWindow->panel(QStringLiteral("Status"))->text();
            if (qEnvironmentVariableIsSet("TERVO_F8_TRACE"))
                std::fprintf(stderr, "  F8 %s at frame %zu\n", inExchange ? "in an exchange" : "between exchanges",
                             world.sim.frameCount());
        };
        if (f8At) {
            world.sim.addStandingFault(
                {.kind = sim::FaultKind::Late, .frames = 1, .delayMs = sim::UntilReleased, .after = int(*f8At)});
            RunOnceWhen(
                &poll, [&] { return acting && ls.ExchangeBusy && world.sim.frameCount() > *f8At; },
                [&] {
                    pressF8(r.presses[0], true);
                    world.sim.releaseHeldAnswers();
                    RunOnceWhen(
                        &poll,
                        [&] {
                            return acting && !ls.ExchangeBusy && !win.isNull() &&
                                   OperationScope::RunsIn(world.ctx, win.data());
                        },
                        [&] { pressF8(r.presses[1], false); });
                });
        }
        acting = true;
        if (c.halted)
            HaltReading(world.ctx, win);
        r.haltFrames = world.sim.frameCount();
        // The window's timers stop, so that no live tick mixes its frames into the action's: the action
        // sends the same frames each time.
        for (QTimer* t : win->findChildren<QTimer*>())
            t->stop();
        r.worked = WorkControl(win, c);
        acting = false;
        world.sim.clearFaults();
        world.sim.releaseHeldAnswers();
        // The action's frames and boxes: up to its end, or to a connect that started after its last
        // operation had ended.
        size_t endFrames = world.sim.frameCount();
        qsizetype endBoxes = world.ctx.ui().shownKeys().size();
        if (connectStart) {
            endFrames = std::min(endFrames, connectStart->first);
            endBoxes = std::min(endBoxes, connectStart->second);
        }
        if (r.presses[0].pressed) {
            // The connect the key asked for, once the action has ended.
            r.connected =
                QTest::qWaitFor([&] { return !Ports(world.ctx).ReconnectOwed && !ls.ConnectInProgress; }, 20000);
            if (qEnvironmentVariableIsSet("TERVO_F8_TRACE"))
                std::fprintf(stderr, "  after the action: owed %d, connecting %d, %lld scans after it\n",
                             int(Ports(world.ctx).ReconnectOwed), int(ls.ConnectInProgress),
                             static_cast<long long>(scansAfter));
            r.connected = r.connected && scansAfter > 0;
        }
        r.frames = world.sim.frameBytes();
        r.frames.resize(std::min(endFrames, r.frames.size()));
        // The steps that change the unit, each once: a frame sent again after an answer that came late is
        // one step (the attempt's time-out decides whether a late answer is waited for or the frame
        // repeated), and the reads between them follow what the unit shows meanwhile.
        for (const QByteArray& f : r.frames) {
            if (ChangesTheUnit(f) && (r.steps.empty() || r.steps.back() != f))
                r.steps.push_back(f);
        }
        const QStringList shown = world.ctx.ui().shownKeys();
        r.shown = shown.mid(0, endBoxes);
        r.shownAfter = shown.mid(endBoxes);
        r.windowStays = !win.isNull() && win->isVisible();
        if (r.windowStays)
            r.enabled = EnabledControls(win);
        world.close(win);
        world.sim.powerCycle(0);
        for (const auto& [slot, cell] : WrittenCells(r.frames))
            r.cells[{slot, cell}] = world.sim.cell(0, slot, cell);
        return r;
    };

    QStringList faults;
    QStringList driven;
    QStringList notDriven;
    std::set<QByteArray> tried;
    for (const UserControl& c : controls) {
        const ActionRun plain = runControl(c, std::nullopt);
        if (!plain.worked || plain.frames.size() <= plain.haltFrames)
            continue;
        // An action another control already sent (the same save from another button) was tried with it.
        QByteArray signature;
        for (size_t m = plain.haltFrames; m < plain.frames.size(); ++m)
            signature += plain.frames[m].left(4);
        if (!tried.insert(signature).second)
            continue;
        // The frame in the middle of the action's changes, or of its frames when it only reads.
        std::vector<size_t> changing;
        for (size_t m = plain.haltFrames; m < plain.frames.size(); ++m) {
            if (ChangesTheUnit(plain.frames[m]))
                changing.push_back(m);
        }
        const size_t at = changing.empty() ? plain.haltFrames + (plain.frames.size() - plain.haltFrames) / 2
                                           : changing[changing.size() / 2];
        const QString what = c.text() + QStringLiteral(", F8 at frame %1 of %2").arg(at).arg(plain.frames.size());

        if (qEnvironmentVariableIsSet("TERVO_F8_TRACE")) {
            std::fprintf(stderr, "%s\n", qPrintable(what));
            for (const QByteArray& f : plain.frames)
                std::fprintf(stderr, "    %s\n", f.toHex(' ').constData());
        }
        const ActionRun f8 = runControl(c, at);
        if (!f8.worked) {
            faults << what + QStringLiteral(": the control could not be worked again");
            continue;
        }
        const F8Press& key = f8.presses[0];
        if (!key.pressed) {
            // No exchange of the action waited there (a frame it sends without waiting for the answer).
            notDriven << what;
            continue;
        }
        driven << c.text();
        if (f8.steps != plain.steps) {
            size_t differ = 0;
            while (differ < std::min(f8.steps.size(), plain.steps.size()) && f8.steps[differ] == plain.steps[differ])
                ++differ;
            faults << what + QStringLiteral(": the action changed the unit otherwise (%1 steps against %2 without F8, first other one %3: %4)")
                                 .arg(f8.steps.size())
                                 .arg(plain.steps.size())
                                 .arg(differ)
                                 .arg(differ < f8.steps.size() ? QString::fromLatin1(f8.steps[differ].toHex(' '))
                                                               : QStringLiteral("none"));
        }
        if (f8.scansInside != plain.scansInside)
            faults << what + QStringLiteral(": %1 scans inside the action, %2 without F8").arg(f8.scansInside).arg(plain.scansInside);
        if (f8.shown != plain.shown)
            faults << what + QStringLiteral(": told %1, without F8 %2")
                                 .arg(f8.shown.join(u','), plain.shown.join(u','));
        for (const F8Press& p : f8.presses) {
            if (p.pressed && !p.portOpen)
                faults << what + QStringLiteral(": the port was closed under the action (key %1)")
                                     .arg(p.inExchange ? QStringLiteral("in an exchange") : QStringLiteral("between exchanges"));
        }
        for (const QString& box : LinkFailureBoxes()) {
            if (f8.shown.contains(box) || f8.shownAfter.contains(box))
                faults << what + QStringLiteral(": a box said ") + box;
        }
        // Unless a connect of the action itself ran at the key, the status bar says the connect follows
        // the action, and it does.
        if (!key.connectRan) {
            if (key.status != world.ctx.text(QStringLiteral("TxtLink_ConnectAfterAction")))
                faults << what + QStringLiteral(": the status bar said \"%1\" at the key").arg(key.status);
            if (!f8.connected)
                faults << what + QStringLiteral(": no connect after the action");
        }
        if (f8.windowStays != plain.windowStays)
            faults << what + (f8.windowStays ? QStringLiteral(": the window stayed, without F8 it closed")
                                             : QStringLiteral(": the window went, without F8 it stayed"));
        else {
            QStringList off;
            for (const QString& control : plain.enabled) {
                if (!f8.enabled.contains(control))
                    off << control;
            }
            if (!off.isEmpty())
                faults << what + QStringLiteral(": left disabled, enabled without F8: ") + off.join(QStringLiteral(", "));
        }
        if (f8.cells != plain.cells) {
            QStringList differ;
            for (const auto& [sc, cell] : plain.cells) {
                const auto it = f8.cells.find(sc);
                if (it == f8.cells.end() || it->second != cell)
                    differ << QStringLiteral("slot %1 cell %2 holds %3, without F8 %4")
                                  .arg(sc.first)
                                  .arg(sc.second)
                                  .arg(it == f8.cells.end() ? QStringLiteral("unwritten")
                                                            : QString::fromStdString(CellText(it->second)),
                                       QString::fromStdString(CellText(cell)));
            }
            faults << what + QStringLiteral(": after a power cycle ") + differ.join(QStringLiteral("; "));
        }
    }
    if (qEnvironmentVariableIsSet("TERVO_F8_TRACE"))
        std::fprintf(stderr, "%s on %s: F8 pressed in %s; no wait at the frame chosen in %s\n", run.window.c_str(),
                     run.kind.name, driven.isEmpty() ? "no action" : qPrintable(driven.join(QStringLiteral("; "))),
                     notDriven.isEmpty() ? "none" : qPrintable(notDriven.join(QStringLiteral("; "))));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, F8DuringAction, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
