#pragma once

// The logic that the service windows of the central unit's channels and of the modules share.
//
// How a module window uses it:
// - Per-channel values that a window fills on reload and hands to its channel dialogs live in the
//   window's own ModuleServiceState (UnitReads<ModuleServiceState>(ctx), ir_module/WindowReads.h); the
//   dialogs it opens read them from there.
// - Cells of a measurement channel are numbered with ChannelBlockCell(channel, k) (link/Commands.h); a window reads one with
//   ReadCell (the four data bytes wherever the current slot puts them, 255s after a failed read, and
//   whether the read succeeded) and decodes it with ChannelDescriptor, ChannelRange, Signed16Of and
//   Signed24Of. Modules keep their zero signals in memory type 1 (ModuleZeroSignalCell).
// - A live answer (commands 1 and 2, and the extra reads of other memory types) is the Answer the
//   read returns (link/Answer.h), which finds its data bytes by the slot rule; SignalText
//   (ir_module/IrModuleMap.h), DigitalText and GroupedText give the texts the windows show ("---" for
//   a missing value).
// - Every number typed into a box is read with EnteredNumber, which names how the box is read: its
//   leading number (no number gives 0) or the whole text in the user's locale (no number gives nothing).
// - Values sent to the unit are scaled and checked with ScaledReference before anything is sent;
//   a value shown with FormatRawValue is scaled back with GetDecimalsFactor (core/Conversions.h), so
//   display and save use one factor; the code 255 counts as -1 (tens) only on a central unit whose
//   firmware is older than 10.3.4 and as 0 everywhere else.
// - Every device operation started from a button runs inside a busy OperationScope
//   (core/OperationScope.h), which sets OperationBusy, applies the window's enable rules and
//   refreshes the menus, and undoes all three at its end.
// - Writes that must be read back go through link/WriteVerify.h (WriteVerified); copying a range of
//   cells (factory backups) goes through CopyCells, which stops at the first failed exchange.
// - A window that records its live readings keeps a ReadingsCsv: the header once per opening of the
//   window, then one line per cycle.

#include "ir_module/IrModuleMap.h"
#include "link/Commands.h"
#include "link/UnitRoute.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace tervo {

class AppContext;
struct LinkFacts;

// ---- Shared per-channel values ----

// What a channel window fills on reload for its dialogs, indexed by channel.
struct ModuleServiceState {
    static constexpr int Channels = 16;
    std::array<int, Channels> ChannelGasCodes = Filled(255);
    std::array<int, Channels> ChannelZeroShiftBytes{};
    std::array<int, Channels> ChannelMaxRange{};
    // The range minimum of block cell 1 as read, written back with the maximum when the range is not edited.
    std::array<int, Channels> ChannelMinRange{};
    std::array<int, Channels> ChannelRangeValues{};
    std::array<int, Channels> ChannelPressCorr{};
    std::array<int, Channels> So2Corrections{};
    std::array<int, Channels> NoCorrections{};
    // Which of the values above the unit gave (false: a lost read's fill bytes, never shown or written
    // as a setting). Filled where a window reads them for a dialog that shows them.
    std::array<bool, Channels> ZeroShiftRead{};
    std::array<bool, Channels> RangeRead{};
    std::array<bool, Channels> So2Read{};
    std::array<bool, Channels> NoRead{};
    // The channel a dialog is opened for.
    int ParamChannel = 0;

private:
    static std::array<int, Channels> Filled(int v) {
        std::array<int, Channels> a{};
        a.fill(v);
        return a;
    }
};

// ---- The channel block ----

// Block cell k of measurement channel c is ChannelBlockCell(c, k) (link/Commands.h): 256 + 16 c + k.
// A module's zero signal of a channel: memory type 1, signed 24-bit in the first three bytes.
constexpr int ModuleZeroSignalCell(int channel) {
    return 1400 + 4 * channel;
}

// Block cell 0: type or gas code (bit 0x40 set: inactive; 255: no sensor), the option byte
// (thermocouple type, O2 sensor, sensor model or pressure-sensor kind), unit code, decimal-point code.
struct ChannelDescriptor {
    static constexpr uint8_t InactiveBit = 0x40;
    static constexpr uint8_t NoSensor = 255;
    uint8_t type = NoSensor;
    uint8_t option = 255;
    uint8_t unit = 255;
    uint8_t dp = 255;

    static ChannelDescriptor Of(const CellBytes& d) { return {d[0], d[1], d[2], d[3]}; }
    // The type code without the inactive bit; a channel without a sensor (255) has no such bit.
    uint8_t code() const { return type == NoSensor ? NoSensor : type & static_cast<uint8_t>(~InactiveBit); }
    bool active() const { return (type & InactiveBit) == 0; }
    // The type byte to write for a new code: the inactive bit stays as read (a channel without a sensor
    // is not an inactive one), and "no sensor" is 255 whatever it was. withCode(code()) is the byte read.
    uint8_t withCode(uint8_t newCode) const {
        if (newCode == NoSensor)
            return NoSensor;
        const bool inactive = type != NoSensor && !active();
        return static_cast<uint8_t>(newCode | (inactive ? InactiveBit : 0));
    }
};

// Keeps channel ch's descriptor in a window's tables of the descriptor bytes by channel.
template <std::size_t N>
void KeepDescriptor(const ChannelDescriptor& d, int ch, std::array<int, N>& type, std::array<int, N>& option,
                    std::array<int, N>& unit, std::array<int, N>& dp) {
    const auto at = static_cast<std::size_t>(ch);
    type[at] = d.type;
    option[at] = d.option;
    unit[at] = d.unit;
    dp[at] = d.dp;
}

