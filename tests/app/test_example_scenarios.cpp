// The example scenarios shipped for trying the program by hand: the program starts on each of them,
// finds its units, and the windows those units serve open on values read from the units.

#include "AnalyserSim.h"
#include "SimTimings.h"
#include "TestRoots.h"
#include "SimUnits.h"
#include "app/MDIGlowne.h"
#include "app/ProgramStart.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/MainWindowSeams.h"
#include "core/Startup.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"
#include "link/LinkState.h"
#include "link/ServiceWindow.h"
#include "link/LiveReading.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QDeadlineTimer>
#include <QStatusBar>
#include <QTimer>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace tervo;

namespace {

using test::DataRoot;

// The numbers a window shows in its boxes, labels and grids: the texts holding a digit, without the
// design texts of an empty window ("0", "00:00:00") and the "no value" mark.
QStringList ShownNumbers(const QWidget* window) {
    static const QRegularExpression digit(QStringLiteral("[1-9]"));
    QStringList out;
    const auto take = [&](const QString& text) {
        if (digit.match(text).hasMatch() && !text.contains(QStringLiteral("---")))
            out << text;
    };
    for (const QLineEdit* box : window->findChildren<QLineEdit*>())
        if (box->isVisibleTo(window))
            take(box->text());
    // Labels too, without the ones that keep their design text (a value label's design text is its
    // "no value" mark, which a reading replaces).
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        const QVariant design = label->property("tervoCaptionText");
        if (label->isVisibleTo(window) && label->property("tervoCaptionKey").isNull() &&
            (design.isNull() || design.toString() != label->text()))
            take(label->text());
    }
    // A window's own status bar (the display module's firmware version).
    for (const QStatusBar* bar : window->findChildren<QStatusBar*>())
        take(bar->currentMessage());
    for (const QTableWidget* grid : window->findChildren<QTableWidget*>())
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                if (const QTableWidgetItem* item = grid->item(r, c))
                    take(item->text());
    return out;
}

// A window the units of a scenario serve: the device and slot it opens on, how the user opens it, and
// at least how many numbers read from the unit it shows.
struct WindowCase {
    int device;
    int slot;
    const char* window;
    int numbers;
};

struct ScenarioCase {
    const char* file;
    std::vector<std::pair<int, int>> units; // (device, type at slot 0)
    std::vector<WindowCase> windows;
    // More of the settings file: what the user chose before (the variables of the live results).
    const char* ini = "";
    // The unit is on a direct link: the user turns the RS485 network off and connects again (every
    // start scans the network), and the program then finds the display/communication module.
    bool direct = false;
};

class ExampleScenarios : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(ExampleScenarios, TheProgramFindsTheUnitsAndTheirWindowsShowValues) {
    const ScenarioCase& c = GetParam();
    sim::AnalyserSim sim;
    sim.loadScenario(QStringLiteral(TERVO_SOURCE_DIR "/tests/sim/scenarios/") + QLatin1String(c.file));
    const QString pty = sim.openPty();

