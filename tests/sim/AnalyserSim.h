#pragma once

#include "SimModel.h"

#include <QByteArray>
#include <QString>

#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QJsonObject;

namespace tervo::sim {

class UnitScenario;

// Faults the simulated line can inject into its answers on demand.
enum class FaultKind {
    Silence,     // the unit carries the frame out; its answer is lost
    LostRequest, // the frame never reaches the unit: nothing is carried out, no answer
    WrongEcho,   // the byte at byteIndex of the answer is changed (byte 0: another command code)
    Surplus,     // `count` extra bytes (0x00) follow the answer
    Noise,       // `count` bytes (0x00) come before the answer
    Late,        // the answer comes delayMs late
    Split,       // the first `count` bytes now, the rest delayMs later
    BadCrc,      // the last byte of the answer is changed
    Unplug,      // the line goes away instead of answering (the adapter is pulled out)
    PowerCycle,  // the frame's unit (device; any device: all) loses power after carrying the frame out
                 // and gives no answer: what it was not told to store is gone
};

struct Fault {
    FaultKind kind = FaultKind::Silence;
    int frames = 1;    // how many matching frames it applies to; a standing fault: below 0 every one
    int command = -1;  // only frames with this first byte; -1 any frame
    int byteIndex = 0; // WrongEcho
    int count = 1;     // Surplus, Noise, Split
    int delayMs = 0;   // Late, Split; or UntilReleased, PastTheAttempt
    int device = -1;   // only frames of the own protocol whose address byte names this device; -1 any
    int slot = -1;     // and this slot; -1 any
    int after = 0;     // a standing fault: how many matching frames are answered normally first
    int cell = -1;     // only frames of the own protocol whose bytes 2 and 3 name this cell (low byte first)
};

// Delays so long that the answer comes only when the test releases it (releaseHeldAnswers). With
// UntilReleased the exchange is told an answer is under way and waits for it; with PastTheAttempt it is
// told none is coming, so the attempt ends at once and the answer arrives after it, however busy the
// machine is.
inline constexpr int UntilReleased = 24 * 3600 * 1000;
inline constexpr int PastTheAttempt = UntilReleased + 1;

enum class Channel { Serial, Tcp };

// A frame as the simulated line received it.
struct RecordedFrame {
    QByteArray bytes;
    QString settings; // the serial settings in force ("115200,N,8,1"), "tcp" over TCP
    Channel channel = Channel::Serial;
    std::chrono::steady_clock::time_point at;
};

// The simulated analysers on a line, answering from their own thread: over the master side of a
// pseudo-terminal (the program opens the slave path as its serial port) and over TCP on 127.0.0.1.
// Frames of 8 bytes are taken as they complete; a shorter block ended by a pause of a few
// milliseconds is a 5-to-7-byte frame. On the serial line the settings the program set on the port
// decide who hears: the MODBUS sensor at its MODBUS settings, the units at their own settings.
class AnalyserSim {
public:
    AnalyserSim();
    ~AnalyserSim();
    AnalyserSim(const AnalyserSim&) = delete;
    AnalyserSim& operator=(const AnalyserSim&) = delete;

    // Creates the pseudo-terminal and returns the program's port name: a link of its own to the
    // slave side, which goes when the line is pulled (as a /dev/serial/by-id link does), so that
    // the program never reaches a pseudo-terminal that another process got the number of meanwhile.
    QString openPty();
    // Listens on 127.0.0.1 at the port (0: one the system chooses) and returns the port.
    quint16 listenTcp(quint16 port = 0);

    // Runs f on the model under the simulator's lock (set up a scenario, read what a unit holds).
    void configure(const std::function<void(SimModel&)>& f);
    template <class F> auto inspect(F f) {
        std::lock_guard lock(mutex_);
        return f(model_);
    }
    // Shorthands for the cells, byte-addressed memories and live channels of a unit.
    void setCell(int device, int slot, int cell, Cell bytes, int memoryType = 0);
    Cell cell(int device, int slot, int cell, int memoryType = 0);
    // A cell as the unit will hold it after a power cycle.
    Cell storedCell(int device, int slot, int cell, int memoryType = 0);
    // Switches the units of the device (-1: every device) off and on (SimModel::powerCycle).
    void powerCycle(int device = -1);
    void setBytes(int device, int slot, int memoryType, int address, const QByteArray& bytes);
    void setChannel(int device, int slot, int channel, const SimChannel& figures);

