#pragma once

// What the calibration curve report draws, computed from the shared calibration tables without a
// display: the six series (three 256-point curves and three sets of calibration points), which of
// them are shown, and the scales of both axes.
//
// Every X value is a concentration in ppm: curve point i lies at the concentration it stands for on
// the unit (CurvePointConcentration: i x step, or for frmTCD and frmVorido F x i x step / 10^decimals),
// and the points at the concentrations the unit keeps (always ppm), so curves and points share one
// scale whatever the channel's unit and decimal point. The tables are only read.

#include "ir_module/CalibrationCurve.h"

#include <QList>
#include <QPointF>

#include <array>

namespace tervo {

struct CalibrationTables;
struct IrModuleState;

// The six series, in the order of their check boxes Check1(1) to Check1(6).
enum class ReportSeries {
    ActiveCurve = 0,      // Check1(1): CalCurve column 3
    CalculatedCurve,      // Check1(2): CalCurve column 2
    ActivePoints,         // Check1(3): CalPoints columns 3, 4 where CalPointFlags column 2 is set
    CalculatedPoints,     // Check1(4): CalPoints columns 1, 2 where CalPointFlags column 1 is set
    FactoryCurve,         // Check1(5): CalCurve column 4
    FactoryPoints,        // Check1(6): CalPoints columns 5, 6 where CalPointFlags column 3 is set
};
inline constexpr int ReportSeriesCount = 6;

struct CurveReportData {
    std::array<QList<QPointF>, ReportSeriesCount> series{};
    std::array<bool, ReportSeriesCount> shown{};
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
    int yMajorDivisions = 5;
    int yMinorDivisions = 10; // per major division
};

inline constexpr int ReportXMajorDivisions = 5;
inline constexpr int ReportXMinorDivisions = 5;
// The Y range when nothing is shown.
inline constexpr double ReportEmptyYMax = 1000000;

// The report of the tables, with the series whose boxes are ticked shown. The Y axis spans the shown
// values (starting from at most 5,000,000 and at least 0); the X axis runs from 0 to the last curve
// point (255 x step on the Steps scale).
CurveReportData BuildCurveReport(const CalibrationTables& tables, const IrModuleState& module,
                                 const std::array<bool, ReportSeriesCount>& shown,
                                 CurveScale scale = CurveScale::Steps);

} // namespace tervo
