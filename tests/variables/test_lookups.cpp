// Lookups on the measured-variable table that need no unit: variable index by name, the gas list,
// the central unit's firmware and type, the cleared table.
#include "VariableFixture.h"
#include "core/Conversions.h"
#include "link/UnitContext.h"
#include "link/UnitRoute.h"

#include <optional>

using namespace tervo;
using namespace tervo::test;

namespace {

class Lookups : public ::testing::Test {
protected:
    LinkState& ls() { return ctx.get<LinkState>(); }
    VariableState& vs() { return ctx.get<VariableState>(); }
    // What the program knows of the unit its context talks to: its gases, X, Y and Z gas names and
    // external inputs.
    UnitVariables& unitVs() { return VariablesOf(ctx); }

    // The unit at slot 0 of device 0 with its firmware major number, the VOC sensor's type code in its
    // pseudo-slot, and the X, Y and Z gas names.
    void unit(int type, int firmwareMajor, int vocType = 255, std::array<QString, 3> xyz = {}) {
        ls().DeviceTypeCode = static_cast<uint8_t>(type);
        ls().UnitTable[0][0][0] = static_cast<uint8_t>(type);
        ls().UnitTable[0][4][0] = static_cast<uint8_t>(vocType);
        ls().UnitVersionNumbers[0][0][0] = static_cast<uint16_t>(firmwareMajor);
        for (int j = 0; j < 3; ++j)
            unitVs().XyzGasNames[j] = xyz[j];
    }

    AppContext ctx;
};

struct IndexCase {
    const char* what;
    int type;
    int firmwareMajor;
    int vocType;
    std::array<QString, 3> xyz;
    const char* name;
    int expected;
};

void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.what;
}

class FindBlockIndexCases : public Lookups, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(FindBlockIndexCases, GivesTheIndexOfTheName) {
    const IndexCase& c = GetParam();
    unit(c.type, c.firmwareMajor, c.vocType, c.xyz);
    EXPECT_EQ(FindBlockIndex(ctx, QString::fromLatin1(c.name)), c.expected);
}

const std::array<QString, 3> NoXyz{};
const std::array<QString, 3> Nh3First{"NH3", "HCl", "Cl2"};
const std::array<QString, 3> Nh3Second{"HCl", "NH3", "Cl2"};

INSTANTIATE_TEST_SUITE_P(
    Table, FindBlockIndexCases,
    ::testing::Values(IndexCase{"COmg on firmware 14", 230, 14, 255, NoXyz, "COmg", 28},
                      IndexCase{"COmg on firmware 16", 230, 16, 255, NoXyz, "COmg", 28},
                      IndexCase{"NH3mg on firmware 16, NH3 the Y gas", 230, 16, 255, Nh3Second, "NH3mg", 35},
                      IndexCase{"NH3mg on firmware 16, NH3 the X gas", 230, 16, 255, Nh3First, "NH3mg", 34},
                      IndexCase{"NH3mg on firmware 14", 230, 14, 255, Nh3First, "NH3mg", 35},
                      IndexCase{"names are compared with case", 230, 14, 255, NoXyz, "comg", 255},
                      IndexCase{"VOC on a serviced central unit", 230, 14, 255, NoXyz, "VOC", 13},
                      IndexCase{"TCD on a serviced central unit", 230, 14, 255, NoXyz, "TCD", 14},
                      IndexCase{"VOC on firmware 16 without a VOC gas", 224, 16, 43, Nh3First, "VOC", 255},
                      IndexCase{"VOC with the sensor on another central unit", 240, 14, 43, NoXyz, "VOC", 13},
                      IndexCase{"VOC without the sensor on that unit", 240, 14, 255, NoXyz, "VOC", 255},
                      IndexCase{"CHF3 on type 28", 28, 0, 255, NoXyz, "CHF3", 13},
                      IndexCase{"CHF3mg on type 28", 28, 0, 255, NoXyz, "CHF3mg", 38},
                      IndexCase{"U1 on type 28", 28, 0, 255, NoXyz, "U1", 19},
                      IndexCase{"stand-alone analyser: X gas", 44, 3, 255, Nh3First, "NH3", 9},
                      IndexCase{"stand-alone analyser: Hum", 44, 3, 255, NoXyz, "Hum", 26},
                      IndexCase{"old list: Cl2", 224, 10, 255, NoXyz, "Cl2", 11}));

