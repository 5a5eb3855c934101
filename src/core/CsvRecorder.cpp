/*
 * Turns rows of fields into separated text lines and appends them to a file that stays open
 * between readings. open() prepares the writer and decides whether header rows are due, record()
 * sends them together with the first line, and close() commits. A failure in any of the three ends
 * in fail(), which drops the writer and sets failed_, so record() returns false until the next
 * open().
 */
#include "core/CsvRecorder.h"

#include "core/AppContext.h"
#include "core/Ui.h"

#include <QDir>
#include <QFileInfo>

namespace tervo {

CsvRecorder::CsvRecorder(AppContext& ctx, QString failureKey, CsvFormat format)
    : ctx_(ctx), failureKey_(std::move(failureKey)), format_(format) {}

bool CsvRecorder::open(const QString& path, const QList<CsvRow>& header, CsvHeaderWhen when) {
    // Ends the previous file first; a failure of that commit sets failed_, which must not carry
    // over to the new file, so the reset comes after.
    close();
    failed_ = false;
    header_ = header;
    path_ = path;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        fail(QStringLiteral("%1: the folder %2 cannot be created")
                 .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(info.absolutePath())));
        return false;
    }
    file_ = std::make_unique<FileWriter>(path, FileWriter::Mode::Append);
    if (!file_->open()) {
        fail(file_->errorString());
        return false;
    }
    // Opening for appending creates a missing file, so a new file and an existing empty one both
    // show size 0 here.
    headerDue_ = !header_.isEmpty() && (when == CsvHeaderWhen::EveryOpening || file_->size() == 0);
    return true;
}

void CsvRecorder::close() {
    if (!file_)
        return;
    // Taking the writer out makes isOpen() false before the commit, while the local keeps it alive
    // for its error text.
    const std::unique_ptr<FileWriter> file = std::move(file_);
    if (!file->commit())
        fail(file->errorString());
}

bool CsvRecorder::record(const CsvRow& fields) {
    if (failed_ || !file_)
        return false;
    // The header rows and the line go as one write: a disk that fills on the way keeps none of them.
    QString text;
    if (headerDue_) {
        for (const CsvRow& row : header_)
            text += line(row) + u'\n';
    }
    text += line(fields) + u'\n';
    if (!file_->writeAll(text.toUtf8())) {
        fail(file_->errorString());
        return false;
    }
    headerDue_ = false;
    return true;
}

QString CsvLine(const CsvFormat& format, const CsvRow& fields) {
    QString text;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += format.fieldSeparator;
        const auto& value = fields[i].value();
        if (const auto* s = std::get_if<QString>(&value)) {
            if (format.quoteTexts)
                text += u'"' + QString(*s).replace(u'"', QStringLiteral("\"\"")) + u'"';
            else
                text += *s;
        } else {
            // Fifteen significant digits: 0.1 + 0.2 gives 0.3, and 2.5 with a comma as decimal
            // separator gives 2,5.
            text += QString::number(std::get<double>(value), 'g', 15).replace(u'.', format.decimalSeparator);
        }
    }
    if (format.separatorAfterLast && !fields.isEmpty())
        text += format.fieldSeparator;
    return text;
}

QString CsvRecorder::line(const CsvRow& fields) const {
    return CsvLine(format_, fields);
}

void CsvRecorder::fail(const QString& reason) {
    // The file goes without a word of its own: the reason given is the one told.
    file_.reset();
    if (failed_)
        return;
    // Set before the box is shown, so a record() called meanwhile returns at once.
    failed_ = true;
    ctx_.ui().messageWithKeys(failureKey_, ctx_.text(failureKey_) + u'\n' + reason, {}, {}, MsgButtons::Ok,
                              MsgIcon::Critical);
}

} // namespace tervo
