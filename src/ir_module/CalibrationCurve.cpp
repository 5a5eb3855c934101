/*
 * Turns up to 11 measured points, typed as texts, into a 256-point curve in the shared
 * CalibrationTables. Helpers in the unnamed namespace do the work for both generations, and a
 * Generation value supplies the figures and message keys in which their checks differ. The classic
 * checks read the grid anew at each call, while the quarel ones read the stored entries, so
 * CopyGridToEntries has to run first. Texts are checked and sorted before they are stored as whole
 * numbers; the coverage test and the fit read only those stored numbers. Messages appear inside
 * the checks, and callers get a bool.
 */
#include "ir_module/CalibrationCurve.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/WindowReads.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace tervo {

// ---- Numbers of the grid ----

bool IsGridNumber(const QString& text) {
    return IsNumericText(text);
}

double GridNumber(const QString& text) {
    return LocaleNumber(text);
}

int32_t CalInt(double value) {
    const double r = RoundHalfEven(value);
    // The test is written as a negated "in range" so that a NaN, which fails both comparisons,
    // throws as well. It has to stand before the cast, because converting a double outside the
    // 32-bit range is undefined behaviour.
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())) {
        throw OverflowError("value does not fit 32 bits");
    }
    return static_cast<int32_t>(r);
}

namespace {

// ---- What both generations share ----

// The points of a grid (classic) or the entries (quarel): used or not, and the three texts.
using PointRows = std::array<CalibrationPointEntry, IrCell::PointCount>; // point p at [p - 1]

// Takes a snapshot: Text2 becomes X1 and Text21 becomes X2, and a later change to the grid is not
// seen in the result. Callers that edit rows go back to grid.row.
PointRows RowsOfGrid(const CalibrationGrid& grid) {
    PointRows rows;
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        const CalibrationGridRow& r = grid.row(p);
        rows[p - 1] = {r.Check2, r.txtStezenie, r.Text2, r.Text21};
    }
    return rows;
}

// Returns a reference into the shared tables, so what the caller sees follows every change to
// Entries.
const PointRows& RowsOfEntries(const CalibrationTables& t) {
    return t.Entries;
}

// The figures and messages in which the generations differ.
struct Generation {
    std::optional<double> C; // none: the signals are not normalised, so no X2 is refused for it
    const char* titleKey;
    const char* rangeKey;
    const char* countKey;
    const char* concentrationKey;
    const char* signalKey;
    const char* sameConcentrationKey;
    const char* sameSignalKey;
    bool focusLaterRow;       // of two equal rows, the later one is focused (classic) or the earlier
    bool signalsEqualByValue; // X1 compared by value (classic) or character for character (quarel)
};

constexpr Generation Classic{.C = ClassicNormalisation,
                             .titleKey = "TxtMsg_027",
                             .rangeKey = "TxtMsg_028",
                             .countKey = "TxtMsg_029",
                             .concentrationKey = "TxtMsg_030",
                             .signalKey = "TxtMsg_031",
                             .sameConcentrationKey = "TxtMsg_032",
                             .sameSignalKey = "TxtMsg_033",
                             .focusLaterRow = true,
                             .signalsEqualByValue = true};
constexpr Generation Quarel{.C = QuarelNormalisation,
                            .titleKey = "TxtMsg_p_042",
                            .rangeKey = "TxtMsg_p_041",
                            .countKey = "TxtMsg_p_043",
                            .concentrationKey = "TxtMsg_p_044",
                            .signalKey = "TxtMsg_p_046",
                            .sameConcentrationKey = "TxtMsg_p_047",
                            .sameSignalKey = "TxtMsg_p_048",
                            .focusLaterRow = false,
                            .signalsEqualByValue = false};

int UsedCount(const PointRows& rows) {
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [](const CalibrationPointEntry& r) { return r.InUse; }));
}

