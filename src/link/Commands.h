#pragma once

#include "core/Conversions.h"
#include "link/Answer.h"
#include "link/Exchange.h"

#include <QDate>

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

namespace tervo {

class AppContext;
struct LinkState;

// Byte 0 of a frame of the units' own protocol.
namespace CommandCode {
enum Code : uint8_t {
    StoreSettings = 0,
    ReadSignal = 1,
    ReadValue = 2,
    CpaQuery = 4,
    ZeroChannel = 5,
    CalibrateChannel = 6,
    CalibratePoint1 = 7,
    CalibratePoint2 = 8,
    Identify = 9,
    ForceOutput = 10,
    ReadResult = 11,
    ReadBlock256 = 12,
    DisplayModuleCommand = 13,
    TunnelFrame = 14,
    SubBusPassThrough = 15,
    WriteByte = 16,
    ReadCell = 17,
    WriteWord = 18,
    WriteCell = 19,
    RemoveZero = 20,
    SetClock = 22,
    IdentifyExtended = 25,
};
} // namespace CommandCode

// ---- The memory of a unit ----
// A cell is 4 bytes, numbered by 16 bits within a memory type; memory type 0 holds the settings and
// calibration data that windows read and write (the write commands write only these). Each device
// has its own cells per slot.

// A cell number: 16 bits, sent low byte first. Built from any whole number without ceremony; a number
// outside 0 ... 65535 is refused with OverflowError, so no frame goes out with a cut-off cell. A
// computed real number is made whole by the caller, where it really is one.
class CellNumber {
public:
    // clang-format off
    template <class T>
        requires std::integral<T> || (std::is_enum_v<T> && std::is_convertible_v<T, int>)
    constexpr CellNumber(T cell) : value_(Checked(static_cast<long long>(cell))) {}
    // clang-format on
    template <std::floating_point T> CellNumber(T) = delete;

