// Whatever a unit answers, the program keeps running: every registered window is opened against a
// simulated unit whose memories hold random bytes (cells of every memory type, the byte memory of an
// infrared module, the block memory, live channels, results, status answers and the sub-bus sensors),
// for a few fixed seeds and each kind of unit the window serves. The connection, the scan and the
// measured-variable table are built from those bytes too; then the window's read and refresh buttons
// are pressed and its live readings read. Nothing may end the program, trip a sanitizer, hang, or
// reach the exception barrier.
//
// Each window and unit kind is a test of its own, so ctest runs them in parallel.
#include "AnalyserSim.h"
#include "SimTimings.h"
#include "SimUnits.h"
#include "TestSupport.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "app/ProgramStart.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/ExceptionBarrier.h"
#include "core/Lang.h"
#include "core/Ui.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/Connect.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

// The seeds every window and unit kind runs with.
constexpr std::array<uint32_t, 3> Seeds{1, 20260, 4242424242u};

// Captions of the buttons that only read: they are pressed; others (save, calibrate, format) are not.
const QRegularExpression& ReadCaption() {
    static const QRegularExpression re(QStringLiteral("^(read|refresh|start reading)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

class RandomMemory : public ::testing::TestWithParam<WindowRun> {};

TEST_P(RandomMemory, TheWindowKeepsRunningWhateverTheUnitHolds) {
    const WindowRun& run = GetParam();
    for (const uint32_t seed : Seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        sim::AnalyserSim sim; // outlives the program's port
        sim::UnitScenario units(sim);
        const UnitKind& kind = run.kind;
        test::SetUpUnitKind(units, kind);
        units.with([&](sim::SimModel& m, sim::SimUnitParts& parts) {
            m.fill = RandomBytes(seed, 9, 9).byte();
            RandomiseUnit(m, 0, seed, false, true);
            for (int slot = 1; slot <= 3; ++slot) {
                if (m.unit(0, slot).present)
                    RandomiseUnit(m, slot, seed, slot == 1 && (kind.type == 21 || kind.type == 22), false);
            }
            RandomBytes r(seed, 0, 20);
            for (auto& [address, sensor] : parts.devices[0].subBus) {
                for (int reg = 0; reg < 256; ++reg)
                    sensor.registers[static_cast<uint8_t>(reg)] = r.byte();
            }
            // The item's window, where the unit's memory chooses it.
            LeadUnitTo(QString::fromStdString(run.window), m.unit(0, 0));
            return 0;
        });

        AppContext ctx;
        const BarrierScope barrier(ctx);
        std::unique_ptr<MDIGlowne> mainWindow;
        ConnectProgram(ctx, sim, false, &mainWindow);
        LinkState& ls = ctx.get<LinkState>();
        ASSERT_EQ(ls.UnitTable[0][0][0], IsStandalone(kind) ? kind.type : Central.type) << "the scan found the unit";
        // A read of the discovery may have failed on the noise: the user connects again (F8), and the
        // window reads anew. Windows are shown modeless, as with the frame monitor open.
        if (ls.markedFailed())
            Reconnect(*mainWindow);
        ls.FrameLogOn = true;
        const size_t framesBefore = sim.frameCount();
        const QString name = QString::fromStdString(run.window);
        QPointer<QWidget> w =
            ls.markedFailed() ? nullptr : OpenAsTheProgramDoes(ctx, *mainWindow, name, kind, UnitAt(0, kind.slot));
        if (!w.isNull()) {
            QList<QPushButton*> readButtons;
            for (QPushButton* b : w->findChildren<QPushButton*>()) {
                if (ReadCaption().match(b->text().remove(u'&')).hasMatch())
                    readButtons << b;
            }
            for (const QPointer<QPushButton> b : readButtons) {
                if (w.isNull() || b.isNull() || !b->isEnabled() || !b->isVisibleTo(w))
                    continue;
                const std::string button = b->objectName().toStdString();
                EXPECT_TRUE(ClickWithMouse(b)) << "the mouse click on " << button << " did not press it";
            }
            for (int tick = 0; tick < 3 && !w.isNull(); ++tick) {
                for (const QPointer<LiveReading> live : w->findChildren<LiveReading*>()) {
                    if (!live.isNull())
                        live->readNow();
                }
            }
            QCoreApplication::processEvents();
        }
        RecordProperty("frames_" + std::to_string(seed), static_cast<int>(sim.frameCount() - framesBefore));
        EXPECT_EQ(ctx.get<BarrierState>().caught, 0)
            << "an exception left a handler: " << ctx.ui().shown().value(0).text.toStdString();
        ctx.windows().closeAll();
        QCoreApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, RandomMemory, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
