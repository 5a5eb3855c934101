#pragma once

#include "core/Startup.h"

#include <memory>

namespace tervo {

class AppContext;
class MDIGlowne;

// Fills the main window's services (core/MainWindowSeams.h) with the program's real functions of
// the link and the variables, and connects the variable table's rebuild to the notifier.
void InstallProgramServices(AppContext& ctx);

// Registers every window of the program by name in the window registry.
void RegisterProgramWindows(AppContext& ctx);

// The steps of the start-up sequence that create, load and show the main window and reach the link;
// the window is created into the given holder, which must outlive the run of the program.
StartupSteps MakeStartupSteps(AppContext& ctx, std::unique_ptr<MDIGlowne>& window);

} // namespace tervo
