/*
 * Calibrates a stand-alone analyser: checks the points entered in the grid, fits a curve table to
 * them, and exchanges points, date and table with the unit's four-byte cells. Kalibruj runs the
 * steps in a fixed order, because each relies on the one before: check, sort, order of the
 * signals, filling the tables, range coverage, fit, confirmation and then the writes. The
 * CalibrationTables of the unit are the shared state between these steps, and the read functions
 * fill them from the unit. The other functions capture live signals, set or remove zeros and
 * calibrate with a single reference value.
 */
#include "standalone/StandaloneCalibration.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "ir_module/CalibrationCurve.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/WindowReads.h"
#include "link/Clock.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/UnfinishedWrites.h"
#include "link/UnitRoute.h"
#include "standalone/StandaloneLive.h"


#include <cmath>
#include <optional>
#include <vector>

namespace tervo::standalone {

namespace {

// Writes a whole cell and tells whether the unit answered.
bool WriteCell(AppContext& ctx, int cell, const IrCellBytes& b) {
    return WriteCellData(ctx, cell, b[0], b[1], b[2], b[3]).ok;
}

std::optional<IrCellBytes> ReadClassicCell(AppContext& ctx, int cell) {
    return ReadModuleCell(ctx, IrGeneration::Classic, cell);
}

QString TwoLines(AppContext& ctx, const char* first, const char* second, bool blankLine = false) {
    return ctx.text(QLatin1String(first)) + (blankLine ? QStringLiteral("\n\n") : QStringLiteral("\n")) +
           ctx.text(QLatin1String(second));
}

MsgResult Ask(AppContext& ctx, const char* firstKey, const QString& text, MsgButtons buttons, MsgIcon icon) {
    return ctx.ui().messageWithKeys(QLatin1String(firstKey), text, QStringLiteral("TxtMsg_025"),
                                    ctx.text(QStringLiteral("TxtMsg_025")), buttons, icon);
}

void Tell(AppContext& ctx, const char* key, MsgIcon icon) {
    ctx.ui().messageKey(QLatin1String(key), MsgButtons::Ok, icon, QStringLiteral("TxtMsg_025"));
}

double Power10(int decimals) {
    return std::pow(10.0, decimals);
}

// F of the full scale: 10000 for %, 1 for ppm.
double UnitFactor(AppContext& ctx) {
    return UnitReads<IrModuleState>(ctx).ChannelUnit == 1 ? 10000.0 : 1.0;
}

// The constant a point's signal is normalised with; frmVorido takes X1 as it is.
std::optional<double> NormalisationOf(StandaloneVariant v) {
    return v == StandaloneVariant::Vorido ? std::nullopt : std::optional(Normalisation);
}

} // namespace

// ---- Points and the table ----

void KasujTabliceKalibracyjne(AppContext& ctx, CalibrationGrid& grid) {
    tervo::KasujTabliceKalibracyjne(UnitReads<CalibrationTables>(ctx));
    // Only X2 is reset in the grid; concentrations, X1 and ticks stay as entered.
    for (CalibrationGridRow& r : grid.rows) {
        r.Text21 = QString::number(ReferenceSignal);
    }
}

bool PoprawneDaneDoKalibracji(AppContext& ctx, StandaloneVariant v, CalibrationGrid& grid) {
    // UnitFactor takes every unit other than 1 as ppm, so a unit above 1 would be scaled wrongly
    // and is refused before the grid is looked at.
    if (UnitReads<IrModuleState>(ctx).ChannelUnit > 1) {
        ctx.ui().messageKey(QStringLiteral("TxtMsg_028"), MsgButtons::Ok, MsgIcon::Critical,
                            QStringLiteral("TxtMsg_027"));
        return false;
    }
    return classic::PoprawneDaneDoKalibracji(ctx, grid, NormalisationOf(v));
}

// Compares every ticked point with every later ticked one, so unticked rows in between do not
// matter. Equal signals pass. With 900 at point 1 and 950 at point 2 the check fails and the focus
// goes to X1 of point 2. The rows must already be sorted.
bool SygnalyKalibracyjneMalejace(AppContext&, CalibrationGrid& grid) {
    for (int i = 1; i <= IrCell::PointCount; ++i) {
        for (int j = i + 1; j <= IrCell::PointCount; ++j) {
            if (grid.row(i).Check2 && grid.row(j).Check2 &&
                GridNumber(grid.row(i).Text2) < GridNumber(grid.row(j).Text2)) {
                grid.Focus = GridFocus{j, GridBox::Text2};
                return false;
            }
        }
    }
    return true;
}

// The result is in the unit of the table's concentrations. With unit 1, range 10, divider 250 and
// 1 decimal it is 10000 * 10 * 250 / (250 * 10) = 10000. The division is done in floating point,
// so a zero divider does not trap; no point can then reach the limit in PokrycieZakresu.
double FullScale(AppContext& ctx, StandaloneVariant v) {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx);
    if (v == StandaloneVariant::Drupa) {
        return 256.0 * s.ChannelRange;
    }
    return UnitFactor(ctx) * s.ChannelRange * 250.0 / (s.Divider * Power10(s.ChannelDecimals));
}

