#pragma once

#include <QString>

namespace tervo {

class AppContext;

// The rules by which the variable picker (frmBlock) shows the measured variables: which frame a
// variable goes into, whether it gets an option at all, and the option's caption.

// The picker's frames, in the order the picker lays them out.
enum class PickerFrame { Components, Toxic, Combustion, Temperatures, Pressures, ToxicMg, ToxicRel, UorI,
                         ExtInputs, None, Hidden };

// The frame of a display group (1..6, 8, 9, 10); any other group gives Hidden (the option exists but
// is never shown).
PickerFrame PickerFrameOfGroup(int group);

// Whether variable i (0..63) gets an option: on central firmware above 14 the X, Y and Z slots that
// are not configured (group 2 above 8, group 6 above 33, group 8 above 57, not present) get none.
bool PickerOffersVariable(AppContext& ctx, int index);

// The caption of variable i's option: ShortName " [" resolution unit "]", the resolution being the
// raw value 1 in the variable's decimals ("?" when the unit is unknown); the external inputs 47 and
// 48 add " <-- U/I_" and their source channel. The option of 255 reads "---". NO2 in ppm (unit code 0)
// with one decimal reads "NO2 [0.1ppm]".
QString PickerOptionCaption(AppContext& ctx, int index);

// The text of a variable as a display's source button shows it: ShortName " [" unit "]"; a code
// outside the table (a stray byte of the unit) reads "???".
QString VariableWithUnit(AppContext& ctx, int index);

// The physical unit text of a variable's unit code for the unit at the current address.
QString VariableUnitText(AppContext& ctx, int index);

} // namespace tervo
