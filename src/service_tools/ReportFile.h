#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QFile;

namespace tervo {

class AppContext;

// The memory-card report file "*.mrp" a central unit writes: a 512-byte header, then fixed-size
// records, one per logging moment. Numbers are little-endian; texts are single bytes taken as they
// are (Latin-1, NUL kept). Everything here reads the bytes it is given and never past their end: the
// offsets, the stride and the record count come from the file and are checked against it.

inline constexpr int ReportHeaderBytes = 512;
// The listing assumes records of this size after the header, whatever the header says.
inline constexpr int ReportListedRecordBytes = 256;
inline constexpr int NoReportValue = -32768;
// A source code from this value on means an output shows no variable.
inline constexpr int NoOutputSource = 64;
inline constexpr int ReportDisplays = 8;
inline constexpr int ReportOutputs = 8;
// Firmware numbers from which the format byte packs the decimals (and an output's unit), and from
// which the relay state bytes are stored inverted.
inline constexpr int PackedFormatFirmware = 1034;
inline constexpr int InvertedRelayFirmware = 1600;
// What a header field of a listed file reads when it cannot be read.
inline const QString ErrorFileInfo = QStringLiteral("error file info");

// Header offsets.
namespace ReportHeader {
inline constexpr int FirstRecord = 0;
inline constexpr int Stride = 2;
inline constexpr int DeviceName = 4; // 11 characters
inline constexpr int DeviceNameChars = 11;
inline constexpr int FirmwareText = 16; // 9 characters
inline constexpr int FirmwareTextChars = 9;
inline constexpr int FirmwareVersion = 19; // 6 characters
inline constexpr int FirmwareVersionChars = 6;
inline constexpr int Serial = 37;
inline constexpr int Identifier = 161; // 8 bytes
inline constexpr int XyzCodes = 169;   // 3 bytes
} // namespace ReportHeader

// Record offsets.
namespace ReportRecordAt {
inline constexpr int Number = 0;
inline constexpr int Time = 2; // second, minute, hour at 2..4; day, month, year at 6..8
inline constexpr int Status = 9;
inline constexpr int Displays = 11; // 5 bytes each
inline constexpr int Outputs = 51;  // 7 bytes each, in the order U1, I1, U2, I2, U3, I3, U4, I4
inline constexpr int Relay1Mode = 107;
inline constexpr int InOuts = 113;
// The device whose in/out bytes stand two bytes later.
inline constexpr int InOutsShifted = 115;
inline constexpr int Bytes = 115; // bytes of a record that are read (117 for the shifted device)
} // namespace ReportRecordAt

// The device whose records keep the in/out bytes at 115 and 116.
inline const QString ShiftedInOutsDevice = QStringLiteral("tervo CHF3");

// One value of a display field or an output field of a record. The fields are as wide as the bytes
// they come from: a large report holds hundreds of thousands of records in memory.
struct ReportDisplayValue {
    uint8_t VariableCode = 0;
    int16_t Value = NoReportValue; // NoReportValue = no value
    uint8_t Decimals = 0;
    uint8_t UnitCode = 0;
    uint16_t Level = 0; // outputs only: millivolts (U1..U4) or microamperes (I1..I4)
};
// An output field has the same fields.
using ReportOutputValue = ReportDisplayValue;

struct ReportRecord {
    uint16_t RecordNumber = 0;
    // BCD bytes second, minute, hour, day, month, year.
    std::array<uint8_t, 6> Time{};
    uint8_t Status = 0;
    std::array<ReportDisplayValue, ReportDisplays> Displays{};
    // Outputs 1..8 = U1, U2, U3, U4, I1, I2, I3, I4.
    std::array<ReportOutputValue, ReportOutputs> Outputs{};
    uint8_t Relay1Mode = 0;
    uint8_t Relay1State = 0;
    uint8_t Relay2Mode = 0;
    uint8_t Relay2State = 0;
    uint8_t Pwm3Mode = 0;
    uint8_t Pwm3State = 0;
    uint8_t InOut1 = 0;
    uint8_t InOut2 = 0;

    // "20yy-mm-dd hh:mm:ss" from the BCD bytes, without a range check.
    QString TimeText() const;
};

// Records a file of this size holds by the listing's rule: (size - 512) / 256 rounded to the nearest
// whole number (a half to the even one), 0 below 768 bytes.
int RecordCountOfSize(qint64 size);
// A BCD byte as a number of at least two digits: 0x24 gives "24".
QString BcdText(uint8_t b);
// The firmware number of a version text: its digits with every "." removed, read as a whole number
// ("10.3.4" gives 1034). Blanks and NUL characters around the text are ignored; -1 when the rest is
// not a number of 0..32767.
int FirmwareNumberOf(const QByteArray& version);

// Bytes of a file as the listing sees them: the part read from its start and, for a large file, its
// last record; a byte outside both (past the end of the file) reads as 0.
struct ReportFileBytes {
    qint64 size = 0;
    QByteArray head; // from offset 0
    QByteArray tail; // from offset tailOffset
    qint64 tailOffset = 0;

