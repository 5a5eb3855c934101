/*
 * Zeroes the calibration columns listed below; X2 columns 7 and 8, flag columns 2 and 3 and curve
 * column 4 keep their values.
 */
#include "ir_module/CalibrationTables.h"

namespace tervo {

void KasujTabliceKalibracyjne(CalibrationTables& t) {
    for (int column = 1; column <= 2; ++column) {
        t.CalPointSignals.clearColumn(column);
    }
    for (int column = 1; column <= 6; ++column) {
        t.CalPoints.clearColumn(column);
    }
    t.CalPointFlags.clearColumn(1);
    for (int column = 1; column <= 3; ++column) {
        t.CalCurve.clearColumn(column);
    }
}

} // namespace tervo
