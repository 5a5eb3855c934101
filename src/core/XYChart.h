#pragma once

// The chart of the windows that draw curves and readings (calibration curves, logger sessions): named
// series of X/Y points on value axes whose titles carry their units, scaled to the data, and saved as a
// PNG image of any size without being on screen.

#include <QChartView>
#include <QString>

#include <map>

class QValueAxis;
class QXYSeries;

namespace tervo {

class XYChart : public QChartView {
    Q_OBJECT
public:
    enum class SeriesKind { Line, Points };

    explicit XYChart(QWidget* parent = nullptr);

    // Axis titles as "Concentration [ppm]"; an empty unit leaves the brackets out.
    void setAxisTitles(const QString& xTitle, const QString& xUnit, const QString& yTitle, const QString& yUnit);
    // The series of that name, added on first use (its name shows in the legend).
    QXYSeries* addSeries(const QString& name, SeriesKind kind = SeriesKind::Line);
    QXYSeries* series(const QString& name) const;
    void addPoint(const QString& seriesName, double x, double y);
    // Removes the points of every series (the series stay).
    void clearPoints();
    // Sets both axes to the range of all points, rounded out to readable tick steps.
    void autoscale();

    QValueAxis* axisX() const { return axisX_; }
    QValueAxis* axisY() const { return axisY_; }

    // The chart drawn at the given size on white, whatever the view's own size.
    QImage renderImage(const QSize& size);
    // Saves renderImage(size) as PNG; false when the file cannot be written.
    bool savePng(const QString& path, const QSize& size);

private:
    QValueAxis* axisX_;
    QValueAxis* axisY_;
    std::map<QString, QXYSeries*> series_;
};

} // namespace tervo
