#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QLocale>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tervo {

class AppContext;

// The data logger of a stand-alone unit: 64 blocks of 128 bytes, read as 32 pages of 256 bytes with
// command 12 (page p holds blocks 2p and 2p + 1). A block begins with its own start time and holds up
// to 55 readings of one variable taken at a fixed interval.
namespace LoggerLayout {
inline constexpr int BlockBytes = 128;
inline constexpr int BlockCount = 64;
inline constexpr int PageBytes = 256;
inline constexpr int PageCount = 32;
inline constexpr int ImageBytes = BlockBytes * BlockCount; // 8192
inline constexpr int MaxRecords = 55;
inline constexpr uint8_t EmptyBlock = 255; // in byte 0: the block was never written

// Offsets within a block.
inline constexpr int Second = 0; // BCD, like the five bytes after it
inline constexpr int Minute = 1;
inline constexpr int Hour = 2;
inline constexpr int Day = 3;
inline constexpr int Month = 4;
inline constexpr int Year = 5; // two digits, 2000..2099
inline constexpr int Count = 6;
inline constexpr int Interval = 7; // seconds between records
inline constexpr int VariableType = 8;
inline constexpr int Unit = 9;
inline constexpr int DecimalCode = 10;
inline constexpr int Values = 11;  // 55 words, low byte first: 0 no value, else value + 32768
inline constexpr int Status = 121; // 7 bytes: record w is bit w % 8 of byte 121 + w / 8
} // namespace LoggerLayout

// One record: downloaded from the logger or loaded from the database. Times are the unit's clock
// without a zone; they are kept as UTC so that adding intervals never meets a daylight-saving gap.
struct LoggerRecord {
    QDateTime time;
    std::optional<qint16> value; // no value when the logger stored 0
    int status = 0;              // 0 or 1
    int variableType = 0;        // index in the measured-variable table
    int unit = 0;                // physical unit code
    int decimalCode = 0;
    int interval = 0;    // seconds
    qint64 session = 0; // 0: not filed

    // The value as the views and the filing use it: -1 stands for "no value".
    qint16 valueOrNoValue() const { return value.value_or(qint16(-1)); }
};

// The decoded logger: records in memory order (block 0 first), the position of the first record of
// the block with the earliest start, and that start.
struct DecodedLogger {
    QList<LoggerRecord> records;
    int FirstRecordIndex = 0;
    QDateTime EarliestStart;
};

// The hexadecimal digits of a byte, at least two: 0x05 gives "05", 0x23 "23".
QString BcdByteText(uint8_t byte);

// The start time of the block at `offset` in the image, built from its BCD bytes; nothing when they
// do not form a valid date and time.
std::optional<QDateTime> LoggerBlockStart(const QByteArray& image, int offset);

// Appends the records of block b of the image to the decoded list and keeps the earliest start.
// True for a used or skipped block; false when the image does not hold the block.
bool ResultBlockParse(const QByteArray& image, int block, DecodedLogger& decoded);

// Decodes all 64 blocks of an image read at `readingTime`. Nothing when a block could not be decoded.
std::optional<DecodedLogger> DecodeLoggerImage(const QByteArray& image, const QDateTime& readingTime);

// The current time as a logger time (local clock, kept as UTC without shifting).
QDateTime LoggerNow();

// The fixed text form of a logger time in the database and the export: "2024-03-05 10:00:00".
QString LoggerTimeText(const QDateTime& time);
// The time of that text form; an invalid time when the text is not in it.
QDateTime LoggerTimeOfText(const QString& text);
QDateTime LoggerTimeOfBytes(QByteArrayView text);
// Whether the text is a valid time in that form, without making the time (for readers of many).
bool IsLoggerTimeText(QByteArrayView text);
// A logger time as the user reads it, in the window and in the export: the locale's short date and
// the time "HH:mm:ss". Empty for an invalid time.
QString LoggerDisplayTime(const QDateTime& time, const QLocale& locale);

// Downloads the 32 pages of the logger of the unit the context talks to into `image`. keepGoing is
// asked before each page (a stop request makes it false); pageDone is called after each page. False
// when a page was not answered or came back short, or the download was stopped; `image` is then
// unchanged.
[[nodiscard]] bool DownloadLoggerImage(AppContext& ctx, QByteArray& image, const std::function<bool()>& keepGoing,
                         const std::function<void()>& pageDone);

} // namespace tervo