// The concentration in whole ppm: % entries (unit 1) are multiplied by 10000.
double PpmOf(const QString& text, int unit) {
    // Rounds the same way as CalInt does when the point is stored, so two concentrations that
    // differ here also differ in CalPoints. In %, "0.00012" gives 1.2 and "0.00014" gives 1.4;
    // both become 1 ppm and count as the same.
    return RoundHalfEven(GridNumber(text) * (unit == 1 ? 10000.0 : 1.0));
}

// The first used row whose concentration is not a number of 0 or more.
std::optional<GridFocus> BadConcentration(const PointRows& rows) {
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        const CalibrationPointEntry& r = rows[p - 1];
        // The number test has to come first: a text that is not a number reads as 0 and would pass
        // the comparison on its own.
        if (r.InUse && !(IsGridNumber(r.Concentration) && GridNumber(r.Concentration) >= 0)) {
            return GridFocus{p, GridBox::txtStezenie};
        }
    }
    return std::nullopt;
}

// The first used row whose X1 is not a number; when every X1 is one, the first whose X2 is not a
// number or equals C, which would divide the normalisation by zero.
std::optional<GridFocus> BadSignal(const PointRows& rows, std::optional<double> C) {
    // Two separate passes give X1 precedence over X2 across all rows: with a bad X2 in row 2 and a
    // bad X1 in row 5, row 5 is the one focused.
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        if (rows[p - 1].InUse && !IsGridNumber(rows[p - 1].X1)) {
            return GridFocus{p, GridBox::Text2};
        }
    }
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        const CalibrationPointEntry& r = rows[p - 1];
        // X2 is rounded before the comparison because it is stored rounded: 1607000.3 would become
        // 1607000 in CalPoints and make C - X2 zero. Without a C only the number test remains.
        if (r.InUse && (!IsGridNumber(r.X2) || (C && RoundHalfEven(GridNumber(r.X2)) == *C))) {
            return GridFocus{p, GridBox::Text21};
        }
    }
    return std::nullopt;
}

// The first pair of used rows i < j for which `same` holds; the box of row j or i.
template <class Same>
std::optional<GridFocus> FirstSamePair(const PointRows& rows, bool focusLater, GridBox box, Same same) {
    // The lowest i decides, then the lowest j. With rows 2, 4 and 7 alike the pair is 2 and 4, so
    // the focus goes to row 4 when focusLater is set and to row 2 otherwise.
    for (int i = 1; i <= IrCell::PointCount; ++i) {
        for (int j = i + 1; j <= IrCell::PointCount; ++j) {
            if (rows[i - 1].InUse && rows[j - 1].InUse && same(rows[i - 1], rows[j - 1])) {
                return GridFocus{focusLater ? j : i, box};
            }
        }
    }
    return std::nullopt;
}

std::optional<GridFocus> SameConcentration(const PointRows& rows, int unit, bool focusLater) {
    return FirstSamePair(rows, focusLater, GridBox::txtStezenie,
                         [&](const CalibrationPointEntry& a, const CalibrationPointEntry& b) {
                             return PpmOf(a.Concentration, unit) == PpmOf(b.Concentration, unit);
                         });
}

std::optional<GridFocus> SameSignal(const PointRows& rows, bool byValue, bool focusLater) {
    return FirstSamePair(rows, focusLater, GridBox::Text2,
                         [&](const CalibrationPointEntry& a, const CalibrationPointEntry& b) {
                             // "500" and "500.0" are the same signal by value but two different
                             // ones character for character.
                             return byValue ? GridNumber(a.X1) == GridNumber(b.X1) : a.X1 == b.X1;
                         });
}

// Sets the focus when there is a box to focus; true when there was none.
bool Passes(CalibrationGrid& grid, const std::optional<GridFocus>& offending) {
    // A check that passes leaves grid.Focus as it was; nothing is cleared here, so an earlier
    // focus stays until a caller resets it.
    if (offending) {
        grid.Focus = offending;
    }
    return !offending;
}

// The result is false in every case, which lets a check show its message and leave in one return
// statement.
bool Fails(AppContext& ctx, const Generation& g, const char* key) {
    ctx.ui().messageKey(QLatin1String(key), MsgButtons::Ok, MsgIcon::Critical, QLatin1String(g.titleKey));
    return false;
}

