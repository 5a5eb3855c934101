#pragma once

#include "ir_module/CalibrationTables.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tervo {

class AppContext;
struct IrModuleState;

// The computation of an infrared module's 256-point curve from up to 11 measured points: the checks
// of the grid, the ordering of the points, the tables, the normalisation against the reference
// channel, the fit and the test that the curve rises strictly. No cells and no windows: it reads
// the grid model and the shared state (IrModuleState, CalibrationTables) and shows its messages
// through the context's message boxes.
//
// Each point has a concentration, the raw signal X1 of the measuring channel and the raw signal X2
// of the reference channel. The normalised signal of a used point is
//   K = C - (C - X20) x (C - X1) / (C - X2)
// with X20 the reference signal at the zero point (X20Signal) and C the generation's constant;
// curve point i stands for the concentration i x step.

inline constexpr double ClassicNormalisation = 1607000.0;
inline constexpr double QuarelNormalisation = 3910000.0;

// ---- The curve engine (shared with the stand-alone analysers) ----

// How a curve is fitted. The infrared generations and the stand-alone analyser variants differ only
// in these figures.
struct CurveFit {
    // The normalisation constant C; without one a point's signal is its X1 unchanged.
    std::optional<double> C;
    double X20 = 0; // the reference signal at the zero point
    // 0 piecewise linear through the two points around x, 1 the power law y = G x + H x^b + K through
    // three consecutive points (b by gas type, CurveExponent).
    int approximation = 1;
    int gasType = 255;
    // The concentration x of curve point i.
    std::function<double(int)> concentrationOf;
    // None: the fit as computed. Quarel: G and K whole numbers, H in single precision.
    // WholeCoefficient: the linear intercept and the power-law coefficient H rounded to whole numbers.
    enum class Rounding { None, Quarel, WholeCoefficient } rounding = Rounding::None;
    // The curve must fall (never rise, and end below its start) instead of rising strictly.
    bool falling = false;
};

// What concentration a unit's curve point i stands for. Steps: i x step ppm (the infrared modules and
// frmDrupa). ChannelUnit: F x i x step / 10^decimals ppm with F 10000 for a channel in % and 1 in ppm
// (frmTCD and frmVorido), computed in that order.
enum class CurveScale { Steps, ChannelUnit };
// The scale of a unit type: ChannelUnit for the stand-alone types 44 and 45 (frmTCD) and 47
// (frmVorido), Steps for every other.
CurveScale CurveScaleOfUnit(int unitType);
// The concentration in ppm of curve point i of the unit whose settings are in s.
double CurvePointConcentration(const IrModuleState& s, CurveScale scale, int i);

// Normalises the used points (CalPointFlags column 1) into CalPointSignals and fits CalCurve columns
// 1 and 2 for all 256 curve points, in double precision, each signal rounded half to even. True when
// the curve runs the way the fit asks; the whole curve is computed either way.
bool FitCalibrationCurve(CalibrationTables& t, const CurveFit& fit);

// ---- Numbers of the grid ----

// The grid's texts are read as every box is (core LocaleNumber): the locale's decimal separator or
// "."; the blanks that "# ### ##0" puts between digit groups are ignored. "1 234 567", "0.5" and,
// in a comma locale, "0,5" are numbers; "12a", "1e3", "------" and "" are not, and read as 0.
bool IsGridNumber(const QString& text);
double GridNumber(const QString& text);
// A value rounded half to even into 32 bits; a value that does not fit throws OverflowError.
int32_t CalInt(double value);

