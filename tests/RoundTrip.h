#pragma once

// Round trips of a saving window against the simulated analyser: the user changes a field through the
// window's own controls, saves, the unit is switched off and on, and the window is opened again. What
// counts is what the unit kept (its stored memory), not the frames that were sent.
//
// A window's test writes a table of rows (field, what the user does, the cells the unit then holds,
// what the reopened window shows) and hands it to RunRoundTrips. A save's failure table hands its save
// to FailEachSaveExchange, which loses each of the save's exchanges in turn twice: once its answer (the
// unit carried the frame out) and once its request (the unit never got it). FailEachOpeningRead loses
// the answer of each read of a window's opening; LoseFrameAt loses an exchange the unit never carried
// out, counting only the cell and store commands.

#include "AnalyserSim.h"
#include "SimModel.h"
#include "SimUnits.h"

#include "core/Ui.h"

#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tervo::test {

// Where a read of a settings cell stands among the cell reads (command 17) of the frames: the
// how-manieth cell read its `occurrence`-th read of `cell` is, which a standing fault's `after` takes
// to lose that read; -1 when the frames hold no such read.
inline int CellReadIndex(const std::vector<QByteArray>& frames, int cell, int occurrence = 0) {
    int reads = 0;
    for (const QByteArray& f : frames) {
        if (f.size() < 5 || static_cast<uint8_t>(f.at(0)) != 17)
            continue;
        if (f.at(4) == 0 && static_cast<uint8_t>(f.at(2)) + 256 * static_cast<uint8_t>(f.at(3)) == cell &&
            occurrence-- == 0)
            return reads;
        ++reads;
    }
    return -1;
}

// A cell as the unit should hold it: bytes given as -1 are not checked.
struct ExpectedCell {
    int slot = 0;
    int cell = 0;
    std::array<int, 4> bytes{-1, -1, -1, -1};
};

inline std::string CellText(const sim::Cell& c) {
    char text[32];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", c[0], c[1], c[2], c[3]);
    return text;
}

// True when the cell holds the expected bytes.
inline bool Holds(const sim::Cell& c, const ExpectedCell& e) {
    for (int i = 0; i < 4; ++i)
        if (e.bytes[i] >= 0 && c[i] != e.bytes[i])
            return false;
    return true;
}

// Asserts that the device's units hold the cells now (after a power cycle: what they stored).
inline void ExpectUnitHolds(sim::AnalyserSim& sim, int device, const std::vector<ExpectedCell>& cells) {
    for (const ExpectedCell& e : cells) {
        const sim::Cell c = sim.cell(device, e.slot, e.cell);
        EXPECT_TRUE(Holds(c, e)) << "slot " << e.slot << " cell " << e.cell << " holds " << CellText(c);
    }
}

// One row of a window's round-trip table.
template <class Window> struct RoundTripRow {
    const char* field;                     // what the row changes, for the failure message
    std::function<void(Window&)> edit;     // what the user does in the opened window
    std::vector<ExpectedCell> cells;       // what the unit holds after save and power cycle
    std::function<void(Window&)> shown{};  // asserts what the window opened again shows
};

// How a window's test opens, saves and closes its window, and sets its unit up afresh.
template <class Window> struct RoundTripWindow {
    std::function<void()> setUpUnit;       // the unit as every row starts with it
    std::function<Window*()> open;         // opens the window on the unit (it reads what it holds)
    std::function<void(Window&)> save;     // the user saves (and answers what the save asks)
    std::function<void(Window*)> close;    // closes and deletes the window
};

// The save of a dialog that closes as saved and says nothing: the user presses its save button.
template <class Dialog> std::function<void(Dialog&)> SaveClosesQuietly(Ui& ui, QPushButton* Dialog::*button) {
    return [&ui, button](Dialog& d) {
        ui.clearShown();
        (d.*button)->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(ui.shownKeys().isEmpty());
    };
}

// For each row: set the unit up, open, edit, save, close, power-cycle the device, check its cells,
// open again and check what the window shows.
template <class Window>
void RunRoundTrips(sim::AnalyserSim& sim, int device, const RoundTripWindow<Window>& w,
                   const std::vector<RoundTripRow<Window>>& rows) {
    for (const RoundTripRow<Window>& row : rows) {
        SCOPED_TRACE(row.field);
        w.setUpUnit();
        Window* window = w.open();
        ASSERT_NE(window, nullptr);
        row.edit(*window);
        w.save(*window);
        w.close(window);
        sim.powerCycle(device);
        ExpectUnitHolds(sim, device, row.cells);
        if (row.shown) {
            Window* again = w.open();
            ASSERT_NE(again, nullptr);
            row.shown(*again);
            w.close(again);
        }
    }
}

