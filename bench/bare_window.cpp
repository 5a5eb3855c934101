// The yardstick of the start-up figure: a bare Qt Widgets window, shown and painted; then the process
// ends at once, as the program's probe does.
#include <QApplication>
#include <QWidget>

#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    window.show();
    QCoreApplication::processEvents();
    std::_Exit(0);
}
