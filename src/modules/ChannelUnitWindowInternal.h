#pragma once

// What several source files of the channel-unit window share: O2 range options, APress type, text keys.

#include <QString>

namespace tervo {

namespace {

constexpr int O2RangeOptions = 5;
constexpr int ApressType = 19;

inline QString ChannelUnitWindowKey(const char* key) {
    return QString::fromLatin1(key);
}

} // namespace

} // namespace tervo
