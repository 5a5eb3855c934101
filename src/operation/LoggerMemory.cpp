/*
 * Turns the raw memory image of a logger into timed records and converts logger times to and from
 * text. DownloadLoggerImage gathers the image page by page; DecodeLoggerImage then walks its
 * blocks, and ResultBlockParse appends their records to one shared DecodedLogger, which also
 * carries the earliest block start and the index of that block's first record. Times built here
 * are plain clock readings labelled UTC, so adding seconds or comparing them meets no
 * daylight-saving jump.
 */
#include "operation/LoggerMemory.h"

#include "core/AppContext.h"
#include "link/Commands.h"

namespace tervo {

namespace L = LoggerLayout;

namespace {

// The cast keeps bytes above 127 positive where char is signed. There is no range check here, so
// callers must check the offset first.
uint8_t ByteAt(const QByteArray& image, int at) {
    return static_cast<uint8_t>(image.at(at));
}

// The two decimal digits of a BCD byte; nothing when a digit is above 9.
std::optional<int> BcdValue(uint8_t byte) {
    const int tens = byte >> 4;
    const int ones = byte & 0x0F;
    // 0x59 gives 59, while 0x5A is refused because its low digit is 10.
    if (tens > 9 || ones > 9)
        return std::nullopt;
    return tens * 10 + ones;
}

// The two overloads let one template parse both QString and raw bytes without converting either.
int CodeAt(const QString& text, qsizetype at) {
    return text.at(at).unicode();
}
int CodeAt(QByteArrayView text, qsizetype at) {
    return static_cast<unsigned char>(text.at(at));
}

// Gives -1 unless both characters are digits. The text must reach at least to at + 1.
template <class Text> int TwoDigits(const Text& text, int at) {
    const int tens = CodeAt(text, at) - '0';
    const int ones = CodeAt(text, at + 1) - '0';
    return (tens < 0 || tens > 9 || ones < 0 || ones > 9) ? -1 : tens * 10 + ones;
}

struct TimeFields {
    int year, month, day, hour, minute, second;
    QDateTime time() const { return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC); }
};

// "yyyy-MM-dd HH:mm:ss", read by position: the form is ours, never the locale's. Nothing when the
// text is not in the form or names no valid date and time.
template <class Text> std::optional<TimeFields> ReadTimeFields(const Text& text) {
    if (text.size() != 19 || CodeAt(text, 4) != '-' || CodeAt(text, 7) != '-' || CodeAt(text, 10) != ' ' ||
        CodeAt(text, 13) != ':' || CodeAt(text, 16) != ':')
        return std::nullopt;
    const int century = TwoDigits(text, 0);
    const int years = TwoDigits(text, 2);
    const TimeFields f{century * 100 + years, TwoDigits(text, 5),  TwoDigits(text, 8),
                       TwoDigits(text, 11),   TwoDigits(text, 14), TwoDigits(text, 17)};
    // The year halves need their own check: "20x5" would give 20 * 100 - 1 = 1999, a valid year. A
    // -1 in any other field already fails the date or time test.
    if (century < 0 || years < 0 || !QDate::isValid(f.year, f.month, f.day) || !QTime::isValid(f.hour, f.minute, f.second))
        return std::nullopt;
    return f;
}

} // namespace

