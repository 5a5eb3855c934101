/*
 * Plays the far end of a serial line and of a TCP connection. One thread polls the
 * pseudo-terminal, the sockets and a wake pipe; incoming bytes pass through onBytes or flushGap to
 * onFrame, which asks the model for an answer, lets the matching faults alter it and sends it with
 * sendNow or leaves it in pending_. The public methods run on the caller's thread and share the
 * model, faults, buffers and recorded frames with that thread under mutex_. A call that brings a
 * deadline forward or changes a descriptor also writes to the wake pipe, so that poll starts again
 * with the new state. The thread starts with openPty or listenTcp, one of which has to come before
 * anything that waits for it.
 */
#include "AnalyserSim.h"

#include <QDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace tervo::sim {

namespace {

using Clock = std::chrono::steady_clock;
// A block shorter than a full frame counts as complete after this pause.
constexpr auto FrameGap = std::chrono::milliseconds(5);

// Takes the descriptor by reference and leaves -1 in it, so a second call does nothing and the
// checks for >= 0 elsewhere see it as absent.
void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The termios speed codes need not equal the rates, hence the table. A code outside it gives 0,
// which then stands as the baud rate in the settings text.
int BaudOf(speed_t s) {
    static const std::pair<speed_t, int> table[] = {
        {B1200, 1200},     {B2400, 2400},     {B4800, 4800},     {B9600, 9600},
        {B19200, 19200},   {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
        {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
    };
    for (const auto& [code, baud] : table)
        if (code == s)
            return baud;
    return 0;
}

} // namespace

AnalyserSim::AnalyserSim() = default;

// The thread has to end before the descriptors close, because it polls and reads them. When no
// line was ever opened, wake does nothing and there is no thread to join.
AnalyserSim::~AnalyserSim() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake();
    if (thread_.joinable())
        thread_.join();
    CloseFd(masterFd_);
    CloseFd(slaveFd_);
    CloseFd(listenFd_);
    CloseFd(clientFd_);
    CloseFd(wakeFds_[0]);
    CloseFd(wakeFds_[1]);
    // The link has to go before its folder: rmdir removes an empty folder only.
    removeLink();
    if (!linkDir_.empty())
        ::rmdir(linkDir_.c_str());
}

void AnalyserSim::removeLink() {
    if (!slavePath_.isEmpty())
        ::unlink(slavePath_.toLocal8Bit().constData());
    slavePath_.clear();
}

// Replaces an earlier pseudo-terminal and its link. If a step throws, whatever was opened up to
// then stays in the members, and the next openPty or the destructor closes it.
QString AnalyserSim::openPty() {
    std::lock_guard lock(mutex_);
    CloseFd(masterFd_);
    CloseFd(slaveFd_);
    removeLink();
    // Non-blocking, because the simulator's thread reads and writes this descriptor with mutex_
    // held: a blocking call would stall every caller too.
    masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (masterFd_ < 0 || ::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0)
        throw std::runtime_error("cannot create a pseudo-terminal");
    char name[128] = {};
    if (::ptsname_r(masterFd_, name, sizeof name) != 0)
        throw std::runtime_error("cannot name the pseudo-terminal");
    // The folder is made once and serves later calls as well. mkdtemp writes the unique name over
    // the X's in place, so it needs a modifiable string.
    if (linkDir_.empty()) {
        std::string dir = QDir::tempPath().toStdString() + "/tervo-sim-XXXXXX";
        if (!::mkdtemp(dir.data()))
            throw std::runtime_error("cannot create a folder for the line's link");
        linkDir_ = dir;
    }
    const std::string slave(name);
    // Keeps what follows the last slash: /dev/pts/7 gives a link named tervo-pts7 in the folder.
    const std::string link = linkDir_ + "/tervo-pts" + slave.substr(slave.rfind('/') + 1);
    if (::symlink(name, link.c_str()) != 0)
        throw std::runtime_error("cannot link the pseudo-terminal's slave side");
    slavePath_ = QString::fromStdString(link);
    // Raw at once, so nothing is echoed or translated before the program sets the port up.
    slaveFd_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveFd_ < 0)
        throw std::runtime_error("cannot open the pseudo-terminal's slave side");
    termios tio{};
    ::tcgetattr(slaveFd_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B115200);
    ::tcsetattr(slaveFd_, TCSANOW, &tio);
    // Part of a frame left from the previous terminal would otherwise become the start of the
    // first frame on this one.
    serialFramer_.buffer.clear();
    // While this flag is set, answerComing gives up at once.
    lineClosed_ = false;
    // The order matters the first time: wake has no pipe to write to until ensureThread has made
    // it. A thread that already runs is woken to take the new descriptor into its poll set.
    ensureThread();
    wake();
    return slavePath_;
}

