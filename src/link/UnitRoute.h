#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "core/AppContext.h"
#include "core/Unit.h"
#include "link/UnitFrameAddress.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tervo {

struct LinkState;

// The unit the link points at now: DeviceNumber and CurrentSlot, which the main window, the dispatcher
// and the link's own windows move. Its frames go to CurrentAddress, which UpdateFrameAddress makes of
// them and the link's own sequences (the scan) set for a frame or two: the shared route below carries
// that address itself.
Unit SharedUnit(const LinkState& ls);

// What a window asked its unit for and what it got: the settings cells (memory type 0) it read, those
// whose last read failed, and the cells the window then tried to write. A later read of the cell that
// succeeds takes it off the failed list. Windows and the dialogs they open for their unit share one.
// The link writes a settings cell for a window only when the window read it (see WritableCell).
class ReadLedger {
public:
    // The outcome of a read of the cell at the address in the operation with this serial (CoreState).
    // A failed read of a cell the window wrote in the same operation (the read back of a save) leaves
    // the cell as it was: the window knows what it holds.
    void read(uint8_t address, uint16_t cell, bool ok, quint64 operation);
    // The unit answered a write of the cell in that operation.
    void wrote(uint8_t address, uint16_t cell, quint64 operation);
    // True while the last read of the cell at the address failed.
    bool unread(uint8_t address, uint16_t cell) const;
    // True when a read of the cell at the address succeeded and none failed since.
    bool wasRead(uint8_t address, uint16_t cell) const { return read_.contains(Key(address, cell)); }
    // The cells at the address whose last read failed, in order.
    QList<int> unreadCells(uint8_t address) const;

    // The units of one device took another device number (their address changed): what was noted of
    // them goes with them, and what was noted of the units at the new number, which were not these, is
    // dropped.
    void moveDevice(int fromDevice, int toDevice);

    // A write of an unread cell was refused in the operation with this serial (CoreState).
    void refuse(quint64 operation) { refusedIn_ = operation; }
    // True when a write was refused in that operation: its store is refused too.
    bool refusedIn(quint64 operation) const { return refusedIn_ == operation && operation != 0; }

private:
    static uint32_t Key(uint8_t address, uint16_t cell) { return (uint32_t{address} << 16) | cell; }
    QSet<uint32_t> failed_;
    QSet<uint32_t> read_;
    QHash<uint32_t, quint64> writtenIn_;
    quint64 refusedIn_ = 0;
};

// Cells first to last: the settings cells a window writes without reading them first.
struct CellSpan {
    int first = 0;
    int last = 0;
    bool holds(int cell) const { return cell >= first && cell <= last; }
};

// What a window read of its unit, decoded into the state objects its writes are encoded from (one of
// each type, made on first use). A window opened for a unit keeps its own, shared with the dialogs it
// opens for that unit: a second window beside it, on another unit or the same, fills its own and never
// this one.
class UnitReadStore {
public:
    UnitReadStore() = default;
    UnitReadStore(const UnitReadStore&) = delete;
    UnitReadStore& operator=(const UnitReadStore&) = delete;

    template <class T> T& get() {
        auto it = states_.find(std::type_index(typeid(T)));
        if (it == states_.end())
            it = states_.emplace(std::type_index(typeid(T)), std::make_unique<Holder<T>>()).first;
        return static_cast<Holder<T>*>(it->second.get())->value;
    }

private:
    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T> struct Holder : HolderBase {
        T value{};
    };
    std::unordered_map<std::type_index, std::unique_ptr<HolderBase>> states_;
};

// Who a unit is, beyond where it sits: its type and sub-code and its firmware as the scan found them
// at its address, the firmware of its device's central unit, and its serial number as read when a
// window was opened for it (none when that read was not answered).
struct UnitIdentity {
    uint8_t type = 255;
    uint8_t subCode = 255;
    std::array<uint16_t, 3> firmware{};
    QString firmwareText;        // "major.minor.build" as the scan read it; empty when it read none
    QString centralFirmwareText; // the same of slot 0 of the unit's device
    std::optional<uint32_t> serial;

    // The same analyser as far as both identities tell: type, sub-code and firmware the same, and the
    // serial numbers too where both were read.
    bool sameAnalyser(const UnitIdentity& now) const;
};

