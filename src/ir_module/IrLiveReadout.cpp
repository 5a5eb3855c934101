/*
 * Turns live module values into the texts of the service windows and into rows of recording files,
 * and writes the calibration grid to a point file. The concentration texts share one decimal-code
 * table. Recording rows are built from texts the windows already show, in the column order of the
 * matching header function. IrRecording then decides which readings reach the recorder and opens a
 * new file when the path changes. The point file is rebuilt whole from the grid and the
 * calibration tables at each write.
 */
#include "ir_module/IrLiveReadout.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/FileWriter.h"
#include "ir_module/CalibrationCurve.h"
#include "ir_module/WindowReads.h"

#include <QDir>
#include <QFile>

namespace tervo {

namespace {

// The decimals and the divisor of a decimal-point code; code 255 multiplies by 10.
struct DecimalCode {
    // Goes with factor so that the last raw digit stays visible: under code 2 a raw 1234 becomes
    // 12.34.
    int decimals;
    double factor;
};

DecimalCode DecimalCodeOf(int code) {
    switch (code) {
    case 1:
        return {1, 0.1};
    case 2:
        return {2, 0.01};
    case 3:
        return {3, 0.001};
    case 4:
        return {4, 0.0001};
    case 255:
        return {0, 10.0};
    default:
        // Unknown codes are no error; the raw value is shown unscaled.
        return {0, 1.0};
    }
}

QString Quoted(const char* text) {
    return QString::fromLatin1(text);
}

const char* const Dashes = "----------";

} // namespace

QString ClassicConcentrationText(int raw, int decimals) {
    const DecimalCode d = DecimalCodeOf(decimals);
    return FormatFixed(raw * d.factor, d.decimals);
}

QString QuarelConcentrationText(int raw, int decimals, int subrangeScale) {
    const DecimalCode d = DecimalCodeOf(decimals);
    // A scale of 0 would divide by zero, so it counts as 1.
    const int scale = subrangeScale == 0 ? 1 : subrangeScale;
    // Dividing by 10 under code 0 creates a digit the code does not announce, hence the extra
    // decimal: raw 125 on a subrange shows 12.5.
    const int shown = decimals == 0 && scale == 10 ? 1 : d.decimals;
    return FormatFixed(raw * d.factor / scale, shown);
}

QString TemperatureText(int hundredths) {
    return FormatFixed(hundredths / 100.0, 2);
}

QString DifferenceText(int64_t change) {
    return FormatDigitGroups(change);
}

QString SerialDigits(const QString& serialText) {
    QString digits;
    for (const QChar c : serialText) {
        // Compares with the ASCII digits only, so separators, spaces and digits of other scripts
        // never reach a file name. A text without digits gives an empty string, and the classic
        // recording is then named "Recording_.csv".
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

std::optional<QString> LiveDifference::next(int32_t signal) {
    if (signal == NoSignal)
        return std::nullopt;
    // Widened to 64 bits before subtracting, because the difference of two 32-bit values can
    // overflow 32 bits. Readings of 1500 and then 1480 give 1500 and -20.
    const int64_t change = int64_t(signal) - previous;
    previous = signal;
    return DifferenceText(change);
}

// ---- Recordings ----

QList<CsvRow> ClassicRecordingHeader() {
    CsvRow header;
    for (const char* h : {"X1 [uV]", "X2 [uV]", "Norm. [uV]", "Concentration", "Unit", "Temperature", "Time",
                          "Serial", "COM"})
        header << CsvField(Quoted(h));
    return {header, CsvRow{CsvField(Quoted(Dashes))}};
}

CsvRow ClassicRecordingRow(const ClassicRecord& r) {
    // The order must match ClassicRecordingHeader, since nothing ties a value to its column but
    // its position.
    return {r.X1,   r.X2, r.Normalised, r.Concentration, r.Unit, r.Temperature, r.Time.toString(QStringLiteral("hh:mm:ss")),
            r.Serial, r.Port};
}

QList<CsvRow> QuarelRecordingHeader() {
    CsvRow header;
    for (const char* h : {"X1 [uV]", "X2 [uV]", "Concentration", "Unit", "Temperature", "NTC1", "NTC2"})
        header << CsvField(Quoted(h));
    // The heater columns come from the same table that QuarelRecordingRow walks, so a value added
    // there extends header and row together.
    for (const IrHeaterValue& v : IrHeaterValues())
        header << CsvField(Quoted(v.column));
    header << CsvField(Quoted("Time"));
    return {header, CsvRow{CsvField(Quoted(Dashes))}};
}

CsvRow QuarelRecordingRow(const QuarelRecord& r) {
    const auto numberOf = [](const QString& text) { return IsGridNumber(text) ? GridNumber(text) : 0.0; };
    // The temperature appears twice because the columns "Temperature" and "NTC1" both take it. X1
    // and X2 go in as numbers, and a text that is not a number, such as the dashes of a missing
    // signal, is recorded as 0.
    CsvRow row{numberOf(r.X1), numberOf(r.X2), r.Concentration, r.Unit, r.Temperature, r.Temperature, r.Ntc2};
    const auto& values = IrHeaterValues();
    for (size_t i = 0; i < values.size(); ++i) {
        // A heater list shorter than the table gives empty texts for the rest, so the row keeps
        // its full width and Time stays under its heading.
        const QString text = i < size_t(r.Heater.size()) ? r.Heater.at(qsizetype(i)) : QString();
        // Values in hundredths keep their text and with it the two decimals; the others are stored
        // as numbers.
        if (values[i].hundredths)
            row << CsvField(text);
        else
            row << CsvField(numberOf(text));
    }
    row << CsvField(r.Time.toString(QStringLiteral("hh:mm:ss")));
    return row;
}

QString ClassicRecordingPath(AppContext& ctx, const QString& serialText) {
    return QDir(ctx.get<CoreState>().DataFolder)
        .filePath(QStringLiteral("results/Recording_%1.csv").arg(SerialDigits(serialText)));
}

QString QuarelRecordingPath(AppContext& ctx) {
    return QDir(ctx.get<CoreState>().DataFolder).filePath(QStringLiteral("Recording.csv"));
}

IrRecording::IrRecording(AppContext& ctx, IrGeneration generation)
    : generation_(generation), period_(generation == IrGeneration::Classic ? 5 : 1),
      recorder_(ctx, generation == IrGeneration::Classic ? QStringLiteral("TxtMsg_061")
                                                           : QStringLiteral("TxtMsg_p_064")) {}

bool IrRecording::reading(bool recordingOn, const QString& path, const CsvRow& row) {
    --countdown_;
    if (countdown_ > 0)
        return false;
    // Restarted before the recording switch is looked at, so the rhythm runs on while recording is
    // off. With period 5 the turns are readings 1, 6 and 11; switching on at reading 7 gives the
    // first row at 11.
    countdown_ = period_;
    if (!recordingOn)
        return false;
    // A file is opened once; one that failed is not tried again until the path changes.
    if (path != path_) {
        // Remembered before the open is tried, so that a failure also counts as this path's one
        // attempt.
        path_ = path;
        recorder_.close();
        const QList<CsvRow> header =
            generation_ == IrGeneration::Classic ? ClassicRecordingHeader() : QuarelRecordingHeader();
        if (!recorder_.open(path, header))
            return false;
    }
    return recorder_.record(row);
}

// ---- Calibration points ----

QString PointFileLine(const CalibrationGridRow& row, int p, int unit, int32_t k) {
    const auto numberText = [](const QString& text) {
        return IsGridNumber(text) ? PlainNumber(GridNumber(text)) : text.trimmed();
    };
    QString concentration = row.txtStezenie.trimmed();
    // Only a number is converted: 0.5 with unit 1 becomes 5000 ppm. Other text is written trimmed,
    // as it stands in the grid.
    if (IsGridNumber(row.txtStezenie))
        concentration = PlainNumber(GridNumber(row.txtStezenie) * (unit == 1 ? 10000.0 : 1.0));
    return QStringLiteral("%1, %2, ppm,%3, uV,%4, uV,%5, uV, %6")
        .arg(p)
        .arg(concentration, numberText(row.Text2), numberText(row.Text21), QString::number(k),
             row.Check2 ? QStringLiteral("X") : QStringLiteral("-"));
}

QStringList PointFileLines(AppContext& ctx, const CalibrationGrid& grid, int unit) {
    const CalibrationTables& t = UnitReads<CalibrationTables>(ctx);
    QStringList lines{QStringLiteral("CALIBRATION POINTS"), QStringLiteral("#, Gas, , X1i, , X2i, ,K1i, ,Active")};
    // Points count from 1. K comes from column 2 of the stored point signals, while the other
    // values come from the grid.
    for (int p = 1; p <= IrCell::PointCount; ++p)
        lines << PointFileLine(grid.row(p), p, unit, t.CalPointSignals(p, 2));
    return lines;
}

QString PointFilePath(AppContext& ctx, const QString& serialText) {
    return QDir(ctx.get<CoreState>().DataFolder)
        .filePath(QStringLiteral("Tymczas_%1.csv").arg(SerialDigits(serialText)));
}

bool WritePointFile(AppContext& ctx, const QString& path, const CalibrationGrid& grid, int unit) {
    FileWriter file(path);
    // The chain stops at the first failure, so commit is reached only after the whole content was
    // written.
    return file.open() && file.writeAll((PointFileLines(ctx, grid, unit).join(u'\n') + u'\n').toUtf8()) &&
           file.commit();
}

} // namespace tervo