// Runs body once for each frame n = 0, 1, ... of a reference run that sent frames frames; the body
// makes the n-th frame of its own run fail (NoAnswerAt). The standing fault is cleared after each run.
inline void FailEachExchange(sim::AnalyserSim& sim, int frames, const std::function<void(int n)>& body) {
    for (int n = 0; n < frames; ++n) {
        SCOPED_TRACE("no answer to frame " + std::to_string(n));
        body(n);
        sim.clearFaults();
    }
}

// A standing fault: the n-th frame from now on, and the repeat of its exchange, get no answer; the
// frames before and after are answered.
inline sim::Fault NoAnswerAt(int n, int attempts = 2) {
    return {.kind = sim::FaultKind::Silence, .frames = attempts, .after = n};
}

// A standing fault: the request of the n-th frame from now on, and of its repeat, never reaches the
// unit (nothing is written or stored, no answer comes); the frames before and after are carried out.
inline sim::Fault LoseRequestAt(int n, int attempts = 2) {
    return {.kind = sim::FaultKind::LostRequest, .frames = attempts, .after = n};
}

// The two ways an exchange of a save can fail: its answer is lost after the unit carried the frame out,
// or its request is lost and the unit never carried it out.
struct Loss {
    const char* what;
    sim::Fault (*at)(int n, int attempts); // the standing fault that fails the n-th frame and its repeats
    bool carriedOut;                       // the unit carried the failing frame out
};

inline const Loss Losses[] = {
    {"lost answer", NoAnswerAt, true},
    {"lost request", LoseRequestAt, false},
};

// One run of a save in a failure table: the reference run loses nothing; every other run loses the
// frame `lost` of the save (counted from the user's action that saves) and its repeat, as `loss` says.
struct SaveAttempt {
    int lost = -1;
    const Loss* loss = nullptr;

    bool reference() const { return lost < 0; }
    // Whether the unit carried out frame n of the reference save, for a save that sends nothing after
    // an exchange that failed: the lost exchange came after it, or was it and only its answer was lost.
    bool carriedOut(int n) const { return reference() || lost > n || (lost == n && loss->carriedOut); }
};

// A save as a failure table runs it: run sets the unit up, opens what the save needs, makes the
// user's changes and saves; it calls armed() right before the user's action that saves, and closes
// everything.
struct SaveRun {
    const char* what;
    std::function<void(const std::function<void()>& armed)> run;
    std::vector<ExpectedCell> cells; // what the unit holds after the save
    QStringList failure;             // the messages that tell the save failed
    QStringList success;             // the messages that tell it succeeded
    int device = 0;
    // False for a save that by design sends no store command and is not kept over a power cycle (the
    // flash editor's page write): its cells are checked in the working memory, with no power cycle.
    bool powerCycle = true;
    // The frames of the reference save that are lost in turn, given the frames it sent from armed() on;
    // left out: every one of them.
    std::function<std::vector<int>(const std::vector<QByteArray>& frames)> lose{};
    // What the table checks besides after each run, the unit power-cycled: the reference run included.
    std::function<void(const SaveAttempt&)> check{};
};

// The frames 0 ... count - 1: all of a save's frames when count is their number.
inline std::vector<int> FirstFrames(std::size_t count) {
    std::vector<int> out(count);
    std::iota(out.begin(), out.end(), 0);
    return out;
}

// A SaveRun's lose for a save that sends at least `least` frames: every one of them.
inline std::function<std::vector<int>(const std::vector<QByteArray>&)> EveryFrameOfAtLeast(std::size_t least) {
    return [least](const std::vector<QByteArray>& frames) {
        EXPECT_GE(frames.size(), least);
        return FirstFrames(frames.size());
    };
}

// The frames 0 ... up to and including the first store command (command 0) of a save's frames: the
// save's own exchanges, before the reads that show what it left. All of them when none is a store.
inline std::vector<int> UpToStore(const std::vector<QByteArray>& frames) {
    std::vector<int> out;
    for (const QByteArray& f : frames) {
        out.push_back(int(out.size()));
        if (f.at(0) == 0)
            break;
    }
    return out;
}

