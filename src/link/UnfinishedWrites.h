#pragma once

// An action that writes several cells of a unit and stops half-way leaves nothing that a later store
// makes lasting.
//
// A unit keeps what is written to it in its working memory, and measures with it, until a store
// command copies the working memory to its stored memory; a power cycle reloads the stored memory.
// An action that writes several cells and stops on a failure would leave some of them new and the rest
// as they were, and the next store to that unit, sent by any window, would keep the mix. So the link
// takes the writes of one action together:
// - An action is a handler of a window: the exchanges made in the outermost running operation of the
//   window that runs the innermost one (core/OperationScope.h; a dialog's handler is an action of its
//   own). A `WriteAction` scope makes the exchanges inside it an action of their own, which, once it
//   went through, is a step of the action around it.
// - It stops on a failure when a write, a store, a zero or a calibration goes unanswered or is refused, when a write-verify step fails (WriteVerify.h), and, inside a `WriteAction`, when any
//   of its exchanges goes unanswered or the scope is told so.
// - Then every cell it wrote is put back at once, latest first, to what the window last read or wrote
//   of it before the action, and a store follows where the action had sent one.
// - A cell the window never read, or whose put-back goes unanswered, stays half-written. Some cells a
//   unit keeps at once, without a store, and keeps across a power cycle, so what such a cell held before
//   is kept until the cell is back: the cells of the analyser that the action left so are its fence.
//   Before anything else is sent to that analyser (from a window, or a store from anywhere), the link
//   puts back each fenced cell whose old bytes it knows, latest first, and stores again where the action
//   had stored; when the unit does not answer, the frame is refused and the fence stays. A cell whose
//   old bytes are not known keeps every store to that analyser refused, whatever window sends it,
//   until a later action has written that cell again. The user is told why a store was refused, and
//   which cells of which window's action the unit may hold ("TxtLink_Unfinished").
// - A cell read back holding what it held before the action is no longer half-written (the unit never
//   took the write, or dropped it at a power cycle).
// - The fence belongs to the analyser, not to a frame address: it follows the unit when its device
//   takes another number, and an analyser found in its place that is another one (its serial number or
//   its identity differs) is not fenced: nothing is put back onto it, and the fence is dropped. So that
//   its serial number is known, it is read before an action's first write to a unit whose number
//   neither the window nor the link knows since the last connect.
// An action that writes cells the window does not read (a table, a copy over a backup) reads them first
// (`ReadCellsBeforeWriting`), so that it can put each back.
//
// What the user is told at each step of an action that stops half-way:
// - The step fails: the window tells its own failure. When every cell went back (and the store was sent
//   again where the action had stored), nothing more is told: the unit holds what it held.
// - A cell could not go back: once the action has stopped, one box ("TxtLink_HalfWay"), raised here
//   and not by the windows, names the window, the unit and the cells it may now hold as the action wrote
//   them, and, where the action had sent a store that was not sent again, the cells that store may have
//   made lasting ("TxtLink_HalfWayStored"). It says that switching the unit off and on sets back only
//   cells not stored, that cells kept without a store stay as written, and that the program puts back
//   what it knows as soon as the unit answers again (check the line, F8).
// - The unit is switched off and on, the user connects again (F8): nothing is told; the fence stays.
// - The next exchange with the same analyser, at whatever address it now has: the cells go back and
//   the owed store follows, without a word. A store that cannot go out because a cell is still
//   half-written is refused with "TxtLink_Unfinished" (once in an operation), naming the window and the
//   cells.
// - A fenced cell read back holding its old bytes leaves the fence without a word.
// - Another analyser found at the fence's unit: the fence is lifted and the user told once
//   ("TxtLink_HalfWayOther") that nothing of the action is put back onto it and which cells the
//   earlier analyser may still hold.

#include "link/Exchange.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tervo {

class AppContext;
class ReadLedger;
struct BoundAnalyser;

// A multi-cell action whose end the link cannot see by itself: one that stops on a read (a copy whose
// source read went unanswered, a table whose read-back did) or for a reason of its own. Every exchange
// the window makes while the scope lives, in the operation that runs when the scope is made, is a step
// of it; when the scope ends after a step failed, the cells it wrote are put back (see above).
class WriteAction {
public:
    // An action that goes on past a write the unit did not answer (and says which did not) stops only
    // when it is told so.
    enum class Stops { OnAnyFailure, WhenTold };
    explicit WriteAction(AppContext& ctx, Stops stops = Stops::OnAnyFailure);
    ~WriteAction();
    WriteAction(const WriteAction&) = delete;
    WriteAction& operator=(const WriteAction&) = delete;

