#include "service_tools/ReportGrid.h"

#include "core/AppContext.h"
#include "core/FileWriter.h"
#include "core/VariableNames.h"

#include <QHash>


#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <sched.h>

namespace tervo {

namespace {

constexpr int LinesPerTick = 4096;
constexpr qsizetype WriteChunkBytes = 256 * 1024;

QString Part(const QStringList& parts, int i) {
    return i < parts.size() ? parts[i] : QString();
}

void AddField(QString& line, QStringView text, const QString& separator) {
    line += u'"';
    if (text.contains(u'"')) {
        for (const QChar c : text) {
            if (c == u'"')
                line += u'"';
            line += c;
        }
    } else {
        line += text;
    }
    line += u'"';
    line += separator;
}

// The blank-separated words of a cell as SplitCell gives them for a value cell: the first few, and
// how many there are in all (an empty cell counts as one empty word, as the split of an empty text).
struct CellWords {
    static constexpr int Kept = 5;
    std::array<QStringView, Kept> words{};
    int count = 0;

    QStringView operator[](int i) const { return i < Kept ? words[static_cast<std::size_t>(i)] : QStringView(); }
};

CellWords WordsOf(const QString& cell) {
    CellWords out;
    const QStringView text = QStringView(cell).trimmed();
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && text[end] != u' ')
            ++end;
        if (out.count < CellWords::Kept)
            out.words[static_cast<std::size_t>(out.count)] = text.sliced(at, end - at);
        ++out.count;
        at = end;
        while (at < text.size() && text[at] == u' ')
            ++at;
    }
    if (out.count == 0)
        out.count = 1;
    return out;
}

QStringList SplitCell(const QString& cell, ExportKind kind) {
    return TrimQK(cell).split(kind == ExportKind::Relay ? u';' : u' ');
}

// The fields a cell gives on a row's line: the parts SplitCell would give, found without building them.
void AddRowFields(QString& line, const QString& cell, ExportKind kind, int gridColumn, const QString& separator) {
    switch (kind) {
    case ExportKind::Output:
        if (cell == QLatin1String("---")) {
            AddField(line, cell, separator);
            AddField(line, cell, separator);
        } else {
            const CellWords words = WordsOf(cell);
            AddField(line, words[1], separator);
            AddField(line, words[3], separator);
        }
        return;
    case ExportKind::Relay: {
        // The second ";"-separated part of the trimmed text ("On" of "AnaOut U2; On" with its blank).
        const QString text = TrimQK(cell);
        const qsizetype from = text.indexOf(u';') + 1;
        if (from == 0) {
            AddField(line, QStringView(), separator);
            return;
        }
        const qsizetype next = text.indexOf(u';', from);
        AddField(line, QStringView(text).sliced(from, (next < 0 ? text.size() : next) - from), separator);
        return;
    }
    case ExportKind::Plain:
        if (gridColumn > 1) {
            const CellWords words = WordsOf(cell);
            if (words.count >= 3) {
                AddField(line, words[1], separator);
                return;
            }
        }
        AddField(line, u'\'' + cell, separator);
        return;
    }
}

// The fields a cell gives on the names-and-units line.
void AddHeadingFields(QString& line, const QString& cell, ExportKind kind, int gridColumn, const QString& separator) {
    const QStringList parts = SplitCell(cell, kind);
    switch (kind) {
    case ExportKind::Output:
        if (cell == QLatin1String("---")) {
            AddField(line, cell, separator);
            AddField(line, cell, separator);
        } else {
            QString nameAndUnit = Part(parts, 0) + u' ' + Part(parts, 2);
            AddField(line, nameAndUnit.remove(u';'), separator);
            AddField(line, Part(parts, 4), separator);
        }
        return;
    case ExportKind::Relay:
        AddField(line, Part(parts, 0), separator);
        return;
    case ExportKind::Plain:
        if (gridColumn <= 1 || parts.size() < 3)
            AddField(line, QStringLiteral(" "), separator);
        else
            AddField(line, Part(parts, 0) + u' ' + Part(parts, 2), separator);
        return;
    }
}

} // namespace

void BuildReportColumns(AppContext& ctx, ReportGridColumns& columns) {
    const auto set = [&columns](int i, const QString& caption, const QString& field) {
        columns[static_cast<std::size_t>(i)].Caption = caption;
        columns[static_cast<std::size_t>(i)].FieldName = field;
    };
    set(0, QStringLiteral("#"), QStringLiteral("number"));
    set(1, ctx.text(QStringLiteral("frm_flashMMC_026")), QStringLiteral("datetime"));
    // The text is shared with a menu item; its access-key marker has no place in a header.
    set(2, ctx.text(QStringLiteral("frm_flashMMC_027")).remove(u'&'), QStringLiteral("status"));
    const QString display = ctx.text(QStringLiteral("frm_flashMMC_028"));
    for (int n = 1; n <= 8; ++n)
        set(2 + n, display + u' ' + QString::number(n), QStringLiteral("display%1").arg(n));
    const QString anaOut = ctx.text(QStringLiteral("Txt_AnaOut"));
    for (int n = 1; n <= 4; ++n) {
        set(10 + n, anaOut + QStringLiteral(" U") + QString::number(n), QStringLiteral("anaout%1").arg(n));
        set(14 + n, anaOut + QStringLiteral(" I") + QString::number(n), QStringLiteral("anaout%1").arg(n + 4));
    }
    const QString relay = ctx.text(QStringLiteral("frmRel_006"));
    set(19, relay + QStringLiteral(" #1"), QStringLiteral("relay1"));
    set(20, relay + QStringLiteral(" #2"), QStringLiteral("relay2"));
    set(21, QStringLiteral("PWM3"), QStringLiteral("pwm3"));
    set(22, QStringLiteral("InOuts1"), QStringLiteral("inouts1"));
    set(23, QStringLiteral("InOuts2"), QStringLiteral("inouts2"));
}

