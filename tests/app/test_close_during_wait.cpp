// Closing windows and the program while a handler waits. Every wait pumps events, so the user can
// ask for a close in the middle of a handler; the window must not be deleted under it. The program,
// its main window and its windows run against the simulated analyser; each kind of wait is caught
// while it runs, and the window and the main window are asked to close then.

#include "LoadedWindows.h"
#include "AnalyserSim.h"
#include "HeldAnswer.h"
#include "SimAddressing.h"
#include "SimTimings.h"
#include "SimUnits.h"
#include "TestSupport.h"
#include "app/MDIGlowne.h"
#include "app/ProgramStart.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/LanDiscovery.h"
#include "link/LinkState.h"
#include "link/Commands.h"
#include "link/LinkTimings.h"
#include "link/ServiceWindow.h"
#include "link/frmDebugTX.h"
#include "link/frmProtocols.h"
#include "link/frmSettings.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace tervo;

namespace {

class CloseDuringWait : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataDir.isValid());
        ctx.ui().setScripted(true);
        CoreState& core = ctx.get<CoreState>();
        core.DataFolder = dataDir.path();
        core.IniFileName = QStringLiteral("tervo.ini");
        core.EditionTitle = QStringLiteral("tervo");
        core.EditionKey = QStringLiteral("tervo");
        ExchangeTimings& timings = ctx.get<ExchangeTimings>();
        timings.SerialAttemptMs = 100;
        timings.ModbusTickMs = 20;
        InstallProgramServices(ctx);
        RegisterProgramWindows(ctx);
        window = std::make_unique<MDIGlowne>(ctx);
        window->Load();
        window->show();
        link().ComPortName = sim.openPty();
        link().NetworkMode = false;
        ctx.ui().clearShown();
    }

    void TearDown() override {
        window.reset();
        flushDeletes();
    }

    LinkState& link() { return ctx.get<LinkState>(); }

    template <class W> W* loaded(const char* name) { return qobject_cast<W*>(test::LoadedWindow(ctx, name)); }

    // Runs the action once, from inside the wait of the handler the test then starts, as soon as
    // the condition holds.
    void onceWaiting(std::function<bool()> condition, std::function<void()> action) {
        test::RunOnceWhen(&pollOwner, std::move(condition), [this, action = std::move(action)] {
            action();
            acted = true;
        });
    }

    // The user closes the window and the main window.
    void closeBoth(QWidget* w) {
        w->close();
        window->close();
    }

    qsizetype toldBusy(const char* key = "Txt_BusyClose") {
        return ctx.ui().shownKeys().count(QString::fromLatin1(key));
    }

    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Both are asked to close once the handler has ended, and go.
    void closeAfterwards(QPointer<QWidget> w) {
        w->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
        window->close();
        EXPECT_FALSE(window->isVisible());
    }

    sim::AnalyserSim sim; // outlives the program's port
    sim::UnitScenario units{sim};
    QTemporaryDir dataDir;
    AppContext ctx;
    std::unique_ptr<MDIGlowne> window;
    QObject pollOwner;
    bool acted = false;
};

// The frame sender waits for the answer of a unit that never answers.
TEST_F(CloseDuringWait, ExchangeWithASilentUnitKeepsItsWindowAndTheProgram) {
    window->mnuTX_Click();
    QPointer<frmDebugTX> tx = loaded<frmDebugTX>(WindowName::frmDebugTX);
    ASSERT_FALSE(tx.isNull());
    onceWaiting([this] { return link().ExchangeBusy; }, [&] { closeBoth(tx); });

    tx->Command1->click();

    ASSERT_TRUE(acted);
    ASSERT_FALSE(tx.isNull());
    EXPECT_TRUE(tx->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(toldBusy(), 2);
    // The handler ended as it does without the close: no answer shown, the operation over.
    EXPECT_EQ(tx->Label6[0]->text(), "-");
    EXPECT_TRUE(tx->Command1->isEnabled());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);

    closeAfterwards(tx.data());
}

