// Work-mode window routines no control runs: unit clock, recording file, track bytes, days of a month.

#include "operation/frmCycleTime.h"
#include "operation/frmCycleTimeInternal.h"

#include "core/AppContext.h"
#include "core/FileWriter.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "link/Clock.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/UnitRoute.h"

#include <QLabel>

namespace tervo {

// ---- Routines for other callers ----

void frmCycleTime::SetUnitClockFromComputer() {
    const OperationScope operation(ctx_, this);
    const QDateTime now = ctx_.get<PcClock>().now();
    const auto bcd = [](int v) { return static_cast<uint8_t>(ToBcd(v)); };
    const Answer set = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::SetClock,
                                 FrameData{bcd(now.time().second()), bcd(now.time().minute()), bcd(now.time().hour()),
                                           bcd(now.date().day()), bcd(now.date().month()),
                                           bcd(now.date().year() % 100)});
    if (set.ok)
        ctx_.ui().message("Ustawiono czas wg czasu komputera!");
    else
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmCycleTime::OdczytyNaDysk(const QString& filePath, const QString& value) {
    // Every second call writes; a toggle of the live readings makes the next call write.
    if (++recordingCalls_ % 2 == 0)
        return;
    FileWriter file(filePath, FileWriter::Mode::Append);
    if (!file.open())
        return;
    const QDateTime now = ctx_.get<PcClock>().now();
    const QString line = u'"' + QLocale().toString(now.date(), QLocale::ShortFormat) + u' ' +
                         now.time().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("\";\"") + value +
                         QStringLiteral("\";\n");
    // A line that cannot be written is dropped, as one that cannot be opened: the readings go on.
    if (file.writeAll(line.toUtf8()))
        file.commit();
}

void frmCycleTime::ShowTrackBytes() {
    const OperationScope operation(ctx_, this);
    const CellRead track = readCell(0, LiveArea::Track);
    if (!track.ok)
        return; // the label keeps what it showed: no bytes came
    const CellBytes& b = track.d;
    lblInfoChannelAux->setText(QStringLiteral("EvenCycle: ") + Num(b[3] & 1) + QStringLiteral(", OverDraft: ") +
                               Num((b[3] >> 2) & 1) + QStringLiteral(", BYTE: ") + Num(b[0]) + QStringLiteral(", ") +
                               Num(b[1]) + QStringLiteral(", ") + Num(b[2]) + QStringLiteral(", ") + Num(b[3]));
}

int frmCycleTime::DaysInMonth(int year, int month) {
    return QDate(year, month, 1).addMonths(1).addDays(-1).day();
}

} // namespace tervo
