/*
 * Builds a fixed panel of caption and value labels with a day scale beneath, and lets its owner
 * replace the texts shown. The constructor creates the widgets from top to bottom, with one
 * running offset deciding where each goes, so inserting or moving a row shifts everything placed
 * after it. Until a setter is called, a value label keeps the placeholder text given at
 * construction. The setters display their text as passed, without parsing or checking it.
 */
#include "operation/CyclesInfo.h"

#include "core/AppContext.h"
#include "core/WindowKit.h"

#include <QFrame>
#include <QLabel>

namespace tervo {

namespace {

constexpr int RowHeight = 255;
constexpr int CaptionWidth = 2000;
// Captions start at 60 and are 2000 wide, so they end at 2060 and leave a gap of 40 before the
// values.
constexpr int ValueLeft = 2100;
constexpr int ValueWidth = 1900;

// A caption label and its value label on one row.
void Row(std::array<QLabel*, 2>& pair, QWidget* parent, const char* name, int top, const char* caption,
         const char* value) {
    Place(pair, 0, parent, name, {60, top, CaptionWidth, RowHeight}, Caption::Literal(caption));
    Place(pair, 1, parent, name, {ValueLeft, top, ValueWidth, RowHeight}, Caption::Literal(value));
}

} // namespace

CyclesInfo::CyclesInfo(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("CyclesInfo"));
    int top = 60;
    // Advances the offset before returning it, so the first row uses top itself: 60, then 345,
    // then 630.
    const auto next = [&top] { return top += RowHeight + 30; };
    Row(lblCurrPhase, this, "lblCurrPhase", top, "Current phase:", "MEASUREMENTS M+A");
    Row(lblCycleType, this, "lblCycleType", next(), "Cycle type:", "EVEN (track 0)");
    Row(lblCycleNo, this, "lblCycleNo", next(), "Cycle number:", "1");
    Place(lblCurrTime, this, "lblCurrTime", {60, next(), CaptionWidth, 2 * RowHeight},
          Caption::Literal("Current time\n00:00:00"));
    // Moves down to the second line of the two-line label, from 915 to 1170, so the phase end sits
    // beside the time and not beside its heading.
    top += RowHeight;
    // Only element 1 is created here; element 0 stays null.
    Place(lblCurrPhaseEnd, 1, this, "lblCurrPhaseEnd", {ValueLeft, top, ValueWidth, RowHeight},
          Caption::Literal("00:00:00"));
    Place(lblNextZeroing, 0, this, "lblNextZeroing", {60, next(), CaptionWidth, 2 * RowHeight},
          Caption::Literal("Next zeroing at\n00:00:00"));
    Place(lblNextZeroing, 1, this, "lblNextZeroing", {ValueLeft, top, ValueWidth, RowHeight}, Caption::Literal("00:00:00"));
    top += RowHeight;
    Row(lblStandbyTime, this, "lblStandbyTime", next(), "Stand-by time:", "00:00:00");
    Row(lblPreStandbyTime, this, "lblPreStandbyTime", next(), "Pre stand-by time:", "00:00:00");
    Row(lblMeasureTime, this, "lblMeasureTime", next(), "Measurements time:", "00:00:00");
    Row(lblAUXTime, this, "lblAUXTime", next(), "AUX canal time:", "00:00:00");
    Row(lblVentTime, this, "lblVentTime", next(), "Ventilation time:", "00:00:00");
    Row(lblWarmingTime, this, "lblWarmingTime", next(), "Warming time:", "00:00:00");
    Row(lblCycleTime, this, "lblCycleTime", next(), "Cycle time:", "00:00:00");
    // The day scale under the rows: its bar area and its two ends.
    Place(picCyclesBar, this, "picCyclesBar", {60, next(), ValueLeft + ValueWidth - 60, 300});
    picCyclesBar->setFrameShape(QFrame::Box);
    // Scale lines at every 10th of the day; the current-time lines start at the left end.
    for (int i = 0; i < static_cast<int>(frmLine.size()); ++i) {
        // The step is (2100 + 1900 - 90) / 10 = 391, which puts the eleventh line at 3910, still
        // inside the bar's width of 3940.
        Place(frmLine, i, picCyclesBar, "frmLine", {i * (ValueLeft + ValueWidth - 90) / 10, 0, 15, 300});
        frmLine[static_cast<size_t>(i)]->setFrameShape(QFrame::VLine);
    }
    for (int i = 0; i < static_cast<int>(frmCurrTimeLine.size()); ++i) {
        // Three pieces, each 100 high, stack at 0, 100 and 200 to span the bar's height of 300.
        Place(frmCurrTimeLine, i, picCyclesBar, "frmCurrTimeLine", {0, i * 100, 15, 100});
        frmCurrTimeLine[static_cast<size_t>(i)]->setFrameShape(QFrame::VLine);
    }
    top += 330;
    Place(Label1, this, "Label1", {60, top, 1000, RowHeight}, Caption::Literal("00:00:00"));
    Place(Label2, this, "Label2", {ValueLeft + ValueWidth - 1000, top, 1000, RowHeight}, Caption::Literal("23:59:59"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resize(Tw{0, 0, ValueLeft + ValueWidth + 60, top + RowHeight + 60}.pixels().size());
    LocaliseWindow(ctx_, this);
}

CyclesInfo::~CyclesInfo() {
    // Runs before the QWidget destructor deletes the child widgets, so the lists never hold
    // pointers to frames already deleted.
    RemoveCycleShapes();
}

bool CyclesInfo::IsShapeArrayEmpty(const QList<QFrame*>& shapes) {
    return shapes.isEmpty();
}

void CyclesInfo::RemoveCycleShapes() {
    // The cycle list alone decides: while it is empty, the other two lists are not touched.
    if (IsShapeArrayEmpty(cycleShapes_))
        return;
    for (QList<QFrame*>* shapes : {&cycleShapes_, &ventilationShapes_, &measurementShapes_}) {
        qDeleteAll(*shapes);
        // qDeleteAll leaves the dangling pointers in the list, so clearing it keeps a second call
        // from deleting them again.
        shapes->clear();
    }
}

void CyclesInfo::SetCycleTime(const QString& text) {
    lblCycleTime[1]->setText(text);
}

void CyclesInfo::SetWarmingTime(const QString& text) {
    lblWarmingTime[1]->setText(text);
}

void CyclesInfo::SetVentilationTime(const QString& text) {
    lblVentTime[1]->setText(text);
}

void CyclesInfo::SetAUXTime(const QString& text) {
    lblAUXTime[1]->setText(text);
}

void CyclesInfo::SetMeasurementTime(const QString& text) {
    lblMeasureTime[1]->setText(text);
}

void CyclesInfo::ShowTime(const QString& text) {
    // Replaces the label's whole text, so the heading has to be written again with each time.
    lblCurrTime->setText(QStringLiteral("Current time\r\n") + text);
}

void CyclesInfo::SetCurrPhase(uint8_t phase) {
    static const char* const keys[] = {"TxtTT_018", "TxtTT_019", "TxtTT_020", "TxtTT_021",
                                       "TxtTT_022", "TxtTT_023", "TxtTT_024"};
    // The bound must match the last index of keys: phase 6 takes the seventh key, while 7 already
    // shows the dashes.
    lblCurrPhase[1]->setText(phase <= 6 ? ctx_.text(QString::fromLatin1(keys[phase])) : QStringLiteral(" --- "));
}

} // namespace tervo
