#include "link/UnfinishedWrites.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "link/Commands.h"
#include "link/LinkState.h"
#include "link/UnitContext.h"
#include "link/UnitRoute.h"

#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace tervo {

namespace {

using CellBytes = UnfinishedWrites::CellBytes;

uint32_t CellKey(uint8_t address, uint16_t cell) {
    return (uint32_t{address} << 16) | cell;
}

uint16_t CellOf(const FrameData& data) {
    return static_cast<uint16_t>(data[0] | (data[1] << 8));
}

bool WritesACell(uint8_t command) {
    return command == CommandCode::WriteByte || command == CommandCode::WriteWord ||
           command == CommandCode::WriteCell;
}

// The commands after which the unit changes cells of its own.
bool ChangesCellsItself(uint8_t command) {
    return command == CommandCode::ZeroChannel || command == CommandCode::CalibrateChannel ||
           command == CommandCode::CalibratePoint1 || command == CommandCode::CalibratePoint2 ||
           command == CommandCode::RemoveZero;
}

// The commands whose failure stops the action of a handler: each changes the unit's cells. (An output
// forced or a clock set after a save that went through leaves the save as it is.)
bool FailureStopsHandler(uint8_t command) {
    return WritesACell(command) || ChangesCellsItself(command) || command == CommandCode::StoreSettings;
}

// The bytes of its cell a write frame writes (bit i: byte i) and their values.
struct CellChange {
    uint8_t mask = 0;
    CellBytes bytes{};
};

CellChange ChangeOf(uint8_t command, const FrameData& data) {
    CellChange c;
    if (command == CommandCode::WriteCell) {
        c.mask = 0x0F;
        c.bytes = {data[2], data[3], data[4], data[5]};
    } else {
        const int offset = std::min<int>(data[2], command == CommandCode::WriteWord ? 2 : 3);
        c.bytes.at(size_t(offset)) = data[3];
        c.mask = static_cast<uint8_t>(1u << offset);
        if (command == CommandCode::WriteWord) {
            c.bytes.at(size_t(offset + 1)) = data[4];
            c.mask |= static_cast<uint8_t>(1u << (offset + 1));
        }
    }
    return c;
}

// Frames of the units' own protocol; 5-byte frames belong to the analogue-output module's.
bool OwnProtocol(const FrameOptions& options) {
    return options.frameLength >= 8;
}

// The record of failed reads of the context's window, which its dialogs share: what they read is
// kept under it.
std::shared_ptr<ReadLedger> LedgerOf(AppContext& ctx) {
    const auto* window = dynamic_cast<const UnitWindow*>(ctx.unitWindow());
    return window != nullptr && window->unitBinding().unit() ? window->unitBinding().ledger : nullptr;
}

std::shared_ptr<BoundAnalyser> AnalyserOf(AppContext& ctx) {
    const auto* window = dynamic_cast<const UnitWindow*>(ctx.unitWindow());
    return window != nullptr ? window->unitBinding().analyser : nullptr;
}

// The cells a window noted of its analyser's device go with the analyser when the device took another
// number; what was noted at the new number, of the units there before, no longer counts.
void FollowDevice(UnfinishedWrites::Seen& s) {
    const std::shared_ptr<BoundAnalyser> analyser = s.analyser.lock();
    if (!analyser || analyser->unit.device == s.device)
        return;
    const int from = s.device;
    const int to = analyser->unit.device;
    QHash<uint32_t, CellBytes> moved;
    for (auto it = s.cells.constBegin(); it != s.cells.constEnd(); ++it) {
        Unit unit = UnitOfAddress(static_cast<uint8_t>(it.key() >> 16));
        if (unit.device == to)
            continue;
        if (unit.device == from)
            unit.device = static_cast<uint8_t>(to);
        moved.insert(CellKey(unit.address(), static_cast<uint16_t>(it.key() & 0xFFFF)), it.value());
    }
    s.cells = std::move(moved);
    s.device = to;
}

// What the windows noted, of windows still open, each at its analyser's device now.
void TidySeen(UnfinishedWrites& st) {
    std::erase_if(st.seen, [](const UnfinishedWrites::Seen& s) { return s.ledger.expired(); });
    for (UnfinishedWrites::Seen& s : st.seen)
        FollowDevice(s);
}

// What the context's window noted (made when `make`); null for a context that keeps no record.
UnfinishedWrites::Seen* SeenBy(UnfinishedWrites& st, AppContext& ctx, bool make) {
    TidySeen(st);
    const std::shared_ptr<ReadLedger> ledger = LedgerOf(ctx);
    if (!ledger)
        return nullptr;
    for (UnfinishedWrites::Seen& s : st.seen) {
        if (s.ledger.lock() == ledger)
            return &s;
    }
    if (!make)
        return nullptr;
    const std::shared_ptr<BoundAnalyser> analyser = AnalyserOf(ctx);
    st.seen.push_back({ledger, analyser, analyser ? int(analyser->unit.device) : -1, {}});
    return &st.seen.back();
}

// The serial of the operation whose action an exchange made now is a step of: the outermost running
// operation of the window that runs the innermost one; 0 outside every operation.
quint64 HandlerOperation(AppContext& ctx) {
    const QList<CoreState::RunningOperation>& running = ctx.get<CoreState>().OperationWindows;
    if (running.isEmpty())
        return 0;
    const QObject* window = running.last().window;
    for (const CoreState::RunningOperation& r : running) {
        if (r.window == window)
            return r.serial;
    }
    return 0;
}

quint64 InnermostOperation(AppContext& ctx) {
    const QList<CoreState::RunningOperation>& running = ctx.get<CoreState>().OperationWindows;
    return running.isEmpty() ? 0 : running.last().serial;
}

bool Runs(AppContext& ctx, quint64 operation) {
    const QList<CoreState::RunningOperation>& running = ctx.get<CoreState>().OperationWindows;
    return std::any_of(running.begin(), running.end(),
                       [operation](const CoreState::RunningOperation& r) { return r.serial == operation; });
}

// A handler's action whose operation has ended went through.
void DropEndedActions(AppContext& ctx, UnfinishedWrites& st) {
    st.actions.removeIf([&ctx](const UnfinishedWrites::Action& a) { return a.id == 0 && !Runs(ctx, a.operation); });
}

// The action of the handler that runs now (made when `make`); null outside every operation.
UnfinishedWrites::Action* HandlerAction(AppContext& ctx, bool make) {
    UnfinishedWrites& st = ctx.get<UnfinishedWrites>();
    DropEndedActions(ctx, st);
    const quint64 handler = HandlerOperation(ctx);
    if (handler == 0)
        return nullptr;
    for (UnfinishedWrites::Action& a : st.actions) {
        if (a.id == 0 && a.operation == handler)
            return &a;
    }
    if (!make)
        return nullptr;
    st.actions.append({0, handler, {}, {}, false, false});
    return &st.actions.last();
}

// The action an exchange made now is a step of: the latest WriteAction made in the operation that
// runs innermost now, else the handler's (made when `make`); null when there is none.
UnfinishedWrites::Action* RunningAction(AppContext& ctx, bool make) {
    UnfinishedWrites& st = ctx.get<UnfinishedWrites>();
    const quint64 innermost = InnermostOperation(ctx);
    for (qsizetype i = st.actions.size() - 1; i >= 0; --i) {
        if (st.actions[i].id != 0 && st.actions[i].operation == innermost)
            return &st.actions[i];
    }
    return HandlerAction(ctx, make);
}

// The fence of the analyser now at the address; null when it has none.
UnfinishedWrites::Fence* FenceAt(UnfinishedWrites& st, uint8_t address) {
    for (UnfinishedWrites::Fence& f : st.fences) {
        if (f.analyser->unit.address() == address)
            return &f;
    }
    return nullptr;
}

void DropLiftedFences(UnfinishedWrites& st) {
    std::erase_if(st.fences, [](const UnfinishedWrites::Fence& f) { return f.cells.isEmpty() && !f.storeOwed; });
}

// The cells as the user reads them: "40, 41", in order, each once.
QString CellsText(QList<int> cells) {
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    QStringList texts;
    for (const int c : cells)
        texts << QString::number(c);
    return texts.join(QStringLiteral(", "));
}

// The cells of the list at the address.
QList<int> CellsAt(const QList<UnfinishedWrites::Written>& written, uint8_t address) {
    QList<int> cells;
    for (const UnfinishedWrites::Written& w : written) {
        if (w.address == address)
            cells << w.cell;
    }
    return cells;
}

// The name the user knows the context's window by: its caption, else its name.
QString ActionName(AppContext& ctx) {
    const auto* window = qobject_cast<const QWidget*>(ctx.unitWindow());
    if (window == nullptr)
        return {};
    return !window->windowTitle().isEmpty() ? window->windowTitle() : window->objectName();
}

// The fence of the analyser at the address, made when it has none: the analyser as the window read it
// when it was opened (its serial number among it), else as the link knows the unit there now.
UnfinishedWrites::Fence& FenceFor(AppContext& ctx, uint8_t address) {
    UnfinishedWrites& st = ctx.get<UnfinishedWrites>();
    UnfinishedWrites::Fence* fence = FenceAt(st, address);
    if (fence == nullptr) {
        std::shared_ptr<BoundAnalyser> analyser = BindAnalyser(ctx, UnitOfAddress(address));
        if (const std::shared_ptr<BoundAnalyser> own = AnalyserOf(ctx); own && own->unit.address() == address)
            analyser->identity = own->identity;
        st.fences.push_back({analyser, {}, false, {}, {}});
        fence = &st.fences.back();
    }
    if (const QString name = ActionName(ctx); !name.isEmpty() && !fence->actions.contains(name))
        fence->actions.append(name);
    return *fence;
}

// The cell is left half-written: it stands in its analyser's fence as written last, with what it held
// before the first action that left it so.
void FenceCell(AppContext& ctx, const UnfinishedWrites::Written& w) {
    UnfinishedWrites::Fence& fence = FenceFor(ctx, w.address);
    UnfinishedWrites::Written cell = w;
    for (qsizetype i = 0; i < fence.cells.size(); ++i) {
        if (fence.cells[i].cell == w.cell) {
            cell.bytes |= fence.cells[i].bytes;
            cell.before = fence.cells[i].before;
            fence.cells.removeAt(i);
            break;
        }
    }
    fence.cells.append(cell);
}

// Writes the bytes of the cell back as they were; false when the unit did not answer.
bool PutCellBack(AppContext& ctx, const UnfinishedWrites::Written& w) {
    const CellBytes& b = *w.before;
    const FrameOptions options{.tunnel = w.tunnel};
    const uint8_t low = static_cast<uint8_t>(w.cell & 0xFF);
    const uint8_t high = static_cast<uint8_t>(w.cell >> 8);
    if (w.bytes == 0x0F)
        return SendFrame(ctx, w.address, CommandCode::WriteCell, {low, high, b[0], b[1], b[2], b[3]}, options).ok;
    for (uint8_t i = 0; i < 4; ++i) {
        if ((w.bytes & (1u << i)) == 0)
            continue;
        // Two bytes side by side go back as one word, as they were written.
        if (i < 3 && (w.bytes & (1u << (i + 1))) != 0) {
            const bool ok = SendFrame(ctx, w.address, CommandCode::WriteWord, {low, high, i, b[i], b[i + 1]}, options).ok;
            WaitTicks(ctx, 1);
            if (!ok)
                return false;
            ++i;
        } else if (!SendFrame(ctx, w.address, CommandCode::WriteByte, {low, high, i, b[i]}, options).ok) {
            return false;
        }
    }
    return true;
}

// The action stopped half-way: each cell it wrote goes back to what it held, latest written first,
// and a unit it had sent a store to is told to store again; a cell that cannot go back stays
// half-written. Puts nothing back after a put-back the unit did not answer: the line has gone.
void PutBack(AppContext& ctx, const UnfinishedWrites::Action& action) {
    UnfinishedWrites& st = ctx.get<UnfinishedWrites>();
    if (action.written.isEmpty())
        return;
    // The exchange that failed stays the link's last one for its caller.
    LinkState& ls = ctx.get<LinkState>();
    const LinkState failed = ls;
    st.puttingBack = true;
    bool lineAnswers = true;
    QList<UnfinishedWrites::Written> left; // in the order written
    for (qsizetype i = action.written.size() - 1; i >= 0; --i) {
        const UnfinishedWrites::Written& w = action.written[i];
        if (!w.before || !lineAnswers || !(lineAnswers = PutCellBack(ctx, w))) {
            left.prepend(w);
            continue;
        }
        // The window knows the cell again: it holds what it held before the action, a write of it
        // the unit did not answer having made the window forget it.
        if (UnfinishedWrites::Seen* s = SeenBy(st, ctx, true))
            s->cells.insert(CellKey(w.address, w.cell), *w.before);
    }
    for (const UnfinishedWrites::Written& w : left)
        FenceCell(ctx, w);
    st.leftNow.cells << left;
    for (const uint8_t address : action.storedTo) {
        // A store now would keep what is still half-written; once it is back the store is owed.
        if (lineAnswers && FenceAt(st, address) == nullptr &&
            (lineAnswers = SendFrame(ctx, address, CommandCode::StoreSettings, {}).ok))
            continue;
        UnfinishedWrites::Fence& fence = FenceFor(ctx, address);
        fence.storeOwed = true;
        // The store the action sent may have gone through: until the owed one has, the unit may keep
        // every cell the action wrote to it, across a power cycle too.
        const QList<int> stored = CellsAt(action.written, address);
        fence.stored << stored;
        st.leftNow.stored[address] << stored;
    }
    if (!left.isEmpty() || !st.leftNow.stored.isEmpty()) {
        if (const QString name = ActionName(ctx); !name.isEmpty() && !st.leftNow.actions.contains(name))
            st.leftNow.actions << name;
    }
    st.puttingBack = false;
    ls.LinkFailed = failed.LinkFailed;
    ls.ExchangeSlot = failed.ExchangeSlot;
    ls.AnswerBuffer = failed.AnswerBuffer;
    ls.AnswerBytes = failed.AnswerBytes;
    ls.DataBuffer = failed.DataBuffer;
    ls.OutgoingFrame = failed.OutgoingFrame;
}

// Tells the user, in one box, what the put-backs of the action that stopped now could not undo: for
// each unit, the cells it may hold as the action wrote them and those a store of the action may have
// made lasting, by the window whose action it was. Nothing when every cell went back.
void TellLeftHalfWay(AppContext& ctx) {
    UnfinishedWrites& st = ctx.get<UnfinishedWrites>();
    const UnfinishedWrites::LeftNow left = std::exchange(st.leftNow, {});
    QList<uint8_t> addresses;
    for (const UnfinishedWrites::Written& w : left.cells) {
        if (!addresses.contains(w.address))
            addresses << w.address;
    }
    for (auto it = left.stored.constBegin(); it != left.stored.constEnd(); ++it) {
        if (!it.value().isEmpty() && !addresses.contains(it.key()))
            addresses << it.key();
    }
    if (addresses.isEmpty())
        return;
    QStringList lines;
    for (const uint8_t address : addresses) {
        QStringList parts;
        if (const QList<int> now = CellsAt(left.cells, address); !now.isEmpty())
            parts << CellsText(now);
        if (const QList<int> stored = left.stored.value(address); !stored.isEmpty())
            parts << ctx.text(QStringLiteral("TxtLink_HalfWayStored")) + QLatin1Char(' ') + CellsText(stored);
        QStringList head = left.actions;
        head << UnitPlaceText(ctx, UnitOfAddress(address));
        lines << head.join(QStringLiteral(", ")) + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
    }
    const QString key = QStringLiteral("TxtLink_HalfWay");
    ctx.ui().messageWithKeys(key, ctx.text(key) + QLatin1Char(' ') + lines.join(QLatin1Char('\n')), {}, {},
                             MsgButtons::Ok, MsgIcon::Warning);
}

// The action stops: a WriteAction puts back when its scope ends, a handler's action now, and so does
// the handler's action around a WriteAction that failed; then the user is told what could not go back.
void Stop(AppContext& ctx, UnfinishedWrites::Action* action) {
    if (action == nullptr || action->failed)
        return;
    if (action->id != 0) {
        action->failed = true;
        return;
    }
    UnfinishedWrites& st = ctx.get<UnfinishedWrites>();
    const UnfinishedWrites::Action stopped = *action;
    st.actions.removeIf([&stopped](const UnfinishedWrites::Action& a) { return a.id == 0 && a.operation == stopped.operation; });
    PutBack(ctx, stopped);
    TellLeftHalfWay(ctx);
}

// The action around a WriteAction that has ended: the latest WriteAction still running, else the
// handler's action (made when there is none yet); null outside every operation.
UnfinishedWrites::Action* EnclosingAction(AppContext& ctx) {
    UnfinishedWrites& st = ctx.get<UnfinishedWrites>();
    for (qsizetype i = st.actions.size() - 1; i >= 0; --i) {
        if (st.actions[i].id != 0)
            return &st.actions[i];
    }
    return HandlerAction(ctx, true);
}

// A WriteAction that went through hands its writes and stores on to the action around it.
void HandOn(AppContext& ctx, const UnfinishedWrites::Action& done) {
    if (done.written.isEmpty() && done.storedTo.isEmpty())
        return;
    UnfinishedWrites::Action* outer = EnclosingAction(ctx);
    if (outer == nullptr)
        return;
    for (const UnfinishedWrites::Written& w : done.written) {
        const auto same = std::find_if(outer->written.begin(), outer->written.end(),
                                       [&w](const UnfinishedWrites::Written& o) { return o.address == w.address && o.cell == w.cell; });
        if (same != outer->written.end())
            same->bytes |= w.bytes;
        else
            outer->written.append(w);
    }
    for (const uint8_t address : done.storedTo) {
        if (!outer->storedTo.contains(address))
            outer->storedTo.append(address);
    }
}

// Tells why a frame to the analyser at the address was refused, once in an operation: the cells of
// it left half-written, by the windows whose actions left them.
void TellHalfWritten(AppContext& ctx, uint8_t address) {
    UnfinishedWrites& st = ctx.get<UnfinishedWrites>();
    const quint64 handler = HandlerOperation(ctx);
    if (handler != 0 && st.refusalToldIn == handler)
        return;
    st.refusalToldIn = handler;
    QString cells = CellsText(HalfWrittenCells(ctx, address));
    if (const UnfinishedWrites::Fence* fence = FenceAt(st, address); fence != nullptr && !fence->actions.isEmpty())
        cells = fence->actions.join(QStringLiteral(", ")) + QStringLiteral(": ") + cells;
    const QString key = QStringLiteral("TxtLink_Unfinished");
    ctx.ui().messageWithKeys(key, ctx.text(key) + QLatin1Char(' ') + cells, {}, {}, MsgButtons::Ok, MsgIcon::Warning);
}

// Who sits at the fence's unit now: the analyser the fence is of, another one, or none the link can
// tell (no unit found there at the last connect, or its serial number not read).
enum class There { Same, Other, Unknown };

There WhoIsThere(AppContext& ctx, const UnfinishedWrites::Fence& fence) {
    const UnitIdentity& was = fence.analyser->identity;
    const Unit unit = fence.analyser->unit;
    std::shared_ptr<BoundAnalyser> now = BindAnalyser(ctx, unit);
    if (was.serial && !now->identity.serial && now->identity.type != 255) {
        ReadUnitSerial(ctx, unit);
        now = BindAnalyser(ctx, unit);
    }
    if ((now->identity.type == 255 && was.type != 255) || (was.serial && !now->identity.serial))
        return There::Unknown;
    return was.sameAnalyser(now->identity) ? There::Same : There::Other;
}

// Tells the user that the analyser now at a fence's unit is another one: nothing of the action is put
// back onto it, and the analyser the action touched may still hold the cells as it left them.
void TellFenceLifted(AppContext& ctx, const UnfinishedWrites::Fence& lifted) {
    QList<int> cells;
    for (const UnfinishedWrites::Written& w : lifted.cells)
        cells << w.cell;
    cells << lifted.stored;
    const QString key = QStringLiteral("TxtLink_HalfWayOther");
    QString text = ctx.text(key).arg(UnitPlaceText(ctx, lifted.analyser->unit)) + QLatin1Char(' ');
    if (!lifted.actions.isEmpty())
        text += lifted.actions.join(QStringLiteral(", ")) + QStringLiteral(": ");
    ctx.ui().messageWithKeys(key, text + CellsText(cells), {}, {}, MsgButtons::Ok, MsgIcon::Warning);
}

// Before a frame goes to the analyser at the address: the cells of its fence whose old bytes are known
// go back, latest written first, and the store the actions owe follows once nothing is left
// half-written; another analyser found there drops the fence. False when the unit did not answer or
// the analyser there is not known: nothing that changes it may go out.
bool SettleFence(AppContext& ctx, uint8_t address) {
    UnfinishedWrites& st = ctx.get<UnfinishedWrites>();
    UnfinishedWrites::Fence* fence = FenceAt(st, address);
    if (fence == nullptr)
        return true;
    const There there = WhoIsThere(ctx, *fence);
    fence = FenceAt(st, address); // the serial number's read may have lifted it
    if (fence == nullptr)
        return true;
    if (there == There::Other) {
        const UnfinishedWrites::Fence lifted = *fence;
        std::erase_if(st.fences, [fence](const UnfinishedWrites::Fence& f) { return &f == fence; });
        TellFenceLifted(ctx, lifted);
        return true;
    }
    if (there == There::Unknown)
        return false;
    UnitContext unit(ctx.program(), fence->analyser->unit);
    st.puttingBack = true;
    bool answered = true;
    for (qsizetype i = fence->cells.size() - 1; answered && i >= 0; --i) {
        if (!fence->cells[i].before)
            continue;
        UnfinishedWrites::Written w = fence->cells[i];
        w.address = address;
        answered = PutCellBack(unit, w);
        if (answered)
            fence->cells.removeAt(i);
    }
    if (answered && fence->cells.isEmpty() && fence->storeOwed) {
        answered = SendFrame(unit, address, CommandCode::StoreSettings, {}).ok;
        fence->storeOwed = !answered;
        if (answered)
            fence->stored.clear();
    }
    st.puttingBack = false;
    DropLiftedFences(st);
    return answered;
}

// A read of a fenced cell answered with the bytes it held before the action: the unit never took the
// write, or dropped it at a power cycle; the cell is no longer half-written.
void LiftReadBack(UnfinishedWrites& st, uint8_t address, uint16_t cell, const CellBytes& held) {
    UnfinishedWrites::Fence* fence = FenceAt(st, address);
    if (fence == nullptr)
        return;
    fence->cells.removeIf([cell, &held](const UnfinishedWrites::Written& w) {
        if (w.cell != cell || !w.before)
            return false;
        for (size_t i = 0; i < 4; ++i) {
            if ((w.bytes & (1u << i)) != 0 && held[i] != (*w.before)[i])
                return false;
        }
        return true;
    });
    DropLiftedFences(st);
}

// What the exchange showed of the cell: the bytes read or written, or, for a write the unit did not
// answer, nothing known any more.
void NoteSeen(AppContext& ctx, uint8_t address, uint8_t command, const FrameData& data, bool answered) {
    UnfinishedWrites& st = ctx.get<UnfinishedWrites>();
    TidySeen(st);
    if (ChangesCellsItself(command)) {
        // The unit changed cells of its own: what any window knew of the unit may be old.
        for (UnfinishedWrites::Seen& s : st.seen)
            s.cells.removeIf([address](const auto& it) { return (it.key() >> 16) == address; });
        return;
    }
    const uint32_t key = CellKey(address, CellOf(data));
    if (command == CommandCode::ReadCell && data[2] == MemoryTypeByte(MemoryType::Settings)) {
        if (!answered)
            return;
        if (UnfinishedWrites::Seen* s = SeenBy(st, ctx, true))
            s->cells.insert(key, CellDataOfAnswer(ctx.get<LinkState>()));
        return;
    }
    if (!WritesACell(command))
        return;
    const CellChange change = ChangeOf(command, data);
    TidySeen(st);
    if (answered && change.mask == 0x0F) {
        if (UnfinishedWrites::Seen* s = SeenBy(st, ctx, true))
            s->cells.insert(key, change.bytes);
    }
    // Every window that knew the cell knows what it holds now, or, without an answer, no longer knows.
    for (UnfinishedWrites::Seen& s : st.seen) {
        const auto it = s.cells.find(key);
        if (it == s.cells.end())
            continue;
        if (!answered) {
            s.cells.erase(it);
            continue;
        }
        for (size_t i = 0; i < 4; ++i) {
            if ((change.mask & (1u << i)) != 0)
                it.value()[i] = change.bytes[i];
        }
    }
}

} // namespace

