/*
 * Maps a unit type code to a variant and a variant to its window name, by two plain switches that
 * keep no state.
 */
#include "standalone/StandaloneVariant.h"

namespace tervo {

std::optional<StandaloneVariant> StandaloneVariantOf(int unitType) {
    switch (unitType) {
    case 40:
    case 41:
        return StandaloneVariant::Drupa;
    case 44:
    case 45:
        return StandaloneVariant::Tcd;
    case 47:
        return StandaloneVariant::Vorido;
    default:
        return std::nullopt;
    }
}

QString StandaloneWindowName(StandaloneVariant v) {
    switch (v) {
    case StandaloneVariant::Drupa:
        return QStringLiteral("frmDrupa");
    case StandaloneVariant::Tcd:
        return QStringLiteral("frmTCD");
    case StandaloneVariant::Vorido:
        // Leaves the switch for the return below, so that the function ends in a return on all
        // paths.
        break;
    }
    return QStringLiteral("frmVorido");
}

} // namespace tervo
