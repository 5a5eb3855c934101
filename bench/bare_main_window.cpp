// The second yardstick of the start-up figure: a bare QMainWindow of the program's main window's shape
// (size, menus, toolbar, status bar; WindowShape.h) as the program's start wrote it down, with none of
// the program behind it, timed to its first paint (FirstPaint.h) as the program's probe is.
//   tervo_bare_main_window SHAPE_FILE
#include "FirstPaint.h"
#include "WindowShape.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    if (argc != 2)
        return 2;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QMainWindow window;
    const tervo::bench::FirstPaintWatch watch([&window] { return &window; });
    if (!tervo::bench::BuildMainWindow(window, QString::fromLocal8Bit(argv[1])))
        return 2;
    window.show();
    QApplication::exec();
    return 1; // the window never painted
}
