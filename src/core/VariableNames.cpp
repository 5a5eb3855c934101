#include "VariableNames.h"

#include "AppContext.h"
#include "TablesState.h"
#include "UnitKinds.h"

namespace tervo {

namespace {

// The base list, index 0 ... 63.
constexpr const char* VariableNameTable[64] = {
    "O2",       "CO2",    "CH4",   "CO",     "NO",     "NO2",    "NOx",      "SO2",         // 0 ... 7
    "H2S",      "H2",     "NH3",   "Cl2",    "HCl",    "N2O",    "PumpFlow", "PressAbs",    // 8 ... 15
    "PressDif", "Tamb",   "Tgas",  "T3",     "T4",     "SL",     "Tint",     "ETA",         // 16 ... 23
    "Lambda",   "Flow",   "---",   "CH4mg",  "COmg",   "NOmg",   "NO2mg",    "NOxmg",       // 24 ... 31
    "SO2mg",    "H2Smg",  "H2mg",  "NH3mg",  "Cl2mg",  "HClmg",  "N2Omg",    "CH4u",        // 32 ... 39
    "COu",      "NOu",    "NO2u",  "NOxu",   "SO2u",   "H2Su",   "H2u",      "NH3u",        // 40 ... 47
    "Cl2u",     "HClu",   "N2Ou",  "CH4rel", "COrel",  "NOrel",  "NO2rel",   "NOxrel",      // 48 ... 55
    "SO2rel",   "H2Srel", "H2rel", "NH3rel", "Cl2rel", "HClrel", "N2Orel",   "PressMedium", // 56 ... 63
};

// Rows where VariableNameByType differs from the base list for the types 28 and 29 and for type 30.
// (For other types only variable 13 differs: "VOC" while the VOC sensor is present.)
struct TypeDifference {
    int index;
    const char* types28and29;
    const char* type30;
};

constexpr TypeDifference VariableNameByTypeDifferences[] = {
    {13, "N2O", "N2O"},
    {19, "U1", "---"},
    {20, "U2", "---"},
};

// A name of the channel and report lookups: the base name, a fixed text, an X/Y/Z gas name (index
// first - row start) followed by a suffix, or a numbered name (prefix + index - row start).
struct NameRule {
    enum Kind { Fixed, Xyz, Numbered } kind;
    const char* text; // the fixed text, the suffix or the prefix
};

constexpr NameRule T(const char* text) {
    return {NameRule::Fixed, text};
}
constexpr NameRule X(const char* suffix) {
    return {NameRule::Xyz, suffix};
}
constexpr NameRule Numbered(const char* prefix) {
    return {NameRule::Numbered, prefix};
}

struct ChannelDifference {
    int first;
    int last;
    NameRule channels; // VariableNameByChannels
    NameRule report;   // ReportVariableName
};

// Rows where the channel and report lookups differ from the base list.
constexpr ChannelDifference ChannelNameDifferences[] = {
    {9, 11, X(""), X("")},         {12, 13, T("???"), T("???")},  {26, 26, T("Hum"), T("Hum")},
    {34, 36, X("mg"), X("mg")},    {37, 38, T("???"), T("???")},  {39, 46, Numbered("UI"), Numbered("UI")},
    {47, 47, T("???"), T("Ext1")}, {48, 48, T("???"), T("Ext2")}, {49, 50, T("???"), T("???")},
    {58, 60, X("rel"), X("rel")},  {61, 62, T("???"), T("???")},
};

// "---" for 255, "???" for any other index outside 0 ... 63, else empty.
QString OutOfRangeName(int index) {
    if (index == 255) {
        return QStringLiteral("---");
    }
    if (index < 0 || index > 63) {
        return QStringLiteral("???");
    }
    return {};
}

QString ByChannelsOrReport(int index, const std::array<QString, 3>& xyz, bool report) {
    const QString out = OutOfRangeName(index);
    if (!out.isEmpty()) {
        return out;
    }
    for (const ChannelDifference& row : ChannelNameDifferences) {
        if (index < row.first || index > row.last) {
            continue;
        }
        const NameRule& rule = report ? row.report : row.channels;
        const int offset = index - row.first;
        switch (rule.kind) {
        case NameRule::Fixed:
            return QString::fromLatin1(rule.text);
        case NameRule::Xyz:
            return xyz.at(offset) + QLatin1String(rule.text);
        case NameRule::Numbered:
            return QLatin1String(rule.text) + QString::number(offset);
        }
    }
    return QString::fromLatin1(VariableNameTable[index]);
}

} // namespace

QString VariableNameByType(int index, int deviceTypeCode, int vocSlotTypeCode) {
    const QString out = OutOfRangeName(index);
    if (!out.isEmpty()) {
        return out;
    }
    if (IsSmallCentralUnit(deviceTypeCode)) {
        for (const TypeDifference& row : VariableNameByTypeDifferences) {
            if (row.index == index) {
                return QString::fromLatin1(deviceTypeCode == UnitTypes::Halvorne ? row.type30
                                                                                 : row.types28and29);
            }
        }
    } else if (index == 13 && vocSlotTypeCode == 43) {
        return QStringLiteral("VOC");
    }
    return QString::fromLatin1(VariableNameTable[index]);
}

QString VariableNameByChannels(int index, const std::array<QString, 3>& XyzGasNames) {
    return ByChannelsOrReport(index, XyzGasNames, false);
}

QString ReportVariableName(AppContext& ctx, int index) {
    return ByChannelsOrReport(index, ctx.get<TablesState>().ReportXyzNames, true);
}

} // namespace tervo
