/*
 * Lays out and paints the cycle strip of a day with its time marker, working in twips (15 to a
 * pixel) and turning them into pixels when placing or painting. A draw stores the input together
 * with the strip's current rectangle, has ComputeCycleGraph make the geometry from it and asks for
 * a repaint, and the paint code only reads that stored geometry. The marker is placed by the same
 * geometry, so draw() comes before showTime(). A resize lays the strip out anew and draws the last
 * input again.
 */
#include "operation/CycleGraph.h"

#include "core/WindowKit.h"
#include "operation/CycleStatus.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace tervo {

namespace {

// Places inside the frame, in twips: room for the hour numbers above the strip, for the cycle
// numbers and the marker's clock below it.
constexpr int StripLeftTw = 120;
// The hour numbers begin 320 twips above the strip, so 420 leaves 100 twips, 6 whole pixels, over
// them.
constexpr int StripTopTw = 420;
constexpr int StripHeightTw = 480;
constexpr int StripRightMarginTw = 300;
constexpr unsigned StripBackground = 0xFFFFFF;

QColor Rgb(unsigned rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Cuts the fraction off: 25 twips give 1 pixel, 80 give 5.
int Px(double twips) {
    return static_cast<int>(twips / 15.0);
}

} // namespace

CycleGraph::CycleGraph(QWidget* parent) : QFrame(parent) {
    picCycle = new QWidget(this);
    picCycle->setObjectName(QStringLiteral("picCycle"));
    // The strip is a plain QWidget, and a widget may only be painted during its own paint event,
    // so the frame catches that event in eventFilter().
    picCycle->installEventFilter(this);
    picCycleTime1 = new QFrame(this);
    picCycleTime1->setObjectName(QStringLiteral("picCycleTime1"));
    picCycleTime2 = new QFrame(this);
    picCycleTime2->setObjectName(QStringLiteral("picCycleTime2"));
    for (QFrame* f : {picCycleTime1, picCycleTime2}) {
        f->setAutoFillBackground(true);
        QPalette p = f->palette();
        p.setColor(QPalette::Window, Qt::black);
        f->setPalette(p);
        f->hide();
    }
    // As a child of the clock box the label hides and shows with it, and the box's black stays
    // visible around it as a border.
    lblCycleTime3 = new QLabel(picCycleTime2);
    lblCycleTime3->setObjectName(QStringLiteral("lblCycleTime3"));
    lblCycleTime3->setAlignment(Qt::AlignCenter);
    lblCycleTime3->setAutoFillBackground(true);
    lblCycleTime3->setGeometry(Tw{25, 25, 930, 220}.pixels());
    layoutStrip();
}

unsigned CycleGraph::background() const {
    return StripBackground;
}

void CycleGraph::layoutStrip() {
    // A frame of 800 pixels is 12000 twips and leaves 11580 for the strip; a frame narrower than
    // the margins gives 0, not a negative width.
    const int widthTw = std::max(0, width() * 15 - StripLeftTw - StripRightMarginTw);
    picCycle->setGeometry(Tw{StripLeftTw, StripTopTw, widthTw, StripHeightTw}.pixels());
}

void CycleGraph::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutStrip();
    draw(input_);
}

void CycleGraph::draw(CycleGraphInput input) {
    input.stripLeft = picCycle->x() * 15;
    input.stripTop = picCycle->y() * 15;
    input.stripWidth = picCycle->width() * 15;
    input.stripHeight = picCycle->height() * 15;
    input_ = input;
    geometry_ = ComputeCycleGraph(input_);
    // Both need the request: the frame paints the hour scale and the cycle numbers, the strip its
    // bars.
    update();
    picCycle->update();
}

void CycleGraph::showTime(int secondsOfDay, int phase) {
    if (secondsOfDay < 0) {
        picCycleTime1->hide();
        picCycleTime2->hide();
        return;
    }
    const int stripLeft = picCycle->x() * 15;
    const int stripTop = picCycle->y() * 15;
    const int stripHeight = picCycle->height() * 15;
    const double x = TimeMarkerLeft(geometry_, stripLeft, secondsOfDay);
    // Kept before placeMarkerBox(), which reads it, and for later text changes that place the box
    // again without a new time.
    markerLeftTw_ = x;
    picCycleTime1->setGeometry(Px(x), Px(stripTop - 80), Px(25) + 1, Px(stripHeight + 160));
    placeMarkerBox();
    QPalette p = lblCycleTime3->palette();
    p.setColor(QPalette::Window, Rgb(PhaseMarkerColour(phase, StripBackground)));
    lblCycleTime3->setPalette(p);
    picCycleTime1->show();
    picCycleTime1->raise();
    picCycleTime2->show();
}

