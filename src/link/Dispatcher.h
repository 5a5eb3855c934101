#pragma once

#include "core/Unit.h"
#include "core/UnitKinds.h"
#include "core/WindowNames.h"

#include <QString>

#include <array>
#include <optional>

namespace tervo {

class AppContext;

// The service-window dispatcher: the service-settings items "CPU" and "Slot #1" to "Slot #3" open
// the service window of the unit or module in that slot. The window is chosen by the type code the
// unit table holds for the slot, after the unit has been asked once more what it is.
//
// The windows are opened by name through the window registry; what the dispatcher expects of them:
// - frmVyrnIR2ch, frmVyrnIR2ch_quarel, frmVyrnTemp, frmVyrnMulti, frmAnaInUser and frmVyrnElch work
//   on the module at CurrentAddress (slot 1 to 3); frmVyrnElch1 (electrochemical firmware 22 and
//   later) too, and it is always shown modeless;
// - frmDrupa, frmFOLKA_O2, frmTCD, frmVorido and frmKolvaCPU_4 work on the unit at slot 0;
// - the windows whose close ends with EndServiceWindow derive from ServiceWindow (ServiceWindow.h).

// How the dispatcher makes sure the unit is what the table says before it opens the window.
enum class ModuleCheck {
    None,                       // no window: the type has none
    VerifyModuleType,           // the module answers the identification with the table's type
    IdentifyUnitExtended,       // the unit at slot 0 answers command 25 with a slot-0 type
    IdentifyUnitExtendedOrBasic // as above, or failing that, command 9
};

// One row of the dispatcher's window table: the type codes FirstType to LastType open Window after
// Check. A module whose firmware major is NewWindowFromMajor or later (when that is not 0) opens
// NewWindow instead, always modeless.
struct ModuleWindowRow {
    int FirstType;
    int LastType;
    ModuleCheck Check;
    const char* Window;
    int NewWindowFromMajor = 0;
    const char* NewWindow = nullptr;
};

// Every type code not listed has no service window (among them the central units 240 to 254).
inline constexpr std::array<ModuleWindowRow, 12> ModuleWindowTable{{
    {16, 20, ModuleCheck::VerifyModuleType, WindowName::frmVyrnIR2ch},
    {21, 22, ModuleCheck::VerifyModuleType, WindowName::frmVyrnIR2ch_quarel},
    {32, 39, ModuleCheck::VerifyModuleType, WindowName::frmVyrnElch, 22, WindowName::frmVyrnElch1},
    {40, 41, ModuleCheck::IdentifyUnitExtended, WindowName::frmDrupa},
    {42, 43, ModuleCheck::IdentifyUnitExtended, WindowName::frmFOLKA_O2},
    {46, 46, ModuleCheck::IdentifyUnitExtended, WindowName::frmFOLKA_O2},
    {44, 45, ModuleCheck::IdentifyUnitExtended, WindowName::frmTCD},
    {47, 47, ModuleCheck::IdentifyUnitExtended, WindowName::frmVorido},
    {48, 63, ModuleCheck::VerifyModuleType, WindowName::frmVyrnTemp},
    {104, 111, ModuleCheck::VerifyModuleType, WindowName::frmAnaInUser},
    {112, 127, ModuleCheck::VerifyModuleType, WindowName::frmVyrnMulti},
    {224, 239, ModuleCheck::IdentifyUnitExtendedOrBasic, WindowName::frmKolvaCPU_4},
}};

// The window of a type code and firmware major, how it is checked and whether it is always shown
// modeless; nothing for a type without a window.
struct ModuleWindowChoice {
    QString Window;
    ModuleCheck Check = ModuleCheck::None;
    bool AlwaysModeless = false;
};
std::optional<ModuleWindowChoice> ChooseModuleWindow(int typeCode, int firmwareMajor);

// The service-settings items: OpenModuleServiceWindow for the unit the user chose.
void SelectSlotAndOpen(AppContext& ctx, const Unit& unit);

// Opens the service window of the unit the caller names (taken when the user clicked; nothing read
// back from the link later): the window of its type and firmware in the unit table, the check of the
// window table on that unit (no window when it fails; the check has shown its own message, or the
// unit did not answer and nothing is shown), then BeginServiceWindow and the window, bound to that
// unit, in the style of GetShowStyle. A type without a window shows the error box "TxtMsg_013".
void OpenModuleServiceWindow(AppContext& ctx, const Unit& unit);

// True when the unit the context talks to answers the identification [9, A, 0, ...] with the expected
// type code. Another type shows "TxtMsg_014" and the name and version of the unit the table holds
// for this slot; no answer gives false without a message. OperationBusy is set meanwhile, and the
// menus are refreshed before and after.
[[nodiscard]] bool VerifyModuleType(AppContext& ctx, int expectedType);

// True when the unit at slot 0 of the context's device answers command 25 (IdentifyUnitExtended) or
// the identification [9, A, 1, ...] (IdentifyUnit) with the type of a unit that answers at slot 0
// (25 to 30, 40 to 47, 144 to 159, 224 to 254). Another type shows the error
// box "TxtMsg_014" with the unit's name and version; no answer gives false without a message.
[[nodiscard]] bool IdentifyUnitExtended(AppContext& ctx);
[[nodiscard]] bool IdentifyUnit(AppContext& ctx);

// The option bits of the unit the context talks to, as ReadWorkFlags read them last: a window's own,
// kept with what it read of its unit (and shared with its dialogs); for a context that keeps no such
// reads, the program's (LinkState::UnitOptionBits).
std::array<uint8_t, 8>& UnitOptionBitsOf(AppContext& ctx);

// Reads cell 0 of the context's unit; UnitOptionBitsOf(n) := bit n of its byte 3. When the read fails
// the flags stay as they were (false), so that a later write cannot turn every flag on.
[[nodiscard]] bool ReadWorkFlags(AppContext& ctx);

// Writes UnitOptionBitsOf packed into one byte (element 7 the highest bit) with command 16 at byte 3
// of cell 0. Central units with firmware below 10.3.5 keep the flags in byte 3 of cell 1 and only
// element 0 in byte 3 of cell 0. Stops at the first failed write (false).
[[nodiscard]] bool WriteWorkFlags(AppContext& ctx);

// Unless DirectModule is set, reads cells 70 to 79 one after another and keeps byte 0 of each in
// OutputServiceBlocks. Stops at the first read that got no answer (false); the blocks not read keep
// what they held.
[[nodiscard]] bool ReadOutputServiceBlocks(AppContext& ctx);

// When ContinuousReading is set, announces WorkModesReadAgain: the work-modes window, while it is
// loaded, answers with the Click of its read button cmdOdczyt. Otherwise (or with the window not loaded)
// nothing happens.
void RereadWorkModesIfOpen(AppContext& ctx);

} // namespace tervo
