#pragma once

#include "ir_module/CalibrationTables.h"
#include "ir_module/IrModuleMap.h"

#include "core/CsvRecorder.h"

#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace tervo {

class AppContext;

// The live readout of the infrared service windows: the texts of the live boxes, the recordings a
// service shop keeps of them, and the point file rewritten at every capture into the grid.

// ---- Texts ----

// The concentration of a live value (raw = the s16 of command 2) by the decimal-point code: 1 to 4
// decimals divide by 10 to 10000, code 255 multiplies by 10, any other code shows the raw value. The
// quarel modules also divide by their subrange scale (1, or 10 on a subrange), code 0 then showing one
// decimal.
QString ClassicConcentrationText(int raw, int decimals);
QString QuarelConcentrationText(int raw, int decimals, int subrangeScale);
// A temperature in hundredths of degrees as "0.00".
QString TemperatureText(int hundredths);
// The change of a live value since the previous reading, signed, in digit groups.
QString DifferenceText(int64_t change);
// Only the digits of a serial-number box: the part of file names taken from it.
QString SerialDigits(const QString& serialText);

// One live value with a difference label: the previous value counts as 0 before the first reading;
// a reading without signal changes neither.
struct LiveDifference {
    int64_t previous = 0;
    // The difference text to show, or nothing (the label stays) when the channel had no signal.
    std::optional<QString> next(int32_t signal);
};

// ---- Recordings ----

// What one reading of the classic window records: the texts of its boxes.
struct ClassicRecord {
    QString X1;            // Text1
    QString X2;            // Text19
    QString Normalised;    // Text18
    QString Concentration; // Text10
    QString Unit;          // Label6
    QString Temperature;   // Text14
    QTime Time;
    QString Serial;        // Text13
    QString Port;          // the port's name, "TCP" over the LAN
};

// What one reading of the quarel window records.
struct QuarelRecord {
    QString X1;            // Text1
    QString X2;            // Text19
    QString Concentration; // Text10
    QString Unit;          // Label6
    QString Temperature;   // Text14 (NTC1)
    QString Ntc2;          // Text22
    // The heater values by their columns, as IrHeaterValues lists them (texts of HeaterValueText).
    QStringList Heater;
    QTime Time;
};

// The header rows of a new recording file (header line and "----------"), and one reading's row.
QList<CsvRow> ClassicRecordingHeader();
CsvRow ClassicRecordingRow(const ClassicRecord& r);
QList<CsvRow> QuarelRecordingHeader();
CsvRow QuarelRecordingRow(const QuarelRecord& r);

// The files: the classic window's "results/Recording_<serial digits>.csv" and the quarel window's
// "Recording.csv", both in the data folder.
QString ClassicRecordingPath(AppContext& ctx, const QString& serialText);
QString QuarelRecordingPath(AppContext& ctx);

// The recording of a window: a reading is recorded every `period` readings (classic 5, quarel 1),
// counted whether recording is on or not; the first reading records. A file that cannot be written is
// reported once per file and the readout goes on.
class IrRecording {
public:
    IrRecording(AppContext& ctx, IrGeneration generation);
    // One reading: counts it and, when its turn has come and recording is on, appends the row to the
    // file at path (opened, with the header rows when new, when the path changes). True when it
    // recorded.
    bool reading(bool recordingOn, const QString& path, const CsvRow& row);
    int period() const { return period_; }

private:
    IrGeneration generation_;
    int period_;
    int countdown_ = 0;
    QString path_;
    CsvRecorder recorder_;
};

// ---- Calibration points as files show them ----

// The point line p of the calibration record and of the point file, from grid row p:
// "p, <ppm>, ppm,<X1>, uV,<X2>, uV,<K>, uV, X" (", -" for a row not ticked). The concentration is in
// ppm, times 10000 when the channel unit is % (unit 1).
QString PointFileLine(const CalibrationGridRow& row, int p, int unit, int32_t k);
// The file "Tymczas_<serial digits>.csv" in the data folder and its content.
QString PointFilePath(AppContext& ctx, const QString& serialText);
// Writes the point file from the grid; false when it cannot be written.
bool WritePointFile(AppContext& ctx, const QString& path, const CalibrationGrid& grid, int unit);

// The lines a file writes its calibration points with: "CALIBRATION POINTS", the column line and the
// eleven point lines.
QStringList PointFileLines(AppContext& ctx, const CalibrationGrid& grid, int unit);

} // namespace tervo
