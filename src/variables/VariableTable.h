#pragma once

#include <QString>

#include <cstdint>

namespace tervo {

class AppContext;
class VariableTable;
struct UnitVariables;

// ---- The table and its lookups ----

// The measured variables of the unit the context talks to. A window opened for a unit keeps its own,
// with its other reads (shared with the dialogs it opens for that unit): taken from its device's table
// when first asked for, and built anew by a rebuild run on the window's context; a rebuild for
// another device, or on the program's context, leaves them as they are. Any other context (the
// program's, a window opened for no unit) reaches the table of the device it talks to, as that device's
// last rebuild left it.
UnitVariables& VariablesOf(AppContext& ctx);
// The table of VariablesOf(ctx).
VariableTable& VariableTableOf(AppContext& ctx);

// Rebuilds the measured-variable table of the unit the context talks to (VariablesOf): a window's own,
// else that of the device at the current address; the device's table then holds what was found. With skipProbe only the
// names, auxiliary flags and ranges are set anew on the cleared table; otherwise every provider is
// asked. The frame address is back at the slot it had before on every way out. Announces
// VariableTableRebuilt when done.
void CheckBlockAvaliable(AppContext& ctx, bool skipProbe = false);

// Puts every slot of the table into its cleared state.
void ClearBlockTable(AppContext& ctx);
// The default display group of a variable index.
int32_t GetBlockGroup(int index);
// Index 0..63 of a variable name for the unit at the current address, or 255 when no variable has
// that name.
int FindBlockIndex(AppContext& ctx, const QString& name);
// The same over the name table of newer firmware (with the X, Y and Z gases) only.
int FindBlockIndexXYZ(AppContext& ctx, const QString& name);
// The fixed short name of a variable index in the name table FindBlockIndex searches.
QString BlockTableName(AppContext& ctx, int index);
// Adds a gas met during discovery to GasTypeList and updates XyzGasNames.
void AddGasType(AppContext& ctx, int code);
// The firmware version of the central unit of the device the context talks to: for a window, that of
// its own unit's device (link/UnitRoute.h, CentralUnitVersionOf); for the program's context, the
// version of the first variable the central unit provides, or "0.0.0" when it provides none.
QString GetCpuFirmwareVersion(AppContext& ctx);
// True when the unit the context talks to is a central unit (type codes 224..254): a window's own
// unit, else the unit table entry of the link's current unit.
bool IsCentralUnit(AppContext& ctx);

// Connects the rebuild to the notifier's RebuildVariableTable (a full probe) and fills the queries
// through which core asks for the central unit. Call it once per context.
void InstallVariableHooks(AppContext& ctx);

// ---- Helpers shared by the steps of the rebuild ----

// Type code of the unit table at the unit the running code talks to (link/UnitRoute.h).
uint8_t UnitTypeAtCurrentAddress(AppContext& ctx);
// Major firmware number of the unit at slot 0 of that unit's device.
int CentralFirmwareMajor(AppContext& ctx);
// True for the type codes of the stand-alone analysers (40..47) and of the serviced central units
// (224..239).
constexpr bool IsStandaloneType(int t) {
    return t >= 40 && t <= 47;
}
constexpr bool IsServicedCentralType(int t) {
    return t >= 224 && t <= 239;
}
// Turns to a slot of the current device: the running window's own unit, else the link's current one
// with its frame address.
void SelectSlot(AppContext& ctx, int slot);

// Remembers the current slot and selects it again, with the frame address, when it goes out of scope.
class SlotRestorer {
public:
    explicit SlotRestorer(AppContext& ctx);
    ~SlotRestorer();
    SlotRestorer(const SlotRestorer&) = delete;
    SlotRestorer& operator=(const SlotRestorer&) = delete;

private:
    AppContext& ctx_;
    uint8_t slot_;
};

} // namespace tervo
