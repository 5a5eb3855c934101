/*
 * Turns numeric codes into texts, list positions, default units and scale factors by searching
 * small constant tables from the top. The name functions share one search and differ in table and
 * fallback text; the range and unit functions scan tables of their own and pick a column by the
 * family of the device type. Nothing is stored between calls, so they may be called in any order.
 * An unknown code gives a fallback value, not an error.
 */
#include "GasTables.h"

#include "UnitKinds.h"

namespace tervo {

namespace {

// The name is held as UTF-8 bytes, since "°C" and "°F" go beyond ASCII; Lookup decodes it as such.
struct CodeName {
    int code;
    const char* name;
};

// Finds the code in a table, or gives the text for codes the table does not hold.
template <std::size_t N> QString Lookup(const CodeName (&table)[N], int code, const char* otherwise) {
    // The first match wins, so a code entered twice would show only its first name. The size comes
    // from the array itself, and a table can grow without a count to update.
    for (const CodeName& e : table) {
        if (e.code == code) {
            return QString::fromUtf8(e.name);
        }
    }
    return QString::fromUtf8(otherwise);
}


// The same number can read differently in each table, so they can't be merged: 44 is "H2" here and
// "TCD" in ChannelCodeTable, and 32 is "N2O" here but "N2O IR" in the electrochemical table.
constexpr CodeName IrGasTable[] = {
    {4, "CO"},   {5, "CO2"},   {6, "CH4"},       {7, "NO"},    {8, "SO2"},   {32, "N2O"},
    {33, "NO2"}, {34, "CHF3"}, {35, "C3H6O"},    {43, "VOC"},  {44, "H2"},   {45, "HCHO"},
    {46, "SF6"}, {47, "CF4"},  {48, "BF3"},      {49, "BCl3"}, {50, "SiH4"}, {51, "SiH2Cl2"},
    {52, "He"},  {53, "C4F8"}, {54, "BF3 Fig."}, {255, "---"},
};

constexpr CodeName ElectrochemicalGasTable[] = {
    {9, "CO"},      {10, "NO"},       {11, "NO2"},    {12, "SO2"},    {13, "H2S"},
    {14, "H2"},     {15, "NH3"},      {16, "Cl2"},    {17, "HCl"},    {18, "DiffPress"},
    {19, "APress"}, {31, "PumpFlow"}, {32, "N2O IR"}, {33, "NO2 IR"}, {34, "CHF3 IR"},
    {45, "HCHO"},   {46, "SF6"},      {47, "CF4"},    {48, "BF3"},    {49, "BCl3"},
    {50, "SiH4"},   {51, "SiH2Cl2"},  {52, "He"},     {53, "C4F8"},   {255, "---"},
};

// Codes 35 ... 42 ("U/I1" ... "U/I8") follow a rule and are not listed.
constexpr CodeName ChannelCodeTable[] = {
    {1, "O2"},        {2, "O2"},    {3, "O2"},    {4, "CO"},      {5, "CO2"},   {6, "CH4"},
    {7, "NO"},        {8, "SO2"},   {9, "CO"},    {10, "NO"},     {11, "NO2"},  {12, "SO2"},
    {13, "H2S"},      {14, "H2"},   {15, "NH3"},  {16, "Cl2"},    {17, "HCl"},  {18, "DiffPress"},
    {19, "APress"},   {20, "Tamb"}, {21, "Tgas"}, {22, "T3"},     {23, "T3"},   {24, "T3"},
    {25, "T4"},       {26, "T4"},   {27, "T4"},   {28, "Flow"},   {29, "Hum"},  {30, "Tint"},
    {31, "PumpFlow"}, {32, "N2O"},  {33, "NO2"},  {34, "CHF3"},   {43, "VOC"},  {44, "TCD"},
    {45, "HCHO"},     {46, "SF6"},  {47, "CF4"},  {48, "BF3"},    {49, "BCl3"}, {50, "SiH4"},
    {51, "SiH2Cl2"},  {52, "He"},   {53, "C4F8"}, {54, "BF3Fig"}, {255, "---"},
};

// Not a plain subset of ChannelCodeTable: 22 and 23 are "T3" there but unknown here, while 129 is
// known only here.
constexpr CodeName TemperatureChannelTable[] = {
    {20, "Tamb"}, {21, "Tgas"}, {24, "T3"}, {25, "T4"}, {30, "Tint"}, {129, "Tcomp"},
};

// Code 15 is a known unit whose text is one blank, which differs from the "?" of an unknown code.
constexpr CodeName PhysicalUnitTable[] = {
    {0, "ppm"}, {1, "%"},     {2, "°C"},    {3, "°F"},   {4, "mg/m3"}, {5, "g/GJ"},  {6, "hPa"},
    {7, "Pa"},  {8, "mmH2O"}, {9, "inH2O"}, {10, "m/s"}, {11, "mV"},   {12, "V"},    {13, "mA"},
    {14, "A"},  {15, " "},    {16, "g/m3"}, {17, "l/h"}, {18, "m3/h"}, {19, "kg/h"},
};

// The positions are written out, not counted, so a range put in the middle means renumbering the
// rows after it. The columns part at 15 %: code 800 is position 13 in the first and 12 in the
// second.
struct IrRange {
    int code;
    const char* text;
    int positionStandalone; // types 40 ... 47
    int positionOther;      // every other type; 255 = not offered
};

constexpr IrRange IrRangeTable[] = {
    {1, "250ppm", 1, 1},   {2, "500ppm", 2, 2},   {4, "1000ppm", 3, 3},   {8, "2000ppm", 4, 4},
    {10, "2500ppm", 5, 5}, {20, "5000ppm", 6, 6}, {40, "10000ppm", 7, 7}, {80, "20000ppm", 8, 8},
    {100, "2.5%", 9, 9},   {200, "5%", 10, 10},   {400, "10%", 11, 11},   {586, "15%", 12, 255},
    {800, "20%", 13, 12},  {1000, "25%", 14, 13}, {2000, "50%", 15, 14},  {4000, "100%", 16, 15},
};

// One cell of the default-unit table: no unit, a fixed unit, or one of two units chosen by the
// decimals code.
struct UnitRule {
    enum Kind { None, Fixed, DecZero, DecAboveOne } kind;
    int unit;  // Fixed; DecZero when dec = 0; DecAboveOne when dec > 1
    int other; // DecZero when dec != 0; DecAboveOne when dec <= 1

