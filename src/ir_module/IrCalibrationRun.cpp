#include "ir_module/IrCalibrationRun.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/FileWriter.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "ir_module/CalibrationCurve.h"
#include "ir_module/IrLiveReadout.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/UnitRoute.h"

#include <QDate>
#include <QDir>

#include <vector>

namespace tervo {

namespace {

void ShowStatus(AppContext& ctx, const QString& text) {
    ctx.mainWindow().SetStatusText(text);
}

// A message box of dictionary texts joined by line feeds (an empty key gives an empty line).
MsgResult Box(AppContext& ctx, std::initializer_list<const char*> keys, const char* titleKey, MsgButtons buttons,
              MsgIcon icon) {
    QStringList parts;
    for (const char* key : keys)
        parts << (*key ? ctx.text(QString::fromLatin1(key)) : QString());
    const QString first = QString::fromLatin1(*keys.begin());
    return ctx.ui().messageWithKeys(first, parts.join(u'\n'), QString::fromLatin1(titleKey),
                                    ctx.text(QString::fromLatin1(titleKey)), buttons, icon);
}

// The attempts of one write procedure that the module did not confirm. From the 21st on, each asks
// whether to go on; false when the user abandons.
class AttemptCounter {
public:
    explicit AttemptCounter(const char* key) : key_(QString::fromLatin1(key)) {}
    bool unconfirmed(AppContext& ctx) {
        ++count_;
        if (count_ <= 20)
            return true;
        const QString text = QString::number(count_) + u' ' + ctx.text(key_);
        return ctx.ui().messageWithKeys(key_, text, QString(), QString(), MsgButtons::RetryCancel,
                                        MsgIcon::Warning) != MsgResult::Cancel;
    }
    int count() const { return count_; }

private:
    QString key_;
    int count_ = 0;
};

// The record file, written anew at every run; lines end with a line feed. After a failed write the
// lines are dropped, and close() reports the failure.
class RecordFile {
public:
    explicit RecordFile(const QString& path) : file_(path, FileWriter::Mode::Overwrite) {}
    bool open() { return file_.open(); }
    bool lines(const QStringList& lines) {
        QByteArray bytes;
        for (const QString& l : lines)
            bytes += (l + u'\n').toUtf8();
        return file_.writeAll(bytes);
    }
    // False when the file was not written whole.
    bool close() { return file_.commit(); }
    // The status bar names a record that was not written whole; the run's result stands for the unit.
    void showFailure(AppContext& ctx) const {
        ctx.mainWindow().SetStatusText(QStringLiteral("ERROR: ") + QDir::toNativeSeparators(file_.path()));
    }

private:
    FileWriter file_;
};

// Lines 1 to 9 of the calibration record: the settings, the points and the table's headings.
QStringList RecordHead(AppContext& ctx, const IrRecordTexts& texts, const CalibrationGrid& grid, IrGeneration generation) {
    return CalibrationRecordHeadLines(
        ctx, {.gasName = texts.GasName,
              .rangeName = texts.RangeName,
              .number = [](int v) { return QString::number(v); },
              .coCorrection = generation == IrGeneration::Quarel,
              .approximationType = generation == IrGeneration::Classic,
              .pointLines = PointFileLines(ctx, grid, UnitReads<IrModuleState>(ctx).ChannelUnit)});
}

QString TableLine(AppContext& ctx, int i, int32_t signal) {
    return QString::number(int64_t(i) * UnitReads<IrModuleState>(ctx).ChannelRange) + QStringLiteral(", ") +
           QString::number(signal);
}

// The signal of curve point i as it is written.
int32_t CurveSignal(AppContext& ctx, int i) {
    return CalInt(UnitReads<CalibrationTables>(ctx).CalCurve(i, 2));
}

// Every value the run writes fits its cell: the 256 curve signals and the used points.
bool RunValuesFit(AppContext& ctx) {
    const CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    for (int i = 0; i < IrCell::CurveLength; ++i) {
        const double r = t.CalCurve(i, 2);
        if (!(r > -8388608.5 && r < 8388607.5))
            return false;
    }
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        for (int column : {1, 2, 7}) {
            if (!FitsS24(t.CalPoints(p, column)))
                return false;
        }
    }
    return true;
}

// A whole cell with command 19; true when the unit answered.
[[nodiscard]] bool WriteCell(AppContext& ctx, int cell, const IrCellBytes& b) {
    return WriteCellData(ctx, cell, b[0], b[1], b[2], b[3]).ok;
}

// The cells a run writes after the user confirmed the curve: the points, the curve, and for the active
// set the date (with its marker in the quarel run), X20 (classic) and the pressure reference (quarel).
std::vector<int> RunCells(IrGeneration generation, bool factory) {
    std::vector<int> cells;
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        if (factory)
            cells.insert(cells.end(),
                         {IrCell::FactoryConcentration(p), IrCell::FactoryX1(p), IrCell::FactoryX2(p)});
        else
            cells.insert(cells.end(), {IrCell::Concentration(p), IrCell::SignalX1(p), IrCell::SignalX2(p)});
    }
    for (int i = 0; i < IrCell::CurveLength; ++i)
        cells.push_back(factory ? IrCell::FactoryCurve(i) : IrCell::ActiveCurve(i));
    if (factory)
        return cells;
    cells.push_back(IrCell::CalibrationDate);
    if (generation == IrGeneration::Classic) {
        cells.push_back(IrCell::ClassicX20);
    } else {
        cells.push_back(IrCell::DateMarker);
        cells.push_back(IrCell::PressureReference);
    }
    return cells;
}

