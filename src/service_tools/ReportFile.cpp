/*
 * Reads stored report files and turns their records into display text. For a list of files,
 * ReportFileBytes::Read loads just the two ends of a file and ReadHeaderInfo takes the header
 * fields and times from them. For the records themselves, ReportRecords opens a file or takes its
 * bytes, works out from the header and firmware number how many records fit, and decodes them on
 * demand through a cached block; DecodeReportRecords does the same in one pass over bytes in
 * memory. Both rely on LayoutOf and DecodeRecordAt, and RecordValueText formats the result.
 * ReportFileBuilder writes the same format, so its offsets must stay in step with the decoder.
 */
#include "service_tools/ReportFile.h"

#include "core/FileWriter.h"
#include "core/RegularFile.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/UnitKinds.h"
#include "core/VariableNames.h"
#include "link/UnitRoute.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>

#include <unistd.h>

namespace tervo {

namespace {

// The header together with the record right behind it, so the first record's time can be read from
// the head alone.
constexpr int ListingHeadBytes = ReportHeaderBytes + ReportListedRecordBytes;
constexpr int TooShortBytes = 41;

uint8_t ByteAt(const QByteArray& data, qsizetype at) {
    return static_cast<uint8_t>(data[at]);
}

// The six BCD bytes of a record's time from its first byte.
std::array<uint8_t, 6> TimeBytes(const auto& byteAt, qint64 record) {
    // Offset 5 within the record is skipped. The result runs from seconds up to the year, the
    // order TimeTextOf expects.
    constexpr int offsets[6] = {2, 3, 4, 6, 7, 8};
    std::array<uint8_t, 6> t{};
    for (int k = 0; k < 6; ++k)
        t[static_cast<std::size_t>(k)] = byteAt(record + offsets[k]);
    return t;
}

// The decimal digits of a number appended to text, without a text of their own.
void AppendNumber(QString& text, int n) {
    // Twelve characters hold the longest int, -2147483648 with its 11, so to_chars cannot run out
    // of room.
    char digits[12];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
    text += QLatin1StringView(digits, end - digits);
}

// The number of a BCD byte (0x24 gives 24, 0xFF gives 165).
int BcdNumber(uint8_t b) {
    return (b / 16) * 10 + (b % 16);
}

// BcdText appended to text.
void AppendBcd(QString& text, uint8_t b) {
    // Pads to two digits: 0x05 gives "05". A byte that is not BCD can give three, as 0xFF gives
    // "165".
    const int n = BcdNumber(b);
    if (n < 10)
        text += u'0';
    AppendNumber(text, n);
}

// Writes the bytes from last to first: 30 15 09 24 12 23 (hexadecimal) give "2023-12-24 09:15:30".
// The century is fixed, and the digits are not checked to form a real date.
QString TimeTextOf(const std::array<uint8_t, 6>& t) {
    QString text;
    text.reserve(20);
    text += QLatin1String("20");
    AppendBcd(text, t[5]);
    text += u'-';
    AppendBcd(text, t[4]);
    text += u'-';
    AppendBcd(text, t[3]);
    text += u' ';
    AppendBcd(text, t[2]);
    text += u':';
    AppendBcd(text, t[1]);
    text += u':';
    AppendBcd(text, t[0]);
    return text;
}

// The characters of a byte range, one per byte.
QString Chars(const ReportFileBytes& file, qint64 from, int count) {
    // A byte that was not loaded comes back from at() as 0 and stays in the text as a NUL
    // character, so the length is the count asked for.
    QString s;
    s.reserve(count);
    for (int k = 0; k < count; ++k)
        s += QChar(file.at(from + k));
    return s;
}

// The name field of a file is padded, so blanks and NULs at its end are dropped before the
// comparison; blanks in front still count.
bool IsShiftedInOutsDevice(const QString& deviceName) {
    QString name = deviceName;
    while (!name.isEmpty() && (name.back() == u' ' || name.back() == QChar(0)))
        name.chop(1);
    return name == ShiftedInOutsDevice;
}

// The type words are matched exactly, with "formated" spelled as here. For a value of 205 with one
// decimal, "value" gives "205", "valueOnDP" gives "20.5" and "formated" adds the variable's name
// in front and the unit behind. An unknown type gives an empty text.
QString DisplayText(AppContext& ctx, const ReportDisplayValue& v, const QString& type, QChar point) {
    const bool none = v.Value == NoReportValue;
    if (type == QLatin1String("formated")) {
        if (none)
            return QStringLiteral("---");
        QString text = ReportVariableName(ctx, v.VariableCode);
        text.reserve(text.size() + 24);
        text += QLatin1String(": ");
        text += ValueAtDP(v.Value, v.Decimals, point);
        text += u' ';
        text += UnitText(v.UnitCode);
        return text;
    }
    if (type == QLatin1String("value"))
        return none ? QStringLiteral("---") : QString::number(v.Value);
    if (type == QLatin1String("valueOnDP"))
        return none ? QStringLiteral("---") : ValueAtDP(v.Value, v.Decimals, point);
    return {};
}

// Adds two things to DisplayText: an output without a source counts as having no value, and the
// "formated" text ends with the output level.
QString OutputText(AppContext& ctx, const ReportDisplayValue& v, int n, const QString& type, QChar point) {
    const bool none = v.VariableCode >= NoOutputSource || v.Value == NoReportValue;
    // Checked before the missing value, so that an unknown type gives an empty text and not "---".
    const bool known = type == QLatin1String("formated") || type == QLatin1String("value") ||
                       type == QLatin1String("valueOnDP");
    if (!known)
        return {};
    if (none)
        return QStringLiteral("---");
    QString text = DisplayText(ctx, v, type, point);
    if (type == QLatin1String("formated")) {
        text += QLatin1String("; ");
        AppendNumber(text, v.Level);
        text += n <= 4 ? QLatin1String(" mV") : QLatin1String(" uA");
    }
    return text;
}

// Only state 1 reads as "On"; any other number is "Off". "valueOnDP" has no meaning for a switch
// and gives an empty text.
QString SwitchText(AppContext& ctx, int mode, int state, const QString& type) {
    if (type == QLatin1String("formated"))
        return RelayModeText(ctx, mode) + QStringLiteral("; ") + (state == 1 ? QStringLiteral("On") : QStringLiteral("Off"));
    if (type == QLatin1String("value"))
        return QString::number(state);
    return {};
}

// The number 1..8 at the end of a column name with the given stem, or 0.
int NumberedName(const QString& name, QLatin1String stem) {
    // Exactly one character may follow the stem, so "display12" and "display" both give 0. The
    // callers use 0 as "not this kind of name" and go on to the next one.
    if (name.size() != stem.size() + 1 || !name.startsWith(stem))
        return 0;
    const QChar c = name.back();
    return c >= u'1' && c <= u'8' ? c.digitValue() : 0;
}

} // namespace

QString ReportRecord::TimeText() const {
    return TimeTextOf(Time);
}

// Estimates the count from the file size alone, without the stride in the header. A tail longer
// than half a record counts as one more, so the result can exceed the records that are whole;
// ReportRecords and DecodeReportRecords cut it down or report it.
int RecordCountOfSize(qint64 size) {
    if (size < ReportHeaderBytes + ReportListedRecordBytes)
        return 0;
    const double count = std::nearbyint(static_cast<double>(size - ReportHeaderBytes) / ReportListedRecordBytes);
    // Limited before the cast, since a double above the int range would make the conversion
    // undefined.
    return static_cast<int>(std::min(count, 2147483647.0));
}

QString BcdText(uint8_t b) {
    QString text;
    AppendBcd(text, b);
    return text;
}

// "10.3.4" followed by NULs becomes "1034" and blanks, then 1034. Letters, an empty text, a gap
// between digits or a number above 32767 give -1.
int FirmwareNumberOf(const QByteArray& version) {
    QByteArray digits = version;
    digits.replace('.', QByteArray());
    digits.replace('\0', ' ');
    bool ok = false;
    const int n = digits.trimmed().toInt(&ok);
    return ok && n >= 0 && n <= 32767 ? n : -1;
}

// Joins the two loaded pieces under their offsets in the file. An offset between them, behind them
// or below 0 gives 0, so callers need no range check but cannot tell such a byte from a stored 0.
uint8_t ReportFileBytes::at(qint64 offset) const {
    if (offset >= 0 && offset < head.size())
        return static_cast<uint8_t>(head[static_cast<qsizetype>(offset)]);
    const qint64 inTail = offset - tailOffset;
    if (inTail >= 0 && inTail < tail.size())
        return static_cast<uint8_t>(tail[static_cast<qsizetype>(inTail)]);
    return 0;
}

// With the whole file as head the tail stays empty, and at() finds each byte of the data in the
// head.
ReportFileBytes ReportFileBytes::Whole(const QByteArray& data) {
    ReportFileBytes f;
    f.size = data.size();
    f.head = data;
    return f;
}

// Loads at most a header and two records, whatever the size of the file. On a failure after
// opening, out may be partly filled, so use it only when the result is true.
bool ReportFileBytes::Read(const QString& path, ReportFileBytes& out, QString* error) {
    QFile file;
    const auto failed = [&file, error] {
        if (error)
            *error = file.errorString();
        return false;
    };
    // A regular file only: a FIFO in the report folder would keep the list waiting for a writer.
    if (!OpenRegularFile(file, path, error))
        return false;
    out = {};
    out.size = file.size();
    out.head = file.read(ListingHeadBytes);
    if (file.error() != QFileDevice::NoError)
        return failed();
    if (out.size > ListingHeadBytes) {
        // The tail starts no earlier than the end of the head, so no byte is read twice. When the
        // file holds one and a half records, the last record's start lies in the head and its rest
        // in the tail, and at() puts them together.
        out.tailOffset = std::max<qint64>(ListingHeadBytes, out.size - ReportListedRecordBytes);
        if (!file.seek(out.tailOffset))
            return failed();
        out.tail = file.read(ReportListedRecordBytes);
        if (file.error() != QFileDevice::NoError)
            return failed();
    }
    return true;
}

// Fills in what it can of a damaged file: below the length limit the text fields all hold the
// error text, while a merely short header is marked and still read, with zeros for the bytes
// beyond its end.
ReportHeaderInfo ReadHeaderInfo(const ReportFileBytes& file) {
    ReportHeaderInfo info;
    if (file.size <= TooShortBytes) {
        info.damage = ReportHeaderInfo::Damage::TooShort;
        info.fieldError = true;
        info.SerialText = info.FirstTime = info.LastTime = info.FirmwareText = info.DeviceName = ErrorFileInfo;
        return info;
    }
    if (file.size < ReportHeaderBytes)
        info.damage = ReportHeaderInfo::Damage::Short;
    const auto byteAt = [&file](qint64 at) { return file.at(at); };

    uint32_t serial = 0;
    // Low byte first in the file, so the loop starts at the highest one: 4E 61 BC 00 give
    // 0x00BC614E, shown as "12345678". Smaller numbers are filled with zeros to eight digits.
    for (int k = 3; k >= 0; --k)
        serial = (serial << 8) | file.at(ReportHeader::Serial + k);
    info.SerialText = QStringLiteral("%1").arg(serial, 8, 10, QLatin1Char('0'));
    info.FirstTime = TimeTextOf(TimeBytes(byteAt, ReportHeaderBytes));
    // The last record is found by counting back from the file's end, not through the header's
    // stride. In a file smaller than one record this can fall before the start, which the next
    // check catches.
    const qint64 last = file.size - ReportListedRecordBytes;
    if (last + ReportRecordAt::Time >= 0) {
        info.LastTime = TimeTextOf(TimeBytes(byteAt, last));
    } else {
        info.LastTime = ErrorFileInfo;
        info.fieldError = true;
    }
    QByteArray version;
    for (int k = 0; k < ReportHeader::FirmwareVersionChars; ++k)
        version += static_cast<char>(file.at(ReportHeader::FirmwareVersion + k));
    info.FirmwareNumber = FirmwareNumberOf(version);
    if (info.FirmwareNumber < 0) {
        // An unreadable version leaves number 0, the same as a version that really reads 0;
        // firmwareError tells the two apart.
        info.FirmwareNumber = 0;
        info.fieldError = true;
        info.firmwareError = true;
    }
    info.DeviceName = Chars(file, ReportHeader::DeviceName, ReportHeader::DeviceNameChars);
    info.FirmwareText = Chars(file, ReportHeader::FirmwareText, ReportHeader::FirmwareTextChars);
    return info;
}

ReportIdentity ReadIdentity(const QByteArray& data) {
    ReportIdentity id;
    // This one check covers the identifier as well, on the condition that it lies in front of
    // XyzCodes in the header. Shorter data gives an empty identity.
    if (data.size() < ReportHeader::XyzCodes + 3)
        return id;
    QStringList first;
    QStringList second;
    for (int k = 0; k < 4; ++k) {
        first << FormatHexByte(ByteAt(data, ReportHeader::Identifier + k));
        second << FormatHexByte(ByteAt(data, ReportHeader::Identifier + 4 + k));
    }
    // Two groups of four bytes, such as "01-23-45-67 89-AB-CD-EF".
    id.NumerID = first.join(u'-') + u' ' + second.join(u'-');
    for (int k = 0; k < 3; ++k)
        id.XyzCodes[static_cast<std::size_t>(k)] = ByteAt(data, ReportHeader::XyzCodes + k);
    return id;
}

// Combines the two 16-bit header fields, low byte first (2C 01 give 300), with choices that the
// file does not state itself: the firmware number decides on packed formats and inverted relays,
// the device name on the place of the input/output bytes. With fewer than 4 bytes the offsets keep
// their defaults.
ReportLayout LayoutOf(const uint8_t* header, qint64 size, int firmwareNumber, const QString& deviceName) {
    ReportLayout layout;
    if (size >= 4) {
        layout.firstRecord = header[ReportHeader::FirstRecord] | (header[ReportHeader::FirstRecord + 1] << 8);
        layout.stride = header[ReportHeader::Stride] | (header[ReportHeader::Stride + 1] << 8);
    }
    layout.packed = firmwareNumber >= PackedFormatFirmware;
    layout.inverted = firmwareNumber >= InvertedRelayFirmware;
    layout.inOuts = IsShiftedInOutsDevice(deviceName) ? ReportRecordAt::InOutsShifted : ReportRecordAt::InOuts;
    return layout;
}

// Decodes without a bounds check: layout.span() bytes must be readable from b. DecodeReportRecords
// tests this for each record, and setUp counts only records that meet it.
ReportRecord DecodeRecordAt(const uint8_t* b, const ReportLayout& layout) {
    const auto u16 = [b](int at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); };
    const auto field = [&](int at, bool output) {
        ReportDisplayValue v;
        v.VariableCode = b[at];
        // Values are stored with 32768 added, which keeps them unsigned in the file: a word of
        // 33000 is 232, a word of 0 is -32768.
        v.Value = static_cast<int16_t>(static_cast<int>(u16(at + 1)) - 32768);
        const uint8_t format = b[at + 3];
        // In the packed form the low three bits are the decimals. For an output the upper five are
        // its unit: 0x2A gives 2 decimals and unit 5. A display keeps its unit in the next byte in
        // both forms.
        v.Decimals = layout.packed ? static_cast<uint8_t>(format & 7) : format;
        v.UnitCode = output && layout.packed ? static_cast<uint8_t>(format >> 3) : b[at + 4];
        if (output)
            v.Level = u16(at + 5);
        return v;
    };
    ReportRecord r;
    r.RecordNumber = u16(ReportRecordAt::Number);
    r.Time = TimeBytes([b](qint64 o) { return b[o]; }, 0);
    r.Status = b[ReportRecordAt::Status];
    for (int j = 0; j < ReportDisplays; ++j)
        r.Displays[static_cast<std::size_t>(j)] = field(ReportRecordAt::Displays + 5 * j, false);
    for (int p = 0; p < ReportOutputs; ++p) {
        const int output = p % 2 == 0 ? p / 2 : (p - 1) / 2 + 4; // 0-based: U1..U4, then I1..I4
        r.Outputs[static_cast<std::size_t>(output)] = field(ReportRecordAt::Outputs + 7 * p, true);
    }
    r.Relay1Mode = b[107];
    r.Relay1State = b[108];
    r.Relay2Mode = b[109];
    r.Relay2State = b[110];
    r.Pwm3Mode = b[111];
    r.Pwm3State = b[112];
    // Newer firmware stores the two relays the other way round. A state of 1 becomes 0 and any
    // other becomes 1, so the result is again 0 or 1; the PWM state is left as stored.
    if (layout.inverted) {
        r.Relay1State = r.Relay1State == 1 ? uint8_t{0} : uint8_t{1};
        r.Relay2State = r.Relay2State == 1 ? uint8_t{0} : uint8_t{1};
    }
    r.InOut1 = b[layout.inOuts];
    r.InOut2 = b[layout.inOuts + 1];
    return r;
}