// The save as a whole, then losing each of its exchanges in turn, once its answer and once its request:
// a failure is told and no success, and the unit holds in every byte either what it held or what the
// save gives; a save that tells no failure left the unit holding all of it.
inline void FailEachSaveExchange(sim::AnalyserSim& sim, Ui& ui, const SaveRun& s) {
    SCOPED_TRACE(s.what);
    const auto told = [](const QStringList& shown, const QStringList& keys) {
        return std::any_of(keys.begin(), keys.end(), [&shown](const QString& key) { return shown.contains(key); });
    };
    s.run([&] {
        ui.clearShown();
        sim.clearFrames();
    });
    const std::vector<QByteArray> frames = sim.frameBytes();
    EXPECT_FALSE(told(ui.shownKeys(), s.failure)) << ui.shownKeys().join(u',').toStdString();
    if (s.powerCycle)
        sim.powerCycle(s.device);
    ExpectUnitHolds(sim, s.device, s.cells);
    if (s.check)
        s.check(SaveAttempt{});
    ASSERT_GT(frames.size(), 0u);
    const std::vector<int> lost = s.lose ? s.lose(frames) : FirstFrames(frames.size());
    ASSERT_FALSE(lost.empty());
    // A read changes nothing in the unit: losing its request is losing its answer, so it is lost once.
    const auto reads = [&frames](int n) {
        constexpr std::array<uint8_t, 7> Reads{1, 2, 9, 11, 12, 17, 25};
        const auto command = static_cast<uint8_t>(frames.at(std::size_t(n)).at(0));
        return std::find(Reads.begin(), Reads.end(), command) != Reads.end();
    };
    int failures = 0;
    for (const int n : lost) {
        for (const Loss& loss : Losses) {
            if (!loss.carriedOut && reads(n))
                continue;
            SCOPED_TRACE(std::string(loss.what) + " of frame " + std::to_string(n));
            std::vector<sim::Cell> old;
            s.run([&] {
                for (const ExpectedCell& e : s.cells)
                    old.push_back(s.powerCycle ? sim.storedCell(s.device, e.slot, e.cell) : sim.cell(s.device, e.slot, e.cell));
                ui.clearShown();
                sim.clearFrames();
                sim.addStandingFault(loss.at(n, 2));
            });
            sim.clearFaults();
            const QStringList shown = ui.shownKeys();
            const bool failed = told(shown, s.failure);
            failures += failed;
            EXPECT_FALSE(failed && told(shown, s.success)) << shown.join(u',').toStdString();
            if (s.powerCycle)
                sim.powerCycle(s.device);
            for (std::size_t i = 0; i < s.cells.size() && i < old.size(); ++i) {
                const ExpectedCell& e = s.cells[i];
                const sim::Cell held = sim.cell(s.device, e.slot, e.cell);
                for (int b = 0; b < 4; ++b) {
                    if (e.bytes[b] >= 0) {
                        EXPECT_TRUE(held[b] == old[i][b] || held[b] == e.bytes[b])
                            << "cell " << e.cell << " holds " << CellText(held) << ", held " << CellText(old[i]);
                    }
                }
            }
            if (!failed) {
                SCOPED_TRACE("no failure told: the unit must hold the save");
                ExpectUnitHolds(sim, s.device, s.cells);
            }
            if (s.check)
                s.check(SaveAttempt{n, &loss});
        }
    }
    EXPECT_GT(failures, 0);
}

// A window whose opening read loses the answer of one cell read (command 17) at a time: it says
// what could not be read (the message told) and keeps the controls that write disabled. open sets
// the unit up, calls armed() and opens the window, running body in it.
struct OpeningRead {
    const char* what;
    std::function<void(const std::function<void()>& armed, const std::function<void(QWidget&)>& body)> open;
    std::function<std::vector<QWidget*>(QWidget&)> writers; // after the user stopped any measurement
    std::vector<int> spared{}; // reads repeated at once, whose loss the next read makes good
    QString told = QStringLiteral("TxtQYR_NotRead");
};

inline void FailEachOpeningRead(sim::AnalyserSim& sim, Ui& ui, const OpeningRead& r) {
    SCOPED_TRACE(r.what);
    int reads = 0;
    r.open(
        [&] {
            ui.clearShown();
            sim.clearFrames();
        },
        [&](QWidget& window) {
            for (const QByteArray& f : sim.frameBytes())
                reads += uint8_t(f.at(0)) == 17;
            for (QWidget* w : r.writers(window))
                EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        });
    EXPECT_FALSE(ui.shownKeys().contains(r.told)) << ui.shownKeys().join(u',').toStdString();
    ASSERT_GT(reads, 0);
    FailEachExchange(sim, reads, [&](int n) {
        r.open(
            [&] {
                ui.clearShown();
                sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = n});
            },
            [&](QWidget& window) {
                sim.clearFaults();
                const bool spared = std::find(r.spared.begin(), r.spared.end(), n) != r.spared.end();
                EXPECT_EQ(ui.shownKeys().contains(r.told), !spared) << ui.shownKeys().join(u',').toStdString();
                for (QWidget* w : r.writers(window))
                    EXPECT_EQ(w->isEnabled(), spared) << w->objectName().toStdString();
            });
    });
}