// Replaces the listening socket; a client that is already connected keeps its connection.
quint16 AnalyserSim::listenTcp(quint16 port) {
    std::lock_guard lock(mutex_);
    CloseFd(listenFd_);
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Lets a fixed port be bound again while connections of an earlier run still linger in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 4) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    // With port 0 the system picks the port during bind, and addr still holds 0 until getsockname
    // fills in the real one.
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    lineClosed_ = false;
    ensureThread();
    wake();
    return ntohs(addr.sin_port);
}

// f runs with mutex_ held and the mutex is not recursive: calling a locking method of the
// simulator from within f would deadlock. No frame is answered until f returns.
void AnalyserSim::configure(const std::function<void(SimModel&)>& f) {
    std::lock_guard lock(mutex_);
    f(model_);
}

void AnalyserSim::setCell(int device, int slot, int cell, Cell bytes, int memoryType) {
    std::lock_guard lock(mutex_);
    model_.setCell(device, slot, cell, bytes, memoryType);
}

Cell AnalyserSim::storedCell(int device, int slot, int cell, int memoryType) {
    std::lock_guard lock(mutex_);
    return model_.storedCell(device, slot, cell, memoryType);
}

void AnalyserSim::powerCycle(int device) {
    std::lock_guard lock(mutex_);
    model_.powerCycle(device);
}

Cell AnalyserSim::cell(int device, int slot, int cell, int memoryType) {
    std::lock_guard lock(mutex_);
    return model_.cell(device, slot, cell, memoryType);
}

void AnalyserSim::setBytes(int device, int slot, int memoryType, int address, const QByteArray& bytes) {
    std::lock_guard lock(mutex_);
    model_.setBytes(device, slot, memoryType, address, bytes);
}

// The channel's figures are replaced as a whole, so a caller who wants to alter one has to pass
// the others along.
void AnalyserSim::setChannel(int device, int slot, int channel, const SimChannel& figures) {
    std::lock_guard lock(mutex_);
    model_.unit(device, slot).channels[channel] = figures;
}

// No wake is needed: onFrame looks at the queue when the next matching frame arrives.
void AnalyserSim::injectFault(const Fault& fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
}

// A running total of what was really written; clearFaults and a new setChatter leave it as it is.
qint64 AnalyserSim::chatterBytesSent() {
    std::lock_guard lock(mutex_);
    return chatterSent_;
}

// The count of seen frames starts at 0 here, so fault.after counts from this call and not from the
// first frame on the line.
void AnalyserSim::addStandingFault(const Fault& fault) {
    std::lock_guard lock(mutex_);
    standingFaults_.push_back({fault});
}

// Replaces the previous chatter entirely. The first bytes go out after one interval: with 20 ms
// and 3 times they are sent after about 20, 40 and 60 ms.
void AnalyserSim::setChatter(const QByteArray& bytes, int intervalMs, std::optional<Channel> only, int times) {
    {
        std::lock_guard lock(mutex_);
        const bool on = !bytes.isEmpty() && intervalMs >= 1;
        chatterBytes_ = on ? bytes : QByteArray();
        chatterOnly_ = only;
        chatterLeft_ = std::max(0, times);
        chatterInterval_ = std::chrono::milliseconds(on ? intervalMs : 0);
        nextChatter_ = Clock::now() + chatterInterval_;
    }
    // The thread may be asleep with no timeout or with a later one, worked out before this chatter
    // existed.
    wake();
}

