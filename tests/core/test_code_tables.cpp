/*
 * Checks the lookups that turn numeric device codes into names, units, ranges and scale steps, and
 * the fuel table built from the language texts. Most tests walk a local table of inputs and
 * expected results with non-fatal checks, so one wrong row does not hide the others. Functions
 * that take a context read the edition key, dictionary texts or report names from it, so a test
 * fills these before it calls them. BuildFuelTable works the same way, but stores its rows in the
 * TablesState of that context, and the fuel tests read them back from there.
 */
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/FuelTable.h"
#include "core/GasTables.h"
#include "core/Lang.h"
#include "core/TablesState.h"
#include "core/Ui.h"
#include "core/UnitTypeNames.h"
#include "core/VariableNames.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>

using namespace tervo;

namespace {

class CodeTablesUnitTypeNameTest : public ::testing::Test {
protected:
    // Runs on a fresh fixture object for each test, so an edition or text changed in one test
    // cannot reach the next. The dictionary holds only the keys these tests look up.
    void SetUp() override {
        ctx.get<CoreState>().EditionKey = "tervo";
        ctx.dict().insert("Txt_Birna", "Birna central unit");
        ctx.dict().insert("Txt_Kolva", "Kolva central unit");
        // Gives the keys frm_flashMMC_029 to frm_flashMMC_036, each with its own number in the
        // text, so an expected "report 35" also proves which key was read.
        for (int k = 29; k <= 36; ++k) {
            ctx.dict().insert(QString("frm_flashMMC_0%1").arg(k), QString("report %1").arg(k));
        }
    }
    AppContext ctx;
};

} // namespace

// The sub-code chooses the gas suffix for the infrared types: type 18 with sub-code 5 gives "CO2",
// while 0 and 255 both give "---". A version is added after a comma when the flag is set, but type
// 255 stays a bare "---" even then. Several rows sit at an edge of a range of types: 127 has a
// name and 128 has none, 239 is still a central unit and 240 is not.
TEST_F(CodeTablesUnitTypeNameTest, NamesByTypeGasAndVersion) {
    const struct {
        int type, sub;
        const char* version;
        bool withVersion;
        const char* name;
    } cases[] = {
        {18, 5, "2.14", true, "VyrnIR II CO2, 2.14"},
        {21, 0, "", false, "VyrnIR II-P ---"},
        {22, 255, "", false, "VyrnIR II-P ---"},
        {19, 35, "", false, "VyrnIR II"}, // no suffix for a sub-code outside the suffix table
        {16, 51, "", false, "VyrnIR Old SiH2Cl2"},
        {17, 34, "", false, "VyrnIR CHF3"},
        {32, 5, "1.0", true, "VyrnElch, 1.0"}, // only infrared modules get a gas suffix
        {255, 5, "1.0", true, "---"},
        {224, 0, "", false, "KoLva III"},
        {239, 0, "16.4.0", true, "KoLva III, 16.4.0"},
        {240, 0, "", false, "Unknow No: 240"},
        {241, 0, "", false, "Unknow No: 241"},
        {25, 0, "", false, "Unknow No: 25"},
        {152, 0, "", false, "Unknow No: 152"},
        {40, 0, "", false, "Drupa"},
        {47, 0, "", false, "FOLKA_Vorido"},
        {63, 0, "", false, "VyrnTemp"},
        {64, 0, "", false, "VyrnPress"},
        {95, 0, "", false, "VyrnFlow"},
        {104, 0, "", false, "VyrnUI"},
        {127, 0, "", false, "VyrnMulti"},
        {128, 0, "", false, "Unknow No: 128"},
        {23, 5, "", false, "Unknow No: 23"},
    };
    for (const auto& c : cases) {
        // The message names type and sub-code, because several rows share the same expected text.
        EXPECT_EQ(UnitTypeName(ctx, c.type, c.sub, c.version, c.withVersion), c.name)
            << c.type << "/" << c.sub;
    }
}

// Four editions have a name of their own; "tervo" and an empty key both give the standard "KoLva
// III". Codes 224 and 239 must follow the edition alike.
TEST_F(CodeTablesUnitTypeNameTest, CentralUnitsAreNamedByEdition) {
    const struct {
        const char* edition;
        const char* name;
    } cases[] = {{"birna", "Birna central unit"}, {"lantrice", "Lantrice WGX"},
                 {"mireton", "MiretonM"},         {"padrel", "PaDrel"},
                 {"tervo", "KoLva III"},          {"", "KoLva III"}};
    for (const auto& c : cases) {
        // The edition changes on the same context between calls, so a name remembered from an
        // earlier call would fail the next row.
        ctx.get<CoreState>().EditionKey = c.edition;
        EXPECT_EQ(UnitTypeName(ctx, 224, 0, "", false), c.name) << c.edition;
        EXPECT_EQ(UnitTypeName(ctx, 239, 0, "", false), c.name) << c.edition;
    }
    // The loop leaves the key empty, so it is set again here. With the flag set, the standard
    // edition takes the text of Txt_Kolva from the dictionary, not the fixed "KoLva III".
    ctx.get<CoreState>().EditionKey = "tervo";
    EXPECT_EQ(CentralUnitFamilyName(ctx, true), "Kolva central unit");
    ctx.get<CoreState>().EditionKey = "padrel";
    EXPECT_EQ(CentralUnitFamilyName(ctx, true), "PaDrel"); // the flag counts in the standard edition only
}