// Stops at the first record that does not fit and sets truncated, keeping the records before it. A
// count of 0 or less gives an empty result that is not marked as truncated.
ReportDecodeResult DecodeReportRecords(const QByteArray& data, int count, int firmwareNumber,
                                       const QString& deviceName, int tickEvery,
                                       const std::function<void()>& tick) {
    ReportDecodeResult result;
    result.expected = std::max(count, 0);
    if (result.expected == 0)
        return result;
    if (data.size() < 4) {
        result.truncated = true;
        return result;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    const ReportLayout layout = LayoutOf(bytes, data.size(), firmwareNumber, deviceName);
    qint64 position = layout.firstRecord;
    // A file holds at most one record per byte of stride; with a stride of 0 every record is the same.
    result.records.reserve(static_cast<std::size_t>(std::min<qint64>(result.expected, data.size() / 64 + 1)));
    for (int i = 0; i < result.expected; ++i, position += layout.stride) {
        // The span, not the stride, has to fit: the last record may lack the filler up to the next
        // one.
        if (position + layout.span() > data.size()) {
            result.truncated = true;
            break;
        }
        result.records.push_back(DecodeRecordAt(bytes + position, layout));
        // The test for a positive tickEvery also protects the remainder from a division by zero.
        // With tickEvery 100 the callback runs after records 100, 200 and so on.
        if (tick && tickEvery > 0 && (i + 1) % tickEvery == 0)
            tick();
    }
    return result;
}

// ---- ReportRecords ----

namespace {

// Bytes record() reads at once, when they hold more than one record: a screenful of the grid's rows
// and more in one read.
constexpr qint64 RecordBlockBytes = 64 * 1024;

} // namespace

ReportRecords::ReportRecords() = default;
ReportRecords::~ReportRecords() = default;
// blockData_ may point into block_ or owned_. Moving these hands over their heap buffers, so the
// pointer stays valid in the new object; give the old one a clear, open or assign before using it
// again.
ReportRecords::ReportRecords(ReportRecords&&) noexcept = default;
ReportRecords& ReportRecords::operator=(ReportRecords&&) noexcept = default;

// The block pointer has to go together with the buffers it points into, or record() would take the
// old block for a loaded one.
void ReportRecords::clear() {
    file_.reset();
    owned_.clear();
    header_.clear();
    size_ = 0;
    layout_ = {};
    expected_ = count_ = 0;
    block_.clear();
    blockData_ = nullptr;
    blockFirst_ = blockCount_ = 0;
}

// Clears first, so a failed open leaves no records of the previous file. The members are set only
// after the header was read, and the file stays open for the later record reads.
bool ReportRecords::open(const QString& path, int expected, int firmwareNumber, const QString& deviceName,
                         QString& error) {
    clear();
    auto file = std::make_unique<QFile>();
    if (!OpenRegularFile(*file, path, &error))
        return false;
    const qint64 size = file->size();
    QByteArray header = file->read(std::min<qint64>(size, ReportHeaderBytes));
    if (file->error() != QFileDevice::NoError) {
        error = file->errorString();
        return false;
    }
    header_ = std::move(header);
    size_ = size;
    file_ = std::move(file);
    setUp(expected, firmwareNumber, deviceName);
    return true;
}

// The counterpart of open for bytes already in memory: file_ stays empty, which is how the read
// methods tell the two cases apart.
void ReportRecords::assign(const QByteArray& data, int expected, int firmwareNumber, const QString& deviceName) {
    clear();
    owned_ = data;
    header_ = owned_.left(ReportHeaderBytes);
    size_ = owned_.size();
    setUp(expected, firmwareNumber, deviceName);
}

// Needs header_ and size_ in place. Sets count_ to the smaller of the records expected and those
// that fit, while expected_ keeps the number asked for, so a caller can see that some are absent.
void ReportRecords::setUp(int expected, int firmwareNumber, const QString& deviceName) {
    expected_ = std::max(expected, 0);
    count_ = 0;
    if (size_ < 4 || expected_ == 0)
        return;
    layout_ = LayoutOf(reinterpret_cast<const uint8_t*>(header_.constData()), size_, firmwareNumber, deviceName);
    // The room for the start of the last record. With size 1000, span 120, first record at 512 and
    // stride 128 it is 368, and 368 / 128 + 1 = 3 records fit; a fourth would end at 1016.
    const qint64 room = size_ - layout_.span() - layout_.firstRecord;
    if (room < 0)
        return;
    // With a stride of 0 every record is the same one.
    const qint64 fit = layout_.stride == 0 ? expected_ : room / layout_.stride + 1;
    count_ = static_cast<int>(std::min<qint64>(expected_, fit));
}

// Returns the bytes read, or -1 with the system's error text. A result below length means the file
// ended early, and error is set then too. The buffer only grows, so a reused one costs no new
// allocation, and its size may exceed the bytes read.
qint64 ReportRecords::readAt(qint64 from, qint64 length, std::vector<uint8_t>& buffer, QString& error) const {
    if (buffer.size() < static_cast<std::size_t>(length))
        buffer.resize(static_cast<std::size_t>(length));
    // Positioned reads: each caller reads into its own buffer, with no file position to share.
    const int fd = file_->handle();
    qint64 got = 0;
    // pread may deliver less than asked for or be interrupted by a signal, so the loop goes on
    // until the length is reached or the file ends.
    while (got < length) {
        const ssize_t r = ::pread(fd, buffer.data() + got, static_cast<std::size_t>(length - got), from + got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            error = qt_error_string(errno);
            return -1;
        }
        if (r == 0) {
            // The file is shorter than when it was opened.
            error = ReportPastEndText;
            break;
        }
        got += r;
    }
    return got;
}

// Gives n records in a row, or nullptr when not all of them could be read. n must be at least 1
// and the range must lie within count_. For data in memory the buffer is not touched and the
// result points into owned_, so it lasts no longer than that data.
const uint8_t* ReportRecords::readRecords(int first, int n, std::vector<uint8_t>& buffer, QString& error) const {
    const qint64 from = layout_.firstRecord + layout_.stride * first;
    // The last record needs just its span; asking for a full stride could run past the end of an
    // intact file.
    const qint64 length = layout_.stride * (n - 1) + layout_.span();
    if (!file_)
        return reinterpret_cast<const uint8_t*>(owned_.constData()) + from;
    return readAt(from, length, buffer, error) == length ? buffer.data() : nullptr;
}

// Serves neighbouring rows from one cached block and reads a new one when i falls outside it. i
// must lie in 0..count_ - 1. Though const, it replaces the cached block, so two threads must not
// call it on one object at the same time.
bool ReportRecords::record(int i, ReportRecord& out, QString& error) const {
    if (blockData_ == nullptr || i < blockFirst_ || i >= blockFirst_ + blockCount_) {
        // Dropped before block_ is overwritten, so a failed read leaves no block that looks valid.
        blockData_ = nullptr;
        // Between 1 and 256 records a block: a stride of 128 would allow 512 and is held to 256, a
        // stride of 1000 gives 65. The divisor is at least 1 because the stride may be 0.
        const int perBlock =
            static_cast<int>(std::clamp<qint64>(RecordBlockBytes / std::max<qint64>(layout_.stride, 1), 1, 256));
        // Blocks start at multiples of their size, so scrolling in either direction hits the same
        // ones: record 300 with 256 a block loads from 256 on.
        const int first = i / perBlock * perBlock;
        int n = std::min(perBlock, count_ - first);
        if (file_) {
            const qint64 got = readAt(layout_.firstRecord + layout_.stride * first,
                                      layout_.stride * (n - 1) + layout_.span(), block_, error);
            // Also true for the -1 of a failed read. When the file has shrunk but record i is
            // still whole, the call succeeds with error already set, so go by the return value.
            if (got < layout_.span())
                return false;
            // A file cut short keeps the records that are still whole in it.
            if (layout_.stride > 0)
                n = static_cast<int>(std::min<qint64>(n, (got - layout_.span()) / layout_.stride + 1));
            blockData_ = block_.data();
        } else {
            blockData_ = readRecords(first, n, block_, error);
        }
        blockFirst_ = first;
        blockCount_ = n;
        if (i >= blockFirst_ + blockCount_)
            return false; // past the end of a file cut short: error says so
    }
    out = DecodeRecordAt(blockData_ + layout_.stride * (i - blockFirst_), layout_);
    return true;
}

// Places the decimal point by whole-number arithmetic, so no rounding comes in: 1234 with 2
// decimals gives "12.34". The value that stands for "none" gets its own text first, before the
// decimals are looked at.
QString ValueAtDP(int value, int decimals, QChar decimalPoint) {
    if (value == NoReportValue)
        return QStringLiteral("-?-");
    // Only the low three bits count, so 10 means 2 decimals. A negative number skips this and ends
    // in the error text, as do 4 to 7.
    if (decimals > 0)
        decimals &= 7;
    if (decimals > 3 || decimals < 0)
        return QStringLiteral("error ValueAtDP");
    if (decimals == 0)
        return QString::number(value);
    int divisor = 1;
    for (int k = 0; k < decimals; ++k)
        divisor *= 10;
    const int magnitude = value < 0 ? -value : value;
    QString text;
    text.reserve(12);
    // The sign is written by hand because the whole part may be 0: -5 with 2 decimals has to give
    // "-0.05".
    if (value < 0)
        text += u'-';
    AppendNumber(text, magnitude / divisor);
    text += decimalPoint;
    const int fraction = magnitude % divisor;
    // Digit by digit from the highest, which keeps the zeros at the front of the fraction.
    for (int digit = divisor / 10; digit > 0; digit /= 10)
        text += QChar(u'0' + fraction / digit % 10);
    return text;
}

QString UnitText(int code) {
    // Built once: a copy of a shared text costs no allocation.
    static const QString units[] = {
        QStringLiteral("ppm"), QStringLiteral("%"),     QStringLiteral("°C"),   QStringLiteral("°F"),
        QStringLiteral("mg/m3"), QStringLiteral("g/GJ"), QStringLiteral("hPa"),  QStringLiteral("Pa"),
        QStringLiteral("mmH2O"), QStringLiteral("inH2O"), QStringLiteral("m/s"), QStringLiteral("mV"),
        QStringLiteral("V"),   QStringLiteral("mA"),    QStringLiteral("A"),    QStringLiteral(" "),
        QStringLiteral("g/m3"), QStringLiteral("l/h"),  QStringLiteral("m3/h"), QStringLiteral("kg/h")};
    // The position in the list is the unit code stored in the files, so the order must not change.
    // The packed format can hold codes up to 31, and those from 20 on end here.
    if (code < 0 || code >= static_cast<int>(std::size(units)))
        return QStringLiteral("?");
    return units[code];
}

QString BitsText(int b) {
    QString s;
    // Highest bit first: 5 gives "00000101".
    for (int bit = 7; bit >= 0; --bit)
        s += (b >> bit) & 1 ? u'1' : u'0';
    return s;
}

QString StatusText(AppContext& ctx, int code) {
    static const QString phases[] = {QStringLiteral("TxtTT_018"), QStringLiteral("TxtTT_019"),
                                     QStringLiteral("TxtTT_020"), QStringLiteral("TxtTT_021"),
                                     QStringLiteral("TxtTT_022"), QStringLiteral("TxtTT_023"),
                                     QStringLiteral("TxtTT_024")};
    if (code >= 0 && code <= 6)
        return ctx.text(phases[code]);
    if (code == 7) {
        const int type = UnitTypeCode(ctx);
        // Code 7 depends on the connected unit, not on the file: a standalone analyser gets the
        // same text as code 1.
        return ctx.text(IsStandaloneAnalyser(type) ? QStringLiteral("TxtTT_019")
                                                   : QStringLiteral("frmRel_024"));
    }
    if (code == 8)
        return ctx.text(QStringLiteral("frmRel_025"));
    if (code == 9)
        return ctx.text(QStringLiteral("frmRel_009"));
    return QStringLiteral("???");
}

QString RelayModeText(AppContext& ctx, int mode) {
    if (mode >= 0 && mode <= 7)
        return QStringLiteral("AnaOut ") + (mode % 2 == 0 ? u'U' : u'I') + QString::number(mode + 1);
    switch (mode) {
    case 8:
        return QStringLiteral("In1");
    case 9:
        return QStringLiteral("In2");
    case 10:
        // These modes share the wording of the record status, so mode 12 also varies with the type
        // of unit.
        return StatusText(ctx, 2);
    case 11:
        return QStringLiteral("PumpFlowError");
    case 12:
        return StatusText(ctx, 7);
    case 13:
        return StatusText(ctx, 8);
    default:
        return StatusText(ctx, 9);
    }
}

QString GetBlockName(int code) {
    // Indexed by the stored code, so a name added anywhere but at the end would shift the ones
    // behind it. Code 255 lies outside the list and shares the "---" of entry 26.
    static const char* const names[] = {
        "O2",     "CO2",    "CH4",    "CO",     "NO",     "NO2",    "NOx",    "SO2",    "H2S",    "H2",    "NH3",
        "Cl2",    "HCl",    "N2O",    "PumpFlow", "PressAbs", "PressDif", "Tamb", "Tgas",   "T3",     "T4",    "SL",
        "Tint",   "ETA",    "Lambda", "Flow",   "---",    "CH4mg",  "COmg",   "NOmg",   "NO2mg",  "NOxmg", "SO2mg",
        "H2Smg",  "H2mg",   "NH3mg",  "Cl2mg",  "HClmg",  "N2Omg",  "CH4u",   "COu",    "NOu",    "NO2u",  "NOxu",
        "SO2u",   "H2Su",   "H2u",    "NH3u",   "Cl2u",   "HClu",   "N2Ou",   "CH4rel", "COrel",  "NOrel", "NO2rel",
        "NOxrel", "SO2rel", "H2Srel", "H2rel",  "NH3rel", "Cl2rel", "HClrel", "N2Orel"};
    if (code == 255)
        return QStringLiteral("---");
    if (code < 0 || code >= static_cast<int>(std::size(names)))
        return QStringLiteral("???");
    return QString::fromLatin1(names[code]);
}

// Picks the record's field by column name and passes type on to the formatter of that kind of
// field. Number, datetime and status have a single form and ignore type; an unknown name gives an
// error text, not an empty one.
QString RecordValueText(AppContext& ctx, const ReportRecord& record, const QString& name, const QString& type,
                        QChar decimalPoint) {
    if (name == QLatin1String("number"))
        return QString::number(record.RecordNumber);
    if (name == QLatin1String("datetime"))
        return record.TimeText();
    if (name == QLatin1String("status"))
        return StatusText(ctx, record.Status);
    // The number in the name starts at 1, the array at 0.
    if (const int n = NumberedName(name, QLatin1String("display")))
        return DisplayText(ctx, record.Displays[static_cast<std::size_t>(n - 1)], type, decimalPoint);
    if (const int n = NumberedName(name, QLatin1String("anaout")))
        return OutputText(ctx, record.Outputs[static_cast<std::size_t>(n - 1)], n, type, decimalPoint);
    if (name == QLatin1String("relay1"))
        return SwitchText(ctx, record.Relay1Mode, record.Relay1State, type);
    if (name == QLatin1String("relay2"))
        return SwitchText(ctx, record.Relay2Mode, record.Relay2State, type);
    if (name == QLatin1String("pwm3"))
        return SwitchText(ctx, record.Pwm3Mode, record.Pwm3State, type);
    if (name == QLatin1String("inouts1") || name == QLatin1String("inouts2")) {
        const int b = name.back() == u'1' ? record.InOut1 : record.InOut2;
        if (type == QLatin1String("formated"))
            return BitsText(b);
        return type == QLatin1String("value") ? QString::number(b) : QString();
    }
    return QStringLiteral("error RecordValue");
}

// ---- ReportFileBuilder ----

ReportFileBuilder::ReportFileBuilder(int records) : data_(ReportHeaderBytes + ReportListedRecordBytes * records, '\0') {
    firstRecord(ReportHeaderBytes);
    stride(ReportListedRecordBytes);
    deviceName("Kolva 200");
    firmware("10.3.4");
    for (int r = 0; r < records; ++r)
        recordNumber(r, static_cast<uint16_t>(r + 1));
}

void ReportFileBuilder::put16(qsizetype at, uint16_t v) {
    data_[at] = static_cast<char>(v & 0xFF);
    data_[at + 1] = static_cast<char>(v >> 8);
}

// Uses the fixed header and record sizes, so the offset and stride written by firstRecord() and
// stride() change what a reader is told but do not move the record bytes.
qsizetype ReportFileBuilder::recordAt(int record) const {
    return ReportHeaderBytes + static_cast<qsizetype>(ReportListedRecordBytes) * record;
}

ReportFileBuilder& ReportFileBuilder::deviceName(const QByteArray& name) {
    // Padded or cut to exactly the field's length, so the replacement keeps the size of the file
    // and the place of the bytes behind it.
    const QByteArray padded = name.leftJustified(ReportHeader::DeviceNameChars, ' ', true);
    data_.replace(ReportHeader::DeviceName, padded.size(), padded);
    return *this;
}

ReportFileBuilder& ReportFileBuilder::firmware(const QByteArray& version) {
    // Filled with NULs, which FirmwareNumberOf turns into blanks and trims: the "10.3.4" of the
    // constructor reads back as 1034.
    const QByteArray padded = version.leftJustified(ReportHeader::FirmwareVersionChars, '\0', true);
    data_.replace(ReportHeader::FirmwareText, 3, QByteArray("FW "));
    data_.replace(ReportHeader::FirmwareVersion, padded.size(), padded);
    return *this;
}

// Low byte first, the reverse of the loop in ReadHeaderInfo.
ReportFileBuilder& ReportFileBuilder::serial(uint32_t serial) {
    for (int k = 0; k < 4; ++k)
        data_[ReportHeader::Serial + k] = static_cast<char>((serial >> (8 * k)) & 0xFF);
    return *this;
}

ReportFileBuilder& ReportFileBuilder::identifier(const std::array<uint8_t, 8>& id) {
    for (int k = 0; k < 8; ++k)
        data_[ReportHeader::Identifier + k] = static_cast<char>(id[static_cast<std::size_t>(k)]);
    return *this;
}

ReportFileBuilder& ReportFileBuilder::xyzCodes(uint8_t x, uint8_t y, uint8_t z) {
    data_[ReportHeader::XyzCodes] = static_cast<char>(x);
    data_[ReportHeader::XyzCodes + 1] = static_cast<char>(y);
    data_[ReportHeader::XyzCodes + 2] = static_cast<char>(z);
    return *this;
}

ReportFileBuilder& ReportFileBuilder::firstRecord(uint16_t offset) {
    put16(ReportHeader::FirstRecord, offset);
    return *this;
}

ReportFileBuilder& ReportFileBuilder::stride(uint16_t stride) {
    put16(ReportHeader::Stride, stride);
    return *this;
}

ReportFileBuilder& ReportFileBuilder::recordByte(int record, int offset, uint8_t value) {
    data_[recordAt(record) + offset] = static_cast<char>(value);
    return *this;
}

ReportFileBuilder& ReportFileBuilder::recordNumber(int record, uint16_t number) {
    put16(recordAt(record) + ReportRecordAt::Number, number);
    return *this;
}

// Takes the bytes from seconds to year, as TimeBytes returns them; the two offset tables must stay
// the same.
ReportFileBuilder& ReportFileBuilder::time(int record, const std::array<uint8_t, 6>& bcd) {
    constexpr int offsets[6] = {2, 3, 4, 6, 7, 8};
    for (int k = 0; k < 6; ++k)
        recordByte(record, offsets[k], bcd[static_cast<std::size_t>(k)]);
    return *this;
}

// j counts from 1, like the column names, while record counts from 0.
ReportFileBuilder& ReportFileBuilder::display(int record, int j, uint8_t code, int value, uint8_t format,
                                              uint8_t unit) {
    const qsizetype at = recordAt(record) + ReportRecordAt::Displays + 5 * (j - 1);
    data_[at] = static_cast<char>(code);
    // The reverse of the decoder's subtraction: 232 is stored as 33000. Values outside
    // -32768..32767 wrap around in the 16 bits.
    put16(at + 1, static_cast<uint16_t>(value + 32768));
    data_[at + 3] = static_cast<char>(format);
    data_[at + 4] = static_cast<char>(unit);
    return *this;
}

// p is the position in the file and counts from 0: 0 is U1, 1 is I1, 2 is U2. It is not the number
// used in the "anaout" column names.
ReportFileBuilder& ReportFileBuilder::output(int record, int p, uint8_t code, int value, uint8_t format,
                                             uint8_t unit, uint16_t level) {
    const qsizetype at = recordAt(record) + ReportRecordAt::Outputs + 7 * p;
    data_[at] = static_cast<char>(code);
    put16(at + 1, static_cast<uint16_t>(value + 32768));
    data_[at + 3] = static_cast<char>(format);
    data_[at + 4] = static_cast<char>(unit);
    put16(at + 5, level);
    return *this;
}

bool ReportFileBuilder::save(const QString& path) const {
    FileWriter f(path, FileWriter::Mode::Overwrite);
    // The chain stops at the first failure, so commit runs only after the whole content was
    // written.
    return f.open() && f.writeAll(data_) && f.commit();
}

} // namespace tervo