// The analyser a window talks to, shared by the window and the dialogs it opens for that unit: where
// it is (its unit, which follows it when its address changes) and who it was when the window was
// opened. When a rebuild of the link finds another analyser at that address, or none, `change` says
// what changed: while it does nothing the window read of the old one is written (the link refuses the
// window's writes and stores and tells the user, once in each of the window's operations). Each
// rebuild judges again: the analyser the window read, found there again, takes the window's writes as
// before.
struct BoundAnalyser {
    Unit unit;
    UnitIdentity identity;
    QString change;  // empty while the analyser there is the one the window read
    bool told = false; // the user was told of the change
    quint64 toldIn = 0; // the operation (CoreState) in which the user was last told
    // Who the analyser is is read again before anything is written to it: its serial number was not
    // read when the window was opened for it, or its unit missed an answer since it was last identified.
    bool identityDue = false;
    // The serial number read then is taken as the one of the analyser the window read: nothing came
    // between the window's reads and that read (no connect, no missed answer) that could have put
    // another analyser there. Else an analyser whose serial number was never read stays unknown.
    bool mayAdoptSerial = false;
    // How many answers its unit had given, outside rebuilds of the link, when the opener's read of
    // who it is went out; or, after the unit moved to another address, whether it had answered since.
    // While no answer comes after that read, the window holds nothing read of any analyser there and
    // takes the one a connect finds as its own.
    quint64 answersBefore = 0;
    bool answeredBefore = false;
    quint64 identityTriedIn = 0; // the operation in which that read last went unanswered
    bool identityTold = false;   // the user was told that it went unanswered
    quint64 identityToldIn = 0;  // in this operation
    // An override's stand-in for its window's analyser: the window's, which is judged instead.
    std::shared_ptr<BoundAnalyser> speaksFor;
    bool gone() const { return !change.isEmpty(); }
};

// How a window is tied to its unit: made when the window is made, from the unit its opener chose
// (WindowRegistry::open), else from the window whose context makes it (a dialog made by its caller),
// else from its parent window, else from the link's current unit. Never from whatever operation
// happens to run.
struct UnitBinding {
    // The analyser the window was opened for; none for a window that follows the link's current unit
    // (the main window and the link's own windows, which move it).
    std::shared_ptr<BoundAnalyser> analyser;
    // The window's record of failed reads; null for a window that follows the link's current unit.
    std::shared_ptr<ReadLedger> ledger;
    // What the window read of its unit: its own when it was opened for a unit, its opener's for a
    // dialog; null when neither named one (the state is then kept elsewhere, see UnitReadsOf).
    std::shared_ptr<UnitReadStore> reads;
    // The slot whose answer layout the answers are taken in (a cell's data bytes from answer byte 2
    // at slot 0, from byte 1 else); none: the unit's own slot. Only a UnitOverride that says so.
    std::optional<uint8_t> answerSlot;
    // The settings cells the window writes without reading them first, as the window declares them
    // (KitWindow::WritesUnread): every other cell is written only after the window read it. The
    // window's own: a dialog that shares its caller's unit and record declares its own.
    std::vector<CellSpan> writtenUnread;

    // The unit the window talks to; none when it follows the link's current unit.
    std::optional<Unit> unit() const {
        return analyser ? std::optional<Unit>(analyser->unit) : std::nullopt;
    }

    // The binding of a window made now with the context and parent it was given: a dialog opened by a
    // window for its unit shares the window's unit and record.
    static UnitBinding AtOpening(AppContext& ctx, const QObject* parent);
    // A window that follows the link's current unit.
    static UnitBinding FollowLink() { return {}; }
};

// Where the unit is, as the user reads it ("device 1, slot 2").
QString UnitPlaceText(AppContext& ctx, const Unit& unit);

