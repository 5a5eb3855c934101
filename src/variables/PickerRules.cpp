/*
 * Turns rows of the variable table into what the picker shows: a frame, an offer or none, and a
 * caption. The functions only read the table. Unit texts depend on the type of the unit currently
 * addressed, so the same row can read differently after the slot changes.
 */
#include "variables/PickerRules.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/GasTables.h"
#include "link/UnitRoute.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

namespace tervo {

// Group 7 has no case, so it ends as Hidden just like 0; None is never the result.
PickerFrame PickerFrameOfGroup(int group) {
    switch (group) {
    case 1: return PickerFrame::Components;
    case 2: return PickerFrame::Toxic;
    case 3: return PickerFrame::Combustion;
    case 4: return PickerFrame::Temperatures;
    case 5: return PickerFrame::Pressures;
    case 6: return PickerFrame::ToxicMg;
    case 8: return PickerFrame::ToxicRel;
    case 9: return PickerFrame::UorI;
    case 10: return PickerFrame::ExtInputs;
    default: return PickerFrame::Hidden;
    }
}

bool PickerOffersVariable(AppContext& ctx, int index) {
    const MeasuredVariable& v = VariableTableOf(ctx)[index];
    if (CentralFirmwareMajor(ctx) <= 14 || v.Present)
        return true;
    // On firmware 15 an absent slot 9 of group 2 gets no option, while an absent slot 8 still
    // does.
    const bool unconfiguredXyz =
        (v.Group == 2 && index > 8) || (v.Group == 6 && index > 33) || (v.Group == 8 && index > 57);
    return !unconfiguredXyz;
}

QString VariableUnitText(AppContext& ctx, int index) {
    const MeasuredVariable& v = VariableTableOf(ctx)[index];
    return PhysicalUnitName(v.Unit, UnitTypeCode(ctx));
}

QString PickerOptionCaption(AppContext& ctx, int index) {
    if (index == VariableTable::NoneSlot)
        return QStringLiteral("---");
    const MeasuredVariable& v = VariableTableOf(ctx)[index];
    const QString unit = VariableUnitText(ctx, index);
    const QString resolution = unit == QLatin1String("?") ? unit : FormatRawValue(ctx, 1, v.Decimals);
    QString caption = v.ShortName + QStringLiteral(" [") + resolution + unit + QStringLiteral("]");
    if (index == 47 || index == 48)
        caption += QStringLiteral(" <-- U/I_") + v.LongName;
    return caption;
}

QString VariableWithUnit(AppContext& ctx, int index) {
    // Tested before the table is read, because the code may be a stray byte; the fallback carries
    // no unit bracket.
    if (!VariableTable::IsSlot(index))
        return VariableTable::Unknown().ShortName;
    const MeasuredVariable& v = VariableTableOf(ctx)[index];
    return v.ShortName + QStringLiteral(" [") + VariableUnitText(ctx, index) + QStringLiteral("]");
}

} // namespace tervo
