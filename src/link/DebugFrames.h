#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace tervo {

// Text and number handling of the frame monitor and the manual frame sender.

// The text up to and including its (n - 1)-th line feed, or the whole text when it has fewer (n of at
// least 2).
QString KeepFirstLines(const QString& text, int n);
// The monitor's log with a new entry on top: the log is cut to its first 999 lines first, so it
// never grows beyond 1000 lines.
QString PrependLogEntry(const QString& log, const QString& entry);

// Bytes 2 to 5 of a frame from the "CPA dword" box: the low to the high byte of a whole number from 0
// to 4294967295; all four 0 for any other text.
std::array<uint8_t, 4> SplitDword(const QString& text);

// How a frame-byte box reads.
enum class FrameByteCheck { Valid, NotANumber, OutOfRange };
// A box must hold a number (the user's locale), and that a whole number from 0 to 255.
FrameByteCheck CheckFrameByte(const QString& text, uint8_t* value = nullptr);

// The numbers an answer's bytes 2 to 5 stand for.
struct AnswerNumbers {
    uint32_t dword = 0; // bytes 2 to 5, unsigned
    int32_t int24 = 0;  // bytes 2 to 4, two's complement
    int16_t int16 = 0;  // bytes 2 and 3, two's complement
};
AnswerNumbers DecodeAnswerNumbers(uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5);

} // namespace tervo
