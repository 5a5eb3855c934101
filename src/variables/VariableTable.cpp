/*
 * Keeps the measured variables of each device and rebuilds them from what its central unit and
 * modules provide. The lookups reach their data through VariablesOf, which answers with a window's
 * own copy or with the record of the addressed device, so the rebuild steps need not know which
 * one they fill. CheckBlockAvaliable runs the rebuild in a fixed order: clear, default ranges,
 * providers, formats, derived entries, then names, auxiliary flags and final ranges. It turns to a
 * slot before that slot's module step, and a SlotRestorer turns back at the end.
 */
#include "variables/VariableTable.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/ExceptionBarrier.h"
#include "core/GasTables.h"
#include "core/UnitKinds.h"
#include "core/VariableNames.h"
#include "link/Connect.h"
#include "link/LinkFacts.h"
#include "link/UnitRoute.h"
#include "variables/VariableDiscovery.h"
#include "variables/VariableFormats.h"
#include "variables/VariableRanges.h"
#include "variables/VariableState.h"

#include <exception>
#include <memory>
#include <tuple>

namespace tervo {

namespace {

// The type code at this slot goes into the older, type-based name lookup. The module loop of the
// rebuild covers slots 1 to 3 and does not reach it.
constexpr int VocSlot = 4;

std::array<QString, 3> FirstThreeXyzNames(const UnitVariables& vs) {
    return {vs.XyzGasNames[0], vs.XyzGasNames[1], vs.XyzGasNames[2]};
}

// The newer name table serves central firmware above 14 and the stand-alone analysers.
bool UsesChannelNameTable(AppContext& ctx) {
    // The comparison is strict: major version 14 still gets the type-based names, 15 the
    // channel-based ones. A stand-alone analyser qualifies whatever its version.
    return CentralFirmwareMajor(ctx) > 14 || IsStandaloneType(UnitTypeCode(ctx));
}

uint8_t VocSlotTypeOfCurrentUnit(AppContext& ctx) {
    // The remainder keeps the row inside the table: with 16 devices, device number 17 would read
    // row 1.
    return LinkFactsOf(ctx).UnitTable[CurrentUnit(ctx).device % LinkFacts::DeviceCount][VocSlot][0];
}

// Devices is indexed with a remainder of DeviceCount, so a shorter array would be read past its
// end.
static_assert(std::tuple_size_v<decltype(VariableState::Devices)> == LinkFacts::DeviceCount);

// A window's own measured variables, kept with its reads; taken from its device's table when first
// asked for.
struct WindowVariables {
    // Once true, the copy is no longer taken from the device's table, so a rebuild for another
    // context does not change what the window sees.
    bool taken = false;
    UnitVariables variables;
};

// The variables of the device the context talks to, as its last rebuild left them.
UnitVariables& DeviceVariables(AppContext& ctx) {
    return ctx.get<VariableState>().Devices[CurrentUnit(ctx).device % LinkFacts::DeviceCount];
}

} // namespace

UnitVariables& VariablesOf(AppContext& ctx) {
    if (const std::shared_ptr<UnitReadStore> reads = BoundReads(ctx)) {
        WindowVariables& own = reads->get<WindowVariables>();
        if (!own.taken) {
            // The copy comes before the flag: if copying throws, the next call tries again.
            own.variables = DeviceVariables(ctx);
            own.taken = true;
        }
        return own.variables;
    }
    return DeviceVariables(ctx);
}

VariableTable& VariableTableOf(AppContext& ctx) {
    return VariablesOf(ctx).MeasuredVariableTable;
}

// An address outside the table gives 255 here and does not wrap round as in the other lookups.
// Neither IsStandaloneType nor IsServicedCentralType accepts 255, so the rebuild then does not ask
// the central unit.
uint8_t UnitTypeAtCurrentAddress(AppContext& ctx) {
    const Unit unit = CurrentUnit(ctx);
    if (unit.slot >= LinkFacts::SlotCount || unit.device >= LinkFacts::DeviceCount)
        return 255;
    return LinkFactsOf(ctx).UnitTable[unit.device][unit.slot][0];
}

// Reads slot 0 whatever slot is current, so the answer stays the same while the rebuild turns from
// module to module.
int CentralFirmwareMajor(AppContext& ctx) {
    return LinkFactsOf(ctx).UnitVersionNumbers[CurrentUnit(ctx).device % LinkFacts::DeviceCount][0][0];
}

void SelectSlot(AppContext& ctx, int slot) {
    SelectUnitSlot(ctx, slot);
}

// Only the slot number is remembered, not the device.
SlotRestorer::SlotRestorer(AppContext& ctx) : ctx_(ctx), slot_(CurrentUnit(ctx).slot) {}

SlotRestorer::~SlotRestorer() {
    SelectSlot(ctx_, slot_);
}

void ClearBlockTable(AppContext& ctx) {
    VariableTable& table = VariableTableOf(ctx);
    for (int i = 0; i < VariableTable::VariableCount; ++i)
        table[i] = MeasuredVariable{};
    // The "none" slot is set field by field because its cleared state differs from a fresh
    // MeasuredVariable: the unit is 255 instead of 0, and both range ends are 0 instead of the
    // "not set" limits.
    MeasuredVariable& none = table[VariableTable::NoneSlot];
    // A rebuild thus withdraws an offer of "none"; PickVariable sets the flag again before each
    // picking.
    none.Present = false;
    none.ShortName = QStringLiteral("---");
    none.Group = 0;
    none.ProviderCount = 0;
    none.Providers.clear();
    none.AuxChannel = false;
    none.FormatByte = 255;
    none.Decimals = 255;
    none.Unit = 255;
    none.Divisor = 255;
    none.RangeMin = 0;
    none.RangeMax = 0;
}

// The groups are not unbroken runs: 25 goes with 14 to 16, and 22 with 17 to 20, while its
// neighbours 21, 23 and 24 form group 3. The tests do not overlap, so their order is free. Indexes
// 26, 49, 50 and 63, and those outside the table, get group 0.
int32_t GetBlockGroup(int index) {
    if (index == 0 || index == 1)
        return 1;
    if (index >= 2 && index <= 13)
        return 2;
    if (index == 14 || index == 15 || index == 16 || index == 25)
        return 5;
    if ((index >= 17 && index <= 20) || index == 22)
        return 4;
    if (index == 21 || index == 23 || index == 24)
        return 3;
    if (index >= 27 && index <= 38)
        return 6;
    if (index >= 39 && index <= 46)
        return 9;
    if (index == 47 || index == 48)
        return 10;
    if (index >= 51 && index <= 62)
        return 8;
    return 0;
}

QString BlockTableName(AppContext& ctx, int index) {
    if (UsesChannelNameTable(ctx))
        return VariableNameByChannels(index, FirstThreeXyzNames(VariablesOf(ctx)));
    return VariableNameByType(index, UnitTypeCode(ctx), VocSlotTypeOfCurrentUnit(ctx));
}

// The comparison is case-sensitive, and the lowest index wins when a name occurs twice.
int FindBlockIndexXYZ(AppContext& ctx, const QString& name) {
    const auto xyz = FirstThreeXyzNames(VariablesOf(ctx));
    for (int i = 0; i < VariableTable::VariableCount; ++i) {
        if (VariableNameByChannels(i, xyz) == name)
            return i;
    }
    return VariableTable::NoneSlot;
}

int FindBlockIndex(AppContext& ctx, const QString& name) {
    const int t = UnitTypeCode(ctx);
    if (UsesChannelNameTable(ctx))
        return FindBlockIndexXYZ(ctx, name);
    // These fixed answers come before the search and so win over a table row of the same name.
    // They apply only where the type-based names are in use: "VOC" on type 230 gives 13 at once
    // with major version 12, but with 15 the channel-based search above has already answered.
    if (t >= 27 && t <= 30) {
        if (name == QLatin1String("CHF3"))
            return 13;
        if (name == QLatin1String("CHF3mg"))
            return 38;
    }
    if (IsServicedCentralType(t)) {
        if (name == QLatin1String("VOC"))
            return 13;
        if (name == QLatin1String("TCD"))
            return 14;
    }
    const uint8_t vocType = VocSlotTypeOfCurrentUnit(ctx);
    for (int i = 0; i < VariableTable::VariableCount; ++i) {
        if (VariableNameByType(i, t, vocType) == name)
            return i;
    }
    return VariableTable::NoneSlot;
}

void AddGasType(AppContext& ctx, int code) {
    const bool collected =
        (code >= 14 && code <= 17) || code == 32 || code == 34 || code == 35 || (code >= 43 && code <= 54);
    if (!collected)
        return;
    UnitVariables& vs = VariablesOf(ctx);
    const QString name = ChannelCodeName(code);
    // Entries are compared by name, not by code. A gas already listed ends the method here, so the
    // X/Y/Z names below are set only when a gas is first added.
    for (const GasTypeEntry& entry : vs.GasTypeList) {
        if (entry.Name == name)
            return;
    }
    vs.GasTypeList.append(GasTypeEntry{name, static_cast<uint16_t>(code)});
    // XyzGasCodes must be filled before this runs. One gas may name several positions: code 15
    // with the codes 15, 255, 15, 255 names the first and the third.
    for (int j = 0; j < 4; ++j) {
        if (vs.XyzGasCodes[j] == code)
            vs.XyzGasNames[j] = name;
    }
    // On a stand-alone analyser the gas added last takes the first position, replacing the one
    // before.
    if (IsStandaloneType(UnitTypeCode(ctx))) {
        vs.XyzGasNames[0] = name;
        vs.XyzGasCodes[0] = static_cast<uint16_t>(code);
    }
}

QString GetCpuFirmwareVersion(AppContext& ctx) {
    // A window answers for the central unit of its own unit's device; the table was built for the
    // device the link points at.
    if (TalksToOwnUnit(ctx))
        return CentralUnitVersionOf(ctx);
    const VariableTable& table = VariableTableOf(ctx);
    // Provider names carry a suffix, as in "CPU_4", hence the search for a part of the text. Slot
    // 255 lies outside this loop and is asked afterwards.
    for (int i = 0; i < VariableTable::VariableCount; ++i) {
        if (table[i].Providers.contains(QLatin1String("CPU")))
            return table[i].Version;
    }
    if (table[VariableTable::NoneSlot].Providers.contains(QLatin1String("CPU")))
        return table[VariableTable::NoneSlot].Version;
    return QStringLiteral("0.0.0");
}

bool IsCentralUnit(AppContext& ctx) {
    return IsCentralUnitType(UnitTypeCode(ctx));
}

void CheckBlockAvaliable(AppContext& ctx, bool skipProbe) {
    const LinkFacts& ls = LinkFactsOf(ctx);
    // An error is only noted inside the scope below and handled after it, when the slot is
    // restored and the device's table has received the window's result.
    QString pendingError;
    {
        // Later frames must not go to a module by mistake, whatever way the rebuild ends.
        const SlotRestorer restoreSlot(ctx);
        try {
            ClearBlockTable(ctx);
            VariablesOf(ctx).UnsetRangeNotes.clear();
            SetDefaultRanges(ctx);
            if (!skipProbe) {
                // This is the type at the slot current on entry, as nothing has turned to slot 0
                // yet. Type 230 leads to the central unit, modules and formats; type 42 to the
                // same without modules; type 245 to the modules alone, and only when an earlier
                // rebuild set the flag.
                const int t = UnitTypeAtCurrentAddress(ctx);
                // The device's own: the modules of a device are probed once its central unit was seen.
                bool& centralChannelsSeen = VariablesOf(ctx).CentralChannelsSeen;
                bool formatsToRead = false;
                if (IsStandaloneType(t) || IsServicedCentralType(t)) {
                    CheckBlockCPU(ctx);
                    // Set after the channels were read: if that throws, the modules stay unprobed
                    // until a later rebuild gets through.
                    centralChannelsSeen = true;
                    formatsToRead = true;
                }
                if (!IsStandaloneType(t) && centralChannelsSeen) {
                    for (int slot = 1; slot <= 3; ++slot) {
                        SelectSlot(ctx, slot);
                        const int moduleType =
                            ls.UnitTable[CurrentUnit(ctx).device % LinkFacts::DeviceCount][slot][0];
                        if (moduleType < 1 || moduleType > 254)
                            continue;
                        if (IsInfraredModule(moduleType))
                            CheckBlockVyrnIR(ctx);
                        else if (IsElectrochemicalModuleOrAnalyser(moduleType))
                            CheckBlockVyrnElch(ctx);
                        else if (IsVoltageCurrentModule(moduleType))
                            CheckBlockUI(ctx);
                        else if (IsMultiChannelModule(moduleType))
                            CheckBlockVyrnMulti(ctx);
                    }
                    // Both run once, whatever slots 1 to 3 hold. The loop turned to slot 3 last,
                    // so neither may expect another slot to be selected.
                    CheckBlockVOC(ctx);
                    CheckBlockTCD(ctx);
                }
                // The formats are read from slot 0; without this step the read would start at the
                // slot the module loop ended on.
                SelectSlot(ctx, 0);
                if (formatsToRead)
                    ReadBlockFormats(ctx);
                if (centralChannelsSeen) {
                    AddDerivedBlocks(ctx);
                    ShowDuplicateBlocks(ctx);
                }
            }
            SetBlockNames(ctx);
            SetAuxiliaryChennels(ctx);
            SetBlockRanges(ctx);
        } catch (const std::exception& e) {
            pendingError = QString::fromStdString(e.what());
        }
    }
    // What a window found of its unit is also the latest its device's table knows.
    if (BoundReads(ctx))
        DeviceVariables(ctx) = VariablesOf(ctx);
    // The announcement follows a failed rebuild too, so listeners may meet a table that is only
    // partly filled.
    HandleProcError(QStringLiteral("CheckBlockAvaliable"), pendingError);
    emit ctx.notifier().VariableTableRebuilt();
}

void InstallVariableHooks(AppContext& caller) {
    // The rebuild of the measured-variable table is a sequence of the link's current unit: it runs on
    // the program's context, whichever window's close or save asked for it.
    AppContext& ctx = caller.program();
    AppNotifier& notifier = ctx.notifier();
    // A second call would add a second connection, and each signal would then rebuild the table
    // twice.
    QObject::connect(&notifier, &AppNotifier::RebuildVariableTable, &notifier,
                     [&ctx] { CheckBlockAvaliable(ctx, false); });
    // The value formats ask for the unit of the context they are given (a window's own unit).
    CentralUnitQueries& queries = ctx.get<CentralUnitQueries>();
    queries.IsCentralUnit = [](AppContext& asking) { return IsCentralUnit(asking); };
    queries.GetCpuFirmwareVersion = [](AppContext& asking) { return GetCpuFirmwareVersion(asking); };
}

} // namespace tervo