int NumberVisibleColumns(ReportGridColumns& columns) {
    int next = 0;
    for (ReportGridColumn& c : columns)
        c.Id = c.Visible ? next++ : -1;
    return std::max(next, 2);
}

void HideColumn(ReportGridColumns& columns, int n) {
    for (ReportGridColumn& c : columns)
        if (c.Id == n)
            c.Visible = false;
}

void ShowAllColumns(ReportGridColumns& columns) {
    for (int i = 2; i < ReportGridColumnCount; ++i)
        columns[static_cast<std::size_t>(i)].Visible =
            i < FirstHiddenDisplayColumn || i > LastHiddenDisplayColumn;
}

void HideAllColumns(ReportGridColumns& columns) {
    for (int i = 2; i < ReportGridColumnCount; ++i)
        columns[static_cast<std::size_t>(i)].Visible = false;
}

QString TrimQK(const QString& text) {
    QString out;
    out.reserve(text.size());
    const QString trimmed = text.trimmed();
    for (const QChar c : trimmed) {
        if (c == u' ' && out.endsWith(u' '))
            continue;
        out += c;
    }
    return out;
}

ExportKind ExportKindOf(const QString& fieldName) {
    if (fieldName.startsWith(QLatin1String("anaout")))
        return ExportKind::Output;
    if (fieldName.startsWith(QLatin1String("relay")) || fieldName == QLatin1String("pwm3"))
        return ExportKind::Relay;
    return ExportKind::Plain;
}

QString ReportCopyText(const ReportTable& table, int r1, int r2, int c1, int c2) {
    if (r1 > r2)
        std::swap(r1, r2);
    if (c1 > c2)
        std::swap(c1, c2);
    const QString eol = QStringLiteral("\r\n");
    QString text = QStringLiteral("#\t");
    for (int c = c1; c <= c2; ++c)
        text += table.headers.value(c) + u'\t';
    text += eol;
    for (int r = r1; r <= r2; ++r) {
        text += table.cell(r, 0) + u'\t';
        for (int c = c1; c <= c2; ++c)
            text += table.cell(r, c) + u'\t';
        text += eol;
    }
    return text;
}

bool WriteReportCsv(const QString& path, const QString& separator, const ReportCsvTitle& title,
                    const ReportTable& table, int r1, int r2, QString& error, const std::function<void()>& tick) {
    if (r1 > r2)
        std::swap(r1, r2);
    FileWriter file(path);
    if (!file.open()) {
        error = file.errorString();
        return false;
    }
    const QString eol = QStringLiteral("\r\n");
    const int columns = static_cast<int>(table.headers.size());
    std::vector<ExportKind> kinds;
    for (int c = 0; c < columns; ++c)
        kinds.push_back(ExportKindOf(table.fields.value(c)));

    QString line = title.name + QStringLiteral("; Ser: ") + title.serial + QStringLiteral("; Firmware: ") +
                   title.firmware + eol;
    for (int c = 0; c < columns; ++c) {
        AddField(line, table.headers[c], separator);
        if (kinds[static_cast<std::size_t>(c)] == ExportKind::Output)
            AddField(line, table.headers[c], separator);
    }
    line += eol;
    for (int c = 0; c < columns; ++c)
        AddHeadingFields(line, table.cell(r1, c), kinds[static_cast<std::size_t>(c)], c, separator);
    line += eol;
    // The lines are gathered in a buffer that is written whenever it has grown past a few hundred KB.
    QByteArray buffer = line.toUtf8();
    buffer.reserve(WriteChunkBytes + WriteChunkBytes / 4);
    for (int r = r1; r <= r2; ++r) {
        line.resize(0); // keeps the line's memory for the next one
        for (int c = 0; c < columns; ++c)
            AddRowFields(line, table.cell(r, c), kinds[static_cast<std::size_t>(c)], c, separator);
        line += eol;
        buffer += line.toUtf8();
        if (buffer.size() >= WriteChunkBytes) {
            if (!file.writeAll(buffer))
                break;
            buffer.resize(0);
        }
        if (tick && (r - r1 + 1) % LinesPerTick == 0)
            tick();
    }
    file.writeAll(buffer);
    // A failed write is told by the commit, which then keeps the old file.
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}


// ---- The export straight from the records ----

namespace {

// Threads that format chunks at most, by default, the writing thread one of them.
constexpr int HelpfulFormatters = 6;
// Bytes of records an export chunk reads.
constexpr qint64 ExportChunkBytes = 128 * 1024;

// How a column's field is written from a record's bytes.
enum class CellOp { Constant, Number, DateTime, Status, Display, Output, Switch, InOuts };

struct ExportColumn {
    CellOp op = CellOp::Constant;
    ExportKind kind = ExportKind::Plain;
    int gridColumn = 0;
    int index = 0;  // display 0..7, output 1..8, switch 0..2, in/out byte 0..1
    int offset = 0; // of the field in the record
    // A display's or an output's values can be written as words when their name and unit are single
    // words (the decimal point can stand in a word, the column is not one whose text is split).
    bool wordValues = false;
    // The whole field with its quotes and the separator: Constant uses entry 0; Status and InOuts are
    // indexed by the byte, Switch by mode * 2 + (state == 1).
    std::vector<QByteArray> texts;

