// A step the unit did not answer is never shown as done: every control of every registered window that
// sends a write (buttons whatever their caption, check boxes, option buttons, lists, each also as an
// edit followed by the window's saves; with the live reading running and stopped), worked with each of
// its steps lost in turn (the answer, and the request: the frames up to its last one that changes the
// unit), tells no success, tells a failure when a write, store or command went unanswered, and leaves
// each cell it writes either as it was or as the whole action leaves it, after a power cycle. Each
// window and unit kind is a test of its own. TERVO_LOST_STEP_TRACE=1 prints each action's frames;
// TERVO_LOST_STEP_CONTROL names the one control to try.
#include "AnalyserSim.h"
#include "MessageClasses.h"
#include "RoundTrip.h"
#include "TestSupport.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/Ui.h"
#include "link/Commands.h"
#include "link/LinkState.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr uint32_t Seed = 777;

// Whether the frame changes something in the unit: a lost one must be told. Frames carried on to a
// sub-bus sensor, a module behind the display module or the display module itself count by what they
// carry.
bool ChangesTheUnit(const QByteArray& frame) {
    const auto byte = [&frame](int i) { return i < frame.size() ? static_cast<uint8_t>(frame.at(i)) : uint8_t{0}; };
    if (frame.isEmpty())
        return false;
    switch (byte(0)) {
    case CommandCode::StoreSettings:
    case CommandCode::ZeroChannel:
    case CommandCode::CalibrateChannel:
    case CommandCode::CalibratePoint1:
    case CommandCode::CalibratePoint2:
    case CommandCode::ForceOutput:
    case CommandCode::WriteByte:
    case CommandCode::WriteWord:
    case CommandCode::WriteCell:
    case CommandCode::RemoveZero:
    case CommandCode::SetClock:
        return true;
    case CommandCode::SubBusPassThrough:
        // [15, address, sensor, operation, bank, register, ...]: all but a register read (operation 5).
        return byte(3) != 5;
    case CommandCode::TunnelFrame: {
        // [14, 9, 0, command, address, bytes 2 to 4 of the carried frame]: what the carried frame does.
        // Zeros after the module's address are the probe for a module, which carries nothing.
        const QByteArray carried = frame.mid(2);
        return carried.count('\0') != carried.size() && ChangesTheUnit(frame.mid(3));
    }
    case CommandCode::DisplayModuleCommand:
        // [13, sub-command, ...]: all but the status (9) and the reads of the screen and the clock (17).
        return byte(1) != 9 && byte(1) != 17;
    default:
        return false;
    }
}

bool IsCellWrite(uint8_t command) {
    return command == CommandCode::WriteByte || command == CommandCode::WriteWord || command == CommandCode::WriteCell;
}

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

// The cells written by the frames, by slot and cell.
std::set<std::pair<int, int>> WrittenCells(const std::vector<QByteArray>& frames) {
    std::set<std::pair<int, int>> cells;
    for (const QByteArray& f : frames) {
        if (f.size() >= 4 && IsCellWrite(static_cast<uint8_t>(f.at(0))))
            cells.insert({static_cast<uint8_t>(f.at(1)) & 0x0F,
                          static_cast<uint8_t>(f.at(2)) | (static_cast<uint8_t>(f.at(3)) << 8)});
    }
    return cells;
}

// Presses the window's saving buttons in turn, as PressSaveButtons does, and stops once a failure was
// told: a user told that a save failed does not go on to the next one (each save button is also tried
// on its own). The boxes every press showed stay for the judgement.
void PressSavesUntilOneFails(AppContext& ctx, const QPointer<QWidget>& w) {
    PressSaveButtons(ctx, w, {}, {}, [&ctx] {
        return FailureTold(ctx.ui());
    });
}

// The most exchanges of one action lost in turn: an action that sends more is tried on its first ones.
constexpr size_t MostLost = 16;

// The quarel module may not answer the store after an amplitude setting while it starts regulating:
// that store's silence is not reported (its live readout shows what the module holds once the
// regulation countdown has run out). Every other lost exchange must be told.
bool SilentStoreAllowed(const QString& window, const QString& button, int command) {
    return window == QLatin1String("frmVyrnIR2ch_quarel") && button.startsWith(QLatin1String("Command22(")) &&
           command == CommandCode::StoreSettings;
}

class LostStep : public ::testing::TestWithParam<WindowRun> {};