    // Gives the unit of this cell for a decimals code. Z(0, 1) gives 0 for dec 0 and 1 for
    // anything else; A1(6, 7) gives 6 for dec 2 and 7 for dec 1 or 0.
    std::optional<int> unitFor(int dec) const {
        switch (kind) {
        case Fixed:
            return unit;
        case DecZero:
            return dec == 0 ? unit : other;
        case DecAboveOne:
            return dec > 1 ? unit : other;
        case None:
            break;
        }
        return std::nullopt;
    }
};

constexpr UnitRule U(int unit) {
    return {UnitRule::Fixed, unit, 0};
}
constexpr UnitRule Z(int whenZero, int otherwise) {
    return {UnitRule::DecZero, whenZero, otherwise};
}
constexpr UnitRule A1(int whenAboveOne, int otherwise) {
    return {UnitRule::DecAboveOne, whenAboveOne, otherwise};
}
constexpr UnitRule N{UnitRule::None, 0, 0};

// Both ends of the index span are included. The rows cover 0 ... 62 without gap or overlap; index
// 13 has a row, but its cells hold no unit.
struct DefaultUnitRow {
    int first;
    int last;
    UnitRule types27to30;
    UnitRule types40to47;
    UnitRule otherTypes;
};

// Variable indexes 63 and above have no default unit.
constexpr DefaultUnitRow DefaultUnitTable[] = {
    {0, 0, U(1), U(1), U(1)},        {1, 1, Z(0, 1), N, Z(0, 1)},   {2, 3, Z(0, 1), U(2), Z(0, 1)},
    {4, 4, U(0), U(6), U(0)},        {5, 12, U(0), N, U(0)},        {13, 13, N, N, N},
    {14, 14, U(17), N, U(17)},       {15, 15, U(6), N, U(6)},       {16, 16, A1(6, 7), N, A1(6, 7)},
    {17, 18, U(2), N, U(2)},         {19, 20, U(11), N, U(2)},      {21, 21, U(1), N, U(1)},
    {22, 22, U(2), N, U(2)},         {23, 23, U(1), N, U(1)},       {24, 24, U(15), N, U(15)},
    {25, 25, U(10), N, U(10)},       {26, 26, U(15), N, U(15)},     {27, 28, Z(4, 16), N, Z(4, 16)},
    {29, 38, U(4), N, U(4)},         {39, 40, Z(0, 1), N, Z(0, 1)}, {41, 50, U(0), N, U(0)},
    {51, 51, Z(4, 16), N, Z(4, 16)}, {52, 62, U(4), N, U(4)},
};

} // namespace

QString IrGasName(int code) {
    return Lookup(IrGasTable, code, "???");
}

QString ElectrochemicalGasName(int code) {
    return Lookup(ElectrochemicalGasTable, code, "???");
}

QString ChannelCodeName(int code) {
    // These codes are answered before the table is searched: 35 gives "U/I1" and 42 gives "U/I8".
    if (code >= 35 && code <= 42) {
        return QStringLiteral("U/I") + QString::number(code - 34);
    }
    return Lookup(ChannelCodeTable, code, "???");
}

QString TemperatureChannelName(int code) {
    return Lookup(TemperatureChannelTable, code, "---");
}

QString PhysicalUnitName(int unitCode, int deviceTypeCode) {
    // Must come before the table, which would give "mV" for code 11 on every type.
    if (unitCode == 11 && HidesMillivoltUnit(deviceTypeCode)) {
        return QStringLiteral("---");
    }
    return Lookup(PhysicalUnitTable, unitCode, "?");
}

QString IrRangeName(int rangeCode) {
    for (const IrRange& r : IrRangeTable) {
        if (r.code == rangeCode) {
            return QString::fromLatin1(r.text);
        }
    }
    return QStringLiteral("???");
}

// 255 comes from two places: a code that is not listed, and 586 on a type that is not stand-alone,
// where the table itself holds 255. Test for it before using the result as a position.
int IrRangeIndex(int rangeCode, int deviceTypeCode) {
    for (const IrRange& r : IrRangeTable) {
        if (r.code == rangeCode) {
            return IsStandaloneAnalyser(deviceTypeCode) ? r.positionStandalone : r.positionOther;
        }
    }
    return 255;
}

// Finds the row whose span holds the index, then the column of the device family. Index 19 gives
// 11 (mV) for the first family, no value for stand-alone analysers and 2 (°C) for the rest. An
// empty cell and an index outside the table, negative ones included, both give no value.
std::optional<int> DefaultUnitCode(int variableIndex, int decimals, int deviceTypeCode) {
    for (const DefaultUnitRow& row : DefaultUnitTable) {
        if (variableIndex >= row.first && variableIndex <= row.last) {
            if (IsMiniKolvaOrSmallCentralUnit(deviceTypeCode)) {
                return row.types27to30.unitFor(decimals);
            }
            if (IsStandaloneAnalyser(deviceTypeCode)) {
                return row.types40to47.unitFor(decimals);
            }
            return row.otherTypes.unitFor(decimals);
        }
    }
    return std::nullopt;
}

// The two families read the code in opposite ways. For stand-alone analysers it is the divisor
// itself, so 100 gives 0.01; for the others it is a power of ten, so 2 gives 100. A code of the
// wrong family falls to 1: 10 on another type, or 2 on a stand-alone analyser.
double ScaleStep(int code, int deviceTypeCode) {
    if (IsStandaloneAnalyser(deviceTypeCode)) {
        switch (code) {
        case 10:
            return 0.1;
        case 100:
            return 0.01;
        case 1000:
            return 0.001;
        case 10000:
            return 0.0001;
        default:
            return 1;
        }
    }
    // Only exponents 1 ... 4 count; 5 gives 1, not 100000.
    switch (code) {
    case 1:
        return 10;
    case 2:
        return 100;
    case 3:
        return 1000;
    case 4:
        return 10000;
    default:
        return 1;
    }
}

} // namespace tervo
