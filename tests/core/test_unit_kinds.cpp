// What the unit kinds are for: a unit the program knows by name falls into the kinds that choose its
// window and its handling, and the kinds that share a family out among windows leave no unit of it
// without a window and none with two.
#include "core/AppContext.h"
#include "core/UnitKinds.h"
#include "core/UnitTypeNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace tervo;

namespace {

struct Kind {
    const char* name;
    std::function<bool(int)> rule;
};

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds{
        {"StandaloneAnalyser", IsStandaloneAnalyser},
        {"SmallCentralUnit", IsSmallCentralUnit},
        {"MiniKolvaOrSmallCentralUnit", IsMiniKolvaOrSmallCentralUnit},
        {"TervoirE", IsTervoirEUnit},
        {"ZeroingSensorCondition", HasZeroingSensorCondition},
        {"SmallAnalyser", IsSmallAnalyser},
        {"DrupaWindow", IsDrupaWindowUnit},
        {"FolkaO2", IsFolkaO2Unit},
        {"FolkaNamed", IsFolkaNamedUnit},
        {"DrupaOrFolka", IsDrupaOrFolkaUnit},
        {"FolkaFamily", IsFolkaFamily},
        {"Tcd", IsTcdAnalyser},
        {"TcdOrVorido", IsTcdOrVoridoAnalyser},
        {"HidesMillivolt", HidesMillivoltUnit},
        {"PaDrel", IsPaDrelUnit},
        {"CentralUnit", IsCentralUnitType},
        {"ServicedCentralUnit", IsServicedCentralUnit},
        {"SlotZero", IsSlotZeroUnitType},
        {"ClassicIr", IsClassicIrModule},
        {"QuarelIr", IsQuarelIrModule},
        {"Infrared", IsInfraredModule},
        {"ElectrochemicalOrAnalyser", IsElectrochemicalModuleOrAnalyser},
        {"VoltageCurrent", IsVoltageCurrentModule},
        {"MultiChannel", IsMultiChannelModule},
    };
    return kinds;
}

std::set<std::string> KindsOf(int type) {
    std::set<std::string> names;
    for (const Kind& k : Kinds())
        if (k.rule(type))
            names.insert(k.name);
    return names;
}

struct KnownUnit {
    int type;
    const char* name; // as the program names the unit; the small central units and the PaDrel units
                      // have no name of their own
    std::set<std::string> kinds;
};
void PrintTo(const KnownUnit& u, std::ostream* os) {
    *os << "type " << u.type;
}

class KnownUnits : public ::testing::TestWithParam<KnownUnit> {};

TEST_P(KnownUnits, FallIntoTheKindsOfTheirHandling) {
    const KnownUnit& u = GetParam();
    AppContext ctx;
    if (u.name != nullptr) {
        ASSERT_EQ(UnitTypeName(ctx, u.type, 0, QString(), false), QString::fromLatin1(u.name))
            << "the type code is the unit named";
    }
    EXPECT_EQ(KindsOf(u.type), u.kinds);
}

INSTANTIATE_TEST_SUITE_P(
    Units, KnownUnits,
    ::testing::Values(
        KnownUnit{17, "VyrnIR ---", {"ClassicIr", "Infrared"}},
        KnownUnit{21, "VyrnIR II-P ---", {"QuarelIr", "Infrared"}},
        KnownUnit{33, "VyrnElch", {"ElectrochemicalOrAnalyser"}},
        KnownUnit{UnitTypes::MiniKolva, nullptr, {"MiniKolvaOrSmallCentralUnit", "SmallAnalyser", "SlotZero"}},
        KnownUnit{28,
                  nullptr,
                  {"SmallCentralUnit", "MiniKolvaOrSmallCentralUnit", "TervoirE", "ZeroingSensorCondition",
                   "SmallAnalyser", "HidesMillivolt", "SlotZero"}},
        KnownUnit{UnitTypes::Halvorne,
                  nullptr,
                  {"SmallCentralUnit", "MiniKolvaOrSmallCentralUnit", "ZeroingSensorCondition", "SmallAnalyser",
                   "HidesMillivolt", "SlotZero"}},
        KnownUnit{40,
                  "Drupa",
                  {"StandaloneAnalyser", "SmallAnalyser", "DrupaWindow", "DrupaOrFolka", "HidesMillivolt", "SlotZero",
                   "ElectrochemicalOrAnalyser"}},
        KnownUnit{43,
                  "FOLKA_O2Elch",
                  {"StandaloneAnalyser", "SmallAnalyser", "FolkaO2", "FolkaNamed", "DrupaOrFolka", "FolkaFamily",
                   "HidesMillivolt", "SlotZero", "ElectrochemicalOrAnalyser"}},
        KnownUnit{44,
                  "FOLKA_TCD",
                  {"StandaloneAnalyser", "FolkaFamily", "Tcd", "TcdOrVorido", "HidesMillivolt", "SlotZero",
                   "ElectrochemicalOrAnalyser"}},
        KnownUnit{47,
                  "FOLKA_Vorido",
                  {"StandaloneAnalyser", "FolkaFamily", "TcdOrVorido", "HidesMillivolt", "SlotZero",
                   "ElectrochemicalOrAnalyser"}},
        KnownUnit{105, "VyrnUI", {"VoltageCurrent"}},
        KnownUnit{112, "VyrnMulti", {"MultiChannel"}},
        KnownUnit{UnitTypes::PaDrelFirst, nullptr, {"PaDrel", "SlotZero"}},
        KnownUnit{224, "KoLva III", {"CentralUnit", "ServicedCentralUnit", "SlotZero"}},
        KnownUnit{255, "---", {}}),
    [](const auto& info) { return std::to_string(info.param.type); });

// Every stand-alone analyser opens exactly one of the three stand-alone windows, and no other unit
// opens one; every infrared module is of exactly one generation.
TEST(UnitKindFamilies, EachUnitOfAFamilyHasExactlyOneWindow) {
    for (int t = 0; t <= 255; ++t) {
        const int windows = int(IsDrupaWindowUnit(t)) + int(IsFolkaO2Unit(t)) + int(IsTcdOrVoridoAnalyser(t));
        EXPECT_EQ(windows, IsStandaloneAnalyser(t) ? 1 : 0) << "type " << t;
        EXPECT_EQ(IsInfraredModule(t), IsClassicIrModule(t) != IsQuarelIrModule(t)) << "type " << t;
    }
}

// A unit that answers at slot 0 itself is never taken for a plug-in module, nor a module for a unit.
TEST(UnitKindFamilies, UnitsAndPlugInModulesAreApart) {
    for (int t = 0; t <= 255; ++t) {
        const bool module = IsInfraredModule(t) || (IsElectrochemicalModuleOrAnalyser(t) && !IsStandaloneAnalyser(t)) ||
                            IsVoltageCurrentModule(t) || IsMultiChannelModule(t);
        EXPECT_FALSE(module && IsSlotZeroUnitType(t)) << "type " << t;
    }
}

} // namespace
