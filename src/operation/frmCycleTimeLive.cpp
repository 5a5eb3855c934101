// The work-mode window's live readings: the unit's work state, countdowns and cycle picture each tick.

#include "operation/frmCycleTime.h"
#include "operation/frmCycleTimeInternal.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Startup.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkFacts.h"
#include "link/LiveReading.h"
#include "link/UnitRoute.h"
#include "operation/CycleGraph.h"
#include "operation/CyclePicturePane.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tervo {

// ---- Live readings ----

bool frmCycleTime::LiveReadingsOn() const {
    // The null test lets the arrangement and the marking ask before the timer exists.
    return Timer1 != nullptr && Timer1->running();
}

// Toggles the live readings. While they run, a label with the mode's text takes the place of the
// list, so the mode cannot be changed; stopping them returns the list to the programmed mode.
void frmCycleTime::cmdOdczyt_Click() {
    recordingCalls_ = 1000;
    if (LiveReadingsOn())
        Timer1->stop();
    else
        Timer1->start();
    const bool live = LiveReadingsOn();
    if (live) {
        lblManual->setText(Combo1->currentText());
        lblManual->show();
        Combo1->hide();
    } else {
        CycleDraw_ShowTime(-1, 0);
        Combo1->show();
        selectMode(s_.ProgrammedMode);
    }
    ApplyLiveReadingState();
    // Set again because the read inside ApplyLiveReadingState may have selected another mode, and
    // the label has to carry that one's text.
    Combo1->setVisible(!LiveReadingsOn());
    lblManual->setVisible(LiveReadingsOn());
    lblManual->setText(Combo1->currentText());
}

void frmCycleTime::ApplyLiveReadingState() {
    // While the live readings run, their reading holds OperationBusy.
    const bool live = LiveReadingsOn();
    // The cycle picture covers exactly the area of Frame3 and has to be raised to lie above it.
    webStanCyklu->setGeometry(Frame3->geometry());
    webStanCyklu->setVisible(live && !IsStandaloneAnalyser(type_));
    webStanCyklu->raise();
    Label7->setVisible(!live);
    cmdOdczyt->setText(ctx_.text(live ? QStringLiteral("TxtTT_041") : QStringLiteral("TxtTT_040")));
    cmdOdczyt->setStyleSheet(live ? QStringLiteral("background-color: rgb(255, 128, 128);") : QString());
    if (live) {
        // The order matters: the state display needs the times and modes just read, the marking
        // needs the new baseline, and the graph draws from the fresh cells.
        OdczytajTerminarz();
        PokazStanCyklu();
        MarkChangedSettings();
        CycleDraw(true);
    }
    // Comes last so that the layout follows the mode the read has just selected.
    ArrangeForWorkMode(false);
}

void frmCycleTime::Timer1_Timer() {
    // A unit that did not give its state at the last display ends the live readings.
    if (!lastDisplayAnswered_) {
        // The flag comes from the previous display, so a lost answer takes effect one tick later.
        // The arrangement then returns the window to its state without live readings.
        Timer1->stop();
        ArrangeForWorkMode(false);
        emit ctx_.notifier().UpdateMainMenus();
        return;
    }
    // A display still waiting for the unit lets this tick pass; the status bar says so.
    if (StateDisplayBusy_ || LinkFactsOf(ctx_).ExchangeBusy) {
        ctx_.mainWindow().SetStatusText(ctx_.text(QStringLiteral("TxtTT_080")));
        return;
    }
    PokazStanCyklu();
    // Runs after the display has returned, because the reload performs displays of its own, and
    // these are skipped while StateDisplayBusy_ is set.
    reloadAfterModeChange();
}

void frmCycleTime::reloadAfterModeChange() {
    // A change of the unit's active mode, seen during the display, reloads the window once the
    // display has ended.
    if (!reloadPending_)
        return;
    reloadPending_ = false;
    if (!LiveReadingsOn())
        return;
    // The button handler is a toggle, so this works only with live readings on, as checked above:
    // the first call stops them, the load reads everything afresh, and the second call starts them
    // again.
    cmdOdczyt_Click();
    LoadWorkModeWindow();
    cmdOdczyt_Click();
    // The reload shows the unit as it is now; what its own state displays saw is not a new change.
    reloadPending_ = false;
}

int frmCycleTime::ReadWorkPhase() {
    const Answer status = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::Identify, FrameData{1});
    if (!status.ok)
        return PhaseCode::Unknown;
    // The phase is the low four bits of byte 5: 0x25 gives 5. The upper bits are dropped.
    return status[5] & 0x0F;
}

