/*
 * Turns the raw ranges in the measured-variable table into final limits, one rule per place.
 * SetBlockRanges reads the gas factors and applies the rules, which pass most measured ends
 * through ValidateRangeMin and ValidateRangeMax; these substitute defaults for implausible values
 * and note unset ones. SetDefaultRanges must therefore have run before, and decimals, units and
 * auxiliary flags must be in the table, since the rules use or copy them. Places are handled in
 * ascending order because later rules read the results of earlier ones.
 */
#include "variables/VariableRanges.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "link/Commands.h"
#include "link/LinkFacts.h"
#include "link/UnitRoute.h"
#include "variables/ExtInputs.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <cmath>

namespace tervo {

namespace {

constexpr int FactorCount = 16;

// base^d for a decimals code 0..7 (7 included as it stands). A code the unit did not report (255,
// formats not read in this rebuild) leaves the value unscaled.
double PowerOfDecimals(double base, int d) {
    if (d < 0 || d > 7)
        return 1.0;
    return std::pow(base, d);
}

bool IsUnsetRangeEnd(double value) {
    // Both codes are whole numbers that float and double hold exactly, so comparing with == works.
    return value == 32768.0 || value == 32767.0;
}

// Expects the value before any default replaces it, otherwise the unset codes would be lost. An
// entry with both ends unset is listed twice.
void NoteUnsetRange(AppContext& ctx, double value, int index) {
    UnitVariables& uv = VariablesOf(ctx);
    const MeasuredVariable& var = uv.MeasuredVariableTable[index];
    if (!var.Present || !IsUnsetRangeEnd(value))
        return;
    uv.UnsetRangeVariables.append(index);
    uv.UnsetRangeNotes += ctx.text(QStringLiteral("TxtCpu_012")) + QStringLiteral(": (") +
                          QString::number(index) + QStringLiteral(") ") + var.ShortName +
                          QStringLiteral(" (") + var.Providers.left(var.Providers.size() - 1) +
                          QStringLiteral(")\n");
}

// The O2 range by the unit's range selector (cell 70); a failed read counts as selector 3.
float OxygenRangeMax(AppContext& ctx) {
    // Selector 1 and unknown selectors give 3000; only selector 3 and a failed read give 10000.
    const CellRead cell = ReadCell(ctx, 70);
    const int selector = cell.ok ? cell.d[0] : 3;
    switch (selector) {
    case 0:
        return 2500;
    case 2:
        return 5000;
    case 3:
        return 10000;
    default:
        return 3000;
    }
}

void SetExternalInputRange(AppContext& ctx, int index) {
    const LinkFacts& ls = LinkFactsOf(ctx);
    // Places 47 and 48 map to the input settings 0 and 1.
    const int n = index - 47;
    bool read = false;
    if (ls.InputModuleInSlot3)
        read = ReadExtInput(ctx, n);
    const ExtInputSetting& input = VariablesOf(ctx).ExtInputSettings[n];
    MeasuredVariable& var = VariableTableOf(ctx)[index];
    // The limits are stored with an offset of 32768, so a stored 33768 means 1000 and 31768 means
    // -1000.
    var.RangeMin = static_cast<float>(input.OutputMin - 32768);
    var.RangeMax = static_cast<float>(input.OutputMax - 32768);
    var.Divisor = 1;
    var.Decimals = static_cast<int>(input.Decimals);
    var.Unit = input.UnitCode;
    var.LongName = QString::number(input.SourceChannel + 1);
    var.ShortName = input.Nick;
    var.AuxChannel = true;
    // Only settings that were just read make the input a variable.
    var.Present = ls.InputModuleInSlot3 && read;
}

void ApplyRangeRule(AppContext& ctx, int i, const std::array<double, FactorCount>& factor) {
    VariableTable& table = VariableTableOf(ctx);
    MeasuredVariable& var = table[i];
    const int d = var.Decimals;
    // Fixed limits are counted in steps of the last decimal: place 14 with 1 decimal gets 0..2000
    // for a limit of 200.
    const double p10 = PowerOfDecimals(10.0, d);
    const double min = var.RangeMin;
    const double max = var.RangeMax;
    const auto set = [&](double newMin, double newMax) {
        var.RangeMin = static_cast<float>(newMin);
        var.RangeMax = static_cast<float>(newMax);
    };
    // Copies the flag as it stands now, so the base gas must already have its auxiliary mark.
    const auto copyFromBase = [&](int base) {
        var.Divisor = table[base].Divisor;
        var.AuxChannel = table[base].AuxChannel;
    };

    if (i == 0) {
        set(0, OxygenRangeMax(ctx));
    } else if (i == 1) {
        if (var.Providers.contains(QLatin1String("Depends"))) {
            set(0, 100 * p10);
        } else {
            // The division converts by unit code: unit 0 divides by 1, unit 1 by 10000. A maximum
            // of 200000 in unit 1 with 2 decimals becomes 200000 / 10000 * 100 = 2000. Decimals
            // code 7 divides by ten, and other codes outside 0..3 do not scale.
            const int e = (d >= 0 && d <= 3) ? d : d == 7 ? -1 : 0;
            set(0, ValidateRangeMax(ctx, max, i) / std::pow(10000.0, var.Unit) * std::pow(10.0, e));
        }
    } else if (i == 6) {
        // Place 4 has already been through its own rule. If that left 1200, NOx gets 1440 without
        // place 5, or 1200 plus the maximum of place 5 when it is present.
        const double noMax = table[4].RangeMax;
        set(0, table[5].Present ? ValidateRangeMax(ctx, noMax + table[5].RangeMax, i)
                                : ValidateRangeMax(ctx, noMax * 1.2, i));
    } else if (i == 14) {
        set(0, 200 * p10);
    } else if (i == 15 || i == 17 || i == 18) {
        set(ValidateRangeMin(ctx, min, i), ValidateRangeMax(ctx, max, i));
    } else if (i == 19 || i == 20) {
        set(-100 * p10, ValidateRangeMax(ctx, max, i) * 10.0);
    } else if (i == 21 || i == 23) {
        set(0, 1 * p10);
    } else if (i == 22) {
        set(-20 * p10, 70 * p10);
    } else if (i == 24) {
        set(0, 100 * PowerOfDecimals(1.2, d));
    } else if (i == 25) {
        set(0, 100 * p10);
    } else if (i == 26) {
        // kept as it is
    } else if (i >= 27 && i <= 38) {
        // Place 27 belongs to gas 2, and so on up to 38 for gas 13. The gas maximum normally
        // includes the 1.2 margin of the last rule: 1000 became 1200, and a factor of 2 gives
        // 2400. A factor of 0 gives an empty range.
        const int base = i - 25;
        set(0, ValidateRangeMax(ctx, static_cast<double>(table[base].RangeMax) * factor[base], i));
        copyFromBase(base);
    } else if (i >= 39 && i <= 46) {
        set(0, 10000);
        var.Divisor = 3;
        var.AuxChannel = false;
    } else if (i == 47 || i == 48) {
        SetExternalInputRange(ctx, i);
    } else if (i >= 51 && i <= 62) {
        // Same scheme with an offset of 49 and a further factor of 5: 1200 * 2 * 5 = 12000.
        const int base = i - 49;
        set(0, ValidateRangeMax(ctx, static_cast<double>(table[base].RangeMax) * factor[base] * 5, i));
        copyFromBase(base);
    } else if (i == 63) {
        set(0, 2500 * p10);
    } else {
        set(ValidateRangeMin(ctx, min, i), ValidateRangeMax(ctx, max, i) * 1.2);
    }
}

} // namespace

void SetDefaultRanges(AppContext& ctx) {
    UnitVariables& uv = VariablesOf(ctx);
    // Places without a row below keep 0..5000.
    uv.DefaultRangeMin.fill(0);
    uv.DefaultRangeMax.fill(5000);
    struct Row {
        int index;
        float min;
        float max;
    };
    static constexpr Row rows[] = {
        {0, 0, 2500},     {1, 0, 100},         {3, 0, 20000},   {8, 0, 10000},     {14, 0, 2000},
        {15, 500, 1200},  {16, -25000, 25000}, {17, -200, 700}, {18, -200, 20000}, {19, -100, 2000},
        {20, -100, 2000}, {21, 0, 1000},       {22, -200, 700}, {23, 0, 1000},     {24, 0, 1000},
        {25, 0, 100},     {26, 0, 100},        {28, 0, 20000},  {63, 0, 20000},
    };
    for (const Row& row : rows) {
        uv.DefaultRangeMin[row.index] = row.min;
        uv.DefaultRangeMax[row.index] = row.max;
    }
}

// A minimum outside -25000..0 is replaced by the default of its place, not clamped. Stand-alone
// units get 0 without a note.
float ValidateRangeMin(AppContext& ctx, double value, int index) {
    if (IsStandaloneType(UnitTypeCode(ctx)))
        return 0;
    const UnitVariables& uv = VariablesOf(ctx);
    const float result =
        (value >= -25000 && value <= 0) ? static_cast<float>(value) : uv.DefaultRangeMin[index];
    NoteUnsetRange(ctx, value, index);
    return result;
}

// A maximum outside 0..25000 is likewise replaced, not clamped: 30000 at place 3 becomes 20000,
// the default there. Stand-alone units keep their value.
float ValidateRangeMax(AppContext& ctx, double value, int index) {
    const UnitVariables& uv = VariablesOf(ctx);
    float result = static_cast<float>(value);
    // Values in % are not limited.
    if (uv.MeasuredVariableTable[index].Unit != 1 && !IsStandaloneType(UnitTypeCode(ctx)))
        result = (value >= 0 && value <= 25000) ? static_cast<float>(value) : uv.DefaultRangeMax[index];
    NoteUnsetRange(ctx, value, index);
    return result;
}

void SetBlockRanges(AppContext& ctx) {
    UnitVariables& uv = VariablesOf(ctx);
    const int t = UnitTypeCode(ctx);
    uv.UnsetRangeVariables.clear();

    // Conversion factors of the gases 0..15 into mg/m3; a failed read leaves the rest at 0.
    std::array<double, FactorCount> factor{};
    if (uv.CentralChannelsSeen) {
        const int firstCell = ((t >= 27 && t <= 30) || IsStandaloneType(t)) ? 384 : 533;
        for (int f = 0; f < FactorCount; ++f) {
            const CellRead cell = ReadCell(ctx, firstCell + f);
            if (!cell.ok)
                break;
            // Low byte first, in thousandths: bytes 226 and 4 make 1250, a factor of 1.25.
            factor[f] = static_cast<float>((cell.d[0] + 256 * cell.d[1]) / 1000.0);
        }
    }

    // The stand-alone analysers keep the ranges as discovery read them.
    if (!IsStandaloneType(t)) {
        // Ascending order is required: places 6, 27 to 38 and 51 to 62 build on the finished
        // maxima of lower places.
        for (int i = 0; i < VariableTable::VariableCount; ++i) {
            // An infrared module's variable keeps the range computed from the module's own cells.
            if (uv.MeasuredVariableTable[i].Providers.contains(QLatin1String("VyrnIR")))
                continue;
            ApplyRangeRule(ctx, i, factor);
        }
    }

    if (ctx.get<CoreState>().ServiceMode && !uv.UnsetRangeNotes.isEmpty()) {
        // Only service mode frames the notes with the heading and closing text; otherwise they
        // stay as collected.
        uv.UnsetRangeNotes = ctx.text(QStringLiteral("TxtBlk_001")) + QStringLiteral("\n\n") +
                             uv.UnsetRangeNotes + u'\n' + ctx.text(QStringLiteral("TxtBlk_002"));
    }
}

} // namespace tervo
