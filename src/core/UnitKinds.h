#pragma once

// The unit kinds whose type code changes what the program does, in one place. A rule that names a
// kind of unit asks one of these; an exact type that only one place cares about is compared with
// its constant here.

namespace tervo {

class AppContext;

// ---- Exact types ----
namespace UnitTypes {
inline constexpr int MiniKolva = 27;    // the smallest unit answering at slot 0
inline constexpr int Halvorne = 30;     // the small central unit with one current output
inline constexpr int Drupa = 40;        // the stand-alone analyser that names itself "Drupa"
inline constexpr int Vorido = 47;       // the stand-alone photo-ionisation VOC analyser
inline constexpr int PaDrelFirst = 144; // the two PaDrel units
inline constexpr int PaDrelSecond = 152;
inline constexpr int KolvaIII = 224;               // the first central unit type
inline constexpr int OldFirmwareCentralUnit = 241; // reports its firmware version in its own way
inline constexpr int None = 255;                   // no unit answered
} // namespace UnitTypes

// ---- Units answering at slot 0 ----

// The stand-alone analysers (types 40 to 47): no plug-in modules, four inputs, their own work modes.
constexpr bool IsStandaloneAnalyser(int type) {
    return type >= 40 && type <= 47;
}

// The small central units (types 28 to 30).
constexpr bool IsSmallCentralUnit(int type) {
    return type >= 28 && type <= 30;
}

// The small central units and the MiniKolva (types 27 to 30).
constexpr bool IsMiniKolvaOrSmallCentralUnit(int type) {
    return type == UnitTypes::MiniKolva || IsSmallCentralUnit(type);
}

// The small central units with the two voltage outputs U1 and U2 (types 28 and 29).
constexpr bool IsTervoirEUnit(int type) {
    return type == 28 || type == 29;
}

// The small central units with the sensor-condition check during zeroing (types 28 and 30).
constexpr bool HasZeroingSensorCondition(int type) {
    return type == 28 || type == UnitTypes::Halvorne;
}

// The small analysers (types 27 to 30, 40 to 43 and 46): their concentration step is in cell 66.
constexpr bool IsSmallAnalyser(int type) {
    return IsMiniKolvaOrSmallCentralUnit(type) || (type >= 40 && type <= 43) || type == 46;
}

// The stand-alone analysers served by the Drupa window (types 40 and 41).
constexpr bool IsDrupaWindowUnit(int type) {
    return type == UnitTypes::Drupa || type == 41;
}

// The stand-alone O2 analysers served by the FOLKA O2 window (types 42, 43 and 46).
constexpr bool IsFolkaO2Unit(int type) {
    return type == 42 || type == 43 || type == 46;
}

// The stand-alone analysers named "FOLKA" (types 41, 42, 43 and 46).
constexpr bool IsFolkaNamedUnit(int type) {
    return type == 41 || IsFolkaO2Unit(type);
}

// The stand-alone analysers of the Drupa and FOLKA families (types 40 to 43 and 46).
constexpr bool IsDrupaOrFolkaUnit(int type) {
    return type == UnitTypes::Drupa || IsFolkaNamedUnit(type);
}

// The Folka family: every stand-alone analyser but the Drupa (types 41 to 47).
constexpr bool IsFolkaFamily(int type) {
    return IsStandaloneAnalyser(type) && type != UnitTypes::Drupa;
}

// The stand-alone thermal-conductivity analysers (types 44 and 45).
constexpr bool IsTcdAnalyser(int type) {
    return type == 44 || type == 45;
}

// The stand-alone analysers whose curve and name come from their channel unit and wiring variant
// rather than from a family (types 44, 45 and 47).
constexpr bool IsTcdOrVoridoAnalyser(int type) {
    return IsTcdAnalyser(type) || type == UnitTypes::Vorido;
}

// The units whose "mV" unit text shows as "---" (types 28, 30 and 40 to 47).
constexpr bool HidesMillivoltUnit(int type) {
    return type == 28 || type == UnitTypes::Halvorne || IsStandaloneAnalyser(type);
}

// The PaDrel units (types 144 and 152): one sensor, their own output mode.
constexpr bool IsPaDrelUnit(int type) {
    return type == UnitTypes::PaDrelFirst || type == UnitTypes::PaDrelSecond;
}

// A central unit as the scan tells it apart by its type code (224 to 254).
constexpr bool IsCentralUnitType(int type) {
    return type >= 224 && type <= 254;
}

// The central units the program services (types 224 to 239).
constexpr bool IsServicedCentralUnit(int type) {
    return type >= UnitTypes::KolvaIII && type <= 239;
}

// The type codes of units that answer at slot 0 themselves.
constexpr bool IsSlotZeroUnitType(int type) {
    return (type >= 25 && type <= 30) || IsStandaloneAnalyser(type) || (type >= 144 && type <= 159) ||
           IsCentralUnitType(type);
}

// ---- Plug-in modules ----

// Infrared modules of the classic generation (types 16 to 20).
constexpr bool IsClassicIrModule(int type) {
    return type >= 16 && type <= 20;
}

// Infrared modules of the quarel generation (types 21 and 22).
constexpr bool IsQuarelIrModule(int type) {
    return type == 21 || type == 22;
}

// Infrared modules of both generations (types 16 to 22).
constexpr bool IsInfraredModule(int type) {
    return IsClassicIrModule(type) || IsQuarelIrModule(type);
}

// Electrochemical modules (32 to 39) and the stand-alone analysers, whose channel blocks are read alike
// (types 32 to 47).
constexpr bool IsElectrochemicalModuleOrAnalyser(int type) {
    return (type >= 32 && type <= 39) || IsStandaloneAnalyser(type);
}

// Voltage/current input modules (types 104 to 111).
constexpr bool IsVoltageCurrentModule(int type) {
    return type >= 104 && type <= 111;
}

// Multi-channel modules (types 112 to 127).
constexpr bool IsMultiChannelModule(int type) {
    return type >= 112 && type <= 127;
}

// True when the unit the context talks to is a central unit with firmware below "10.3.4": such a
// unit stores values of the decimal-point code 255 in tens. A window's context answers for the
// window's own unit, whatever unit the link points at.
bool IsOldCentralUnit(AppContext& ctx);

} // namespace tervo
