/*
 * Turns typed text into frame bytes and answer bytes back into numbers, low byte first both ways,
 * and trims the log text; no state is kept between calls.
 */
#include "link/DebugFrames.h"

#include "core/Conversions.h"

#include <cmath>

namespace tervo {

namespace {

constexpr int LogLines = 1000;

} // namespace

QString KeepFirstLines(const QString& text, int n) {
    // Starting at -1 makes the first search begin at index 0.
    qsizetype at = -1;
    for (int i = 0; i < n - 1; ++i) {
        at = text.indexOf(QLatin1Char('\n'), at + 1);
        if (at < 0)
            return text;
    }
    return text.left(at + 1);
}

QString PrependLogEntry(const QString& log, const QString& entry) {
    return entry + KeepFirstLines(log, LogLines);
}

std::array<uint8_t, 4> SplitDword(const QString& text) {
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    // Must precede the cast: converting a double outside the uint32_t range is undefined.
    if (!ok || v < 0 || v > 4294967295.0 || v != std::floor(v))
        return {0, 0, 0, 0};
    const auto value = static_cast<uint32_t>(v);
    // 258 (0x102) gives {2, 1, 0, 0}.
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
            static_cast<uint8_t>((value >> 16) & 0xFF), static_cast<uint8_t>(value >> 24)};
}

FrameByteCheck CheckFrameByte(const QString& text, uint8_t* value) {
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    if (!ok)
        return FrameByteCheck::NotANumber;
    if (v < 0 || v > 255 || v != std::floor(v))
        return FrameByteCheck::OutOfRange;
    // Written only for a valid byte; otherwise the caller's variable keeps its old content.
    if (value != nullptr)
        *value = static_cast<uint8_t>(v);
    return FrameByteCheck::Valid;
}

AnswerNumbers DecodeAnswerNumbers(uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5) {
    AnswerNumbers n;
    // b5 is widened first, since from 128 up its shift would reach int's sign bit.
    n.dword = b2 | (b3 << 8) | (b4 << 16) | (static_cast<uint32_t>(b5) << 24);
    const int32_t raw24 = b2 | (b3 << 8) | (b4 << 16);
    // Bytes FE FF FF read 16777214, less 16777216 gives -2.
    n.int24 = raw24 >= 0x800000 ? raw24 - 0x1000000 : raw24;
    const int32_t raw16 = b2 | (b3 << 8);
    n.int16 = static_cast<int16_t>(raw16 >= 0x8000 ? raw16 - 0x10000 : raw16);
    return n;
}

} // namespace tervo