QString BcdByteText(uint8_t byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

std::optional<QDateTime> LoggerBlockStart(const QByteArray& image, int offset) {
    if (offset < 0 || offset + L::BlockBytes > image.size())
        return std::nullopt;
    const auto second = BcdValue(ByteAt(image, offset + L::Second));
    const auto minute = BcdValue(ByteAt(image, offset + L::Minute));
    const auto hour = BcdValue(ByteAt(image, offset + L::Hour));
    const auto day = BcdValue(ByteAt(image, offset + L::Day));
    const auto month = BcdValue(ByteAt(image, offset + L::Month));
    const auto year = BcdValue(ByteAt(image, offset + L::Year));
    if (!second || !minute || !hour || !day || !month || !year)
        return std::nullopt;
    const QDate date(2000 + *year, *month, *day);
    const QTime time(*hour, *minute, *second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// False means only that the block does not lie within the image. An empty block, or one with an
// unusable count or start time, returns true and adds nothing, so decoding goes on with the next.
bool ResultBlockParse(const QByteArray& image, int block, DecodedLogger& decoded) {
    const int b = block * L::BlockBytes;
    if (block < 0 || b + L::BlockBytes > image.size())
        return false;
    if (ByteAt(image, b + L::Second) == L::EmptyBlock)
        return true;
    const int count = ByteAt(image, b + L::Count);
    if (count == 0 || count > L::MaxRecords)
        return true;
    const auto start = LoggerBlockStart(image, b);
    if (!start)
        return true;

    const int interval = ByteAt(image, b + L::Interval);
    // Taken before the appends, so it is the index of this block's first record.
    const int firstOfBlock = static_cast<int>(decoded.records.size());
    for (int w = 0; w < count; ++w) {
        LoggerRecord r;
        r.time = start->addSecs(qint64(w) * interval);
        // Low byte first: 0x34, 0x12 gives 52 + 256 * 18 = 4660. A raw 0 means no value, so
        // r.value is then left unset.
        const int raw = ByteAt(image, b + L::Values + 2 * w) + 256 * ByteAt(image, b + L::Values + 2 * w + 1);
        if (raw != 0)
            r.value = static_cast<qint16>(raw - Signed16Offset);
        // One status bit per record, lowest bit first: record 10 is bit 2 of the second status
        // byte.
        r.status = (ByteAt(image, b + L::Status + w / 8) >> (w % 8)) & 1;
        r.variableType = ByteAt(image, b + L::VariableType);
        r.unit = ByteAt(image, b + L::Unit);
        r.decimalCode = ByteAt(image, b + L::DecimalCode);
        r.interval = interval;
        decoded.records.append(r);
    }
    // A later block with the same start does not take the place of the first.
    if (*start < decoded.EarliestStart) {
        decoded.EarliestStart = *start;
        decoded.FirstRecordIndex = firstOfBlock;
    }
    return true;
}

std::optional<DecodedLogger> DecodeLoggerImage(const QByteArray& image, const QDateTime& readingTime) {
    DecodedLogger decoded;
    // Starting from the reading time means a block dated at or after it cannot become the
    // earliest.
    decoded.EarliestStart = readingTime;
    for (int b = 0; b < L::BlockCount; ++b) {
        if (!ResultBlockParse(image, b, decoded))
            return std::nullopt;
    }
    return decoded;
}

QDateTime LoggerNow() {
    const QDateTime now = QDateTime::currentDateTime();
    // Relabels the local clock reading without shifting it: 14:00 local becomes 14:00 UTC,
    // comparable with the block times.
    return QDateTime(now.date(), now.time(), Qt::UTC);
}

QString LoggerTimeText(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString LoggerDisplayTime(const QDateTime& time, const QLocale& locale) {
    if (!time.isValid())
        return QString();
    // Only the date follows the locale; the time stays in 24-hour form with seconds.
    return locale.toString(time.date(), QLocale::ShortFormat) + u' ' + time.time().toString(QStringLiteral("HH:mm:ss"));
}

QDateTime LoggerTimeOfText(const QString& text) {
    const std::optional<TimeFields> f = ReadTimeFields(text);
    return f ? f->time() : QDateTime();
}

QDateTime LoggerTimeOfBytes(QByteArrayView text) {
    const std::optional<TimeFields> f = ReadTimeFields(text);
    return f ? f->time() : QDateTime();
}

bool IsLoggerTimeText(QByteArrayView text) {
    return ReadTimeFields(text).has_value();
}

bool DownloadLoggerImage(AppContext& ctx, QByteArray& image, const std::function<bool()>& keepGoing,
                         const std::function<void()>& pageDone) {
    // Filled apart from the caller's image, which stays unchanged on a stop or a failed read.
    QByteArray pages(L::ImageBytes, '\0');
    for (int p = 0; p < L::PageCount; ++p) {
        if (!keepGoing())
            return false;
        const Answer block = ReadMemoryBlock(ctx, 2 * p);
        // The length must be checked before the copy below, which takes PageBytes bytes from the
        // answer; any beyond that are ignored.
        if (!block.ok || block.all.size() < L::PageBytes)
            return false;
        pages.replace(p * L::PageBytes, L::PageBytes, block.all.constData(), L::PageBytes);
        if (pageDone)
            pageDone();
    }
    image = pages;
    return true;
}

} // namespace tervo
