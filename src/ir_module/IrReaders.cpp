/*
 * Reads settings, calibration points and curves from infrared modules of both generations into the
 * window's IrModuleState, its CalibrationTables or a calibration grid. Every cell goes through
 * ReadModuleCell, which hides how the two generations are addressed and gives an empty result for
 * an unanswered read. The settings and table readers go on after such a read and return false at
 * the end, whereas the grid readers stop at it. The grid readers also depend on ChannelUnit, so
 * the settings have to be read before them. The classic and quarel parts differ in their cell
 * lists, status texts and handling of the busy flag.
 */
#include "ir_module/IrReaders.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/ExceptionBarrier.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkFacts.h"
#include "link/UnitRoute.h"

#include <exception>
#include <vector>

namespace tervo {

// Classic cells are read through ReadCell, which already delivers the four data bytes; quarel
// cells are requested with a frame of their own. An empty result means no answer, so callers must
// test it before decoding.
std::optional<IrCellBytes> ReadModuleCell(AppContext& ctx, IrGeneration generation, int cell) {
    if (generation == IrGeneration::Classic) {
        const CellRead read = ReadCell(ctx, cell);
        if (!read.ok) {
            return std::nullopt;
        }
        return read.d;
    }
    const Answer a = SendFrame(ctx, UnitAddress(ctx), CommandCode::ReadCell, CellReadFrame(cell));
    if (!a.ok) {
        return std::nullopt;
    }
    // Answer byte 0 is not part of the cell: index 0 of the result is answer byte 1.
    return IrCellBytes{a[1], a[2], a[3], a[4]};
}

namespace {

void IrReadersShowStatus(AppContext& ctx, const QString& text) {
    ctx.mainWindow().SetStatusText(text);
}

// Turns the in-use state of a decoded point into the number kept in CalPointFlags.
int16_t FlagOf(bool inUse) {
    return inUse ? FlagInUse : FlagNotInUse;
}

// ---- Settings ----

// One setting: its cell and what its bytes set.
struct SettingRead {
    int cell;
    // Called only with the bytes of an answered read, so it needs no failure case.
    std::function<void(IrModuleState&, const IrCellBytes&)> apply;
};

// Reads the settings in their order; a failed read leaves its setting and goes on.
// True when every cell answered; a cell that did not leaves its setting as it was.
bool ReadSettings(AppContext& ctx, IrGeneration generation, const std::vector<SettingRead>& reads) {
    // The state is filled cell by cell. After a partial failure it holds new values beside earlier
    // ones, and the result false is the only sign of it.
    IrModuleState& s = UnitReads<IrModuleState>(ctx);
    bool all = true;
    for (const SettingRead& r : reads) {
        if (const auto c = ReadModuleCell(ctx, generation, r.cell)) {
            r.apply(s, *c);
        } else {
            all = false;
        }
    }
    return all;
}

// Settings held as one u16 or one s24 value of a cell.
SettingRead U16Setting(int cell, int IrModuleState::*setting) {
    // The member pointer is captured by value, because the function's parameters are gone by the
    // time the setting is applied.
    return {cell, [setting](IrModuleState& s, const IrCellBytes& c) { s.*setting = DecodeU16(c); }};
}

// For signed values kept with the offset 8388608: the bytes 0, 0, 128 stand for 128 x 65536 =
// 8388608 and so decode to 0.
SettingRead S24Setting(int cell, int32_t IrModuleState::*setting) {
    return {cell, [setting](IrModuleState& s, const IrCellBytes& c) { s.*setting = DecodeS24(c); }};
}

// Covers channels 0 to 9, cells 268, 284 and so on up to 412. The entries 10 to 12 of
// AveragingTimes are not touched here and keep what they held.
std::vector<SettingRead> AveragingReads() {
    std::vector<SettingRead> reads;
    for (int k = 0; k <= 9; ++k) {
        reads.push_back({IrCell::Averaging(k),
                         [k](IrModuleState& s, const IrCellBytes& c) { s.AveragingTimes[k] = c[0]; }});
    }
    return reads;
}

const SettingRead CalibrationDateRead{IrCell::CalibrationDate, [](IrModuleState& s, const IrCellBytes& c) {
                                          s.CalibrationDate = DecodeDayCount(c);
                                      }};
// The unit set here decides later whether the grid readers show concentrations in % or ppm. Byte 1
// is not used.
const SettingRead DescriptorRead{IrCell::Descriptor, [](IrModuleState& s, const IrCellBytes& c) {
                                     s.ChannelGasType = c[0];
                                     s.ChannelUnit = c[2];
                                     s.ChannelDecimals = c[3];
                                 }};
const SettingRead DividerRead{IrCell::Divider,
                              [](IrModuleState& s, const IrCellBytes& c) { s.Divider = DecodeDivider(c); }};
// One cell holds two independent numbers: bytes 0-1 the first rounder, bytes 2-3 the second.
const SettingRead RoundersRead{IrCell::Rounders, [](IrModuleState& s, const IrCellBytes& c) {
                                   s.Rounder = DecodeU16(c, 0);
                                   s.SecondRounder = DecodeU16(c, 2);
                               }};

// ---- Points and curves ----

// The s24 values of one of the curves into a CalCurve column.
bool ReadCurve(AppContext& ctx, IrGeneration generation, bool factory, int column,
               const std::function<QString(int)>& status) {
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    bool all = true;
    // A point without an answer keeps the earlier value in its row and the loop goes on, so all
    // 256 reads are tried whatever fails.
    for (int i = 0; i < IrCell::CurveLength; ++i) {
        IrReadersShowStatus(ctx, status(i));
        const auto c =
            ReadModuleCell(ctx, generation, factory ? IrCell::FactoryCurve(i) : IrCell::ActiveCurve(i));
        if (c) {
            t.CalCurve(i, column) = DecodeS24(*c);
        }
        all = all && c.has_value();
    }
    return all;
}

// The active points (concentration, X1) or the factory points (concentration, X1, X2) into CalPoints,
// their in-use flags into CalPointFlags column 2 (active) or 3 (factory).
bool ReadPointsIntoTables(AppContext& ctx, IrGeneration generation, bool factory,
                          const std::function<QString(int)>& status) {
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    bool all = true;
    // Stores only what was answered and remembers any failure in all. The store function runs
    // before this returns, so it may capture the loop's variables by reference.
    const auto read = [&](int cell, const std::function<void(const IrCellBytes&)>& store) {
        const auto c = ReadModuleCell(ctx, generation, cell);
        if (c) {
            store(*c);
        }
        all = all && c.has_value();
    };
    // Points count from 1, and p is both the table row and the cell offset: point 1 lies in cells
    // 20 and 40 when active, in 100, 120 and 140 as the factory copy.
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        IrReadersShowStatus(ctx, status(p));
        // CalPoints columns: active concentration 3 and X1 4; factory concentration 5, X1 6 and X2
        // 8.
        const int concentrationColumn = factory ? 5 : 3;
        // The in-use flag is taken from the concentration cell alone; the signal cells are decoded
        // as plain s24 values.
        read(factory ? IrCell::FactoryConcentration(p) : IrCell::Concentration(p), [&](const IrCellBytes& c) {
            const IrPoint point = DecodePoint(c);
            t.CalPoints(p, concentrationColumn) = point.value;
            t.CalPointFlags(p, factory ? 3 : 2) = FlagOf(point.inUse);
        });
        read(factory ? IrCell::FactoryX1(p) : IrCell::SignalX1(p),
             [&](const IrCellBytes& c) { t.CalPoints(p, factory ? 6 : 4) = DecodeS24(c); });
        // X2 is read into the tables for the factory points only.
        if (factory) {
            read(IrCell::FactoryX2(p), [&](const IrCellBytes& c) { t.CalPoints(p, 8) = DecodeS24(c); });
        }
    }
    return all;
}

// Both curves and both point sets, each phase with its status text; true when every read succeeded.
bool ReadCurvesAndPoints(AppContext& ctx, IrGeneration generation,
                         const std::function<QString(int phase, int index)>& status) {
    // Makes a one-argument status function for a fixed phase. The number n is copied because the
    // returned function outlives this call; status is only referred to and lives as long as the
    // whole reading.
    const auto phase = [&](int n) { return [&status, n](int index) { return status(n, index); }; };
    bool all = ReadCurve(ctx, generation, false, 3, phase(1));
    // The read stands left of "&& all" on purpose: the other way round, a failure in an earlier
    // phase would skip this one.
    all = ReadCurve(ctx, generation, true, 4, phase(2)) && all;
    all = ReadPointsIntoTables(ctx, generation, false, phase(3)) && all;
    all = ReadPointsIntoTables(ctx, generation, true, phase(4)) && all;
    return all;
}

// The grid readers: rows 1 to 11 from the active or the factory points, stopping at the first
// failed read; true when every row was read.
bool ReadPointsIntoGrid(AppContext& ctx, IrGeneration generation, CalibrationGrid& grid,
                        const IrReaderWindow& window, bool factory) {
    // Blanks the quarel grid first, so that after a failed read the rows not reached are empty.
    // Classic rows keep their earlier contents until they are overwritten.
    if (generation == IrGeneration::Quarel) {
        for (CalibrationGridRow& r : grid.rows) {
            r = CalibrationGridRow{};
        }
        WaitTicks(ctx, 3);
    }
    OperationScope busy(ctx, nullptr, OperationScope::Busy, window.UstalAktywnoscWFormie);
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    // Taken once before the loop: all rows are shown in the unit the settings reader last stored.
    const int unit = UnitReads<IrModuleState>(ctx).ChannelUnit;
    const int flagColumn = factory ? 3 : 2;
    bool complete = true;
    // The inner break leaves only the loop over the two signals; the test of complete here is what
    // then ends the loop over the points.
    for (int p = 1; p <= IrCell::PointCount && complete; ++p) {
        CalibrationGridRow& r = grid.row(p);
        const auto concentration = ReadModuleCell(
            ctx, generation, factory ? IrCell::FactoryConcentration(p) : IrCell::Concentration(p));
        if (!concentration) {
            complete = false;
            break;
        }
        const IrPoint point = DecodePoint(*concentration);
        r.Check2 = point.inUse;
        // Only the flag goes into the tables. CalPoints is not written by the grid readers, so its
        // values remain those of the last table read.
        t.CalPointFlags(p, flagColumn) = FlagOf(point.inUse);
        // The cell holds ppm, and 1 % is 10000 ppm: a stored 25000 is shown as 2.5 for unit code 1
        // and as 25000 for any other code.
        r.txtStezenie = PlainNumber(unit == 1 ? point.value / 10000.0 : double(point.value));
        // X1 is read before X2 and each is written to the row at once, so a lost X2 leaves a row
        // with its concentration and X1 filled in.
        for (const auto& [cell, text] :
             {std::pair{factory ? IrCell::FactoryX1(p) : IrCell::SignalX1(p), &r.Text2},
              std::pair{factory ? IrCell::FactoryX2(p) : IrCell::SignalX2(p), &r.Text21}}) {
            const auto signal = ReadModuleCell(ctx, generation, cell);
            if (!signal) {
                complete = false;
                break;
            }
            *text = FormatDigitGroups(DecodeS24(*signal));
        }
    }
    // Point 1 is the zero point: it counts as in use with concentration 0 whatever its cell holds.
    // After an incomplete read the row is left as it was read.
    if (complete) {
        grid.row(1).Check2 = true;
        grid.row(1).txtStezenie = QStringLiteral("0");
        t.CalPointFlags(1, flagColumn) = FlagInUse;
    }
    busy.end();
    return complete;
}

} // namespace