// At least one point in use must lie above 70 % of the full scale: with a full scale of 10000, a
// highest point of 6900 fails and one of 7500 passes. It reads the tables and not the grid, so
// they have to be filled first.
bool PokrycieZakresu(AppContext& ctx, StandaloneVariant v) {
    const CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    const double limit = 0.7 * FullScale(ctx, v);
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        if (t.CalPointFlags(p, 1) == FlagInUse && t.CalPoints(p, 1) > limit) {
            return true;
        }
    }
    return false;
}

bool ObliczAproksymacje(AppContext& ctx, StandaloneVariant v) {
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    IrModuleState& s = UnitReads<IrModuleState>(ctx);
    s.X20Signal = ReferenceSignal;
    const CurveScale scale = v == StandaloneVariant::Drupa ? CurveScale::Steps : CurveScale::ChannelUnit;
    // The variants differ in three settings: Vorido fits X1 without normalisation and expects a
    // falling curve, Tcd rounds to whole coefficients, and Drupa counts concentrations in steps
    // instead of the channel unit. The lambda holds a reference to the unit's state, which is fine
    // while the fit is used only within this function.
    CurveFit fit{.C = NormalisationOf(v),
                 .X20 = ReferenceSignal,
                 .approximation = t.ApproximationType,
                 .gasType = s.ChannelGasType,
                 .concentrationOf = [&s, scale](int i) { return CurvePointConcentration(s, scale, i); },
                 .rounding = v == StandaloneVariant::Tcd ? CurveFit::Rounding::WholeCoefficient
                                                         : CurveFit::Rounding::None,
                 .falling = v == StandaloneVariant::Vorido};
    bool ok = FitCalibrationCurve(t, fit);
    // An entry the unit's 24-bit cells cannot hold makes the table unusable.
    for (int i = 0; i < IrCell::CurveLength; ++i) {
        const double y = t.CalCurve(i, 2);
        // Written as a negated range test so that NaN, for which every comparison is false, is
        // rejected as well. The computed entries stay in the table even when the result is false.
        if (!(y >= NoSignal && y <= MaxSignal)) {
            ok = false;
        }
    }
    return ok;
}

// ---- Calibration data in the unit ----

int PointBase(int unitType) {
    return IsStandaloneAnalyser(unitType) ? 460 : 20;
}

