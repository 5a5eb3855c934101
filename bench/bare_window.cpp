// The first yardstick of the start-up figure: a bare Qt Widgets window, timed to its first paint
// (FirstPaint.h) as the program's probe is.
#include "FirstPaint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    const tervo::bench::FirstPaintWatch watch([&window] { return &window; });
    window.resize(640, 480);
    window.show();
    QApplication::exec();
    return 1; // the window never painted
}
