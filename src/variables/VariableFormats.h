#pragma once

namespace tervo {

class AppContext;

// Completing the measured-variable table after discovery: formats, derived variables, duplicate
// warning, names and auxiliary flags.

// True when the unit's result answers carry unit codes (type 152, central firmware 10.3.4 and later,
// the stand-alone analysers). Refreshes CentralUnitVersion.
bool ReportsUnitCodes(AppContext& ctx);
// Asks the unit for the format (decimals, unit) of every variable; a failed exchange ends the loop.
void ReadBlockFormats(AppContext& ctx);
// Adds the variables the central unit computes from others (provider "Depends").
void AddDerivedBlocks(AppContext& ctx);
// Tells a service user which variables more than one provider delivers.
void ShowDuplicateBlocks(AppContext& ctx);
// Short and long names from the language dictionary.
void SetBlockNames(AppContext& ctx);
void SetBlockNamesXYZ(AppContext& ctx);
// Marks the auxiliary channels from the unit's auxiliary mask (cell 68), deriving the mask first on
// older firmware.
void SetAuxiliaryChennels(AppContext& ctx);

} // namespace tervo
