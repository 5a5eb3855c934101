#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace tervo {

class AppContext;

// Where the exchanges write their frame-log entries while the frame monitor is open (LinkState's
// FrameLogOn). Each entry is emitted as one text ending in CRLF; the monitor puts it on top of its
// log. Reached through the context: ctx.get<FrameLog>().
class FrameLog : public QObject {
    Q_OBJECT
public:
    // " " or "*", alternating before every TX entry and repeated in the answer's entry; empty at start.
    QString FrameLogMarker;
    // 100 ms ticks since the last logged answer, counted up to 1000 by the monitor's timer.
    int FrameLogIdleTicks = 0;

    // The latest entries, oldest first (at most MaxKept), for whoever opens the monitor late.
    const QStringList& entries() const { return entries_; }
    void clear() { entries_.clear(); }
    static constexpr int MaxKept = 1000;

    void add(const QString& entry);

signals:
    void entryAdded(const QString& entry);

private:
    QStringList entries_;
};

// The entries. Each does nothing while the monitor is closed.
void LogTx(AppContext& ctx, const QByteArray& frame);
void LogRx(AppContext& ctx, const std::array<uint8_t, 8>& answerBuffer, int answerLength);
void LogTcpRx(AppContext& ctx, const QByteArray& answer, int answerLength);
void LogTcpArrived(AppContext& ctx, const QByteArray& chunk);
void LogNoResponse(AppContext& ctx, int attempt);
void LogDropped(AppContext& ctx, qint64 byteCount);
void LogModbusTx(AppContext& ctx, const QByteArray& frame);
void LogModbusRx(AppContext& ctx, const QByteArray& answer);

} // namespace tervo