// ---- The classic generation (members of the classic window frmVyrnIR2ch) ----
// A used row is a ticked row. Checks that find an offending box set grid.Focus to it.
namespace classic {

// The number of ticked rows, also shown in Label13 as the text of "TxtQYR_037", ": " and the number.
int LiczbaPKalibracji(AppContext& ctx, CalibrationGrid& grid);
// The checks in their order, stopping at the first failure, which is shown as an error box titled
// "TxtMsg_027": the range box shows "???" ("TxtMsg_028"); fewer than 2 used rows with
// "Linear approx." or 3 with "Non-linear approx." ("TxtMsg_029"); then the four checks below
// ("TxtMsg_030", "TxtMsg_031", "TxtMsg_032", "TxtMsg_033"). The stand-alone analysers run the same
// checks with their own normalisation constant, which an X2 may not equal, or without one when they do
// not normalise.
bool PoprawneDaneDoKalibracji(AppContext& ctx, CalibrationGrid& grid,
                              std::optional<double> normalisation = ClassicNormalisation);
// Every used row's concentration is a number of 0 or more; else the first other row is focused.
bool StezeniaKalibracyjneLiczbowe(AppContext& ctx, CalibrationGrid& grid);
// Every used row's X1 is a number; only then the X2 boxes: each a number other than the constant C
// (a point with X2 = C cannot be normalised). The first offending box is focused.
bool SygnalyKalibracyjneLiczbowe(AppContext& ctx, CalibrationGrid& grid);
// Two used rows have the same concentration, compared in whole ppm ("5" and "5.0" are the same; so
// are two % entries that round alike); the later row is focused.
bool StezeniaKalibracyjneJednakowe(AppContext& ctx, CalibrationGrid& grid);
// Two used rows have numerically equal X1; the later row is focused.
bool SygnalyKalibracyjneJednakowe(AppContext& ctx, CalibrationGrid& grid);
// When the used rows do not stand in ascending order of concentration, asks once (Yes, No, Cancel:
// "TxtMsg_032", "TxtMsg_033", title "TxtMsg_034"); any answer but Yes gives false. Yes swaps the
// texts of used rows (the tick boxes stay) until they are in order.
bool SortujPunktyKalibracyjne(AppContext& ctx, CalibrationGrid& grid);
// False when X1 falls from a used row to a later one, whose X1 box is then focused. Equal values pass.
bool SygnalyKalibracyjneRosnace(AppContext& ctx, CalibrationGrid& grid);
// Fills CalPoints (columns 1, 2 and 7) and CalPointFlags column 1 from every row; an unticked row's
// signal texts that are not numbers become "0", and its concentration counts as 0.
void UstalTabKal(AppContext& ctx, CalibrationGrid& grid);
// True when a used point lies above 70 % of the range (0.7 x 256 x step ppm).
bool PokrycieZakresu(AppContext& ctx);
// Normalises the points into CalPointSignals and fits the curve into CalCurve columns 1 and 2 with
// the approximation chosen (ApproximationType), in double precision. True when the curve rises
// strictly; the whole curve is computed either way.
bool ObliczAproksymacje(AppContext& ctx);

} // namespace classic

// ---- The quarel generation (procedures of the calibration engine) ----
// The engine works on CalibrationPointEntries, copied from the grid at the start of a run; a used row
// is an entry in use. It focuses boxes of the grid row with the entry's number and writes sorted
// entries back into the grid.
namespace quarel {

// Entry p takes the tick and the three texts of grid row p.
void CopyGridToEntries(AppContext& ctx, const CalibrationGrid& grid);
int CountUsedEntries(AppContext& ctx);
// The checks of the classic generation with their own messages, titled "TxtMsg_p_042": range
// "TxtMsg_p_041", fewer than 3 entries "TxtMsg_p_043", then "TxtMsg_p_044", "TxtMsg_p_046",
// "TxtMsg_p_047" and "TxtMsg_p_048"; duplicates focus the earlier row.
bool CheckCalibrationEntries(AppContext& ctx, CalibrationGrid& grid);
bool EntryConcentrationsNumeric(AppContext& ctx, CalibrationGrid& grid);
bool EntrySignalsNumeric(AppContext& ctx, CalibrationGrid& grid);
// Concentrations compared in whole ppm, as in the classic generation.
bool DuplicateEntryConcentrations(AppContext& ctx, CalibrationGrid& grid);
// X1 texts equal character for character.
bool DuplicateEntrySignals(AppContext& ctx, CalibrationGrid& grid);
// When the entries in use are out of order, asks (Yes, No: "TxtMsg_p_032", "TxtMsg_p_033", title
// "TxtMsg_p_034"); No gives false. Yes sorts them and writes all 11 entries' texts into the grid.
bool OfferEntrySort(AppContext& ctx, CalibrationGrid& grid);
// A stable sort of the entries in use by their concentration's value into the used positions taken
// in ascending order; entries not in use and every in-use flag keep their places.
void SortEntriesByConcentration(AppContext& ctx);
bool EntrySignalsRising(AppContext& ctx, CalibrationGrid& grid);
// Replaces every text of an entry that is not a number by "0", then fills CalPointFlags column 1 and
// CalPoints columns 2 and 7 of every entry and column 1 of the entries in use.
void FillCalibrationTables(AppContext& ctx);
bool RangeCovered(AppContext& ctx);
// As ObliczAproksymacje with the power law, the quarel constant C and the quarel rounding of the fit
// (G and K whole numbers, H in single precision).
bool ComputeCalibrationCurve(AppContext& ctx);

} // namespace quarel

} // namespace tervo
