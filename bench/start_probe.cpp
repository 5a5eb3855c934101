// The program's own start, as main() runs it, up to the first paint of its main window (FirstPaint.h):
// the steps of the start and the first connection as the program takes them, so that what the
// program does before its main window paints (a window it opens first) counts. Started with
// "--describe FILE FOLDER" it also writes the main window's shape as painted (WindowShape.h) for the
// bench's yardstick, after the paint.
#include "FirstPaint.h"
#include "WindowShape.h"
#include "app/MDIGlowne.h"
#include "app/ProgramStart.h"
#include "core/AppContext.h"
#include "core/ExceptionBarrier.h"
#include "core/InstallFont.h"
#include "core/Startup.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char* argv[]) {
    const bool describe = argc == 4 && std::strcmp(argv[1], "--describe") == 0;
    const QString shapeFile = describe ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString shapeFolder = describe ? QString::fromLocal8Bit(argv[3]) : QString();
    int qtArgc = 1;
    const tervo::FontConfigurationPreload fontConfiguration;
    tervo::ProgramApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Tervo"));

    tervo::AppContext ctx;
    const tervo::BarrierScope barrier(ctx);
    tervo::InstallProgramServices(ctx);
    tervo::RegisterProgramWindows(ctx);

    std::unique_ptr<tervo::MDIGlowne> window;
    const tervo::bench::FirstPaintWatch watch(
        [&window] { return window.get(); },
        [&] {
            if (describe && !tervo::bench::DescribeMainWindow(*window, shapeFile, shapeFolder))
                std::_Exit(2);
        });
    tervo::StartupSteps steps = tervo::MakeStartupSteps(ctx, window);
    steps.CommandLine = QStringList{};
    tervo::Main(ctx, steps);
    QApplication::exec();
    return 1; // the main window never painted
}