namespace {

// Cell numbers of one calibration point. WritePoints, RunCells and the read functions all take
// them from ActiveCells or FactoryCells, so that writing, putting back and reading address the
// same cells.
struct PointCells {
    int concentration;
    int x1;
    int x2;
};

// Point 3 uses cells 462, 482 and 162 on a stand-alone analyser, and 22, 42 and 162 on other
// units: the X2 block does not move with the base. The blocks lie 20 cells apart, so more than 20
// points would make them overlap.
PointCells ActiveCells(AppContext& ctx, int p) {
    const int base = PointBase(UnitTypeCode(ctx));
    return {base + p - 1, base + 20 + p - 1, 159 + p};
}

// These cells do not depend on the unit type: point 3 uses 182, 202 and 222.
PointCells FactoryCells(int p) {
    return {179 + p, 199 + p, 219 + p};
}

// The three cells of a point as the unit keeps them: concentration (with its in-use byte), X1, X2.
using PointBytes = std::array<IrCellBytes, 3>;

// Every point in its bytes, or nothing when one does not fit the unit's 24-bit cells: the points are
// checked before the first is written.
std::optional<std::vector<PointBytes>> EncodePoints(AppContext& ctx, const CalibrationGrid& grid) {
    const CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    std::vector<PointBytes> points;
    try {
        // Columns 1, 2 and 7 of the table hold concentration, X1 and X2 here. The in-use mark is
        // taken from the tick in the grid, so grid and table must describe the same points in the
        // same order.
        for (int p = 1; p <= IrCell::PointCount; ++p)
            points.push_back({EncodePoint(t.CalPoints(p, 1), grid.row(p).Check2), EncodeS24(t.CalPoints(p, 2)),
                              EncodeS24(t.CalPoints(p, 7))});
    } catch (const OverflowError&) {
        return std::nullopt;
    }
    return points;
}

// The 256 entries of CalCurve column 2 in their bytes, or nothing when one does not fit.
std::optional<std::vector<IrCellBytes>> EncodeTable(AppContext& ctx) {
    const CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    std::vector<IrCellBytes> entries;
    try {
        for (int i = 0; i < IrCell::CurveLength; ++i)
            entries.push_back(EncodeS24(CalInt(t.CalCurve(i, 2))));
    } catch (const OverflowError&) {
        return std::nullopt;
    }
    return entries;
}

// Writes concentration, X1 and X2 point by point and stops at the first cell the unit does not
// answer. Cells written up to then keep their new values; Kalibruj therefore calls this inside
// WriteAsOneAction, which can put the old ones back.
bool WritePoints(AppContext& ctx, CalibrationGrid& grid, bool factory, const IrReaderWindow& window) {
    const OperationScope busy(ctx, nullptr, OperationScope::Busy, window.UstalAktywnoscWFormie);
    const auto points = EncodePoints(ctx, grid);
    if (!points)
        return false; // a point the 24-bit cells cannot hold: nothing is written
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        const PointCells cells = factory ? FactoryCells(p) : ActiveCells(ctx, p);
        const PointBytes& bytes = (*points)[std::size_t(p - 1)];
        CalibrationGridRow& row = grid.row(p);
        if (!WriteCell(ctx, cells.concentration, bytes[0]))
            return false;
        // This changes only what the grid shows. The bytes to send were encoded from the tables
        // before the loop began, so the zero typed in here does not reach the unit in this run.
        if (!row.Check2 && !IsGridNumber(row.Text2)) {
            row.Text2 = QStringLiteral("0");
            row.Text21 = QStringLiteral("0");
        }
        if (!WriteCell(ctx, cells.x1, bytes[1]) || !WriteCell(ctx, cells.x2, bytes[2]))
            return false;
    }
    return true;
}

} // namespace

bool OdeslijPunktyKalibracyjne(AppContext& ctx, CalibrationGrid& grid, const IrReaderWindow& window) {
    return WritePoints(ctx, grid, false, window);
}

bool OdeslijPunktyKalibracyjneFactory(AppContext& ctx, CalibrationGrid& grid, const IrReaderWindow& window) {
    return WritePoints(ctx, grid, true, window);
}

bool OdeslijDateKalibracji(AppContext& ctx) {
    // The date is the PC's, not one kept by the unit.
    return WriteCell(ctx, IrCell::CalibrationDate, EncodeDayCount(ctx.get<PcClock>().now().date()));
}

