/*
 * Turns the calibration tables into six lists of points and the axis scales of the report. The
 * series number selects either a curve column or a set of point columns. Every list is filled
 * whether shown or not, but only the shown ones widen the Y range, from which the grid divisions
 * follow.
 */
#include "ir_module/CurveReport.h"

#include "core/Conversions.h"
#include "ir_module/CalibrationTables.h"
#include "ir_module/IrModuleState.h"

#include <algorithm>

namespace tervo {

namespace {

// Where the series take their values: the curve column, or the points' columns and flag column.
struct PointSource {
    int concentration;
    int signal;
    int flag;
};

constexpr int CurveColumn(ReportSeries s) {
    switch (s) {
    case ReportSeries::ActiveCurve:
        return 3;
    case ReportSeries::CalculatedCurve:
        return 2;
    default:
        return 4;
    }
}

// Meant for series that IsCurve rejects; a curve passed here would fall through to the factory
// point columns.
constexpr PointSource PointsOf(ReportSeries s) {
    switch (s) {
    case ReportSeries::ActivePoints:
        return {3, 4, 2};
    case ReportSeries::CalculatedPoints:
        return {1, 2, 1};
    default:
        return {5, 6, 3};
    }
}

constexpr bool IsCurve(ReportSeries s) {
    return s == ReportSeries::ActiveCurve || s == ReportSeries::CalculatedCurve || s == ReportSeries::FactoryCurve;
}

// The initial Y limits the shown values widen; the lower one is never above this.
constexpr double YStartMin = 5000000;

} // namespace

CurveReportData BuildCurveReport(const CalibrationTables& tables, const IrModuleState& module,
                                 const std::array<bool, ReportSeriesCount>& shown, CurveScale scale) {
    CurveReportData r;
    r.shown = shown;
    r.xMax = CurvePointConcentration(module, scale, IrCell::CurveLength - 1);
    double yMin = YStartMin;
    double yMax = 0;
    for (int k = 0; k < ReportSeriesCount; ++k) {
        const auto s = static_cast<ReportSeries>(k);
        QList<QPointF>& points = r.series.at(k);
        if (IsCurve(s)) {
            const int column = CurveColumn(s);
            for (int i = 0; i < IrCell::CurveLength; ++i) {
                points.append({CurvePointConcentration(module, scale, i), tables.CalCurve(i, column)});
            }
        } else {
            const PointSource src = PointsOf(s);
            for (int n = 1; n <= IrCell::PointCount; ++n) {
                if (tables.CalPointFlags(n, src.flag) != FlagNotInUse)
                    points.append({double(tables.CalPoints(n, src.concentration)), double(tables.CalPoints(n, src.signal))});
            }
        }
        if (!shown.at(k))
            continue;
        for (const QPointF& p : points) {
            yMin = std::min(yMin, p.y());
            yMax = std::max(yMax, p.y());
        }
    }
    // True only when no shown value was met, since one value v leaves yMin <= v <= yMax; the start
    // values 5000000 and 0 would otherwise give an inverted axis.
    if (yMin > yMax) {
        yMin = 0;
        yMax = ReportEmptyYMax;
    }
    r.yMin = yMin;
    r.yMax = yMax;
    const double major = RoundHalfEven((yMax - yMin) / 20);
    // A range of 200 gives 10 major divisions with 5 minor ones; 1000000 gives 50000, too many, so
    // 5 with 10; a range of 0 is raised to 1.
    r.yMajorDivisions = major < 11 ? std::max(1, static_cast<int>(major)) : 5;
    r.yMinorDivisions = r.yMajorDivisions < 6 ? 10 : 5;
    return r;
}

} // namespace tervo