// ---- WriteAction ----

WriteAction::WriteAction(AppContext& ctx, Stops stops) : ctx_(ctx) {
    UnfinishedWrites& st = ctx_.get<UnfinishedWrites>();
    id_ = ++st.lastId;
    st.actions.append({id_, InnermostOperation(ctx_), {}, {}, false, stops == Stops::WhenTold});
}

WriteAction::~WriteAction() {
    UnfinishedWrites& st = ctx_.get<UnfinishedWrites>();
    const auto it = std::find_if(st.actions.begin(), st.actions.end(),
                                 [this](const UnfinishedWrites::Action& a) { return a.id == id_; });
    if (it == st.actions.end())
        return;
    const UnfinishedWrites::Action action = *it;
    st.actions.erase(it);
    if (!action.failed) {
        // What it wrote is a step of the action around it, which may still stop.
        HandOn(ctx_, action);
        return;
    }
    PutBack(ctx_, action);
    // The action around it stops with it: what that wrote besides goes back too, and the user is told
    // once of both.
    Stop(ctx_, EnclosingAction(ctx_));
    TellLeftHalfWay(ctx_);
}

bool WriteAction::readBefore(const std::vector<int>& cells) {
    return ReadCellsBeforeWriting(ctx_, cells);
}

void WriteAction::stop() {
    UnfinishedWrites& st = ctx_.get<UnfinishedWrites>();
    for (UnfinishedWrites::Action& a : st.actions) {
        if (a.id == id_)
            a.failed = true;
    }
}