// The settings window switches a stand-alone sensor back to the units' own protocol and waits two
// seconds on the tick timer before it reconnects.
TEST_F(CloseDuringWait, TickWaitOfTheSettingsWindowKeepsItAndTheProgram) {
    // The unit answers here: its attempts last as long as a busy machine may need, and frames that
    // nobody answers end at once. The tick wait keeps its length, so the close comes inside it.
    const WaitTimings waits = ctx.get<WaitTimings>();
    test::UseSimulatorTimings(ctx, sim);
    ctx.get<WaitTimings>() = waits;
    ctx.get<CoreState>().ServiceMode = true;
    units.standaloneUnit(0, 41, {2, 0x13, 0});
    sim::InstallAddressing(units);
    window->mnuReconnect_Click();
    ASSERT_FALSE(link().LinkFailed);
    window->mnuSettings_Click();
    QPointer<frmSettings> settings = loaded<frmSettings>(WindowName::frmSettings);
    ASSERT_FALSE(settings.isNull());
    ASSERT_TRUE(settings->optProtocol[0]->isChecked());
    settings->txtModbusAdres->setText(QStringLiteral("5"));
    sim.clearFrames();
    const auto switchFrameSent = [this] {
        for (const QByteArray& f : sim.frameBytes())
            if (f.size() >= 4 && f.at(1) == 6 && static_cast<uint8_t>(f.at(2)) == 0x0B &&
                static_cast<uint8_t>(f.at(3)) == 0xC4)
                return true;
        return false;
    };
    onceWaiting(
        [&] { return OperationScope::RunsIn(ctx, settings) && !link().ExchangeBusy && switchFrameSent(); },
        [&] { closeBoth(settings); });

    settings->Command5->click();

    ASSERT_TRUE(acted);
    ASSERT_FALSE(settings.isNull());
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(toldBusy(), 2);
    EXPECT_TRUE(link().SettingsWindowOpen);
    EXPECT_TRUE(settings->Command5->isEnabled()); // the handler ran to its end

    closeAfterwards(settings.data());
    EXPECT_FALSE(link().SettingsWindowOpen);
}

// The program does not end while an operation of a window runs: not while its exchange waits for an
// answer the unit holds back, and not between its exchanges; the settings are not written then. Once
// the operation has ended, the program ends when asked: the settings are written and the window goes
// with the main window.
TEST_F(CloseDuringWait, ProgramEndsOnlyAfterTheOperationOfAWindow) {
    window->mnuTX_Click();
    QPointer<QWidget> tx = test::LoadedWindow(ctx, WindowName::frmDebugTX);
    ASSERT_FALSE(tx.isNull());
    const QString ini = EditionIniPath(ctx);
    QFile::remove(ini);
    int kept = 0;
    const auto endTheProgram = [&] {
        window->close();
        if (window->isVisible() && !tx.isNull() && tx->isVisible() && !QFileInfo::exists(ini))
            ++kept;
    };
    bool betweenExchanges = false;
    {
        const OperationScope operation(ctx, tx.data());
        ASSERT_TRUE(test::WhileAnAnswerIsHeld(sim, ctx, [this] { ReadCellData(ctx, 0); }, endTheProgram));
        test::RunOnceWhen(&pollOwner, [this] { return !link().ExchangeBusy; }, [&] {
            endTheProgram();
            betweenExchanges = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return betweenExchanges; }, 5000));
    }
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(toldBusy(), 2);

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFileInfo::exists(ini));
    EXPECT_TRUE(ctx.windows().loaded().isEmpty());
    flushDeletes();
    EXPECT_TRUE(tx.isNull());
}

// The network scan window asks devices 1 to 15, none of which answers. Its own close waits for the
// scan's end; the program's does not happen.
TEST_F(CloseDuringWait, NetworkScanClosesItsWindowAfterwardsAndKeepsTheProgram) {
    window->mnuScan2_Click();
    QPointer<frmProtocols> scan = loaded<frmProtocols>(WindowName::frmProtocols);
    ASSERT_FALSE(scan.isNull());
    onceWaiting([&] { return OperationScope::RunsIn(ctx, scan) && sim.frameCount() >= 3; },
                [&] { closeBoth(scan); });

    scan->Command2->click();

    ASSERT_TRUE(acted);
    EXPECT_EQ(toldBusy("Txt_BusyCloseLater"), 1);
    EXPECT_EQ(toldBusy(), 1);
    EXPECT_TRUE(window->isVisible());
    // The scan went through all devices, then the window closed as asked.
    EXPECT_GE(sim.frameCount(), 15u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return scan.isNull(); }, 5000));

    window->close();
    EXPECT_FALSE(window->isVisible());
}