    // The texts laid end to end for the rows: each text's place and length, and after the last as
    // many bytes more as a short text's copy reads.
    struct Span {
        uint32_t at = 0;
        uint32_t size = 0;
    };
    static constexpr uint32_t ShortCopy = 32;
    std::vector<Span> spans;
    std::vector<char> pool;

    void pack() {
        for (const QByteArray& t : texts) {
            spans.push_back({static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(t.size())});
            pool.insert(pool.end(), t.constData(), t.constData() + t.size());
        }
        pool.resize(pool.size() + ShortCopy);
    }
    // Appends text i. A short one is copied as ShortCopy bytes at once, a copy of known length that
    // needs no call: up to ShortCopy - 1 bytes after the text are overwritten, which every row has
    // room for.
    char* put(char* p, std::size_t i) const {
        const Span t = spans[i];
        const char* from = pool.data() + t.at;
        if (t.size <= ShortCopy)
            std::memcpy(p, from, ShortCopy);
        else
            std::memcpy(p, from, t.size);
        return p + t.size;
    }
};

// Where the values of a display or an output can be written without making the cell's text: the
// words of the text are then known (a name, the value, a unit).
bool OneWord(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c.isSpace())
            return false;
    return true;
}

// "0000" to "9999", four digits each, and four bytes more so that four bytes can be read from any
// digit of the last number.
constexpr std::array<char, 40004> DigitQuads = [] {
    std::array<char, 40004> t{};
    for (int i = 0; i < 10000; ++i) {
        t[static_cast<std::size_t>(4 * i)] = static_cast<char>('0' + i / 1000);
        t[static_cast<std::size_t>(4 * i + 1)] = static_cast<char>('0' + i / 100 % 10);
        t[static_cast<std::size_t>(4 * i + 2)] = static_cast<char>('0' + i / 10 % 10);
        t[static_cast<std::size_t>(4 * i + 3)] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// Appends the decimal digits of n below 10000: the last `length` digits of its four, copied four
// bytes at once. Up to three bytes after the digits are overwritten; every row has room for them.
inline char* SmallDigits(char* p, unsigned n) {
    const unsigned length = 1u + (n >= 10) + (n >= 100) + (n >= 1000);
    std::memcpy(p, &DigitQuads[4 * n + 4 - length], 4);
    return p + length;
}

// Appends the decimal digits of n. Always made in place: the compiler would otherwise call it for
// each of a row's numbers, and the call and the registers it saves cost about a tenth of the
// export's time.
[[gnu::always_inline]] inline char* Digits(char* p, unsigned n) {
    if (n < 10000)
        return SmallDigits(p, n);
    if (n < 100000000) {
        p = SmallDigits(p, n / 10000);
        std::memcpy(p, &DigitQuads[4 * (n % 10000)], 4);
        return p + 4;
    }
    p = SmallDigits(p, n / 100000000);
    const unsigned rest = n % 100000000;
    std::memcpy(p, &DigitQuads[4 * (rest / 10000)], 4);
    std::memcpy(p + 4, &DigitQuads[4 * (rest % 10000)], 4);
    return p + 8;
}

// A separator (of fields, of decimals): most often one byte. Held by value where rows are made: bytes
// written through a char pointer may alias any memory, so what lies behind a pointer would be read
// again after every byte written.
struct Sep {
    const char* data = nullptr;
    qsizetype size = 0;
    char one = 0;

    explicit Sep(const QByteArray& bytes) : data(bytes.constData()), size(bytes.size()), one(size > 0 ? data[0] : '\0') {}
};

inline char* Separator(char* p, const Sep& separator) {
    if (separator.size == 1) {
        *p = separator.one;
        return p + 1;
    }
    std::memcpy(p, separator.data, static_cast<std::size_t>(separator.size));
    return p + separator.size;
}

template <bool OneByte>
inline char* Put(char* p, const Sep& separator) {
    if constexpr (OneByte) {
        *p = separator.one;
        return p + 1;
    } else {
        return Separator(p, separator);
    }
}

inline char* Copy(char* p, const QByteArray& bytes) {
    std::memcpy(p, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return p + bytes.size();
}

// Two digits at least: "07", "12"; a byte whose nibbles are not decimal digits gives up to three.
inline char* Bcd(char* p, uint8_t b) {
    const unsigned n = (b >> 4) * 10u + (b & 15u);
    if (n < 100) {
        std::memcpy(p, &DigitQuads[4 * n + 2], 2);
        return p + 2;
    }
    return Digits(p, n);
}

// The rows of an export: what is the same for every row, decided once.
class RowWriter {
public:
    const ReportRecords* records = nullptr;
    std::vector<ExportColumn> columns;
    std::array<QString, 256> names;    // variable names by code
    std::array<bool, 256> nameWord{};  // the name is one word
    std::array<bool, 256> unitWord{};  // the unit text is one word
    QByteArray separator;
    QString separatorText;
    QByteArray point;
    QChar pointChar;
    qsizetype rowBound = 0; // bytes a row takes at most, but cells made as texts

    // Formats rows from..to-1 into out from its start, keeping its memory, with their bytes read into
    // `in`; returns the bytes written, or -1 with the reason in error when the records cannot be read.
    qsizetype writeRows(int from, int to, QByteArray& out, std::vector<uint8_t>& in, QString& error) const {
        return separator.size() == 1 && point.size() == 1 ? rows<true>(from, to, out, in, error)
                                                          : rows<false>(from, to, out, in, error);
    }

private:
    // The rows, with one-byte separators known to the compiler when OneByte: each separator is then a
    // single store, not a test of its length.
    template <bool OneByte>
    qsizetype rows(int from, int to, QByteArray& out, std::vector<uint8_t>& in, QString& error) const {
        const uint8_t* first = records->readRecords(from, to - from, in, error);
        if (first == nullptr)
            return -1;
        const ReportLayout& layout = records->layout();
        const qint64 stride = layout.stride;
        const Facts facts{Sep(separator), Sep(point), layout.packed, layout.inverted};
        const Sep& separator = facts.separator;
        qsizetype used = 0;
        for (int row = from; row < to; ++row) {
            const uint8_t* b = first + stride * (row - from);
            ensure(out, used, rowBound);
            char* p = out.data() + used;
            for (const ExportColumn& c : columns) {
                switch (c.op) {
                case CellOp::Constant:
                    p = c.put(p, 0);
                    break;
                case CellOp::Number:
                    *p++ = '"';
                    *p++ = '\'';
                    p = Digits(p, b[0] | (b[1] << 8));
                    *p++ = '"';
                    p = Put<OneByte>(p, separator);
                    break;
                case CellOp::DateTime:
                    std::memcpy(p, "\"'20", 4);
                    p = Bcd(p + 4, b[8]);
                    *p++ = '-';
                    p = Bcd(p, b[7]);
                    *p++ = '-';
                    p = Bcd(p, b[6]);
                    *p++ = ' ';
                    p = Bcd(p, b[4]);
                    *p++ = ':';
                    p = Bcd(p, b[3]);
                    *p++ = ':';
                    p = Bcd(p, b[2]);
                    *p++ = '"';
                    p = Put<OneByte>(p, separator);
                    break;
                case CellOp::Status:
                    p = c.put(p, b[ReportRecordAt::Status]);
                    break;
                case CellOp::InOuts:
                    p = c.put(p, b[c.offset]);
                    break;
                case CellOp::Switch: {
                    uint8_t state = b[c.offset + 1];
                    if (c.index < 2 && facts.inverted)
                        state = state == 1 ? 0 : 1;
                    p = c.put(p, static_cast<std::size_t>(b[c.offset] * 2 + (state == 1 ? 1 : 0)));
                    break;
                }
                case CellOp::Display:
                    p = value<OneByte, false>(c, b, p, out, used, facts);
                    break;
                case CellOp::Output:
                    p = value<OneByte, true>(c, b, p, out, used, facts);
                    break;
                }
            }
            *p++ = '\r';
            *p++ = '\n';
            used = p - out.data();
        }
        return used;
    }

    // What every cell of a chunk's rows needs, read once.
    struct Facts {
        Sep separator;
        Sep point;
        bool packed;
        bool inverted;
    };

    static void ensure(QByteArray& out, qsizetype used, qsizetype more) {
        if (used + more > out.size())
            out.resize(std::max(out.size() * 2, used + more));
    }

    // The value of a number: "0", "-0.5", "12.34" as the grid shows it.
    template <bool OneByte>
    [[gnu::always_inline]] static char* number(char* p, int v, int decimals, const Sep& point) {
        const unsigned magnitude = static_cast<unsigned>(v < 0 ? -v : v);
        if (v < 0)
            *p++ = '-';
        switch (decimals) {
        case 1:
            return fixed<10, OneByte>(p, magnitude, point);
        case 2:
            return fixed<100, OneByte>(p, magnitude, point);
        case 3:
            return fixed<1000, OneByte>(p, magnitude, point);
        default:
            return Digits(p, magnitude);
        }
    }

    // A number with its last digits after the decimal point; the divisor known here, so that no
    // division is left to run time.
    template <unsigned Divisor, bool OneByte>
    [[gnu::always_inline]] static char* fixed(char* p, unsigned magnitude, const Sep& point) {
        p = Digits(p, magnitude / Divisor);
        p = Put<OneByte>(p, point);
        const unsigned fraction = magnitude % Divisor;
        // The fraction's digits, leading zeros kept: the last `places` of its four.
        constexpr unsigned places = Divisor == 10 ? 1 : Divisor == 100 ? 2 : 3;
        std::memcpy(p, &DigitQuads[4 * fraction + 4 - places], places);
        return p + places;
    }

    // The fields of a display or, when `output`, an analogue output.
    template <bool OneByte, bool output>
    char* value(const ExportColumn& c, const uint8_t* b, char* p, QByteArray& out, qsizetype& used,
                const Facts& facts) const {
        const Sep& separator = facts.separator;
        const uint8_t code = b[c.offset];
        const int v = static_cast<int>(b[c.offset + 1] | (b[c.offset + 2] << 8)) - 32768;
        const uint8_t format = b[c.offset + 3];
        const bool packed = facts.packed;
        const uint8_t decimals = packed ? static_cast<uint8_t>(format & 7) : format;
        const uint8_t unit = output && packed ? static_cast<uint8_t>(format >> 3) : b[c.offset + 4];
        const int shownDecimals = decimals & 7;
        const bool none = v == NoReportValue || (output && code >= NoOutputSource);
        if (none) {
            if (output) {
                *p++ = '"';
                std::memcpy(p, "---", 3);
                p += 3;
                *p++ = '"';
                p = Put<OneByte>(p, separator);
            }
            // A display with no value is a single word.
            std::memcpy(p, output ? "\"---\"" : "\"'---\"", output ? 5 : 6);
            p += output ? 5 : 6;
            return Put<OneByte>(p, separator);
        }
        if (c.wordValues && nameWord[code] && unitWord[unit] && shownDecimals <= 3) {
            *p++ = '"';
            p = number<OneByte>(p, v, shownDecimals, facts.point);
            *p++ = '"';
            p = Put<OneByte>(p, separator);
            if (output) {
                *p++ = '"';
                p = Digits(p, b[c.offset + 5] | (b[c.offset + 6] << 8));
                *p++ = '"';
                p = Put<OneByte>(p, separator);
            }
            return p;
        }
        // Any other cell is made as the grid's text and split as such.
        QString cell = names[code];
        cell += QLatin1String(": ");
        cell += ValueAtDP(v, decimals, pointChar);
        cell += u' ';
        cell += UnitText(unit);
        if (output) {
            cell += QLatin1String("; ");
            cell += QString::number(b[c.offset + 5] | (b[c.offset + 6] << 8));
            cell += c.index <= 4 ? QLatin1String(" mV") : QLatin1String(" uA");
        }
        QString line;
        AddRowFields(line, cell, c.kind, c.gridColumn, separatorText);
        const QByteArray bytes = line.toUtf8();
        used = p - out.data();
        ensure(out, used, bytes.size() + rowBound);
        p = Copy(out.data() + used, bytes);
        return p;
    }
};

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Buffers kept from one export to the next. Memory the system hands out afresh costs a page fault
// on the first touch of every page, and on some machines (virtual ones above all) a fault costs more
// than formatting the page's rows: the threads of an export are new each time, so without this
// every export would format into fresh memory. A few MB stay with the program after an export.
struct ExportBuffers {
    static constexpr std::size_t KeptOut = 48;
    static constexpr std::size_t KeptIn = 8;
    std::mutex mutex;
    std::vector<QByteArray> out;
    std::vector<std::vector<uint8_t>> in;

    static ExportBuffers& shared() {
        static ExportBuffers buffers;
        return buffers;
    }
    std::vector<QByteArray> takeOut() {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(out, {});
    }
    std::vector<uint8_t> takeIn() {
        const std::lock_guard<std::mutex> lock(mutex);
        if (in.empty())
            return {};
        std::vector<uint8_t> bytes = std::move(in.back());
        in.pop_back();
        return bytes;
    }
    void give(std::vector<QByteArray>& buffers) {
        const std::lock_guard<std::mutex> lock(mutex);
        for (QByteArray& b : buffers)
            if (out.size() < KeptOut && !b.isEmpty())
                out.push_back(std::move(b));
        buffers.clear();
    }
    void give(std::vector<uint8_t>& bytes) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (in.size() < KeptIn && !bytes.empty())
            in.push_back(std::move(bytes));
    }
};

// Hands the export's chunks to the file so that every write but the last ends at a multiple of Block
// bytes of the file. The system writes a file much faster in large writes that begin and end at such
// a boundary than in writes that end inside a page the next write goes on with: 45 MB in writes of
// about 116,000 bytes took 10.6 ms on a test machine, in writes ending at 256 KiB boundaries 6.2 ms,
// the time of one write of the whole. A chunk's bytes not yet written stay in the chunk's buffer until
// they are: nothing is copied.
class BlockWrites {
public:
    static constexpr qint64 Block = 256 * 1024;

    explicit BlockWrites(FileWriter& file) : file_(file) {}

    // Takes the first `size` bytes of a chunk's buffer; the buffers whose bytes are all written come
    // back in `freed`. False when a write fails (the file says why).
    bool add(QByteArray bytes, qsizetype size, std::vector<QByteArray>& freed) {
        if (size > 0) {
            held_.push_back({std::move(bytes), 0, size});
            heldBytes_ += size;
        } else {
            freed.push_back(std::move(bytes));
        }
        const qint64 end = (offset_ + heldBytes_) / Block * Block;
        return end <= offset_ || write(end - offset_, freed);
    }
    // Writes what is held.
    bool finish(std::vector<QByteArray>& freed) { return write(heldBytes_, freed); }

private:
    struct Held {
        QByteArray bytes;
        qsizetype from = 0;
        qsizetype size = 0;
    };

    bool write(qint64 count, std::vector<QByteArray>& freed) {
        parts_.clear();
        qint64 left = count;
        for (const Held& h : held_) {
            if (left == 0)
                break;
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(left, h.size - h.from));
            parts_.emplace_back(h.bytes.constData() + h.from, n);
            left -= n;
        }
        if (!file_.writeAll(parts_))
            return false;
        offset_ += count;
        heldBytes_ -= count;
        while (count > 0) {
            Held& h = held_.front();
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(count, h.size - h.from));
            h.from += n;
            count -= n;
            if (h.from == h.size) {
                freed.push_back(std::move(h.bytes));
                held_.pop_front();
            }
        }
        return true;
    }

    FileWriter& file_;
    std::deque<Held> held_;
    qint64 heldBytes_ = 0;
    qint64 offset_ = 0;
    std::vector<QByteArrayView> parts_;
};

