#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace tervo {

class Transport;

// How long an exchange waits for its answer, in milliseconds, counted from the send. All the waits of
// the link are taken from here. Reached through the context (ctx.get<ExchangeTimings>()), so a test
// can shorten them.
struct ExchangeTimings {
    int SerialAttemptMs = 100; // one serial attempt of an ordinary answer
    int TunnelMs = 1000;       // one attempt of a frame tunnelled through the display/communication module
    int LongAnswerMs = 600;    // one attempt of an answer longer than 1024 bytes
    int TcpMs = 2500;          // the one attempt over TCP
    int ModbusTickMs = 100;    // a MODBUS time-out is given in ticks of this length

    // Empty in the program. A test whose simulated line knows at once what a frame's answer will be
    // sets it: asked right after each send with the line and the number of bytes sent on it so far, it
    // gives the number of bytes the whole answer brings (0: no answer at all), or nothing where it
    // cannot tell. No answer ends the attempt's wait as a time-out would; an answer shorter than the
    // exchange wants ends it once those bytes are in, as a time-out would but with nothing left owed to
    // the line. So a test can give the attempts long times (an answer under way is never missed) while
    // a silent unit, or one whose answer is cut short, costs none.
    std::function<std::optional<qint64>(const Transport& line, qint64 bytesSent)> AnswerComing;
};

} // namespace tervo
