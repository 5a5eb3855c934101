#include "core/AppContext.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tervo"));
    QApplication::setApplicationVersion(QStringLiteral(TERVO_VERSION));

    tervo::AppContext ctx;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tervo"));
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