// The field's number 1..8 after a stem ("display3" gives 3), else 0.
int NumberAfter(const QString& field, QLatin1String stem) {
    if (field.size() != stem.size() + 1 || !field.startsWith(stem))
        return 0;
    const QChar c = field.back();
    return c >= u'1' && c <= u'8' ? c.digitValue() : 0;
}

// The cell of a grid column as the grid shows it.
QString GridCellText(AppContext& ctx, const ReportRecord& record, const QStringList& fields, int c, QChar decimalPoint) {
    const QString field = fields.value(c);
    return field.isEmpty() ? QString() : RecordValueText(ctx, record, field, QStringLiteral("formated"), decimalPoint);
}

// The title, the headers and the names and units of the first row, as the table export writes them,
// into `line`. False, with the reason in `error`, when the first record cannot be read.
bool ReportHead(AppContext& ctx, const ReportCsvTitle& title, const ReportRecords& records, const QStringList& headers,
                const QStringList& fields, int r1, int r2, const QString& separator, QChar decimalPoint, QString& line,
                QString& error) {
    const QString eol = QStringLiteral("\r\n");
    const int columns = static_cast<int>(headers.size());
    line = title.name + QStringLiteral("; Ser: ") + title.serial + QStringLiteral("; Firmware: ") + title.firmware + eol;
    for (int c = 0; c < columns; ++c) {
        AddField(line, headers[c], separator);
        if (ExportKindOf(fields.value(c)) == ExportKind::Output)
            AddField(line, headers[c], separator);
    }
    line += eol;
    ReportRecord first;
    if (r1 <= r2) {
        std::vector<uint8_t> bytes;
        const uint8_t* b = records.readRecords(r1, 1, bytes, error);
        if (b == nullptr)
            return false;
        first = DecodeRecordAt(b, records.layout());
    }
    for (int c = 0; c < columns; ++c)
        AddHeadingFields(line, GridCellText(ctx, first, fields, c, decimalPoint), ExportKindOf(fields.value(c)), c,
                         separator);
    line += eol;
    return true;
}

