#pragma once

#include <QString>

#include <array>
#include <vector>

namespace tervo {

// One standard fuel of the fuel dialog: its name in the current language and its parameters.
struct FuelTableRow {
    QString Name;
    double CO2max = 0; // largest CO2 content of the dry flue gas, %
    double HV = 0;     // heating value, MJ per kg or per m3 of fuel (see Basis)
    double A = 0;      // "A1 coeff."
    double B = 0;      // "B coeff."
    double Alpha = 0;
    double O2ref = 0; // reference O2 content of the values relative to O2, %
    double Vss = 0;   // flue gas volume, m3
    double Vair = 0;  // air volume, m3
    double Td = 0;    // flue gas dew point, °C (0 where none is given)
    QString Basis;    // "kg" for solid and liquid fuels, "m3" for gaseous fuels
};

// State of the code tables: the fuel table built from the dictionary and the X, Y and Z gas names of
// the memory-card report being read. Owned by the application context (ctx.get<TablesState>()).
struct TablesState {
    // Rows 0 ... 21 after BuildFuelTable; empty before.
    std::vector<FuelTableRow> FuelTable;
    // X, Y and Z gas names from the header of the report file being read; empty before any report.
    std::array<QString, 3> ReportXyzNames;
};

} // namespace tervo