// Active points: cells 20 to 30, 40 to 50 and 80 to 90, with the flags in column 2.
bool ReadCalPointsIntoGrid(AppContext& ctx, IrGeneration generation, CalibrationGrid& grid,
                           const IrReaderWindow& window) {
    return ReadPointsIntoGrid(ctx, generation, grid, window, false);
}

// Factory points: cells 100 to 110, 120 to 130 and 140 to 150, with the flags in column 3.
bool ReadFactoryPointsIntoGrid(AppContext& ctx, IrGeneration generation, CalibrationGrid& grid,
                               const IrReaderWindow& window) {
    return ReadPointsIntoGrid(ctx, generation, grid, window, true);
}

// ---- The classic generation ----

namespace classic {

bool CzytajNastawyIR(AppContext& ctx, const IrReaderWindow& window) {
    // The window's opening goes on after the read and clears the flag when it is done.
    OperationScope::raise(ctx, window.UstalAktywnoscWFormie);
    // Cell 14 is read as a plain u16 here, because its bytes 2 and 3 have a meaning on quarel
    // modules only. The zero reference comes from cell 61, which on a quarel module holds the
    // modulation instead.
    std::vector<SettingRead> reads = {
        CalibrationDateRead,
        U16Setting(IrCell::Range, &IrModuleState::ChannelRange),
        DescriptorRead,
        U16Setting(IrCell::ZeroShift, &IrModuleState::ZeroShift),
        U16Setting(IrCell::ZeroGas, &IrModuleState::ZeroGas),
        DividerRead,
        RoundersRead,
        U16Setting(IrCell::Co2Correction, &IrModuleState::Co2Compensation),
        U16Setting(IrCell::Ch4Correction, &IrModuleState::Ch4Compensation),
        U16Setting(IrCell::O2Correction, &IrModuleState::O2Compensation),
        S24Setting(IrCell::ClassicX20, &IrModuleState::X20Signal),
    };
    for (const SettingRead& r : AveragingReads()) {
        reads.push_back(r);
    }
    const bool all = ReadSettings(ctx, IrGeneration::Classic, reads);
    // Sent whether or not all cells answered; the caller learns of a failure from the result
    // alone.
    emit ctx.notifier().UpdateStatusBar(false);
    return all;
}

// Makes 567 reads when run to the end: two curves of 256 points, 11 active points with two cells
// each and 11 factory points with three.
bool CzytajCharakterystykeIR(AppContext& ctx, const IrReaderWindow& window) {
    if (window.EnableCommand7)
        window.EnableCommand7(false);
    OperationScope busy(ctx, nullptr, OperationScope::Busy, window.UstalAktywnoscWFormie);
    const QString reading = ctx.text(QStringLiteral("TxtQYR_020"));
    // Curve point 17 of the second phase adds " #17 (2/4)" to the text. The index runs from 0 to
    // 255 in phases 1 and 2 and from 1 to 11 in phases 3 and 4.
    const bool all = ReadCurvesAndPoints(ctx, IrGeneration::Classic, [&](int phase, int index) {
        return reading + QStringLiteral(" #") + QString::number(index) + QStringLiteral(" (%1/4)").arg(phase);
    });
    emit ctx.notifier().UpdateStatusBar(false);
    // A failed read leaves the tables incomplete: the chart reads them again next time.
    UnitReads<CalibrationTables>(ctx).CurveLoaded = all;
    // Ended before the button is enabled again, so that the button does not come back while this
    // reading still counts as busy.
    busy.end();
    if (window.EnableCommand7)
        window.EnableCommand7(true);
    return all;
}

} // namespace classic

