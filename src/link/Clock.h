#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace tervo {

class AppContext;

// Where the program takes the PC's time from (the system clock; a test may set its own).
struct PcClock {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// The BCD byte of a number 0 to 99: its decimal digits read as hexadecimal digits (37 gives 0x37).
int ToBcd(int number);

// Reads the clock of the unit at slot 0 of DeviceNumber and, when it differs from the PC's clock,
// asks (with the line naming the unit) whether to set it to the PC's time. A clock that has just
// restarted from its reset value only gets a note; a clock that cannot be read is left alone.
void CheckUnitClock(AppContext& ctx, const QString& line);

// Sets the display/communication module's clock to the PC's time, without asking.
void SyncDisplayClock(AppContext& ctx);

} // namespace tervo
