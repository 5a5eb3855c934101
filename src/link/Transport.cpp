#include "link/Transport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QSerialPortInfo>
#include <QStringList>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace tervo {

Transport::Transport(QObject* parent) : QObject(parent) {
    wakeTimer_.setSingleShot(true);
    wakeTimer_.setTimerType(Qt::PreciseTimer);
    connect(this, &Transport::broken, this, [this] { ++breaks_; });
}

void Transport::wakeBy(const QDeadlineTimer& deadline) {
    if (wakeTimer_.isActive() && !(deadline < wakeAt_))
        return;
    wakeTimer_.start(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, INT_MAX)));
    wakeAt_ = deadline;
}

void Transport::countSent(qint64 n) {
    bytesSent_ += n;
    sinceSend_.start();
}

void Transport::answerOverdue(qint64 missing) {
    if (!isOpen() || !sinceSend_.isValid())
        return;
    overdue_ = true;
    owedBytes_ = std::max<qint64>(missing, 1);
    settledBy_ = QDeadlineTimer(sinceSend_.elapsed(), Qt::PreciseTimer);
}

void Transport::answerInTime() {
    lateInARow_ = 0;
    lateRunTold_ = false;
}

void Transport::settle() {
    if (!overdue_)
        return;
    overdue_ = false;
    const quint64 breaks = breaks_;
    qint64 dropped = 0;
    for (;;) {
        if (!isOpen() || breaks_ != breaks)
            return;
        dropped += takeInput().size();
        if (dropped >= owedBytes_ || settledBy_.hasExpired())
            break;
        wakeBy(settledBy_);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    dropInput();
    if (dropped > 0)
        ++lateInARow_;
}

bool Transport::tellLateRun(int count) {
    if (lateInARow_ < count || lateRunTold_)
        return false;
    lateRunTold_ = true;
    return true;
}

std::optional<SerialSettings> ParseSerialSettings(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    SerialSettings s;
    bool ok = false;
    s.baudRate = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baudRate <= 0)
        return std::nullopt;

    const QString parity = parts[1].trimmed().toUpper();
    if (parity == QLatin1String("N"))
        s.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("E"))
        s.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("O"))
        s.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("M"))
        s.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("S"))
        s.parity = QSerialPort::SpaceParity;
    else
        return std::nullopt;

    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return std::nullopt;
    s.dataBits = static_cast<QSerialPort::DataBits>(bits);

    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1"))
        s.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5"))
        s.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        s.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return s;
}

QString SerialPortPath(const QString& name) {
    return name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}

namespace {

// The folder that stands for the machine's serial ports (empty: the machine's own).
QString SerialFolder() {
    const QByteArray folder = qgetenv("TERVO_SERIAL_FOLDER");
    return folder.isEmpty() ? QString() : QDir::cleanPath(QFile::decodeName(folder));
}

bool IsCharacterDevice(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

} // namespace

QStringList MachineSerialPorts() {
    QStringList names;
    const QString folder = SerialFolder();
    if (folder.isEmpty()) {
        const auto ports = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo& info : ports)
            names << info.systemLocation();
        return names;
    }
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (IsCharacterDevice(path))
            names << path;
    }
    return names;
}

bool MachineMayOpenPort(const QString& path) {
    const QString folder = SerialFolder();
    return folder.isEmpty() || QDir::cleanPath(path).startsWith(folder + QLatin1Char('/'));
}

SerialTransport::SerialTransport(QObject* parent) : Transport(parent) {
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialTransport::onError);
}

SerialTransport::~SerialTransport() {
    // The port outlives this object's own part: let it close without calling back into it.
    port_.disconnect(this);
    close();
}

bool SerialTransport::applySettings(const QString& settings) {
    const auto s = ParseSerialSettings(settings);
    if (!s)
        return false;
    return port_.setBaudRate(s->baudRate) && port_.setParity(s->parity) && port_.setDataBits(s->dataBits) &&
           port_.setStopBits(s->stopBits);
}