void CycleGraph::setMarkerText(const QString& text) {
    lblCycleTime3->setText(text);
    placeMarkerBox();
}

void CycleGraph::placeMarkerBox() {
    // The clock box is as wide as its text needs (the clock and the track label after it), never
    // narrower than its design width, and stays inside the frame at both ends of the day.
    const int inset = Px(25);
    const int textWidth = lblCycleTime3->fontMetrics().horizontalAdvance(lblCycleTime3->text());
    // One inset on each side is the black border, the other is air beside the text: 80 pixels of
    // text make a box of 84, while short texts stay at 66.
    const int boxWidth = std::max(Px(990), textWidth + 4 * inset);
    const int stripBottom = picCycle->y() + picCycle->height();
    // The upper bound is held at 0 or more because std::clamp needs its bounds in order. With a
    // frame of 800 and a box of 66 pixels, a marker at 11700 twips asks for 753 and gets 734.
    const int boxLeft = std::clamp(Px(markerLeftTw_ - 400), 0, std::max(0, width() - boxWidth));
    picCycleTime2->setGeometry(boxLeft, stripBottom + Px(240), boxWidth, Px(280));
    lblCycleTime3->setGeometry(inset, inset, boxWidth - 2 * inset, Px(220));
}

bool CycleGraph::markerShown() const {
    // isHidden() tells whether the box itself was hidden, so the answer holds even while the
    // window is not on screen.
    return !picCycleTime2->isHidden();
}

QString CycleGraph::markerText() const {
    return lblCycleTime3->text();
}

bool CycleGraph::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picCycle && event->type() == QEvent::Paint) {
        paintStrip();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void CycleGraph::paintStrip() {
    QPainter p(picCycle);
    p.fillRect(picCycle->rect(), Rgb(StripBackground));
    // Drawn in the order of the list: per cycle measurement, sample, then ventilation on top.
    for (const CycleBar& b : geometry_.bars) {
        unsigned colour = CycleColour::Measurement;
        switch (b.kind) {
        case BarKind::Measurement:
            colour = CycleColour::Measurement;
            break;
        case BarKind::Sample:
            colour = CycleColour::Sample;
            break;
        case BarKind::Ventilation:
            colour = CycleColour::Ventilation;
            break;
        case BarKind::Warming:
            colour = CycleColour::Warming;
            break;
        }
        // A bar of 6 twips would be 0.4 pixels wide; the minimum of 1 keeps it visible.
        p.fillRect(QRectF(b.left / 15.0, b.top / 15.0, std::max(1.0, b.width / 15.0), b.height / 15.0), Rgb(colour));
    }
    p.setPen(Qt::black);
    // A one-pixel outline reaches one pixel beyond its rectangle's size, so the rectangle is
    // shrunk to keep the right and bottom edges inside.
    p.drawRect(picCycle->rect().adjusted(0, 0, -1, -1));
}

void CycleGraph::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    DrawHourScale(p, 25, picCycle->x() * 15, picCycle->y() * 15);
    // The cycle numbers under the strip, in blue.
    p.setPen(QColor(0, 0, 255));
    for (const CycleNumber& n : geometry_.numbers)
        p.drawText(QRect(Px(n.left), Px(n.top), Px(300), Px(200)), Qt::AlignLeft | Qt::AlignTop,
                   QString::number(n.number));
}

void CycleGraph::DrawHourScale(QPainter& p, int hours, int stripLeft, int stripTop) {
    p.setPen(Qt::black);
    // A tick per hour and half hour, the hour numbers over them (24 reads 0).
    for (int i = 0; i < hours; ++i) {
        const int x = stripLeft + i * geometry_.hourWidth + 15;
        p.fillRect(QRect(Px(x), Px(stripTop - 100), 1, Px(100)), Qt::black);
        // The last tick closes the day, so no half hour follows it.
        if (i < hours - 1)
            p.fillRect(QRect(Px(x + geometry_.hourWidth / 2), Px(stripTop - 50), 1, Px(50)), Qt::black);
        p.drawText(QRect(Px(x - 85 - 60), Px(stripTop - 320), Px(300), Px(200)), Qt::AlignCenter,
                   QString::number(i == 24 ? 0 : i));
    }
}

} // namespace tervo