// The key number is the type plus 29: type 0 reads text 029 and type 6 reads 035. Type 7 would
// reach 036 by the same sum, but -1 gives 036 too, which makes that text the answer for a type
// outside the list.
TEST_F(CodeTablesUnitTypeNameTest, CardReportTypes) {
    EXPECT_EQ(CardReportTypeName(ctx, 0), "report 29");
    EXPECT_EQ(CardReportTypeName(ctx, 6), "report 35");
    EXPECT_EQ(CardReportTypeName(ctx, 7), "report 36");
    EXPECT_EQ(CardReportTypeName(ctx, -1), "report 36");
}

TEST(CodeTablesGasTest, GasAndChannelNames) {
    const struct {
        // The lookups share one signature, so each row carries the function to call and a single
        // loop serves them all.
        QString (*lookup)(int);
        int code;
        const char* name;
    } cases[] = {
        {IrGasName, 4, "CO"},
        {IrGasName, 35, "C3H6O"},
        {IrGasName, 54, "BF3 Fig."},
        {IrGasName, 255, "---"},
        {IrGasName, 36, "???"},
        {IrGasName, 9, "???"},
        {ElectrochemicalGasName, 9, "CO"},
        {ElectrochemicalGasName, 32, "N2O IR"},
        {ElectrochemicalGasName, 19, "APress"},
        {ElectrochemicalGasName, 53, "C4F8"},
        {ElectrochemicalGasName, 4, "???"},
        {ElectrochemicalGasName, 255, "---"},
        {ChannelCodeName, 2, "O2"},
        {ChannelCodeName, 23, "T3"},
        {ChannelCodeName, 27, "T4"},
        {ChannelCodeName, 35, "U/I1"},
        {ChannelCodeName, 38, "U/I4"},
        {ChannelCodeName, 42, "U/I8"},
        {ChannelCodeName, 44, "TCD"},
        {ChannelCodeName, 54, "BF3Fig"},
        {ChannelCodeName, 0, "???"},
        {ChannelCodeName, 55, "???"},
        {ChannelCodeName, 255, "---"},
        {TemperatureChannelName, 20, "Tamb"},
        {TemperatureChannelName, 129, "Tcomp"},
        {TemperatureChannelName, 22, "---"},
        {TemperatureChannelName, 255, "---"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.lookup(c.code), QString::fromUtf8(c.name)) << c.code;
    }
}

// Unit 11 depends on the unit type: it is "mV" for 29, 48 and 224, but "---" for 28, 30, 40, 43
// and 47. Unit 15 is a single blank, not an empty text, and codes without a unit, such as 20 and
// -1, give "?".
TEST(CodeTablesGasTest, PhysicalUnitsByUnitType) {
    const struct {
        int unit, type;
        const char* text;
    } cases[] = {
        {11, 224, "mV"},   {11, 43, "---"}, {11, 28, "---"}, {11, 30, "---"}, {11, 29, "mV"},
        {11, 40, "---"},   {11, 47, "---"}, {11, 48, "mV"},  {2, 224, "°C"},  {15, 224, " "},
        {19, 224, "kg/h"}, {20, 224, "?"},  {-1, 224, "?"},
    };
    for (const auto& c : cases) {
        // The degree sign takes two bytes in UTF-8, so the expected text has to be decoded as
        // UTF-8 to match.
        EXPECT_EQ(PhysicalUnitName(c.unit, c.type), QString::fromUtf8(c.text))
            << c.unit << " type " << c.type;
    }
}

// IrRangeIndex gives the place of a range code in a list that depends on the type. Code 586 is at
// 12 for type 41 but missing for type 17, so the codes after it move by one: 800 is at 13 for type
// 41 and at 12 for type 17. Codes before it, such as 400 at 11, do not move. 255 means the code is
// not in the list.
TEST(CodeTablesGasTest, InfraredRanges) {
    EXPECT_EQ(IrRangeName(586), "15%");
    EXPECT_EQ(IrRangeName(100), "2.5%");
    EXPECT_EQ(IrRangeName(600), "???");
    const struct {
        int code, type, position;
    } cases[] = {
        {586, 41, 12}, {586, 17, 255}, {800, 41, 13},  {800, 17, 12},  {1, 17, 1},     {1, 40, 1},
        {400, 47, 11}, {400, 224, 11}, {4000, 47, 16}, {4000, 18, 15}, {600, 41, 255}, {0, 17, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IrRangeIndex(c.code, c.type), c.position) << c.code << " type " << c.type;
    }
}