// The checks in their order; the first failure is shown.
bool Validate(AppContext& ctx, const Generation& g, const PointRows& rows, int minimumUsed,
              CalibrationGrid& grid) {
    const int unit = UnitReads<IrModuleState>(ctx).ChannelUnit;
    if (grid.Text5 == QStringLiteral("???")) {
        return Fails(ctx, g, g.rangeKey);
    }
    // A failure of the range or of the count belongs to no single box, so neither of them touches
    // grid.Focus.
    if (UsedCount(rows) < minimumUsed) {
        return Fails(ctx, g, g.countKey);
    }
    // The number checks have to precede the duplicate checks. Texts that are not numbers read as
    // 0, so two such rows would otherwise be reported as equal instead of as invalid.
    if (!Passes(grid, BadConcentration(rows))) {
        return Fails(ctx, g, g.concentrationKey);
    }
    if (!Passes(grid, BadSignal(rows, g.C))) {
        return Fails(ctx, g, g.signalKey);
    }
    if (!Passes(grid, SameConcentration(rows, unit, g.focusLaterRow))) {
        return Fails(ctx, g, g.sameConcentrationKey);
    }
    if (!Passes(grid, SameSignal(rows, g.signalsEqualByValue, g.focusLaterRow))) {
        return Fails(ctx, g, g.sameSignalKey);
    }
    return true;
}

// True when some used row has a larger concentration than a later used row.
bool OutOfOrder(const PointRows& rows) {
    // Compares the values as typed, without the unit: one factor applies to every row and cannot
    // change their order. All pairs are visited, so unused rows in between do no harm, and equal
    // concentrations count as ordered.
    for (int i = 1; i <= IrCell::PointCount; ++i) {
        for (int j = i + 1; j <= IrCell::PointCount; ++j) {
            if (rows[i - 1].InUse && rows[j - 1].InUse &&
                GridNumber(rows[i - 1].Concentration) > GridNumber(rows[j - 1].Concentration)) {
                return true;
            }
        }
    }
    return false;
}

// The X1 box of the first used row j whose X1 is below that of an earlier used row.
std::optional<GridFocus> FallingSignal(const PointRows& rows) {
    // The earlier row runs in the outer loop, so the smallest i with a lower successor decides.
    // For X1 values 10, 30, 20, 5 the result is row 4, since 5 is below 10, and not row 3.
    for (int i = 1; i <= IrCell::PointCount; ++i) {
        for (int j = i + 1; j <= IrCell::PointCount; ++j) {
            if (rows[i - 1].InUse && rows[j - 1].InUse &&
                GridNumber(rows[i - 1].X1) > GridNumber(rows[j - 1].X1)) {
                return GridFocus{j, GridBox::Text2};
            }
        }
    }
    return std::nullopt;
}

// One row of CalPoints and CalPointFlags from its texts; the concentration is left as it is when not given.
void StoreEnteredPoint(CalibrationTables& t, int p, bool used, std::optional<double> concentration,
                       const QString& x1, const QString& x2, int unit) {
    // Column 1 of CalPoints holds the concentration in whole ppm, column 2 holds X1 and column 7
    // holds X2. The flag is written first, so when CalInt throws on a number too large for 32
    // bits, this flag and the rows before it are already stored.
    t.CalPointFlags(p, 1) = used ? FlagInUse : FlagNotInUse;
    if (concentration) {
        // An entry of 0.5 in % is stored as 5000.
        t.CalPoints(p, 1) = CalInt(*concentration * (unit == 1 ? 10000.0 : 1.0));
    }
    t.CalPoints(p, 2) = CalInt(GridNumber(x1));
    t.CalPoints(p, 7) = CalInt(GridNumber(x2));
}