bool ReadCellsBeforeWriting(AppContext& ctx, const std::vector<int>& cells) {
    UnfinishedWrites& st = ctx.get<UnfinishedWrites>();
    const std::shared_ptr<ReadLedger> ledger = LedgerOf(ctx);
    if (!ledger)
        return true; // nothing read here is kept: the cells cannot go back however they are read
    const uint8_t address = UnitAddress(ctx);
    for (const int cell : cells) {
        const UnfinishedWrites::Seen* s = SeenBy(st, ctx, false);
        if (s != nullptr && s->cells.contains(CellKey(address, static_cast<uint16_t>(cell))))
            continue;
        if (!ReadCell(ctx, cell).ok)
            return false;
    }
    return true;
}

bool WriteAsOneAction(AppContext& ctx, const std::vector<int>& cells, const std::function<bool()>& write) {
    WriteAction action(ctx);
    const bool written = action.readBefore(cells) && write();
    if (!written)
        action.stop();
    return written;
}

// ---- The link's checks ----

QList<int> HalfWrittenCells(AppContext& ctx, uint8_t address) {
    QList<int> cells;
    if (const UnfinishedWrites::Fence* fence = FenceAt(ctx.get<UnfinishedWrites>(), address)) {
        for (const UnfinishedWrites::Written& w : fence->cells)
            cells << w.cell;
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

std::optional<CellBytes> SeenCell(AppContext& ctx, int cell) {
    const UnfinishedWrites::Seen* s = SeenBy(ctx.get<UnfinishedWrites>(), ctx, false);
    if (s == nullptr)
        return std::nullopt;
    const auto it = s->cells.find(CellKey(UnitAddress(ctx), static_cast<uint16_t>(cell)));
    return it != s->cells.end() ? std::optional<CellBytes>(it.value()) : std::nullopt;
}

bool MayChangeUnit(AppContext& ctx, uint8_t address, uint8_t command, const FrameData& data,
                   const FrameOptions& options) {
    UnfinishedWrites& st = ctx.get<UnfinishedWrites>();
    if (st.puttingBack || !OwnProtocol(options))
        return true;
    // A window's exchange with an analyser that an action left half-written, and anything that changes
    // it, first puts back what is known of it; what changes it waits until that went through.
    const bool changes = FailureStopsHandler(command);
    if (FenceAt(st, address) != nullptr && (changes || LedgerOf(ctx) != nullptr) && !SettleFence(ctx, address) &&
        changes) {
        TellHalfWritten(ctx, address);
        Stop(ctx, RunningAction(ctx, false));
        return false;
    }
    if (command == CommandCode::StoreSettings) {
        if (!HalfWrittenCells(ctx, address).isEmpty()) {
            TellHalfWritten(ctx, address);
            Stop(ctx, RunningAction(ctx, false));
            return false;
        }
        if (UnfinishedWrites::Action* a = RunningAction(ctx, false); a != nullptr && !a->storedTo.contains(address))
            a->storedTo.append(address);
        return true;
    }
    if (!WritesACell(command))
        return true;
    UnfinishedWrites::Action* action = RunningAction(ctx, true);
    if (action == nullptr)
        return true;
    const uint16_t cell = CellOf(data);
    const uint8_t mask = ChangeOf(command, data).mask;
    bool unitWritten = false;
    for (UnfinishedWrites::Written& w : action->written) {
        if (w.address == address && w.cell == cell) {
            w.bytes |= mask;
            w.tunnel = options.tunnel;
            return true;
        }
        unitWritten = unitWritten || w.address == address;
    }
    if (!unitWritten && !options.tunnel) {
        // The action's first write to this unit: who the unit is, should the action leave cells of it
        // half-written. The read is no step of the action.
        const std::shared_ptr<BoundAnalyser> own = AnalyserOf(ctx);
        const std::optional<uint32_t> known =
            own && own->unit.address() == address ? own->identity.serial : std::nullopt;
        st.puttingBack = true;
        KnowWhoIsThereBeforeWriting(ctx, UnitOfAddress(address), known);
        st.puttingBack = false;
        action = RunningAction(ctx, true);
        if (action == nullptr)
            return true;
    }
    // What the cell held before the action: what the window last read or wrote of it, unless an
    // action before left it half-written.
    std::optional<CellBytes> before;
    const UnfinishedWrites::Seen* s = SeenBy(st, ctx, false);
    if (s != nullptr && !HalfWrittenCells(ctx, address).contains(cell) && s->cells.contains(CellKey(address, cell)))
        before = s->cells.value(CellKey(address, cell));
    action->written.append({address, cell, mask, options.tunnel, before});
    return true;
}

void NoteUnitChange(AppContext& ctx, uint8_t address, uint8_t command, const FrameData& data,
                    const FrameOptions& options, bool answered) {
    if (!OwnProtocol(options))
        return;
    NoteSeen(ctx, address, command, data, answered);
    UnfinishedWrites& st = ctx.get<UnfinishedWrites>();
    if (st.puttingBack)
        return;
    if (command == CommandCode::ReadCell && answered && data[2] == MemoryTypeByte(MemoryType::Settings))
        LiftReadBack(st, address, CellOf(data), CellDataOfAnswer(ctx.get<LinkState>()));
    if (WritesACell(command) && answered) {
        // Written again by a later action, the cell holds what that action wrote.
        if (UnfinishedWrites::Fence* fence = FenceAt(st, address)) {
            fence->cells.removeIf([&data](const UnfinishedWrites::Written& w) { return w.cell == CellOf(data); });
            DropLiftedFences(st);
        }
    }
    if (answered)
        return;
    UnfinishedWrites::Action* action = RunningAction(ctx, false);
    if (action != nullptr && !action->stopsWhenTold && (action->id != 0 || FailureStopsHandler(command)))
        Stop(ctx, action);
}

void StopRunningAction(AppContext& ctx) {
    Stop(ctx, RunningAction(ctx, false));
}

} // namespace tervo
