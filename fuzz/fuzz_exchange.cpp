// The answer handling of SendFrame, serial or TCP, plain or tunnelled, fed any answer: the exchange
// always ends released, and an exchange that reports success holds an answer that passed its tests.
//
// Input: flags, command, frame length, answer-length choice, then the answer bytes.
#include "LineHarness.h"

#include "core/CoreState.h"
#include "link/Exchange.h"
#include "link/ProtocolChoices.h"

using namespace tervo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LineHarness& line = fuzz::Line();
    fuzz::ByteReader in(data, size);
    const uint8_t flags = in.next();
    const uint8_t command = in.next();
    const int frameLength = 5 + in.next() % 4;
    const uint8_t lengthChoice = in.next();
    const QByteArray answer = in.rest().left(1100);

    const bool tcp = flags & 1;
    const bool tunnel = flags & 2;
    const bool quiet = flags & 4;
    const int attempts = (flags >> 3) & 3;
    AppContext& ctx = line.ctx;
    ctx.get<CoreState>().ServiceMode = flags & 32;
    LinkState& ls = ctx.get<LinkState>();
    ls.TcpMode = tcp;
    ls.FrameLogOn = flags & 64;

    // Mostly the answer's own length, so that the wait ends on the answer and not on the time-out;
    // else the default (0) or the answer's length off by a little either way.
    int answerLength = static_cast<int>(answer.size());
    if (lengthChoice >= 240)
        answerLength += static_cast<int>(lengthChoice % 8) - 4;
    else if (lengthChoice >= 224)
        answerLength = 0;
    if (answerLength < 0)
        answerLength = 0;
    const int expected = answerLength < 1 ? (command == 12 ? 256 : 8) : answerLength;

    line.prepare(answer, tunnel ? protocol::TunnelFrameLength : frameLength);
    const Answer got = SendFrame(ctx, 0x00, command, {1, 2, 3, 4, 5, 6},
                                 {.quiet = quiet,
                                  .attempts = attempts,
                                  .answerLength = answerLength,
                                  .frameLength = frameLength,
                                  .tunnel = tunnel});

    FUZZ_CHECK(!ls.ExchangeBusy);
    FUZZ_CHECK(!ls.TcpSending);
    if (got.ok) {
        if (tunnel) {
            FUZZ_CHECK(got[0] == command);
            FUZZ_CHECK(got.all.size() == protocol::TunnelInnerLength);
        } else if (tcp) {
            FUZZ_CHECK(got.all.size() >= expected);
        } else {
            FUZZ_CHECK(got.all.size() == expected);
            if (expected <= 8)
                FUZZ_CHECK(got[0] == command);
        }
    }
    line.settle();
    return 0;
}