// The grid row as the quarel entries hold it.
CalibrationGrid GridOfEntries(AppContext& ctx) {
    const CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    CalibrationGrid grid;
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        const CalibrationPointEntry& e = t.CalibrationPointEntries(p);
        grid.row(p) = {e.InUse, e.Concentration, e.X1, e.X2};
    }
    return grid;
}

} // namespace

std::vector<CellSpan> CellsACalibrationWritesWhole(IrGeneration generation) {
    const int last = IrCell::PointCount;
    std::vector<CellSpan> cells{{IrCell::Concentration(1), IrCell::Concentration(last)},
                                {IrCell::SignalX1(1), IrCell::SignalX1(last)},
                                {IrCell::SignalX2(1), IrCell::SignalX2(last)},
                                {IrCell::FactoryConcentration(1), IrCell::FactoryConcentration(last)},
                                {IrCell::FactoryX1(1), IrCell::FactoryX1(last)},
                                {IrCell::FactoryX2(1), IrCell::FactoryX2(last)},
                                {IrCell::FactoryCurve(0), IrCell::FactoryCurve(IrCell::CurveLength - 1)},
                                {IrCell::ActiveCurve(0), IrCell::ActiveCurve(IrCell::CurveLength - 1)}};
    if (generation == IrGeneration::Quarel)
        cells.push_back({IrCell::DateMarker, IrCell::DateMarker});
    return cells;
}

QStringList CalibrationRecordHeadLines(AppContext& ctx, const RecordHeadForm& form) {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx);
    const auto& n = form.number;
    QStringList lines{QStringLiteral("SENSOR SETTINGS"),
                      QString(),
                      QStringLiteral("Gas type:,") + form.gasName,
                      QStringLiteral("Range:,") + form.rangeName,
                      QStringLiteral("DeltaPPM:,") + n(s.ChannelRange),
                      QStringLiteral("Divider:,") + n(s.Divider),
                      QStringLiteral("Rounder:,") + n(s.Rounder),
                      QStringLiteral("Rounder1:,") + n(s.SecondRounder),
                      QStringLiteral("DP:,") + n(s.ChannelDecimals),
                      QStringLiteral("CO2 correction:,") + n(s.Co2Compensation),
                      QStringLiteral("CH4 correction:,") + n(s.Ch4Compensation)};
    if (form.coCorrection)
        lines << QStringLiteral("CO correction:,") + n(s.CoCompensation);
    lines << QStringLiteral("ZeroShift:,") + n(s.ZeroShift) << QString();
    lines << form.pointLines << QString();
    if (form.approximationType)
        lines << QStringLiteral("Approximation type:,") + n(UnitReads<CalibrationTables>(ctx).ApproximationType)
              << QString();
    lines << QStringLiteral("Full Calibration Table") << QStringLiteral("Gas, Signal")
          << QStringLiteral("[ppm], [uV]");
    return lines;
}

