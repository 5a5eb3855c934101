#include "link/Dispatcher.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/MainWindowSeams.h"
#include "core/Ui.h"
#include "core/UnitTypeNames.h"
#include "core/WindowRegistry.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/ServiceWindow.h"
#include "link/UnitContext.h"
#include "link/UnitRoute.h"

namespace tervo {

namespace {

constexpr uint8_t NoUnit = 255;
constexpr int WorkFlagsCell = 0;
constexpr int OldWorkFlagsCell = 1; // central units below firmware 10.3.5
constexpr uint8_t WorkFlagsByte = 3;
constexpr int FirstOutputServiceCell = 70;

void UpdateMenus(AppContext& ctx) {
    emit ctx.notifier().UpdateMainMenus();
}

// Type code, sub-code and version text the unit table holds for a device and slot; 255 and an empty
// version outside the table.
struct TableEntry {
    uint8_t type = NoUnit;
    uint8_t subCode = NoUnit;
    QString version;
    std::array<uint16_t, 3> numbers{};
};

TableEntry EntryOf(const LinkState& ls, int device, int slot) {
    TableEntry e;
    if (device < 0 || device >= LinkState::DeviceCount || slot < 0 || slot >= LinkState::SlotCount)
        return e;
    e.type = ls.UnitTable[device][slot][0];
    e.subCode = ls.UnitTable[device][slot][1];
    if (slot < static_cast<int>(ls.UnitVersionText[device].size())) {
        e.version = ls.UnitVersionText[device][slot];
        e.numbers = ls.UnitVersionNumbers[device][slot];
    }
    return e;
}

// "TxtMsg_014", a blank and the name and version of the unit the table holds where the context talks.
void ShowOtherUnitBox(AppContext& ctx, MsgIcon icon) {
    const Unit unit = CurrentUnit(ctx);
    const TableEntry e = EntryOf(ctx.get<LinkState>(), unit.device, unit.slot);
    const QString text = ctx.text(QStringLiteral("TxtMsg_014")) + QLatin1Char(' ') +
                         UnitTypeName(ctx, e.type, e.subCode, e.version, true);
    ctx.ui().messageWithKeys(QStringLiteral("TxtMsg_014"), text, {}, {}, MsgButtons::Ok, icon);
}

// Sends one identification to slot 0 of the context's device and tests the type at typeByte of the
// answer; OperationBusy is set and the menus are refreshed around it.
bool IdentifySlotZeroUnit(AppContext& caller, uint8_t command, uint8_t argument, int typeByte) {
    UnitContext central(caller.program(), UnitAt(CurrentUnit(caller).device, 0));
    AppContext& ctx = central;
    LinkState& ls = ctx.get<LinkState>();
    CoreState& core = ctx.get<CoreState>();
    core.OperationBusy = true;
    UpdateMenus(ctx);

    bool confirmed = false;
    if (SendFrame(ctx, UnitAddress(ctx), command, {argument}, {.attempts = 2}).ok) {
        confirmed = IsSlotZeroUnitType(ls.AnswerBuffer[typeByte]);
        if (!confirmed)
            ShowOtherUnitBox(ctx, MsgIcon::Critical);
    }

    core.OperationBusy = false;
    UpdateMenus(ctx);
    return confirmed;
}

bool RunCheck(AppContext& ctx, ModuleCheck check, int type) {
    switch (check) {
    case ModuleCheck::None:
        return false;
    case ModuleCheck::VerifyModuleType:
        return VerifyModuleType(ctx, type);
    case ModuleCheck::IdentifyUnitExtended:
        return IdentifyUnitExtended(ctx);
    case ModuleCheck::IdentifyUnitExtendedOrBasic:
        return IdentifyUnitExtended(ctx) || IdentifyUnit(ctx);
    }
    return false;
}

} // namespace

std::optional<ModuleWindowChoice> ChooseModuleWindow(int typeCode, int firmwareMajor) {
    for (const ModuleWindowRow& row : ModuleWindowTable) {
        if (typeCode < row.FirstType || typeCode > row.LastType)
            continue;
        if (row.NewWindow != nullptr && firmwareMajor >= row.NewWindowFromMajor)
            return ModuleWindowChoice{QString::fromLatin1(row.NewWindow), row.Check, true};
        return ModuleWindowChoice{QString::fromLatin1(row.Window), row.Check, false};
    }
    return std::nullopt;
}

void SelectSlotAndOpen(AppContext& ctx, const Unit& unit) {
    OpenModuleServiceWindow(ctx, unit);
}

void OpenModuleServiceWindow(AppContext& caller, const Unit& unit) {
    // The dispatcher opens the window for the unit its caller named, whatever window's operation runs
    // meanwhile and whatever another click chose while the check below waited for the unit.
    AppContext& program = caller.program();
    const TableEntry entry = EntryOf(program.get<LinkState>(), unit.device, unit.slot);
    const auto choice = ChooseModuleWindow(entry.type, entry.numbers[0]);
    if (!choice) {
        program.ui().messageKey(QStringLiteral("TxtMsg_013"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    {
        // The check talks to the unit (or its device's central unit) named here.
        UnitContext at(program, unit);
        if (!RunCheck(at, choice->Check, entry.type))
            return;
        if (!program.windows().find(choice->Window, unit))
            ReadUnitSerial(program, unit);
    }

    BeginServiceWindow(program);
    const ShowStyle style = choice->AlwaysModeless ? ShowStyle::Modeless : GetShowStyle(program);
    program.windows().open(choice->Window, style, program.mainWindow().OwnerWidget(), unit);
}

bool VerifyModuleType(AppContext& ctx, int expectedType) {
    LinkState& ls = ctx.get<LinkState>();
    CoreState& core = ctx.get<CoreState>();
    // Picked while another window's exchange waits (the click came through that wait): the check
    // cannot talk to the unit now, and the user is told so.
    if (ls.ExchangeBusy) {
        ctx.ui().messageKey(QStringLiteral("TxtLink_LineBusy"), MsgButtons::Ok, MsgIcon::Information);
        return false;
    }
    // The flag tells the menus that a check runs; a live reading another window runs meanwhile keeps
    // the flag it had, which is put back as it was.
    const bool busyBefore = core.OperationBusy;
    core.OperationBusy = true;
    UpdateMenus(ctx);

    bool confirmed = false;
    if (SendFrame(ctx, UnitAddress(ctx), CommandCode::Identify, FrameData{}, {.attempts = 2}).ok) {
        confirmed = ls.AnswerBuffer[1] == expectedType;
        if (!confirmed)
            ShowOtherUnitBox(ctx, MsgIcon::None);
    } else {
        // The module did not answer: its window does not open, and the user learns why.
        ctx.ui().messageKey(QStringLiteral("TxtMsg_132"), MsgButtons::Ok, MsgIcon::Warning);
    }

    core.OperationBusy = busyBefore;
    UpdateMenus(ctx);
    return confirmed;
}

bool IdentifyUnitExtended(AppContext& ctx) {
    return IdentifySlotZeroUnit(ctx, CommandCode::IdentifyExtended, 0, 2);
}

bool IdentifyUnit(AppContext& ctx) {
    return IdentifySlotZeroUnit(ctx, CommandCode::Identify, 1, 1);
}

namespace {

// The option bits a window read of its unit, kept with its other reads.
struct UnitOptionFlags {
    std::array<uint8_t, 8> bits{};
};

} // namespace

std::array<uint8_t, 8>& UnitOptionBitsOf(AppContext& ctx) {
    if (const std::shared_ptr<UnitReadStore> reads = BoundReads(ctx))
        return reads->get<UnitOptionFlags>().bits;
    return ctx.get<LinkState>().UnitOptionBits;
}

bool ReadWorkFlags(AppContext& ctx) {
    const LinkState& ls = ctx.get<LinkState>();
    if (!ReadCellData(ctx, WorkFlagsCell).ok)
        return false;
    auto& bits = UnitOptionBitsOf(ctx);
    for (int n = 0; n < 8; ++n)
        bits[n] = (ls.DataBuffer[4] >> n) & 1;
    return true;
}

bool WriteWorkFlags(AppContext& ctx) {
    const auto& bits = UnitOptionBitsOf(ctx);
    uint8_t packed = 0;
    for (int n = 0; n < 8; ++n)
        if (bits[n] != 0)
            packed |= static_cast<uint8_t>(1 << n);

    bool newLayout = false;
    try {
        newLayout = VersionAtLeast(CentralUnitVersionOf(ctx), QStringLiteral("10.3.5"));
    } catch (const TypeMismatchError&) {
        // Without a readable firmware version the right cell is unknown: writing the wrong one would
        // change other settings of the unit.
        return false;
    }

    if (newLayout)
        return WriteCellByte(ctx, WorkFlagsCell, WorkFlagsByte, packed);
    return WriteCellByte(ctx, OldWorkFlagsCell, WorkFlagsByte, packed) &&
           WriteCellByte(ctx, WorkFlagsCell, WorkFlagsByte, bits[0] != 0 ? 1 : 0);
}

bool ReadOutputServiceBlocks(AppContext& ctx) {
    const LinkState& ls = ctx.get<LinkState>();
    if (ls.DirectModule)
        return true;
    auto& blocks = ctx.get<ServiceWindowState>().OutputServiceBlocks;
    for (int i = 0; i < static_cast<int>(blocks.size()); ++i) {
        // A block that was not read is not taken: the blocks keep what they held.
        const Answer a = ReadCellData(ctx, FirstOutputServiceCell + i);
        if (!a.ok)
            return false;
        blocks[i] = a.data(0);
    }
    return true;
}

void RereadWorkModesIfOpen(AppContext& ctx) {
    if (ctx.get<ServiceWindowState>().ContinuousReading)
        emit ctx.notifier().WorkModesReadAgain();
}

} // namespace tervo
