/*
 * Does the arithmetic behind memory dumps: number texts to values, cell and block plans, grid
 * shapes and the bytes of a query. The functions keep no state between calls. A serial-EEPROM plan
 * is made first by PlanSerialEE and then passed to the row heading and buffer index functions,
 * which rely on its start and odd fields.
 */
#include "service_tools/MemoryDump.h"

#include "core/Conversions.h"

#include <algorithm>
#include <cmath>

namespace tervo {

double NumberTextValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        double value = 0;
        for (const QChar c : t.mid(2)) {
            const int d = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
            // The first character that is no hexadecimal digit ends the number: "&h1FZ" gives 1 *
            // 16 + 15 = 31.
            if (d < 0)
                break;
            value = value * 16 + d;
        }
        return value;
    }
    const double v = LeadingNumber(t);
    return std::isfinite(v) ? v : 0;
}

std::optional<std::array<int, DumpFrames>> DumpCells(double start) {
    if (!std::isfinite(start))
        return std::nullopt;
    const double first = RoundHalfEven(start);
    // The range is checked as a double, before the cast to int, which would be undefined for a
    // huge value. The highest start is 65535 - 126 = 65409.
    if (first < 0 || first + DumpBytesPerFrame * (DumpFrames - 1) > 65535)
        return std::nullopt;
    std::array<int, DumpFrames> cells{};
    for (int i = 0; i < DumpFrames; ++i)
        cells[static_cast<std::size_t>(i)] = static_cast<int>(first) + DumpBytesPerFrame * i;
    return cells;
}

int DumpAnswerOffset(int address) {
    return address == 16 ? 2 : 1;
}

DumpGridShape DumpGridOf(double blockCount) {
    DumpGridShape s;
    const double n = std::isfinite(blockCount) ? std::trunc(blockCount) : 0;
    // A count of 0 would leave no column to put the bytes in: it is out of range like 17.
    s.columns = n < 1 || n > 16 ? 4 : static_cast<int>(n);
    // Five columns give 132 / 5 = 26 rows, which leaves the last two bytes unshown.
    s.rows = DumpBytes / s.columns;
    return s;
}

QString Char2Hex(const QByteArray& text) {
    if (text.isEmpty())
        return QStringLiteral("0");
    return FormatHexByte(static_cast<quint8>(text.at(0)));
}

QString Dec2BCD(uint8_t value) {
    return QString::number(value >> 4) + QString::number(value & 0x0F);
}

QByteArray FitTo32(const QByteArray& text) {
    QByteArray t = text;
    if (t.size() < 32)
        t.append(32 - t.size(), '\0');
    return t;
}

std::optional<SerialEEPlan> PlanSerialEE(int start, int count, int sizeByte) {
    SerialEEPlan p;
    p.start = start;
    p.count = count;
    const int blocks = sizeByte * BlocksPerMemoryUnit;
    if (blocks < start + count) {
        p.count = blocks - start;
        p.countCut = true;
    }
    if (start < 0 || p.count <= 0)
        return std::nullopt;
    // Start 3 and count 5 give 3 pairs and an odd start, so four reads at blocks 2, 4, 6 and 8;
    // the extra read supplies the second half of the last pair.
    p.pairs = p.count / 2 + (p.count % 2 != 0 ? 1 : 0);
    p.odd = start % 2 != 0;
    const int reads = p.pairs + (p.odd ? 1 : 0);
    for (int i = 0; i < reads; ++i)
        p.readBlocks.push_back((start / 2 + i) * 2);
    p.gridRows = p.pairs * 32;
    p.bufferSize = reads * 2 * SerialEEBlockBytes + 1;
    return p;
}

QString SerialEERowHeading(const SerialEEPlan& plan, int row) {
    return QStringLiteral("Block ") + QString::number(plan.start + (row - 1) / 16);
}

int SerialEEBufferIndex(const SerialEEPlan& plan, int row, int column) {
    return row * 8 + column + (plan.odd ? SerialEEBlockBytes : 0);
}

CpaAnswer DecodeCpaAnswer(const Answer& answer, int address) {
    CpaAnswer a;
    const int from = address == 16 ? 2 : 1;
    for (int i = 0; i < 4; ++i)
        a.bytes[static_cast<std::size_t>(i)] = answer[from + i];
    a.value = a.bytes[0] + qint64(a.bytes[1]) * 256 + qint64(a.bytes[2]) * 65536;
    return a;
}

std::array<uint8_t, 3> CpaArgument(double value) {
    const double whole = std::isfinite(value) ? std::clamp(RoundHalfEven(value), -2147483648.0, 2147483647.0) : 0;
    // Goes through a signed 64-bit integer, as casting a negative double straight to unsigned is
    // undefined; -1 gives FF FF FF.
    const auto v = static_cast<uint32_t>(static_cast<int64_t>(whole));
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
}

} // namespace tervo
