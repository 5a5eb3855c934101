/*
 * Builds the paths and text lines of the recordings, calibration records and captured points, and
 * writes the recordings and captures to disk. The point lines are made in one place and serve both
 * the head of the calibration record and the capture file. LineFile turns lines into bytes for a
 * FileWriter: it has to be opened first, and only its close tells whether the file is whole. A
 * live recording opens, extends and closes its file for each line, while a capture replaces the
 * file.
 */
#include "standalone/RecordFiles.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/MainWindowSeams.h"
#include "core/Ui.h"
#include "ir_module/CalibrationCurve.h"
#include "ir_module/IrCalibrationRun.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/WindowReads.h"
#include "link/Clock.h"
#include "link/Commands.h"
#include "standalone/StandaloneLive.h"

#include <QDir>
#include <QLocale>

namespace tervo {

// Other characters are dropped, not replaced: "AB 12/3" becomes "AB123". Path separators and dots
// therefore cannot enter a file name through the label.
QString FileSafeLabel(const QString& serialLabel) {
    QString safe;
    for (QChar c : serialLabel) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-') {
            safe += c;
        }
    }
    return safe;
}

namespace {

// An empty folder stands for the data folder. Only the path is put together here; no folder is
// created.
QString DataFile(AppContext& ctx, const QString& folder, const char* prefix, const QString& serialLabel) {
    return QDir(folder.isEmpty() ? ctx.get<CoreState>().DataFolder : folder)
        .filePath(QLatin1String(prefix) + FileSafeLabel(serialLabel) + QStringLiteral(".csv"));
}

QString ResultsFolder(AppContext& ctx) {
    return QDir(ctx.get<CoreState>().DataFolder).filePath(QStringLiteral("results"));
}

} // namespace

QString RecordingPath(AppContext& ctx, const QString& serialLabel) {
    return DataFile(ctx, ResultsFolder(ctx), "Recording_", serialLabel);
}

QString AnalyserRecordPath(AppContext& ctx, const QString& serialLabel) {
    return DataFile(ctx, {}, "CalibrationRecord_", serialLabel);
}

QString CapturePath(AppContext& ctx, const QString& serialLabel) {
    return DataFile(ctx, {}, "Tymczas_", serialLabel);
}

QString PrintForm(double value) {
    return (value < 0 ? QString() : QStringLiteral(" ")) + PlainNumber(value) + u' ';
}

// With unit 1 the grid holds percent, so 2.5 is written as 25000 ppm. The ten fields, units
// included, line up with the ten columns of PointLinesHead.
QString PointLine(int p, const CalibrationGridRow& row, int unit, int32_t normalisedSignal) {
    return QString::number(p) + QStringLiteral(", ") +
           PlainNumber(GridNumber(row.txtStezenie) * (unit == 1 ? 10000.0 : 1.0)) + QStringLiteral(", ppm,") +
           PlainNumber(GridNumber(row.Text2)) + QStringLiteral(", uV,") + PlainNumber(GridNumber(row.Text21)) +
           QStringLiteral(", uV,") + PlainNumber(normalisedSignal) + QStringLiteral(", uV") +
           (row.Check2 ? QStringLiteral(", X") : QStringLiteral(", -"));
}

namespace {

// Concentration, X1, X2 and tick come from the grid, but the normalised signal comes from the
// tables, so a line is consistent only when the tables were filled from this same grid.
QStringList PointLines(AppContext& ctx, const CalibrationGrid& grid) {
    const CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    const int unit = UnitReads<IrModuleState>(ctx).ChannelUnit;
    QStringList lines{QStringLiteral("CALIBRATION POINTS"), QLatin1String(PointLinesHead)};
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        lines << PointLine(p, grid.row(p), unit, t.CalPointSignals(p, 2));
    }
    return lines;
}

} // namespace

QStringList CalibrationRecordHead(AppContext& ctx, const RecordSettings& settings, const CalibrationGrid& grid) {
    return CalibrationRecordHeadLines(ctx, {.gasName = settings.gasTypeText,
                                            .rangeName = settings.rangeText,
                                            .number = [](int v) { return PrintForm(v); },
                                            .pointLines = PointLines(ctx, grid)});
}

// A signal of 1000 is written as 1000 for Drupa and as 8389608 for the others.
QString TableLine(StandaloneVariant v, double concentration, double signal) {
    const double value = v == StandaloneVariant::Drupa ? signal : signal + Value24Offset;
    return PlainNumber(RoundHalfEven(concentration)) + QStringLiteral(", ") + PlainNumber(RoundHalfEven(value));
}

