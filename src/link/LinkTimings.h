#pragma once

namespace tervo {

// How long an exchange waits for its answer, in milliseconds, counted from the send. All the waits of
// the link are taken from here. Reached through the context (ctx.get<ExchangeTimings>()), so a test
// can shorten them.
struct ExchangeTimings {
    int SerialAttemptMs = 100; // one serial attempt of an ordinary answer
    int TunnelMs = 1000;       // one attempt of a frame tunnelled through the display/communication module
    int LongAnswerMs = 600;    // one attempt of an answer longer than 1024 bytes
    int TcpMs = 2500;          // the one attempt over TCP
    int ModbusTickMs = 100;    // a MODBUS time-out is given in ticks of this length
};

} // namespace tervo
