#include "core/CsvRecorder.h"

#include "core/AppContext.h"
#include "core/Ui.h"

#include <QDir>
#include <QFileInfo>

namespace tervo {

CsvRecorder::CsvRecorder(AppContext& ctx, QString failureKey, CsvFormat format)
    : ctx_(ctx), failureKey_(std::move(failureKey)), format_(format) {}

bool CsvRecorder::open(const QString& path, const QList<CsvRow>& header, CsvHeaderWhen when) {
    close();
    failed_ = false;
    header_ = header;
    file_.setFileName(path);
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        fail(QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(info.absolutePath())));
        return false;
    }
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        fail(file_.errorString());
        return false;
    }
    headerDue_ = !header_.isEmpty() && (when == CsvHeaderWhen::EveryOpening || file_.size() == 0);
    return true;
}

void CsvRecorder::close() {
    if (file_.isOpen())
        file_.close();
}

bool CsvRecorder::record(const CsvRow& fields) {
    if (failed_ || !file_.isOpen())
        return false;
    if (headerDue_) {
        for (const CsvRow& row : header_)
            if (!writeLine(row))
                return false;
        headerDue_ = false;
    }
    return writeLine(fields);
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

bool CsvRecorder::writeLine(const CsvRow& fields) {
    const QByteArray bytes = (line(fields) + u'\n').toUtf8();
    if (file_.write(bytes) != bytes.size() || !file_.flush()) {
        fail(file_.errorString());
        return false;
    }
    return true;
}

void CsvRecorder::fail(const QString& reason) {
    close();
    if (failed_)
        return;
    failed_ = true;
    ctx_.ui().messageWithKeys(failureKey_,
                              ctx_.text(failureKey_) + u'\n' + QDir::toNativeSeparators(file_.fileName()) +
                                  QStringLiteral(": ") + reason,
                              {}, {}, MsgButtons::Ok, MsgIcon::Critical);
}

} // namespace tervo
