#pragma once

// Checks how the anchored controls of a resizable window follow its size.

#include "core/WindowKit.h"

#include <QCoreApplication>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <initializer_list>

namespace tervo::test {

// How a control changes when its window grows: each flag says whether it moves right, moves down,
// grows in width, grows in height by the window's growth. A control in a frame that stretches with
// the window changes by the same amounts.
struct ResizeChange {
    QWidget* control;
    bool right, down, width, height;
};

// Grows the window by `grow` (showing it, if it was hidden, only afterwards, as a window whose saved
// size is restored before it shows), checks each control against its change, checks that the layout
// holds no clipped, overlapping or outside control, then shrinks the window back and checks that
// every control is where it was.
inline void ExpectResizeFollows(QWidget* window, QSize grow, std::initializer_list<ResizeChange> changes) {
    QList<QRect> before;
    for (const ResizeChange& c : changes)
        before << c.control->geometry();
    window->resize(window->size() + grow);
    window->show();
    QCoreApplication::processEvents();
    qsizetype i = 0;
    for (const ResizeChange& c : changes) {
        const QRect& was = before.at(i++);
        const QRect expected(was.x() + (c.right ? grow.width() : 0), was.y() + (c.down ? grow.height() : 0),
                             was.width() + (c.width ? grow.width() : 0), was.height() + (c.height ? grow.height() : 0));
        EXPECT_EQ(c.control->geometry(), expected) << c.control->objectName().toStdString();
    }
    QStringList faults;
    for (const LayoutFault& f : CheckLayout(window))
        faults << f.control + QStringLiteral(": ") + f.what;
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();

    window->resize(window->size() - grow);
    QCoreApplication::processEvents();
    i = 0;
    for (const ResizeChange& c : changes)
        EXPECT_EQ(c.control->geometry(), before.at(i++)) << "back: " << c.control->objectName().toStdString();
}

} // namespace tervo::test
