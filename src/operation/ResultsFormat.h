#pragma once

// What the live results windows share: the text of a result read with command 11, the caption of a
// channel, the name of a results file, the settings of section "Results", and the results CSV files
// with their recording step.

#include "core/CsvRecorder.h"
#include "link/Answer.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace tervo {

class AppContext;

// Status byte of a result answer (answer byte 4).
namespace ResultStatus {
inline constexpr uint8_t Valid = 0;
inline constexpr uint8_t CantCalculate = 251;
inline constexpr uint8_t OutOfRange = 252;
inline constexpr uint8_t NoResult = 255;
} // namespace ResultStatus

// The text of a raw result (answer bytes 2 and 3, stored plus 32768) by the variable's decimal-point
// code, as the unit's displays show it (variables/DisplayLogic.h): "---" for the raw value 0 (no
// result), codes 1 to 3 with that many decimals, the code 255 unscaled. The decimal point is ".".
QString ResultValueText(AppContext& ctx, uint16_t raw, int decimals);

// What a channel of the live results shows for a result answer: the text and its tool tip. Nothing
// for a status the windows do not know (the channel keeps what it showed).
struct ResultText {
    QString text;
    QString toolTip;
};
std::optional<ResultText> LiveResultText(AppContext& ctx, const Answer& answer, int decimals);
// The same as a cell of the results table: the status texts joined to their meaning
// ("9999; Out Of Range"); an unknown status gives "???" and its code.
QString TableResultText(AppContext& ctx, const Answer& answer, int decimals);

// True for a variable 0 to 63 that the unit has.
bool ResultVariablePresent(AppContext& ctx, int variable);
// The caption of a channel: the variable's short name and its unit ("O2 [%]"), or "---" when the
// channel has no variable or the variable is not present.
QString ChannelCaption(AppContext& ctx, int variable);
// The short name of a present variable, empty otherwise.
QString ChannelShortName(AppContext& ctx, int variable);

// The name of a new results file made at `now`: "Results_20240131_14.05.csv" (the first word is the
// text of the window's caption key); the edition "birna" names it "Results c 31-01-2024 14.05.csv".
QString ResultsFileName(const QString& title, const QString& editionKey, const QDateTime& now);
// True when the folder exists.
bool FolderPresent(const QString& path);
// The folder of a path with a trailing "/", or the data folder's when the path has none.
QString FolderOfPath(AppContext& ctx, const QString& path);

// The channels of the live results windows as kept in section "Results" of the INI file: shared by
// the live results and the results table windows.
inline constexpr int ResultChannels = 10;
struct ResultsSettings {
    std::array<uint8_t, ResultChannels> variables{}; // 255: none
    std::array<uint8_t, ResultChannels> marks{};     // record marks, 0 or 1
    int periodIndex = 0;                             // index of the period list, 0 to 5
    QString file;                                    // the recording file
};
// The periods the windows offer, in seconds.
inline constexpr std::array<int, 6> ResultPeriods{1, 2, 5, 10, 30, 60};
// Reads the settings; a channel without a key is 255, a missing file name gives defaultFile, and a
// period index outside the list gives 0.
ResultsSettings LoadResultsSettings(AppContext& ctx, const QString& defaultFile);
void SaveResultsSettings(AppContext& ctx, const ResultsSettings& s);

// The results CSV format: every field in double quotes and followed by ";", lines ended by CR LF.
CsvFormat ResultsCsvFormat();

// Appends lines to a text file (UTF-8, each line ended by CR LF), opening and closing it for every
// call, so that the file can be changed, moved or opened elsewhere between calls. A file that cannot
// be written is noted in the main window's status bar at the first failure; the recording keeps
// trying, and the note comes again only after a write has succeeded in between.
class RecordingFile {
public:
    explicit RecordingFile(AppContext& ctx);

    // Appends the lines; into a file that holds nothing yet (new, or left empty by a failed write),
    // newFileLines go first. False when not written (the lines are lost, the file keeps what it held).
    bool AppendTextLine(const QString& path, const QStringList& lines, const QStringList& newFileLines = {});
    // The last append failed.
    bool failing() const { return failing_; }

private:
    AppContext& ctx_;
    bool failing_ = false;
};

// The recording step of the live results windows: the size limit, the header whenever the set of
// recorded names changes, and one data line per reading.
class ResultsRecorder {
public:
    explicit ResultsRecorder(AppContext& ctx);

    QString file;      // the recording file
    QString strSaveTitle; // the names part of the last header written; empty before the first recording

    // When limitBytes > 0 and the file has grown past it, the recording moves to a new file of the
    // same folder named as at `now`, and the next line starts with a header. True when it moved.
    bool applySizeLimit(qint64 limitBytes, const QString& title, const QDateTime& now);
    // Writes one reading: savedNames (the names of the marks the window opened with) stand for the
    // last header when none was written yet; a header (an empty line, then "Time" and the names)
    // goes before the line when the names differ from the last header. False when not written.
    bool record(const QStringList& savedNames, const QStringList& names, const QStringList& values,
                const QDateTime& now);
    bool failing() const { return out_.failing(); }

private:
    AppContext& ctx_;
    RecordingFile out_;
};

// The size limit of the live results file from section "MainSettings": "ResultSizeMB" megabytes, or
// 0 (no limit) when `respectSwitch` and "ResultSize" is 0.
qint64 ResultsSizeLimit(AppContext& ctx, bool respectSwitch);

} // namespace tervo
