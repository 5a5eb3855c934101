/*
 * Turns result answers into text, keeps the channel settings in the INI file and appends readings
 * to a CSV file. In an answer, bytes 2 and 3 are the value, low byte first, and byte 4 is the
 * status that chooses between a scaled value and a status text. A recorded reading passes through
 * ResultsRecorder::applySizeLimit, which may change the file, then through record, which builds
 * the lines, and RecordingFile::AppendTextLine, which writes them. The member strSaveTitle links
 * these steps, because it decides whether a header precedes the next data line.
 */
#include "operation/ResultsFormat.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/FileWriter.h"
#include "core/GasTables.h"
#include "core/IniFiles.h"
#include "core/MainWindowSeams.h"
#include "link/UnitRoute.h"
#include "variables/DisplayLogic.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace tervo {

namespace {

const QString Section = QStringLiteral("Results");
const QString LineEnd = QStringLiteral("\r\n");

} // namespace

// The range test comes first, so the code 255 of a channel without a variable never indexes the
// table.
bool ResultVariablePresent(AppContext& ctx, int variable) {
    return variable >= 0 && variable < VariableTable::VariableCount &&
           VariableTableOf(ctx)[variable].Present;
}

// The word is split again into the two bytes DisplayValueText takes. For example 32873 is 0x8069,
// passed as 0x69 and 0x80; it stands for 105, which code 1 shows as "10.5".
QString ResultValueText(AppContext& ctx, uint16_t raw, int decimals) {
    // The code 255 (unset) shows the value as it comes.
    return DisplayValueText(ctx, decimals == 255 ? 0 : decimals, ResultStatus::Valid, false,
                            static_cast<uint8_t>(raw & 0xFF), static_cast<uint8_t>(raw >> 8))
        .value_or(QString());
}

// A valid value goes through ResultValueText, which replaces the unset code 255 by 0, and gets an
// empty tool tip. For another status DisplayValueText receives the code unchanged and decides
// whether there is a text at all.
std::optional<ResultText> LiveResultText(AppContext& ctx, const Answer& answer, int decimals) {
    const uint8_t status = answer[4];
    if (status == ResultStatus::Valid)
        return ResultText{ResultValueText(ctx, static_cast<uint16_t>(answer[2] | (answer[3] << 8)), decimals), {}};
    const auto text = DisplayValueText(ctx, decimals, status, false, answer[2], answer[3]);
    if (!text)
        return std::nullopt;
    return ResultText{*text, DisplayStatusTip(status)};
}

QString TableResultText(AppContext& ctx, const Answer& answer, int decimals) {
    switch (answer[4]) {
    case ResultStatus::Valid:
        return ResultValueText(ctx, static_cast<uint16_t>(answer[2] | (answer[3] << 8)), decimals);
    case ResultStatus::NoResult:
        return QStringLiteral("---; No Result");
    case ResultStatus::OutOfRange:
        return QStringLiteral("9999; Out Of Range");
    case ResultStatus::CantCalculate:
        return QStringLiteral("<-->; Cant Calculate");
    default:
        return QStringLiteral("???; %1").arg(answer[4]);
    }
}

QString ChannelShortName(AppContext& ctx, int variable) {
    return ResultVariablePresent(ctx, variable) ? VariableTableOf(ctx)[variable].ShortName
                                          : QString();
}

QString ChannelCaption(AppContext& ctx, int variable) {
    if (!ResultVariablePresent(ctx, variable))
        return QStringLiteral("---");
    const MeasuredVariable& v = VariableTableOf(ctx)[variable];
    return v.ShortName + QStringLiteral(" [") + PhysicalUnitName(v.Unit, UnitTypeCode(ctx)) +
           u']';
}

// The name is exact to the minute, so two calls within one minute with the same title and edition
// give the same name. The time uses a dot because Windows allows no colon in file names.
QString ResultsFileName(const QString& title, const QString& editionKey, const QDateTime& now) {
    if (editionKey == QStringLiteral("birna"))
        return title + QStringLiteral(" c ") + now.toString(QStringLiteral("dd-MM-yyyy HH.mm")) + QStringLiteral(".csv");
    return title + u'_' + now.toString(QStringLiteral("yyyyMMdd_HH.mm")) + QStringLiteral(".csv");
}

bool FolderPresent(const QString& path) {
    return QFileInfo(path).isDir();
}

QString FolderOfPath(AppContext& ctx, const QString& path) {
    const QString folder = QDir::fromNativeSeparators(path).section(u'/', 0, -2);
    // A bare file name has no folder part, and without this case the result would be "/", the
    // root. With a folder, "C:/data/a.csv" gives "C:/data/".
    if (!QDir::fromNativeSeparators(path).contains(u'/'))
        return ctx.get<CoreState>().DataFolder + u'/';
    return folder + u'/';
}

ResultsSettings LoadResultsSettings(AppContext& ctx, const QString& defaultFile) {
    ResultsSettings s;
    for (int n = 0; n < ResultChannels; ++n) {
        const auto number = [&](const char* key, int fallback) {
            bool ok = false;
            const int v = ReadIni(ctx, Section, QString::fromLatin1(key) + QString::number(n), QString::number(fallback))
                              .trimmed()
                              .toInt(&ok);
            // The range is checked before the caller narrows the number to a byte: a stored 300
            // gives the fallback, where a plain cast would turn it into variable 44.
            return ok && v >= 0 && v <= 255 ? v : fallback;
        };
        s.variables[static_cast<size_t>(n)] = static_cast<uint8_t>(number("cmbResults_", 255));
        // Other non-zero numbers become 1, since RecordReading compares the mark with exactly 1.
        s.marks[static_cast<size_t>(n)] = number("chkSave_", 0) != 0 ? 1 : 0;
    }
    bool ok = false;
    const int period = ReadIni(ctx, Section, QStringLiteral("ReadOuts"), QStringLiteral("0")).trimmed().toInt(&ok);
    s.periodIndex = ok && period >= 0 && period < static_cast<int>(ResultPeriods.size()) ? period : 0;
    const QString file = ReadIni(ctx, Section, QStringLiteral("SaveFile"), QString());
    s.file = file.isEmpty() ? defaultFile : file;
    return s;
}

