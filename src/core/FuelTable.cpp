/*
 * Builds the shared fuel list in TablesState from parameters compiled into the program. Only the
 * name of a row depends on the moment of the call: it is fetched from the dictionary by key, while
 * the numbers and the basis are copied as they stand. The list is emptied and filled whole, so a
 * fuel keeps its row index from one build to the next.
 */
#include "FuelTable.h"

#include "AppContext.h"
#include "TablesState.h"

namespace tervo {

namespace {

// Filled by position: nine doubles stand side by side, so two swapped columns would still compile.
// If the list held fewer than the 22 entries declared, the rest would be rows of zeros with a null
// NameKey; a 23rd would not compile.
struct FuelParameters {
    const char* NameKey;
    double CO2max, HV, A, B, Alpha, O2ref, Vss, Vair, Td;
    const char* Basis;
};

// The standard fuels in row order, each with the dictionary key of its name. Keep the values exactly
// as they are, also Vss 36.1 with Vair 3.9 in row 2.
constexpr FuelParameters StandardFuels[22] = {
    {"Txt_Fuel_001", 15.4, 42.7, 0.5, 0.007, 52, 3, 10.53, 11.2, 48.05, "kg"},
    {"Txt_Fuel_002", 11.7, 35.9, 0.37, 0.9, 32, 3, 8.56, 9.54, 56.05, "m3"},
    {"Txt_Fuel_003", 13.1, 16.1, 0.35, 0.011, 32, 3, 36.1, 3.9, 60.05, "m3"},
    {"Txt_Fuel_004", 10.2, 17.4, 0.29, 0.011, 32, 3, 22.3, 24.36, 64.35, "m3"},
    {"Txt_Fuel_005", 14, 93.2, 0.42, 0.008, 32, 3, 22.3, 24.36, 55.05, "m3"},
    {"Txt_Fuel_006", 12.1, 35.9, 0.46, 0, 32, 3, 8.56, 9.54, 0, "m3"},
    {"Txt_Fuel_007", 10, 16.1, 0.38, 0, 32, 3, 3.61, 3.9, 0, "m3"},
    {"Txt_Fuel_008", 13.7, 93.2, 0.5, 0, 32, 3, 22.3, 24.36, 0, "m3"},
    {"Txt_Fuel_009", 13.7, 93.2, 0.475, 0, 32, 3, 22.3, 24.36, 0, "m3"},
    {"Txt_Fuel_010", 14.1, 123.8, 0.5, 0, 32, 3, 29.69, 32.31, 0, "m3"},
    {"Txt_Fuel_011", 14.1, 123.8, 0.475, 0, 32, 3, 29.69, 32.31, 0, "m3"},
    {"Txt_Fuel_012", 11.7, 35.9, 0.78, 0, 32, 3, 8.54, 9.56, 0, "m3"},
    {"Txt_Fuel_013", 11.7, 35.9, 0.71, 0, 32, 3, 8.54, 9.56, 0, "m3"},
    {"Txt_Fuel_014", 15.7, 41.8, 0.4567, 0.005, 52, 3, 10.44, 11.15, 0, "kg"},
    {"Txt_Fuel_015", 15.3, 41.8, 0.59, 0, 52, 3, 10.53, 11.2, 47.05, "kg"},
    {"Txt_Fuel_016", 15.9, 41, 0.59, 0, 52, 3, 10.08, 10.73, 0, "kg"},
    {"Txt_Fuel_017", 18, 37.7, 0.65, 0, 52, 3, 9.32, 9.66, 0, "kg"},
    {"Txt_Fuel_018", 18.8, 31.5, 0.683, 0, 69, 11, 7.92, 8.11, 0, "kg"},
    {"Txt_Fuel_019", 18.5, 30.3, 0.672, 0, 69, 11, 7.7, 7.91, 44.35, "kg"},
    {"Txt_Fuel_020", 19.1, 8.2, 1.113, 0, 69, 11, 4.01, 4.09, 44.35, "kg"},
    {"Txt_Fuel_021", 19.1, 9.3, 0.988, 0, 69, 11, 4.01, 4.09, 0, "kg"},
    {"Txt_Fuel_022", 19.4, 15.6, 0.65, 0, 69, 11, 3.87, 3.9, 57.55, "kg"},
};

} // namespace

void BuildFuelTable(AppContext& ctx) {
    std::vector<FuelTableRow>& FuelTable = ctx.get<TablesState>().FuelTable;
    // Without this a second run would append and leave 44 rows. References to earlier rows end
    // here.
    FuelTable.clear();
    FuelTable.reserve(std::size(StandardFuels));
    for (const FuelParameters& f : StandardFuels) {
        // The order must be that of FuelTableRow's members.
        FuelTable.push_back({ctx.text(QLatin1String(f.NameKey)), f.CO2max, f.HV, f.A, f.B, f.Alpha, f.O2ref,
                             f.Vss, f.Vair, f.Td, QString::fromLatin1(f.Basis)});
    }
}

} // namespace tervo
