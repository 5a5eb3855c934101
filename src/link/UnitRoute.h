#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace tervo {

class AppContext;
struct LinkState;

// One unit on the link: its device on the network, its slot (0 the unit itself, 1 to 3 its modules,
// 4 and 5 the sensors of its sub-bus) and the frame address made of them.
struct Unit {
    uint8_t device = 0;
    uint8_t slot = 0;
    uint8_t address = 0;
    friend bool operator==(const Unit&, const Unit&) = default;
};

// The unit at a device and slot (address device * 16 + slot).
Unit UnitAt(int device, int slot);

// The unit the link points at now: DeviceNumber, CurrentSlot and CurrentAddress, which the main window,
// the dispatcher and the link's own windows move.
Unit SharedUnit(const LinkState& ls);

// What a window asked its unit for and did not get: the settings cells (memory type 0) whose last read
// failed, and the cells the window then tried to write. A later read of the cell that succeeds takes
// it off the list. Windows and the dialogs they open for their unit share one.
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
    // The cells at the address whose last read failed, in order.
    QList<int> unreadCells(uint8_t address) const;

    // A write of an unread cell was refused in the operation with this serial (CoreState).
    void refuse(quint64 operation) { refusedIn_ = operation; }
    // True when a write was refused in that operation: its store is refused too.
    bool refusedIn(quint64 operation) const { return refusedIn_ == operation && operation != 0; }

private:
    static uint32_t Key(uint8_t address, uint16_t cell) { return (uint32_t{address} << 16) | cell; }
    QSet<uint32_t> failed_;
    QHash<uint32_t, quint64> writtenIn_;
    quint64 refusedIn_ = 0;
};

// How a window is tied to its unit: made when the window is made, from the window whose operation
// opens it, else from its parent window, else from the link's current unit.
struct UnitBinding {
    // The unit the window was opened for; none for a window that follows the link's current unit
    // (the main window and the link's own windows, which move it).
    std::optional<Unit> unit;
    // The window's record of failed reads; null for a window that follows the link's current unit.
    std::shared_ptr<ReadLedger> ledger;

    // The binding of a window made now with this parent: a dialog opened by a window for its unit
    // shares the window's unit and record.
    static UnitBinding AtOpening(AppContext& ctx, const QObject* parent);
    // A window that follows the link's current unit.
    static UnitBinding FollowLink() { return {}; }
};

// The unit a window talks to, and what it could not read of it. The window base is one; the link
// asks the window of the innermost running operation (core/OperationScope.h).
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

// Where the code running now sends its frames: the unit of the window whose operation runs
// innermost (a UnitOverride counts as one), else the link's current unit.
struct Route {
    Unit unit;
    ReadLedger* ledger = nullptr;
    quint64 operation = 0; // the outermost running operation of the window that owns the ledger
};
Route CurrentRoute(AppContext& ctx);
Unit CurrentUnit(AppContext& ctx);
// The frame address of CurrentUnit.
uint8_t UnitAddress(AppContext& ctx);

// The code running now turns to the slot of its device: the window of the running operation, when it
// is tied to a unit, else the link's current unit (CurrentSlot and CurrentAddress).
void SelectUnitSlot(AppContext& ctx, int slot);

// The unit took a new device number (its RS485 address changed): the window of the running operation
// follows it to its new address.
void FollowUnitToDevice(AppContext& ctx, int device);

// For its lifetime the code running inside it talks to the given unit, whatever window runs it: a
// sequence that goes over several units (the service results over the slots, the scan of the sub-bus)
// or opens a window for a unit the dispatcher chose. The record of failed reads stays the one of the
// window that runs it.
class UnitOverride {
public:
    UnitOverride(AppContext& ctx, const Unit& unit);
    // Follows the link's current unit: the main window's housekeeping, run from a window's close.
    struct FollowLinkTag {};
    UnitOverride(AppContext& ctx, FollowLinkTag);
    ~UnitOverride();
    UnitOverride(const UnitOverride&) = delete;
    UnitOverride& operator=(const UnitOverride&) = delete;

private:
    class Mark;
    std::unique_ptr<Mark> mark_;
    struct Scope;
    std::unique_ptr<Scope> scope_;
};

// ---- Used by the exchange ----

// Whether the frame may go out: a write of a settings cell whose read failed in the route's window is
// refused, and so is the store of the operation in which such a write was refused. The user is told
// once which cells could not be read ("TxtLink_NotRead"). True when the frame may be sent.
bool MayWrite(AppContext& ctx, const Route& route, uint8_t address, uint8_t command, uint8_t cellLow,
              uint8_t cellHigh);
// Notes in the route's window what a read or a write of a settings cell gave.
void NoteExchange(const Route& route, uint8_t address, uint8_t command, uint8_t cellLow, uint8_t cellHigh,
                  uint8_t memoryType, bool ok);

} // namespace tervo