// Sets up the row writer for the grid's columns: the variable names and units, and for each column
// what its cells are made from, with the fields of the columns whose cell takes few values made once.
void PlanColumns(AppContext& ctx, RowWriter& w, const ReportRecords& records, const QStringList& fields, int columns,
                 const QString& separator, QChar decimalPoint) {
    w.records = &records;
    w.separator = separator.toUtf8();
    w.separatorText = separator;
    w.pointChar = decimalPoint;
    w.point = QString(decimalPoint).toUtf8();
    // Values can be written as words only where the decimal point can stand inside a word.
    const bool wordPoint = !decimalPoint.isSpace() && decimalPoint != u'"';
    for (int code = 0; code < 256; ++code) {
        w.names[static_cast<std::size_t>(code)] = ReportVariableName(ctx, code);
        w.nameWord[static_cast<std::size_t>(code)] = OneWord(w.names[static_cast<std::size_t>(code)]);
        w.unitWord[static_cast<std::size_t>(code)] = OneWord(UnitText(code));
    }
    // The field a column gives for a record that differs from `blank` in what the lambda sets.
    // Many values of a column give the same cell text (a relay's field leaves out its mode, unknown
    // codes share one text): each distinct text of the column is made into its field once.
    QHash<QString, QByteArray> fieldOfCell;
    const auto fieldText = [&](int c, ExportKind kind, const std::function<void(ReportRecord&)>& set) {
        ReportRecord r;
        set(r);
        const QString cell = GridCellText(ctx, r, fields, c, decimalPoint);
        if (const auto known = fieldOfCell.constFind(cell); known != fieldOfCell.cend())
            return *known;
        QString text;
        AddRowFields(text, cell, kind, c, separator);
        return *fieldOfCell.insert(cell, text.toUtf8());
    };
    const qsizetype fixedField = 48 + 2 * w.separator.size();
    // The line's end, and room for the bytes that the copies of a number's digits and of a short text
    // write past their end.
    w.rowBound = 2 + ExportColumn::ShortCopy;
    for (int c = 0; c < columns; ++c) {
        fieldOfCell.clear();
        ExportColumn col;
        const QString field = fields.value(c);
        col.kind = ExportKindOf(field);
        col.gridColumn = c;
        qsizetype bound = fixedField;
        if (field == QLatin1String("number")) {
            col.op = CellOp::Number;
        } else if (field == QLatin1String("datetime")) {
            col.op = CellOp::DateTime;
        } else if (field == QLatin1String("status")) {
            col.op = CellOp::Status;
            for (int code = 0; code < 256; ++code)
                col.texts.push_back(fieldText(c, col.kind, [code](ReportRecord& r) { r.Status = static_cast<uint8_t>(code); }));
        } else if (const int n = NumberAfter(field, QLatin1String("display"))) {
            col.op = CellOp::Display;
            col.index = n - 1;
            col.offset = ReportRecordAt::Displays + 5 * (n - 1);
        } else if (const int m = NumberAfter(field, QLatin1String("anaout"))) {
            col.op = CellOp::Output;
            col.index = m;
            // Outputs stand in the record in the order U1, I1, U2, I2, ...
            const int position = m <= 4 ? 2 * (m - 1) : 2 * (m - 5) + 1;
            col.offset = ReportRecordAt::Outputs + 7 * position;
        } else if (field == QLatin1String("relay1") || field == QLatin1String("relay2") || field == QLatin1String("pwm3")) {
            col.op = CellOp::Switch;
            col.index = field == QLatin1String("relay1") ? 0 : field == QLatin1String("relay2") ? 1 : 2;
            col.offset = ReportRecordAt::Relay1Mode + 2 * col.index;
            const int index = col.index;
            for (int mode = 0; mode < 256; ++mode)
                for (int on = 0; on < 2; ++on)
                    col.texts.push_back(fieldText(c, col.kind, [=](ReportRecord& r) {
                        const auto m8 = static_cast<uint8_t>(mode);
                        const auto s8 = static_cast<uint8_t>(on);
                        (index == 0 ? r.Relay1Mode : index == 1 ? r.Relay2Mode : r.Pwm3Mode) = m8;
                        (index == 0 ? r.Relay1State : index == 1 ? r.Relay2State : r.Pwm3State) = s8;
                    }));
        } else if (field == QLatin1String("inouts1") || field == QLatin1String("inouts2")) {
            col.op = CellOp::InOuts;
            const bool second = field.back() == u'2';
            col.offset = records.layout().inOuts + (second ? 1 : 0);
            for (int b = 0; b < 256; ++b)
                col.texts.push_back(fieldText(c, col.kind, [b, second](ReportRecord& r) {
                    (second ? r.InOut2 : r.InOut1) = static_cast<uint8_t>(b);
                }));
        } else {
            // A field no record answers: the same text on every row.
            col.texts.push_back(fieldText(c, col.kind, [](ReportRecord&) {}));
        }
        col.wordValues = wordPoint && (col.op == CellOp::Output || (col.op == CellOp::Display && c > 1));
        for (const QByteArray& t : col.texts)
            bound = std::max(bound, t.size());
        col.pack();
        w.rowBound += bound;
        w.columns.push_back(std::move(col));
    }
}