// Writes the table entry by entry and reads each one back before the next. Equal bytes move on to
// the next entry, different bytes send the whole table again from entry 0, and a missing answer
// ends the write with false. The result is true only when one uninterrupted pass has confirmed
// every entry.
bool WriteCalibrationTable(AppContext& ctx, bool factory, const TableRecord& record, const IrReaderWindow& window) {
    const OperationScope busy(ctx, nullptr, OperationScope::Busy, window.UstalAktywnoscWFormie);
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    const int firstCell = factory ? IrCell::FactoryCurve(0) : IrCell::ActiveCurve(0);
    // The same columns that CzytajCharakterystykeIR fills: 3 for the active table and 4 for the
    // factory table. Column 2, the computed curve, is not touched.
    const int readColumn = factory ? 4 : 3;
    // An entry the 24-bit cells cannot hold refuses the table before its first entry is written.
    const auto entries = EncodeTable(ctx);
    bool written = entries.has_value();
    int restarts = 0;
    // The loop has no step of its own: i grows only after an entry has been confirmed and goes
    // back to 0 on a mismatch.
    for (int i = 0; i < IrCell::CurveLength && written;) {
        ctx.mainWindow().SetStatusText(ctx.text(QStringLiteral("TxtQYR_029")) + QStringLiteral(" #") +
                                       QString::number(i) + QStringLiteral(" (#256)"));
        const IrCellBytes& bytes = (*entries)[std::size_t(i)];
        const bool sent = WriteCell(ctx, firstCell + i, bytes);
        const std::optional<IrCellBytes> back = sent ? ReadClassicCell(ctx, firstCell + i) : std::nullopt;
        if (!back) {
            written = false;
            break;
        }
        // For the factory table the value read is kept even when it differs from the one sent; for
        // the active table it is kept only on a match.
        if (factory) {
            t.CalCurve(i, readColumn) = DecodeS24(*back);
        }
        if (*back == bytes) {
            t.CalCurve(i, readColumn) = DecodeS24(*back);
            // Only confirmed entries reach the record. After a restart the earlier lines remain,
            // followed by the restart lines and the table from its beginning, so the last pass in
            // the file is the one that counts. A failed line does not stop the write to the unit.
            if (record.file) {
                record.file->write(TableLine(record.variant, t.CalCurve(i, 1), t.CalCurve(i, 2)));
            }
            ++i;
            continue;
        }
        // The unit holds something else: the whole table is written again.
        ++restarts;
        // The first 20 mismatches restart silently. The counter is not reset, so from the 21st on
        // every further mismatch asks, and any answer but Yes gives up.
        if (restarts > 20) {
            const MsgResult goOn = ctx.ui().messageWithKeys(
                QStringLiteral("TxtQYR_030"), QString::number(restarts) + u' ' + ctx.text(QStringLiteral("TxtQYR_030")),
                {}, {}, MsgButtons::YesNo, MsgIcon::Question);
            if (goOn != MsgResult::Yes) {
                written = false;
                break;
            }
        }
        if (record.file) {
            record.file->writeAll(RestartLines());
        }
        i = 0;
    }
    emit ctx.notifier().UpdateStatusBar(false);
    return written;
}

bool OdeslijTabeleKalibracyjna(AppContext& ctx, StandaloneVariant v, const QString& serialLabel,
                               const RecordSettings& settings, const CalibrationGrid& grid,
                               const IrReaderWindow& window) {
    // The table is written all the same when its record cannot be; the status bar names the record
    // that is missing or incomplete.
    const QString recordPath = AnalyserRecordPath(ctx, serialLabel);
    const auto recordFailed = [&] { ctx.mainWindow().SetStatusText(QStringLiteral("ERROR: ") + recordPath); };
    LineFile file;
    const bool recording = file.open(recordPath, false) && file.writeAll(CalibrationRecordHead(ctx, settings, grid));
    if (!recording)
        recordFailed();
    // Without a usable record file a null pointer is passed, and the table is then written without
    // recording. The file is closed only after the last entry, because its lines are added during
    // the write.
    const bool written = WriteCalibrationTable(ctx, false, {recording ? &file : nullptr, v}, window);
    if (recording && !file.close())
        recordFailed();
    // The result speaks of the unit's table alone; a failed record leaves it true.
    return written;
}

bool OdeslijTabeleKalibracyjnaFactory(AppContext& ctx, const IrReaderWindow& window) {
    return WriteCalibrationTable(ctx, true, {}, window);
}