// A lost exchange the unit never carried out: from now on the n-th frame of the cell commands and
// the store command, and its repeat, get no answer and change nothing. (The line's silence fault drops
// only the answer of a frame the unit carried out.) Returns what puts the unit's own handling back.
inline std::function<void()> LoseFrameAt(sim::UnitScenario& units, int n) {
    constexpr std::array<uint8_t, 5> Commands{0, 16, 17, 18, 19};
    auto seen = std::make_shared<int>(0);
    auto previous = std::make_shared<std::map<uint8_t, sim::SimModel::Handler>>();
    units.with([seen, previous, n, Commands](sim::SimModel& m, sim::SimUnitParts&) {
        for (const uint8_t command : Commands) {
            const sim::SimModel::Handler before = m.handler(command);
            (*previous)[command] = before;
            m.setHandler(command, [seen, n, before](sim::SimModel& model, const QByteArray& frame,
                                                    const QString& line) -> std::optional<QByteArray> {
                const int at = (*seen)++;
                if (at == n || at == n + 1)
                    return std::nullopt;
                return before ? before(model, frame, line) : model.answerBuiltIn(frame, line);
            });
        }
    });
    return [&units, previous] {
        units.with([previous](sim::SimModel& m, sim::SimUnitParts&) {
            for (const auto& [command, before] : *previous)
                m.setHandler(command, before ? before
                                             : sim::SimModel::Handler([](sim::SimModel& model, const QByteArray& frame,
                                                                         const QString& line) {
                                                   return model.answerBuiltIn(frame, line);
                                               }));
        });
    };
}

// An action that stops half-way, with the save the user makes after it: `run` sets nothing up, runs the
// action (losing one of its exchanges when told to), returns the action's frames, then runs the later
// save on the same unit and closes what it opened. It runs twice on the unit at the device and slot as
// it stands now: once losing nothing, once losing the exchange; after each the device is switched off
// and on. Then every cell the whole action writes holds what it held before, or every one holds what
// the whole action leaves: a later store keeps nothing of an action that stopped half-way.
inline void ExpectNothingOfAHalfAction(sim::AnalyserSim& sim, int device, int slot,
                                       const std::function<std::vector<QByteArray>(bool lose)>& run) {
    sim::SimUnit start;
    sim.configure([&](sim::SimModel& m) { start = m.unit(device, slot); });
    sim.clearFrames();
    const std::vector<QByteArray> frames = run(false);
    std::set<int> cells;
    for (const QByteArray& f : frames) {
        const auto command = static_cast<uint8_t>(f.at(0));
        if ((command == 16 || command == 18 || command == 19) && (static_cast<uint8_t>(f.at(1)) & 0x0F) == slot)
            cells.insert(static_cast<uint8_t>(f.at(2)) + 256 * static_cast<uint8_t>(f.at(3)));
    }
    ASSERT_GT(cells.size(), 1u) << "the action writes several cells";
    sim.powerCycle(device);
    std::map<int, sim::Cell> whole;
    for (const int c : cells)
        whole[c] = sim.cell(device, slot, c);

    sim.configure([&](sim::SimModel& m) { m.unit(device, slot) = start; });
    std::map<int, sim::Cell> before;
    for (const int c : cells)
        before[c] = sim.cell(device, slot, c);
    sim.clearFrames();
    run(true);
    sim.powerCycle(device);
    std::vector<int> kept;
    std::vector<int> old;
    for (const int c : cells) {
        const sim::Cell held = sim.cell(device, slot, c);
        if (held == before[c] && held == whole[c])
            continue;
        if (held == whole[c])
            kept.push_back(c);
        else if (held == before[c])
            old.push_back(c);
        else
            ADD_FAILURE() << "cell " << c << " holds " << CellText(held) << ", held " << CellText(before[c])
                          << ", whole action " << CellText(whole[c]);
    }
    EXPECT_TRUE(kept.empty() || old.empty())
        << kept.size() << " cells as the whole action leaves them (from " << kept.front() << "), " << old.size()
        << " as they were (from " << old.front() << ")";
}

} // namespace tervo::test