// The rows r1..r2 of an export in chunks: each chunk formatted by the row writer into a buffer, and
// the buffers written in order through the block writes. The first failure (a record not read, a
// write refused) ends the writing with its reason in `error`.
class ChunkExport {
public:
    ChunkExport(const RowWriter& w, BlockWrites& blocks, FileWriter& file, std::vector<QByteArray>& freed, int r1,
                int r2, QString& error, const std::function<void()>& tick)
        : w_(w), blocks_(blocks), file_(file), freed_(freed), r1_(r1), r2_(r2), error_(error), tick_(tick),
          // Chunks small enough that the bytes read and the text made stay in the processor's cache
          // until they are written.
          chunkRows_(static_cast<int>(
              std::clamp<qint64>(ExportChunkBytes / std::max<qint64>(w.records->layout().stride, 1), 1, 1024))),
          chunks_(((r2 >= r1 ? r2 - r1 + 1 : 0) + chunkRows_ - 1) / chunkRows_) {}

    int chunks() const { return chunks_; }
    bool failed() const { return failed_; }

    // Formats the chunk into out from its start; the bytes written, or -1 with the reason. Any thread.
    qsizetype format(int chunk, QByteArray& out, std::vector<uint8_t>& in, QString& reason) const {
        const int from = r1_ + chunk * chunkRows_;
        const int to = std::min(from + chunkRows_, r2_ + 1);
        // Room for a whole chunk at once: a buffer grown step by step costs a copy at every step.
        if (out.size() < w_.rowBound * (to - from))
            out.resize(w_.rowBound * (to - from));
        return w_.writeRows(from, to, out, in, reason);
    }