// The key names must stay equal to those in LoadResultsSettings, or the saved values are not found
// at the next opening.
void SaveResultsSettings(AppContext& ctx, const ResultsSettings& s) {
    for (int n = 0; n < ResultChannels; ++n) {
        SaveIni(ctx, Section, QStringLiteral("cmbResults_") + QString::number(n),
                QString::number(s.variables[static_cast<size_t>(n)]));
        SaveIni(ctx, Section, QStringLiteral("chkSave_") + QString::number(n),
                QString::number(s.marks[static_cast<size_t>(n)]));
    }
    SaveIni(ctx, Section, QStringLiteral("ReadOuts"), QString::number(s.periodIndex));
    SaveIni(ctx, Section, QStringLiteral("SaveFile"), s.file);
}

CsvFormat ResultsCsvFormat() {
    CsvFormat f;
    f.fieldSeparator = u';';
    f.quoteTexts = true;
    f.separatorAfterLast = true;
    return f;
}

// Text that is not a number reads as 0, so an unreadable switch also means no limit when the
// switch is respected.
qint64 ResultsSizeLimit(AppContext& ctx, bool respectSwitch) {
    const QString mainSettings = QStringLiteral("MainSettings");
    if (respectSwitch && ReadIni(ctx, mainSettings, QStringLiteral("ResultSize"), QStringLiteral("0")).trimmed().toDouble() == 0)
        return 0;
    const double mb = ReadIni(ctx, mainSettings, QStringLiteral("ResultSizeMB"), QStringLiteral("5")).trimmed().toDouble();
    // The default 5 gives 5242880 bytes. Zero, a negative or an unreadable size gives 0, which
    // applySizeLimit takes as "no limit".
    return mb > 0 ? static_cast<qint64>(mb * 1024 * 1024) : 0;
}

// ---- RecordingFile ----

RecordingFile::RecordingFile(AppContext& ctx) : ctx_(ctx) {}

bool RecordingFile::AppendTextLine(const QString& path, const QStringList& lines, const QStringList& newFileLines) {
    FileWriter file(path, FileWriter::Mode::Append);
    bool written = file.open();
    if (written) {
        QString text;
        // An empty file (one a failed write left) starts as a new one.
        for (const QString& line : (file.size() > 0 ? lines : newFileLines + lines))
            text += line + LineEnd;
        // The append counts as done only when both the write and the commit succeed; `failing_` is
        // cleared only then.
        written = file.writeAll(text.toUtf8()) && file.commit();
    }
    if (written) {
        failing_ = false;
        return true;
    }
    // `failing_` still holds the outcome of the previous call here, so it must be tested before it
    // is set below. Of three failures in a row only the first sets the status text.
    if (!failing_)
        ctx_.mainWindow().SetStatusText(ctx_.text(QStringLiteral("Txt_Results_101")) + u' ' + file.errorString());
    failing_ = true;
    return false;
}

// ---- ResultsRecorder ----

ResultsRecorder::ResultsRecorder(AppContext& ctx) : ctx_(ctx), out_(ctx) {}

// Must run before record for the same reading, so that the line goes to the new file. A file
// exactly at the limit stays in use, and one that does not exist yet is never replaced.
bool ResultsRecorder::applySizeLimit(qint64 limitBytes, const QString& title, const QDateTime& now) {
    if (limitBytes <= 0)
        return false;
    const QFileInfo info(file);
    if (!info.isFile() || info.size() <= limitBytes)
        return false;
    file = FolderOfPath(ctx_, file) + ResultsFileName(title, ctx_.get<CoreState>().EditionKey, now);
    // A names line from CsvLine has its fields in quotes, so it can't equal this text and record
    // writes a header. The text must not be empty, or record would put the saved names in its
    // place and might leave the header out.
    strSaveTitle = QStringLiteral("new header");
    return true;
}

bool ResultsRecorder::record(const QStringList& savedNames, const QStringList& names, const QStringList& values,
                             const QDateTime& now) {
    const CsvFormat format = ResultsCsvFormat();
    const auto fields = [](const QStringList& texts) {
        CsvRow row;
        for (const QString& t : texts)
            row << CsvField(t);
        return row;
    };
    // Taking the saved names as the last header lets a recording continue in its file without a
    // second header. With saved names O2 and CO, recording O2 and CO adds just a data line, while
    // recording O2 alone adds a header first.
    if (strSaveTitle.isEmpty())
        strSaveTitle = CsvLine(format, fields(savedNames));
    const QString title = CsvLine(format, fields(names));
    QStringList lines;
    const bool newHeader = title != strSaveTitle;
    if (newHeader)
        lines << QString() << CsvLine(format, fields(QStringList{QStringLiteral("Time")} + names));
    const QString stamp = QLocale().toString(now.date(), QLocale::ShortFormat) + u' ' +
                          now.time().toString(QStringLiteral("HH:mm:ss"));
    lines << CsvLine(format, fields(QStringList{stamp} + values));
    if (!out_.AppendTextLine(file, lines))
        return false;
    // Kept only after a successful write, so a header lost with a failed append is built again for
    // the next reading.
    if (newHeader)
        strSaveTitle = title;
    return true;
}

} // namespace tervo