// Reads the stored tables, not the texts, so they have to be filled beforehand. With a step of 100
// the limit is 0.7 x 256 x 100 = 17920 ppm; a point at exactly 17920 does not cover the range, one
// at 17921 does.
bool Covers(const CalibrationTables& t, int step) {
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        if (t.CalPointFlags(p, 1) == FlagInUse && t.CalPoints(p, 1) > 0.7 * 256 * step) {
            return true;
        }
    }
    return false;
}

struct Point {
    double u; // concentration
    double v; // normalised signal
};

// y at x on the line through a and b; the intercept rounded to a whole number when asked.
double Linear(const Point& a, const Point& b, double x, bool wholeIntercept) {
    // The two concentrations must differ, or both divisions are by zero. For a = (100, 1200) and b
    // = (300, 1600) the intercept is (360000 - 160000) / 200 = 1000 and the slope 2, so x = 150
    // gives 1300. Rounding the intercept shifts the whole line but keeps its slope.
    double intercept = (a.v * b.u - a.u * b.v) / (b.u - a.u);
    if (wholeIntercept) {
        intercept = RoundHalfEven(intercept);
    }
    return (b.v - a.v) / (b.u - a.u) * x + intercept;
}

// y at x on the curve y = G x + H x^b + K through three points, rounded as the fit asks.
double PowerLaw(const Point& lo, const Point& mid, const Point& hi, double b, CurveFit::Rounding rounding,
                double x) {
    const bool quarel = rounding == CurveFit::Rounding::Quarel;
    const double ub = std::pow(lo.u, b);
    const double rb = std::pow(mid.u, b);
    const double mb = std::pow(hi.u, b);
    // Subtracting the lowest point removes K, and eliminating H between the two remaining
    // equations gives G. With b = 0.5 and the points (0, 10), (100, 220), (400, 830), G is -4000 /
    // -2000 = 2, H is 10 / 10 = 1 and K is 10. An exponent of 0 or 1 would make the denominator
    // zero, as would two equal concentrations.
    double G = ((mid.v - lo.v) * (mb - ub) - (rb - ub) * (hi.v - lo.v)) /
               ((mid.u - lo.u) * (mb - ub) - (rb - ub) * (hi.u - lo.u));
    if (quarel) {
        G = RoundHalfEven(G);
    }
    // H is derived from G after its rounding, and K below from both, so each later coefficient
    // takes up part of the earlier rounding error. Moving a rounding step changes the curve.
    double H = (mid.v - lo.v - G * (mid.u - lo.u)) / (rb - ub);
    if (quarel) {
        H = static_cast<float>(H);
    } else if (rounding == CurveFit::Rounding::WholeCoefficient) {
        H = RoundHalfEven(H);
    }
    // Unless K itself is rounded, this choice makes the curve pass through the lowest point
    // whatever was done to G and H.
    double K = lo.v - G * lo.u - H * ub;
    if (quarel) {
        K = RoundHalfEven(K);
    }
    return G * x + H * std::pow(x, b) + K;
}

// The fit of an infrared generation: curve point i stands for i x step ppm.
bool ComputeCurve(CalibrationTables& t, const IrModuleState& s, std::optional<double> C, int approximation,
                  CurveFit::Rounding rounding) {
    // The step is captured by value, so the function handed to the fit does not depend on s. The
    // field `falling` keeps its default, which means these curves have to rise strictly.
    const int step = s.ChannelRange;
    return FitCalibrationCurve(t, {.C = C,
                                   .X20 = double(s.X20Signal),
                                   .approximation = approximation,
                                   .gasType = s.ChannelGasType,
                                   .concentrationOf = [step](int i) { return double(i) * step; },
                                   .rounding = rounding});
}

QString Joined(AppContext& ctx, const char* first, const char* second) {
    return ctx.text(QLatin1String(first)) + u'\n' + ctx.text(QLatin1String(second));
}

} // namespace

CurveScale CurveScaleOfUnit(int unitType) {
    return IsTcdOrVoridoAnalyser(unitType) ? CurveScale::ChannelUnit : CurveScale::Steps;
}

