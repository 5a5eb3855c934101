#pragma once

// A line to a unit inside the fuzzing process with no port under it: the exchanges (SendFrame,
// SendModbusFrame) go over it in place of the serial port, and each frame is answered in the same
// call that sends it, from whatever the input makes the unit hold. Everything from the frame the
// program builds to the decoders that read the answer is the program's own code; only the port
// (QSerialPort on a pseudo-terminal) and the event-loop wait for the answer's bytes are left out. The
// real port is fuzzed by fuzz_exchange and fuzz_modbus.
#include "FuzzSupport.h"

#include "core/AppContext.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "link/FrameLog.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/LinkTimings.h"
#include "link/Transport.h"

#include <functional>
#include <optional>

namespace tervo::fuzz {

// Answers each frame sent with answerer(frame), at once; an empty answer is a silent unit.
class InProcessLine : public Transport {
public:
    std::function<QByteArray(const QByteArray& frame)> answerer;

    bool isOpen() const override { return true; }
    qint64 inputCount() const override { return input_.size(); }
    QByteArray takeInput() override {
        QByteArray bytes;
        bytes.swap(input_);
        return bytes;
    }
    void dropInput() override { input_.clear(); }
    bool send(const QByteArray& bytes) override {
        countSent(bytes.size());
        if (answerer)
            input_.append(answerer(bytes));
        return true;
    }

private:
    QByteArray input_;
};

// The context of a run with the in-process line in place of its serial port.
class InProcessHarness {
public:
    InProcessHarness() {
        App();
        ctx.ui().setScripted(true);
        LinkPorts& ports = Ports(ctx);
        ports.LineInPlaceOfPort = &line;
        ctx.get<LinkState>().ComPortName = QStringLiteral("in-process");
        // Whatever the unit answers is there as soon as the frame is sent, so no wait can bring more:
        // the whole answer is what waits in the input, and one that is short or missing ends its
        // attempt at once, as a time-out would.
        ExchangeTimings& timings = ctx.get<ExchangeTimings>();
        timings.AnswerComing = [this](const Transport& t, qint64) {
            return &t == &line ? std::optional<qint64>(t.inputCount()) : std::nullopt;
        };
        // Settle times between frames (delay-timer ticks) as short as the timer allows.
        ctx.get<WaitTimings>().TickMs = 1;
    }

    // Before each input: no answer and no message of the last one stays.
    void prepare() {
        line.answerer = nullptr;
        line.dropInput();
        ctx.ui().clearShown();
        ctx.get<FrameLog>().clear();
    }

    AppContext ctx;
    InProcessLine line;
};

// One harness for the whole run (created on first use, never destroyed: the run ends by exit()).
inline InProcessHarness& InProcess() {
    static InProcessHarness* harness = new InProcessHarness;
    return *harness;
}

} // namespace tervo::fuzz