    // Writes a formatted chunk, or takes the reason its records could not be read. The buffers whose
    // bytes are all written are left among the freed ones. The writing thread only.
    void put(QByteArray bytes, qsizetype size, const QString& reason) {
        if (!failed_ && size < 0) {
            failed_ = true;
            error_ = reason;
        }
        if (failed_) {
            freed_.push_back(std::move(bytes));
        } else if (!blocks_.add(std::move(bytes), size, freed_)) {
            failed_ = true;
            error_ = file_.errorString();
        }
        if (tick_)
            tick_();
    }

    // Moves the freed buffers into `into`, to be formatted into again.
    void takeFreed(std::vector<QByteArray>& into) {
        for (QByteArray& b : freed_)
            into.push_back(std::move(b));
        freed_.clear();
    }

private:
    const RowWriter& w_;
    BlockWrites& blocks_;
    FileWriter& file_;
    std::vector<QByteArray>& freed_;
    const int r1_;
    const int r2_;
    QString& error_;
    const std::function<void()>& tick_;
    const int chunkRows_;
    const int chunks_;
    bool failed_ = false;
};

// The chunks formatted and written one after the other on the calling thread.
void WriteChunksInTurn(ChunkExport& e, ExportBuffers& kept) {
    std::vector<QByteArray> spare = kept.takeOut();
    std::vector<uint8_t> in = kept.takeIn();
    QString reason;
    for (int k = 0; k < e.chunks() && !e.failed(); ++k) {
        QByteArray out;
        if (!spare.empty()) {
            out = std::move(spare.back());
            spare.pop_back();
        }
        const qsizetype size = e.format(k, out, in, reason);
        e.put(std::move(out), size, reason);
        e.takeFreed(spare);
    }
    kept.give(spare);
    kept.give(in);
}

