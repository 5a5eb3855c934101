#pragma once

// Round trips of a saving window against the simulated analyser: the user changes a field through the
// window's own controls, saves, the unit is switched off and on, and the window is opened again. What
// counts is what the unit kept (its stored memory), not the frames that were sent.
//
// A window's test writes a table of rows (field, what the user does, the cells the unit then holds,
// what the reopened window shows) and hands it to RunRoundTrips; FailEachExchange with NoAnswerAt
// drives the failure tables (an exchange of the save, or of the opening read, that gets no answer);
// LoseFrameAt loses an exchange the unit never carried out.

#include "AnalyserSim.h"
#include "SimModel.h"
#include "SimUnits.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tervo::test {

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

// How many frames a save sent up to and including its store command (command 0): the save's own
// exchanges, before the reads that show what it left. All the frames when none was a store command.
inline int FramesUpToStore(sim::AnalyserSim& sim) {
    int frames = 0;
    for (const QByteArray& f : sim.frameBytes()) {
        ++frames;
        if (f.at(0) == 0)
            break;
    }
    return frames;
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

} // namespace tervo::test