// ---- The quarel generation ----

namespace quarel {

namespace {

// Shared by ReadFactoryPoints and the last phase of ReadCalibrationCurves, so that both show the
// same text.
QString FactoryPointStatus(int p) {
    return QStringLiteral("Reading factory calibration gases #") + QString::number(p);
}

} // namespace

// Reads in stages: range and subranges, identification, general settings, then pressure, averaging
// and lamp settings. Unanswered cells only make the result false, while an exception also abandons
// the remaining stages; what was stored before it stays.
bool CzytajNastawyIR(AppContext& ctx) {
    QString pendingError;
    // As the classic reader: the window that reads clears the flag when it is done.
    OperationScope::raise(ctx);
    IrReadersShowStatus(ctx, ctx.text(QStringLiteral("frmQYRA_011")));
    bool ok = true;
    try {
        // Inside the try, so that an exception from opening the port is reported like one from a
        // read.
        EnsurePortOpen(ctx);
        const IrGeneration q = IrGeneration::Quarel;
        ok = ReadSettings(ctx, q,
                     {CalibrationDateRead,
                      {IrCell::Range,
                       [](IrModuleState& s, const IrCellBytes& c) {
                           const IrRangeSetting r = DecodeRange(c);
                           s.ChannelRange = r.ChannelRange;
                           s.SelectedRange = r.SelectedRange;
                           // Derived from the selected range and set together with it: 1 for the
                           // main range 0, 10 for subrange 1 or 2. The live concentration is
                           // formatted with this scale.
                           s.SubrangeScale = SubrangeScaleOf(r.SelectedRange);
                           s.SubrangeCount = r.SubrangeCount;
                       }},
                      {IrCell::Subrange1,
                       [](IrModuleState& s, const IrCellBytes& c) {
                           s.Subrange1Span = c[0];
                           s.Subrange1Rounder = c[1];
                       }},
                      {IrCell::Subrange2, [](IrModuleState& s, const IrCellBytes& c) {
                           s.Subrange2Span = c[0];
                           s.Subrange2Rounder = c[1];
                       }}});

        const LinkFacts& ls = LinkFactsOf(ctx);
        const Answer identity = SendFrame(ctx, UnitAddress(ctx), CommandCode::Identify, FrameData{});
        if (identity.ok) {
            const Unit unit = CurrentUnit(ctx);
            // The type code is the first entry of the unit's row; the remainders keep device and
            // slot inside the table.
            const int type = ls.UnitTable.at(unit.device % LinkFacts::DeviceCount).at(unit.slot % LinkFacts::SlotCount)[0];
            // For example, identification byte 2 = 1 on type 21 gives major version 2. Without an
            // answer the earlier version stays in place.
            UnitReads<IrModuleState>(ctx).ModuleMajorVersion = ModuleMajorVersionOf(identity[2], type);
        }
        // The major version decides how the zero gas is kept: without it the settings are not all known.
        ok = identity.ok && ok;

        // As in ReadCurvesAndPoints, the result so far comes last in the condition, so these cells
        // are read even after an earlier failure.
        ok = ReadSettings(ctx, q,
                     {DescriptorRead, U16Setting(IrCell::ZeroShift, &IrModuleState::ZeroShift),
                      U16Setting(IrCell::ZeroGas, &IrModuleState::ZeroGas), DividerRead, RoundersRead,
                      U16Setting(IrCell::Co2Correction, &IrModuleState::Co2Compensation),
                      U16Setting(IrCell::Ch4Correction, &IrModuleState::Ch4Compensation),
                      U16Setting(IrCell::CoCorrection, &IrModuleState::CoCompensation),
                      U16Setting(IrCell::O2Correction, &IrModuleState::O2Compensation),
                      S24Setting(IrCell::QuarelX20, &IrModuleState::X20Signal)}) && ok;

        std::vector<SettingRead> reads = {
            {IrCell::PressureReference, [](IrModuleState& s, const IrCellBytes& c) {
                 // Tenths of hPa with the offset 32768: a stored 42901 gives 10133, which is
                 // 1013.3 hPa.
                 s.AtmosphericPressure = DecodeS16(c);
                 // The byte is kept as it is beside the derived flag, since PressureLocked tells
                 // only whether it is 85.
                 s.PressureSourceFlag = c[2];
                 s.PressureLocked = IsFlagSet(c[2]);
             }}};
        for (const SettingRead& r : AveragingReads()) {
            reads.push_back(r);
        }
        // The last entry reads cell 268 a second time: the averaging list took byte 0 of it as the
        // time of channel 0, and here byte 1 gives the calibration gas code.
        const std::vector<SettingRead> lamp = {
            {IrCell::Potentiometers,
             [](IrModuleState& s, const IrCellBytes& c) {
                 s.Potentiometer1 = c[0];
                 s.Potentiometer2 = c[1];
             }},
            S24Setting(IrCell::Amplitude1, &IrModuleState::Amplitude1),
            S24Setting(IrCell::Amplitude2, &IrModuleState::Amplitude2),
            U16Setting(IrCell::LampDac, &IrModuleState::LampDac),
            {IrCell::Modulation,
             [](IrModuleState& s, const IrCellBytes& c) {
                 s.ModulationFrequency = c[0];
                 s.ModulationDuty = c[1];
             }},
            {IrCell::CalibrationGas,
             [](IrModuleState& s, const IrCellBytes& c) { s.CalibrationGasCode = c[1]; }},
        };
        reads.insert(reads.end(), lamp.begin(), lamp.end());
        ok = ReadSettings(ctx, q, reads) && ok;
    } catch (const std::exception& e) {
        // Copied into a string of its own, because the exception is gone once the handler ends and
        // the text is used after it.
        pendingError = QString::fromUtf8(e.what());
        ok = false;
    }
    // Reached on both paths. Unanswered cells leave no text here; they show only in the result.
    HandleProcError(QStringLiteral("CzytajNastawyIR"), pendingError);
    IrReadersShowStatus(ctx, ctx.text(QStringLiteral("TxtMDIG_043")));
    return ok;
}

// Does not raise the busy flag itself, unlike the classic counterpart.
bool ReadCalibrationCurves(AppContext& ctx) {
    const bool all = ReadCurvesAndPoints(ctx, IrGeneration::Quarel, [](int phase, int index) {
        switch (phase) {
        case 1:
            return QStringLiteral("Reading calibration data #") + QString::number(index) +
                   QStringLiteral(" active curve");
        case 2:
            return QStringLiteral("Reading calibration data #") + QString::number(index) +
                   QStringLiteral(" factory curve");
        case 3:
            return QStringLiteral("Reading calibration gases #") + QString::number(index);
        // Phase 4, the factory points.
        default:
            return FactoryPointStatus(index);
        }
    });
    IrReadersShowStatus(ctx, ctx.text(QStringLiteral("TxtMDIG_043")));
    // A failed read leaves the tables incomplete: the chart reads them again next time.
    UnitReads<CalibrationTables>(ctx).CurveLoaded = all;
    return all;
}

// Refreshes only the factory columns of CalPoints and their flags. CurveLoaded is left alone,
// because no curve is read here.
bool ReadFactoryPoints(AppContext& ctx) {
    const bool all = ReadPointsIntoTables(ctx, IrGeneration::Quarel, true, FactoryPointStatus);
    IrReadersShowStatus(ctx, ctx.text(QStringLiteral("TxtMDIG_043")));
    return all;
}

} // namespace quarel

} // namespace tervo
