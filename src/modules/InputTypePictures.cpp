#include "modules/InputTypePictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace tervo {

namespace {

constexpr int Width = 220;
constexpr int Height = 200;

} // namespace

QPixmap InputTypePicture(int picture) {
    QPixmap pixmap(Width, Height);
    pixmap.fill(Qt::white);
    if (picture < 1 || picture > InputTypePictureCount)
        return pixmap;
    const int input = (picture - 1) % 8 + 1;
    const bool current = picture > 8;

    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    const QPen wire(Qt::black, 2);
    p.setPen(wire);

    // The module's terminal block on the right: the input and its common terminal.
    const QRect block(140, 30, 60, 140);
    p.setBrush(QColor(230, 230, 230));
    p.drawRect(block);
    p.setBrush(Qt::NoBrush);
    const QPoint plus(block.left(), 60);
    const QPoint common(block.left(), 140);
    for (const QPoint& t : {plus, common})
        p.drawEllipse(t, 5, 5);
    p.drawText(QRect(block.left() + 8, 50, 50, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("IN%1").arg(input));
    p.drawText(QRect(block.left() + 8, 130, 50, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("COM"));

    // The source on the left, wired to the two terminals.
    const QPoint centre(60, 100);
    const int r = 26;
    p.drawEllipse(centre, r, r);
    p.drawLine(centre.x(), centre.y() - r, centre.x(), 60);
    p.drawLine(centre.x(), 60, plus.x() - 5, 60);
    p.drawLine(centre.x(), centre.y() + r, centre.x(), 140);
    p.drawLine(centre.x(), 140, common.x() - 5, 140);
    if (current) {
        // A current source: an arrow through the circle, pointing to the input.
        p.drawLine(centre.x(), centre.y() + 16, centre.x(), centre.y() - 16);
        QPainterPath head;
        head.moveTo(centre.x(), centre.y() - 18);
        head.lineTo(centre.x() - 6, centre.y() - 8);
        head.lineTo(centre.x() + 6, centre.y() - 8);
        head.closeSubpath();
        p.fillPath(head, Qt::black);
    } else {
        // A voltage source: its plus and minus poles.
        p.drawText(QRect(centre.x() - 10, centre.y() - 22, 20, 20), Qt::AlignCenter, QStringLiteral("+"));
        p.drawText(QRect(centre.x() - 10, centre.y() + 2, 20, 20), Qt::AlignCenter, QStringLiteral("\u2212"));
    }
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 170, Width, 24), Qt::AlignCenter, current ? QStringLiteral("I [mA]") : QStringLiteral("U [V]"));
    return pixmap;
}

} // namespace tervo