    // Queued faults: each applies to the next fault.frames frames that match it, then the next one
    // in the queue takes over.
    void injectFault(const Fault& fault);
    // A standing fault applies, beside the others, to every matching frame after the first
    // fault.after ones, to fault.frames of them (below 0: to all): a silent or garbling unit, a unit
    // that disappears after some frames.
    void addStandingFault(const Fault& fault);
    // The unit stops answering: it carries out every frame from now on and each answer is lost, until
    // clearFaults.
    void stopAnswering() { addStandingFault({.kind = FaultKind::Silence, .frames = -1}); }
    // Unsolicited bytes on the line (serial and TCP, or only `only`) every intervalMs, whether asked
    // or not, `times` times (0: until stopped); empty bytes or an interval below 1 stop them.
    void setChatter(const QByteArray& bytes, int intervalMs, std::optional<Channel> only = std::nullopt,
                    int times = 0);
    // How many chatter bytes have been written to the program's side of the lines so far.
    qint64 chatterBytesSent();
    // Ends every fault: queued, standing and the chatter.
    void clearFaults();
    // Sends now what faults hold back (late answers, the rest of split ones); returns how many bytes.
    qint64 releaseHeldAnswers();
    // Sends the answer held back longest (the first of them) now, from the caller's thread: it is on
    // the line when this returns. Returns its bytes; 0 when none is held.
    qint64 sendOldestHeldAnswer();

    // Sets up the line from a scenario (see README.md beside this file): units, their memories,
    // live channels and status, a MODBUS sensor, and faults. Throws ScenarioError with the reason
    // when the scenario is not valid; nothing is changed then. The returned units reach the unit
    // parts (identities, clock, sub-bus) that the scenario set up. One scenario per simulator: the
    // unit models of a later one replace those of an earlier one.
    UnitScenario loadScenario(const QJsonObject& scenario);
    UnitScenario loadScenario(const QString& path);

    std::vector<RecordedFrame> frames();
    // Only the bytes of the frames received so far, from the frame numbered `from` on (the first is 0).
    std::vector<QByteArray> frameBytes(size_t from = 0);
    // How many frames have been received so far: a mark for frameBytes(from), without copying them.
    size_t frameCount();
    void clearFrames();
    // Waits up to ms for at least n recorded frames; true when they are there.
    bool waitForFrames(size_t n, int ms);
    // Waits up to ms until the bytes the program has sent on the channel (bytesSent, its own count)
    // have all arrived and been taken as frames; then the number of bytes the answer to the last of
    // them brings: 0 when it gets no answer, neither now nor later (answers held back for earlier
    // frames do not count), and the answer's length when all of it has been sent. Nothing when part of
    // the answer is held back, the line chatters, the line was pulled or the bytes did not arrive in time.
    std::optional<qint64> answerComing(Channel channel, qint64 bytesSent, int ms);

    // The serial settings that the program has set on the port now, as "115200,N,8,1".
    QString lineSettings();
    // Pulls the line away now: the pseudo-terminal's master side and the TCP client are closed.
    void unplug();

private:
    struct Pending {
        Channel channel;
        QByteArray bytes;
        std::chrono::steady_clock::time_point due;
    };
    struct Framer {
        QByteArray buffer;
        std::chrono::steady_clock::time_point lastByte;
        qint64 received = 0;   // every byte that came in
        bool answered = false; // the last frame got (or will get) an answer
        qint64 sentSinceRequest = 0; // bytes written to the program since the last frame's first byte came
        qint64 answerLength = -1;    // the bytes it then has to take: -1 when some of the answer is held back
    };
    struct StandingFault {
        Fault fault;
        int seen = 0; // matching frames so far
    };

    void ensureThread();
    void wake();
    void run();
    void onBytes(Channel channel, const QByteArray& bytes);
    void onFrame(Channel channel, const QByteArray& frame);
    void applyFault(const Fault& fault, Channel channel, std::optional<QByteArray>& answer);
    void flushGap(Channel channel, std::chrono::steady_clock::time_point now);
    // Writes to the program's side of the line; returns how many bytes went.
    qint64 sendNow(Channel channel, const QByteArray& bytes);
    void closeLine();
    QString readLineSettings();

    std::mutex mutex_;
    std::condition_variable framesChanged_;
    // The simulator's thread took bytes or frames: it wakes the waiters once it has let go of the lock.
    bool framesChangedDue_ = false;
    SimModel model_;
    std::deque<Fault> faults_;
    std::vector<StandingFault> standingFaults_;
    QByteArray chatterBytes_;
    std::chrono::milliseconds chatterInterval_{0};
    std::chrono::steady_clock::time_point nextChatter_;
    std::optional<Channel> chatterOnly_;
    int chatterLeft_ = 0; // times still to send; 0: no limit
    qint64 chatterSent_ = 0;
    std::vector<RecordedFrame> frames_;
    std::vector<Pending> pending_;
    Framer serialFramer_;
    Framer tcpFramer_;

    // The last settings read off the line and their text: every frame is recorded with the settings it
    // came with, and the text is made again only when the program has changed them.
    struct ReadSettings {
        speed_t speed = 0;
        tcflag_t cflag = 0;
        QString text;
    };
    std::optional<ReadSettings> lastRead_;

    int masterFd_ = -1;
    int slaveFd_ = -1; // kept open for the whole run: the line survives the program closing its port
    QString slavePath_;
    std::string linkDir_; // a temporary folder holding the link slavePath_
    void removeLink();
    int listenFd_ = -1;
    int clientFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    bool stop_ = false;
    bool unplugRequested_ = false;
    bool lineClosed_ = false;
    std::thread thread_;
};

} // namespace tervo::sim
