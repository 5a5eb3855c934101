// Saving the work-mode settings to the unit, and writing its default settings.

#include "operation/frmCycleTime.h"
#include "operation/frmCycleTimeInternal.h"

#include "core/AppContext.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "link/Clock.h"
#include "link/Commands.h"
#include "link/UnitRoute.h"
#include "link/WriteVerify.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimeEdit>

namespace tervo {

// ---- Save and defaults ----

bool frmCycleTime::settingsRead() {
    // Saving starts only when no cell is listed as unread. ZapiszNastawyCykli writes the settings
    // the user left alone back from the bytes as read, so a cell without read bytes would have
    // nothing true to put back.
    if (unreadCells_.isEmpty())
        return true;
    tellUnreadCells();
    return false;
}

// Runs a whole save: two refusals that write nothing, then the write, then a fresh read and redraw
// of the window. The window stays disabled from the first write until the redraw is done, so no
// setting can be edited in between.
void frmCycleTime::cmdZapis_Click() {
    if (!settingsRead())
        return;
    // Refused only when the user has newly chosen ModeSwitch. If the unit already showed that
    // mode, the save goes on and the mode bytes go back as read. On refusal the list returns to
    // the last real mode and no cell is written.
    if (FirmwareKeepsProgrammedMode(centralVersion_) && SelectedMode() == WorkMode::ModeSwitch &&
        SelectedMode() != s_.ModeShown) {
        ctx_.ui().message("Wybrany tryb nie zostanie zapisany. Jest to tryb wyzwalany przełącznikiem trybu pracy");
        Combo1->setCurrentIndex(s_.LastRealModeIndex);
        return;
    }
    const OperationScope operation(ctx_, this);
    setEnabled(false);
    // The result is not used here, because the timetable is read again after a failed save too: a
    // save that stopped midway has already changed the cells before the failing one.
    ZapiszNastawyCykli();
    s_.FirstReadPending = true;
    OdczytajTerminarz();
    MarkChangedSettings();
    CycleDraw(true);
    CycleDraw_TimetableCheck();
    setEnabled(true);
}

// Writes in a fixed order: mode, timetable, times, input actions, zeroing, and last the store
// command. It returns true only when each step was answered, and it shows the outcome itself, so
// the caller needs no message of its own.
bool frmCycleTime::ZapiszNastawyCykli() {
    const OperationScope operation(ctx_, this, OperationScope::Busy, [this] { ArrangeForWorkMode(true); });

    // Every write is one command; the save stops at the first that gets no answer, and its failure box
    // names that cell (or the store command).
    QString failedStep;
    // Kept apart from failedStep because the store command has no cell number to name.
    bool storeFailed = false;
    const auto byteWrite = [&](int cell, uint8_t offset, uint8_t value) {
        const bool written = WriteCellByte(ctx_, cell, offset, value);
        if (!written)
            failedStep = Num(cell);
        return written;
    };
    const auto cellWrite = [&](int cell, const CellBytes& b) {
        const bool written = WriteCellData(ctx_, cell, b[0], b[1], b[2], b[3]).ok;
        if (!written)
            failedStep = Num(cell);
        return written;
    };
    // A time row the user left alone is written back as read.
    const auto timeWrite = [&](int cell, QWidget* spin, TimeRow row, const CellBytes& asRead) {
        // The spinner's time is compared with the one shown after reading. An equal time returns
        // the raw cell, so bytes that a new encoding might change stay as they were.
        const Hms t = spinnerHms(spin);
        if (t == s_.TimesShown[static_cast<size_t>(row)])
            return cellWrite(cell, asRead);
        // The byte order is second, minute, hour, each in BCD, then 0. For example 1:45:00 gives
        // 0x00, 0x45, 0x01, 0. A part without a value counts as 0.
        return cellWrite(cell, {static_cast<uint8_t>(ToBcd(t.second.value_or(0))),
                                static_cast<uint8_t>(ToBcd(t.minute.value_or(0))),
                                static_cast<uint8_t>(ToBcd(t.hour.value_or(0))), 0});
    };
    const auto writeAll = [&]() -> bool {
        // Small central units get no mode write at all; their save begins with the timetable.
        if (!IsSmallCentralUnit(type_)) {
            // A list with entries but no selection is set to its first entry, so that a mode can
            // be taken from it. With an empty list the mode falls back to Continuous on the next
            // line.
            if (Combo1->currentIndex() < 0 && Combo1->count() > 0)
                Combo1->setCurrentIndex(0);
            const uint8_t mode = SelectedMode().value_or(WorkMode::Continuous);
            // This is only a warning: after OK the save goes on with the chosen mode.
            if (mode == WorkMode::InputStart && !InputStartHasRestart(type_, s_.InputActionsEdited))
                ctx_.ui().messageKey(QStringLiteral("TxtMsg_147"), MsgButtons::Ok, MsgIcon::Warning,
                                     QStringLiteral("TxtMsg_002"));
            // A mode the user left alone goes back into each byte as read.
            const bool modeKept = SelectedMode() == s_.ModeShown;
            const auto modeByte = [&](uint8_t asRead) { return modeKept ? asRead : mode; };
            // The place of the mode depends on the unit: byte 3 of the ProgrammedMode cell, byte 3
            // of the Modes cell for a standalone analyser, or else byte 0 of the Modes cell.
            if (ProgrammedModeInCell1(type_, centralVersion_)) {
                if (!byteWrite(WorkModeCell::ProgrammedMode, 3, modeByte(s_.ProgrammedMode)))
                    return false;
            } else if (IsStandaloneAnalyser(type_)) {
                if (!byteWrite(WorkModeCell::Modes, 3, modeByte(s_.ModesCell[3])))
                    return false;
            } else if (!byteWrite(WorkModeCell::Modes, 0, modeByte(s_.ModesCell[0]))) {
                return false;
            }
            // Units that took the mode in a byte 3 above get it in byte 0 of the Modes cell as
            // well.
            if (!byteWrite(WorkModeCell::Modes, 0, modeByte(s_.ModesCell[0])))
                return false;
        }
        // An entry equal to the one shown goes back as its raw bytes; only an edited one is
        // encoded anew.
        for (int i = 0; i < TimetableEntries; ++i) {
            const TimetableEntry entry = rowEntry(i);
            const bool kept = entry == s_.TimetableShown[static_cast<size_t>(i)];
            if (!cellWrite(WorkModeCell::FirstTimetable + i,
                           kept ? s_.Timetable[static_cast<size_t>(i)] : EncodeTimetableEntry(entry)))
                return false;
        }
        if (!timeWrite(WorkModeCell::Warming, DTPicker2, TimeRow::Warming, s_.WarmingCell) ||
            !timeWrite(WorkModeCell::FullCycle, DTFull, TimeRow::FullCycle, s_.FullCycleCell) ||
            !timeWrite(WorkModeCell::Ventilation, DTvent, TimeRow::Ventilation, s_.VentilationCell) ||
            !timeWrite(WorkModeCell::Measurement, DTMeasTime, TimeRow::Measurement, s_.MeasurementCell))
            return false;
        // Types 41 to 47 have their Sample cell left out of the save.
        if (!(type_ >= 41 && type_ <= 47) && !timeWrite(WorkModeCell::Sample, DTSample, TimeRow::Sample, s_.SampleCell))
            return false;
        // Written byte by byte from the edited copy, so a failure after the first byte leaves the
        // cell partly changed.
        for (uint8_t k = 0; k < 4; ++k)
            if (!byteWrite(WorkModeCell::InputActions, k, s_.InputActionsEdited[k]))
                return false;
        if (s_.ScheduledZeroingSupported) {
            const ZeroingCells cells = ZeroingCellsFor(type_);
            // The time, date and period the user left alone go back as read.
            const QTime t = dtPaDrel->time();
            // The cell kept in s_ takes the new bytes only after the unit has answered the write.
            const CellBytes time = t == s_.ZeroingTimeShown ? s_.ZeroingTimeCell
                                                             : EncodeTimeCell(t.hour(), t.minute(), t.second());
            if (!cellWrite(cells.time, time))
                return false;
            s_.ZeroingTimeCell = time;
            const std::optional<QDate> date = ParseZeroingDate(txtPaDrel->text(), dateLocale());
            // Both texts are parsed before they are compared, so the same date written another way
            // counts as unchanged. A text that is no date skips the date write, and the save goes
            // on with the period.
            const bool dateKept = !s_.ZeroingDateRead.isEmpty() && date == ParseZeroingDate(s_.ZeroingDateRead, dateLocale());
            if (date && !cellWrite(cells.date, dateKept ? s_.ZeroingDateCell : EncodeZeroingDate(*date)))
                return false;
            const int period = PeriodNumber(txtPaDrelPeriod->text());
            // A period equal to the byte read goes back even if it is not valid. A changed one
            // must be valid, else 1 is written.
            const uint8_t periodByte = period == s_.ZeroingPeriodByte ? s_.ZeroingPeriodByte
                                       : static_cast<uint8_t>(PeriodValid(period) ? period : 1);
            if (!byteWrite(WorkModeCell::Modes, 2, periodByte))
                return false;
        }
        // Sent only after each cell write was answered, so an incomplete set of settings is not
        // stored.
        storeFailed = !SendStoreSettings(ctx_, 0);
        return !storeFailed;
    };
    const bool saved = writeAll();
    if (saved) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_001"), MsgButtons::Ok, MsgIcon::Information,
                             QStringLiteral("TxtMsg_002"));
    } else {
        // The box names the failed cell if there is one, else the store command; the two cannot
        // both be set, as the first failure ends the save.
        QString text = ctx_.text(QStringLiteral("TxtMsg_006"));
        if (!failedStep.isEmpty())
            text += u'\n' + ctx_.text(QStringLiteral("TxtTT_NotSaved")) + u' ' + failedStep;
        else if (storeFailed)
            text += u'\n' + ctx_.text(QStringLiteral("TxtTT_NotStored"));
        ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_006"), text, QStringLiteral("TxtMsg_002"),
                                  ctx_.text(QStringLiteral("TxtMsg_002")), MsgButtons::Ok, MsgIcon::Critical);
    }
    return saved;
}

