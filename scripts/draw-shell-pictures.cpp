// Draws the pictures of the about and splash windows into data/image/.
// Build and run from the project's root (needs qt6-base-dev and fonts-dejavu-core):
//   g++ -std=c++20 -fPIC scripts/draw-shell-pictures.cpp -o /tmp/draw-shell-pictures \
//       $(pkg-config --cflags --libs Qt6Gui) && QT_QPA_PLATFORM=offscreen /tmp/draw-shell-pictures data/image
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// A round gauge with a needle: the sign of a measuring unit.
void DrawGauge(QPainter& p, QPointF centre, double radius, QColor colour) {
    // Widths and lengths here are fractions of radius, so one drawing serves all sizes. The stroke
    // lies half on each side of the circle: for radius 28 it is 3.92 wide and the ring reaches
    // 29.96 from the centre, room the caller has to leave.
    p.setPen(QPen(colour, radius * 0.14));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(colour, radius * 0.08, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i <= 6; ++i) {
        // Seven ticks 40 degrees apart, from 210 at the lower left (i = 0) over 90 at the top (i =
        // 3) to -30 at the lower right (i = 6). The sine is negated because y grows downwards in
        // an image.
        const double a = (210.0 - i * 40.0) * 3.14159265 / 180.0;
        const QPointF dir(std::cos(a), -std::sin(a));
        p.drawLine(centre + dir * radius * 0.62, centre + dir * radius * 0.8);
    }
    p.setPen(QPen(colour.darker(130), radius * 0.12, Qt::SolidLine, Qt::RoundCap));
    // The needle points to 60 degrees, between the ticks at 90 and 50. The disc drawn last covers
    // its inner end.
    const double a = 60.0 * 3.14159265 / 180.0;
    p.drawLine(centre, centre + QPointF(std::cos(a), -std::sin(a)) * radius * 0.7);
    p.setBrush(colour.darker(130));
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre, radius * 0.12, radius * 0.12);
}

QImage Banner(const QString& title, const QString& subtitle, QColor from, QColor to) {
    QImage image(360, 90, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; without this fill the corners outside the rounded frame
    // would show them.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 360, 0);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    QPainterPath frame;
    // The frame keeps one pixel free on each side (1 + 358 = 359 of 360), so its smoothed edge is
    // not cut off.
    frame.addRoundedRect(QRectF(1, 1, 358, 88), 10, 10);
    p.fillPath(frame, g);
    DrawGauge(p, QPointF(48, 45), 28, Qt::white);
    p.setPen(Qt::white);
    QFont big(QStringLiteral("DejaVu Sans"), 26, QFont::Bold);
    p.setFont(big);
    p.drawText(QRectF(92, 8, 260, 48), Qt::AlignLeft | Qt::AlignVCenter, title);
    QFont small(QStringLiteral("DejaVu Sans"), 10);
    p.setFont(small);
    p.drawText(QRectF(94, 54, 260, 24), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    return image;
}

QImage Icon(QColor colour) {
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 4, 88, 88), 18, 18);
    DrawGauge(p, QPointF(48, 50), 30, Qt::white);
    return image;
}

QImage Splash() {
    QImage image(480, 270, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 270);
    g.setColorAt(0, QColor(22, 70, 120));
    g.setColorAt(1, QColor(10, 34, 60));
    // The gradient covers the whole image, so no transparent fill has to come before it.
    p.fillRect(image.rect(), g);
    DrawGauge(p, QPointF(240, 100), 54, QColor(230, 240, 250));
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 28, QFont::Bold));
    p.drawText(QRectF(0, 168, 480, 44), Qt::AlignCenter, QStringLiteral("Tervo"));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    p.drawText(QRectF(0, 212, 480, 26), Qt::AlignCenter,
               QStringLiteral("Service software for gas analysers"));
    return image;
}

bool Save(const QImage& image, const QString& folder, const char* name) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    // Saving creates no folder: when the target folder is missing, this ends with the message and
    // false.
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The application object has to exist before text is drawn, as Qt's fonts depend on it.
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("data/image");
    const QString subtitle = QStringLiteral("Service software for gas analysers");
    bool ok = Save(Banner(QStringLiteral("Tervo"), subtitle, QColor(22, 70, 120), QColor(60, 130, 190)),
                   folder, "about_title_0.png");
    // The &= runs its right side even when ok is already false, so one failed picture does not
    // keep the others from being written, and the exit code is 1 if at least one failed.
    ok &= Save(Banner(QStringLiteral("Lantrice WGX"), subtitle, QColor(20, 100, 70), QColor(70, 160, 110)),
               folder, "about_title_1.png");
    ok &= Save(Banner(QStringLiteral("Mireton VQT"), subtitle, QColor(120, 40, 30), QColor(190, 90, 60)),
               folder, "about_title_2.png");
    ok &= Save(Icon(QColor(90, 60, 140)), folder, "about_birna.png");
    ok &= Save(Splash(), folder, "splash.png");
    return ok ? 0 : 1;
}
