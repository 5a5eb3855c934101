#pragma once

#include "operation/WorkModeModel.h"

#include <QFrame>

class QLabel;
class QPainter;

namespace tervo {

// The 24-hour cycle graph ("Cycle viewer"): an hour scale over a strip on which the cycles of the
// settings are drawn as bars (measurement, sample, ventilation, warming), their numbers under it,
// and the live time marker with the unit's clock. The frame is frmCycleGraph; the strip picCycle.
class CycleGraph : public QFrame {
    Q_OBJECT
public:
    explicit CycleGraph(QWidget* parent);

    // Draws the cycles of the input; the strip's place and size are taken from the widget.
    void draw(CycleGraphInput input);
    // Places the time marker at a time of day with the colour of the phase; below 0 hides it.
    void showTime(int secondsOfDay, int phase);
    // The text of the clock box under the marker; the box grows to fit it.
    void setMarkerText(const QString& text);

    const CycleGraphGeometry& geometryDrawn() const { return geometry_; }
    const CycleGraphInput& inputDrawn() const { return input_; }
    bool markerShown() const;
    QString markerText() const;
    QWidget* strip() const { return picCycle; }
    unsigned background() const;

    QWidget* picCycle = nullptr;
    QFrame* picCycleTime1 = nullptr;
    QFrame* picCycleTime2 = nullptr;
    QLabel* lblCycleTime3 = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutStrip();
    // The hour scale over the strip: `hours` hour ticks from the strip's left, with half-hour ticks.
    void DrawHourScale(QPainter& p, int hours, int stripLeft, int stripTop);
    void paintStrip();
    void placeMarkerBox();

    CycleGraphInput input_;
    double markerLeftTw_ = 0; // where the marker stands, in twips from the frame's left
    CycleGraphGeometry geometry_;
};

} // namespace tervo
