#pragma once

// Private to src/link, the main window and the tests (see link/LinkState.h).
#ifndef TERVO_LINK_INSIDE
#error "link/Transport.h is private to src/link: a window talks to its unit through its context (link/UnitRoute.h, link/LinkFacts.h)"
#endif

#include "link/LinkFacts.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

namespace tervo {

// The byte link to a unit, as the exchange sees it: send a block, look at how many bytes wait, take
// them or drop them. `broken` tells that the link went away (a serial adapter pulled out) and was
// closed.
class Transport : public QObject {
    Q_OBJECT
public:
    explicit Transport(QObject* parent = nullptr);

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
    // Times `broken` was emitted since the transport was made: a wait compares it with the count at
    // its start.
    quint64 breakCount() const { return breaks_; }
    // Makes sure the event loop wakes up by the deadline, with the one timer the waits on this line
    // share. A timer already set to fire before the deadline is left alone: it wakes the wait early,
    // and the wait then asks again. So a run of exchanges sets the timer once in a while, not once per
    // wait, and a wait inside another one (from an event the outer wait let through) can only make
    // the outer one wake early, never late.
    void wakeBy(const QDeadlineTimer& deadline);

    // An answer that comes after its wait has run out belongs to a frame the program has given up on;
    // taken by the next frame's wait it would pass for that frame's answer (the echoed command code is
    // the same when the frames are), and every answer after it would be one frame behind. So the line
    // keeps account: a wait that ran out leaves the answer overdue, and no frame goes out until the
    // line has settled. The waits of both protocols (WaitForInput) report here, and `send` settles
    // first, so every exchange keeps the rule.
    //
    // The wait for the answer to the last frame sent ran out with `missing` bytes of it still to come.
    void answerOverdue(qint64 missing);
    // The answer to the last frame sent came whole within its wait.
    void answerInTime();
    // Leaves the line to settle after a wait that ran out: waits, keeping the events flowing, until the
    // overdue answer has come whole, or as long again as that wait lasted has passed since it ran out,
    // or the link breaks; whatever arrives meanwhile, and whatever waits at the end, is dropped. At once
    // when nothing is overdue. `send` runs it before the frame goes out.
    void settle();
    // How many times a late answer was dropped since an answer last came in time.
    int lateAnswersInARow() const { return lateInARow_; }
    // True once for each run of late answers that has come to `count`.
    bool tellLateRun(int count);

signals:
    void broken(int errorNumber, const QString& description);

protected:
    void countSent(qint64 n);
    // A new port or connection: nothing sent over the old one is owed an answer.
    void forgetOverdue() { overdue_ = false; }

private:
    qint64 bytesSent_ = 0;
    quint64 breaks_ = 0;
    QTimer wakeTimer_;
    QDeadlineTimer wakeAt_;
    QElapsedTimer sinceSend_;   // since the last frame went out
    bool overdue_ = false;      // a wait ran out and the line has not settled since
    qint64 owedBytes_ = 0;      // what of the overdue answer had not come when its wait ran out
    QDeadlineTimer settledBy_;  // the latest the line settles
    int lateInARow_ = 0;
    bool lateRunTold_ = false;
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

// SerialPortPath: link/LinkFacts.h.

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

// The most bytes the TCP connection reads in one pass of the event loop: what is left waits for the
// next pass, so that a peer that sends without pause leaves the window thread its timers, clicks and
// paints in between.
inline constexpr qint64 TcpReadPerPass = 64 * 1024;
// The most bytes the TCP connection keeps until the exchange takes them: far more than the longest
// answer (1 KiB). Bytes that arrive beyond it are read and dropped, so that a peer that sends
// without end cannot grow the program's memory.
inline constexpr qint64 TcpInputLimit = 64 * 1024;

// The TCP connection to a LAN unit. TCP is a byte stream: the bytes of every arrival are collected,
// up to TcpInputLimit, until the exchange takes or drops them. `chunkArrived` carries each arrival's
// own bytes, at most TcpReadPerPass of them.
//
// The socket connects, closes and reports its state and errors as usual; its bytes are read here,
// straight from the descriptor with one call when it is readable, in place of the socket's own
// buffered read (which asks for the count first and then reads). The end of the connection and any
// error are left to the socket, which reports them as it always does.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onReadyRead();
    // Finds the socket's read notifier of the current connection and watches it.
    void watchReads();
    // Keeps the bytes of an arrival and tells of them.
    void arrived(const QByteArray& chunk);

    QTcpSocket socket_;
    QByteArray collected_;
    QPointer<QSocketNotifier> readNotifier_;
};

} // namespace tervo
