#include "ProgramStart.h"

#include "MDIGlowne.h"
#include "MainWindowServices.h"
#include "ShellWindows.h"
#include "core/AppContext.h"
#include "core/WindowRegistry.h"
#include "frmPassword.h"
#include "link/LinkState.h"
#include "link/LinkToolWindows.h"
#include "link/LinkWindows.h"
#include "variables/VariableState.h"

namespace tervo {

void RegisterProgramWindows(AppContext& ctx) {
    RegisterLinkWindows(ctx);
    RegisterLinkToolWindows(ctx);
    RegisterShellWindows(ctx);
    WindowRegistry& windows = ctx.windows();
    windows.add(QStringLiteral("frmPassword"),
                [](AppContext& c, QWidget* owner) -> QWidget* { return new frmPassword(c, owner); });
}

StartupSteps MakeStartupSteps(AppContext& ctx, std::unique_ptr<MDIGlowne>& window) {
    StartupSteps steps;
    steps.EnsureMainWindow = [&ctx, &window] {
        if (!window) {
            window = std::make_unique<MDIGlowne>(ctx);
            window->Load();
        }
    };
    steps.SetMainWindowIcon = [&window](const QIcon& icon) {
        if (window) {
            window->setWindowIcon(icon);
        }
    };
    steps.LoadSensorGasLists = [&ctx] {
        if (auto& load = ctx.get<MainWindowServices>().LoadSensorGasLists) {
            load(ctx);
        }
    };
    steps.ResetGasTypeList = [&ctx] {
        ctx.get<VariableState>().GasTypeList = {GasTypeEntry{QStringLiteral("---"), 255}};
    };
    steps.SetLinkFailed = [&ctx] { ctx.get<LinkState>().LinkFailed = true; };
    steps.ShowMainWindow = [&window] {
        if (window) {
            window->show();
        }
    };
    steps.NawiazKontakt = [&ctx] {
        if (auto& connectFn = ctx.get<MainWindowServices>().NawiazKontakt) {
            connectFn(ctx);
        }
    };
    return steps;
}

} // namespace tervo