// The unit can depend on all three inputs: variable 3 gives 0 without decimals and 1 with one
// decimal for type 224, but 2 for type 41.
TEST(CodeTablesGasTest, DefaultUnitsByVariableDecimalsAndType) {
    // An empty optional means there is no default unit. It has to stay distinct from 0, which is a
    // real unit code, as for variable 3 without decimals on type 224.
    const std::optional<int> none;
    const struct {
        int index, dec, type;
        std::optional<int> unit;
    } cases[] = {
        {16, 2, 224, 6}, {16, 1, 224, 7},    {16, 2, 41, none},  {19, 0, 28, 11},    {19, 0, 224, 2},
        {20, 0, 27, 11}, {3, 0, 41, 2},      {3, 0, 224, 0},     {3, 1, 224, 1},     {1, 0, 41, none},
        {4, 0, 44, 6},   {4, 0, 30, 0},      {0, 3, 17, 1},      {13, 0, 224, none}, {14, 0, 224, 17},
        {27, 0, 224, 4}, {28, 2, 29, 16},    {51, 1, 224, 16},   {39, 0, 224, 0},    {40, 2, 224, 1},
        {62, 0, 224, 4}, {63, 0, 224, none}, {64, 0, 224, none}, {-1, 0, 224, none}, {12, 0, 40, none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultUnitCode(c.index, c.dec, c.type), c.unit)
            << "variable " << c.index << " dec " << c.dec << " type " << c.type;
    }
}

// For types 40 and 47 the step is one divided by the scale: 10 gives 0.1 and 10000 gives 0.0001.
// For type 224 the scale is a power of ten: 1 gives 10 and 4 gives 10000, while 10 is outside that
// range and gives 1.
TEST(CodeTablesGasTest, ScaleSteps) {
    EXPECT_DOUBLE_EQ(ScaleStep(10, 40), 0.1);
    EXPECT_DOUBLE_EQ(ScaleStep(10000, 47), 0.0001);
    EXPECT_DOUBLE_EQ(ScaleStep(1, 40), 1);
    EXPECT_DOUBLE_EQ(ScaleStep(1, 224), 10);
    EXPECT_DOUBLE_EQ(ScaleStep(4, 224), 10000);
    EXPECT_DOUBLE_EQ(ScaleStep(10, 224), 1);
}

// Variables 19 and 20 are voltages on types 28 and 29, temperatures on 224 and unused on 30. Slot
// code 43 renames variable 13 from "N2O" to "VOC" on types 224 and 41, but types 29 and 30 keep
// "N2O" in spite of it.
TEST(CodeTablesVariableNameTest, NamesByUnitType) {
    const struct {
        int index, type, vocSlot;
        const char* name;
    } cases[] = {
        {19, 28, 255, "U1"},           {20, 29, 255, "U2"},   {19, 30, 255, "---"},   {20, 30, 255, "---"},
        {19, 224, 255, "T3"},          {20, 224, 255, "T4"},  {13, 224, 43, "VOC"},   {13, 224, 255, "N2O"},
        {13, 29, 43, "N2O"},           {13, 30, 43, "N2O"},   {13, 41, 43, "VOC"},    {0, 28, 255, "O2"},
        {63, 224, 255, "PressMedium"}, {26, 224, 255, "---"}, {255, 224, 255, "---"}, {64, 224, 255, "???"},
        {-1, 28, 255, "???"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VariableNameByType(c.index, c.type, c.vocSlot), c.name) << c.index << " type " << c.type;
    }
}

