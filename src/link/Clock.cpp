#include "link/Clock.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/Ui.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/UnitContext.h"
#include "link/UnitRoute.h"

#include <QCursor>
#include <QGuiApplication>

#include <cstdlib>

namespace tervo {

namespace {

constexpr int TimeRegister = 0; // seconds, minutes, hours
constexpr int DateRegister = 4; // day, month, year within the century
// The display module's own sub-commands behind command 13.
constexpr uint8_t DisplayReadClock = 17;
constexpr uint8_t DisplaySetClock = 22;
constexpr int DisplayClockAnswerLength = 16;

// The six BCD bytes of the PC's time, from one reading of its clock: seconds, minutes, hours, day,
// month, two-digit year.
std::array<uint8_t, 6> PcClockBcd(AppContext& ctx) {
    const QDateTime now = ctx.get<PcClock>().now();
    const QTime t = now.time();
    const QDate d = now.date();
    return {static_cast<uint8_t>(ToBcd(t.second())), static_cast<uint8_t>(ToBcd(t.minute())),
            static_cast<uint8_t>(ToBcd(t.hour())),   static_cast<uint8_t>(ToBcd(d.day())),
            static_cast<uint8_t>(ToBcd(d.month())),  static_cast<uint8_t>(ToBcd(d.year() % 100))};
}

// Reads a clock register of the unit at the current address: answer bytes 2 to 4 as two-digit texts.
bool ReadClockRegister(AppContext& ctx, int reg, std::array<QString, 3>& parts) {
    LinkState& ls = ctx.get<LinkState>();
    if (!SendFrame(ctx, UnitAddress(ctx), CommandCode::ReadCell, CellReadFrame(reg, MemoryType::LiveData)).ok)
        return false;
    for (int i = 0; i < 3; ++i)
        parts[i] = FormatBcdByte(ls.AnswerBuffer[2 + i]);
    return true;
}

// Shows the default pointer instead of an hourglass while a box is open.
class DefaultPointer {
public:
    DefaultPointer() : active_(QGuiApplication::overrideCursor() != nullptr) {
        if (active_)
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~DefaultPointer() {
        if (active_)
            QGuiApplication::restoreOverrideCursor();
    }
    DefaultPointer(const DefaultPointer&) = delete;
    DefaultPointer& operator=(const DefaultPointer&) = delete;

private:
    bool active_;
};

} // namespace

int ToBcd(int number) {
    return (number / 10) * 16 + number % 10;
}

void CheckUnitClock(AppContext& caller, const QString& line) {
    UpdateFrameAddress(caller);
    // The clock is the central unit's of the link's device, whatever window runs the check and
    // whatever slot the link points at now (a connect after a module window may find it still at that
    // module's slot).
    UnitContext central(caller, UnitAt(caller.get<LinkState>().DeviceNumber, 0));
    AppContext& ctx = central;
    std::array<QString, 3> time; // ss, nn, hh
    std::array<QString, 3> date; // dd, mm, yy
    if (!ReadClockRegister(ctx, TimeRegister, time) || !ReadClockRegister(ctx, DateRegister, date))
        return;
    const QString& ss = time[0];
    const QString& nn = time[1];
    const QString& hh = time[2];
    const QString& dd = date[0];
    const QString& mm = date[1];
    const QString& yy = date[2];

    const QString unitDate = dd + mm + yy;
    const QString unitTime = hh + nn + ss;
    const QDateTime pc = ctx.get<PcClock>().now();
    const QString pcDate = pc.toString(QStringLiteral("ddMMyy"));
    const long long pcTime = pc.toString(QStringLiteral("HHmmss")).toLongLong();
    // The times are compared as six-digit numbers, so a minute or hour boundary counts as a difference.
    if (unitDate == pcDate && std::llabs(unitTime.toLongLong() - pcTime) <= 100)
        return;

    DefaultPointer pointer;
    if (unitDate == QLatin1String("010101") && unitTime == QLatin1String("000005")) {
        // The clock has just restarted from its reset value.
        ctx.ui().messageKey(QStringLiteral("TxtMsg_011"), MsgButtons::OkCancel, MsgIcon::Information,
                            QStringLiteral("TxtMsg_012"));
        return;
    }
    const QString title = ctx.text(QStringLiteral("TxtMsg_012")) + QStringLiteral(": ") + hh +
                          QLatin1Char(':') + nn + QLatin1Char(':') + ss + QLatin1Char(' ') + dd +
                          QLatin1Char('/') + mm + QLatin1Char('/') + QString::number(2000 + yy.toInt());
    const MsgResult answer = ctx.ui().messageWithKeys(
        QStringLiteral("TxtMsg_011"), line + ctx.text(QStringLiteral("TxtMsg_011")),
        QStringLiteral("TxtMsg_012"), title, MsgButtons::OkCancel, MsgIcon::Question);
    if (answer != MsgResult::Ok)
        return;
    const auto v = PcClockBcd(ctx);
    if (!SendFrame(ctx, UnitAddress(ctx), CommandCode::SetClock, v).ok)
        ctx.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void SyncDisplayClock(AppContext& caller) {
    // A link sequence: it talks to the link's current unit or the units it names, whatever window
    // runs it.
    AppContext& ctx = caller.program();
    if (!SendDisplayModuleCommand(ctx, DisplayReadClock, {0, 0, 2, 1},
                                  {.attempts = 2, .answerLength = DisplayClockAnswerLength})
             .ok)
        return;
    const auto v = PcClockBcd(ctx);
    // The display module's clock is set in passing at each connect; a lost answer is set again at the
    // next one.
    static_cast<void>(SendDisplayModuleCommand(ctx, DisplaySetClock, v));
}

} // namespace tervo