// Empty chatter bytes are what switches the chatter off in run. Answers already held in pending_
// stay there and still go out when due.
void AnalyserSim::clearFaults() {
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
        standingFaults_.clear();
        chatterBytes_.clear();
    }
    wake();
}

// Makes the held answers due and leaves the sending to the simulator's thread, so the result
// counts the bytes released, which may not be on the line yet.
qint64 AnalyserSim::releaseHeldAnswers() {
    std::unique_lock lock(mutex_);
    qint64 bytes = 0;
    for (Pending& p : pending_) {
        p.due = Clock::now();
        bytes += p.bytes.size();
    }
    lock.unlock();
    wake();
    return bytes;
}

// pending_ is in the order in which answers were held back, whatever their due times. Removal and
// sending happen under one lock, so run cannot send the same answer again.
qint64 AnalyserSim::sendOldestHeldAnswer() {
    std::lock_guard lock(mutex_);
    if (pending_.empty())
        return 0;
    const Pending oldest = pending_.front();
    pending_.erase(pending_.begin());
    return sendNow(oldest.channel, oldest.bytes);
}

std::vector<RecordedFrame> AnalyserSim::frames() {
    std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<QByteArray> AnalyserSim::frameBytes(size_t from) {
    std::lock_guard lock(mutex_);
    std::vector<QByteArray> out;
    // Besides giving an empty result, this keeps the unsigned subtraction below from wrapping
    // round. With 5 frames recorded and from 3, two are returned.
    if (from >= frames_.size())
        return out;
    out.reserve(frames_.size() - from);
    for (size_t i = from; i < frames_.size(); ++i)
        out.push_back(frames_[i].bytes);
    return out;
}

size_t AnalyserSim::frameCount() {
    std::lock_guard lock(mutex_);
    return frames_.size();
}

void AnalyserSim::clearFrames() {
    std::lock_guard lock(mutex_);
    frames_.clear();
}

// Frames recorded before the call count too, back to the last clearFrames; if there are enough, it
// returns without waiting.
bool AnalyserSim::waitForFrames(size_t n, int ms) {
    std::unique_lock lock(mutex_);
    return framesChanged_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return frames_.size() >= n; });
}

// bytesSent is compared with a total that neither a new client nor a new terminal resets, so the
// caller's count has to span them as well. After 13 bytes, say, the first 8 are a frame at once,
// and the wait lasts until the pause has turned the other 5 into one. A pulled line also ends the
// wait early.
std::optional<qint64> AnalyserSim::answerComing(Channel channel, qint64 bytesSent, int ms) {
    std::unique_lock lock(mutex_);
    const Framer& f = channel == Channel::Serial ? serialFramer_ : tcpFramer_;
    const bool taken = framesChanged_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        return lineClosed_ || (f.received >= bytesSent && f.buffer.isEmpty());
    });
    if (!taken || lineClosed_)
        return std::nullopt;
    // This includes a last block too short to be a frame: it was dropped, and nothing will answer
    // it.
    if (!f.answered)
        return 0;
    // Chatter mixes bytes of no answer into the input: the program's count of them tells nothing then.
    const bool chatters = !chatterBytes_.isEmpty() && (!chatterOnly_ || *chatterOnly_ == channel);
    if (chatters || f.answerLength < 0)
        return std::nullopt;
    return f.answerLength;
}

QString AnalyserSim::lineSettings() {
    std::lock_guard lock(mutex_);
    return readLineSettings();
}

// The closing is left to the simulator's thread, so no descriptor disappears while that thread
// polls it. Only run clears the request, so the thread must have been started, or this waits for
// good.
void AnalyserSim::unplug() {
    std::unique_lock lock(mutex_);
    unplugRequested_ = true;
    lock.unlock();
    wake();
    lock.lock();
    framesChanged_.wait(lock, [&] { return !unplugRequested_; });
}