TEST_P(LostStep, NoSuccessToldAndNoCellHalfWritten) {
    const WindowRun& run = GetParam();
    const QString name = QString::fromStdString(run.window);
    WindowWorld world;
    ASSERT_TRUE(world.start(run.kind, Seed));
    // The dialogs a control opens are pressed through: their saving button, else closed.
    world.ctx.ui().setModalHandler([&world](QWidget* dialog) {
        const QPointer<QWidget> d(dialog);
        world.pressSaveButtons(d);
        if (!d.isNull() && d->isVisible())
            d->close();
    });

    QPointer<QWidget> w = world.open(name);
    if (w.isNull())
        GTEST_SKIP() << "the window does not open on this unit";
    std::vector<Control> controls;
    WorkableControls(w, false, controls);
    if (HaltReading(world.ctx, w))
        WorkableControls(w, true, controls);
    world.close(w);

    const auto openFresh = [&] {
        world.sim.clearFaults();
        world.restoreUnits();
        world.selectUnit(run.kind.slot);
        world.ctx.ui().clearAnswers();
        return world.open(name);
    };
    const auto success = [&] { return SuccessTold(world.ctx.ui()); };
    const auto failureTold = [&] { return FailureTold(world.ctx.ui()); };

    // Works the control in a window just opened: the reading stopped first when the control needs it,
    // the saving buttons pressed after it when it is an edit. An edit and each save are actions of their
    // own: what the edit sent and told before the first save is kept apart.
    size_t editFrames = 0;
    QStringList editSaid;
    const auto act = [&](const QPointer<QWidget>& win, const Control& c) {
        if (c.halted)
            HaltReading(world.ctx, win);
        // The window's timers stop, so that no live tick mixes its frames into the action's: the
        // action sends the same frames each time, and its n-th frame of a command is the one lost.
        for (QTimer* t : win->findChildren<QTimer*>())
            t->stop();
        const size_t before = world.sim.frameBytes().size();
        if (!WorkControl(win, c))
            return false;
        editFrames = world.sim.frameBytes().size() - before;
        editSaid = success();
        if (c.thenSave && !win.isNull())
            PressSavesUntilOneFails(world.ctx, win);
        return true;
    };

    QStringList faults;
    std::set<QByteArray> tried;
    // TERVO_LOST_STEP_CONTROL names the one control to try (a run while mending a window).
    const QString only = qEnvironmentVariable("TERVO_LOST_STEP_CONTROL");
    for (size_t ci = 0; ci < controls.size(); ++ci) {
        const Control c = controls[ci];
        if (!only.isEmpty() && c.name != only)
            continue;
        const QString what = c.kind + u' ' + c.name + QStringLiteral("[%1]").arg(c.index) +
                             (c.halted ? QStringLiteral(" (reading stopped)") : QString()) +
                             (c.thenSave ? QStringLiteral(" then save") : QString());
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
        const size_t ownEditFrames = c.thenSave ? editFrames : frames.size();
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
        world.sim.powerCycle(0);
        std::map<std::pair<int, int>, sim::Cell> whole;
        for (const auto& sc : written)
            whole[sc] = world.sim.cell(0, sc.first, sc.second);

        // The action's own steps: its frames up to its last one that changes the unit. The reads after
        // it show what the unit holds now; every change was taken by then, so a success told is true.
        size_t steps = 0;
        for (size_t m = 0; m < frames.size(); ++m) {
            if (ChangesTheUnit(frames[m]))
                steps = m + 1;
        }
        // An action whose steps another control already sent (the same save after another edit) was
        // tried with them.
        QByteArray signature;
        for (size_t m = 0; m < steps; ++m)
            signature += frames[m].left(4);
        if (!tried.insert(signature).second)
            continue;
        for (size_t n = 0; n < steps && n < MostLost; ++n) {
            const auto command = static_cast<uint8_t>(frames[n].at(0));
            // The how-manieth frame of its command it is in the action (a repeat after a lost answer
            // is a frame of its own in the record, and lost with it).
            int before = 0;
            for (size_t m = 0; m < n; ++m)
                before += static_cast<uint8_t>(frames[m].at(0)) == command ? 1 : 0;
            for (const Loss& loss : Losses) {
                // A read changes nothing in the unit: losing its request is losing its answer.
                if (!loss.carriedOut && !ChangesTheUnit(frames[n]))
                    continue;
                const QString lost = QStringLiteral("%1, frame %2 (command %3, %4)")
                                         .arg(what)
                                         .arg(n)
                                         .arg(command)
                                         .arg(QString::fromLatin1(loss.what));
                w = openFresh();
                if (w.isNull())
                    break;
                world.sim.clearFrames();
                world.ctx.ui().clearShown();
                sim::Fault fault = loss.at(before, 2);
                fault.command = command;
                world.sim.addStandingFault(fault);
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
                    if (ChangesTheUnit(frames[n]) && !failureTold() && !SilentStoreAllowed(name, c.name, command))
                        faults << lost + QStringLiteral(": told no failure (shown: %1)")
                                             .arg(world.ctx.ui().shownKeys().join(QStringLiteral(", ")));
                }
                world.close(w);
                world.sim.powerCycle(0);
                for (const auto& [sc, after] : whole) {
                    const sim::Cell held = world.sim.cell(0, sc.first, sc.second);
                    const sim::Cell before = world.savedCell(sc.first, sc.second);
                    for (int b = 0; b < 4; ++b) {
                        if (held[b] != before[b] && held[b] != after[b]) {
                            faults << lost + QStringLiteral(": slot %1 cell %2 holds %3, held %4, whole action %5")
                                                 .arg(sc.first)
                                                 .arg(sc.second)
                                                 .arg(QString::fromStdString(CellText(held)),
                                                      QString::fromStdString(CellText(before)),
                                                      QString::fromStdString(CellText(after)));
                            break;
                        }
                    }
                }
            }
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, LostStep, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
