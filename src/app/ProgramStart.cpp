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

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

namespace tervo {

namespace {

// The longest the start waits for the main window to reach the screen: a window the system does not
// show at once (another desktop, a window manager that holds it back) must not hold up the start.
constexpr int FirstPaintWaitMs = 1000;

// Ends an event loop at the first expose of a window: the expose is then handled as the loop returns
// (the window paints itself on it).
class ExposeWatch : public QObject {
public:
    ExposeWatch(QWindow& window, QEventLoop& loop) : window_(window), loop_(loop) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Expose && window_.isExposed())
            loop_.quit();
        return false;
    }

private:
    QWindow& window_;
    QEventLoop& loop_;
};

// Lets the main window, just shown, reach the screen and paint before the first connection: without a
// port that connection opens the settings window over it, and the making of that window would
// otherwise come before the main window's first paint, leaving it blank meanwhile. User input waits
// (the main window is disabled during the connection anyway).
void WaitForFirstPaint(QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || !window.isVisible() || window.isMinimized() || handle->isExposed())
        return;
    QEventLoop loop;
    ExposeWatch watch(*handle, loop);
    handle->installEventFilter(&watch);
    QTimer::singleShot(FirstPaintWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    handle->removeEventFilter(&watch);
}

} // namespace

void InstallProgramServices(AppContext& ctx) {
    InstallVariableHooks(ctx);
    MainWindowServices& s = ctx.get<MainWindowServices>();
    s.VariableShortName = [](AppContext& c, int variable) {
        return VariableTable::IsSlot(variable)
                   ? VariableTableOf(c)[variable].ShortName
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
        for (UnitVariables& device : ctx.get<VariableState>().Devices)
            device.GasTypeList = {GasTypeEntry{QStringLiteral("---"), 255}};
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
            if (window)
                WaitForFirstPaint(*window);
            connectFn(ctx);
        }
    };
    return steps;
}

} // namespace tervo
