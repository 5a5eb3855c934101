// The user's edits in the work-mode window: inputs, timetable, zeroing date and period, changed marks.

#include "operation/frmCycleTime.h"
#include "operation/frmCycleTimeInternal.h"

#include "core/AppContext.h"
#include "core/Ui.h"
#include "core/ValuePairs.h"
#include "link/Clock.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

namespace tervo {

// ---- Editing ----

QString frmCycleTime::InputActionText(uint8_t action) const {
    // An action byte without a text key still gets visible text, so the box is never blank for a
    // value the program does not know.
    const QString key = InputActionKey(action);
    return key.isEmpty() ? QStringLiteral("???") : ctx_.text(key);
}

// The option's index is itself the action byte, so picking option 3 stores 3. Only the edited copy
// changes; InputActionsRead stays as the baseline for the marking.
void frmCycleTime::onInputOption(int input, int index) {
    s_.InputActionsEdited[static_cast<size_t>(input)] = static_cast<uint8_t>(index);
    txtInfo[static_cast<size_t>(input)]->setText(InputActionText(static_cast<uint8_t>(index)));
    MarkChangedSettings();
}

// A row's time can be edited only while its box is ticked. The graph is redrawn from the controls
// (false), so the unsaved tick shows at once.
void frmCycleTime::onTimetableCheck(int i) {
    DTPicker1[static_cast<size_t>(i)]->setEnabled(Check1[static_cast<size_t>(i)]->isChecked());
    MarkChangedSettings();
    CycleDraw(false);
}

bool frmCycleTime::eventFilter(QObject* watched, QEvent* event) {
    // A click into the date box opens the calendar on its date.
    if (watched == txtPaDrel && event->type() == QEvent::MouseButtonPress && txtPaDrel->isEnabled()) {
        mvCalendar->show();
        mvCalendar->raise();
        txtPaDrel->show();
        lblPaDrel2->show();
        Label7->hide();
        // Text that does not parse as a date leaves the calendar on its former selection.
        if (const std::optional<QDate> date = ParseZeroingDate(txtPaDrel->text(), dateLocale()))
            mvCalendar->setSelectedDate(*date);
    }
    // The click is passed on to the base class, so the date box still handles it as usual.
    return ServiceWindow::eventFilter(watched, event);
}

QLocale frmCycleTime::dateLocale() const {
    return QLocale();
}

void frmCycleTime::onZeroingDateLeft() {
    switch (CheckZeroingDate(txtPaDrel->text(), dateLocale())) {
    case ZeroingDateCheck::Accepted:
        break;
    case ZeroingDateCheck::OutOfRange:
        ctx_.ui().messageKey(QStringLiteral("TxtTT_082"), MsgButtons::Ok, MsgIcon::Information);
        // The out-of-range text stays in the box for correction, whereas text that is no date at
        // all is replaced below by the PC's current date.
        txtPaDrel->setFocus();
        break;
    case ZeroingDateCheck::NotADate:
        ctx_.ui().messageKey(QStringLiteral("TxtTT_081"), MsgButtons::Ok, MsgIcon::Critical);
        txtPaDrel->setText(ZeroingDateText(ctx_.get<PcClock>().now().date(), dateLocale()));
        txtPaDrel->setFocus();
        break;
    }
    MarkChangedSettings();
}

// The period is checked when its edit is done (Enter, or the focus leaves the box): a period being
// typed is never replaced on its way.
void frmCycleTime::onPeriodChanged() {
    // NotReading is false while OdczytajTerminarz fills the controls; a period set then is no user
    // edit and must raise no message.
    if (!s_.NotReading)
        return;
    if (!PeriodValid(PeriodNumber(txtPaDrelPeriod->text()))) {
        ctx_.ui().messageKey(QStringLiteral("TxtTT_077"), MsgButtons::Ok);
        // The blocker keeps the replacement text from raising the box's own signals, which could
        // lead back into this check.
        const QSignalBlocker block(txtPaDrelPeriod);
        txtPaDrelPeriod->setText(QStringLiteral("1"));
    }
    MarkChangedSettings();
}

// ---- Marking ----

std::optional<uint8_t> frmCycleTime::SelectedMode() const {
    if (Combo1->currentIndex() < 0)
        return std::nullopt;
    return static_cast<uint8_t>(Combo1->currentData().toInt());
}

TimetableEntry frmCycleTime::rowEntry(int i) const {
    const QTime t = DTPicker1[static_cast<size_t>(i)]->time();
    return {t.hour(), t.minute(), t.second(), Check1[static_cast<size_t>(i)]->isChecked()};
}

// Compares each control with the values noted at the last fill, marks those that differ and
// derives UnsavedChanges from the whole pass. It must run after each edit and each fill, or the
// marks and the flag go stale.
void frmCycleTime::MarkChangedSettings() {
    bool any = false;
    const auto mark = [&any](QWidget* w, bool changed) {
        MarkChanged(w, changed);
        any = any || changed;
    };
    if (!IsSmallCentralUnit(type_)) {
        // Against the mode the fill selected: the list selects the active or the programmed mode as
        // the unit and its firmware keep them.
        mark(Combo1, SelectedMode() != s_.ModeShown);
    }
    const auto timeRow = [&](QWidget* label, QWidget* spin, TimeRow row) {
        // The baseline is what the fill showed, not the raw cell. Ventilation's byte 2 is zeroed
        // before it is shown, so a comparison with the cell could mark an untouched row.
        mark(label, spinnerHms(spin) != s_.TimesShown[static_cast<size_t>(row)]);
    };
    timeRow(Label20, DTFull, TimeRow::FullCycle);
    timeRow(Label8, DTPicker2, TimeRow::Warming);
    timeRow(Label4, DTMeasTime, TimeRow::Measurement);
    timeRow(Label15, DTSample, TimeRow::Sample);
    timeRow(Label21, DTvent, TimeRow::Ventilation);
    for (int k = 0; k < 4; ++k) {
        auto& options = optInput[static_cast<size_t>(k)];
        // The mark may sit on the option chosen earlier, so all three are cleared first.
        // MarkChanged is called directly here because clearing says nothing about unsaved changes.
        for (int i : OptionIndexes)
            MarkChanged(options[static_cast<size_t>(i)], false);
        const bool changed = s_.InputActionsEdited[static_cast<size_t>(k)] != s_.InputActionsRead[static_cast<size_t>(k)];
        mark(options[static_cast<size_t>(InputOptionIndex(s_.InputActionsEdited[static_cast<size_t>(k)]))], changed);
    }
    for (int i = 0; i < TimetableEntries; ++i)
        mark(Label1[static_cast<size_t>(i)], rowEntry(i) != s_.TimetableShown[static_cast<size_t>(i)]);
    if (s_.ScheduledZeroingSupported) {
        mark(lblPaDrel1, dtPaDrel->time() != s_.ZeroingTimeShown);
        // Before the first fill there is no date to compare with.
        if (!s_.ZeroingDateRead.isEmpty()) {
            const std::optional<QDate> read = ParseZeroingDate(s_.ZeroingDateRead, dateLocale());
            const std::optional<QDate> edited = ParseZeroingDate(txtPaDrel->text(), dateLocale());
            // Parsed dates are compared, so another spelling of the same date is no change, while
            // text that no longer parses differs from a valid date.
            mark(lblPaDrel2, read != edited);
        }
        // The box was filled with the raw byte, so that byte is the baseline, not the converted
        // ZeroingPeriod.
        mark(lblPaDrel3, PeriodNumber(txtPaDrelPeriod->text()) != s_.ZeroingPeriodByte);
    }
    s_.UnsavedChanges = any;
}

// ---- Work-mode list ----

void frmCycleTime::Combo1_Click() {
    // The arrangement comes first because CycleDraw takes its layout from the visibility of
    // Picture1, which is set there.
    ArrangeForWorkMode(false);
    MarkChangedSettings();
    CycleDraw(true);
    // Choosing ModeSwitch leaves LastRealModeIndex at the row chosen before it.
    if (SelectedMode().value_or(WorkMode::Continuous) != WorkMode::ModeSwitch)
        s_.LastRealModeIndex = Combo1->currentIndex();
}

} // namespace tervo
