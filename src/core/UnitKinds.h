#pragma once

// The unit kinds whose type code changes what the program does, in one place.

namespace tervo {

// The stand-alone analysers (types 40 to 47): no plug-in modules, four inputs, their own work modes.
constexpr bool IsStandaloneAnalyser(int type) {
    return type >= 40 && type <= 47;
}

// The small central units (types 28 to 30).
constexpr bool IsSmallCentralUnit(int type) {
    return type >= 28 && type <= 30;
}

// A central unit as the scan tells it apart by its type code (224 to 254).
constexpr bool IsCentralUnitType(int type) {
    return type >= 224 && type <= 254;
}

} // namespace tervo
