#pragma once

// The CSV recorder of the live readings: a file opened for appending, a header written once, one line
// per reading, each written to the file at once (a reading survives a crash of the program). A write
// failure is reported once; later readings are dropped without a word until the file is opened again.
// Text is UTF-8. The file is written through FileWriter: a FIFO or a device where it goes is refused.

#include "core/FileWriter.h"

#include <QChar>
#include <QList>
#include <QString>

#include <memory>
#include <variant>

namespace tervo {

class AppContext;

// One field: a text (quoted when the format quotes texts) or a number (never quoted; written with the
// format's decimal separator).
class CsvField {
public:
    CsvField(const QString& text) : value_(text) {}
    CsvField(const char* text) : value_(QString::fromUtf8(text)) {}
    CsvField(double number) : value_(number) {}
    CsvField(int number) : value_(static_cast<double>(number)) {}
    CsvField(qint64 number) : value_(static_cast<double>(number)) {}

    bool isText() const { return std::holds_alternative<QString>(value_); }
    const std::variant<QString, double>& value() const { return value_; }

private:
    std::variant<QString, double> value_;
};

using CsvRow = QList<CsvField>;

struct CsvFormat {
    QChar fieldSeparator = u',';
    QChar decimalSeparator = u'.';
    bool quoteTexts = true;           // texts in double quotes (quotes inside doubled), numbers bare
    bool separatorAfterLast = false;  // every field, the last too, is followed by the separator
};

// When the header rows go into the file: only into a new (or empty) file, or before the first line of
// every opening (for windows whose columns can change from one opening to the next).
// The line of the fields in the format, without the line end.
QString CsvLine(const CsvFormat& format, const CsvRow& fields);

enum class CsvHeaderWhen { NewFile, EveryOpening };

class CsvRecorder {
public:
    // failureKey: dictionary key of the error box shown at the first failure.
    CsvRecorder(AppContext& ctx, QString failureKey, CsvFormat format = {});

    // Opens the file for appending (creating its folder when missing) and forgets an earlier failure.
    // The header rows are written before the first line, as `when` says. False when it cannot be
    // opened; that is reported like a failed write.
    bool open(const QString& path, const QList<CsvRow>& header = {}, CsvHeaderWhen when = CsvHeaderWhen::NewFile);
    // Closes the file; a close that fails is reported like a failed write.
    void close();
    bool isOpen() const { return file_ != nullptr; }
    QString path() const { return path_; }

    // Appends one line. False when it was not written (failed now, failed before, or not open).
    bool record(const CsvRow& fields);

    // The line of the fields in this recorder's format, without the line end.
    QString line(const CsvRow& fields) const;

private:
    void fail(const QString& reason);

    AppContext& ctx_;
    QString failureKey_;
    CsvFormat format_;
    QString path_;
    std::unique_ptr<FileWriter> file_;
    QList<CsvRow> header_;
    bool headerDue_ = false;
    bool failed_ = false;
};

} // namespace tervo
