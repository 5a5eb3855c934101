// A step the unit did not answer is never shown as done: every control of every registered window that
// sends a write (buttons whatever their caption, check boxes, option buttons, lists, each also as an
// edit followed by the window's saves; with the live reading running and stopped), worked with each of
// its steps lost in turn (the answer, and the request: the frames up to its last one that changes the
// unit), tells no success, tells a failure when a write, store or command went unanswered, and leaves
// each cell it writes either as it was or as the whole action leaves it, after a power cycle. Each
// window and unit kind is a test of its own. TERVO_LOST_STEP_TRACE=1 prints each action's frames;
// TERVO_LOST_STEP_CONTROL names the one control to try.
#include "AnalyserSim.h"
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

// Commands that change something in the unit: a lost one must be told.
bool ChangesTheUnit(uint8_t command) {
    switch (command) {
    case CommandCode::StoreSettings:
    case CommandCode::ZeroChannel:
    case CommandCode::CalibrateChannel:
    case CommandCode::CalibratePoint1:
    case CommandCode::CalibratePoint2:
    case CommandCode::WriteByte:
    case CommandCode::WriteWord:
    case CommandCode::WriteCell:
    case CommandCode::RemoveZero:
        return true;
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

// A box that tells something other than success with no question in it: what a window shows when an
// action failed (some windows tell a lost unit with an information box).
bool TellsFailure(const ShownMessage& m) {
    return m.buttons == MsgButtons::Ok && !SuccessKeys().contains(m.textKey);
}

// Presses the window's saving buttons in turn, as PressSaveButtons does, and stops after one that told
// a failure: a user told that a save failed does not go on to the next one (each save button is also
// tried on its own).
void PressSavesUntilOneFails(AppContext& ctx, const QPointer<QWidget>& w) {
    PressSaveButtons(ctx, w, {}, {}, [&ctx] {
        const QList<ShownMessage> shown = ctx.ui().shown();
        return std::any_of(shown.begin(), shown.end(), TellsFailure);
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
    const auto success = [&] {
        QStringList said;
        for (const QString& key : world.ctx.ui().shownKeys()) {
            if (SuccessKeys().contains(key))
                said << key;
        }
        return said;
    };
    // A box that says anything but success tells the failure (some windows tell a lost unit with an
    // information box, as their own texts have it).
    const auto failureTold = [&] {
        for (const ShownMessage& m : world.ctx.ui().shown()) {
            if (!SuccessKeys().contains(m.textKey))
                return true;
        }
        return false;
    };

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
        const size_t ownEditFrames = c.thenSave ? editFrames : frames.size();
        world.close(w);
        const bool changes = std::any_of(frames.begin(), frames.end(), [](const QByteArray& f) {
            return !f.isEmpty() && ChangesTheUnit(static_cast<uint8_t>(f.at(0)));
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
            if (ChangesTheUnit(static_cast<uint8_t>(frames[m].at(0))))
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
                if (!loss.carriedOut && !ChangesTheUnit(command))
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
                    if (ChangesTheUnit(command) && !failureTold() && !SilentStoreAllowed(name, c.name, command))
                        faults << lost + QStringLiteral(": told no failure");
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