bool SerialTransport::open(const QString& name, const QString& settings, QString* error) {
    if (port_.isOpen())
        port_.close();
    forgetOverdue();
    const QString path = SerialPortPath(name);
    if (!MachineMayOpenPort(path) || !IsCharacterDevice(path)) {
        if (error)
            *error = tr("\"%1\" is not a serial port").arg(path);
        return false;
    }
    port_.setPortName(path);
    if (!applySettings(settings)) {
        if (error)
            *error = tr("Unknown port settings \"%1\"").arg(settings);
        return false;
    }
    if (!port_.open(QIODevice::ReadWrite)) {
        if (error)
            *error = port_.errorString();
        return false;
    }
    port_.setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

void SerialTransport::close() {
    if (port_.isOpen())
        port_.close();
    forgetOverdue();
}

void SerialTransport::dropInput() {
    if (!port_.isOpen())
        return;
    // Empties the port's own buffer and the system's input queue of the device.
    port_.clear(QSerialPort::Input);
}

namespace {

// Writes what the descriptor takes at once of a block, when the device's own buffer holds nothing of an
// earlier one (so the order stays). The port's and the socket's own writes arm a write notifier and
// disarm it again: two more turns of the event loop for every frame, with their system calls. Returns
// the number of bytes written (0 when none could be); the caller sends the rest its device's way.
qint64 WriteAtOnce(QIODevice& device, qintptr descriptor, const QByteArray& bytes, bool socket) {
    if (device.bytesToWrite() != 0 || descriptor < 0)
        return 0;
    const int fd = static_cast<int>(descriptor);
    const auto size = static_cast<size_t>(bytes.size());
    ssize_t n = 0;
    do
        n = socket ? ::send(fd, bytes.constData(), size, MSG_NOSIGNAL) : ::write(fd, bytes.constData(), size);
    while (n < 0 && errno == EINTR);
    return std::max<qint64>(n, 0);
}

} // namespace

bool SerialTransport::send(const QByteArray& bytes) {
    settle();
    if (!port_.isOpen())
        return false;
    // What the device does not take at once goes the port's way.
    const qint64 written = WriteAtOnce(port_, port_.handle(), bytes, false);
    if (written < bytes.size()) {
        const qint64 rest = bytes.size() - written;
        if (port_.write(bytes.constData() + written, rest) != rest)
            return false;
        port_.flush();
    }
    countSent(bytes.size());
    return true;
}

void SerialTransport::onError(QSerialPort::SerialPortError error) {
    // Read and resource errors mean the device is gone (an adapter pulled out): close the port at
    // once so that it does not report the same error again and again.
    const bool fatal = error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
                       error == QSerialPort::WriteError;
    if (!fatal || !port_.isOpen())
        return;
    const QString description = port_.errorString();
    port_.close();
    emit broken(static_cast<int>(error), description);
}

TcpTransport::TcpTransport(QObject* parent) : Transport(parent) {
    // Should the socket read its bytes itself (no read notifier found), it reads no more at a time.
    socket_.setReadBufferSize(TcpReadPerPass);
    connect(&socket_, &QTcpSocket::readyRead, this, &TcpTransport::onReadyRead);
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        forgetOverdue();
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        watchReads();
    });
}

TcpTransport::~TcpTransport() {
    if (readNotifier_)
        readNotifier_->removeEventFilter(this);
    socket_.disconnect(this);
}

void TcpTransport::watchReads() {
    const qintptr descriptor = socket_.socketDescriptor();
    if (descriptor < 0 || (readNotifier_ && readNotifier_->socket() == descriptor))
        return;
    if (readNotifier_)
        readNotifier_->removeEventFilter(this);
    readNotifier_ = nullptr;
    // The socket keeps its notifiers below itself. Should none be found, the socket reads its bytes
    // itself and readyRead brings them here, as before.
    const QList<QSocketNotifier*> notifiers = socket_.findChildren<QSocketNotifier*>();
    for (QSocketNotifier* n : notifiers) {
        if (n->type() == QSocketNotifier::Read && n->socket() == descriptor) {
            readNotifier_ = n;
            n->installEventFilter(this);
            return;
        }
    }
}

bool TcpTransport::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::SockAct || watched != readNotifier_ || socket_.bytesAvailable() > 0 ||
        socket_.state() != QAbstractSocket::ConnectedState)
        return false;
    const int fd = static_cast<int>(socket_.socketDescriptor());
    if (fd < 0 || fd != readNotifier_->socket())
        return false;
    // One read of up to a block; a larger arrival is read on as long as blocks come full, up to
    // TcpReadPerPass. The notifier stays armed, so the rest is read on the next pass of the event loop.
    char block[16 * 1024];
    static_assert(TcpReadPerPass % sizeof block == 0);
    QByteArray chunk;
    for (;;) {
        ssize_t n = 0;
        do
            n = ::recv(fd, block, sizeof block, MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        if (n > 0) {
            chunk.append(block, n);
            if (static_cast<size_t>(n) == sizeof block && chunk.size() < TcpReadPerPass)
                continue;
            break;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The end of the connection or an error: what was read is kept, and the socket finds the
        // same end on its own read and closes and reports as usual.
        if (!chunk.isEmpty()) {
            arrived(chunk);
            // Whatever ran on the arrival may have closed the socket, and its notifier with it: the
            // event then has no receiver left.
            if (readNotifier_ != watched)
                return true;
        }
        return false;
    }
    if (!chunk.isEmpty())
        arrived(chunk);
    return true;
}

QByteArray TcpTransport::takeInput() {
    QByteArray bytes;
    bytes.swap(collected_);
    return bytes;
}

void TcpTransport::dropInput() {
    if (socket_.bytesAvailable() > 0)
        socket_.readAll();
    collected_.clear();
}

bool TcpTransport::send(const QByteArray& bytes) {
    settle();
    if (!isOpen())
        return false;
    watchReads();
    // What the connection does not take at once (or an error, which the socket then reports) goes the
    // socket's way.
    const qint64 written = WriteAtOnce(socket_, socket_.socketDescriptor(), bytes, true);
    if (written < bytes.size()) {
        const qint64 rest = bytes.size() - written;
        if (socket_.write(bytes.constData() + written, rest) != rest)
            return false;
        socket_.flush();
    }
    countSent(bytes.size());
    return true;
}

void TcpTransport::onReadyRead() {
    arrived(socket_.readAll());
}

void TcpTransport::arrived(const QByteArray& chunk) {
    if (chunk.isEmpty())
        return;
    const qint64 room = TcpInputLimit - collected_.size();
    if (room > 0)
        collected_.append(room < chunk.size() ? chunk.first(room) : chunk);
    emit chunkArrived(chunk);
}

} // namespace tervo