// The analyser at the unit as the link knows it now (the unit table; the serial number the link read
// of that unit last), recorded so that a connect or a scan can tell whether it is still there.
std::shared_ptr<BoundAnalyser> BindAnalyser(AppContext& ctx, const Unit& unit);
// Reads the unit's serial number for the identity of the windows opened for it next. A window opened
// for a unit whose serial number was not read reads it before its first write, and after a connect it
// cannot tell its analyser from another of the same kind: it writes nothing then.
void ReadUnitSerial(AppContext& ctx, const Unit& unit);
// Before an action's first write to the unit: its serial number, when neither the window writing
// (knownSerial: what its own analyser holds) nor the link knows it since the last connect (a window
// that follows the link, a slot reached through an override), so that what the action may leave
// half-written is known to be of this analyser and of no other of its kind. Unanswered, it is not
// asked again before the next connect.
void KnowWhoIsThereBeforeWriting(AppContext& ctx, const Unit& unit, const std::optional<uint32_t>& knownSerial);
// At the end of every rebuild of the link (RebuildLink): every analyser a window is bound to is
// compared with what the link finds at its address now (the unit table, and the serial number read
// again); a window whose analyser is gone, or is another, or was never identified by its serial number
// (it cannot be told from another of its kind), writes nothing while it is so. A binding
// judged gone before is judged again: its analyser found again takes the window's writes again.
void CheckBoundAnalysers(AppContext& ctx);
// A unit took another device number (its RS485 address changed): every window bound to a unit of the
// old device follows it to the new one, with what it read of it.
void MoveBoundUnits(AppContext& ctx, int fromDevice, int toDevice);
// The unit the user chose in the main window (the device of the device list, device 0 on a direct
// link), at a slot: what a menu item opens its window for, taken when the user clicks.
Unit ChosenUnit(AppContext& ctx, int slot = 0);
// The unit a window opened with no unit named, by no window of a unit, is bound to: the one the link's
// frames go to now.
Unit UnitOfUnnamedOpening(AppContext& ctx);
// The type code the unit table holds for the unit (255: none).
int TableTypeAt(AppContext& ctx, const Unit& unit);
// How many units the last scan found.
int UnitsOnLink(AppContext& ctx);

// The unit a window talks to, and what it could not read of it. The window base is one; the link
// asks the window whose context an exchange was given (AppContext::unitWindow).
class UnitWindow {
public:
    virtual ~UnitWindow() = default;
    virtual const UnitBinding& unitBinding() const = 0;
    // The window turns to another unit of its own (another slot of its device): a window that follows
    // the link's current unit stays as it is.
    virtual void retarget(const Unit& unit) = 0;

protected:
    UnitWindow() = default;
    UnitWindow(const UnitWindow&) = default;
    UnitWindow& operator=(const UnitWindow&) = default;
};

// Where an exchange made with this context goes: the unit of the context's window (or of the
// UnitOverride running on that context), else, for the program's context and the windows that
// follow the link, the link's current unit.
struct Route {
    Unit unit;
    // The frame address: the unit's own, or CurrentAddress for the link's current unit.
    uint8_t address = 0;
    // The slot by whose rule the answers' data bytes are taken: the unit's own slot, CurrentSlot for
    // the link's current unit (the rule goes by CurrentSlot, not by the address byte sent), or the one
    // a UnitOverride names.
    uint8_t answerSlot = 0;
    ReadLedger* ledger = nullptr;
    BoundAnalyser* analyser = nullptr; // the analyser of the window; null for the link's current unit
    quint64 operation = 0; // the outermost running operation of the window that owns the ledger
    const std::vector<CellSpan>* writtenUnread = nullptr; // the window's cells written without a read
};
// Whether the route's window may write the settings cell at the address: a window that keeps a record
// of its reads writes a cell only when it read it and no read of it failed since, or when it declared
// the cell among those it writes without reading.
bool WritableCell(const Route& route, uint8_t address, uint16_t cell);
Route CurrentRoute(AppContext& ctx);
// The reads of the window whose context this is, as its binding holds them; null for the program's
// context and for a window that was opened for no unit and by no window.
std::shared_ptr<UnitReadStore> BoundReads(AppContext& ctx);
Unit CurrentUnit(AppContext& ctx);
// The frame address of CurrentUnit.
UnitFrameAddress UnitAddress(AppContext& ctx);
// The frame address of the central unit (slot 0) of CurrentUnit's device: the unit that answers for
// the whole device (its I/O lines).
UnitFrameAddress CentralUnitAddress(AppContext& ctx);
// The type code of the unit the context talks to: for a window, its analyser's as found when the window
// was opened (255 when none was found there: the window then knows no type and writes nothing a type
// decides); for the program's context, the unit table's at the link's current unit. A window decides
// by it which cells a unit of its type keeps a setting in, so it is its own unit's, not the unit
// another window opened last.
int UnitTypeCode(AppContext& ctx);
// True when the context talks to a unit of its own (a window opened for a unit, a dialog of such a
// window, a UnitOverride or a UnitContext); false when it follows the link's current unit.
bool TalksToOwnUnit(AppContext& ctx);
// The firmware version of the unit the context talks to, "major.minor.build" ("0.0.0" when the scan
// read none).
QString UnitVersionOf(AppContext& ctx);
// The firmware version of the central unit (slot 0) of the device the context talks to, as the scan
// read it ("0.0.0" when it read none): a window's own, whatever device another window serves.
QString CentralUnitVersionOf(AppContext& ctx);

