#include "MDIGlowne.h"
#include "ProgramStart.h"
#include "core/AppContext.h"
#include "core/ExceptionBarrier.h"
#include "core/InstallFont.h"
#include "core/Startup.h"

#include <memory>

int main(int argc, char* argv[]) {
    const tervo::FontConfigurationPreload fontConfiguration;
    tervo::ProgramApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tervo"));
    QApplication::setApplicationVersion(QStringLiteral(TERVO_VERSION));

    tervo::AppContext ctx;
    // From here on an exception that leaves a handler is reported, and the program goes on.
    const tervo::BarrierScope barrier(ctx);
    tervo::InstallProgramServices(ctx);
    tervo::RegisterProgramWindows(ctx);

    // The main window outlives the run and goes before the context.
    std::unique_ptr<tervo::MDIGlowne> window;
    tervo::Main(ctx, tervo::MakeStartupSteps(ctx, window));
    const int result = QApplication::exec();
    window.reset();
    return result;
}