double CurvePointConcentration(const IrModuleState& s, CurveScale scale, int i) {
    const double step = s.ChannelRange;
    if (scale == CurveScale::Steps)
        return i * step;
    // In this order the product is a whole number and the one division rounds it once.
    const double F = s.ChannelUnit == 1 ? 10000.0 : 1.0;
    // For a channel in % with a range of 5 and 2 decimals, point 3 stands for 10000 x 3 x 5 / 100
    // = 1500 ppm.
    return F * i * step / std::pow(10.0, s.ChannelDecimals);
}

bool FitCalibrationCurve(CalibrationTables& t, const CurveFit& fit) {
    std::vector<int> used;
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        // Every row is refreshed, used or not, and the signal is zeroed first, so no normalised
        // value from an earlier run survives in a row that is no longer used.
        t.CalPointSignals(p, 1) = t.CalPoints(p, 1);
        t.CalPointSignals(p, 2) = 0;
        if (t.CalPointFlags(p, 1) == FlagInUse) {
            const double X1 = t.CalPoints(p, 2);
            const double X2 = t.CalPoints(p, 7);
            // With C = 1607000, X20 = 1007000, X1 = 1407000 and X2 = 1207000 the signal is 1607000
            // - 600000 x 200000 / 400000 = 1307000. When X2 equals X20 the signal is simply X1. An
            // X2 equal to C would yield an infinity or a NaN, which CalInt answers with
            // OverflowError.
            t.CalPointSignals(p, 2) =
                fit.C ? CalInt(*fit.C - (*fit.C - fit.X20) * (*fit.C - X1) / (*fit.C - X2)) : CalInt(X1);
            used.push_back(p);
        }
    }
    const bool linear = fit.approximation == 0;
    // Leaving here keeps the previous CalCurve, although CalPointSignals has already been
    // rewritten. The limit also protects used[used.size() - 2] below, which needs at least two
    // elements.
    if (used.size() < (linear ? 2u : 3u)) {
        return false; // too few points for the fit; the checks before the computation refuse this
    }
    const auto point = [&](int p) {
        return Point{double(t.CalPointSignals(p, 1)), double(t.CalPointSignals(p, 2))};
    };
    // First, last and last but one used row. The searches below compare row numbers as well as
    // concentrations, so they rely on the used rows standing in ascending order of concentration;
    // that is why sorting comes before the fit.
    const int F = used.front();
    const int L = used.back();
    const int P = used[used.size() - 2];
    const double b = CurveExponent(fit.gasType);
    // The first used row after row `after`, up to row `last`.
    const auto nextUsed = [&](int after, int last) {
        // With rows 1, 3, 6 and 9 used, the next after 1 up to 6 is 3, and the next after 3 up to
        // 9 is 6.
        for (int p : used) {
            if (p > after && p <= last) {
                return p;
            }
        }
        return last;
    };

    bool ordered = true;
    for (int i = 0; i < IrCell::CurveLength; ++i) {
        const double x = fit.concentrationOf(i);
        double y = 0;
        if (linear) {
            // The segment around x; beyond either end the nearest segment is extended.
            int lower = F;
            // The last used row at or below x wins, but never row L, so that a segment remains
            // above it. With concentrations 0, 100 and 300, x = 100 already belongs to the segment
            // from 100 to 300, and x = 500 extends that same segment.
            for (int p : used) {
                if (p <= L - 1 && x >= point(p).u) {
                    lower = p;
                }
            }
            int upper = L;
            // Starting after row F guarantees an upper row different from the lower one even when
            // x lies below the first point.
            for (int p : used) {
                if (p >= F + 1 && x < point(p).u) {
                    upper = p;
                    break;
                }
            }
            y = Linear(point(lower), point(upper), x, fit.rounding == CurveFit::Rounding::WholeCoefficient);
        } else {
            // Three consecutive used points, the lowest at or below x but never above the
            // third-highest used point.
            int lower = F;
            // With used points at 0, 100, 200 and 400, an x below 100 takes the first three and
            // any x from 100 upwards takes the last three. The change happens at a point that lies
            // on both curves, so unrounded coefficients leave no jump there.
            for (int p : used) {
                if (p <= P - 1 && x >= point(p).u) {
                    lower = p;
                }
            }
            const int middle = nextUsed(lower, P);
            const int upper = nextUsed(middle, L);
            y = PowerLaw(point(lower), point(middle), point(upper), b, fit.rounding, x);
        }
        // Rounding precedes the order test, so the test judges the stored signals: neighbours of
        // 1000.2 and 1000.4 both become 1000 and do not count as rising.
        y = RoundHalfEven(y);
        t.CalCurve(i, 1) = x;
        t.CalCurve(i, 2) = y;
        if (i > 0) {
            const double step = y - t.CalCurve(i - 1, 2);
            // The negated comparisons make a NaN count as a failure. Equal neighbours pass on a
            // falling curve and fail on a rising one. The loop goes on after a failure so that all
            // points are filled.
            if (fit.falling ? !(step <= 0) : !(step > 0)) {
                ordered = false;
            }
        }
    }
    if (fit.falling && !(t.CalCurve(IrCell::CurveLength - 1, 2) < t.CalCurve(0, 2))) {
        ordered = false; // a level curve does not fall
    }
    return ordered;
}

