// The answer check of SendModbusFrame fed any answer: an exchange that reports success holds an answer
// of the expected length whose function code and CRC are right.
//
// Input: flags, function, answer-length choice, then the answer bytes. A flag puts a correct CRC on
// the answer, so the checks behind the CRC are reached too.
#include "LineHarness.h"

#include "link/Modbus.h"

using namespace tervo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LineHarness& line = fuzz::Line();
    fuzz::ByteReader in(data, size);
    const uint8_t flags = in.next();
    const uint8_t function = in.next();
    const uint8_t lengthChoice = in.next();
    QByteArray answer = in.rest().left(1100);
    if ((flags & 1) && answer.size() >= 2) {
        const uint16_t crc = ModbusCrcExceptLastTwo(answer);
        answer[answer.size() - 2] = static_cast<char>(crc & 0xFF);
        answer[answer.size() - 1] = static_cast<char>(crc >> 8);
    }
    const int attempts = (flags >> 1) & 3;
    const bool withCrc = !(flags & 8);
    AppContext& ctx = line.ctx;
    LinkState& ls = ctx.get<LinkState>();
    ls.TcpMode = false;
    ls.FrameLogOn = flags & 16;

    int answerLength = static_cast<int>(answer.size());
    if (lengthChoice >= 240)
        answerLength += static_cast<int>(lengthChoice % 8) - 4;
    const int expected = std::max(answerLength, 1);

    line.prepare(answer, 8);
    SendModbusFrame(ctx, 1, function, {0x0B, 0xB8, 0, 1},
                    {.attempts = attempts, .answerLength = answerLength, .timeoutTicks = 1, .crc = withCrc});

    FUZZ_CHECK(!ls.ExchangeBusy);
    if (!ls.LinkFailed) {
        const QByteArray& a = ls.AnswerBytes;
        FUZZ_CHECK(a.size() == expected && a.size() >= 4);
        FUZZ_CHECK(static_cast<uint8_t>(a.at(1)) == function);
        const uint16_t crc =
            static_cast<uint8_t>(a.at(a.size() - 2)) | (static_cast<uint8_t>(a.at(a.size() - 1)) << 8);
        FUZZ_CHECK(ModbusCrcExceptLastTwo(a) == crc);
    }
    line.settle();
    return 0;
}
