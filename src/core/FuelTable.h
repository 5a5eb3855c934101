#pragma once

namespace tervo {

class AppContext;

// Fills FuelTable (in TablesState) with the 22 standard fuels: each name is the dictionary text of
// "Txt_Fuel_001" ... "Txt_Fuel_022" as it stands now, each parameter a fixed value. Run at start-up
// and after every language change, so that the names follow the language.
void BuildFuelTable(AppContext& ctx);

} // namespace tervo