// ---- The classic generation ----

namespace classic {

int LiczbaPKalibracji(AppContext& ctx, CalibrationGrid& grid) {
    const int n = UsedCount(RowsOfGrid(grid));
    grid.Label13 = ctx.text(QStringLiteral("TxtQYR_037")) + QStringLiteral(": ") + QString::number(n);
    return n;
}

bool PoprawneDaneDoKalibracji(AppContext& ctx, CalibrationGrid& grid, std::optional<double> normalisation) {
    // These are the same minimum numbers of points that FitCalibrationCurve demands for the two
    // approximations.
    const int minimum = UnitReads<CalibrationTables>(ctx).ApproximationType == 0 ? 2 : 3;
    Generation g = Classic;
    // Only the constant is replaced, in a local copy; message keys and focus rules stay classic.
    // An empty value drops the comparison of X2 with C, yet X2 still has to be a number.
    g.C = normalisation;
    return Validate(ctx, g, RowsOfGrid(grid), minimum, grid);
}

bool StezeniaKalibracyjneLiczbowe(AppContext&, CalibrationGrid& grid) {
    return Passes(grid, BadConcentration(RowsOfGrid(grid)));
}

bool SygnalyKalibracyjneLiczbowe(AppContext&, CalibrationGrid& grid) {
    // Compares X2 with the classic constant, whatever normalisation a caller passes to
    // PoprawneDaneDoKalibracji.
    return Passes(grid, BadSignal(RowsOfGrid(grid), Classic.C));
}

bool StezeniaKalibracyjneJednakowe(AppContext& ctx, CalibrationGrid& grid) {
    const int unit = UnitReads<IrModuleState>(ctx).ChannelUnit;
    // The sense is reversed against the number checks: true means that a duplicate was found and
    // focused.
    return !Passes(grid, SameConcentration(RowsOfGrid(grid), unit, Classic.focusLaterRow));
}

bool SygnalyKalibracyjneJednakowe(AppContext&, CalibrationGrid& grid) {
    return !Passes(grid, SameSignal(RowsOfGrid(grid), Classic.signalsEqualByValue, Classic.focusLaterRow));
}

bool SortujPunktyKalibracyjne(AppContext& ctx, CalibrationGrid& grid) {
    if (!OutOfOrder(RowsOfGrid(grid))) {
        return true;
    }
    const MsgResult answer = ctx.ui().messageWithKeys(
        QStringLiteral("TxtMsg_032"), Joined(ctx, "TxtMsg_032", "TxtMsg_033"), QStringLiteral("TxtMsg_034"),
        ctx.text(QStringLiteral("TxtMsg_034")), MsgButtons::YesNoCancel, MsgIcon::Warning);
    if (answer != MsgResult::Yes) {
        return false;
    }
    // An exchange sort directly on the grid: after pass i, row i holds the smallest used
    // concentration from there on. 300, 100, 200 becomes 100, 300, 200 in the first pass and 100,
    // 200, 300 in the second. Both signals have to move with their concentration, or a point would
    // be paired with another point's readings.
    for (int i = 1; i <= IrCell::PointCount; ++i) {
        for (int j = i + 1; j <= IrCell::PointCount; ++j) {
            CalibrationGridRow& a = grid.row(i);
            CalibrationGridRow& b = grid.row(j);
            if (a.Check2 && b.Check2 && GridNumber(b.txtStezenie) < GridNumber(a.txtStezenie)) {
                std::swap(a.txtStezenie, b.txtStezenie);
                std::swap(a.Text2, b.Text2);
                std::swap(a.Text21, b.Text21);
            }
        }
    }
    return true;
}

bool SygnalyKalibracyjneRosnace(AppContext&, CalibrationGrid& grid) {
    return Passes(grid, FallingSignal(RowsOfGrid(grid)));
}

void UstalTabKal(AppContext& ctx, CalibrationGrid& grid) {
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    const int unit = UnitReads<IrModuleState>(ctx).ChannelUnit;
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        CalibrationGridRow& r = grid.row(p);
        // The "0" is written into the grid row itself, so the user's text is replaced. Ticked rows
        // are not mended, which is why the checks have to run before this step.
        if (!r.Check2) {
            for (QString* signal : {&r.Text2, &r.Text21}) {
                if (!IsGridNumber(*signal)) {
                    *signal = QStringLiteral("0");
                }
            }
        }
        // A value is passed for unticked rows too, so column 1 is overwritten in every row, unlike
        // in the quarel generation.
        const double concentration =
            r.Check2 || IsGridNumber(r.txtStezenie) ? GridNumber(r.txtStezenie) : 0.0;
        StoreEnteredPoint(t, p, r.Check2, concentration, r.Text2, r.Text21, unit);
    }
}