    // ReadCellsBeforeWriting, inside the action: a read without an answer stops it.
    [[nodiscard]] bool readBefore(const std::vector<int>& cells);
    // The action stops for a reason the link does not see (the user declined to go on).
    void stop();

private:
    AppContext& ctx_;
    quint64 id_ = 0;
};

// Reads those of the cells the context's window has not read of its unit (nor written), so that an
// action about to write them can put each back should it stop half-way: a window writing cells it shows
// only as its caller handed them, or a table it writes whole. False when a read went unanswered: the
// action should write nothing.
[[nodiscard]] bool ReadCellsBeforeWriting(AppContext& ctx, const std::vector<int>& cells);

// Writes cells as one action: reads first those of them the window has not read (ReadCellsBeforeWriting),
// then runs write; when write returns false (a failed exchange, or a reason of its own), the cells it
// wrote go back. Returns what write returned; false without writing when a read went unanswered.
[[nodiscard]] bool WriteAsOneAction(AppContext& ctx, const std::vector<int>& cells, const std::function<bool()>& write);

// The running actions, what the windows last read or wrote of each cell, and the cells left
// half-written, by unit. Owned by the application context (ctx.get<UnfinishedWrites>()); a test resets
// it with the simulated units it puts back.
struct UnfinishedWrites {
    using CellBytes = std::array<uint8_t, 4>;
    // A cell an action wrote: the bytes it wrote (a mask of bytes 0..3) and what the cell held before
    // the action first wrote it, when the window knew.
    struct Written {
        uint8_t address = 0;
        uint16_t cell = 0;
        uint8_t bytes = 0;
        bool tunnel = false;
        std::optional<CellBytes> before;
    };
    struct Action {
        quint64 id = 0;        // a WriteAction's; 0 for a handler's action
        quint64 operation = 0; // the handler's operation; for a WriteAction the innermost one it runs in
        QList<Written> written;
        QList<uint8_t> storedTo; // the units it sent a store to
        bool failed = false;
        bool stopsWhenTold = false; // a failed exchange does not stop it
    };
    // What the exchanges of one window (and its dialogs: they share its record of failed reads) last
    // read or wrote of each cell, by address and cell.
    struct Seen {
        std::weak_ptr<ReadLedger> ledger;
        // The analyser the window is bound to and its device when the cells were noted: when it moves to
        // another device number, the cells go with it.
        std::weak_ptr<BoundAnalyser> analyser;
        int device = -1;
        QHash<uint32_t, CellBytes> cells;
    };

    // The cells of one analyser that actions left half-written, with what each held before (when known),
    // in the order they were written; whether a store is owed once they are back (an action that had
    // stored to it); and the windows whose actions left them, for the user.
    struct Fence {
        std::shared_ptr<BoundAnalyser> analyser; // where it is now (it follows address changes) and who
        QList<Written> cells;
        bool storeOwed = false;
        QStringList actions;
        QList<int> stored; // the cells written by the actions whose store is owed: the unit may keep them
    };
    // What the put-back of the action stopping now could not undo, told to the user once it has stopped:
    // the windows, the cells left half-written and, by unit, the cells a store of the action may have
    // made lasting.
    struct LeftNow {
        QStringList actions;
        QList<Written> cells;
        QHash<uint8_t, QList<int>> stored;
    };

    QList<Action> actions;
    std::vector<Fence> fences;
    std::vector<Seen> seen;
    quint64 lastId = 0;
    bool puttingBack = false;
    quint64 refusalToldIn = 0; // the operation in which the refused store was told
    LeftNow leftNow;
};

// The cells of the unit now at the address that an action left half-written; empty when none.
QList<int> HalfWrittenCells(AppContext& ctx, uint8_t address);

// What the context's window last read or wrote of the cell of its unit, as the link saw it go by: after
// an action that stopped half-way, what was put back. Nothing when the window never read the cell, or a
// write of it went unanswered since.
std::optional<UnfinishedWrites::CellBytes> SeenCell(AppContext& ctx, int cell);

// ---- Used by the link ----

// Before a frame of the units' own protocol goes out: to an analyser with a fence, the cells it knows
// go back first (a window's read, a write, a store or a command that changes cells); a store that
// finds cells still half-written, or a frame that changes the unit when they could not go back, is
// refused (the user is told, once in an operation, and the action that sent it stops); a write is
// noted in its action with what the cell held. True when the frame may go out.
bool MayChangeUnit(AppContext& ctx, uint8_t address, uint8_t command, const FrameData& data,
                   const FrameOptions& options);
// After the exchange: what it read or wrote, and whether the action it is a step of stopped.
void NoteUnitChange(AppContext& ctx, uint8_t address, uint8_t command, const FrameData& data,
                    const FrameOptions& options, bool answered);
// A step of the running action failed without a failed exchange (write-verify's read back and compare).
void StopRunningAction(AppContext& ctx);

} // namespace tervo
