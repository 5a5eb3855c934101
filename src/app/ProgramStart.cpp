#include "ProgramStart.h"

#include "MDIGlowne.h"
#include "ShellWindows.h"
#include "core/AppContext.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "frmPassword.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/IrWindows.h"
#include "ir_module/IrToolWindows.h"
#include "modules/ModuleWindows.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Dispatcher.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/LinkToolWindows.h"
#include "link/LinkWindows.h"
#include "link/Scan.h"
#include "link/SubBus.h"
#include "operation/OperationWindows.h"
#include "standalone/StandaloneWindow.h"
#include "outputs/OutputWindows.h"
#include "service_tools/ServiceToolWindows.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"
#include "variables/VariableWindows.h"
#include "variables/frmMainSettings.h"

namespace tervo {

void InstallProgramServices(AppContext& ctx) {
    InstallVariableHooks(ctx);
    MainWindowServices& s = ctx.get<MainWindowServices>();
    s.VariableShortName = [](AppContext& c, int variable) {
        return VariableTable::IsSlot(variable)
                   ? c.get<VariableState>().MeasuredVariableTable[variable].ShortName
                   : QString();
    };
    s.SelectSlotAndOpen = [](AppContext& c, const Unit& unit) { SelectSlotAndOpen(c, unit); };
    s.NawiazKontakt = [](AppContext& c) { NawiazKontakt(c); };
    s.LoadSensorGasLists = [](AppContext& c) { LoadSensorGasLists(c); };
    s.ReadSerialNumber = [](AppContext& c) { return ReadSerialNumber(c).text; };
    s.ReadSensorSerialText = [](AppContext& c) { return ReadSensorSerialText(c); };
    s.ReadCellData = [](AppContext& c, int cell, std::array<uint8_t, 4>& data) {
        const CellRead read = ReadCell(c, cell);
        data = read.d;
        return read.ok;
    };
    s.ShowHelpFile = [](AppContext& c, const QString& page) { ShowHelpFile(c, page); };
    s.ClosePort = [](AppContext& c) { ReleaseSerialPort(c); };
}

void RegisterProgramWindows(AppContext& ctx) {
    RegisterLinkWindows(ctx);
    RegisterLinkToolWindows(ctx);
    RegisterShellWindows(ctx);
    RegisterVariableWindows(ctx);
    RegisterModuleDialogs(ctx);
    RegisterIrServiceWindows(ctx);
    RegisterIrToolWindows(ctx);
    RegisterStandaloneWindows(ctx);
    RegisterModuleWindows(ctx);
    RegisterOperationWindows(ctx);
    RegisterServiceToolWindows(ctx);
    RegisterMainSettingsWindows(ctx);
    RegisterOutputWindows(ctx);
    WindowRegistry& windows = ctx.windows();
    windows.add(WindowName::frmPassword,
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
    steps.SetLinkFailed = [&ctx] { ctx.get<LinkState>().markFailed(); };
    steps.ShowMainWindow = [&window] {
        if (window) {
            window->show();
        }
    };
    steps.NawiazKontakt = [&ctx, &window] {
        if (auto& connectFn = ctx.get<MainWindowServices>().NawiazKontakt) {
            // The first connection waits for the units; the program does not end meanwhile.
            const OperationScope operation(ctx, window.get());
            connectFn(ctx);
        }
    };
    return steps;
}

} // namespace tervo
