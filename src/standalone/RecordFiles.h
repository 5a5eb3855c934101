#pragma once

#include "ir_module/CalibrationTables.h"
#include "standalone/StandaloneVariant.h"

#include "core/FileWriter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace tervo {

class AppContext;

// The three text files of the stand-alone analysers: the live recording, the calibration record
// written with the active table, and the capture file of the calibration points. Every line ends in
// CR LF; the texts are written in Latin-1, the 8-bit code page the files have always used.

// The serial label as it goes into a file name: only A-Z, a-z, 0-9 and "-" are kept.
QString FileSafeLabel(const QString& serialLabel);
// Where the files go: "Recording_<label>.csv" in the "results" folder of the data folder, the
// calibration record "CalibrationRecord_<label>.csv" and the capture file "Tymczas_<label>.csv" in
// the data folder.
QString RecordingPath(AppContext& ctx, const QString& serialLabel);
QString AnalyserRecordPath(AppContext& ctx, const QString& serialLabel);
QString CapturePath(AppContext& ctx, const QString& serialLabel);

// A number on its own in a record line: a blank (or the minus sign), the number, a blank.
QString PrintForm(double value);
// The line of calibration point p: number, concentration in ppm, X1, X2, the normalised signal and
// "X" (ticked) or "-".
QString PointLine(int p, const CalibrationGridRow& row, int unit, int32_t normalisedSignal);
inline constexpr const char* PointLinesHead = "#, Gas, , X1i, , X2i, ,K1i, ,Active";

// What the calibration record's settings section shows besides the shared settings.
struct RecordSettings {
    QString gasTypeText; // the gas-type box Text6
    QString rangeText;   // the range box Text5
};
// The lines of the calibration record before its table: settings, points, approximation and the
// table heads.
QStringList CalibrationRecordHead(AppContext& ctx, const RecordSettings& settings, const CalibrationGrid& grid);
// A table line: the concentration and the table value as stored (the signal plus 8388608 for the
// variants whose record shows the stored value, the signal itself for frmDrupa).
QString TableLine(StandaloneVariant v, double concentration, double signal);
// The three lines that mark a restart of the table write.
QStringList RestartLines();
// The capture file's lines.
QStringList CaptureLines(AppContext& ctx, const CalibrationGrid& grid);


// A text file written line by line through FileWriter; each line ends in CR LF.
class LineFile {
public:
    // Opens the file, emptying it or appending to it.
    bool open(const QString& path, bool append);
    bool isOpen() const { return file_ != nullptr && file_->isOpen(); }
    // The file holds nothing yet: the open made it, or it was left empty (by a write that failed).
    bool isNew() const { return file_ != nullptr && file_->size() == 0; }
    bool write(const QString& line);
    // Writes the lines as one write: a disk that fills on the way keeps none of them.
    bool writeAll(const QStringList& lines);
    // Closes the file; false when it was not written whole (a write or the close failed) or was
    // never opened.
    bool close();
    QString errorString() const { return file_ ? file_->errorString() : QString(); }
    int error() const { return file_ ? file_->errorNumber() : 0; }

private:
    std::unique_ptr<FileWriter> file_;
};

// Writes the capture file anew; on failure the status bar says "ERROR: " and the file name.
bool WriteCaptureFile(AppContext& ctx, const QString& serialLabel, const CalibrationGrid& grid);

// The columns a recorded line takes from the live readouts (Text3(0), Text23, Label40(0), Text25(1)
// to Text25(3), Text3(4) and Text25(4); frmTCD and frmVorido have no Sinus and Pflow readouts and
// leave those columns empty).
struct RecordingColumns {
    QString signal, value, unit, ntc1, ntc2, press, sinus, pflow;
};
// The live recording's two header lines and one recorded line, each in quotes; the line ends with
// the date in the short format of the user's locale and the time "hh:mm:ss".
QStringList RecordingHeadLines();
QString RecordingLine(const RecordingColumns& c, const QString& stage, const QDateTime& when);
// Appends one line to the live recording (creating the results folder and the file with its header
// when missing); the phase text is asked of the unit. On failure shows "TxtMsg_061" with the error
// and gives false. `path` gets the file's full name (lblPath). With `failureShown` (the caller's, kept
// between lines) the error is shown only when it is false, and it stays set until a line is written
// again, so that a file that cannot be written is told once, not at every reading.
bool ZapiszWynikDoPliku(AppContext& ctx, const QString& serialLabel, const RecordingColumns& columns,
                        QString* path = nullptr, bool* failureShown = nullptr);

} // namespace tervo
