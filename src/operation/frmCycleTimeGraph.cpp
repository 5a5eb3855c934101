// The 24-hour cycle graph of the work-mode window and the timetable overlap check.

#include "operation/frmCycleTime.h"

#include "core/AppContext.h"
#include "core/Ui.h"
#include "operation/CycleGraph.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimeEdit>

namespace tervo {

// ---- Graph ----

void frmCycleTime::CycleDraw(bool fromDevice, bool showSample) {
    // During a read the cells and controls are only partly filled, so nothing is drawn until
    // NotReading is true again.
    if (!s_.NotReading || graph == nullptr)
        return;
    CycleGraphInput in;
    // isVisibleTo asks whether Picture1 would show if Frame3 did, so the answer holds even before
    // the window itself is on screen.
    in.timetableLayout = !Picture1->isVisibleTo(Frame3);
    in.showSample = showSample && !IsStandaloneAnalyser(type_);
    shapeLegend[4]->setVisible(in.showSample);
    lblLegend[4]->setVisible(in.showSample);
    // The times come either from the cells as read or from the controls with their unsaved edits.
    if (fromDevice) {
        const ZeroingTime start = DecodeZeroingTime(s_.ZeroingTimeCell);
        // Seconds since midnight: 06:30:15 gives 21600 + 1800 + 15 = 23415.
        in.startSeconds = start.hour * 3600 + start.minute * 60 + start.second;
        in.fullCycle = DecodeTimeCell(s_.FullCycleCell).seconds();
        in.ventilation = DecodeTimeCell(s_.VentilationCell).seconds();
        in.measurement = DecodeTimeCell(s_.MeasurementCell).seconds();
        in.sample = DecodeTimeCell(s_.SampleCell).seconds();
        in.warmingSeconds = DecodeTimeCell(s_.WarmingCell).seconds();
        for (int i = 0; i < TimetableEntries; ++i)
            in.entries[static_cast<size_t>(i)] = DecodeTimetableCell(s_.Timetable[static_cast<size_t>(i)]);
    } else {
        const QTime start = dtPaDrel->time();
        in.startSeconds = start.hour() * 3600 + start.minute() * 60 + start.second();
        in.fullCycle = spinnerSeconds(DTFull);
        in.ventilation = spinnerSeconds(DTvent);
        in.measurement = spinnerSeconds(DTMeasTime);
        in.sample = spinnerSeconds(DTSample);
        in.warmingSeconds = s_.WarmingSeconds;
        for (int i = 0; i < TimetableEntries; ++i)
            in.entries[static_cast<size_t>(i)] = rowEntry(i);
    }
    in.warmingSeconds = s_.WarmingSeconds;
    in.warmingPhase = LiveReadingsOn() && phase_ == PhaseCode::Warming;
    in.warmingElapsed = elapsed_;
    in.clockSeconds = clockSeconds_;
    graph->draw(in);
}

// Callers pass -1 with phase 0 when live readings are off and there is no current time to show.
void frmCycleTime::CycleDraw_ShowTime(int secondsOfDay, int phase) {
    graph->showTime(secondsOfDay, phase);
}

// Applies only to the timetable layout, and judges the cells held in s_, not the times in the
// controls.
void frmCycleTime::CycleDraw_TimetableCheck() {
    if (Picture1->isVisibleTo(Frame3))
        return;
    // Each start occupies ventilation plus measurement: 3 minutes and 5 minutes make 180 + 300 =
    // 480 seconds.
    const int busy = DecodeTimeCell(s_.VentilationCell).seconds() + DecodeTimeCell(s_.MeasurementCell).seconds();
    if (FindTimetableOverlap(s_.Timetable, busy))
        ctx_.ui().messageKey(QStringLiteral("TxtTT_083"), MsgButtons::Ok, MsgIcon::Information);
}

} // namespace tervo
