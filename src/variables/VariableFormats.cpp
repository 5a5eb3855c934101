/*
 * Completes the shared measured-variable table by asking the unit for formats and masks and by
 * deriving further entries from those already present. Short names double as keys here: formats,
 * derived forms and the CHF3 case are all chosen by name, so a name changed by SetBlockNames
 * changes what the other functions find. The groups set by AddDerivedBlocks are what
 * SetAuxiliaryChennels uses to trace a displayed form back to its gas. For a gas at place i from 2
 * to 13, the code counts on i + 25 for the mg/m3 form and i + 49 for the form relative to O2.
 */
#include "variables/VariableFormats.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/ExceptionBarrier.h"
#include "core/GasTables.h"
#include "core/Ui.h"
#include "link/Commands.h"
#include "link/UnitRoute.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <cmath>
#include <exception>

namespace tervo {

namespace {

// Format of a sub-bus sensor from its cell: byte 3 bits 0..2 the decimals, bits 3..7 the unit, byte 4
// the format byte.
void TakeSensorFormat(const CellBytes& d, MeasuredVariable& var) {
    // For example, a third byte of 0x0A gives 2 decimals (0x0A & 7) and unit 1 (0x0A >> 3).
    var.FormatByte = d[3];
    var.Decimals = d[2] & 0x07;
    var.Unit = d[2] >> 3;
}

// Pads the number to three digits, so the prefix "TxtVarName_" with 7 gives "TxtVarName_007".
QString NumberedKey(const char* prefix, int i) {
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
}

bool Bit(unsigned mask, int bit) {
    return ((mask >> bit) & 1u) != 0;
}

} // namespace

// Type 152 is answered before any version is fetched, so CentralUnitVersion keeps its earlier
// value on that path. Stand-alone types fetch it as well, although their result does not depend on
// it.
bool ReportsUnitCodes(AppContext& ctx) {
    const int t = UnitTypeCode(ctx);
    if (t == 152)
        return true;
    VariableState& vs = ctx.get<VariableState>();
    vs.CentralUnitVersion = GetCpuFirmwareVersion(ctx);
    return IsStandaloneType(t) || VersionAtLeast(vs.CentralUnitVersion, QStringLiteral("10.3.4"));
}

// The table index doubles as the number of the result requested, and absent entries are asked for
// too. A failed read leaves the function at once: entries before it have their new format, those
// after it keep what they had.
void ReadBlockFormats(AppContext& ctx) {
    VariableTable& table = VariableTableOf(ctx);
    const int t = UnitTypeCode(ctx);
    for (int i = 0; i < VariableTable::VariableCount; ++i) {
        MeasuredVariable& var = table[i];
        // VOC and TCD take their format from a cell of their own, except on type 45 for VOC and
        // type 44 for TCD, where the ordinary result answer below serves them.
        if (var.ShortName == QLatin1String("VOC") && t != 45) {
            const CellRead r = ReadCell(ctx, 32);
            if (!r.ok)
                return;
            TakeSensorFormat(r.d, var);
            continue;
        }
        if (var.ShortName == QLatin1String("TCD") && t != 44) {
            const CellRead r = ReadCell(ctx, 50);
            if (!r.ok)
                return;
            TakeSensorFormat(r.d, var);
            continue;
        }
        const Answer a = ReadResultValue(ctx, static_cast<uint8_t>(i));
        if (!a.ok)
            return;
        var.FormatByte = a[4];
        // These answers carry decimals and unit in separate bytes. On the older path a[4] serves
        // both as format byte and as number of decimals, and a value above 5 counts as no
        // decimals.
        if (ReportsUnitCodes(ctx)) {
            var.Decimals = a[6] & 0x07;
            var.Unit = a[5];
            // Place 16 has its range converted to steps of the last decimal: with 1 decimal,
            // -500..500 becomes -5000..5000. The range is changed in place, so a second pass over
            // the same entry would scale it again.
            if (i == 16) {
                const double scale = std::pow(10.0, var.Decimals);
                var.RangeMin = static_cast<float>(var.RangeMin * scale);
                var.RangeMax = static_cast<float>(var.RangeMax * scale);
            }
            continue;
        }
        // Older units give only the decimals; the unit follows from the variable.
        var.Decimals = a[4] <= 5 ? a[4] : 0;
        // The default depends on the decimals, so they are set first. Without a default the entry
        // keeps its unit.
        if (const auto unit = DefaultUnitCode(i, var.Decimals, t))
            var.Unit = *unit;
        // The version limit follows the provider, with CPU tested first; for other providers it
        // stays empty and the decimals are kept. A CPU variable of version 10.3.2 with unit 0 and
        // 1 decimal ends up with 0 decimals.
        QString threshold;
        if (var.Providers.contains(QLatin1String("CPU")))
            threshold = QStringLiteral("10.3.3");
        else if (var.Providers.contains(QLatin1String("VyrnElch")))
            threshold = QStringLiteral("20.5");
        // Firmware below the threshold reports decimals for ppm values that it does not apply.
        if (!threshold.isEmpty() && !VersionAtLeast(var.Version, threshold) && var.Unit == 0 &&
            var.Decimals > 0)
            var.Decimals = 0;
    }
}

// The order of the rules matters, because later ones test flags set by earlier ones: place 0 can
// add CO2 at 1, CO2 adds Lambda at 24 and, with 17 and 18, SL at 21, and SL adds Eta at 23. NOx at
// 6 has to exist before the gas loop to get its own mg and relative forms.
void AddDerivedBlocks(AppContext& ctx) {
    const int t = UnitTypeCode(ctx);
    if (t >= 41 && t <= 47)
        return;
    VariableTable& table = VariableTableOf(ctx);
    const QString depends = QStringLiteral("Depends");
    // With setCount false, an entry that already had a provider reaches a count of 2 and is listed
    // by ShowDuplicateBlocks; with true the count is held at 1. The provider item is appended in
    // the form "Depends_4,", where 4 is the source place.
    const auto derive = [&](int v, int32_t group, const QString& name, int source, bool setCount) {
        MeasuredVariable& var = table[v];
        var.Present = true;
        var.Group = group;
        var.ShortName = name;
        var.ProviderCount = setCount ? 1 : var.ProviderCount + 1;
        var.Providers += depends + u'_' + QString::number(source) + u',';
    };
    const auto present = [&](int v) { return table[v].Present; };

    if (present(0) && !present(1))
        derive(1, 1, QStringLiteral("CO2"), 0, false);
    if (present(1))
        derive(24, 3, QStringLiteral("Lambda"), 0, false);
    if (present(1) && present(17) && present(18))
        derive(21, 3, QStringLiteral("SL"), 0, false);
    if (present(21))
        derive(23, 3, QStringLiteral("Eta"), 0, false);
    if (present(16))
        derive(25, 5, QStringLiteral("Flow"), 0, false);
    if (present(4))
        derive(6, 2, QStringLiteral("NOx"), 0, false);

    // The mg/m3 forms and, with O2 measured, the forms relative to O2 of every toxic gas.
    for (int i = 2; i <= 13; ++i) {
        if (!present(i) || table[i].Group != 2)
            continue;
        const QString base = table[i].ShortName;
        const QString mg = base + QStringLiteral("mg");
        // The target is looked up by name, and a form without a table place is skipped. NOx at
        // place 6 yields "NOxmg" in group 6 and, with O2 present, "NOxrel" in group 8, both with
        // source 6.
        if (const int e = FindBlockIndex(ctx, mg); e != VariableTable::NoneSlot)
            derive(e, 6, mg, i, true);
        if (present(0)) {
            const QString rel = base + QStringLiteral("rel");
            if (const int e = FindBlockIndex(ctx, rel); e != VariableTable::NoneSlot)
                derive(e, 8, rel, i, true);
        }
    }

    // CH4 above 20000 is a main component, without mg and relative forms.
    if (present(2) && table[2].RangeMax > 20000) {
        // This has to follow the loop, which may just have marked the two forms present: 27 is 2 +
        // 25 and 51 is 2 + 49.
        table[2].Group = 1;
        table[27].Present = false;
        table[51].Present = false;
    }
}

void ShowDuplicateBlocks(AppContext& ctx) {
    const VariableTable& table = VariableTableOf(ctx);
    QString list;
    const auto describe = [&](const MeasuredVariable& var) {
        if (var.ProviderCount <= 1)
            return;
        list += QStringLiteral("Block: ") + var.ShortName + u'\n';
        // Each item ends with a comma, so the split would leave an empty last part if empty parts
        // were not dropped. An item without an underscore gives an empty channel text.
        const QStringList items = var.Providers.split(u',', Qt::SkipEmptyParts);
        for (const QString& item : items) {
            const QStringList parts = item.split(u'_');
            list += QStringLiteral("Module: ") + parts.value(0) + QStringLiteral(", channel: ") +
                    parts.value(1) + u'\n';
        }
        list += u'\n';
    };
    for (int i = 0; i < VariableTable::VariableCount; ++i)
        describe(table[i]);
    describe(table[VariableTable::NoneSlot]);
    if (list.isEmpty() || !ctx.get<CoreState>().ServiceMode)
        return;
    const QString textKey = QStringLiteral("TxtBlk_003");
    const QString text =
        ctx.text(textKey) + QStringLiteral("\n\n") + list + ctx.text(QStringLiteral("TxtBlk_004"));
    ctx.ui().messageWithKeys(textKey, text, QString(), QString(), MsgButtons::Ok, MsgIcon::Information);
}

void SetBlockNames(AppContext& ctx) {
    if (CentralFirmwareMajor(ctx) >= 15) {
        SetBlockNamesXYZ(ctx);
        return;
    }
    const int t = UnitTypeCode(ctx);
    VariableTable& table = VariableTableOf(ctx);
    const bool centralUnit = IsServicedCentralType(t);
    for (int i = 0; i < VariableTable::VariableCount; ++i) {
        MeasuredVariable& var = table[i];
        // CHF3 and its mg, u and rel forms take the places 13, 38, 50 and 62 on the units measuring it.
        const int chf3Key = i == 13 ? 64 : i == 38 ? 65 : i == 50 ? 66 : i == 62 ? 67 : -1;
        // The test is repeated for each place, after place 13 itself has been renamed from key 64.
        // Places 38, 50 and 62 therefore get their CHF3 names only if that dictionary text is
        // again exactly "CHF3".
        const bool chf3Unit = t >= 27 && t <= 30 && table[13].ShortName == QLatin1String("CHF3");
        if (chf3Unit && chf3Key >= 0) {
            var.ShortName = ctx.text(NumberedKey("TxtVarShort_", chf3Key));
            var.LongName = ctx.text(NumberedKey("TxtVarName_", chf3Key));
        } else if (var.ShortName == QLatin1String("VOC") && centralUnit) {
            var.LongName = ctx.text(QStringLiteral("TxtVarName_068"));
        } else if (var.ShortName == QLatin1String("TCD") && centralUnit) {
            var.LongName = ctx.text(QStringLiteral("TxtVarName_069"));
        } else {
            // Places from 39 on, and the entries of stand-alone units, keep the short name they
            // already have.
            if (i < 39 && !IsStandaloneType(t))
                var.ShortName = ctx.text(NumberedKey("TxtVarShort_", i));
            var.LongName = ctx.text(NumberedKey("TxtVarName_", i));
            // Only absent entries get the standard group, so a group assigned earlier survives,
            // such as the 1 given to CH4 with a high range.
            if (!var.Present)
                var.Group = GetBlockGroup(i);
        }
    }
}

void SetBlockNamesXYZ(AppContext& ctx) {
    VariableTable& table = VariableTableOf(ctx);
    const auto inRange = [](int i, int first, int last) { return i >= first && i <= last; };
    for (int i = 0; i < VariableTable::VariableCount; ++i) {
        MeasuredVariable& var = table[i];
        // Places 9 to 12, 34 to 50 and 58 upwards keep their short name. For the X, Y and Z gases
        // it becomes part of the long-name key, so it must be set before this runs.
        if (inRange(i, 0, 8) || inRange(i, 13, 33) || inRange(i, 51, 57))
            var.ShortName = ctx.text(NumberedKey("TxtVarShort_", i));
        // The X, Y and Z gases and their forms are named by the gas itself.
        const bool xyzGas = inRange(i, 9, 11) || inRange(i, 34, 36) || inRange(i, 58, 60);
        var.LongName = xyzGas ? ctx.text(QStringLiteral("TxtVarName_") + var.ShortName)
                              : ctx.text(NumberedKey("TxtVarName_", i));
        if (!var.Present)
            var.Group = GetBlockGroup(i);
    }
}

void SetAuxiliaryChennels(AppContext& ctx) {
    VariableTable& table = VariableTableOf(ctx);
    QString pendingError;
    try {
        // A failed read is not a mask: the flags stay cleared and nothing is derived or written.
        const CellRead maskCell = ReadCell(ctx, 68);
        if (!maskCell.ok)
            return;
        // Bit i belongs to place i, and a cleared bit means auxiliary; 0xFFFF therefore marks
        // none.
        unsigned mask = maskCell.d[0] | (maskCell.d[1] << 8);
        if (!VersionAtLeast(GetCpuFirmwareVersion(ctx), QStringLiteral("10.3.5"))) {
            // Older firmware keeps no mask of its own: a gas shown on no display in its own mode is
            // auxiliary. The mask is derived and stored only from reads that all answered.
            if (const CellRead modes = ReadCell(ctx, 0); modes.ok) {
                const unsigned displayModes = modes.d[2];
                // Any stored mask other than 0xFFFF is used as it is. Display modes of 0xFF have
                // no cleared bit, so no gas could be marked and the source reads are spared.
                if (displayModes != 0xFF && mask == 0xFFFF) {
                    std::array<int, 8> sources{};
                    CellRead part = ReadCell(ctx, 62);
                    bool sourcesRead = part.ok;
                    for (int k = 0; sourcesRead && k < 4; ++k)
                        sources[k] = part.d[k];
                    if (sourcesRead)
                        part = ReadCell(ctx, 63);
                    sourcesRead = sourcesRead && part.ok;
                    for (int k = 0; sourcesRead && k < 4; ++k)
                        sources[4 + k] = part.d[k];
                    if (sourcesRead) {
                        for (int d = 0; d < 8; ++d) {
                            const int source = sources[d];
                            // The source byte comes from the unit, so it is checked before it
                            // indexes the table; an invalid one gets group 0 and no base.
                            const int group = VariableTable::IsSlot(source) ? table[source].Group : 0;
                            int base = -1;
                            // Both forms lead back to their gas: source 29 in group 6 and source
                            // 53 in group 8 each give place 4.
                            if (group == 6)
                                base = source - 25;
                            else if (group == 8)
                                base = source - 49;
                            else if (group == 1 || group == 2)
                                base = source;
                            if (base >= 0 && base < 14 && !Bit(displayModes, d))
                                mask &= ~(1u << base);
                        }
                        // NOx at 6 is derived from place 4, so an auxiliary NOx makes its source
                        // auxiliary too.
                        if (!Bit(mask, 6) && Bit(mask, 4))
                            mask &= ~(1u << 4);
                        // The flags below follow the derived mask either way; a mask the unit did
                        // not take is derived again at the next rebuild.
                        if (!WriteCellByte(ctx, 68, 0, static_cast<uint8_t>(mask & 0xFF)) ||
                            !WriteCellByte(ctx, 68, 1, static_cast<uint8_t>(mask >> 8)))
                            pendingError = QStringLiteral("the unit did not take the derived auxiliary mask");
                    }
                }
            }
        }
        for (int i = 0; i <= 13; ++i)
            table[i].AuxChannel = !Bit(mask, i);
    } catch (const std::exception& e) {
        pendingError = QString::fromStdString(e.what());
    }
    // Also reached on success, then with an empty text. An exception before the flag loop leaves
    // the flags as they were.
    HandleProcError(QStringLiteral("SetAuxiliaryChennels"), pendingError);
}

} // namespace tervo