// The LAN discovery counts down on the settings window's timer: no handler waits, so the window and
// the program close at once, and the countdown goes with the window.
TEST_F(CloseDuringWait, LanDiscoveryEndsWithItsWindow) {
    DiscoverySettings& discovery = ctx.get<DiscoverySettings>();
    discovery.loaded = true;
    discovery.BroadcastAddress = QStringLiteral("127.0.0.1");
    discovery.LocalPort = 0;
    discovery.RemotePort = 9; // nobody answers
    discovery.CountdownTickMs = 40;

    struct Closing {
        const char* name;
        bool byMainWindow;
    };
    for (const Closing c : {Closing{"the window", false}, Closing{"the main window", true}}) {
        SCOPED_TRACE(c.name);
        window->mnuSettings_Click();
        QPointer<frmSettings> settings = loaded<frmSettings>(WindowName::frmSettings);
        ASSERT_FALSE(settings.isNull());
        settings->Option1[1]->click();
        settings->btnDiscover->click();
        ASSERT_TRUE(settings->Timer1->isActive());
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);

        if (c.byMainWindow)
            window->close();
        else
            settings->close();
        flushDeletes();

        EXPECT_TRUE(settings.isNull());
        EXPECT_FALSE(link().SettingsWindowOpen);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(window->isVisible(), !c.byMainWindow);
        EXPECT_EQ(toldBusy(), 0);
    }
}

// Every registered window, opened against the simulated line while an operation of it waits for an
// answer the unit holds back: each way a user closes a window is refused with "Txt_BusyClose" and the
// window stays; once the operation has ended, the window closes when asked again and goes.
// The registered windows are tried in a few shards that ctest runs side by side; each shard takes
// every EveryWindowShards-th window.
constexpr int EveryWindowShards = 8;
class CloseDuringWaitEveryWindow : public CloseDuringWait, public ::testing::WithParamInterface<int> {};

TEST_P(CloseDuringWaitEveryWindow, EveryWindowStaysOpenWhileItsOperationWaits) {
    QStringList faults;
    const QStringList names = ctx.windows().names();
    ASSERT_GT(names.size(), EveryWindowShards);
    for (qsizetype i = GetParam(); i < names.size(); i += EveryWindowShards) {
        const QString& name = names.at(i);
        QPointer<QWidget> w = ctx.windows().open(name, ShowStyle::Modeless, window.get());
        flushDeletes();
        if (w.isNull() || !w->isVisible()) {
            delete w.data(); // a window that closed itself on opening (no unit to read)
            continue;
        }
        if (qobject_cast<ServiceWindow*>(w) == nullptr && qobject_cast<ServiceDialog*>(w) == nullptr)
            faults << name + QStringLiteral(": not on the guarded base");
        auto* dialog = qobject_cast<QDialog*>(w);
        const std::vector<std::pair<const char*, std::function<void()>>> ways{
            {"close", [&] { w->close(); }},
            {"Esc", [&] { QTest::keyClick(w, Qt::Key_Escape); }},
            {"reject", [&] { if (dialog) dialog->reject(); }},
            {"done", [&] { if (dialog) dialog->done(QDialog::Accepted); }},
        };
        sim.clearFaults();
        sim.injectFault({.kind = sim::FaultKind::Late, .delayMs = sim::UntilReleased});
        ctx.ui().clearShown();
        QStringList stayed;
        onceWaiting([this] { return link().ExchangeBusy; },
                    [&] {
                        for (const auto& [way, close] : ways) {
                            close();
                            flushDeletes();
                            if (w.isNull() || !w->isVisible())
                                faults << name + QStringLiteral(": closed by ") + QLatin1String(way);
                            if (w.isNull())
                                break;
                        }
                        sim.releaseHeldAnswers();
                    });
        acted = false;
        {
            const OperationScope operation(ctx, w.data());
            ReadCellData(ctx, 0);
        }
        if (!acted) {
            faults << name + QStringLiteral(": the exchange did not wait");
            continue;
        }
        if (w.isNull())
            continue;
        if (ctx.ui().shownKeys().count(QStringLiteral("Txt_BusyClose")) == 0)
            faults << name + QStringLiteral(": the user was not told");
        ctx.ui().queueAnswer(MsgResult::No); // a question about unsaved changes: close without saving
        w->close();
        // A window whose running reading keeps it open for the user is closed by the program.
        if (!w.isNull() && w->isVisible()) {
            if (auto* kit = qobject_cast<ServiceWindow*>(w))
                kit->CloseByProgram();
        }
        if (!QTest::qWaitFor([&] { return w.isNull(); }, 5000))
            faults << name + QStringLiteral(": did not go once the operation had ended");
        delete w.data();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shard, CloseDuringWaitEveryWindow, ::testing::Range(0, EveryWindowShards));

} // namespace
