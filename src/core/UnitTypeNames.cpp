/*
 * Turns numeric codes into names to display: a unit's type, the central units' family and a
 * memory-card report's type. UnitTypeName takes the family name for types 224 to 239 and searches
 * a range table for the others, then appends the gas of an infrared module and, on request, the
 * version. The tables are constant; the edition key and the dictionary texts come from the
 * context.
 */
#include "UnitTypeNames.h"

#include "AppContext.h"
#include "CoreState.h"
#include "UnitKinds.h"

namespace tervo {

namespace {

// Both bounds are inclusive. The ranges in the table do not overlap, so the order of its rows does
// not affect the result; a new row must keep that.
struct TypeRange {
    int first;
    int last;
    const char* name;
};

// Names by type code; central units 224 ... 239 take the edition's family name, codes not listed
// are "Unknow No: " + code.
constexpr TypeRange UnitTypeTable[] = {
    {16, 16, "VyrnIR Old"},   {17, 17, "VyrnIR"},      {18, 20, "VyrnIR II"}, {21, 22, "VyrnIR II-P"},
    {32, 39, "VyrnElch"},     {40, 40, "Drupa"},       {41, 41, "FOLKA_IR"},  {42, 42, "FOLKA_Elch"},
    {43, 43, "FOLKA_O2Elch"}, {44, 44, "FOLKA_TCD"},   {45, 45, "FOLKA_VOC"}, {46, 46, "FOLKA_O2MOX"},
    {47, 47, "FOLKA_Vorido"}, {48, 63, "VyrnTemp"},    {64, 79, "VyrnPress"}, {80, 95, "VyrnFlow"},
    {104, 111, "VyrnUI"},     {112, 127, "VyrnMulti"}, {255, 255, "---"},
};

// The suffix carries its own leading blank because it is appended directly to the type name.
struct GasSuffix {
    int subCode;
    const char* suffix;
};

// Gas suffix of the infrared module types 16 ... 22 by their sub-code; other sub-codes add nothing.
constexpr GasSuffix IrGasSuffixTable[] = {
    {0, " ---"},  {255, " ---"}, {4, " CO"},    {5, " CO2"},   {6, " CH4"},      {7, " NO"},
    {8, " SO2"},  {32, " N2O"},  {33, " NO2"},  {34, " CHF3"}, {45, " HCHO"},    {46, " SF6"},
    {47, " CF4"}, {48, " BF3"},  {49, " BCl3"}, {50, " SiH4"}, {51, " SiH2Cl2"},
};

struct EditionName {
    const char* editionKey;
    const char* name; // nullptr: the dictionary text of "Txt_Birna"
};

constexpr EditionName CentralUnitNameTable[] = {
    {"birna", nullptr},
    {"lantrice", "Lantrice WGX"},
    {"mireton", "MiretonM"},
    {"padrel", "PaDrel"},
};

} // namespace

// The flag matters only for an edition key not in the table, compared exactly: it chooses between
// the dictionary text and the fixed "KoLva III".
QString CentralUnitFamilyName(AppContext& ctx, bool fromDictionary) {
    const QString& edition = ctx.get<CoreState>().EditionKey;
    for (const EditionName& e : CentralUnitNameTable) {
        if (edition == QLatin1String(e.editionKey)) {
            return e.name ? QString::fromLatin1(e.name) : ctx.text(QStringLiteral("Txt_Birna"));
        }
    }
    return fromDictionary ? ctx.text(QStringLiteral("Txt_Kolva")) : QStringLiteral("KoLva III");
}

// Type 18 with sub-code 5 and version "1.2" gives "VyrnIR II CO2, 1.2" when the version is asked
// for.
QString UnitTypeName(AppContext& ctx, int typeCode, int subCode, const QString& versionText,
                     bool withVersion) {
    QString name;
    if (IsServicedCentralUnit(typeCode)) {
        name = CentralUnitFamilyName(ctx, false);
    } else {
        // Set before the search, so a code in a gap of the table keeps it: 100 gives "Unknow No:
        // 100".
        name = QStringLiteral("Unknow No: ") + QString::number(typeCode);
        for (const TypeRange& r : UnitTypeTable) {
            if (typeCode >= r.first && typeCode <= r.last) {
                name = QString::fromLatin1(r.name);
                break;
            }
        }
    }
    if (IsInfraredModule(typeCode)) {
        for (const GasSuffix& g : IrGasSuffixTable) {
            if (g.subCode == subCode) {
                name += QLatin1String(g.suffix);
                break;
            }
        }
    }
    // Type 255 means no unit answered, so its "---" never gets a version.
    if (typeCode != 255 && withVersion) {
        name += QStringLiteral(", ") + versionText;
    }
    return name;
}

QString CardReportTypeName(AppContext& ctx, int reportType) {
    // Report types 0 ... 6, then the text for any other type.
    static constexpr const char* CardReportTypeKeys[] = {
        "frm_flashMMC_029", "frm_flashMMC_030", "frm_flashMMC_031", "frm_flashMMC_032",
        "frm_flashMMC_033", "frm_flashMMC_034", "frm_flashMMC_035", "frm_flashMMC_036",
    };
    // Any type outside 0 to 6, negative ones included, uses the last key: both -1 and 9 give index
    // 7.
    const int index = (reportType >= 0 && reportType <= 6) ? reportType : 7;
    return ctx.text(QLatin1String(CardReportTypeKeys[index]));
}

} // namespace tervo
