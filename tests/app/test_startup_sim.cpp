// The whole start-up of the program against the simulated analyser: the real connection and scan
// over a pseudo-terminal, the main window filled from what the unit answered.

#include "AnalyserSim.h"
#include "SimTimings.h"
#include "TestRoots.h"
#include "SimUnits.h"
#include "app/MDIGlowne.h"
#include "app/ProgramStart.h"
#include "core/AppContext.h"
#include "core/Startup.h"
#include "core/Ui.h"
#include "link/frmSettings.h"
#include "link/LinkState.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tervo;

namespace {

using test::DataRoot;

TEST(StartupWithSimulator, ConnectsAtStartAndShowsTheUnitInTheStatusBar) {
    sim::AnalyserSim sim; // outlives the program's port
    sim::UnitScenario units(sim);
    units.centralUnit(1);
    units.module(1, 1, 17, 3, 1, 5);
    const QString pty = sim.openPty();

    DataRoot root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("tervo/tervo")));
    {
        QFile ini(root.path() + QStringLiteral("/tervo/tervo/tervo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Every start scans the RS485 network; the unit is the first device it asks.
        ini.write(
            QStringLiteral("[Settings]\r\nCom=%1\r\nAdresRS485=1\r\nBreakFirst=True\r\n").arg(pty).toUtf8());
    }

    AppContext ctx;
    ctx.ui().setScripted(true);
    test::UseSimulatorTimings(ctx, sim);
    InstallProgramServices(ctx);
    RegisterProgramWindows(ctx);
    std::unique_ptr<MDIGlowne> window;
    StartupSteps steps = MakeStartupSteps(ctx, window);
    steps.ProgramName = QStringLiteral("tervo");
    steps.CommandLine = QStringList{};
    Main(ctx, steps);

    ASSERT_NE(window, nullptr);
    const LinkState& link = ctx.get<LinkState>();
    EXPECT_FALSE(link.LinkFailed);
    EXPECT_TRUE(link.NetworkMode);
    EXPECT_EQ(link.UnitTable[1][0][0], sim::SimDefaults::CentralType);
    EXPECT_EQ(link.UnitTable[1][1][0], 17);
    EXPECT_EQ(link.UnitVersionText[1][0], "16.2.1");

    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->MainWindowEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window->panel(QStringLiteral("online"))->text().contains(pty));
    const QString device = window->panel(QStringLiteral("device"))->text();
    EXPECT_TRUE(device.contains(QStringLiteral("16.2.1"))) << device.toStdString();
    EXPECT_FALSE(window->panel(QStringLiteral("serial"))->text().isEmpty());
    // A linked central unit at the user level: its settings menus are open, the service menus not.
    auto* mainSettings = window->findChild<QAction*>(QStringLiteral("mnuMainSettings"));
    ASSERT_NE(mainSettings, nullptr);
    EXPECT_TRUE(mainSettings->isVisible());
    EXPECT_TRUE(mainSettings->isEnabled());
    auto* service = window->findChild<QAction*>(QStringLiteral("mnuServiceSettings"));
    ASSERT_NE(service, nullptr);
    EXPECT_FALSE(service->isVisible());

    window->resize(1000, 560);
    QApplication::processEvents();
    const QPixmap shot = window->grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QStringLiteral(TERVO_PROGRAM_DIR) + QStringLiteral("/tervo-connected.png")));
    window.reset();
}

// A first start in a fresh data folder, as the README's trying-it steps go: no port is chosen yet, so
// the connection settings window opens once the start-up connection has ended; the port typed into
// it and its upper "Detect" connect, and the main window shows the unit.
TEST(StartupWithSimulator, FirstStartConnectsThroughTheSettingsWindow) {
    sim::AnalyserSim sim;
    sim::UnitScenario units(sim);
    units.centralUnit(1);
    const QString pty = sim.openPty();
    DataRoot root; // empty: the start creates and seeds the data folder

    AppContext ctx;
    ctx.ui().setScripted(true);
    test::UseSimulatorTimings(ctx, sim);
    int settingsOpened = 0;
    ctx.ui().setModalHandler([&](QWidget* w) {
        auto* settings = qobject_cast<frmSettings*>(w);
        if (!settings)
            return;
        ++settingsOpened;
        settings->cboCOMM->setEditText(pty);
        settings->Command4->click();
        settings->close();
    });
    InstallProgramServices(ctx);
    RegisterProgramWindows(ctx);
    std::unique_ptr<MDIGlowne> window;
    StartupSteps steps = MakeStartupSteps(ctx, window);
    steps.ProgramName = QStringLiteral("tervo");
    steps.CommandLine = QStringList{};
    Main(ctx, steps);

    ASSERT_NE(window, nullptr);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_FALSE(ctx.get<LinkState>().LinkFailed);
    EXPECT_EQ(ctx.get<LinkState>().UnitTable[1][0][0], sim::SimDefaults::CentralType);
    EXPECT_TRUE(window->MainWindowEnabled());
    EXPECT_EQ(window->panel(QStringLiteral("Status"))->text(), ctx.text(QStringLiteral("TxtMDIG_043")));
    EXPECT_TRUE(window->panel(QStringLiteral("online"))->text().contains(pty));

    // Quitting keeps the port chosen in the settings file the start created.
    window->mnuQuit->trigger();
    QFile ini(root.path() + QStringLiteral("/tervo/tervo/tervo.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains(("Com=" + pty).toUtf8()));
    window.reset();
}

} // namespace
