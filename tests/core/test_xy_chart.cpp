// The chart helper: axes with units, autoscale, and a PNG of the asked size drawn offscreen.
#include "TestSupport.h"
#include "core/XYChart.h"

#include <QImage>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QXYSeries>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace tervo;

namespace {

// Scans row by row and stops at the first match. The red, green and blue differences are summed
// and must stay below 12: offsets of 4, 4 and 3 match, 4, 4 and 4 do not. Alpha is not compared.
bool HasPixelNear(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) +
                    std::abs(p.blue() - colour.blue()) < 12)
                return true;
        }
    return false;
}

// Googletest builds a new fixture for each test, so points cleared in one test are still there in
// the next.
class XYChartTest : public ::testing::Test {
protected:
    XYChartTest() {
        chart.setAxisTitles(QStringLiteral("Concentration"), QStringLiteral("ppm"), QStringLiteral("Signal"),
                            QStringLiteral("uV"));
        chart.addSeries(QStringLiteral("Curve"));
        chart.addSeries(QStringLiteral("Points"), XYChart::SeriesKind::Points);
        // Eleven points, from (0, 5000) to (2000, 35000) at i = 10; the tests rely on that count
        // and upper end.
        for (int i = 0; i <= 10; ++i)
            chart.addPoint(QStringLiteral("Curve"), i * 200.0, 5000.0 + i * i * 300.0);
        chart.addPoint(QStringLiteral("Points"), 0, 5000);
        chart.addPoint(QStringLiteral("Points"), 2000, 35000);
        // Lies below and left of the whole curve, so the axis minimums hold only if autoscale also
        // takes in this series.
        chart.addPoint(QStringLiteral("Points"), -150, 4000);
        chart.autoscale();
    }
    XYChart chart;
};

TEST_F(XYChartTest, AxesCarryTheirUnitsAndCoverEveryPoint) {
    EXPECT_EQ(chart.axisX()->titleText(), QStringLiteral("Concentration [ppm]"));
    EXPECT_EQ(chart.axisY()->titleText(), QStringLiteral("Signal [uV]"));
    EXPECT_LE(chart.axisX()->min(), -150);
    EXPECT_GE(chart.axisX()->max(), 2000);
    EXPECT_LE(chart.axisY()->min(), 4000);
    EXPECT_GE(chart.axisY()->max(), 35000);
    // Asking for a series again gives the same one.
    EXPECT_EQ(chart.addSeries(QStringLiteral("Curve")), chart.series(QStringLiteral("Curve")));
    EXPECT_EQ(chart.series(QStringLiteral("Curve"))->count(), 11);
    // Empties the series but must keep them, since the next line looks one up again.
    chart.clearPoints();
    EXPECT_EQ(chart.series(QStringLiteral("Points"))->count(), 0);
}

TEST_F(XYChartTest, PngOfTheAskedSizeShowsBothSeriesWhateverTheViewSize) {
    // Differs from the PNG in size and in shape (3:2 against 4:3), so an image merely copied from
    // the view would fail the size check.
    chart.resize(300, 200);
    chart.show();
    ASSERT_EQ(chart.chart()->size(), QSizeF(300, 200));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("curve.png"));
    ASSERT_TRUE(chart.savePng(path, QSize(800, 600)));

    QImage image;
    ASSERT_TRUE(image.load(path, "PNG"));
    EXPECT_EQ(image.size(), QSize(800, 600));
    for (const char* name : {"Curve", "Points"})
        EXPECT_TRUE(HasPixelNear(image, chart.series(QString::fromLatin1(name))->color())) << name;
    EXPECT_EQ(chart.chart()->size(), QSizeF(300, 200)); // the view on screen is left as it was

    // The subfolder was never created, so the save has to report failure through its return value.
    EXPECT_FALSE(chart.savePng(dir.filePath(QStringLiteral("missing/curve.png")), QSize(100, 100)));
}

} // namespace
