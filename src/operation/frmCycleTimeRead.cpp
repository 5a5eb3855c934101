// Reading the work-mode cells from the unit and filling the window's controls with them.

#include "operation/frmCycleTime.h"
#include "operation/frmCycleTimeInternal.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "link/Commands.h"
#include "link/LiveReading.h"
#include "link/UnitRoute.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

namespace tervo {

// ---- Reading and filling ----

CellRead frmCycleTime::readCell(int cell, MemoryType area) {
    const CellRead read = ReadCell(ctx_, cell, area);
    if (readingSettings_ && !read.ok)
        unreadCells_ << cell;
    return read;
}

bool frmCycleTime::HasModeSwitch() {
    const CellRead c = readCell(WorkModeCell::Displays);
    return c.ok && ((c.d[1] >> 7) & 1) != 0;
}

bool frmCycleTime::ReadWorkModeCells() {
    // The cell as read (the fill bytes of a lost answer too, which the window shows as unreadable)
    // and whether the unit answered; the time cells and the timetable stop at the first lost answer.
    const auto into = [this](int cell, CellBytes& to) {
        const CellRead read = readCell(cell);
        to = read.d;
        return read.ok;
    };
    if (!into(WorkModeCell::Warming, s_.WarmingCell) || !into(WorkModeCell::FullCycle, s_.FullCycleCell) ||
        !into(WorkModeCell::Ventilation, s_.VentilationCell) || !into(WorkModeCell::Measurement, s_.MeasurementCell))
        return false;
    for (int i = 0; i < TimetableEntries; ++i) {
        if (!into(WorkModeCell::FirstTimetable + i, s_.Timetable[static_cast<size_t>(i)]))
            return false;
    }
    if (!into(WorkModeCell::Sample, s_.SampleCell))
        return false;
    if (!IsStandaloneAnalyser(type_)) {
        const CellRead options = readCell(WorkModeCell::CycleOptions);
        if (!options.ok)
            return false;
        for (int b = 0; b < 8; ++b)
            s_.CycleOptionBits[static_cast<size_t>(b)] = (options.d[0] >> b) & 1;
    }
    // From here on a lost answer is noted in the cells not read (Save stays off) and the rest is read.
    const CellBytes inputs = readCell(WorkModeCell::InputActions).d;
    s_.InputActionsRead = inputs;
    s_.InputActionsEdited = inputs;
    s_.ModeSwitchPresent = HasModeSwitch();
    CellBytes modes = readCell(WorkModeCell::Modes).d;
    // A stand-alone analyser tells the mode it runs in its status answer, which the state display
    // keeps; its cell 0 byte 0 is only the mode last written, so it is not a second source.
    if (!IsStandaloneAnalyser(type_))
        s_.ActiveMode = (modes[0] == 0 && !s_.ModeSwitchPresent) ? WorkMode::None : modes[0];
    s_.ProgrammedMode = modes[3];
    if (ProgrammedModeInCell1(type_, centralVersion_))
        s_.ProgrammedMode = readCell(WorkModeCell::ProgrammedMode).d[3];
    modes = readCell(WorkModeCell::Modes).d;
    s_.ModesCell = modes;
    s_.ZeroingPeriodByte = modes[2];
    s_.ZeroingPeriod = ZeroingPeriodOf(modes[2]);
    if (IsSmallCentralUnit(type_))
        s_.ActiveMode = WorkMode::Continuous;
    const CellRead hold = readCell(WorkModeCell::OutputHold);
    if (!hold.ok)
        return false;
    s_.HoldTime = hold.d[2];
    s_.HoldFlag = hold.d[0];
    if (s_.ScheduledZeroingSupported) {
        const ZeroingCells cells = ZeroingCellsFor(type_);
        s_.ZeroingTimeCell = readCell(cells.time).d;
        s_.ZeroingDateCell = readCell(cells.date).d;
    }
    return true;
}

void frmCycleTime::selectMode(uint8_t code) {
    while (Combo1->count() > modeListSize_)
        Combo1->removeItem(Combo1->count() - 1);
    int index = Combo1->findData(int(code));
    if (index < 0) {
        // A mode the list does not offer gets an entry of its own, named by the byte the unit holds,
        // so that the window shows what it read and a save writes it back unchanged.
        const int held = code == WorkMode::None ? s_.ModesCell[0] : code;
        Combo1->addItem(UnlistedValueText(held), int(code));
        index = Combo1->count() - 1;
    }
    Combo1->setCurrentIndex(index);
}

void frmCycleTime::OdczytajTerminarz() {
    if (!s_.NotReading)
        return;
    s_.NotReading = false;
    const OperationScope operation(ctx_, this);
    unreadCells_.clear();
    readingSettings_ = true;
    ReadWorkModeCells();
    readingSettings_ = false;

    // Spinners from the time cells; the ventilation row shows minutes and seconds only.
    setSpinnerText(DTPicker2, BcdTimeText(s_.WarmingCell));
    s_.WarmingSeconds = spinnerSeconds(DTPicker2);
    setSpinnerText(DTFull, BcdTimeText(s_.FullCycleCell));
    CellBytes vent = s_.VentilationCell;
    vent[2] = 0;
    setSpinnerText(DTvent, BcdTimeText(vent));
    s_.VentilationSeconds = spinnerSeconds(DTvent);
    setSpinnerText(DTMeasTime, BcdTimeText(s_.MeasurementCell));
    s_.MeasurementSeconds = spinnerSeconds(DTMeasTime);
    setSpinnerText(DTSample, BcdTimeText(s_.SampleCell));

    // The work mode: the programmed mode right after load and save (firmware 16.4.0 or later, and
    // stand-alone analysers), the active mode otherwise.
    const bool keepsProgrammed = FirmwareKeepsProgrammedMode(centralVersion_);
    if ((IsStandaloneAnalyser(type_) || keepsProgrammed) && s_.FirstReadPending) {
        selectMode(s_.ProgrammedMode);
        s_.FirstReadPending = false;
    } else {
        selectMode(s_.ActiveMode);
        if (!keepsProgrammed && !IsStandaloneAnalyser(type_))
            Combo1->setVisible(s_.ActiveMode != WorkMode::ModeSwitch && !LiveReadingsOn());
    }
    if (Combo1->currentIndex() < 0 && Combo1->count() > 0)
        Combo1->setCurrentIndex(0);
    Combo1->setEnabled(!IsSmallCentralUnit(type_));

    for (int k = 0; k < 4; ++k) {
        const int option = InputOptionIndex(s_.InputActionsEdited[static_cast<size_t>(k)]);
        optInput[static_cast<size_t>(k)][static_cast<size_t>(option)]->setChecked(true);
        txtInfo[static_cast<size_t>(k)]->setText(InputActionText(s_.InputActionsEdited[static_cast<size_t>(k)]));
    }

    for (int i = 0; i < TimetableEntries; ++i) {
        const TimetableEntry e = DecodeTimetableCell(s_.Timetable[static_cast<size_t>(i)]);
        Check1[static_cast<size_t>(i)]->setChecked(e.on);
        DTPicker1[static_cast<size_t>(i)]->setEnabled(e.on);
        DTPicker1[static_cast<size_t>(i)]->setTime(QTime(e.hour, e.minute, e.second));
    }
    if (Combo1->currentIndex() >= 0 && s_.ScheduledZeroingSupported)
        fillZeroingControls();
    s_.ModeShown = SelectedMode();
    QWidget* const rows[] = {DTPicker2, DTFull, DTvent, DTMeasTime, DTSample};
    for (size_t r = 0; r < s_.TimesShown.size(); ++r)
        s_.TimesShown[r] = spinnerHms(rows[r]);
    for (int i = 0; i < TimetableEntries; ++i)
        s_.TimetableShown[static_cast<size_t>(i)] = rowEntry(i);
    s_.NotReading = true;
    if (!unreadCells_.isEmpty()) {
        cmdZapis->setEnabled(false);
        saveHeldForUnreadCells_ = true;
        tellUnreadCells();
    } else if (saveHeldForUnreadCells_) {
        cmdZapis->setEnabled(true);
        saveHeldForUnreadCells_ = false;
    }
}

void frmCycleTime::tellUnreadCells() {
    QStringList cells;
    for (const int cell : unreadCells_)
        cells << QString::number(cell);
    ctx_.ui().messageWithKeys(QStringLiteral("TxtTT_NotRead"),
                              ctx_.text(QStringLiteral("TxtTT_NotRead")) + u' ' + cells.join(QStringLiteral(", ")),
                              QStringLiteral("TxtMsg_002"), ctx_.text(QStringLiteral("TxtMsg_002")), MsgButtons::Ok,
                              MsgIcon::Critical);
}

void frmCycleTime::fillZeroingControls() {
    const std::optional<QDate> date = DecodeZeroingDate(s_.ZeroingDateCell);
    const QDate shown = date.value_or(QDate::currentDate());
    s_.ZeroingDateRead = ZeroingDateText(shown, dateLocale());
    txtPaDrel->setText(s_.ZeroingDateRead);
    const ZeroingTime t = DecodeZeroingTime(s_.ZeroingTimeCell);
    dtPaDrel->setTime(QTime(t.hour, t.minute, t.second));
    s_.ZeroingTimeShown = dtPaDrel->time();
    // The period as the unit holds it, also one outside 1 to 30, which the unit takes as 1.
    const QSignalBlocker block(txtPaDrelPeriod);
    txtPaDrelPeriod->setText(Num(s_.ZeroingPeriodByte));
}

void frmCycleTime::LoadWorkModeWindow() {
    s_.ScheduledZeroingSupported = ScheduledZeroingSupportedFor(type_, CentralUnitVersionOf(ctx_));
    LocaliseWorkModeWindow();
    ArrangeWorkModeTabs();
    s_.NotReading = true;
    Timer1->stop();
    ApplyLiveReadingState();
    OdczytajTerminarz();
    PokazStanCyklu();
    MarkChangedSettings();
    ArrangeForWorkMode(false);
    CycleDraw(true);
}

} // namespace tervo