    uint8_t at(qint64 offset) const;
    // The whole file in memory.
    static ReportFileBytes Whole(const QByteArray& data);
    // Reads what the listing needs of a file: its first 768 bytes and its last 256.
    // False, with the system's reason in error when given, when the file cannot be opened or read.
    static bool Read(const QString& path, ReportFileBytes& out, QString* error = nullptr);
};

// What the listing reads of one file's header and of its first and last record.
struct ReportHeaderInfo {
    enum class Damage {
        None,
        Short,    // 42..511 bytes: listed with the bytes it has
        TooShort, // 41 bytes or less: no field can be read
    };
    Damage damage = Damage::None;
    QString SerialText;     // at least 8 digits
    QString FirstTime;      // first record (at offset 512)
    QString LastTime;       // last 256 bytes of the file
    int FirmwareNumber = 0; // 0 when the version is not a number
    QString FirmwareText;   // 9 characters
    QString DeviceName;     // 11 characters
    // A field read "error file info" (the file is damaged).
    bool fieldError = false;
    // The firmware version is not a number: the records cannot be decoded by the right rules.
    bool firmwareError = false;
};
ReportHeaderInfo ReadHeaderInfo(const ReportFileBytes& file);

// What the decoder takes from the header of a file being opened.
struct ReportIdentity {
    QString NumerID; // "01-02-03-04 AB-CD-EF-10"
    std::array<int, 3> XyzCodes{};
};
// Empty texts when the file is shorter than the header fields.
ReportIdentity ReadIdentity(const QByteArray& data);

// The outcome of decoding the records of a file.
struct ReportDecodeResult {
    std::vector<ReportRecord> records;
    // Records the file should hold by its size.
    int expected = 0;
    // The first-record offset or the stride runs past the end of the file before all expected
    // records were read: the records that fit are kept.
    bool truncated = false;
};
// Decodes up to `count` records from the header's first-record offset, one stride apart, by the rules
// of the firmware number; a record is taken only when all the bytes it needs lie inside the file.
// `tick` (when given) runs after every `tickEvery` records.
ReportDecodeResult DecodeReportRecords(const QByteArray& data, int count, int firmwareNumber,
                                       const QString& deviceName, int tickEvery = 0,
                                       const std::function<void()>& tick = {});

// How a file's records are laid out and read, from its header and the listing's fields.
struct ReportLayout {
    qint64 firstRecord = 0;
    qint64 stride = 0;
    bool packed = false;   // the format byte packs the decimals and an output's unit
    bool inverted = false; // relay states stored inverted
    int inOuts = ReportRecordAt::InOuts;
    // Bytes of a record that are read.
    qint64 span() const { return inOuts + 2; }
};
ReportLayout LayoutOf(const uint8_t* header, qint64 size, int firmwareNumber, const QString& deviceName);
// One record decoded from its first byte; the caller has made sure that layout.span() bytes lie there.
ReportRecord DecodeRecordAt(const uint8_t* record, const ReportLayout& layout);

// The records of a report read where they lie in the file, as they are needed: opening a report of a
// million records costs neither the time nor the memory of decoding them all. Record i lies at the
// first-record offset plus i strides; the records are those of the expected count whose bytes lay
// inside the file when it was opened, which are always the first ones. The file is read with plain
// reads, never mapped: a file cut short by another program while it is open makes a read fail with a
// reason, and never ends the program.
class ReportRecords {
public:
    ReportRecords();
    ~ReportRecords();
    ReportRecords(const ReportRecords&) = delete;
    ReportRecords& operator=(const ReportRecords&) = delete;
    ReportRecords(ReportRecords&&) noexcept;
    ReportRecords& operator=(ReportRecords&&) noexcept;

    // Opens the file and reads its header. False with the reason in error when it cannot be opened or
    // read.
    bool open(const QString& path, int expected, int firmwareNumber, const QString& deviceName, QString& error);
    // The records of bytes already in memory (kept by the object).
    void assign(const QByteArray& data, int expected, int firmwareNumber, const QString& deviceName);
    void clear();

    int count() const { return count_; }
    int expected() const { return expected_; }
    // The file ends before the last expected record.
    bool truncated() const { return count_ < expected_; }
    const ReportLayout& layout() const { return layout_; }
    // The first bytes of the file, up to the whole header.
    const QByteArray& header() const { return header_; }
    // The size of the file when it was opened.
    qint64 size() const { return size_; }

