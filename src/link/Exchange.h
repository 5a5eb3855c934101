#pragma once

#include <QByteArray>
#include <QDeadlineTimer>

#include <cstdint>

namespace tervo {

class AppContext;
class Transport;
struct ExchangeTimings;
struct LinkState;

// Sends one command frame of the units' own protocol and waits for its answer: the only way to a
// unit in that protocol. The frame goes to the serial port, or over TCP while TcpMode is set.
//
//  address, command, byte2 ... byte7: the frame [command, address, byte2, ..., byte7].
//  quiet: suppresses the wrong-answer box of tunnelled exchanges.
//  attempts: sends at most (0 means 2); over TCP there is always one.
//  answerLength: bytes expected; below 1 means 8, or 256 for command 12.
//  frameLength: 5 to 8 bytes on the wire.
//  tunnel: wrap the frame for the display/communication module.
//
// Results: LinkFailed, AnswerBuffer (answers of up to 8 bytes), AnswerBytes (every byte of the last
// answer), AnswerOverrun. A call made while another exchange runs only sets LinkFailed.
void SendFrame(AppContext& ctx, uint8_t address, uint8_t command, uint8_t byte2 = 0, uint8_t byte3 = 0,
               uint8_t byte4 = 0, uint8_t byte5 = 0, uint8_t byte6 = 0, uint8_t byte7 = 0, bool quiet = true,
               int attempts = 0, int answerLength = 0, int frameLength = 8, bool tunnel = false);

// Sends the bytes over the TCP socket as one block, when it is connected (else nothing is sent);
// clears TcpDataArrived. Used by SendFrame only.
void SendTcpFrame(AppContext& ctx, const QByteArray& bytes);

// ---- Shared by the exchanges of both protocols ----

// Marks an exchange as running (ExchangeBusy) for its lifetime; on every way out the flag and
// TcpSending are cleared again.
class ExchangeScope {
public:
    explicit ExchangeScope(LinkState& ls);
    ~ExchangeScope() { release(); }
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;
    void release();

private:
    LinkState& ls_;
    bool held_ = true;
};

// Waits, keeping the events flowing, until at least `want` bytes wait in the transport's input, the
// deadline passes or the transport breaks; at once when the timings' NoAnswerComing says so. Sleeps
// in between: it wakes on each arrival only. Returns the number of bytes waiting.
qint64 WaitForInput(Transport& transport, qint64 want, const QDeadlineTimer& deadline,
                    const ExchangeTimings& timings);

// Reports a break of the serial link that an exchange of the own protocol ran into, if there is one:
// the critical box "TxtMsg_066" with the error number and description, a beep, the exchange released,
// the connection made anew; LinkFailed stays set. True when there was one.
bool ReportPortFault(AppContext& ctx, ExchangeScope& scope);

} // namespace tervo