QStringList RestartLines() {
    return {QString(), QStringLiteral(" Saving error:"), QStringLiteral(" ---- repetition --- ")};
}

QStringList CaptureLines(AppContext& ctx, const CalibrationGrid& grid) {
    return PointLines(ctx, grid);
}

QStringList RecordingHeadLines() {
    return {QStringLiteral("\"IR [uV];Conc.;Unit;NTC1;Unit;NTC2;Unit;Press;Unit;Sinus;Unit;Stage;Pflow;UnitTime\""),
            QStringLiteral("\"----------\"")};
}

QString RecordingLine(const RecordingColumns& c, const QString& stage, const QDateTime& when) {
    // The order must follow the heads in RecordingHeadLines. No separator stands between the last
    // field, "Pa", and the date, so both share the column headed UnitTime.
    const QStringList fields{c.signal, c.value, c.unit,  c.ntc1,  QStringLiteral("\u00B0C"), c.ntc2,
                             QStringLiteral("\u00B0C"), c.press, QStringLiteral("hPa"), c.sinus,
                             QStringLiteral("mV"), stage, c.pflow, QStringLiteral("Pa")};
    return u'"' + fields.join(u';') + QLocale().toString(when.date(), QLocale::ShortFormat) + u' ' +
           when.time().toString(QStringLiteral("hh:mm:ss")) + u'"';
}

bool LineFile::open(const QString& path, bool append) {
    // Opening again replaces the earlier writer, and its error state goes with it.
    file_ = std::make_unique<FileWriter>(path, append ? FileWriter::Mode::Append : FileWriter::Mode::Overwrite);
    return file_->open();
}

bool LineFile::write(const QString& line) {
    return writeAll({line});
}

bool LineFile::close() {
    // The writer is kept after the commit, so the error number and text can still be read once the
    // close has failed.
    return file_ && file_->commit();
}

bool LineFile::writeAll(const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines)
        text += line.toLatin1() + "\r\n";
    return file_ && file_->writeAll(text);
}

bool WriteCaptureFile(AppContext& ctx, const QString& serialLabel, const CalibrationGrid& grid) {
    const QString path = CapturePath(ctx, serialLabel);
    LineFile file;
    // Each step runs only when the one before succeeded, and the close counts as a step because a
    // failure may show only there.
    const bool written = file.open(path, false) && file.writeAll(CaptureLines(ctx, grid)) && file.close();
    if (!written) {
        ctx.mainWindow().SetStatusText(QStringLiteral("ERROR: ") + path);
    }
    return written;
}

bool ZapiszWynikDoPliku(AppContext& ctx, const QString& serialLabel, const RecordingColumns& columns,
                        QString* path, bool* failureShown) {
    const QString name = RecordingPath(ctx, serialLabel);
    // The name is handed out before anything is written, so the caller has it after a failure too.
    if (path) {
        *path = name;
    }
    LineFile file;
    // A folder that cannot be made fails the open, which names the file and says why.
    QDir().mkpath(ResultsFolder(ctx));
    bool written = file.open(name, true);
    // The unit is asked for its phase only once the file is open, so a file that cannot be opened
    // costs no exchange.
    if (written) {
        // The head lines of a new file and the line go as one write.
        const QString stage = DekodujFazePracy(ctx);
        const QStringList line{RecordingLine(columns, stage, ctx.get<PcClock>().now())};
        // The test for a new file has to come before the write, since afterwards the file is no
        // longer empty.
        written = file.writeAll(file.isNew() ? RecordingHeadLines() + line : line) && file.close();
    }
    // The flag is read here before the next statement overwrites it. The first failure shows the
    // message and sets it, a second stays silent, a written line clears it, and the next failure
    // is shown again.
    const bool tell = !written && !(failureShown && *failureShown);
    if (failureShown)
        *failureShown = !written;
    if (tell) {
        ctx.ui().messageWithKeys(QStringLiteral("TxtMsg_061"),
                                 ctx.text(QStringLiteral("TxtMsg_061")) + QStringLiteral(", Err:") +
                                     QString::number(file.error()) + QStringLiteral(", Desc:") + file.errorString(),
                                 {}, {}, MsgButtons::Ok, MsgIcon::Critical);
    }
    return written;
}

} // namespace tervo