// The context turns to the slot of its device: its window, when it is tied to a unit, else the link's
// current unit (CurrentSlot and CurrentAddress).
void SelectUnitSlot(AppContext& ctx, int slot);


// For its lifetime the exchanges made with the context go to another slot of the context's own device:
// a window's sequence that goes over several units of its analyser (the service results over the
// slots). The record of failed reads stays the one of the context's window. A window names a slot, not
// a device: it cannot reach another analyser on the line this way.
class UnitOverride {
public:
    // answerSlot: the slot whose answer layout the unit's answers are taken in, when it is not the
    // unit's own (a window that reads the modules but decodes their answers as its own unit's).
    UnitOverride(AppContext& ctx, int slot, std::optional<uint8_t> answerSlot = std::nullopt);
    ~UnitOverride();
    UnitOverride(const UnitOverride&) = delete;
    UnitOverride& operator=(const UnitOverride&) = delete;

    class Mark;

protected:
    // Any unit on the line: for the link's own code (link/UnitOverrideAt.h).
    UnitOverride(AppContext& ctx, const Unit& unit, std::optional<uint8_t> answerSlot);

private:
    AppContext& ctx_;
    std::unique_ptr<Mark> mark_;
    const QObject* before_ = nullptr;
};

// The cells among these whose last read failed in the context's window, at the unit it talks to: the
// writes the link would refuse. An action that writes several cells asks before its first write, so it
// never stops half-way on a refusal it could have known. In order, each once; none for a context that
// keeps no such record.
QList<int> UnreadCellsAmong(AppContext& ctx, const QList<int>& cells);
// True when the context's window may write every one of these cells; else the user is told which were
// not read ("TxtLink_NotRead") and nothing should be written.
[[nodiscard]] bool MayWriteCells(AppContext& ctx, const std::vector<int>& cells);

// Tells the user that the analyser a window read is not the one at its unit now, and what changed.
void TellAnalyserChanged(AppContext& ctx, const BoundAnalyser& analyser);

// ---- Used by the exchange ----

// Whether the frame may go out. A frame that changes the unit goes to the analyser the route's window
// read only: when who it is is due to be read (IdentityDue), its serial number is read first; a window
// whose analyser is gone or another is refused ("TxtLink_AnalyserChanged"), and so is one whose
// analyser's serial number cannot be read ("TxtLink_IdentityNotRead"). A write of a settings cell the
// route's window did not read (WritableCell) is refused, and so is the store of the operation in which
// such a write was refused; the user is told once which cells were not read ("TxtLink_NotRead"). Each
// refusal is told once in each operation of the window. True when the frame may be sent.
bool MayWrite(AppContext& ctx, const Route& route, uint8_t address, uint8_t command, uint8_t cellLow,
              uint8_t cellHigh);
// The program wrote the serial number cell of the unit at the address (or a part of it) and the unit
// answered: it is still the analyser the windows read, now known by the number written, so the windows
// bound to it, and those opened for it next, take that number as who it is.
void NoteIdentityWrite(AppContext& ctx, uint8_t address, uint8_t command, const std::array<uint8_t, 6>& data,
                       bool ok);
// An exchange with the unit at the address went unanswered: the analysers windows are bound to there
// are identified again before anything is written to them (another may answer there next).
void NoteUnanswered(AppContext& ctx, uint8_t address);
// An exchange with the unit at the address was answered outside a rebuild of the link: a window opened
// for it since the last read of who it is may hold what it read of the analyser there.
void NoteAnswered(AppContext& ctx, uint8_t address);
// Notes in the route's window what a read or a write of a settings cell gave.
void NoteExchange(const Route& route, uint8_t address, uint8_t command, uint8_t cellLow, uint8_t cellHigh,
                  uint8_t memoryType, bool ok);

} // namespace tervo