TEST_F(Lookups, GasListCollectsEachGasOnceAndNamesTheXyzGases) {
    unit(230, 16);
    unitVs().XyzGasCodes = {17, 15, 43, 255};
    AddGasType(ctx, 15);
    AddGasType(ctx, 15);
    AddGasType(ctx, 9); // CO: not an X/Y/Z gas
    AddGasType(ctx, 43);
    ASSERT_EQ(unitVs().GasTypeList.size(), 3);
    EXPECT_EQ(unitVs().GasTypeList[0].Name, "---");
    EXPECT_EQ(unitVs().GasTypeList[0].Code, 255);
    EXPECT_EQ(unitVs().GasTypeList[1].Name, "NH3");
    EXPECT_EQ(unitVs().GasTypeList[2].Name, "VOC");
    EXPECT_EQ(unitVs().XyzGasNames, (std::array<QString, 4>{"", "NH3", "VOC", ""}));

    // A stand-alone analyser's gas becomes its X gas.
    unit(44, 3);
    AddGasType(ctx, 14);
    EXPECT_EQ(unitVs().XyzGasNames[0], "H2");
    EXPECT_EQ(unitVs().XyzGasCodes[0], 14);
}

TEST_F(Lookups, CpuFirmwareVersionIsThatOfTheLowestCentralVariable) {
    EXPECT_EQ(GetCpuFirmwareVersion(ctx), "0.0.0");
    VariableTable& table = VariableTableOf(ctx);
    table[2].Providers = QStringLiteral("VyrnElch_0,");
    table[2].Version = QStringLiteral("21.3");
    table[5].Providers = QStringLiteral("CPU_3,");
    table[5].Version = QStringLiteral("16.2.1");
    table[9].Providers = QStringLiteral("CPU_2,");
    table[9].Version = QStringLiteral("10.0.0");
    EXPECT_EQ(GetCpuFirmwareVersion(ctx), "16.2.1");
}

TEST_F(Lookups, IsCentralUnitReadsTheTypeAtTheCurrentAddress) {
    const std::pair<int, bool> cases[] = {{144, false}, {255, false}, {223, false},
                                          {224, true},  {240, true},  {254, true}};
    ls().NetworkMode = true;
    ls().DeviceNumber = 3;
    ls().CurrentAddress = 3 * 16;
    for (const auto& [type, central] : cases) {
        ls().UnitTable[3][0][0] = static_cast<uint8_t>(type);
        EXPECT_EQ(IsCentralUnit(ctx), central) << type;
    }
}

