#pragma once

#include "core/Unit.h"
#include "link/Answer.h"
#include "link/UnitFrameAddress.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <array>
#include <cstdint>

namespace tervo {

class AppContext;
class Transport;
struct ExchangeTimings;
struct LinkState;

// Bytes 2 to 7 of a frame, in the order they travel; a shorter list leaves the rest 0.
using FrameData = std::array<uint8_t, 6>;

// How SendFrame sends its frame and waits for the answer. Every member has the value most callers
// want, so a call names only what differs:
//   SendFrame(ctx, address, CommandCode::ReadCell, {cellLow, cellHigh, memoryType}, {.attempts = 1});
struct FrameOptions {
    bool quiet = true;    // suppresses the wrong-answer box of tunnelled exchanges
    int attempts = 0;     // sends at most; 0 means 2; over TCP there is always one
    int answerLength = 0; // bytes expected; below 1 means 8, or 256 for command 12
    int frameLength = 8;  // 5 to 8 bytes on the wire
    bool tunnel = false;  // wrap the frame for the display/communication module
};

// Sends one command frame of the units' own protocol and waits for its answer: the only way to a
// unit in that protocol. The frame [command, address, data...] goes to the serial port, or over TCP
// while TcpMode is set.
//
// Results: the answer (its bytes and whether the exchange succeeded, which the link's failed flag takes
// too), AnswerBytes (every byte of the last answer), AnswerOverrun. A call made while another exchange
// waits fails at once and leaves the running exchange's outcome and the link's state alone.
//
// A window sends to its own unit (UnitAddress) or its device's central unit (CentralUnitAddress); the
// frames that carry something else in the address byte go through the link's own senders (the display
// module's sub-commands, the analogue-output module's frames: link/Commands.h).
Answer SendFrame(AppContext& ctx, UnitFrameAddress address, uint8_t command, const FrameData& data,
                 const FrameOptions& options = {});
#ifdef TERVO_LINK_INSIDE
// The same to any address byte: the link's own sequences (the scan names the units it probes), the
// main window and the tests. Outside them a frame's address is only ever a UnitFrameAddress.
Answer SendFrame(AppContext& ctx, uint8_t address, uint8_t command, const FrameData& data,
                 const FrameOptions& options = {});
#endif

// Whether the link is marked failed now (no valid answer at its last exchange; cleared by the next good
// one or a new connection): the state the main window shows and a window's choice to start its
// readings at all. The outcome of a step is the value its exchange returned, never this.
bool LinkMarkedFailed(AppContext& ctx);
// The same as a window asks it, for its own unit: the analyser the window read has gone, the unit did
// not answer its last exchange (whoever made it), or the link as a whole is down; a lost answer of
// another unit does not count. For the program's context, the link's mark.
bool UnitLinkFailed(AppContext& ctx);
// Whether the unit counts as failed now: its last exchange went unanswered, or the link as a whole is
// down (no connection yet, a connect that found nothing, the line lost). Another unit's lost answer and
// the program's own refusal of a write do not count. What the main window's menus go by, for the unit
// the user chose.
bool UnitMarkedFailed(AppContext& ctx, const Unit& unit);
// Tells the user why the window's unit is not reached (UnitLinkFailed): the analyser it read is gone or
// another, else the link is down (TxtMDIG_049). For a window that refuses an action on it.
void TellUnitLinkFailed(AppContext& ctx);

// The answer the last exchange left in the link state, by the slot rule of the current slot.
Answer LastAnswer(const LinkState& ls);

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
// deadline passes or the transport breaks; at once when the timings' AnswerComing says no answer
// comes, and once all of an answer it says is shorter is in. Sleeps in between: it wakes on each
// arrival only. Returns the number of bytes waiting.
qint64 WaitForInput(Transport& transport, qint64 want, const QDeadlineTimer& deadline,
                    const ExchangeTimings& timings);

// A unit whose answers keep coming after the waits for them ran out reads and writes nothing while it
// does (each late answer is dropped by the send after it, and its exchange failed): the status bar says
// so ("TxtLink_LateAnswers"), once for each such run. Both protocols call it right after a send.
void TellLateUnit(AppContext& ctx, Transport& line);

// Reports a break of the serial link that an exchange of the own protocol ran into, if there is one:
// the critical box "TxtMsg_PortError" with the error number and description, a beep, the exchange released,
// the link down; the connection is made anew once no window's operation runs any more (OweReconnect),
// and the exchange fails. When the port itself has gone (an adapter pulled out) the one box
// "TxtPort_Lost" says so and names F8 instead, and no connection is tried. True when there was one.
bool ReportPortFault(AppContext& ctx, ExchangeScope& scope);

} // namespace tervo