    DataRoot root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("tervo/tervo")));
    {
        QFile ini(root.path() + QStringLiteral("/tervo/tervo/tervo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Settings]\r\nCom=%1\r\nAdresRS485=1\r\n").arg(pty).toUtf8() + c.ini);
    }

    AppContext ctx;
    ctx.ui().setScripted(true);
    test::UseSimulatorTimings(ctx, sim);
    ctx.get<CoreState>().ServiceMode = true;
    InstallProgramServices(ctx);
    RegisterProgramWindows(ctx);
    // Each window that opens modally is looked at, then closed by the program.
    std::function<void(QWidget*)> look;
    ctx.ui().setModalHandler([&](QWidget* w) {
        if (look)
            look(w);
    });
    std::unique_ptr<MDIGlowne> window;
    StartupSteps steps = MakeStartupSteps(ctx, window);
    steps.ProgramName = QStringLiteral("tervo");
    steps.CommandLine = QStringList{QStringLiteral("service")};
    Main(ctx, steps);
    ASSERT_NE(window, nullptr);

    LinkState& link = ctx.get<LinkState>();
    ASSERT_FALSE(link.LinkFailed) << c.file;
    if (c.direct) {
        link.NetworkMode = false;
        ctx.get<MainWindowServices>().NawiazKontakt(ctx);
        ASSERT_FALSE(link.LinkFailed) << c.file;
        EXPECT_TRUE(link.DisplayModulePresent) << c.file;
    }
    for (const auto& [device, type] : c.units)
        EXPECT_EQ(link.UnitTable[device][0][0], type) << "device " << device;

    for (const WindowCase& w : c.windows) {
        SCOPED_TRACE(testing::Message() << w.window << " at device " << w.device << " slot " << w.slot);
        link.DeviceNumber = static_cast<uint8_t>(w.device);
        link.CurrentSlot = 0;
        link.LinkFailed = false;
        QStringList numbers;
        bool seen = false;
        const auto inspect = [&](QWidget* opened) {
            if (opened->objectName() != QLatin1String(w.window))
                return;
            seen = true;
            QApplication::processEvents();
            numbers = ShownNumbers(opened);
            // A window that reads on its timer (live results) shows its values after a tick: waited
            // for up to two ticks of its slowest timer and the answers of a tick.
            int tick = 0;
            for (const QTimer* timer : opened->findChildren<QTimer*>())
                if (timer->isActive())
                    tick = std::max(tick, timer->interval());
            for (const LiveReading* reading : opened->findChildren<LiveReading*>())
                if (reading->running())
                    tick = std::max(tick, reading->interval());
            const QDeadlineTimer deadline(2 * tick + test::AnswerWaitMs);
            while (tick > 0 && numbers.size() < w.numbers && !deadline.hasExpired()) {
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                numbers = ShownNumbers(opened);
            }
        };
        // Looked at while it is shown; the program closes it afterwards.
        look = [&](QWidget* opened) { inspect(opened); };
        ctx.ui().clearShown();
        if (w.slot >= 0)
            ctx.get<MainWindowServices>().SelectSlotAndOpen(ctx, w.slot);
        else {
            // As the main window's menus open it: the frame address of the device first.
            BeginServiceWindow(ctx);
            ctx.windows().open(QLatin1String(w.window), ShowStyle::Modeless, window.get());
        }
        if (QWidget* modeless = ctx.windows().find(QLatin1String(w.window)); modeless && !seen)
            inspect(modeless);
        look = nullptr;
        EXPECT_TRUE(seen) << "opened: " << ctx.windows().requested().join(u' ').toStdString()
                          << "; boxes: " << ctx.ui().shownKeys().join(u' ').toStdString();
        EXPECT_GE(numbers.size(), w.numbers) << numbers.join(u' ').toStdString();
        ctx.windows().closeAll();
        QApplication::processEvents();
    }
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, ExampleScenarios,
    ::testing::Values(
        ScenarioCase{"central-modules.json",
                     {{1, 224}, {2, 224}},
                     {{1, 0, "frmKolvaCPU_4", 5},
                      {1, 1, "frmVyrnIR2ch", 5},
                      {1, 2, "frmVyrnIR2ch_quarel", 5},
                      {1, 3, "frmVyrnElch", 5},
                      {2, 1, "frmVyrnMulti", 5},
                      {2, 2, "frmVyrnTemp", 5},
                      {2, 3, "frmAnaInUser", 5},
                      // The live results and the output test the scenario holds.
                      {1, -1, "frmResults", 3},
                      {1, -1, "frmAnaOutUser", 3}},
                     "[Results]\r\ncmbResults_0=1\r\ncmbResults_1=4\r\ncmbResults_2=8\r\n"},
        ScenarioCase{"standalone-40.json", {{1, 40}}, {{1, 0, "frmDrupa", 5}}},
        ScenarioCase{"standalone-41.json", {{1, 41}}, {{1, 0, "frmDrupa", 5}}},
        ScenarioCase{"standalone-42.json", {{1, 42}}, {{1, 0, "frmFOLKA_O2", 5}}},
        ScenarioCase{"standalone-43.json", {{1, 43}}, {{1, 0, "frmFOLKA_O2", 5}}},
        ScenarioCase{"standalone-44.json", {{1, 44}}, {{1, 0, "frmTCD", 5}}},
        ScenarioCase{"standalone-45.json", {{1, 45}}, {{1, 0, "frmTCD", 5}}},
        ScenarioCase{"standalone-46.json", {{1, 46}}, {{1, 0, "frmFOLKA_O2", 5}}},
        ScenarioCase{"standalone-47.json", {{1, 47}}, {{1, 0, "frmVorido", 5}}},
        ScenarioCase{"display-module.json", {{0, 224}}, {{0, -1, "frmDisplayXDP", 1}}, "", true}),
    [](const ::testing::TestParamInfo<ScenarioCase>& info) {
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

} // namespace
