// The program's own start, as main() runs it, up to its main window shown and painted; then the
// process ends at once (no tear-down, which neither side of the start-up figure counts). The first
// connection to a unit, which the program starts right after, is left out: it waits for a unit.
#include "app/MDIGlowne.h"
#include "app/ProgramStart.h"
#include "core/AppContext.h"
#include "core/ExceptionBarrier.h"
#include "core/InstallFont.h"
#include "core/Startup.h"

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

int main(int argc, char* argv[]) {
    const tervo::FontConfigurationPreload fontConfiguration;
    tervo::ProgramApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tervo"));

    tervo::AppContext ctx;
    const tervo::BarrierScope barrier(ctx);
    tervo::InstallProgramServices(ctx);
    tervo::RegisterProgramWindows(ctx);

    std::unique_ptr<tervo::MDIGlowne> window;
    tervo::StartupSteps steps = tervo::MakeStartupSteps(ctx, window);
    const auto show = steps.ShowMainWindow;
    steps.ShowMainWindow = [show] {
        show();
        // The events of the show (layout, the first paint) are handled before the clock stops.
        QCoreApplication::processEvents();
        std::_Exit(0);
    };
    tervo::Main(ctx, steps);
    return 1; // the main window was never shown
}
