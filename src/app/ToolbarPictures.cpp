/*
 * Draws the toolbar's button pictures in code. ToolbarPicture looks a key up in a table of drawing
 * functions, and Paint runs the one it finds on a transparent pixmap, scaled so that the function
 * can work in grid units whatever the pixel size. Each drawing function sets the pens and brushes
 * it needs, and later shapes cover earlier ones, so the order of the calls is part of the picture.
 * Nothing is cached: each call with a known key paints both sizes again.
 */
#include "ToolbarPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tervo {

namespace {

// Every picture is drawn on a grid of 24 x 24 units, at the toolbar's size and at twice it for
// screens that scale.
constexpr int Units = 24;

const QColor Outline(60, 64, 72);
const QColor Paper(250, 250, 246);
const QColor Blue(52, 112, 196);
const QColor Green(46, 150, 80);
const QColor Amber(224, 160, 40);
const QColor Grey(150, 156, 166);

QPen LinePen(const QColor& colour, qreal width = 1.5) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// An arrow turning clockwise round the centre, its head at the top.
void DrawRefresh(QPainter& p) {
    p.setPen(LinePen(Green, 2.5));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc runs from 60 to 350 degrees, leaving a gap of 70 at the upper right; the head covers its
    // end at 60 degrees, near (15.75, 5.5).
    p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
    QPainterPath head;
    head.moveTo(13, 1.5);
    head.lineTo(19.5, 5);
    head.lineTo(13.5, 9.5);
    head.closeSubpath();
    p.setPen(LinePen(Green, 1));
    p.setBrush(Green);
    p.drawPath(head);
}

// A plug on its cable.
void DrawPort(QPainter& p) {
    p.setPen(LinePen(Outline, 2));
    p.drawLine(QPointF(9, 3), QPointF(9, 8));
    p.drawLine(QPointF(15, 3), QPointF(15, 8));
    p.setPen(LinePen(Outline));
    p.setBrush(Grey);
    p.drawRoundedRect(QRectF(5.5, 8, 13, 8), 2, 2);
    p.setPen(LinePen(Blue, 2.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath cable;
    cable.moveTo(12, 16);
    // The first control point lies straight below the start, so the cable leaves the plug's lower
    // edge vertically before it bends right.
    cable.cubicTo(12, 21, 18, 19, 20, 22.5);
    p.drawPath(cable);
}

// Three sliders.
void DrawSettings(QPainter& p) {
    const qreal knobs[] = {8, 15, 11};
    for (int i = 0; i < 3; ++i) {
        // The rows fall at 5.5, 12 and 18.5. Each knob is centred on its x value, so 8 spans 5.5
        // to 10.5.
        const qreal y = 5.5 + 6.5 * i;
        p.setPen(LinePen(Outline, 1.5));
        p.drawLine(QPointF(3, y), QPointF(21, y));
        p.setPen(LinePen(Outline, 1));
        p.setBrush(Amber);
        p.drawRoundedRect(QRectF(knobs[i] - 2.5, y - 3, 5, 6), 1.5, 1.5);
    }
}

// A table with its heading row.
void DrawResults(QPainter& p) {
    const QRectF sheet(3.5, 4.5, 17, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(Paper);
    p.drawRect(sheet);
    p.setBrush(Blue);
    p.drawRect(QRectF(3.5, 4.5, 17, 4));
    // The outline comes after the fills and has no brush; otherwise the heading band would cover
    // part of it, or a fill would hide the band.
    p.setPen(LinePen(Outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(sheet);
    for (const qreal y : {8.5, 12.2, 15.9})
        p.drawLine(QPointF(3.5, y), QPointF(20.5, y));
    for (const qreal x : {9.2, 14.8})
        p.drawLine(QPointF(x, 4.5), QPointF(x, 19.5));
}

// A memory card: a cut corner and its contacts.
void DrawFlashcard(QPainter& p) {
    QPainterPath card;
    card.moveTo(5.5, 2.5);
    card.lineTo(14.5, 2.5);
    card.lineTo(18.5, 6.5);
    card.lineTo(18.5, 21.5);
    card.lineTo(5.5, 21.5);
    card.closeSubpath();
    p.setPen(LinePen(Outline, 1));
    p.setBrush(Blue);
    p.drawPath(card);
    p.setPen(Qt::NoPen);
    p.setBrush(Amber);
    // Contacts start at 7, 9.6, 12.2 and 14.8, each 1.6 wide, with a gap of 1 unit between them.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(7 + 2.6 * i, 4, 1.6, 4));
    p.setBrush(Paper);
    p.drawRect(QRectF(7.5, 12, 9, 7.5));
}

// A screen on its stand, with a reading on it.
void DrawDisplay(QPainter& p) {
    p.setPen(LinePen(Outline, 1));
    p.setBrush(Outline);
    p.drawRoundedRect(QRectF(2.5, 3.5, 19, 13), 1.5, 1.5);
    p.setBrush(QColor(40, 60, 50));
    p.drawRect(QRectF(4.5, 5.5, 15, 9));
    p.setPen(LinePen(Green, 1.8));
    p.drawLine(QPointF(6.5, 10), QPointF(11, 10));
    p.drawLine(QPointF(13, 10), QPointF(17.5, 10));
    p.setPen(LinePen(Outline, 2));
    // The stand starts at 16.5, the lower edge of the case (3.5 + 13).
    p.drawLine(QPointF(12, 16.5), QPointF(12, 20));
    p.drawLine(QPointF(7.5, 20.5), QPointF(16.5, 20.5));
}

// A clock.
void DrawScheduler(QPainter& p) {
    p.setPen(LinePen(Outline, 1.5));
    p.setBrush(Paper);
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.setPen(LinePen(Outline, 1));
    // Marks at 0, 90, 180 and 270 degrees. Save and restore undo the shift and turn each time;
    // without them the transforms would add up and also displace the hands.
    for (int h = 0; h < 12; h += 3) {
        p.save();
        p.translate(12, 12);
        p.rotate(30.0 * h);
        p.drawLine(QPointF(0, -7.5), QPointF(0, -6));
        p.restore();
    }
    p.setPen(LinePen(Blue, 2));
    p.drawLine(QPointF(12, 12), QPointF(12, 6.5));
    p.drawLine(QPointF(12, 12), QPointF(16, 14));
}

// A signal on a pair of axes.
void DrawAnalogue(QPainter& p) {
    p.setPen(LinePen(Outline, 1.5));
    p.drawLine(QPointF(3.5, 3), QPointF(3.5, 20.5));
    p.drawLine(QPointF(3.5, 20.5), QPointF(21, 20.5));
    p.setPen(LinePen(Blue, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath wave;
    wave.moveTo(4.5, 15);
    wave.cubicTo(8, 3, 11, 3, 13, 11);
    // The control points (11, 3) and (15, 19) lie on one line through the joint (13, 11), at equal
    // distances, so the two curves meet without a kink.
    wave.cubicTo(15, 19, 18, 17, 20.5, 6);
    p.drawPath(wave);
}

// A switch: two contacts and the lever between them, with the coil's mark.
void DrawRelay(QPainter& p) {
    p.setPen(LinePen(Outline, 1.8));
    p.drawLine(QPointF(2.5, 15), QPointF(7, 15));
    p.drawLine(QPointF(17, 15), QPointF(21.5, 15));
    p.drawLine(QPointF(7.5, 15), QPointF(16, 9));
    // The contacts are filled after the lines are drawn, so they cover the line ends. The lever
    // stops at (16, 9), above the right contact: the switch is shown open.
    p.setBrush(Paper);
    p.drawEllipse(QPointF(7.5, 15), 1.6, 1.6);
    p.drawEllipse(QPointF(16.5, 15), 1.6, 1.6);
    p.setPen(LinePen(Amber, 1.5));
    p.setBrush(Amber);
    p.drawRect(QRectF(9.5, 18.5, 5, 3));
    p.setPen(QPen(Outline, 1, Qt::DashLine));
    // The dashed link rises from the coil's top to 13, just below the lever, which is at about
    // 11.8 there.
    p.drawLine(QPointF(12, 18.5), QPointF(12, 13));
}

QPixmap Paint(void (*draw)(QPainter&), int size) {
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so it must be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Size 48 gives a factor of 2, which widens the pens as well, so both sizes keep the same
    // proportions.
    painter.scale(static_cast<qreal>(size) / Units, static_cast<qreal>(size) / Units);
    draw(painter);
    return pixmap;
}

} // namespace

QIcon ToolbarPicture(const QString& key) {
    static const std::pair<const char*, void (*)(QPainter&)> drawings[] = {
        {"refresh", DrawRefresh}, {"port", DrawPort},           {"settings", DrawSettings},
        {"results", DrawResults}, {"flashcard", DrawFlashcard}, {"display", DrawDisplay},
        {"scheduler", DrawScheduler}, {"analogue", DrawAnalogue}, {"relay", DrawRelay},
    };
    // Keys must match exactly, including case.
    for (const auto& [name, draw] : drawings) {
        if (key == QLatin1String(name)) {
            QIcon icon;
            icon.addPixmap(Paint(draw, Units));
            icon.addPixmap(Paint(draw, 2 * Units));
            return icon;
        }
    }
    return {};
}

} // namespace tervo