TEST(CodeTablesVariableNameTest, NamesByChannelsAndInReports) {
    AppContext ctx;
    // These names differ from the report's names set below, so a lookup that reads the wrong
    // source fails.
    const std::array<QString, 3> unitXyz{"NH3", "HCl", "Cl2"};
    ctx.get<TablesState>().ReportXyzNames = {"SO2", "NO", "CO"};
    // Indexes 9 to 11 are the X, Y and Z names themselves; 34 to 36 add "mg" and 58 to 60 add
    // "rel" to the same three. VariableNameByChannels takes them from its argument and
    // ReportVariableName from the context. Indexes 47 and 48 have a name in reports only.
    const struct {
        int index;
        const char* byChannels;
        const char* inReport;
    } cases[] = {
        {9, "NH3", "SO2"},       {10, "HCl", "NO"},        {11, "Cl2", "CO"},
        {12, "???", "???"},      {13, "???", "???"},       {26, "Hum", "Hum"},
        {34, "NH3mg", "SO2mg"},  {35, "HClmg", "NOmg"},    {36, "Cl2mg", "COmg"},
        {37, "???", "???"},      {39, "UI0", "UI0"},       {40, "UI1", "UI1"},
        {46, "UI7", "UI7"},      {47, "???", "Ext1"},      {48, "???", "Ext2"},
        {50, "???", "???"},      {51, "CH4rel", "CH4rel"}, {58, "NH3rel", "SO2rel"},
        {60, "Cl2rel", "COrel"}, {62, "???", "???"},       {63, "PressMedium", "PressMedium"},
        {8, "H2S", "H2S"},       {19, "T3", "T3"},         {255, "---", "---"},
        {64, "???", "???"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VariableNameByChannels(c.index, unitXyz), c.byChannels) << c.index;
        EXPECT_EQ(ReportVariableName(ctx, c.index), c.inReport) << c.index;
    }
    // Before any report is read its X, Y and Z names are empty.
    AppContext fresh;
    EXPECT_EQ(ReportVariableName(fresh, 34), "mg");
}

// What the fuel table is for: the fuel dialog offers the standard fuels by the names of the shipped
// language, and a fuel chosen by its name brings the parameters of its kind of fuel: gases per m3,
// liquid and solid fuels per kg, solid fuels referred to 11 % O2 and the others to 3 %.
TEST(CodeTablesFuelTest, EachShippedNameFindsAFuelOfItsKind) {
    AppContext ctx;
    ctx.ui().setScripted(true);
    // The language has to be loaded before the table is built, because BuildFuelTable copies the
    // names out of the dictionary at that moment.
    ctx.get<clsLang>().LanguageLoad(ctx);
    BuildFuelTable(ctx);
    const std::vector<FuelTableRow>& table = ctx.get<TablesState>().FuelTable;
    ASSERT_EQ(table.size(), 22u);

    QSet<QString> names;
    for (const FuelTableRow& fuel : table) {
        EXPECT_FALSE(fuel.Name.isEmpty());
        names.insert(fuel.Name);
        // The kind of fuel is told from its English name, and the match is case-sensitive. A fuel
        // that is neither gas nor solid counts as liquid, so it is expected per kg and at 3 % O2.
        const bool gas = fuel.Name.contains(QLatin1String("gas")) || fuel.Name.startsWith(QLatin1String("Propane")) ||
                         fuel.Name.startsWith(QLatin1String("Butane"));
        const bool solid = fuel.Name.contains(QLatin1String("coal")) || fuel.Name == QLatin1String("Anthracite") ||
                           fuel.Name == QLatin1String("Wood");
        EXPECT_EQ(fuel.Basis, gas ? "m3" : "kg") << fuel.Name.toStdString();
        EXPECT_EQ(fuel.O2ref, solid ? 11 : 3) << fuel.Name.toStdString();
    }
    // A set keeps equal names once, so it reaches 22 only if all the names differ.
    EXPECT_EQ(names.size(), 22) << "the dialog lists no two fuels alike";

    const auto byName = [&table](const char* name) {
        const auto it = std::find_if(table.begin(), table.end(),
                                     [name](const FuelTableRow& f) { return f.Name == QLatin1String(name); });
        // An unknown name gives a default row instead of reading past the end, so the value checks
        // below fail in the usual way.
        return it == table.end() ? FuelTableRow{} : *it;
    };
    // Two fuels every user knows, with the largest CO2 of their dry flue gas and their heating value.
    const FuelTableRow gas = byName("Natural gas");
    EXPECT_EQ(gas.CO2max, 11.7);
    EXPECT_EQ(gas.HV, 35.9);
    const FuelTableRow oil = byName("Light fuel oil");
    EXPECT_EQ(oil.CO2max, 15.4);
    EXPECT_EQ(oil.HV, 42.7);
}

TEST(CodeTablesFuelTest, RebuildFollowsTheLanguage) {
    AppContext ctx;
    ctx.dict().insert("Txt_Fuel_002", "Natural gas");
    BuildFuelTable(ctx);
    // Drops the first text, so the old name could only come back from rows left over from the
    // first build.
    ctx.dict().clear();
    ctx.dict().insert("Txt_Fuel_002", "Gaz ziemny");
    BuildFuelTable(ctx);
    const std::vector<FuelTableRow>& table = ctx.get<TablesState>().FuelTable;
    // A second build replaces the rows; adding to them would give 44.
    ASSERT_EQ(table.size(), 22u);
    // Text numbers start at 1 and rows at 0, so Txt_Fuel_002 is row 1. Row 0 has no text in this
    // dictionary and gets an empty name.
    EXPECT_EQ(table.at(1).Name, "Gaz ziemny");
    EXPECT_EQ(table.at(0).Name, "");
}
