#pragma once

#include <QString>

#include <optional>

namespace tervo {

// The stand-alone analysers are one design built three times; the variant says which, and the
// figures in which they differ are looked up from it.
enum class StandaloneVariant {
    Drupa,  // unit types 40 and 41 (window frmDrupa)
    Tcd,    // unit types 44 and 45 (window frmTCD)
    Vorido, // unit type 47 (window frmVorido)
};

// The variant that serves a unit type, or none for a type no stand-alone window serves.
std::optional<StandaloneVariant> StandaloneVariantOf(int unitType);
// The name of the variant's window: "frmDrupa", "frmTCD" or "frmVorido".
QString StandaloneWindowName(StandaloneVariant v);

} // namespace tervo