bool PokrycieZakresu(AppContext& ctx) {
    return Covers(UnitReads<CalibrationTables>(ctx), UnitReads<IrModuleState>(ctx).ChannelRange);
}

bool ObliczAproksymacje(AppContext& ctx) {
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    return ComputeCurve(t, UnitReads<IrModuleState>(ctx), Classic.C, t.ApproximationType, CurveFit::Rounding::None);
}

} // namespace classic

// ---- The quarel generation ----

namespace quarel {

void CopyGridToEntries(AppContext& ctx, const CalibrationGrid& grid) {
    // All 11 rows are replaced at once, ticks included. Grid edits made afterwards have no effect
    // on the run until this is called again.
    UnitReads<CalibrationTables>(ctx).Entries = RowsOfGrid(grid);
}

int CountUsedEntries(AppContext& ctx) {
    return UsedCount(RowsOfEntries(UnitReads<CalibrationTables>(ctx)));
}

bool CheckCalibrationEntries(AppContext& ctx, CalibrationGrid& grid) {
    // The minimum is 3 regardless of ApproximationType, because ComputeCalibrationCurve uses the
    // power law in every case.
    return Validate(ctx, Quarel, RowsOfEntries(UnitReads<CalibrationTables>(ctx)), 3, grid);
}

bool EntryConcentrationsNumeric(AppContext& ctx, CalibrationGrid& grid) {
    return Passes(grid, BadConcentration(RowsOfEntries(UnitReads<CalibrationTables>(ctx))));
}

bool EntrySignalsNumeric(AppContext& ctx, CalibrationGrid& grid) {
    return Passes(grid, BadSignal(RowsOfEntries(UnitReads<CalibrationTables>(ctx)), Quarel.C));
}

bool DuplicateEntryConcentrations(AppContext& ctx, CalibrationGrid& grid) {
    const int unit = UnitReads<IrModuleState>(ctx).ChannelUnit;
    return !Passes(
        grid, SameConcentration(RowsOfEntries(UnitReads<CalibrationTables>(ctx)), unit, Quarel.focusLaterRow));
}

bool DuplicateEntrySignals(AppContext& ctx, CalibrationGrid& grid) {
    return !Passes(grid, SameSignal(RowsOfEntries(UnitReads<CalibrationTables>(ctx)), Quarel.signalsEqualByValue,
                                    Quarel.focusLaterRow));
}

bool OfferEntrySort(AppContext& ctx, CalibrationGrid& grid) {
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    if (!OutOfOrder(RowsOfEntries(t))) {
        return true;
    }
    const MsgResult answer =
        ctx.ui().messageWithKeys(QStringLiteral("TxtMsg_p_032"), Joined(ctx, "TxtMsg_p_032", "TxtMsg_p_033"),
                                 QStringLiteral("TxtMsg_p_034"), ctx.text(QStringLiteral("TxtMsg_p_034")),
                                 MsgButtons::YesNo, MsgIcon::Warning);
    if (answer != MsgResult::Yes) {
        return false;
    }
    // The sort works on the same tables that t refers to, so the loop below already reads the new
    // order. Tick boxes need no update, since sorting leaves the in-use flags in place.
    SortEntriesByConcentration(ctx);
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        const CalibrationPointEntry& e = t.CalibrationPointEntries(p);
        CalibrationGridRow& r = grid.row(p);
        r.txtStezenie = e.Concentration;
        r.Text2 = e.X1;
        r.Text21 = e.X2;
    }
    return true;
}

