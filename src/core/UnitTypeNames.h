#pragma once

#include <QString>

namespace tervo {

class AppContext;

// Display name of a unit: the name of its type code, for infrared modules (16 ... 22) followed by the
// gas of its sub-code, and with withVersion (and a type other than 255) ", " and the unit's firmware
// version text. Central units 224 ... 239 are named by the edition.
QString UnitTypeName(AppContext& ctx, int typeCode, int subCode, const QString& versionText,
                     bool withVersion);

// Name of the central units of the current edition. In the standard edition the flag chooses the
// dictionary text "Txt_Kolva" (true) or the fixed name "KoLva III" (false).
QString CentralUnitFamilyName(AppContext& ctx, bool fromDictionary);

// Name of a memory-card report type.
QString CardReportTypeName(AppContext& ctx, int reportType);

} // namespace tervo