    // Records first..first+n-1 (inside 0..count()-1, n >= 1): the first byte of record `first`, each
    // next record a stride further; the bytes lie in buffer, or in the object's own memory. nullptr
    // with the reason in error when the file no longer holds them. Several threads may read at once,
    // each into a buffer of its own.
    const uint8_t* readRecords(int first, int n, std::vector<uint8_t>& buffer, QString& error) const;
    // Record i (0 <= i < count()), read together with the records around it, which the next calls
    // then find in memory. False with the reason in error when its bytes cannot be read. One thread
    // at a time.
    bool record(int i, ReportRecord& out, QString& error) const;

private:
    void setUp(int expected, int firmwareNumber, const QString& deviceName);
    // Reads up to length bytes of the file from `from` into buffer: the bytes read, fewer when the
    // file ends first (the reason in error), -1 when the read fails.
    qint64 readAt(qint64 from, qint64 length, std::vector<uint8_t>& buffer, QString& error) const;

    std::unique_ptr<QFile> file_;
    QByteArray owned_;
    QByteArray header_;
    qint64 size_ = 0;
    ReportLayout layout_;
    int expected_ = 0;
    int count_ = 0;
    // The records last read by record().
    mutable std::vector<uint8_t> block_;
    mutable const uint8_t* blockData_ = nullptr;
    mutable int blockFirst_ = 0;
    mutable int blockCount_ = 0;
};

// Text of the reason a read of records fails when the file ends before them.
inline const QString ReportPastEndText = QStringLiteral("Input past end of file");

// ---- Value texts ----

// value / 10^decimals in "0", "0.0", "0.00" or "0.000" form with the locale's decimal separator;
// decimals above 0 count by their lowest three bits; "-?-" for no value, "error ValueAtDP" for 4..7.
QString ValueAtDP(int value, int decimals, QChar decimalPoint);
// Text of a unit code ("ppm", "%", ...), "?" for an unknown code.
QString UnitText(int code);
// Eight characters "0"/"1", bit 7 first.
QString BitsText(int b);
// Work phases and events of the status byte, from the dictionary; "???" for an unknown code.
QString StatusText(AppContext& ctx, int code);
QString RelayModeText(AppContext& ctx, int mode);
// Short name of a measured-variable code in the reports' own list ("???" for an unknown code).
QString GetBlockName(int intBlock);

// The text of one value of a record by its column name and type ("formated", "value", "valueOnDP").
// "error RecordValue" for an unknown name; an empty text for an unknown type where the type counts.
QString RecordValueText(AppContext& ctx, const ReportRecord& record, const QString& strResultName,
                        const QString& strResultType, QChar decimalPoint);

// ---- Writing report files (tests, the benchmark and the fuzz seeds) ----

// Builds a report file byte by byte. The defaults give a well-formed file: first record at 512, a
// stride of 256, firmware "10.3.4", the given number of records numbered from 1.
class ReportFileBuilder {
public:
    explicit ReportFileBuilder(int records = 0);

    ReportFileBuilder& deviceName(const QByteArray& name); // padded with blanks to 11 bytes
    ReportFileBuilder& firmware(const QByteArray& version); // at offset 19, 6 bytes (NUL padded)
    ReportFileBuilder& serial(uint32_t serial);
    ReportFileBuilder& identifier(const std::array<uint8_t, 8>& id);
    ReportFileBuilder& xyzCodes(uint8_t x, uint8_t y, uint8_t z);
    ReportFileBuilder& firstRecord(uint16_t offset);
    ReportFileBuilder& stride(uint16_t stride);

    // Raw byte access to record r (at 512 + 256 r) and the header.
    ReportFileBuilder& recordByte(int record, int offset, uint8_t value);
    ReportFileBuilder& recordNumber(int record, uint16_t number);
    ReportFileBuilder& time(int record, const std::array<uint8_t, 6>& bcd); // s, m, h, d, mo, y
    ReportFileBuilder& display(int record, int j /*1..8*/, uint8_t code, int value, uint8_t format, uint8_t unit);
    // Output at file position p (0..7: U1, I1, U2, I2, ...).
    ReportFileBuilder& output(int record, int p, uint8_t code, int value, uint8_t format, uint8_t unit,
                              uint16_t level);

    QByteArray bytes() const { return data_; }
    bool save(const QString& path) const;

private:
    void put16(qsizetype at, uint16_t v);
    qsizetype recordAt(int record) const;

    QByteArray data_;
};

} // namespace tervo