// The inner scope ends with its block before the second begins. The settings are read and drawn
// again after No as well as after Yes.
void frmCycleTime::Command2_Click() {
    if (ctx_.ui().messageKey(QStringLiteral("TxtMsg_148"), MsgButtons::YesNo, MsgIcon::Question,
                             QStringLiteral("TxtMsg_002")) == MsgResult::Yes) {
        const OperationScope operation(ctx_, this);
        WriteDefaults();
    }
    const OperationScope operation(ctx_, this);
    OdczytajTerminarz();
    PokazStanCyklu();
    MarkChangedSettings();
    CycleDraw(true);
}

// Collects the writes in a list first, so that the cells can be checked against the read ledger
// before the first of them is sent.
void frmCycleTime::WriteDefaults() {
    std::vector<CellWrite> writes;
    for (int i = 0; i < TimetableEntries; ++i)
        writes.push_back(CellWrite::WholeCell(WorkModeCell::FirstTimetable + i, {0, 0, 0, TimetableEntryOff}));
    // Only byte 0 of the Modes cell gets a default; its other bytes, such as the zeroing period in
    // byte 2, stay as they are.
    writes.push_back(CellWrite::Byte(WorkModeCell::Modes, 0,
                                     IsSmallCentralUnit(type_) ? WorkMode::ModeSwitch : WorkMode::Continuous));
    // The arguments are hours, minutes, seconds. Ventilation of 0:15 and measurement of 1:45 add
    // up to the full cycle of 2:00.
    for (const auto& [cell, bytes] : std::array<std::pair<int, CellBytes>, 5>{{
             {WorkModeCell::Warming, EncodeTimeCell(0, 15, 0)},
             {WorkModeCell::FullCycle, EncodeTimeCell(2, 0, 0)},
             {WorkModeCell::Ventilation, EncodeTimeCell(0, 15, 0)},
             {WorkModeCell::Sample, EncodeTimeCell(0, 2, 0)},
             {WorkModeCell::Measurement, EncodeTimeCell(1, 45, 0)},
         }})
        writes.push_back(CellWrite::WholeCell(cell, bytes));
    // Bytes 0 and 1 of the same cell are two writes in the list; bytes 2 and 3 are left alone.
    writes.push_back(CellWrite::Byte(WorkModeCell::InputActions, 0, InputAction::Restart));
    writes.push_back(CellWrite::Byte(WorkModeCell::InputActions, 1, InputAction::Nothing));

    // The defaults depend on nothing the window read, but the link writes no cell the window has not
    // read: one whose read failed, or one the opening read never reached because it stopped at an
    // earlier failure. Such a cell is read first: when the unit answers now the defaults go out
    // whole, else nothing is written and the user is told which cells, so that the unit is never left
    // with some defaults in its working memory and none stored.
    if (const std::shared_ptr<ReadLedger>& ledger = unitBinding().ledger) {
        const uint8_t address = unit().address();
        QList<int> unread;
        for (const CellWrite& write : writes) {
            const uint16_t cell = write.cell.value();
            // A cell may stand in the list more than once, as InputActions does. Once its read has
            // failed it is not asked again and is named once.
            if (unread.contains(cell) || ledger->wasRead(address, cell))
                continue;
            if (!ReadCell(ctx_, cell).ok)
                unread << cell;
        }
        if (!unread.isEmpty()) {
            QStringList cells;
            for (const int cell : unread)
                cells << Num(cell);
            ctx_.ui().messageWithKeys(QStringLiteral("TxtTT_NotRead"),
                                      ctx_.text(QStringLiteral("TxtTT_NotRead")) + u' ' + cells.join(QStringLiteral(", ")),
                                      QStringLiteral("TxtMsg_002"), ctx_.text(QStringLiteral("TxtMsg_002")),
                                      MsgButtons::Ok, MsgIcon::Critical);
            return;
        }
    }

    // The writes stop at the first that gets no answer, and end with the store command so that the
    // defaults outlast a power cut.
    const auto written = [&] {
        for (const CellWrite& write : writes) {
            // A count of 4 means a whole cell. Otherwise a single byte goes out, and its value
            // sits in bytes at the position of its offset, not at the front.
            const bool answered = write.count == 4
                                      ? WriteCellData(ctx_, write.cell, write.bytes[0], write.bytes[1], write.bytes[2],
                                                      write.bytes[3])
                                            .ok
                                      : WriteCellByte(ctx_, write.cell, write.offset, write.bytes[write.offset]);
            if (!answered)
                return false;
        }
        return SendStoreSettings(ctx_, 0);
    };
    if (written())
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_066"), MsgButtons::Ok, MsgIcon::Information,
                             QStringLiteral("TxtMsg_002"));
    else
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_043"), MsgButtons::Ok, MsgIcon::Critical,
                             QStringLiteral("TxtMsg_002"));
}

} // namespace tervo