// Reads back what the unit holds in four stages: active table, factory table, active points,
// factory points. The first cell without an answer ends all of them, since every loop also tests
// complete. Values read until then stay in the tables, so readers have to look at CurveLoaded,
// which is cleared at the start and set only after a full read.
void CzytajCharakterystykeIR(AppContext& ctx, const IrReaderWindow& window) {
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    t.CurveLoaded = false;
    // The callback is optional. There is no return between here and the matching call at the end,
    // so the button is enabled again after a failed read too.
    if (window.EnableCommand7) {
        window.EnableCommand7(false);
    }
    bool complete = true;
    {
        const OperationScope busy(ctx, nullptr, OperationScope::Busy, window.UstalAktywnoscWFormie);
        const auto status = [&](int n, int stage) {
            ctx.mainWindow().SetStatusText(ctx.text(QStringLiteral("TxtQYR_020")) + QStringLiteral(" #") +
                                           QString::number(n) + QStringLiteral(" (%1/4)").arg(stage));
        };
        // Reads a cell into a value (and an in-use flag); false when the unit did not answer.
        const auto read = [&](int cell, auto&& store) {
            const std::optional<IrCellBytes> b = ReadClassicCell(ctx, cell);
            if (b) {
                store(*b);
            }
            return b.has_value();
        };
        for (int stage = 1; stage <= 2 && complete; ++stage) {
            const int first = stage == 1 ? IrCell::ActiveCurve(0) : IrCell::FactoryCurve(0);
            for (int i = 0; i < IrCell::CurveLength && complete; ++i) {
                status(i, stage);
                // Stage 1 fills column 3 and stage 2 column 4, leaving the computed curve in
                // column 2 for comparison.
                complete = read(first + i, [&](const IrCellBytes& b) { t.CalCurve(i, stage + 2) = DecodeS24(b); });
            }
        }
        for (int stage = 3; stage <= 4 && complete; ++stage) {
            const bool factory = stage == 4;
            for (int p = 1; p <= IrCell::PointCount && complete; ++p) {
                status(p, stage);
                const PointCells cells = factory ? FactoryCells(p) : ActiveCells(ctx, p);
                // Active points go to columns 3 and 4 with flag column 2; factory points go to
                // columns 5, 6 and 8 with flag column 3. X2 is read for factory points only. The
                // chain stops at the first cell that is not answered.
                complete = read(cells.concentration,
                                [&](const IrCellBytes& b) {
                                    const IrPoint point = DecodePoint(b);
                                    t.CalPoints(p, factory ? 5 : 3) = point.value;
                                    t.CalPointFlags(p, factory ? 3 : 2) = point.inUse ? FlagInUse : FlagNotInUse;
                                }) &&
                           read(cells.x1, [&](const IrCellBytes& b) { t.CalPoints(p, factory ? 6 : 4) = DecodeS24(b); }) &&
                           (!factory || read(cells.x2, [&](const IrCellBytes& b) { t.CalPoints(p, 8) = DecodeS24(b); }));
            }
        }
        if (!complete) {
            ctx.mainWindow().SetStatusText(ctx.text(QStringLiteral("TxtSA_002")));
        }
        emit ctx.notifier().UpdateStatusBar(false);
        t.CurveLoaded = complete;
    }
    if (window.EnableCommand7) {
        window.EnableCommand7(true);
    }
}

namespace {

// Reads the points into the grid row by row, with the in-use marks going to the tables as well. A
// missing answer returns false but leaves the rows read so far changed, so the grid can then hold
// a mixture of old and new points.
bool ReadPointsIntoGrid(AppContext& ctx, CalibrationGrid& grid, bool factory, const IrReaderWindow& window) {
    const OperationScope busy(ctx, nullptr, OperationScope::Busy, window.UstalAktywnoscWFormie);
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    const int unit = UnitReads<IrModuleState>(ctx).ChannelUnit;
    bool complete = true;
    for (int p = 1; p <= IrCell::PointCount && complete; ++p) {
        const PointCells cells = factory ? FactoryCells(p) : ActiveCells(ctx, p);
        CalibrationGridRow& row = grid.row(p);
        const auto concentration = ReadClassicCell(ctx, cells.concentration);
        if (!concentration) {
            complete = false;
            break;
        }
        const IrPoint point = DecodePoint(*concentration);
        row.Check2 = point.inUse;
        t.CalPointFlags(p, factory ? 3 : 2) = point.inUse ? FlagInUse : FlagNotInUse;
        // X1 goes to Text2 and X2 to Text21. Leaving this inner loop early also ends the outer
        // one, because complete is then false.
        for (const auto& [cell, text] : {std::pair{cells.x1, &row.Text2}, std::pair{cells.x2, &row.Text21}}) {
            const auto signal = ReadClassicCell(ctx, cell);
            if (!signal) {
                complete = false;
                break;
            }
            // The concentration is shown only once X1 has been answered too. The cell holds ppm,
            // so with unit 1 a value of 25000 is shown as 2.5 percent.
            if (text == &row.Text2) {
                row.txtStezenie = PlainNumber(unit == 1 ? point.value / 10000.0 : double(point.value));
            }
            *text = FormatDigitGroups(DecodeS24(*signal));
        }
    }
    if (!complete) {
        return false;
    }
    // Point 1 is the zero point: it is forced to be in use with concentration 0, whatever the unit
    // holds for it.
    grid.row(1).Check2 = true;
    grid.row(1).txtStezenie = QStringLiteral("0");
    t.CalPointFlags(1, factory ? 3 : 2) = FlagInUse;
    // Factory points keep the X2 read from the unit. Active points get the fixed reference signal
    // in every row instead, and percentages are brought to two decimals.
    if (factory) {
        return true;
    }
    for (CalibrationGridRow& row : grid.rows) {
        row.Text21 = QString::number(ReferenceSignal);
        if (unit == 1) {
            row.txtStezenie = FormatFixed(GridNumber(row.txtStezenie), 2);
        }
    }
    return true;
}

} // namespace