// Called with mutex_ held. The pipe has to exist before run polls it, and the new thread first
// waits for the lock, so it sees the caller's setup complete.
void AnalyserSim::ensureThread() {
    if (thread_.joinable())
        return;
    if (::pipe2(wakeFds_, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create the wake pipe");
    thread_ = std::thread([this] { run(); });
}

// One byte makes poll return. If the pipe is full the write fails, which does no harm: the unread
// bytes already wake the thread.
void AnalyserSim::wake() {
    if (wakeFds_[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const auto n = ::write(wakeFds_[1], &c, 1);
    }
}

// Settings belong to the terminal and not to a descriptor, so what the program sets through its
// own opening of the port can be read from slaveFd_. Needs mutex_ held, as it uses and renews
// lastRead_.
QString AnalyserSim::readLineSettings() {
    termios tio{};
    if (slaveFd_ < 0 || ::tcgetattr(slaveFd_, &tio) != 0)
        return {};
    const speed_t speed = ::cfgetospeed(&tio);
    // Only the bits that show in the text are kept, so a change to another flag does not make the
    // text anew.
    const tcflag_t cflag = tio.c_cflag & (PARENB | PARODD | CSIZE | CSTOPB);
    if (lastRead_ && lastRead_->speed == speed && lastRead_->cflag == cflag)
        return lastRead_->text;
    // PARODD means something only while PARENB is set. PARENB alone with CS7 at 9600 baud gives
    // "9600,E,7,1".
    const char parity = !(cflag & PARENB) ? 'N' : (cflag & PARODD) ? 'O' : 'E';
    int bits = 8;
    switch (cflag & CSIZE) {
    case CS5:
        bits = 5;
        break;
    case CS6:
        bits = 6;
        break;
    case CS7:
        bits = 7;
        break;
    default:
        break;
    }
    const int stop = (cflag & CSTOPB) ? 2 : 1;
    const QString text =
        QStringLiteral("%1,%2,%3,%4").arg(BaudOf(speed)).arg(QChar(parity)).arg(bits).arg(stop);
    lastRead_ = ReadSettings{speed, cflag, text};
    return text;
}

// Each pass builds the poll set and the timeout under the lock, sleeps without it, then takes it
// again to read, answer and send. Callers can change descriptors during the sleep, so results are
// checked against the current ones.
void AnalyserSim::run() {
    char buffer[4096];
    for (;;) {
        std::vector<pollfd> fds;
        int timeoutMs = -1;
        int masterAt = -1, listenAt = -1, clientAt = -1;
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                return;
            // Done before the poll set is built, so closed descriptors do not enter it. The
            // request is cleared after closing, so unplug returns with the line already gone.
            if (unplugRequested_) {
                closeLine();
                unplugRequested_ = false;
                framesChanged_.notify_all();
            }
            fds.push_back({wakeFds_[0], POLLIN, 0});
            if (masterFd_ >= 0) {
                masterAt = static_cast<int>(fds.size());
                fds.push_back({masterFd_, POLLIN, 0});
            }
            if (listenFd_ >= 0) {
                listenAt = static_cast<int>(fds.size());
                fds.push_back({listenFd_, POLLIN, 0});
            }
            if (clientFd_ >= 0) {
                clientAt = static_cast<int>(fds.size());
                fds.push_back({clientFd_, POLLIN, 0});
            }
            // Finds the earliest of the frame pauses, held answers and chatter. If there is none,
            // the timeout stays -1 and poll sleeps until a descriptor has something.
            auto next = Clock::time_point::max();
            for (const Framer* f : {&serialFramer_, &tcpFramer_})
                if (!f->buffer.isEmpty())
                    next = std::min(next, f->lastByte + FrameGap);
            for (const Pending& p : pending_)
                next = std::min(next, p.due);
            if (!chatterBytes_.isEmpty())
                next = std::min(next, nextChatter_);
            if (next != Clock::time_point::max()) {
                // Rounded up: with 4.2 ms left, a timeout of 4 would end too early and the loop
                // would spin with timeout 0 until the deadline. A deadline already past gives 0.
                const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
                timeoutMs = static_cast<int>(std::max<long long>(0, ms));
            }
        }

        ::poll(fds.data(), fds.size(), timeoutMs);

        std::unique_lock lock(mutex_);
        // The pipe is emptied completely, or poll would return at once on every pass.
        if (fds[0].revents & POLLIN)
            while (::read(wakeFds_[0], buffer, sizeof buffer) > 0) {
            }
        // If openPty replaced the terminal during the sleep, this result belongs to the old
        // descriptor and is ignored.
        if (masterAt >= 0 && masterFd_ == fds[masterAt].fd && (fds[masterAt].revents & POLLIN)) {
            const auto n = ::read(masterFd_, buffer, sizeof buffer);
            if (n > 0)
                onBytes(Channel::Serial, QByteArray(buffer, n));
        }
        if (listenAt >= 0 && listenFd_ == fds[listenAt].fd && (fds[listenAt].revents & POLLIN)) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                // One client at a time: a new connection ends the previous one, and its unfinished
                // frame is dropped below.
                CloseFd(clientFd_);
                clientFd_ = fd;
                // Small pieces go out at once instead of being gathered, so the parts of a split
                // answer keep their timing.
                const int one = 1;
                ::setsockopt(clientFd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                tcpFramer_.buffer.clear();
            }
        }
        // A client accepted just above has another descriptor than the polled one, so it is not
        // read until the next pass.
        if (clientAt >= 0 && clientFd_ == fds[clientAt].fd && (fds[clientAt].revents & (POLLIN | POLLHUP))) {
            const auto n = ::recv(clientFd_, buffer, sizeof buffer, 0);
            // A result of 0 means that the client closed the connection. EAGAIN means that nothing
            // is there to read now, and the connection stays.
            if (n > 0)
                onBytes(Channel::Tcp, QByteArray(buffer, n));
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                CloseFd(clientFd_);
        }
        // Comes after the reads, so bytes that were already waiting join their block before its
        // pause is judged.
        const auto now = Clock::now();
        flushGap(Channel::Serial, now);
        flushGap(Channel::Tcp, now);
        if (!chatterBytes_.isEmpty() && nextChatter_ <= now) {
            for (const Channel c : {Channel::Serial, Channel::Tcp})
                if (!chatterOnly_ || *chatterOnly_ == c)
                    chatterSent_ += sendNow(c, chatterBytes_);
            // Counted from now and not from the planned time, so a late pass is not made up for
            // with a burst.
            nextChatter_ = now + chatterInterval_;
            // The first test keeps 0 as "no limit". A count of 2 goes to 1, then to 0, which ends
            // the chatter.
            if (chatterLeft_ > 0 && --chatterLeft_ == 0)
                chatterBytes_.clear();
        }
        // The list is not sorted by due time, so it is searched to the end; answers due in the
        // same pass go out in the order they were held.
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->due <= now) {
                sendNow(it->channel, it->bytes);
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        // The waiting test or exchange is woken once the lock is free and the answer is on the line:
        // woken while this thread still held the lock, it would only sleep again on the lock, and every
        // frame would cost two more switches between the threads.
        const bool changed = std::exchange(framesChangedDue_, false);
        lock.unlock();
        if (changed)
            framesChanged_.notify_all();
    }
}

// Runs with mutex_ held. If 20 bytes come at once, two frames are handled here and 4 bytes stay
// for the next read or for flushGap.
void AnalyserSim::onBytes(Channel channel, const QByteArray& bytes) {
    Framer& f = channel == Channel::Serial ? serialFramer_ : tcpFramer_;
    if (f.buffer.isEmpty())
        f.sentSinceRequest = 0;
    f.buffer.append(bytes);
    f.lastByte = Clock::now();
    f.received += bytes.size();
    f.answered = false;
    while (f.buffer.size() >= 8) {
        const QByteArray frame = f.buffer.left(8);
        // The frame leaves the buffer before onFrame runs, because an Unplug fault empties the
        // buffer; the loop then simply ends.
        f.buffer.remove(0, 8);
        onFrame(channel, frame);
    }
    framesChangedDue_ = true;
}

// onBytes has already taken the full frames, so 1 to 7 bytes can be left. After the pause, 5 to 7
// become a frame, and fewer are dropped without being recorded.
void AnalyserSim::flushGap(Channel channel, Clock::time_point now) {
    Framer& f = channel == Channel::Serial ? serialFramer_ : tcpFramer_;
    if (f.buffer.isEmpty() || now - f.lastByte < FrameGap)
        return;
    const QByteArray block = f.buffer;
    f.buffer.clear();
    if (block.size() >= 5)
        onFrame(channel, block);
    framesChangedDue_ = true;
}

namespace {

// A late or split answer is on its way and the exchange must wait for it, unless the test holds it
// until after the attempt.
bool AnswerUnderWay(const Fault& fault) {
    return (fault.kind == FaultKind::Late || fault.kind == FaultKind::Split) && fault.delayMs != PastTheAttempt;
}

} // namespace

// The order is fixed: record the frame, pick its faults, let the model carry it out, alter the
// answer, send it, then note for answerComing what was sent. Frames have at least 5 bytes here, so
// matches can read the first four.
void AnalyserSim::onFrame(Channel channel, const QByteArray& frame) {
    const QString settings = channel == Channel::Tcp ? QStringLiteral("tcp") : readLineSettings();
    // Recorded before any fault applies, so a lost request still shows in frames().
    frames_.push_back({frame, settings, channel, Clock::now()});

    const bool isShort = frame.size() < 8;
    const bool modbus = !isShort && channel == Channel::Serial && model_.modbus.present &&
                        model_.modbus.modbusMode &&
                        SameLineSettings(settings, QString::fromLatin1(protocol::ModbusPortSettings));
    // Short and MODBUS frames carry no unit address in this sense: a fault limited to a device,
    // slot or cell does not match them.
    const bool native = !isShort && !modbus;

    // The faults that take this frame, in the order they apply: the standing ones, then the first
    // queued one. They are known before any unit hears the frame, so that a lost request reaches none.
    const auto matches = [&](const Fault& f) {
        // The high half of the byte is the device and the low half the slot: 0x23 is device 2,
        // slot 3. Cell bytes 0x10 and 0x01 make cell 0x0110, which is 272.
        const uint8_t address = static_cast<uint8_t>(frame.at(1));
        return (f.command < 0 || f.command == static_cast<uint8_t>(frame.at(0))) &&
               (f.device < 0 || (native && f.device == address >> 4)) &&
               (f.slot < 0 || (native && f.slot == (address & 0x0F))) &&
               (f.cell < 0 || (native && f.cell == (static_cast<uint8_t>(frame.at(2)) |
                                                    (static_cast<uint8_t>(frame.at(3)) << 8))));
    };
    std::vector<Fault> taking;
    for (StandingFault& s : standingFaults_) {
        if (!matches(s.fault))
            continue;
        // With after 2 and frames 3, the matching frames give n = -1, 0, 1, 2, 3, 4: the third to
        // fifth are hit, the sixth is answered normally again.
        const int n = ++s.seen - s.fault.after;
        if (n >= 1 && (s.fault.frames < 0 || n <= s.fault.frames))
            taking.push_back(s.fault);
    }
    // Only the head of the queue is tried. While it does not match, those behind it wait, even if
    // they would.
    if (!faults_.empty() && matches(faults_.front())) {
        taking.push_back(faults_.front());
        if (--faults_.front().frames <= 0)
            faults_.pop_front();
    }
    const bool lost = std::any_of(taking.begin(), taking.end(),
                                  [](const Fault& f) { return f.kind == FaultKind::LostRequest; });

    std::optional<QByteArray> answer; // none when no unit heard the frame
    if (lost)
        answer = std::nullopt;
    else if (isShort)
        answer = model_.answerShort(frame);
    else if (modbus)
        answer = model_.answerModbus(frame);
    else
        answer = model_.answerNative(frame, channel == Channel::Tcp ? QString() : settings);

    bool held = false; // a fault holds the answer, or part of it, back
    for (const Fault& f : taking) {
        // Has to be noted before applyFault, which takes the answer away. If an earlier fault has
        // already removed the answer, nothing is left to hold, and the frame counts as unanswered.
        held = held || (answer && AnswerUnderWay(f));
        applyFault(f, channel, answer);
    }
    if (answer)
        sendNow(channel, *answer);
    Framer& f = channel == Channel::Serial ? serialFramer_ : tcpFramer_;
    f.answered = answer.has_value() || held;
    // A late answer to an earlier frame that went out meanwhile is among the bytes the program takes.
    f.answerLength = answer && !held ? f.sentSinceRequest : -1;
}

// Changes the answer in place, so several faults build on each other in order: Surplus followed by
// BadCrc alters the last added byte. An answer that is reset is not sent by onFrame.
void AnalyserSim::applyFault(const Fault& fault, Channel channel, std::optional<QByteArray>& answer) {
    const auto now = Clock::now();
    switch (fault.kind) {
    case FaultKind::Silence:
    case FaultKind::LostRequest:
        answer.reset();
        break;
    // Adding 1 gives a different byte whatever its value; 0xFF becomes 0x00. An index past the end
    // leaves the answer as it is.
    case FaultKind::WrongEcho:
        if (answer && fault.byteIndex < answer->size())
            (*answer)[fault.byteIndex] =
                static_cast<char>(static_cast<uint8_t>(answer->at(fault.byteIndex)) + 1);
        break;
    case FaultKind::Surplus:
        if (answer)
            answer->append(QByteArray(fault.count, '\0'));
        break;
    case FaultKind::Noise:
        if (answer)
            answer->prepend(QByteArray(fault.count, '\0'));
        break;
    // Inverting all bits is sure to change the byte: 0x3A becomes 0xC5.
    case FaultKind::BadCrc:
        if (answer && !answer->isEmpty())
            (*answer)[answer->size() - 1] = static_cast<char>(answer->back() ^ 0xFF);
        break;
    case FaultKind::Late:
        if (answer)
            pending_.push_back({channel, *answer, now + std::chrono::milliseconds(fault.delayMs)});
        answer.reset();
        break;
    // With count 3, an answer of 8 bytes sends 3 now and holds 5 back.
    case FaultKind::Split:
        if (answer) {
            sendNow(channel, answer->left(fault.count));
            pending_.push_back(
                {channel, answer->mid(fault.count), now + std::chrono::milliseconds(fault.delayMs)});
        }
        answer.reset();
        break;
    case FaultKind::Unplug:
        closeLine();
        answer.reset();
        break;
    case FaultKind::PowerCycle:
        model_.powerCycle(fault.device);
        answer.reset();
        break;
    }
}

// Needs mutex_ held. A channel with nothing connected takes no bytes and gives 0. MSG_NOSIGNAL
// turns a write to a departed client into an error instead of a signal that would end the process.
qint64 AnalyserSim::sendNow(Channel channel, const QByteArray& bytes) {
    ssize_t n = 0;
    if (channel == Channel::Serial && masterFd_ >= 0)
        n = ::write(masterFd_, bytes.constData(), bytes.size());
    else if (channel == Channel::Tcp && clientFd_ >= 0)
        n = ::send(clientFd_, bytes.constData(), bytes.size(), MSG_NOSIGNAL);
    // A failed write returns -1, which must not lower the counts.
    n = std::max<ssize_t>(n, 0);
    (channel == Channel::Serial ? serialFramer_ : tcpFramer_).sentSinceRequest += n;
    return n;
}

// Runs on the simulator's thread with mutex_ held. The listening socket stays open, so a client
// can connect again, but lineClosed_ stays set until the next openPty or listenTcp.
void AnalyserSim::closeLine() {
    lineClosed_ = true;
    removeLink();
    CloseFd(masterFd_);
    CloseFd(clientFd_);
    serialFramer_.buffer.clear();
    tcpFramer_.buffer.clear();
    // Answers held for the old line must not turn up on one opened later.
    pending_.clear();
}

} // namespace tervo::sim
