// The work-mode window's time spinners: their values, an entered time's limits, the ventilation check.

#include "operation/frmCycleTime.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "spinner/ControlInterface.h"
#include "spinner/TikloKitDispatch.h"

namespace tervo {

// ---- Spinners ----

ControlInterface* frmCycleTime::controlOf(QWidget* spinner) const {
    for (size_t i = 0; i < spinnerWidgets_.size(); ++i)
        if (spinnerWidgets_[i] == spinner)
            return spinners_[i];
    return nullptr;
}

ControlInterface* frmCycleTime::spinner(const QString& name) const {
    for (size_t i = 0; i < spinnerWidgets_.size(); ++i)
        if (spinnerWidgets_[i] != nullptr && spinnerWidgets_[i]->objectName() == name)
            return spinners_[i];
    return nullptr;
}

int frmCycleTime::spinnerSeconds(QWidget* spinner) const {
    ControlInterface* c = controlOf(spinner);
    return c != nullptr ? c->get(tiklo::ValueSeconds).toInt() : 0;
}

void frmCycleTime::setSpinnerText(QWidget* spinner, const QString& text) {
    if (ControlInterface* c = controlOf(spinner))
        c->put(tiklo::ValueTime, text);
}

void frmCycleTime::setSpinnerSeconds(QWidget* spinner, int seconds) {
    if (ControlInterface* c = controlOf(spinner))
        c->put(tiklo::ValueSeconds, seconds);
}

QString frmCycleTime::spinnerText(QWidget* spinner) const {
    ControlInterface* c = controlOf(spinner);
    return c != nullptr ? c->get(tiklo::ValueTime).toString() : QString();
}

Hms frmCycleTime::spinnerHms(QWidget* spinner) const {
    ControlInterface* c = controlOf(spinner);
    if (c == nullptr)
        return {0, 0, 0};
    return {c->get(tiklo::Hour).toInt(), c->get(tiklo::Minute).toInt(), c->get(tiklo::Second).toInt()};
}

void frmCycleTime::onSpinnerChange(TimeRow row) {
    if (!s_.NotReading)
        return;
    s_.NotReading = false;
    QWidget* const widgets[] = {DTPicker2, DTFull, DTvent, DTMeasTime, DTSample};
    QWidget* w = widgets[static_cast<int>(row)];
    // A time still being typed is only drawn; the limits and the marking wait for the whole time.
    if (row != TimeRow::Sample && spinnerText(w).contains(u'_')) {
        s_.NotReading = true;
        CycleDraw(false);
        return;
    }
    // A limit applies to a time the user entered, not to the time as read standing in its row.
    const bool asRead = spinnerHms(w) == s_.TimesShown[static_cast<size_t>(row)];
    if (!ctx_.get<CoreState>().ServiceMode && !asRead) {
        const int seconds = spinnerSeconds(w);
        const int limited = LimitTimeSeconds(row, seconds);
        if (limited != seconds)
            setSpinnerSeconds(w, limited);
    }
    MarkChangedSettings();
    s_.NotReading = true;
    CycleDraw(false);
}

void frmCycleTime::CheckVentilationAgainstCycle() {
    const int full = spinnerSeconds(DTFull);
    // The rule binds two rows: where the mode's layout hides the full cycle it does not apply.
    if (DTFull->isVisibleTo(this) && DTvent->isVisibleTo(this)) {
        const Hms vent = spinnerHms(DTvent);
        const int ventilation = vent.minute.value_or(0) * 60 + vent.second.value_or(0);
        // Told once for each pair of times, not again at every focus change while nothing was edited
        // (a box at each change would also swallow the keys typed meanwhile).
        const std::pair<int, int> times{ventilation, full};
        if (ventilation >= full && ventilationToldFor_ != times) {
            ventilationToldFor_ = times;
            ctx_.ui().messageKey(QStringLiteral("TxtTT_079"), MsgButtons::Ok, MsgIcon::Information);
        } else if (ventilation < full) {
            ventilationToldFor_.reset();
        }
    }
    setSpinnerSeconds(DTFull, full);
}

} // namespace tervo