bool ReadCalPoints(AppContext& ctx, CalibrationGrid& grid, const IrReaderWindow& window) {
    return ReadPointsIntoGrid(ctx, grid, false, window);
}

bool ReadFactoryPoints(AppContext& ctx, CalibrationGrid& grid, const IrReaderWindow& window) {
    return ReadPointsIntoGrid(ctx, grid, true, window);
}

// Takes the last live reading and does not ask the unit again. Without an answered reading the
// grid stays as it is. A capture file that cannot be written does not undo the capture: the result
// is still true, and WriteCaptureFile reports the failure itself.
bool Capture(AppContext& ctx, CalibrationGrid& grid, int p, const QString& serialLabel) {
    const StandaloneLiveState& live = UnitReads<StandaloneLiveState>(ctx);
    if (!live.LiveSignal1Answered) {
        ctx.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    grid.row(p).Text2 = FormatDigitGroups(live.LiveSignal1);
    WriteCaptureFile(ctx, serialLabel, grid);
    return true;
}

// ---- Zeroing ----

void Zeroing(AppContext& ctx, StandaloneVariant v, const IrReaderWindow& window) {
    // The braces end the busy state before the message opens. The settings are stored only after
    // the zero command was answered, and success is reported only when both were.
    bool answered = false;
    {
        const OperationScope busy(ctx, nullptr, OperationScope::Busy, window.UstalAktywnoscWFormie);
        answered = SendZero(ctx, 0, 32768, v == StandaloneVariant::Drupa ? 0 : 1) && SendStoreSettings(ctx);
    }
    ctx.ui().messageKey(answered ? QStringLiteral("TxtMsg_026") : QStringLiteral("TxtMsg_006"), MsgButtons::Ok,
                        answered ? MsgIcon::Information : MsgIcon::Critical);
}

// Sends the removal and then stores the settings; without an answer to the first, the second is
// not sent. The flag is left to the caller: RemoveZero chooses it by variant, while Kalibruj
// passes 0 for every variant.
bool UsuwajZerowanie(AppContext& ctx, uint8_t channel, uint8_t flag, const IrReaderWindow& window) {
    const OperationScope busy(ctx, nullptr, OperationScope::Busy, window.UstalAktywnoscWFormie);
    return SendFrame(ctx, UnitAddress(ctx), CommandCode::RemoveZero, FrameData{channel, flag}).ok &&
           SendStoreSettings(ctx);
}

void RemoveZero(AppContext& ctx, StandaloneVariant v, const IrReaderWindow& window) {
    const bool answered = UsuwajZerowanie(ctx, 0, v == StandaloneVariant::Drupa ? 0 : 1, window);
    ctx.ui().messageKey(answered ? QStringLiteral("TxtMsg_046") : QStringLiteral("TxtMsg_006"), MsgButtons::Ok,
                        answered ? MsgIcon::Information : MsgIcon::Critical);
}

namespace {

// The buttons below have no text of their own for success; a step the unit did not answer is told.
void TellNotAnswered(AppContext& ctx) {
    ctx.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

} // namespace

void ZeroChannel(AppContext& ctx, int channel, const IrReaderWindow& window) {
    // A channel outside 0 to 9 is ignored without a message, before the number is narrowed to a
    // byte.
    if (channel < 0 || channel > 9) {
        return;
    }
    bool answered = false;
    {
        const OperationScope busy(ctx, nullptr, OperationScope::Busy, window.UstalAktywnoscWFormie);
        answered = SendZero(ctx, static_cast<uint8_t>(channel), 32768, 0);
    }
    if (!answered) {
        TellNotAnswered(ctx);
    }
}

// The channel is not checked here and goes out as a single byte, so the caller must pass a number
// that fits one.
void RemoveChannelZero(AppContext& ctx, int channel, const IrReaderWindow& window) {
    bool answered = false;
    {
        const OperationScope busy(ctx, nullptr, OperationScope::Busy, window.UstalAktywnoscWFormie);
        answered = SendRemoveZero(ctx, static_cast<uint8_t>(channel));
    }
    if (!answered) {
        TellNotAnswered(ctx);
    }
}

bool SinglePointCalibration(AppContext& ctx, const QString& reference) {
    const int decimals = UnitReads<IrModuleState>(ctx).ChannelDecimals;
    // Text that is not a number becomes NaN, which fails the range test below and so gets the same
    // message as a value out of range.
    const double v = IsGridNumber(reference) ? std::floor(GridNumber(reference) * Power10(decimals)) : NAN;
    if (!(v >= -32768 && v <= 32767)) {
        ctx.ui().messageKey(QStringLiteral("TxtSA_001"), MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    if (!SendCalibrate(ctx, 0, v)) {
        TellNotAnswered(ctx);
        return false;
    }
    return true;
}

void ResetChannel1Calibration(AppContext& ctx) {
    // The window does not read channel 1's reference: both cells are read first, so that a reset that
    // stops half-way can put back what it wrote.
    const int reference = ChannelBlockCell(1, ChannelCell::Reference);
    const int signal = ChannelBlockCell(1, ChannelCell::CalibrationSignal);
    // The chain stops at the first step that fails, so when either cell cannot be read nothing is
    // written.
    const bool answered =
        ReadCellsBeforeWriting(ctx, {reference, signal}) &&
        WriteCellWord(ctx, reference, 0, 0x00, 0x80) && WriteCellData(ctx, signal, 0x20, 0xA1, 0x87, 0x00).ok;
    if (!answered) {
        TellNotAnswered(ctx);
    }
}

// ---- The "CALIBRATE" run ----

namespace {

// The cells a part of the run writes: the points, the date (active part only) and the table. Each part
// is written as one action (link/UnfinishedWrites.h): the cells it overwrites are read first, so that a
// part that stops half-way puts every one of them back and the unit keeps no table of two calibrations.
std::vector<int> RunCells(AppContext& ctx, bool factory) {
    // The list has to name every cell the writers of the same part touch. A cell added to
    // WritePoints or WriteCalibrationTable but not here would keep its new value after a part was
    // put back.
    std::vector<int> cells;
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        const PointCells c = factory ? FactoryCells(p) : ActiveCells(ctx, p);
        cells.insert(cells.end(), {c.concentration, c.x1, c.x2});
    }
    if (!factory)
        cells.push_back(IrCell::CalibrationDate);
    for (int i = 0; i < IrCell::CurveLength; ++i)
        cells.push_back(factory ? IrCell::FactoryCurve(i) : IrCell::ActiveCurve(i));
    return cells;
}

} // namespace

// Takes the grid through the whole calibration. Refused, NotAccepted and NotSent are returned
// before anything is sent to the unit. WriteFailed stands for a failure from the last encoding
// check onwards, and the two Written results tell how far a successful run went.
CalibrationRunEnd Kalibruj(AppContext& ctx, StandaloneVariant v, CalibrationGrid& grid, const CalibrationRunHost& host) {
    // Sorting comes before the test of the signals, because that test compares each point with the
    // later ones. Vorido's signals must not rise with the concentration, while the other variants
    // use the test for rising signals.
    if (!PoprawneDaneDoKalibracji(ctx, v, grid) || !classic::SortujPunktyKalibracyjne(ctx, grid)) {
        return CalibrationRunEnd::Refused;
    }
    const bool ordered = v == StandaloneVariant::Vorido ? SygnalyKalibracyjneMalejace(ctx, grid)
                                                        : classic::SygnalyKalibracyjneRosnace(ctx, grid);
    if (!ordered) {
        Tell(ctx, "TxtMsg_038", MsgIcon::Critical);
        return CalibrationRunEnd::Refused;
    }
    // The tables are filled from the checked and sorted grid here; the coverage test, the fit and
    // the encoding below read them. A later change to the grid would not reach them.
    classic::UstalTabKal(ctx, grid);
    if (!PokrycieZakresu(ctx, v)) {
        const QString text = TwoLines(ctx, "TxtMsg_035", "TxtMsg_036") + QStringLiteral("\n\n") +
                             ctx.text(QStringLiteral("TxtMsg_037"));
        // No and Cancel have the same effect: only Yes continues with points that cover too little
        // of the range.
        if (Ask(ctx, "TxtMsg_035", text, MsgButtons::YesNoCancel, MsgIcon::Warning) != MsgResult::Yes) {
            return CalibrationRunEnd::Refused;
        }
    }
    const bool ok = ObliczAproksymacje(ctx, v);
    // The chart is shown before the result of the fit is examined, so a curve that is about to be
    // rejected is drawn as well.
    if (host.ShowChart) {
        host.ShowChart();
    }
    if (!ok) {
        Ask(ctx, "TxtMsg_044", TwoLines(ctx, "TxtMsg_044", "TxtMsg_045", true), MsgButtons::Ok, MsgIcon::Critical);
        return CalibrationRunEnd::NotAccepted;
    }
    if (Ask(ctx, "TxtMsg_039", ctx.text(QStringLiteral("TxtMsg_039")), MsgButtons::YesNoCancel,
            MsgIcon::Question) != MsgResult::Yes) {
        return CalibrationRunEnd::NotSent;
    }
    // Used for every return from here on, so that the chart is redrawn however the run ends and a
    // failed write is told in one place.
    const auto end = [&](CalibrationRunEnd result) {
        if (result == CalibrationRunEnd::WriteFailed) {
            Tell(ctx, "TxtMsg_043", MsgIcon::Critical);
        }
        if (host.RedrawChart) {
            host.RedrawChart();
        }
        return result;
    };
    // Everything the run writes must fit the unit's cells before the first write, the zero removal.
    if (!EncodePoints(ctx, grid) || !EncodeTable(ctx)) {
        return end(CalibrationRunEnd::WriteFailed);
    }
    // The zero removal and its store are steps of the run like the writes after them: the calibration is
    // not written over a zero the unit still holds.
    if (!UsuwajZerowanie(ctx, 0, 0, host.window) || !WriteAsOneAction(ctx, RunCells(ctx, false), [&] {
            // The points go first, then the date, then the table. The first false skips the rest
            // and makes the whole action fail.
            return OdeslijPunktyKalibracyjne(ctx, grid, host.window) && OdeslijDateKalibracji(ctx) &&
                   OdeslijTabeleKalibracyjna(ctx, v, host.serialLabel, host.settings, grid, host.window);
        })) {
        return end(CalibrationRunEnd::WriteFailed);
    }
    // The factory copy is offered at the service level only.
    if (!ctx.get<CoreState>().ServiceMode ||
        Ask(ctx, "TxtMsg_040", TwoLines(ctx, "TxtMsg_040", "TxtMsg_041", true), MsgButtons::YesNo,
            MsgIcon::Warning) != MsgResult::Yes) {
        // Declining the factory copy is a normal end: the active calibration has been written by
        // now and stays.
        return end(CalibrationRunEnd::ActiveWritten);
    }
    // The factory part is an action of its own. If it fails, the run ends as WriteFailed although
    // the active calibration has already been written, and the cells listed for this part are the
    // factory ones only.
    if (!WriteAsOneAction(ctx, RunCells(ctx, true), [&] {
            return OdeslijPunktyKalibracyjneFactory(ctx, grid, host.window) &&
                   OdeslijTabeleKalibracyjnaFactory(ctx, host.window);
        })) {
        return end(CalibrationRunEnd::WriteFailed);
    }
    Tell(ctx, "TxtMsg_042", MsgIcon::Information);
    return end(CalibrationRunEnd::FactoryWritten);
}

} // namespace tervo::standalone
