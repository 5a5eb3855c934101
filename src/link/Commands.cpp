/*
 * Builds the frames that read, write and calibrate a unit and brings the data bytes of the answers
 * back. Most calls run through one helper that addresses the unit of the running window; commands
 * for the display and output modules bypass it, because their byte 1 is no address. An answer
 * lands in the link state's AnswerBuffer, and some reads then copy four bytes of it to DataBuffer.
 * Both buffers are shared, so a caller takes its bytes before another exchange replaces them.
 */
#include "link/Commands.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/Waits.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/UnitRoute.h"

namespace tervo {

namespace {

// One 8-byte frame to the unit of the running window (link/UnitRoute.h), two attempts, the default
// answer length.
Answer SendToUnit(AppContext& ctx, uint8_t command, uint8_t b2 = 0, uint8_t b3 = 0, uint8_t b4 = 0,
                uint8_t b5 = 0, uint8_t b6 = 0, uint8_t b7 = 0, bool quiet = true) {
    // Data bytes that a command does not use go out as zeros.
    return SendFrame(ctx, UnitAddress(ctx), command, {b2, b3, b4, b5, b6, b7}, {.quiet = quiet});
}

void CopyCellData(LinkState& ls) {
    const auto data = CellDataOfAnswer(ls);
    // DataBuffer is filled from index 1; its element 0 stays as it was.
    std::copy(data.begin(), data.end(), ls.DataBuffer.begin() + 1);
}

bool LiveReadsQuiet(AppContext& ctx) {
    return ctx.get<CoreState>().ErrorMessagesDisabled;
}

} // namespace

int CellAnswerOffset(const LinkState& ls) {
    return ls.ExchangeSlot == 0 ? 2 : 1;
}

// Must run before another exchange changes ExchangeSlot: slot 0 gives bytes 2 to 5, a module slot
// bytes 1 to 4.
std::array<uint8_t, 4> CellDataOfAnswer(const LinkState& ls) {
    const int at = CellAnswerOffset(ls);
    return {ls.AnswerBuffer[at], ls.AnswerBuffer[at + 1], ls.AnswerBuffer[at + 2], ls.AnswerBuffer[at + 3]};
}

// For example, -1 is stored as 32767 and gives 0xFF, 0x7F.
std::array<uint8_t, 2> EncodeSigned16(double value) {
    const double stored = value + Signed16Offset;
    return {GetByte0(stored), GetByte1(stored)};
}

// For example, -1 becomes 0x7FFFFF and gives FF, FF, 7F. Bits above the 24th are masked off
// without an error, so the caller keeps the value within -8388608 ... 8388607.
std::array<uint8_t, 3> Encode24(int32_t value) {
    const uint32_t raw = static_cast<uint32_t>(value + Value24Offset);
    return {static_cast<uint8_t>(raw & 0xFF), static_cast<uint8_t>((raw >> 8) & 0xFF),
            static_cast<uint8_t>((raw >> 16) & 0xFF)};
}

// Day 2 is 1 January 1900.
QDate DateOfDayCount(int dayCount) {
    return QDate(1899, 12, 30).addDays(dayCount);
}

// An invalid date gives 0, the same count as 30 December 1899.
int DayCountOfDate(const QDate& date) {
    return static_cast<int>(QDate(1899, 12, 30).daysTo(date));
}

Answer ReadCellData(AppContext& ctx, CellNumber cell, MemoryType memoryType) {
    const Answer a = SendToUnit(ctx, CommandCode::ReadCell, cell.low(), cell.high(), MemoryTypeByte(memoryType));
    CopyCellData(ctx.get<LinkState>());
    return a;
}

CellRead ReadCell(AppContext& ctx, CellNumber cell, MemoryType memoryType) {
    const Answer a = ReadCellData(ctx, cell, memoryType);
    const LinkState& ls = ctx.get<LinkState>();
    CellRead r;
    r.ok = a.ok;
    for (int i = 0; i < 4; ++i)
        r.d[static_cast<size_t>(i)] = ls.DataBuffer[static_cast<size_t>(i + 1)];
    return r;
}

// Leaves DataBuffer alone, unlike ReadCellData; the bytes are taken from the answer.
Answer ReadCellArea1(AppContext& ctx, CellNumber cell) {
    return SendToUnit(ctx, CommandCode::ReadCell, cell.low(), cell.high(), MemoryTypeByte(MemoryType::Area1));
}

// The cell number and four values fill all six data bytes, which leaves no room for a memory type.
Answer WriteCellData(AppContext& ctx, CellNumber cell, uint8_t d0, uint8_t d1, uint8_t d2, uint8_t d3) {
    return SendToUnit(ctx, CommandCode::WriteCell, cell.low(), cell.high(), d0, d1, d2, d3);
}

bool WriteCellByte(AppContext& ctx, CellNumber cell, uint8_t offset, uint8_t value) {
    return SendToUnit(ctx, CommandCode::WriteByte, cell.low(), cell.high(), offset, value).ok;
}

bool WriteCellWord(AppContext& ctx, CellNumber cell, uint8_t offset, uint8_t low, uint8_t high) {
    const bool ok = SendToUnit(ctx, CommandCode::WriteWord, cell.low(), cell.high(), offset, low, high).ok;
    WaitTicks(ctx, 1);
    return ok;
}

bool SendStoreSettings(AppContext& ctx, uint8_t byte) {
    return SendToUnit(ctx, CommandCode::StoreSettings, byte).ok;
}

bool SendCalibrate(AppContext& ctx, uint8_t channel, double reference) {
    // Single precision can move a value onto a rounding boundary: 101.4999999 becomes 101.5,
    // stored as 32870 instead of 32869.
    const auto v = EncodeSigned16(static_cast<double>(static_cast<float>(reference)));
    return SendToUnit(ctx, CommandCode::CalibrateChannel, channel, v[0], v[1]).ok;
}

bool SendCalibratePoint1(AppContext& ctx, uint8_t channel, double value) {
    const auto v = EncodeSigned16(value);
    return SendToUnit(ctx, CommandCode::CalibratePoint1, channel, v[0], v[1]).ok;
}

bool SendCalibratePoint2(AppContext& ctx, uint8_t channel, double value) {
    const auto v = EncodeSigned16(value);
    return SendToUnit(ctx, CommandCode::CalibratePoint2, channel, v[0], v[1]).ok;
}

bool SendZero(AppContext& ctx, uint8_t channel, double value, uint8_t flag) {
    // No offset is added here, unlike in the calibrate commands: the caller passes the stored
    // form, where 32768 (bytes 0, 128) means zero.
    return SendToUnit(ctx, CommandCode::ZeroChannel, channel, GetByte0(value), GetByte1(value), flag).ok;
}

bool SendRemoveZero(AppContext& ctx, uint8_t channel) {
    return SendToUnit(ctx, CommandCode::RemoveZero, channel).ok;
}

Answer ReadChannelSignal(AppContext& ctx, uint8_t channel) {
    // The five zeros are unused data bytes, written out to reach the quiet argument.
    const Answer a = SendToUnit(ctx, CommandCode::ReadSignal, channel, 0, 0, 0, 0, 0, LiveReadsQuiet(ctx));
    CopyCellData(ctx.get<LinkState>());
    return a;
}

Answer ReadChannelValue(AppContext& ctx, uint8_t channel) {
    const Answer a = SendToUnit(ctx, CommandCode::ReadValue, channel, 0, 0, 0, 0, 0, LiveReadsQuiet(ctx));
    CopyCellData(ctx.get<LinkState>());
    return a;
}

Answer ReadResultValue(AppContext& ctx, uint8_t code) {
    return SendToUnit(ctx, CommandCode::ReadResult, code, 0, 0, 0, 0, 0, LiveReadsQuiet(ctx));
}

// The 256 bytes span 64 cells, so adjoining blocks start 64 cell numbers apart.
Answer ReadMemoryBlock(AppContext& ctx, CellNumber cell) {
    return SendToUnit(ctx, CommandCode::ReadBlock256, cell.low(), cell.high());
}

bool NotifyDisplayModule(AppContext& ctx) {
    return SendDisplayModuleCommand(ctx, 0).ok;
}

Answer SendDisplayModuleCommand(AppContext& ctx, uint8_t subCommand, const FrameData& data,
                                const FrameOptions& options) {
    return SendFrame(ctx, subCommand, CommandCode::DisplayModuleCommand, data, options);
}

Answer SendOutputModuleFrame(AppContext& ctx, OutputModuleCommand command, uint8_t b1, uint8_t b2, uint8_t b3,
                             uint8_t b4) {
    const bool tunnel = ctx.get<LinkState>().TunnelMode;
    // FrameData holds six bytes, but a frame length of 5 ends the frame after b4, so the three
    // zeros are not sent.
    return SendFrame(ctx, b1, static_cast<uint8_t>(command), FrameData{b2, b3, b4, 0, 0, 0},
                     {.quiet = true, .answerLength = 5, .frameLength = 5, .tunnel = tunnel});
}

} // namespace tervo
