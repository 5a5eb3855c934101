/*
 * Draws named X/Y series on two shared value axes and renders the chart to an image or a PNG file.
 * Adding a point creates its series on first use, and a map from name to series lets later calls
 * find it again, clear it or measure it. New points do not move the axes: the ranges follow the
 * data when autoscale is called. Image output borrows the live chart, resizes it for the drawing
 * and then restores its size.
 */
#include "core/XYChart.h"

#include "core/FileWriter.h"

#include <QBuffer>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <limits>

namespace tervo {

namespace {

QString AxisTitle(const QString& title, const QString& unit) {
    return unit.isEmpty() ? title : title + QStringLiteral(" [") + unit + u']';
}

// Range of one axis: a single value or none gets a width of 1 around it.
void SetRange(QValueAxis* axis, double low, double high) {
    // autoscale starts from +infinity and -infinity, so low stays above high when there are no
    // points; the axis then shows 0 to 1.
    if (low > high) {
        low = 0;
        high = 1;
    } else if (low == high) {
        // A lone value of 5 gives 4.5 to 5.5, as a range of no width could not be drawn.
        low -= 0.5;
        high += 0.5;
    }
    axis->setRange(low, high);
    // This widens the range just set, so it has to come after setRange.
    axis->applyNiceNumbers();
}

} // namespace

XYChart::XYChart(QWidget* parent) : QChartView(parent), axisX_(new QValueAxis), axisY_(new QValueAxis) {
    setRenderHint(QPainter::Antialiasing);
    chart()->addAxis(axisX_, Qt::AlignBottom);
    chart()->addAxis(axisY_, Qt::AlignLeft);
}

void XYChart::setAxisTitles(const QString& xTitle, const QString& xUnit, const QString& yTitle,
                            const QString& yUnit) {
    axisX_->setTitleText(AxisTitle(xTitle, xUnit));
    axisY_->setTitleText(AxisTitle(yTitle, yUnit));
}

QXYSeries* XYChart::addSeries(const QString& name, SeriesKind kind) {
    // An existing series keeps its kind; the kind asked for now is ignored.
    if (QXYSeries* existing = series(name))
        return existing;
    QXYSeries* s = kind == SeriesKind::Points ? static_cast<QXYSeries*>(new QScatterSeries)
                                              : static_cast<QXYSeries*>(new QLineSeries);
    s->setName(name);
    // The chart takes ownership here, and a series can be attached to the axes only once it is in
    // the chart.
    chart()->addSeries(s);
    s->attachAxis(axisX_);
    s->attachAxis(axisY_);
    series_[name] = s;
    return s;
}

QXYSeries* XYChart::series(const QString& name) const {
    const auto it = series_.find(name);
    return it == series_.end() ? nullptr : it->second;
}

void XYChart::addPoint(const QString& seriesName, double x, double y) {
    addSeries(seriesName)->append(x, y);
}

void XYChart::clearPoints() {
    for (const auto& [name, s] : series_)
        s->clear();
}

void XYChart::autoscale() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double xLow = inf, xHigh = -inf, yLow = inf, yHigh = -inf;
    for (const auto& [name, s] : series_)
        for (const QPointF& p : s->points()) {
            xLow = std::min(xLow, p.x());
            xHigh = std::max(xHigh, p.x());
            yLow = std::min(yLow, p.y());
            yHigh = std::max(yHigh, p.y());
        }
    SetRange(axisX_, xLow, xHigh);
    SetRange(axisY_, yLow, yHigh);
}

QImage XYChart::renderImage(const QSize& size) {
    QChart* c = chart();
    const QSizeF viewSize = c->size();
    c->resize(size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The source area is in scene coordinates, so it starts at the chart's own position.
        const QRectF area(c->pos(), QSizeF(size));
        c->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), area);
    }
    c->resize(viewSize);
    return image;
}

bool XYChart::savePng(const QString& path, const QSize& size) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !renderImage(size).save(&buffer, "PNG"))
        return false;
    // The PNG is complete in memory before the path is touched.
    FileWriter file(path);
    return file.open() && file.writeAll(png) && file.commit();
}

} // namespace tervo
