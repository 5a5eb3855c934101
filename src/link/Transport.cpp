#include "link/Transport.h"

#include <QFile>
#include <QStringList>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tervo {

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
    const QString path = SerialPortPath(name);
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISCHR(info.st_mode)) {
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
    connect(&socket_, &QTcpSocket::readyRead, this, &TcpTransport::onReadyRead);
    connect(&socket_, &QTcpSocket::connected, this,
            [this] { socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1); });
}

TcpTransport::~TcpTransport() {
    socket_.disconnect(this);
}

QByteArray TcpTransport::takeInput() {
    QByteArray bytes;
    bytes.swap(collected_);
    return bytes;
}

void TcpTransport::dropInput() {
    socket_.readAll();
    collected_.clear();
}

bool TcpTransport::send(const QByteArray& bytes) {
    if (!isOpen())
        return false;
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
    const QByteArray chunk = socket_.readAll();
    if (chunk.isEmpty())
        return;
    collected_.append(chunk);
    emit chunkArrived(chunk);
}

} // namespace tervo
