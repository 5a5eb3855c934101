/*
 * Turns link traffic into text entries for the frame monitor and keeps the latest ones. Each entry
 * function returns at once unless FrameLogOn is set, then formats its data and hands the text to
 * FrameLog::add. A TX entry flips the marker and an answer's entry repeats it, so a send has to be
 * logged before its answer for the two to match. Answer entries also zero the idle ticks that the
 * next TX entry reads.
 */
#include "link/FrameLog.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "link/LinkState.h"

namespace tervo {

namespace {

const QString Crlf = QStringLiteral("\r\n");

bool LogOn(AppContext& ctx) {
    return ctx.get<LinkState>().FrameLogOn;
}

// Each byte as two upper-case hexadecimal digits followed by a blank.
QString HexBytes(const QByteArray& bytes) {
    // toHex puts the blank between bytes only, so the last one is appended: bytes 03 0A give "03
    // 0A ". Empty input returns early, or it would give a lone blank.
    if (bytes.isEmpty())
        return {};
    // Built in one go: the log takes two of these per exchange.
    return QString::fromLatin1(bytes.toHex(' ').toUpper()) + QLatin1Char(' ');
}

// The marker changes before every TX entry and stands in the answer's entry too.
QString NextMarker(FrameLog& log) {
    log.FrameLogMarker = log.FrameLogMarker == QLatin1String("*") ? QStringLiteral(" ") : QStringLiteral("*");
    return log.FrameLogMarker;
}

} // namespace

void FrameLog::add(const QString& entry) {
    // The list is updated before the signal, so a directly connected slot that reads entries()
    // finds the new entry there.
    entries_.append(entry);
    if (entries_.size() > MaxKept)
        entries_.removeFirst();
    emit entryAdded(entry);
}

void LogTx(AppContext& ctx, const QByteArray& frame) {
    if (!LogOn(ctx))
        return;
    FrameLog& log = ctx.get<FrameLog>();
    QString text = NextMarker(log) + QStringLiteral("TX(8) ") + HexBytes(frame) + Crlf;
    // Two or more ticks since the last answer add an empty line, which sets exchanges after a
    // pause apart.
    if (log.FrameLogIdleTicks > 1)
        text += Crlf;
    log.add(text);
}

void LogRx(AppContext& ctx, const std::array<uint8_t, 8>& answerBuffer, int answerLength) {
    if (!LogOn(ctx))
        return;
    FrameLog& log = ctx.get<FrameLog>();
    QString text = log.FrameLogMarker + QStringLiteral("RX(8) ");
    // The buffer holds 8 bytes, so a longer answer is logged by its heading alone.
    if (answerLength <= 8)
        text += HexBytes(QByteArray(reinterpret_cast<const char*>(answerBuffer.data()), 8));
    log.FrameLogIdleTicks = 0;
    log.add(text + Crlf);
}

void LogTcpRx(AppContext& ctx, const QByteArray& answer, int answerLength) {
    if (!LogOn(ctx))
        return;
    FrameLog& log = ctx.get<FrameLog>();
    // left(8) cuts the closing blank after a three-digit length: "*RX(256) " has nine characters
    // and becomes "*RX(256)". The loop puts a blank before each byte, so the numbers stay apart.
    QString text = Crlf + QStringLiteral("TCP/IP: ") +
                   (log.FrameLogMarker + QStringLiteral("RX(%1) ").arg(answerLength)).left(8);
    for (const char c : answer)
        text += QLatin1Char(' ') + FormatHexByte(static_cast<quint8>(c));
    log.FrameLogIdleTicks = 0;
    log.add(text + Crlf);
}

void LogTcpArrived(AppContext& ctx, const QByteArray& chunk) {
    if (!LogOn(ctx) || chunk.isEmpty())
        return;
    // The number is not padded: a first byte of 5 shows as "5". The empty check above keeps at(0)
    // in range.
    const QString first = QString::number(static_cast<quint8>(chunk.at(0)), 16).toUpper();
    ctx.get<FrameLog>().add(QStringLiteral("TCP arrived: ") + first + QStringLiteral("; ") +
                            QString::number(chunk.size()) + Crlf);
}

void LogDropped(AppContext& ctx, qint64 byteCount) {
    if (!LogOn(ctx) || byteCount < 1)
        return;
    ctx.get<FrameLog>().add(QStringLiteral("Dropped outside an exchange: %1").arg(byteCount) + Crlf);
}

void LogNoResponse(AppContext& ctx, int attempt) {
    if (!LogOn(ctx))
        return;
    ctx.get<FrameLog>().add(QStringLiteral("NO RESPONSE, retransmitting (%1)...").arg(attempt) + Crlf);
}

void LogModbusTx(AppContext& ctx, const QByteArray& frame) {
    if (!LogOn(ctx))
        return;
    FrameLog& log = ctx.get<FrameLog>();
    const QString rule = QString(37, QLatin1Char('='));
    QString text = NextMarker(log) + QStringLiteral("TX(8) ") + HexBytes(frame) + Crlf + rule + Crlf;
    if (log.FrameLogIdleTicks > 1)
        text += Crlf + rule + Crlf;
    log.add(text);
}

void LogModbusRx(AppContext& ctx, const QByteArray& answer) {
    if (!LogOn(ctx))
        return;
    FrameLog& log = ctx.get<FrameLog>();
    const QString text = log.FrameLogMarker + QStringLiteral("RX(%1) ").arg(answer.size()) +
                         HexBytes(answer) + Crlf + QString(30, QLatin1Char('.')) + Crlf;
    log.FrameLogIdleTicks = 0;
    log.add(text);
}

} // namespace tervo