// The decimal-point code 255 goes by the unit the context talks to: values in tens only for a central
// unit whose firmware is below 10.3.4, whatever unit the link points at. The link is on device 2,
// whose central unit is old; device 1's central unit is new.
TEST_F(Lookups, DecimalCode255GoesByTheContextsOwnUnit) {
    const auto place = [this](int device, int slot, int type, const char* version,
                              std::array<uint16_t, 3> numbers) {
        ls().UnitTable[device][slot][0] = static_cast<uint8_t>(type);
        ls().UnitVersionText[device][slot] = QString::fromLatin1(version);
        ls().UnitVersionNumbers[device][slot] = numbers;
    };
    place(1, 0, 224, "16.3.0", {16, 3, 0});
    place(2, 0, 224, "10.2.0", {10, 2, 0});
    place(2, 1, 33, "21.2", {21, 2, 0});
    ls().NetworkMode = true;
    ls().DeviceNumber = 2;
    ls().CurrentSlot = 0;
    ls().CurrentAddress = 2 * 16;
    // The table was built for the link's device.
    VariableTableOf(ctx)[2].Providers = QStringLiteral("CPU_2,");
    VariableTableOf(ctx)[2].Version = QStringLiteral("10.2.0");
    InstallVariableHooks(ctx);

    struct Case {
        const char* what;
        std::optional<Unit> unit; // none: the program's context, on the link's current unit
        const char* shown;
        double factor;
        const char* centralFirmware;
    };
    const Case cases[] = {
        {"the link's current unit, the old central unit", std::nullopt, "50", 0.1, "10.2.0"},
        {"the old central unit named", UnitAt(2, 0), "50", 0.1, "10.2.0"},
        {"a module beside the old central unit", UnitAt(2, 1), "5", 1, "10.2.0"},
        {"the new central unit of another device", UnitAt(1, 0), "5", 1, "16.3.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<UnitContext> named;
        if (c.unit)
            named.emplace(ctx, *c.unit);
        AppContext& at = named ? static_cast<AppContext&>(*named) : ctx;
        EXPECT_EQ(FormatRawValue(at, 5, 255), c.shown);
        EXPECT_DOUBLE_EQ(ScaleRawValue(at, 5, 255), c.shown == QLatin1String("50") ? 50 : 5);
        EXPECT_DOUBLE_EQ(GetDecimalsFactor(at, 255), c.factor);
        EXPECT_EQ(GetCpuFirmwareVersion(at), c.centralFirmware);
    }
}

// What discovery finds of a device's gases, and what is read of its external inputs, is that device's:
// a context on another device finds none of it, also among the names it looks variables up by.
TEST_F(Lookups, GasesAndExternalInputsAreEachDevicesOwn) {
    for (const int device : {1, 2}) {
        ls().UnitTable[device][0][0] = 44; // stand-alone analysers: a gas found becomes the X gas
        ls().UnitVersionNumbers[device][0][0] = 3;
    }
    {
        UnitContext first(ctx, UnitAt(1, 0));
        AddGasType(first, 15); // NH3
        VariablesOf(first).ExtInputSettings[0].Nick = QStringLiteral("TEMP");
        EXPECT_EQ(FindBlockIndex(first, QStringLiteral("NH3")), 9);
    }
    UnitContext second(ctx, UnitAt(2, 0));
    EXPECT_EQ(FindBlockIndex(second, QStringLiteral("NH3")), 255) << "device 1's X gas named device 2's";
    EXPECT_EQ(VariablesOf(second).XyzGasNames[0], "");
    EXPECT_EQ(VariablesOf(second).GasTypeList.size(), 1);
    EXPECT_EQ(VariablesOf(second).ExtInputSettings[0].Nick, "");
    AddGasType(second, 14); // H2
    UnitContext firstAgain(ctx, UnitAt(1, 0));
    EXPECT_EQ(VariablesOf(firstAgain).XyzGasNames[0], "NH3");
}

TEST_F(Lookups, ClearedTableKeepsTheNoneSlotsTexts) {
    VariableTable& table = VariableTableOf(ctx);
    MeasuredVariable used;
    used.Present = true;
    used.ShortName = QStringLiteral("CO");
    used.LongName = QStringLiteral("Carbon monoxide");
    used.Version = QStringLiteral("21.3");
    used.Providers = QStringLiteral("CPU_2,");
    used.Unit = 4;
    used.RangeMax = 100;
    table[3] = used;
    table[255] = used;
    ClearBlockTable(ctx);

    EXPECT_FALSE(table[3].Present);
    EXPECT_EQ(table[3].LongName, "");
    EXPECT_EQ(table[3].Unit, 0);
    EXPECT_EQ(table[3].Decimals, 255);
    EXPECT_FLOAT_EQ(table[3].RangeMin, -32768);
    EXPECT_FLOAT_EQ(table[3].RangeMax, 32768);

    EXPECT_FALSE(table[255].Present);
    EXPECT_EQ(table[255].ShortName, "---");
    EXPECT_EQ(table[255].LongName, "Carbon monoxide");
    EXPECT_EQ(table[255].Version, "21.3");
    EXPECT_EQ(table[255].Providers, "");
    EXPECT_EQ(table[255].Unit, 255);
    EXPECT_FLOAT_EQ(table[255].RangeMin, 0);
    EXPECT_FLOAT_EQ(table[255].RangeMax, 0);

    // A code beyond the table is the unknown entry, whatever a unit answered.
    EXPECT_FALSE(table[64].Present);
}

} // namespace