// Copies the used entries out before writing back, as the target positions are the same entries
// being read. With rows 1, 2 and 4 used at 300, 100 and 200, those rows end up with 100, 200 and
// 300 while row 3 stays untouched.
void SortEntriesByConcentration(AppContext& ctx) {
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    std::vector<int> positions;
    std::vector<CalibrationPointEntry> sorted;
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        if (t.CalibrationPointEntries(p).InUse) {
            positions.push_back(p);
            sorted.push_back(t.CalibrationPointEntries(p));
        }
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CalibrationPointEntry& a, const CalibrationPointEntry& b) {
                         return GridNumber(a.Concentration) < GridNumber(b.Concentration);
                     });
    for (size_t k = 0; k < positions.size(); ++k) {
        CalibrationPointEntry& e = t.CalibrationPointEntries(positions[k]);
        e.Concentration = sorted[k].Concentration;
        e.X1 = sorted[k].X1;
        e.X2 = sorted[k].X2;
    }
}

bool EntrySignalsRising(AppContext& ctx, CalibrationGrid& grid) {
    return Passes(grid, FallingSignal(RowsOfEntries(UnitReads<CalibrationTables>(ctx))));
}

void FillCalibrationTables(AppContext& ctx) {
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    const int unit = UnitReads<IrModuleState>(ctx).ChannelUnit;
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        CalibrationPointEntry& e = t.CalibrationPointEntries(p);
        // Applies to used entries as well, so a bad text in a used row would silently become 0
        // here; CheckCalibrationEntries has to refuse it first. The grid keeps its own texts.
        for (QString* text : {&e.Concentration, &e.X1, &e.X2}) {
            if (!IsGridNumber(*text)) {
                *text = QStringLiteral("0");
            }
        }
        // An entry not in use passes no concentration, so column 1 of CalPoints keeps the value it
        // had before.
        const std::optional<double> concentration =
            e.InUse ? std::optional(GridNumber(e.Concentration)) : std::nullopt;
        StoreEnteredPoint(t, p, e.InUse, concentration, e.X1, e.X2, unit);
    }
}

bool RangeCovered(AppContext& ctx) {
    return Covers(UnitReads<CalibrationTables>(ctx), UnitReads<IrModuleState>(ctx).ChannelRange);
}

bool ComputeCalibrationCurve(AppContext& ctx) {
    // The fixed 1 selects the power law; the ApproximationType held in the tables is not
    // consulted.
    return ComputeCurve(UnitReads<CalibrationTables>(ctx), UnitReads<IrModuleState>(ctx), Quarel.C, 1,
                        CurveFit::Rounding::Quarel);
}

} // namespace quarel

} // namespace tervo