// Block cell 1: the range minimum (d1-d2) and maximum (d3-d4), each signed 16-bit stored plus 32768.
struct ChannelRange {
    int minimum = 0;
    int maximum = 0;
    static ChannelRange Of(const CellBytes& d);
    // The cell's bytes, or nothing when either end does not fit a signed 16-bit value.
    std::optional<CellBytes> bytes() const;
};

// d1-d2 as a signed 16-bit value stored plus 32768; d1-d3 as a signed 24-bit one stored plus 8388608.
int Signed16Of(const CellBytes& d);
int32_t Signed24Of(const CellBytes& d);
// d1 + 256 d2.
int Word0Of(const CellBytes& d);

// ---- Texts of values ----

// "# ### ##0": digit groups separated by blanks.
QString GroupedText(int64_t value);
// "# ### ##0.0".
QString GroupedText1(double value);
// A digital value, "---" for -32768 (no value).
QString DigitalText(int value);

// ---- Numbers typed into boxes ----

// Both read the text as every box is read (core LocaleNumber: the locale's separator or ".", blanks
// between digit groups ignored); they differ in what a text that is no number gives.
enum class NumberReading {
    Leading, // no number gives 0
    Locale,  // no number gives nothing
};
std::optional<double> EnteredNumber(const QString& text, NumberReading reading);

// ---- Values sent to the unit ----

// 10 to the power of a decimal-point code; the code 255 takes the factor of GetDecimalsFactor (0.1 on
// a central unit with firmware older than 10.3.4, else 1).
double DecimalPower(AppContext& ctx, int dpCode);
// value x factor rounded half to even, when it fits a signed 16-bit field (the unit adds 32768);
// nothing otherwise, so nothing is sent.
std::optional<int> ScaledReference(double value, double factor);

// ---- Copying cells ----

struct [[nodiscard]] CopyResult {
    int copied = 0;       // cells read and written
    int failedCell = -1;  // the source cell whose read or write failed, -1 when none
    bool ok() const { return failedCell < 0; }
};
// Copies count cells of memory type 0 from `from` on to `to` on at the current address: each cell is
// read and written whole (command 19). The cells copied over that the window has not read are read
// first; the copy stops at the first exchange without an answer and then puts back every cell it wrote
// (link/UnfinishedWrites.h). A copy onto a cell whose read failed in the running window is refused
// before the first cell (MayWriteCells), so it never stops half-way on it; failedCell is then `from`, as
// when a read before the copy went unanswered. progress(i) after cell i.
CopyResult CopyCells(AppContext& ctx, int from, int to, int count, const std::function<void(int)>& progress = {});

// ---- The caller's public variables ----

// A dialog reads and writes its caller's public variables (properties of the calling window, such as
// "TypCzujnikaPress" or "Tag") by name. A caller without the variable is a fault of the program and
// is reported like a missing control (core/CallerProtocol.h); reading it then gives an invalid value.
// Without a caller nothing is read or written.
QVariant CallerVariable(QObject* caller, const char* name);
void SetCallerVariable(QObject* caller, const char* name, const QVariant& value);

// ---- Recording live readings ----

// The readings file of a channel window: ";" after every field, a line with one blank and the header
// before the first line of every opening of the window, then "yyyy.MM.dd;hh:mm:ss;" and the values.
// The file is appended to (created when missing) and closed after every line.
class ReadingsCsv {
public:
    explicit ReadingsCsv(QString path) : path_(std::move(path)) {}
    // Appends a line (and the header first when it is due). False when the file could not be written.
    bool record(const QStringList& header, const QStringList& values, const QDateTime& now);
    bool headerWritten() const { return headerWritten_; }
    const QString& path() const { return path_; }

private:
    QString path_;
    bool headerWritten_ = false;
};

// ---- Module zero signals and grouped decimals ----

// The zero signal of a module's channel (memory type 1, ModuleZeroSignalCell); nothing when the read
// went unanswered.
[[nodiscard]] std::optional<int32_t> ReadModuleZeroSignal(AppContext& ctx, int channel);
// The text of a value as read: grouped digits, "---" when it was not read.
QString GroupedTextOr(const std::optional<int64_t>& value);

// "# ### ##0.00" and the like: digit groups separated by blanks, then the decimals after the user's
// decimal separator.
QString GroupedFixed(double value, int decimals);
// ---- Appending to result files ----

// Appends the bytes to the file (created, with its folder, when missing) and closes it again. False
// when the file could not be opened (or is no regular file), not all bytes were written or the close
// failed; error then gets the run-time error number and the description, which names the file.
bool AppendToFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The results file of the electrochemical module windows: every field between double quotes and
// followed by ";", lines ending in CR LF; an empty line and the header before the first line of every
// opening of the window and whenever the file is created, then the time of day "hh:mm:ss" and the
// values. Appended to and closed after
// every line, as ReadingsCsv.
class ResultsCsv {
public:
    explicit ResultsCsv(QString path) : path_(std::move(path)) {}
    // Appends a line (and the empty line and header first when they are due). False when the file
    // could not be written; the header then stays due.
    bool record(const QStringList& header, const QStringList& values, const QTime& now, QString* error = nullptr);
    bool headerWritten() const { return headerWritten_; }
    const QString& path() const { return path_; }

private:
    QString path_;
    bool headerWritten_ = false;
};

} // namespace tervo
