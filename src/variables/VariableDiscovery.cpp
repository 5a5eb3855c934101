/*
 * Fills the measured-variable table from what the central unit and its modules report. The
 * CheckBlock methods read channel descriptors or rely on the fixed channel layout of the unit
 * type, turn gas codes into names and names into table slots, and enter most channels through
 * Register, which calls ReadChannelRange for the limits. They talk to the slot that is current, so
 * the caller selects the module first; the sub-bus sensors select slot 0 themselves. Provider
 * counts and lists only grow here, so a second pass over a table that was not reset counts every
 * provider twice.
 */
#include "variables/VariableDiscovery.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/Ui.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkFacts.h"
#include "link/UnitRoute.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <optional>

namespace tervo {

namespace {

// Tells Register which cells give the limits: the channel's own value cell, or the range and
// divisor cells of an infrared gas. None leaves the limits as they stand.
enum class RangeRead { None, ChannelBlock, Infrared };

const QString NoGasName = QStringLiteral("---");
const QString UnknownGasName = QStringLiteral("???");

// The row of the unit table and version texts of the unit the rebuild speaks to.
int DeviceIndex(AppContext& ctx) {
    // The remainder keeps the row inside the table: a device number equal to DeviceCount wraps to
    // row 0.
    return CurrentUnit(ctx).device % LinkFacts::DeviceCount;
}

// Enters one provider channel of variable v: present, group and short name, the provider item appended
// and counted, the provider's version, then the channel's range.
void Register(AppContext& ctx, int v, const QString& provider, int channel, int32_t group,
              const QString& shortName, const QString& version, RangeRead range) {
    // The entry is complete before the range is read, so a failed range read leaves the variable
    // present with the limits it had before.
    MeasuredVariable& var = VariableTableOf(ctx)[v];
    var.Present = true;
    var.Group = group;
    var.ShortName = shortName;
    ++var.ProviderCount;
    // Each item ends with its own comma, so two providers give "VyrnElch_3,VyrnMulti_6," and the
    // number of items matches ProviderCount.
    var.Providers += provider + u'_' + QString::number(channel) + u',';
    // Overwritten by each provider: with several, the version of the last one registered remains.
    var.Version = version;
    if (range != RangeRead::None)
        ReadChannelRange(ctx, channel, v, range == RangeRead::Infrared);
}

// Short name of a looked-up variable: "---" when the lookup found nothing.
QString NameOrNone(int v, const QString& name) {
    return v == VariableTable::NoneSlot ? NoGasName : name;
}

// A channel whose gas code has no name is left out; a service user is told which provider it was.
void ShowUnnamedChannel(AppContext& ctx, const QString& tag) {
    // Without service mode the channel is dropped silently; the caller leaves it out in either
    // case.
    if (!ctx.get<CoreState>().ServiceMode)
        return;
    const QString textKey = QStringLiteral("TxtBlk_018");
    const QString titleKey = QStringLiteral("TxtBlk_005");
    ctx.ui().messageWithKeys(textKey, tag + ctx.text(textKey), titleKey, ctx.text(titleKey), MsgButtons::Ok,
                             MsgIcon::Critical);
}

// Firmware version of the module at the current slot from its identification answer; nothing when the
// module did not answer.
std::optional<QString> ModuleFirmwareVersion(AppContext& ctx) {
    // The identification doubles as the presence test: callers stop on an empty result before
    // reading any channel. Answer bytes 2 and 3 holding 3 and 7 give "3.7".
    const Answer a = SendFrame(ctx, UnitAddress(ctx), CommandCode::Identify, FrameData{});
    if (!a.ok)
        return std::nullopt;
    return QString::number(a[2]) + u'.' + QString::number(a[3]);
}

// Channel 0 of a stand-alone analyser: its gas from cell 256 by the channel-code table.
void RegisterAnalyserGas(AppContext& ctx, const QString& version, bool groupOne, RangeRead range) {
    const CellRead cell = ReadCell(ctx, ChannelBlockCell(0, ChannelCell::Descriptor));
    if (!cell.ok)
        return;
    const int code = cell.d[0];
    const QString name = ChannelCodeName(code);
    // Done before the name is judged, so codes without a name and the no-gas code are passed on
    // too.
    AddGasType(ctx, code);
    if (name == UnknownGasName) {
        ShowUnnamedChannel(ctx, QStringLiteral("CheckBlockCPU: "));
        return;
    }
    if (name == NoGasName)
        return; // no gas set on the channel: nothing to register
    const int v = FindBlockIndex(ctx, name);
    // groupOne forces the gas into group 1; otherwise the slot number decides the group.
    Register(ctx, v, QStringLiteral("CPU"), 0, groupOne ? 1 : GetBlockGroup(v), NameOrNone(v, name), version,
             range);
}

// Only channel 0 has its descriptor read; the others have a fixed meaning. Type 40 ends after the
// two temperatures, type 41 goes on to the pressures, and channel 4 has no case and registers
// nothing.
void CheckAnalyser40Or41(AppContext& ctx, const QString& version) {
    const int t = UnitTypeCode(ctx);
    const QString cpu = QStringLiteral("CPU");
    const int lastChannel = t == 40 ? 2 : 5;
    for (int ch = 0; ch <= lastChannel; ++ch) {
        switch (ch) {
        case 0:
            RegisterAnalyserGas(ctx, version, true, RangeRead::Infrared);
            break;
        case 1:
            Register(ctx, 17, cpu, ch, 4, QStringLiteral("Tamb"), version, RangeRead::ChannelBlock);
            break;
        case 2:
            Register(ctx, 22, cpu, ch, 4, QStringLiteral("Tint"), version, RangeRead::ChannelBlock);
            break;
        case 3:
            Register(ctx, 15, cpu, ch, 5, QStringLiteral("PressAbs"), version, RangeRead::ChannelBlock);
            break;
        case 5:
            Register(ctx, 16, cpu, ch, 5, QStringLiteral("PressDiff"), version, RangeRead::ChannelBlock);
            break;
        default:
            break;
        }
    }
}

void CheckAnalyser42To47(AppContext& ctx, const QString& version) {
    const int t = UnitTypeCode(ctx);
    const QString cpu = QStringLiteral("CPU");
    // These two types have O2 fixed on channel 0, so no gas code is read for them; the other types
    // look their gas up.
    const bool oxygenSensor = t == 43 || t == 46;
    const int lastChannel = (t == 42 || t == 43 || t == 46) ? 3 : 5;
    for (int ch = 0; ch <= lastChannel; ++ch) {
        switch (ch) {
        case 0:
            if (oxygenSensor) {
                Register(ctx, 0, cpu, ch, GetBlockGroup(0), QStringLiteral("O2"), version,
                         RangeRead::ChannelBlock);
                // Set separately because the channel-block range read, unlike the infrared one,
                // does not touch Divisor.
                VariableTableOf(ctx)[0].Divisor = 100;
            } else {
                RegisterAnalyserGas(ctx, version, false, RangeRead::ChannelBlock);
            }
            break;
        case 1:
            Register(ctx, 22, cpu, ch, GetBlockGroup(22), QStringLiteral("Tint"), version,
                     RangeRead::ChannelBlock);
            break;
        case 2:
            Register(ctx, 15, cpu, ch, GetBlockGroup(15), QStringLiteral("PressAbs"), version,
                     RangeRead::ChannelBlock);
            break;
        case 3:
            Register(ctx, 16, cpu, ch, GetBlockGroup(16), QStringLiteral("PressDiff"), version,
                     RangeRead::ChannelBlock);
            break;
        default:
            break;
        }
    }
}

// Here the descriptor of each channel decides whether it is registered. A descriptor that cannot
// be read costs only that channel; the loop goes on with the next.
void CheckCentralUnitChannels(AppContext& ctx, const QString& version) {
    const QString cpu = QStringLiteral("CPU");
    for (int ch = 0; ch <= 9; ++ch) {
        const CellRead cell = ReadCell(ctx, ChannelBlockCell(ch, ChannelCell::Descriptor));
        if (!cell.ok)
            continue;
        const int code = cell.d[0];
        // Bit 6 marks the channel as unused whatever the other bits say: 68 (0x44) is skipped,
        // while 133 (0x85), which channel 6 needs, has the bit clear and passes.
        if (code == 255 || (code & 0x40) != 0)
            continue; // channel not in use
        const auto block = [&](int v, int32_t group, const char* name) {
            Register(ctx, v, cpu, ch, group, QString::fromLatin1(name), version, RangeRead::ChannelBlock);
        };
        switch (ch) {
        case 0:
            block(18, 4, "Tgas");
            break;
        case 1:
            block(17, 4, "Tamb");
            break;
        case 2:
        case 3:
        case 9: {
            const QString name = ElectrochemicalGasName(code);
            AddGasType(ctx, code);
            if (name == UnknownGasName) {
                // The break below leaves only the switch, so the remaining channels are still
                // examined.
                ShowUnnamedChannel(ctx, QStringLiteral("CheckBlockCPU: "));
                break;
            }
            const int v = FindBlockIndex(ctx, name);
            Register(ctx, v, cpu, ch, 2, NameOrNone(v, name), version, RangeRead::ChannelBlock);
            break;
        }
        case 4:
            block(0, 1, "O2");
            VariableTableOf(ctx)[0].Divisor = 100;
            break;
        case 5:
            block(15, 5, "PressAbs");
            break;
        case 6: {
            // Two lookups follow: the code picks a row of the name table, then that name picks the
            // variable. The result decides the group: slot 19 goes to group 4, shown with the
            // temperatures, any other slot to group 5 with the pressures.
            int nameIndex = -1;
            if (code == 18)
                nameIndex = 16; // differential pressure
            else if (code == 133)
                nameIndex = 14; // pump flow
            else if (code == 22)
                nameIndex = 19;
            if (nameIndex < 0)
                break; // a code without a name registers nothing
            const QString name = BlockTableName(ctx, nameIndex);
            const int v = FindBlockIndex(ctx, name);
            Register(ctx, v, cpu, ch, v == 19 ? 4 : 5, name, version, RangeRead::ChannelBlock);
            break;
        }
        case 7:
            block(22, 4, "Tint");
            break;
        case 8:
            // One channel feeds two variables: both list "CPU_8," as a provider and read their
            // limits from the same cell.
            block(16, 5, "PressDif");
            block(63, 5, "PressMedium");
            break;
        default:
            break;
        }
    }
}

// A sensor of the central unit's sub-bus, present when the unit table holds its type in its
// pseudo-slot.
void CheckSubBusSensor(AppContext& ctx, int pseudoSlot, int type, int cell, const QString& name,
                       const QString& providerItem) {
    // The unit table row and the cells read here belong to the central unit, so slot 0 is selected
    // first. It stays selected on return, so a caller going on with a module must select that
    // module again.
    SelectSlot(ctx, 0);
    const LinkFacts& ls = LinkFactsOf(ctx);
    if (ls.UnitTable[DeviceIndex(ctx)][pseudoSlot][0] != type)
        return;
    // This read only proves that the sensor's cell can be reached; its data is not used. The
    // format is read again after the entry is made, and if that second read fails the variable
    // stays present with its earlier decimals and unit.
    if (!ReadCell(ctx, cell).ok)
        return;
    AddGasType(ctx, type);
    const int v = FindBlockIndex(ctx, name);
    MeasuredVariable& var = VariableTableOf(ctx)[v];
    var.Present = true;
    var.Group = 1;
    var.ShortName = name;
    ++var.ProviderCount;
    var.Providers += providerItem;
    var.Version = QStringLiteral("...");
    // The limits are fixed, not read from the unit.
    var.RangeMin = 0;
    var.RangeMax = 20000;
    const CellRead format = ReadCell(ctx, cell);
    if (!format.ok)
        return;
    var.FormatByte = format.d[3];
    // One byte carries both values: the low three bits are the decimals, the upper five the unit
    // code. A byte of 10 gives 2 decimals and unit code 1.
    var.Decimals = format.d[2] & 0x07;
    var.Unit = format.d[2] >> 3;
}

} // namespace

QString GetElectrochemGasName(int code) {
    static const char* const names[] = {"CO", "NO", "NO2", "SO2", "H2S", "H2", "NH3", "Cl2", "HCl"};
    if (code >= 9 && code <= 17)
        return QString::fromLatin1(names[code - 9]);
    return UnknownGasName;
}

void CheckBlockCPU(AppContext& ctx) {
    const LinkFacts& ls = LinkFactsOf(ctx);
    const int t = UnitTypeCode(ctx);
    if (CentralFirmwareMajor(ctx) > 14 || IsStandaloneType(t)) {
        // When the cell cannot be read, the codes from before are kept and the channel checks go
        // on.
        if (const CellRead codes = ReadCell(ctx, 36); codes.ok) {
            for (int j = 0; j < 4; ++j)
                VariablesOf(ctx).XyzGasCodes[j] = codes.d[j];
        }
    }
    // Taken from the stored version texts at slot 0, so no identification is sent here as it is
    // for the modules.
    const QString version = ls.UnitVersionText[DeviceIndex(ctx)][0];
    // The first matching test decides the layout; a type that matches none registers nothing.
    if (t == 40 || t == 41)
        CheckAnalyser40Or41(ctx, version);
    else if (IsServicedCentralType(t))
        CheckCentralUnitChannels(ctx, version);
    else if (t >= 42 && t <= 47)
        CheckAnalyser42To47(ctx, version);
}

// Handles the single gas channel of the module. The order of the checks matters: if any earlier
// provider has already made the variable present, this module adds neither a count nor a provider
// item.
void CheckBlockVyrnIR(AppContext& ctx) {
    const auto version = ModuleFirmwareVersion(ctx);
    if (!version)
        return;
    const CellRead cell = ReadCell(ctx, ChannelBlockCell(0, ChannelCell::Descriptor));
    if (!cell.ok)
        return;
    const int code = cell.d[0];
    const QString name = IrGasName(code);
    AddGasType(ctx, code);
    if (name == UnknownGasName) {
        ShowUnnamedChannel(ctx, QStringLiteral("CheckBlockVyrnIR: "));
        return;
    }
    if (name == NoGasName)
        return; // no gas set on the module
    const int v = FindBlockIndex(ctx, name);
    VariableTable& table = VariableTableOf(ctx);
    // A second infrared module with the same gas is neither registered nor counted.
    if (!table[v].Present)
        Register(ctx, v, QStringLiteral("VyrnIR"), 0, 2, name, *version, RangeRead::Infrared);
    // Stands outside the test above, so CO2 moves from group 2 to group 1 even when another
    // provider had registered it.
    if (name == QLatin1String("CO2"))
        table[v].Group = 1;
}

void CheckBlockVyrnElch(AppContext& ctx) {
    const auto version = ModuleFirmwareVersion(ctx);
    if (!version)
        return;
    for (int ch = 0; ch <= 6; ++ch) {
        const CellRead cell = ReadCell(ctx, ChannelBlockCell(ch, ChannelCell::Descriptor));
        if (!cell.ok)
            continue;
        const int code = cell.d[0];
        if (code == 255 || ch > 5)
            continue;
        // An unnamed code ends only its own channel, and the message carries the channel number so
        // that several can be told apart.
        const QString name = GetElectrochemGasName(code);
        AddGasType(ctx, code);
        if (name == UnknownGasName) {
            ShowUnnamedChannel(ctx, QStringLiteral("CheckBlockVyrnElch (ch:") + QString::number(ch) +
                                        QStringLiteral("): "));
            continue;
        }
        // Registered also when another module provides the variable already, so duplicates count.
        Register(ctx, FindBlockIndex(ctx, name), QStringLiteral("VyrnElch"), ch, 2, name, *version,
                 RangeRead::ChannelBlock);
    }
}

void CheckBlockVyrnMulti(AppContext& ctx) {
    const auto version = ModuleFirmwareVersion(ctx);
    if (!version)
        return;
    const QString multi = QStringLiteral("VyrnMulti");
    for (int ch = 0; ch <= 9; ++ch) {
        const CellRead cell = ReadCell(ctx, ChannelBlockCell(ch, ChannelCell::Descriptor));
        if (!cell.ok)
            continue;
        const int code = cell.d[0];
        if (code == 255)
            continue;
        switch (ch) {
        case 0:
        case 2:
        case 9: {
            // The code selects which temperature this is. An unknown one is dropped without a
            // message, and temperature codes are not passed to AddGasType.
            const QString name = TemperatureChannelName(code);
            if (name == NoGasName)
                break; // not a known temperature channel
            Register(ctx, FindBlockIndex(ctx, name), multi, ch, 4, name, *version, RangeRead::ChannelBlock);
            break;
        }
        case 3:
            // For channels 3 to 5 the descriptor only tells that the channel is in use (not 255);
            // the variable is fixed by the channel number.
            Register(ctx, 16, multi, ch, 5, QStringLiteral("PressDif"), *version, RangeRead::ChannelBlock);
            break;
        case 4:
            Register(ctx, 15, multi, ch, 5, QStringLiteral("PressAbs"), *version, RangeRead::ChannelBlock);
            break;
        case 5:
            Register(ctx, 0, multi, ch, 1, QStringLiteral("O2"), *version, RangeRead::ChannelBlock);
            break;
        case 6:
        case 7: {
            // The gas code comes from this fresh read; if it fails, the channel is left out
            // although the first read succeeded.
            const CellRead gasCell = ReadCell(ctx, ChannelBlockCell(ch, ChannelCell::Descriptor));
            if (!gasCell.ok)
                break;
            const int gas = gasCell.d[0];
            const QString name = ElectrochemicalGasName(gas);
            AddGasType(ctx, gas);
            if (name == UnknownGasName) {
                ShowUnnamedChannel(ctx, QStringLiteral("CheckBlockVyrnMulti(ch:") + QString::number(ch) +
                                            QStringLiteral("): "));
                break;
            }
            if (name == NoGasName)
                break;
            const int v = FindBlockIndex(ctx, name);
            // The name is a real gas by now, so "---" appears here only when the table has no slot
            // for it.
            Register(ctx, v, multi, ch, 2, NameOrNone(v, name), *version, RangeRead::ChannelBlock);
            break;
        }
        default:
            break;
        }
    }
}

// Inputs 0 to 7 map straight to slots 39 to 46, without a name lookup. Channel 2 with a second
// descriptor byte of 1 becomes slot 41 with the name "I_3"; any other value there gives "U_3". A
// first byte of 0, not 255, means off.
void CheckBlockUI(AppContext& ctx) {
    const auto version = ModuleFirmwareVersion(ctx);
    if (!version)
        return;
    for (int ch = 0; ch <= 7; ++ch) {
        const CellRead cell = ReadCell(ctx, ChannelBlockCell(ch, ChannelCell::Descriptor));
        if (!cell.ok)
            continue;
        if (cell.d[0] == 0)
            continue; // channel off
        const QString prefix = cell.d[1] == 1 ? QStringLiteral("I_") : QStringLiteral("U_");
        Register(ctx, 39 + ch, QStringLiteral("VyrnUI"), ch, 9, prefix + QString::number(ch + 1), *version,
                 RangeRead::ChannelBlock);
    }
}

void CheckBlockVOC(AppContext& ctx) {
    // The provider item is appended as it stands, so it has to bring its own comma.
    CheckSubBusSensor(ctx, 4, 43, 32, QStringLiteral("VOC"), QStringLiteral("VOC_module,"));
}

void CheckBlockTCD(AppContext& ctx) {
    CheckSubBusSensor(ctx, 5, 44, 50, QStringLiteral("TCD"), QStringLiteral("TCD_module,"));
}

// Each failed read returns at once, which also skips the fixed O2 limits at the end. The infrared
// path assigns nothing until its three reads have succeeded, so a failure there leaves the
// variable unchanged; it ignores the channel number.
void ReadChannelRange(AppContext& ctx, int channel, int v, bool infraredPath) {
    MeasuredVariable& var = VariableTableOf(ctx)[v];
    const int t = UnitTypeCode(ctx);
    if (infraredPath) {
        // Types 27 to 30 and the stand-alone analysers hold range and divisor in cells 66 and 67,
        // other units in 14 and 15.
        const bool ownCells = (t >= 27 && t <= 30) || IsStandaloneType(t);
        const CellRead rangeCell = ReadCell(ctx, ownCells ? 66 : 14);
        if (!rangeCell.ok)
            return;
        // Low byte first: bytes 232 and 3 give 232 + 768 = 1000.
        const int range = rangeCell.d[0] + 256 * rangeCell.d[1];
        const CellRead divisorCell = ReadCell(ctx, ownCells ? 67 : 15);
        if (!divisorCell.ok)
            return;
        int divisor = divisorCell.d[0] + 256 * divisorCell.d[1];
        // The decimals and unit of the gas stand in cell 256, read straight from the answer: a unit at
        // slot 0 puts the data from answer byte 2 on, a module from byte 1.
        const Answer gasCell = SendFrame(ctx, UnitAddress(ctx), CommandCode::ReadCell, CellReadFrame(256));
        if (!gasCell.ok)
            return;
        // Narrower than ownCells: types 27 to 30 use cells 66 and 67 but still have their data at
        // the module offset.
        const bool unitAtSlot0 = IsStandaloneType(t);
        var.Decimals = gasCell[unitAtSlot0 ? 5 : 4];
        var.Unit = gasCell[unitAtSlot0 ? 4 : 3];
        // Keeps the division below from giving infinity or NaN, and a zero from being stored as
        // the variable's divisor.
        if (divisor == 0)
            divisor = 1; // no divisor set: the neutral scale
        var.Divisor = divisor;
        var.RangeMin = 0;
        // Range 1000 with divisor 10 gives 25000; the floating-point factor keeps fractions that
        // integer division would cut off.
        var.RangeMax = static_cast<float>(250.0 * range / divisor);
    } else {
        const CellRead cell = ReadCell(ctx, ChannelBlockCell(channel, ChannelCell::Value));
        if (!cell.ok)
            return;
        // Limits are stored with an offset of 32768 so that they can be negative: bytes 0 and 128
        // give 0, bytes 16 and 167 give 42768 - 32768 = 10000.
        var.RangeMin = static_cast<float>(cell.d[0] + 256 * cell.d[1] - 32768);
        var.RangeMax = static_cast<float>(cell.d[2] + 256 * cell.d[3] - 32768);
    }
    // Must come after both paths, since it replaces the limits just read: slot 0, the O2 variable,
    // gets 0 to 10000 on these types.
    if (v == 0 && t >= 41 && t <= 47) {
        var.RangeMin = 0;
        var.RangeMax = 10000;
    }
}

} // namespace tervo
