#pragma once

// The whole program started on a scenario of the simulated analyser, as a user starts it: the
// settings file names the line, the start scans the network and shows the main window. Boxes are
// scripted; a window that opens modally is handed to `look`.

#include "AnalyserSim.h"
#include "SimScenario.h"
#include "SimTimings.h"
#include "TestRoots.h"
#include "app/MDIGlowne.h"
#include "app/ProgramStart.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Startup.h"
#include "core/Ui.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tervo::test {

struct ProgramOnScenario {
    // file: the scenario's file in tests/sim/scenarios/; ini: more of the settings file.
    void start(const char* file, const char* ini = "") {
        sim.loadScenario(QStringLiteral(TERVO_SOURCE_DIR "/tests/sim/scenarios/") + QLatin1String(file));
        const QString pty = sim.openPty();
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("tervo/tervo")));
        {
            QFile settings(root.path() + QStringLiteral("/tervo/tervo/tervo.ini"));
            ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
            settings.write(QStringLiteral("[Settings]\r\nCom=%1\r\nAdresRS485=1\r\n").arg(pty).toUtf8() + ini);
        }
        // The language file an installed program has beside its settings.
        ASSERT_TRUE(QFile::copy(QStringLiteral(TERVO_PROGRAM_DIR "/slang_gb.lng"),
                                root.path() + QStringLiteral("/tervo/tervo/slang_gb.lng")));
        ctx.ui().setScripted(true);
        UseSimulatorTimings(ctx, sim);
        ctx.get<CoreState>().ServiceMode = true;
        InstallProgramServices(ctx);
        RegisterProgramWindows(ctx);
        ctx.ui().setModalHandler([this](QWidget* w) {
            if (look)
                look(w);
        });
        StartupSteps steps = MakeStartupSteps(ctx, window);
        steps.ProgramName = QStringLiteral("tervo");
        steps.CommandLine = QStringList{QStringLiteral("service")};
        Main(ctx, steps);
        ASSERT_NE(window, nullptr);
    }

    sim::AnalyserSim sim;
    DataRoot root;
    AppContext ctx;
    std::function<void(QWidget*)> look;
    std::unique_ptr<MDIGlowne> window;
};

} // namespace tervo::test