    constexpr uint16_t value() const { return value_; }
    constexpr uint8_t low() const { return static_cast<uint8_t>(value_ & 0xFF); }
    constexpr uint8_t high() const { return static_cast<uint8_t>(value_ >> 8); }
    friend constexpr bool operator==(CellNumber, CellNumber) = default;

private:
    static constexpr uint16_t Checked(long long cell) {
        if (cell < 0 || cell > 0xFFFF)
            throw OverflowError("cell number outside 0 ... 65535: " + std::to_string(cell));
        return static_cast<uint16_t>(cell);
    }
    uint16_t value_;
};

// The memory type byte of a cell read. Settings holds what windows read and write; the others are
// read for live or special data by the windows that own them.
enum class MemoryType : uint8_t {
    Settings = 0,
    Area1 = 1,       // module zero signals and the data the calibration windows read there
    Bank2 = 2,       // infrared module: live pressure and temperature
    LiveData = 3,    // central unit: live inputs and outputs, the clock; infrared module: heater pages
    PhaseTimes = 6,  // central unit: the times of the work cycle
    ModeSwitch = 10, // central unit: the position of the work-mode switch
    Track = 11,      // central unit: the cycle track bits
    TcompFirst = 13, // central unit: the two temperature-compensation cells
    TcompSecond = 14,
};
constexpr uint8_t MemoryTypeByte(MemoryType type) {
    return static_cast<uint8_t>(type);
}

// Cells that several windows share.
inline constexpr int SerialNumberCell = 3;    // unsigned 32-bit serial number
inline constexpr int AddressCell = 5;         // byte 3: the unit's own address byte
inline constexpr int ProtocolCell = 32;       // stand-alone analysers: protocol word
inline constexpr int FactoryBackupCell = 512; // start of the factory backup area

// The 16 cells of measurement channel c of the central unit start at cell 256 + 16 * c.
namespace ChannelCell {
enum Offset : int {
    Descriptor = 0, // type or gas code (0x40 set: inactive), unit code, decimal-point code
    Value = 1,      // value or range
    Reference = 2,
    CalibrationSignal = 5,
    ZeroSignal = 9,
    AveragingTime = 12,
    Activity = 13,
};
} // namespace ChannelCell
constexpr int ChannelBlockCell(int channel, int offset) {
    return 256 + 16 * channel + offset;
}

// Where a cell read's four data bytes stand in the answer: from byte 2 when the unit the last exchange
// went to is at slot 0, from byte 1 for a module slot. Decided by the slot of the unit (ExchangeSlot),
// not by the address byte sent.
int CellAnswerOffset(const LinkState& ls);
// The four data bytes of the answer in AnswerBuffer by that rule.
std::array<uint8_t, 4> CellDataOfAnswer(const LinkState& ls);

// ---- Value encodings inside cells (little-endian throughout) ----

inline constexpr int Signed16Offset = 32768;      // signed 16-bit values are stored plus this
inline constexpr int32_t Value24Offset = 8388608; // signals and concentrations: 24 bits plus this
inline constexpr uint8_t EntryInUse = 0;          // fourth byte after a 24-bit entry
inline constexpr uint8_t EntryNotInUse = 255;
inline constexpr uint8_t FlagOn = 85; // on/off flags: 85 on, 0 or 255 off
inline constexpr uint8_t DecimalCodeOneDigitLess = 7;
inline constexpr uint8_t DecimalCodeUnset = 255;

// The 24-bit value of three bytes, low byte first: raw - 8388608.
constexpr int32_t Decode24(uint8_t d0, uint8_t d1, uint8_t d2) {
    return d0 + 256 * d1 + 65536 * d2 - Value24Offset;
}
// The signed value of a 16-bit word stored plus 32768.
constexpr int DecodeSigned16(uint8_t low, uint8_t high) {
    return low + 256 * high - Signed16Offset;
}
// The low and high byte of value + 32768 (rounded half to even, as every byte of a frame).
std::array<uint8_t, 2> EncodeSigned16(double value);
// The three bytes of value + 8388608, low byte first.
std::array<uint8_t, 3> Encode24(int32_t value);
// Dates are day counts since 30 December 1899.
QDate DateOfDayCount(int dayCount);
int DayCountOfDate(const QDate& date);

// ---- The command wrappers ----
// Each sends one 8-byte frame to the unit of the running window, else the link's current unit
// (link/UnitRoute.h; NotifyDisplayModule: to the display module) with two
// attempts and the default answer length, and adds nothing to the exchange: no message, no retry.
// Each returns its outcome (true: the unit answered), which the caller must use: whether a step worked
// is never read afterwards from the link's state. Values are cut into bytes with GetByte0 and GetByte1; a value that does not
// fit throws OverflowError to the caller, as a cell number outside 16 bits does.

// The data bytes of a command-17 read: cell low, cell high, memory type.
constexpr std::array<uint8_t, 6> CellReadFrame(CellNumber cell, MemoryType type = MemoryType::Settings) {
    return {cell.low(), cell.high(), MemoryTypeByte(type), 0, 0, 0};
}

// [17, A, cell, memory type]. DataBuffer(1..4) gets the four data bytes by the answer-offset rule,
// also after a failure (then 255s, a wrong answer's bytes, or what the running exchange left).
Answer ReadCellData(AppContext& ctx, CellNumber cell, MemoryType memoryType = MemoryType::Settings);
// Reads a cell of the unit at the current address (ReadCellData).
CellRead ReadCell(AppContext& ctx, CellNumber cell, MemoryType memoryType = MemoryType::Settings);
// [17, A, cell, 1].
Answer ReadCellArea1(AppContext& ctx, CellNumber cell);
// [19, A, cell, d0, d1, d2, d3].
Answer WriteCellData(AppContext& ctx, CellNumber cell, uint8_t d0, uint8_t d1, uint8_t d2, uint8_t d3);
// [16, A, cell, byte offset, value].
[[nodiscard]] bool WriteCellByte(AppContext& ctx, CellNumber cell, uint8_t offset, uint8_t value);
// [18, A, cell, byte offset, low, high]; then waits one tick of the delay timer, also after a failure.
[[nodiscard]] bool WriteCellWord(AppContext& ctx, CellNumber cell, uint8_t offset, uint8_t low, uint8_t high);
// [0, A, byte]: the unit stores its settings.
[[nodiscard]] bool SendStoreSettings(AppContext& ctx, uint8_t byte = 0);
// [6, A, channel, reference + 32768]; the reference is taken as a single-precision number.
[[nodiscard]] bool SendCalibrate(AppContext& ctx, uint8_t channel, double reference);
// [7, A, channel, value + 32768] and [8, A, channel, value + 32768].
[[nodiscard]] bool SendCalibratePoint1(AppContext& ctx, uint8_t channel, double value);
[[nodiscard]] bool SendCalibratePoint2(AppContext& ctx, uint8_t channel, double value);
// [5, A, channel, value low, value high, flag]; nearly every caller passes 32768.
[[nodiscard]] bool SendZero(AppContext& ctx, uint8_t channel, double value, uint8_t flag);
// [20, A, channel].
[[nodiscard]] bool SendRemoveZero(AppContext& ctx, uint8_t channel);
// [1, A, channel] and [2, A, channel]; DataBuffer as ReadCellData. Quiet by ErrorMessagesDisabled.
Answer ReadChannelSignal(AppContext& ctx, uint8_t channel);
Answer ReadChannelValue(AppContext& ctx, uint8_t channel);
// [11, A, variable code]. Quiet by ErrorMessagesDisabled.
Answer ReadResultValue(AppContext& ctx, uint8_t code);
// [12, A, cell]: the 256 bytes from that cell on stand in the answer's bytes 0 to 255 (`all`).
Answer ReadMemoryBlock(AppContext& ctx, CellNumber cell);
// [13, 0]: tells the display/communication module that its display sources were saved.
[[nodiscard]] bool NotifyDisplayModule(AppContext& ctx);

// ---- Frames whose byte 1 is no unit's address ----

// [13, sub-command, data...]: a command to the display/communication module, which takes its
// sub-command in the frame's address byte. Quiet, two attempts unless the options say otherwise.
Answer SendDisplayModuleCommand(AppContext& ctx, uint8_t subCommand, const FrameData& data = {},
                                const FrameOptions& options = {});

// The commands of the analogue-output module's own 5-byte frames (not the units' command codes).
enum class OutputModuleCommand : uint8_t {
    ForceDigits = 1,   // [1, k, value low, value high, lock seconds]
    ForceUnits = 2,    // [2, k, value low, value high, 0]: mV or uA
    PointsWritten = 3, // [3, 0, 0, 0, 0] after the points were written
    ReadMemory = 5,    // [5, 1, address low, address high, 0]: four bytes
    WriteMemory = 6,   // [6, 1, address low, address high, byte]
};
// Sends one 5-byte frame [command, b1, b2, b3, b4] to the analogue-output module (connected directly,
// or through the display/communication module while TunnelMode is set): byte 1 is an argument of the
// module's command (an output, a memory target), not an address. A 5-byte answer, quiet, two
// attempts. Returns the answer and whether it came.
Answer SendOutputModuleFrame(AppContext& ctx, OutputModuleCommand command, uint8_t b1, uint8_t b2, uint8_t b3,
                             uint8_t b4);

} // namespace tervo
