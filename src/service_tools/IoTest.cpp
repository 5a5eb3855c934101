/*
 * Decodes a status answer into line and valve states and works out what a test shows and writes.
 */
#include "service_tools/IoTest.h"

#include "link/LinkFacts.h"
#include "link/UnitRoute.h"

namespace tervo {

IoState IoStateOfAnswer(const Answer& answer) {
    IoState s;
    for (int k = 0; k < 8; ++k) {
        s.lines[static_cast<std::size_t>(k)] = (answer[7] >> k) & 1;
        s.valves[static_cast<std::size_t>(k)] = (answer[4] >> k) & 1;
    }
    return s;
}

bool LineLedOn(int line, bool bit) {
    return line == IoLineCount - 1 ? !bit : bit;
}

uint8_t LineTestValue(int line, bool lineOn) {
    if (lineOn)
        return 8;
    return static_cast<uint8_t>(8 + (line == 0 ? 64 : 128));
}

UnitFrameAddress IoStatusAddress(AppContext& ctx) {
    return CentralUnitAddress(ctx);
}

} // namespace tervo
