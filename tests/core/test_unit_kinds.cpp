// Each unit-kind rule holds for exactly the type codes of its kind, over the whole byte.
#include "core/UnitKinds.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

using namespace tervo;

namespace {

std::set<int> Range(int first, int last) {
    std::set<int> s;
    for (int t = first; t <= last; ++t)
        s.insert(t);
    return s;
}

std::set<int> Join(std::initializer_list<std::set<int>> parts) {
    std::set<int> s;
    for (const auto& p : parts)
        s.insert(p.begin(), p.end());
    return s;
}

struct KindCase {
    const char* name;
    std::function<bool(int)> rule;
    std::set<int> types;
};

class UnitKindRules : public ::testing::TestWithParam<KindCase> {};

TEST_P(UnitKindRules, HoldExactlyForTheirTypes) {
    const KindCase& c = GetParam();
    std::set<int> holds;
    for (int t = 0; t <= 255; ++t)
        if (c.rule(t))
            holds.insert(t);
    EXPECT_EQ(holds, c.types);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnitKindRules,
    ::testing::Values(KindCase{"StandaloneAnalyser", IsStandaloneAnalyser, Range(40, 47)},
                      KindCase{"SmallCentralUnit", IsSmallCentralUnit, Range(28, 30)},
                      KindCase{"MiniKolvaOrSmallCentralUnit", IsMiniKolvaOrSmallCentralUnit, Range(27, 30)},
                      KindCase{"TervoirE", IsTervoirEUnit, {28, 29}},
                      KindCase{"ZeroingSensorCondition", HasZeroingSensorCondition, {28, 30}},
                      KindCase{"SmallAnalyser", IsSmallAnalyser, Join({Range(27, 30), Range(40, 43), {46}})},
                      KindCase{"DrupaWindow", IsDrupaWindowUnit, {40, 41}},
                      KindCase{"FolkaO2", IsFolkaO2Unit, {42, 43, 46}},
                      KindCase{"FolkaNamed", IsFolkaNamedUnit, {41, 42, 43, 46}},
                      KindCase{"DrupaOrFolka", IsDrupaOrFolkaUnit, Join({Range(40, 43), {46}})},
                      KindCase{"FolkaFamily", IsFolkaFamily, Range(41, 47)},
                      KindCase{"Tcd", IsTcdAnalyser, {44, 45}},
                      KindCase{"TcdOrVorido", IsTcdOrVoridoAnalyser, {44, 45, 47}},
                      KindCase{"HidesMillivolt", HidesMillivoltUnit, Join({{28, 30}, Range(40, 47)})},
                      KindCase{"PaDrel", IsPaDrelUnit, {144, 152}},
                      KindCase{"CentralUnit", IsCentralUnitType, Range(224, 254)},
                      KindCase{"ServicedCentralUnit", IsServicedCentralUnit, Range(224, 239)},
                      KindCase{"SlotZero", IsSlotZeroUnitType,
                               Join({Range(25, 30), Range(40, 47), Range(144, 159), Range(224, 254)})},
                      KindCase{"ClassicIr", IsClassicIrModule, Range(16, 20)},
                      KindCase{"QuarelIr", IsQuarelIrModule, {21, 22}},
                      KindCase{"Infrared", IsInfraredModule, Range(16, 22)},
                      KindCase{"ElectrochemicalOrAnalyser", IsElectrochemicalModuleOrAnalyser, Range(32, 47)},
                      KindCase{"VoltageCurrent", IsVoltageCurrentModule, Range(104, 111)},
        KindCase{"MultiChannel", IsMultiChannelModule, Range(112, 127)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
