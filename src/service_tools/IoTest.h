#pragma once

// The rules of the input/output test: the port lines and the blow-back valve from the status answer,
// how a line is shown, what a test writes, and the countdown of a test.

#include "link/Answer.h"
#include "link/UnitFrameAddress.h"

#include <array>
#include <cstdint>

namespace tervo {

class AppContext;

inline constexpr int IoLineCount = 8;
inline constexpr int IoTestTicks = 8; // a test runs for eight ticks of one second
inline constexpr int BlowBackBit = 1;

// A line test writes byte 3 of cell 15; the valve test writes byte 0 of cell 33.
inline constexpr int LineTestCell = 15;
inline constexpr int LineTestOffset = 3;
inline constexpr int BlowBackCell = 33;
inline constexpr int BlowBackOffset = 0;
inline constexpr uint8_t BlowBackTestValue = 136;

struct IoState {
    std::array<bool, IoLineCount> lines{}; // bit k of answer byte 7
    std::array<bool, 8> valves{};          // bit k of answer byte 4
};
IoState IoStateOfAnswer(const Answer& answer);

// Lines 0 to 6 show "on" while their bit is set; line 7 shows "on" while its bit is clear.
bool LineLedOn(int line, bool bit);

// The value a test of line 0 or 1 writes: bit 3 alone switches a line that is on off; bit 3 with
// bit 6 (line 0) or bit 7 (line 1) switches a line that is off on.
uint8_t LineTestValue(int line, bool lineOn);

// The status frame goes to slot 0 of the device under test: the device of the unit the running code
// talks to (on a network its device number, not 0).
UnitFrameAddress IoStatusAddress(AppContext& ctx);

} // namespace tervo