QString CalibrationRecordPath(AppContext& ctx, const QString& serialText) {
    return QDir(ctx.get<CoreState>().DataFolder)
        .filePath(QStringLiteral("CalibrationRecord_%1.csv").arg(SerialDigits(serialText)));
}

// ---- Classic generation ----

namespace classic {

bool ZapiszX20(AppContext& ctx, const QString& signalText) {
    if (!IsGridNumber(signalText))
        return false;
    const double value = GridNumber(signalText);
    if (!(value > -8388608.5 && value < 8388607.5))
        return false;
    const int32_t x20 = CalInt(value);
    const IrCellBytes b = EncodeS24(x20);
    if (!WriteCellWord(ctx, IrCell::ClassicX20, 0, b[0], b[1]) ||
        !WriteCellWord(ctx, IrCell::ClassicX20, 2, b[2], 0) || !SendStoreSettings(ctx))
        return false;
    const CellRead x20Cell = ReadCell(ctx, IrCell::ClassicX20);
    if (!x20Cell.ok)
        return false;
    UnitReads<IrModuleState>(ctx).X20Signal = DecodeS24(x20Cell.d);
    return UnitReads<IrModuleState>(ctx).X20Signal == x20;
}

bool UsuwajZerowanie(AppContext& ctx, int channel, const IrReaderWindow& window) {
    OperationScope busy(ctx, nullptr, OperationScope::Busy, window.UstalAktywnoscWFormie);
    // The store only after the module took the removal.
    const bool ok = SendRemoveZero(ctx, static_cast<uint8_t>(channel)) && SendStoreSettings(ctx);
    busy.end();
    return ok;
}

namespace {

bool SendPoints(AppContext& ctx, CalibrationGrid& grid, const IrReaderWindow& window, bool factory) {
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    OperationScope busy(ctx, nullptr, OperationScope::Busy, window.UstalAktywnoscWFormie);
    bool ok = true;
    for (int p = 1; p <= IrCell::PointCount && ok; ++p) {
        CalibrationGridRow& row = grid.row(p);
        if (!WriteCell(ctx, factory ? IrCell::FactoryConcentration(p) : IrCell::Concentration(p),
                       EncodePoint(t.CalPoints(p, 1), row.Check2))) {
            ok = false;
            break;
        }
        if (!row.Check2 && !IsGridNumber(row.Text2)) {
            row.Text2 = QStringLiteral("0");
            row.Text21 = QStringLiteral("0");
        }
        ok = WriteCell(ctx, factory ? IrCell::FactoryX1(p) : IrCell::SignalX1(p),
                       EncodeS24(t.CalPoints(p, 2))) &&
             WriteCell(ctx, factory ? IrCell::FactoryX2(p) : IrCell::SignalX2(p),
                       EncodeS24(t.CalPoints(p, 7)));
    }
    busy.end();
    return ok;
}

// Writes the curve into cells first + i, each point read back; column receives the values read.
// The record file, when given, gets a line per confirmed point and the repetition marker.
bool SendCurve(AppContext& ctx, int firstCell, int column, RecordFile* record, const IrReaderWindow& window) {
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    AttemptCounter attempts("TxtQYR_030");
    OperationScope busy(ctx, nullptr, OperationScope::Busy, window.UstalAktywnoscWFormie);
    const auto end = [&](bool result) {
        const bool recorded = record == nullptr || record->close();
        emit ctx.notifier().UpdateStatusBar(false);
        if (!recorded)
            record->showFailure(ctx);
        busy.end();
        return result;
    };
    for (int i = 0; i < IrCell::CurveLength;) {
        ShowStatus(ctx, ctx.text(QStringLiteral("TxtQYR_029")) + QStringLiteral(" #%1 (#256)").arg(i));
        const IrCellBytes written = EncodeS24(CurveSignal(ctx, i));
        if (!WriteCell(ctx, firstCell + i, written))
            return end(false);
        const CellRead back = ReadCell(ctx, firstCell + i);
        if (!back.ok)
            return end(false);
        const IrCellBytes read = back.d;
        if (read != written) {
            if (!attempts.unconfirmed(ctx))
                return end(false);
            if (record)
                record->lines({QString(), QStringLiteral(" Saving error:"), QStringLiteral(" ---- repetition --- ")});
            i = 0;
            continue;
        }
        t.CalCurve(i, column) = DecodeS24(read);
        if (record)
            record->lines({TableLine(ctx, i, DecodeS24(read))});
        ++i;
    }
    return end(true);
}

} // namespace

bool OdeslijPunktyKalibracyjne(AppContext& ctx, CalibrationGrid& grid, const IrReaderWindow& window) {
    return SendPoints(ctx, grid, window, false);
}

bool OdeslijPunktyKalibracyjneFactory(AppContext& ctx, CalibrationGrid& grid, const IrReaderWindow& window) {
    return SendPoints(ctx, grid, window, true);
}

bool OdeslijDateKalibracji(AppContext& ctx) {
    return WriteCell(ctx, IrCell::CalibrationDate, EncodeDayCount(QDate::currentDate()));
}

bool OdeslijTabeleKalibracyjna(AppContext& ctx, const CalibrationGrid& grid, const IrRecordTexts& texts,
                               const IrReaderWindow& window) {
    // A record that cannot be made, or whose head cannot be written, ends the run before the unit is
    // written to.
    RecordFile record(CalibrationRecordPath(ctx, texts.Serial));
    if (!record.open() || !record.lines(RecordHead(ctx, texts, grid, IrGeneration::Classic)))
        return false;
    return SendCurve(ctx, IrCell::ActiveCurve(0), 3, &record, window);
}

bool OdeslijTabeleKalibracyjnaFactory(AppContext& ctx, const IrReaderWindow& window) {
    return SendCurve(ctx, IrCell::FactoryCurve(0), 4, nullptr, window);
}

void CalibrationRun(AppContext& ctx, CalibrationGrid& grid, const IrRecordTexts& texts, const IrRunWindow& window) {
    IrModuleState& s = UnitReads<IrModuleState>(ctx);
    // The reference signal of the zero point takes part in the computation; it is written to the
    // module only with the confirmed curve.
    const QString x20Text = grid.row(1).Text21;
    if (IsGridNumber(x20Text) && std::abs(GridNumber(x20Text)) < 8388608.0)
        s.X20Signal = CalInt(GridNumber(x20Text));
    if (!PoprawneDaneDoKalibracji(ctx, grid) || !SortujPunktyKalibracyjne(ctx, grid))
        return;
    if (!SygnalyKalibracyjneRosnace(ctx, grid)) {
        Box(ctx, {"TxtMsg_038"}, "TxtMsg_025", MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    UstalTabKal(ctx, grid);
    if (!PokrycieZakresu(ctx) &&
        Box(ctx, {"TxtMsg_035", "TxtMsg_036", "", "TxtMsg_037"}, "TxtMsg_025", MsgButtons::YesNoCancel,
            MsgIcon::Warning) != MsgResult::Yes)
        return;
    const bool rising = ObliczAproksymacje(ctx);
    if (window.WypelnijWykres)
        window.WypelnijWykres();
    if (!rising || !RunValuesFit(ctx)) {
        Box(ctx, {"TxtMsg_044", "", "TxtMsg_045"}, "TxtMsg_025", MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    if (Box(ctx, {"TxtMsg_039"}, "TxtMsg_025", MsgButtons::YesNoCancel, MsgIcon::Question) != MsgResult::Yes)
        return;
    if (!MayWriteCells(ctx, RunCells(IrGeneration::Classic, false)))
        return;
    if (!ZapiszX20(ctx, x20Text))
        Box(ctx, {"TxtMsg_034"}, "", MsgButtons::Ok, MsgIcon::None);
    // Remove zero, the points and the date go before the curve, each once the one before was answered;
    // a step the module did not answer fails the run as a failed table write, and no curve is written.
    const bool prepared = UsuwajZerowanie(ctx, 0, window.buttons) &&
                          OdeslijPunktyKalibracyjne(ctx, grid, window.buttons) && OdeslijDateKalibracji(ctx);
    if (prepared && OdeslijTabeleKalibracyjna(ctx, grid, texts, window.buttons)) {
        if (Box(ctx, {"TxtMsg_040", "", "TxtMsg_041"}, "TxtMsg_025", MsgButtons::YesNo, MsgIcon::Warning) ==
                MsgResult::Yes &&
            MayWriteCells(ctx, RunCells(IrGeneration::Classic, true))) {
            const bool points = OdeslijPunktyKalibracyjneFactory(ctx, grid, window.buttons);
            if (points && OdeslijTabeleKalibracyjnaFactory(ctx, window.buttons)) {
                Box(ctx, {"TxtMsg_042"}, "TxtMsg_025", MsgButtons::Ok, MsgIcon::Information);
            } else {
                Box(ctx, {"TxtMsg_043"}, "TxtMsg_025", MsgButtons::Ok, MsgIcon::Critical);
                return;
            }
        }
    } else {
        Box(ctx, {"TxtMsg_043"}, "TxtMsg_025", MsgButtons::Ok, MsgIcon::Critical);
    }
    if (window.RedrawReport)
        window.RedrawReport();
}

} // namespace classic

// ---- Quarel generation ----

namespace quarel {

namespace {

// [19, A, cell low, cell high, bytes], repeated until the module echoes the four bytes at answer bytes
// 3 to 6. False when an exchange failed or the user abandoned.
bool WriteConfirmed(AppContext& ctx, int cell, const IrCellBytes& b, AttemptCounter& attempts) {
    for (;;) {
        const Answer a = SendFrame(ctx, UnitAddress(ctx), CommandCode::WriteCell,
                                   FrameData{static_cast<uint8_t>(cell & 0xFF), static_cast<uint8_t>(cell >> 8), b[0],
                                             b[1], b[2], b[3]});
        if (!a.ok)
            return false;
        if (a[3] == b[0] && a[4] == b[1] && a[5] == b[2] && a[6] == b[3])
            return true;
        if (!attempts.unconfirmed(ctx))
            return false;
    }
}

// [19, A, cell low, cell high, bytes] once; true when the module answered.
[[nodiscard]] bool WriteOnce(AppContext& ctx, int cell, const IrCellBytes& b) {
    return SendFrame(ctx, UnitAddress(ctx), CommandCode::WriteCell,
                     FrameData{static_cast<uint8_t>(cell & 0xFF), static_cast<uint8_t>(cell >> 8), b[0], b[1],
                               b[2], b[3]})
        .ok;
}

bool WritePoints(AppContext& ctx, bool factory) {
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    AttemptCounter attempts("TxtMsg_p_072");
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        if (factory) {
            t.CalPoints(p, 5) = t.CalPoints(p, 1);
            t.CalPoints(p, 6) = t.CalPoints(p, 2);
        }
        const bool inUse = t.CalibrationPointEntries(p).InUse;
        if (!WriteConfirmed(ctx, factory ? IrCell::FactoryConcentration(p) : IrCell::Concentration(p),
                            EncodePoint(t.CalPoints(p, 1), inUse), attempts) ||
            !WriteOnce(ctx, factory ? IrCell::FactoryX1(p) : IrCell::SignalX1(p), EncodeS24(t.CalPoints(p, 2))) ||
            !WriteOnce(ctx, factory ? IrCell::FactoryX2(p) : IrCell::SignalX2(p), EncodeS24(t.CalPoints(p, 7))))
            return false;
    }
    return true;
}

// The curve into cells first + i, echo-confirmed; column receives the confirmed values.
bool WriteCurve(AppContext& ctx, int firstCell, int column, const char* statusText, RecordFile* record) {
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    AttemptCounter attempts("TxtMsg_p_072");
    for (int i = 0; i < IrCell::CurveLength; ++i) {
        ShowStatus(ctx, QString::fromLatin1(statusText).arg(i));
        const int32_t r = CurveSignal(ctx, i);
        if (!WriteConfirmed(ctx, firstCell + i, EncodeS24(r), attempts))
            return false;
        t.CalCurve(i, column) = r;
        if (record)
            record->lines({TableLine(ctx, i, r)});
    }
    return true;
}

} // namespace

bool RemoveZeroAndStore(AppContext& ctx, int channel) {
    // The store only after the module took the removal.
    return SendRemoveZero(ctx, static_cast<uint8_t>(channel)) && SendStoreSettings(ctx);
}

bool WriteCalibrationPoints(AppContext& ctx) {
    return WritePoints(ctx, false);
}

bool WriteFactoryPoints(AppContext& ctx) {
    return WritePoints(ctx, true);
}

bool WriteCalibrationDate(AppContext& ctx) {
    return WriteOnce(ctx, IrCell::CalibrationDate, EncodeDayCount(QDate::currentDate())) &&
           SendFrame(ctx, UnitAddress(ctx), CommandCode::WriteByte,
                     FrameData{IrCell::DateMarker, 0, 0, IrCell::DateMarkerValue})
               .ok;
}

bool StorePressureReference(AppContext& ctx, const IrRunWindow& window) {
    IrModuleState& s = UnitReads<IrModuleState>(ctx);
    const Answer pressure = SendFrame(ctx, UnitAddress(ctx), CommandCode::ReadCell,
                                      CellReadFrame(IrBank2::Pressure, MemoryType::Bank2));
    if (!pressure.ok)
        return false;
    const uint8_t low = pressure[1];
    const uint8_t high = pressure[2];
    // The reference is the module's only once it took the write.
    if (!SendFrame(ctx, UnitAddress(ctx), CommandCode::WriteWord,
                   FrameData{IrCell::PressureReference, 0, 0, low, high})
             .ok)
        return false;
    s.AtmosphericPressure = low + 256 * high - 32768;
    if (window.ShowPressure)
        window.ShowPressure(PressureText(s.AtmosphericPressure, s.PressureLocked));
    return true;
}

bool OdeslijTabeleKalibracyjna(AppContext& ctx, const IrRecordTexts& texts) {
    // A record that cannot be made, or whose head cannot be written, ends the run before the unit is
    // written to.
    RecordFile record(CalibrationRecordPath(ctx, texts.Serial));
    const bool started = record.open() && record.lines(RecordHead(ctx, texts, GridOfEntries(ctx), IrGeneration::Quarel));
    const bool ok = started && WriteCurve(ctx, IrCell::ActiveCurve(0), 3,
                                          "VyrnIR calibration, ACTIVE curve. Saving point #%1 of 256", &record);
    const bool recorded = started && record.close();
    ShowStatus(ctx, ctx.text(QStringLiteral("TxtMDIG_043")));
    if (started && !recorded)
        record.showFailure(ctx);
    return ok;
}

bool WriteFactoryCurve(AppContext& ctx) {
    const bool ok =
        WriteCurve(ctx, IrCell::FactoryCurve(0), 4, "VyrnIR calibration, FACTORY curve. Saving point #%1 of 256", nullptr);
    ShowStatus(ctx, ctx.text(QStringLiteral("TxtMDIG_043")));
    return ok;
}

void KalibrujSensorIR(AppContext& ctx, CalibrationGrid& grid, const IrRecordTexts& texts, const IrRunWindow& window) {
    if (!CheckCalibrationEntries(ctx, grid) || !OfferEntrySort(ctx, grid))
        return;
    if (!EntrySignalsRising(ctx, grid)) {
        Box(ctx, {"TxtMsg_p_050"}, "TxtMsg_p_034", MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    FillCalibrationTables(ctx);
    // The factory points only go to the chart: one not read leaves its place there as it was, and the
    // run writes nothing from them.
    static_cast<void>(ReadFactoryPoints(ctx));
    if (!RangeCovered(ctx) &&
        Box(ctx, {"TxtMsg_p_051", "TxtMsg_p_052", "", "TxtMsg_p_053"}, "TxtMsg_p_054", MsgButtons::YesNoCancel,
            MsgIcon::Warning) != MsgResult::Yes)
        return;
    const bool rising = ComputeCalibrationCurve(ctx);
    if (window.WypelnijWykres)
        window.WypelnijWykres();
    if (!rising || !RunValuesFit(ctx)) {
        Box(ctx, {"TxtMsg_p_060", "", "TxtMsg_p_061"}, "TxtMsg_p_054", MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    if (Box(ctx, {"TxtMsg_p_055"}, "TxtMsg_p_054", MsgButtons::YesNoCancel, MsgIcon::Question) !=
            MsgResult::Yes ||
        !MayWriteCells(ctx, RunCells(IrGeneration::Quarel, false)))
        return;
    // Remove zero, the points, the date and the pressure reference go before the curve, each once the
    // one before was answered; a step the module did not take fails the run as a failed table write,
    // and no curve is written.
    const bool prepared = RemoveZeroAndStore(ctx, 0) && WriteCalibrationPoints(ctx) &&
                          WriteCalibrationDate(ctx) && StorePressureReference(ctx, window);
    if (!prepared || !OdeslijTabeleKalibracyjna(ctx, texts)) {
        Box(ctx, {"TxtMsg_p_059"}, "TxtMsg_p_054", MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    if (Box(ctx, {"TxtMsg_p_056", "", "TxtMsg_p_057"}, "TxtMsg_p_054", MsgButtons::YesNo, MsgIcon::Warning) ==
            MsgResult::Yes &&
        MayWriteCells(ctx, RunCells(IrGeneration::Quarel, true))) {
        if (WriteFactoryPoints(ctx) && WriteFactoryCurve(ctx))
            Box(ctx, {"TxtMsg_p_058"}, "TxtMsg_p_054", MsgButtons::Ok, MsgIcon::Information);
        else
            Box(ctx, {"TxtMsg_p_059"}, "TxtMsg_p_054", MsgButtons::Ok, MsgIcon::Critical);
        if (window.RedrawReport)
            window.RedrawReport();
    }
}

void SensorCalibration(AppContext& ctx, CalibrationGrid& grid, const IrRecordTexts& texts, const IrRunWindow& window) {
    OperationScope busy(ctx, nullptr, OperationScope::Busy, window.buttons.UstalAktywnoscWFormie);
    if (window.buttons.EnableCommand7)
        window.buttons.EnableCommand7(false);
    const QString x20 = grid.row(1).Text21;
    if (IsGridNumber(x20) && std::abs(GridNumber(x20)) < 8388608.0)
        UnitReads<IrModuleState>(ctx).X20Signal = CalInt(GridNumber(x20));
    CopyGridToEntries(ctx, grid);
    KalibrujSensorIR(ctx, grid, texts, window);
    busy.end();
    if (window.buttons.EnableCommand7)
        window.buttons.EnableCommand7(true);
}

} // namespace quarel

} // namespace tervo