// The chunks formatted by `formatters` threads, the calling one among them, and written in order by
// the calling thread.
void WriteChunksOnThreads(ChunkExport& e, ExportBuffers& kept, int formatters) {
    const int chunks = e.chunks();
    // The chunks are formatted by the workers and the writer in any order, at most `window` ahead
    // of the one written next, and written here in order. A wide window leaves the writer chunks
    // of its own to format while a worker finishes the one written next, rather than that one
    // made twice.
    struct Chunk {
        QByteArray bytes;
        qsizetype size = 0;
        QString reason;
        bool done = false;
        bool written = false; // by the writer, which made it itself
    };
    // Buffers of written chunks, used again: fresh memory for every chunk costs more than the
    // formatting.
    std::vector<QByteArray> spare = kept.takeOut();
    std::vector<Chunk> made(static_cast<std::size_t>(chunks));
    const int workers = formatters - 1;
    // Chunks made ahead of the writer at most: with the chunks the writer holds until a block is
    // whole and those being formatted, fewer than the buffers kept between exports, so that an
    // export formats into memory the last one touched.
    const int window = 32;
    std::mutex mutex;
    // A worker waits only when the window is full, and the waiting workers are woken together when
    // half of it is free again: a wake for every chunk written costs more than formatting the
    // chunk where the system starts a waiting thread slowly (in a virtual machine above all). The
    // writer never waits (below).
    std::condition_variable room;
    int waiting = 0;
    int next = 0;
    int written = 0;
    bool stop = false;
    // Takes the next chunk not yet taken, if the window has room for it; -1 when none. Called
    // with the mutex held.
    const auto take = [&](QByteArray& out) {
        if (stop || next >= chunks || next >= written + window)
            return -1;
        if (!spare.empty()) {
            out = std::move(spare.back());
            spare.pop_back();
        }
        return next++;
    };
    // Formats a taken chunk and hands it to the writer.
    const auto format = [&](int k, QByteArray out, std::vector<uint8_t>& in) {
        QString reason;
        const qsizetype size = e.format(k, out, in, reason);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            Chunk& c = made[static_cast<std::size_t>(k)];
            if (c.written) {
                spare.push_back(std::move(out));
                return;
            }
            c.bytes = std::move(out);
            c.size = size;
            c.reason = std::move(reason);
            c.done = true;
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < workers; ++t)
        pool.emplace_back([&] {
            std::vector<uint8_t> in = kept.takeIn();
            for (;;) {
                QByteArray out;
                int k = -1;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    ++waiting;
                    room.wait(lock, [&] { return stop || next >= chunks || next < written + window; });
                    --waiting;
                    k = take(out);
                }
                if (k < 0) {
                    kept.give(in);
                    return;
                }
                format(k, std::move(out), in);
            }
        });
    // The writer formats chunks too while the one it writes next is not ready, and when none is
    // left to take, the one it waits for: a worker the system does not run for a while then holds
    // up nothing (whichever of the two copies is made first is written, the other dropped).
    std::vector<uint8_t> in = kept.takeIn();
    for (int k = 0; k < chunks && !e.failed(); ++k) {
        Chunk c;
        for (;;) {
            QByteArray out;
            int mine = -1;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                Chunk& wanted = made[static_cast<std::size_t>(k)];
                if (wanted.done) {
                    c = std::move(wanted);
                    wanted.written = true;
                    break;
                }
                mine = take(out);
                if (mine < 0) {
                    mine = k;
                    wanted.written = true;
                    if (!spare.empty()) {
                        out = std::move(spare.back());
                        spare.pop_back();
                    }
                }
            }
            if (mine != k) {
                format(mine, std::move(out), in);
                continue;
            }
            c.size = e.format(k, out, in, c.reason);
            c.bytes = std::move(out);
            break;
        }
        e.put(std::move(c.bytes), c.size, c.reason);
        bool wake = false;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            e.takeFreed(spare);
            written = k + 1;
            stop = e.failed();
            wake = waiting > 0 && (e.failed() || next <= written + window / 2);
        }
        if (wake)
            room.notify_all();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    room.notify_all();
    for (std::thread& t : pool)
        t.join();
    for (Chunk& c : made)
        spare.push_back(std::move(c.bytes));
    kept.give(spare);
    kept.give(in);
}

} // namespace

bool ExportReportCsv(AppContext& ctx, const QString& path, const QString& separator, const ReportCsvTitle& title,
                     const ReportRecords& records, const QStringList& headers, const QStringList& fields, int r1,
                     int r2, QChar decimalPoint, QString& error, const std::function<void()>& tick, int threads) {
    if (r1 > r2)
        std::swap(r1, r2);
    r1 = std::max(r1, 0);
    r2 = std::min(r2, records.count() - 1);
    FileWriter file(path);
    if (!file.open()) {
        error = file.errorString();
        return false;
    }
    QString head;
    if (!ReportHead(ctx, title, records, headers, fields, r1, r2, separator, decimalPoint, head, error)) {
        file.cancel();
        return false;
    }
    BlockWrites blocks(file);
    // Buffers whose bytes are written, to be formatted into again.
    std::vector<QByteArray> freed;
    {
        const QByteArray bytes = head.toUtf8();
        if (!blocks.add(bytes, bytes.size(), freed)) {
            error = file.errorString();
            file.cancel();
            return false;
        }
        freed.clear();
    }

    RowWriter w;
    PlanColumns(ctx, w, records, fields, static_cast<int>(headers.size()), separator, decimalPoint);
    ChunkExport chunks(w, blocks, file, freed, r1, r2, error, tick);
    // The file is written by one thread, which writes a chunk in about a quarter of the time a thread
    // takes to format one: with fewer than about six formatters the writer waits for them, or formats
    // chunks itself instead of writing. The writer formats too, so it counts as one of them: one
    // thread more than the cores the program may use would take turns on them, and the chunk a thread
    // held while it waited for its turn would then be made twice (the writer makes a late chunk
    // itself, below).
    const int formatters =
        std::min(threads > 0 ? threads : std::min(UsableCores(), HelpfulFormatters), chunks.chunks());
    ExportBuffers& kept = ExportBuffers::shared();
    if (formatters <= 1)
        WriteChunksInTurn(chunks, kept);
    else
        WriteChunksOnThreads(chunks, kept, formatters);
    bool failed = chunks.failed();
    if (!failed && !blocks.finish(freed)) {
        failed = true;
        error = file.errorString();
    }
    kept.give(freed);
    if (failed) {
        file.cancel();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace tervo