// Runs one state display: gathers what the window knows into a request, has the unit's state read,
// then updates title, graph marker, countdowns, picture and texts. It does nothing during a
// settings read or while another display is running.
void frmCycleTime::PokazStanCyklu() {
    if (!s_.NotReading || StateDisplayBusy_)
        return;
    // Cleared only at the end, so an early return added in between would leave it set, and every
    // later tick and display would be skipped.
    StateDisplayBusy_ = true;
    const OperationScope operation(ctx_, this);
    const LinkFacts& ls = LinkFactsOf(ctx_);
    CycleStateRequest request;
    request.type = type_;
    request.scheduledZeroing = s_.ScheduledZeroingSupported;
    request.readActiveMode = true;
    // The remainder keeps the index inside the table: a device number equal to DeviceCount falls
    // on entry 0.
    request.firmwareMajor = ls.UnitVersionNumbers[unit().device % LinkFacts::DeviceCount][0][0];
    request.activeModeInCell0 = !IsStandaloneAnalyser(type_) && ProgrammedModeInCell1(type_, centralVersion_);
    request.lastTypeWithoutAuxText = 47;
    request.activeMode = s_.ActiveMode;
    request.selectedMode = SelectedMode();
    request.shownStateText = lblInfoCycle->text();
    request.warmingSeconds = s_.WarmingSeconds;
    request.ventilationSeconds = s_.VentilationSeconds;
    request.measurementSeconds = s_.MeasurementSeconds;
    request.sampleSeconds = spinnerSeconds(DTSample);
    // The ventilation as last drawn, which can differ from VentilationSeconds when the graph was
    // drawn from edited controls.
    request.graphVentilation = graph->inputDrawn().ventilation;
    request.holdTime = s_.HoldTime;
    request.holdFlag = s_.HoldFlag == 1;
    const CycleState state = ReadCycleState(ctx_, request);
    // Timer1_Timer looks at this on the next tick and ends the live readings if the status was
    // lost.
    lastDisplayAnswered_ = state.statusRead;

    // Clock and status are handled separately, since either can be present without the other.
    // Without a clock, clockSeconds_ keeps its last value.
    if (state.clockRead) {
        graph->setMarkerText(state.clockText + state.trackLabel);
        if (state.activeMode) {
            // A change of the mode the unit runs reloads the window once this tick has ended.
            const uint8_t active = *state.activeMode;
            if (!IsStandaloneAnalyser(type_))
                Text1->setText(Num(s_.ProgrammedMode) + u' ' + Num(active));
            // The comparison has to come before ActiveMode is overwritten below, or no change
            // would ever be noticed.
            if (active != s_.ActiveMode && LiveReadingsOn()) {
                if (!IsStandaloneAnalyser(type_))
                    lblManual->setText(Num(active));
                reloadPending_ = true;
            }
            s_.ActiveMode = active;
        }
        const QDateTime& now = state.unitTime;
        setWindowTitle(ctx_.text(QStringLiteral("TxtTT_001")) + QStringLiteral(" [") +
                       QLocale().toString(now, QLocale::ShortFormat) + u']');
        clockSeconds_ = now.time().hour() * 3600 + now.time().minute() * 60 + now.time().second();
    }
    // These stay empty when the status was not read, so the labels are cleared at the end instead
    // of keeping old readings.
    QString stateText, durationText, nextZeroingText, auxText;
    if (state.statusRead) {
        phase_ = state.status.phase;
        elapsed_ = state.elapsed;
        nextStartText_ = state.nextStartText;
        CycleDraw_ShowTime(clockSeconds_, phase_);
        Label10->hide();
        Label11->hide();
        modeSwitchShown_ = state.modeSwitchDisplay;
        const LiveDisplayTexts& t = state.texts;
        ShowCountdowns(*this, t);
        if (modeSwitchShown_) {
            lblSwitchPos->raise();
            lblSwitchPos->show();
            lblSwitchPos->setText(ctx_.text(QStringLiteral("TxtTT_096")) + u' ' + state.switchPositionText);
            lblInfoName2->hide();
            lblTimePrzew->setVisible(t.ventilation.shown);
            // An absent pictureShown leaves the picture's visibility as it is.
            if (t.pictureShown)
                webStanCyklu->setVisible(*t.pictureShown && LiveReadingsOn() && !IsStandaloneAnalyser(type_));
        } else {
            lblSwitchPos->hide();
            lblInfoName2->show();
        }
        stateText = t.state;
        durationText = t.phaseDuration;
        nextZeroingText = state.nextZeroingText;
        auxText = state.auxText;
    }
    // Also runs without a new status; phase_ then still holds the phase of the last answer.
    ShowCyclePicture(phase_, state);
    lblInfoCycle->setText(stateText);
    Label16->setText(durationText);
    lblInfoNextZeroing->setText(nextZeroingText);
    lblInfoChannelAux->setText(auxText);
    StateDisplayBusy_ = false;
    Text1->clear();
}

void frmCycleTime::ShowCyclePicture(int phase, const CycleState& state) {
    webStanCyklu->showPicture(CyclePicturePath(GetProgramFolder(), phase, type_, state.auxiliary,
                                               state.status.statusBit(1), state.animatedPicture, state.trackB));
}

} // namespace tervo
