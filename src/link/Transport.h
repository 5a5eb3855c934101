#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTcpSocket>

#include <optional>

namespace tervo {

// The byte link to a unit, as the exchange sees it: send a block, look at how many bytes wait, take
// them or drop them. `broken` tells that the link went away (a serial adapter pulled out) and was
// closed.
class Transport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isOpen() const = 0;
    // Bytes waiting in the input.
    virtual qint64 inputCount() const = 0;
    // Every waiting byte; the input is empty afterwards.
    virtual QByteArray takeInput() = 0;
    // Drops every waiting byte.
    virtual void dropInput() = 0;
    // Sends the block at once. False when the link refused it.
    virtual bool send(const QByteArray& bytes) = 0;
    // Bytes sent since the transport was made, over every connection.
    qint64 bytesSent() const { return bytesSent_; }

signals:
    void broken(int errorNumber, const QString& description);

protected:
    void countSent(qint64 n) { bytesSent_ += n; }

private:
    qint64 bytesSent_ = 0;
};

// Serial settings from a text "115200,N,8,1": baud rate, parity (N, E, O, M, S, either case), data
// bits 5 to 8, stop bits 1, 1.5 or 2. Nothing for a text of another form.
struct SerialSettings {
    qint32 baudRate = 115200;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};
std::optional<SerialSettings> ParseSerialSettings(const QString& text);

// The device path of a port name: a path starting with "/" as it is, any other name under /dev
// ("ttyUSB0" is /dev/ttyUSB0). A name is never taken relative to the working folder.
QString SerialPortPath(const QString& name);

// The serial port: raw binary input, no handshaking, null bytes kept.
class SerialTransport : public Transport {
    Q_OBJECT
public:
    explicit SerialTransport(QObject* parent = nullptr);
    ~SerialTransport() override;

    // Opens the port by its system name or path with the settings text; only a character device is
    // opened (a name that leads to an ordinary file is refused). On failure the port stays closed and
    // error (when given) says why.
    bool open(const QString& name, const QString& settings, QString* error = nullptr);
    void close();
    // Applies a settings text to the port (open or not). False for a text that is not one.
    bool applySettings(const QString& settings);
    QSerialPort& port() { return port_; }

    bool isOpen() const override { return port_.isOpen(); }
    qint64 inputCount() const override { return port_.bytesAvailable(); }
    // The port reads only from its own buffer, so this is every byte readAll() would give, without
    // its trial read into a fresh 16 KiB block.
    QByteArray takeInput() override { return port_.read(port_.bytesAvailable()); }
    void dropInput() override;
    bool send(const QByteArray& bytes) override;

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort port_;
};

// The TCP connection to a LAN unit. TCP is a byte stream: the bytes of every arrival are collected
// until the exchange takes or drops them. `chunkArrived` carries each arrival's own bytes.
class TcpTransport : public Transport {
    Q_OBJECT
public:
    explicit TcpTransport(QObject* parent = nullptr);
    ~TcpTransport() override;

    QTcpSocket& socket() { return socket_; }

    bool isOpen() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
    qint64 inputCount() const override { return collected_.size(); }
    QByteArray takeInput() override;
    void dropInput() override;
    bool send(const QByteArray& bytes) override;

signals:
    void chunkArrived(const QByteArray& bytes);

private:
    void onReadyRead();

    QTcpSocket socket_;
    QByteArray collected_;
};

} // namespace tervo
