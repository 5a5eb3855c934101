// Every window the menus and the service-window dispatcher open is registered by the program, or is
// one of the windows not built yet.

#include "AppFixture.h"

#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/Dispatcher.h"

#include <QCoreApplication>
#include <QSet>

using namespace tervo;
using namespace tervo::test;

namespace {

// The windows the program opens by name but does not have yet. A window leaves this list when it is
// registered.
const QSet<QString> NotBuiltYet = {
};

// States of the program under which the menu items reach every window they can open.
struct MenuStateCase {
    const char* name;
    std::function<void(MainWindowFixture&)> setup;
};

const MenuStateCase MenuStates[] = {
    {"central unit with modules, displays on",
     [](MainWindowFixture& t) {
         t.linkUnit(230);
         t.link().UnitTable[0][1][0] = 17;
         t.link().UnitTable[0][2][0] = 33;
         t.link().UnitTable[0][3][0] = 120;
         t.link().HardwareVariant[0] = 0;
         t.cells[64] = {1, 0, 0, 0};
     }},
    {"central unit with the current-only outputs, a display module, the factory level",
     [](MainWindowFixture& t) {
         t.linkUnit(230);
         t.link().HardwareVariant[0] = 1;
         t.link().DisplayModulePresent = true;
         t.core().FactoryMode = true;
         t.core().EditionKey = QStringLiteral("birna");
     }},
    {"central unit without displays",
     [](MainWindowFixture& t) {
         t.linkUnit(230);
         t.cells[64] = {0, 0, 0, 0};
     }},
    {"stand-alone analyser", [](MainWindowFixture& t) { t.linkUnit(40); }},
};

class WindowNames : public MainWindowFixture {
protected:
    // Every menu item of the main window once (but Quit), enabled whatever the menu state says.
    QStringList openEveryMenuItem(const MenuStateCase& state) {
        QStringList opened;
        for (QAction* action : window->findChildren<QAction*>()) {
            const QString name = action->objectName();
            if (!name.startsWith(QLatin1String("mnu")) || name == QLatin1String("mnuQuit") || action->menu())
                continue;
            link().DisplayModulePresent = false;
            link().HardwareVariant[0] = 0;
            core().FactoryMode = false;
            core().EditionKey = QStringLiteral("tervo");
            cells.clear();
            state.setup(*this);
            ctx.windows().clearRequested();
            action->setEnabled(true);
            action->trigger();
            opened << ctx.windows().requested();
            ctx.windows().closeAll();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return opened;
    }
};

TEST_F(WindowNames, MenusAndDispatcherOpenOnlyRegisteredWindowsOrOnesNotBuiltYet) {
    openWindow();
    QSet<QString> opened;
    for (const MenuStateCase& state : MenuStates) {
        SCOPED_TRACE(state.name);
        const QStringList names = openEveryMenuItem(state);
        opened.unite(QSet<QString>(names.begin(), names.end()));
    }
    for (const ModuleWindowRow& row : ModuleWindowTable) {
        opened << QString::fromLatin1(row.Window);
        if (row.NewWindow != nullptr)
            opened << QString::fromLatin1(row.NewWindow);
    }

    for (const QString& name : opened)
        EXPECT_TRUE(ctx.windows().has(name) || NotBuiltYet.contains(name)) << name.toStdString();
    // The list holds no window that is built, and none that nothing opens.
    for (const QString& name : NotBuiltYet) {
        EXPECT_FALSE(ctx.windows().has(name)) << name.toStdString() << " is built";
        EXPECT_TRUE(opened.contains(name)) << name.toStdString() << " is opened by nothing";
    }
    // The menus reach the built windows too.
    for (const char* built :
         {WindowName::frmSettings, WindowName::frmPassword, WindowName::frmProtocols, WindowName::frmDebugRX,
          WindowName::frmDebugTX, WindowName::frmAbout, WindowName::frmAboutBirna})
        EXPECT_TRUE(opened.contains(QString::fromLatin1(built))) << built;
}

} // namespace
