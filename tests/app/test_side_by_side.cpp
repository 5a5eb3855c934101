// Two windows side by side on two units: what one window read of its unit is its own. Each registered
// window A is opened on device 1; every other window B that serves the same kind of unit is opened
// beside it on device 2 (other bytes in every cell), its saves pressed and closed; then A's saves are
// pressed with no edit. Device 1 then holds, after a power cycle, what it held: no byte B read of
// device 2 reached it through A. A test per window and unit kind, so ctest runs them in parallel.
#include "AnalyserSim.h"
#include "RoundTrip.h"
#include "TestSupport.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"
#include "link/Connect.h"
#include "link/LinkState.h"
#include "link/UnitRoute.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr int DeviceA = 1;
constexpr int DeviceB = 2;

// The program on an RS485 network of two units of one kind, at devices 1 and 2, whose memories hold
// bytes of their own (another seed each).
class TwoUnits {
public:
    sim::AnalyserSim sim;
    sim::UnitScenario units{sim};
    QTemporaryDir dataDir;
    AppContext ctx;

    bool start(const UnitKind& kind) {
        for (const int device : {DeviceA, DeviceB}) {
            if (IsStandalone(kind)) {
                units.standaloneUnit(device, static_cast<uint8_t>(kind.type), {2, 3, 0});
            } else {
                units.centralUnit(device);
                for (int slot = 1; slot <= 3; ++slot) {
                    const bool served = kind.slot == slot;
                    const uint8_t fallback = slot == 1 ? 17 : (slot == 2 ? 32 : 104);
                    units.module(device, slot, served ? static_cast<uint8_t>(kind.type) : fallback,
                                 served ? static_cast<uint8_t>(kind.major) : 2, 3, 5);
                }
            }
        }
        units.with([&](sim::SimModel& m, sim::SimUnitParts&) {
            for (const int device : {DeviceA, DeviceB}) {
                const uint32_t seed = device == DeviceA ? 1111u : 2222u;
                for (int slot = 0; slot <= 3; ++slot) {
                    if (m.unit(device, slot).present)
                        RandomiseUnit(m, slot, seed, false, false, device);
                }
            }
            return 0;
        });
        sim.configure([this](sim::SimModel& m) {
            for (int slot = 0; slot < LinkState::SlotCount; ++slot)
                held_[static_cast<size_t>(slot)] = m.unit(DeviceA, slot);
        });
        CoreState& core = ctx.get<CoreState>();
        core.DataFolder = dataDir.path();
        core.IniFileName = QStringLiteral("tervo.ini");
        core.EditionTitle = QStringLiteral("tervo");
        core.EditionKey = QStringLiteral("tervo");
        core.ServiceMode = true;
        ConnectProgram(ctx, sim, true);
        const LinkState& ls = ctx.get<LinkState>();
        return ls.UnitTable[DeviceA][0][0] != 255 && ls.UnitTable[DeviceB][0][0] != 255;
    }

    // Opens the window as the dispatcher does: for the unit at the device and slot.
    QPointer<QWidget> open(const QString& name, int device, int slot) {
        LinkState& ls = ctx.get<LinkState>();
        ls.chooseDevice(device);
        ls.CurrentSlot = static_cast<uint8_t>(slot);
        ls.DeviceTypeCode = ls.UnitTable[device][slot][0];
        UpdateFrameAddress(ctx);
        ls.LinkFailed = false;
        QPointer<QWidget> w = ctx.windows().open(name, ShowStyle::Modeless, nullptr, UnitAt(device, slot));
        QCoreApplication::processEvents();
        return w;
    }

    // The cells of device A that differ, after a power cycle, from what it held at the start.
    QStringList changedOnA() {
        sim.powerCycle(DeviceA);
        QStringList changed;
        for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
            for (const auto& [key, before] : held_[static_cast<size_t>(slot)].cells) {
                if (key.first != 0)
                    continue;
                const sim::Cell now = sim.cell(DeviceA, slot, key.second);
                if (now != before)
                    changed << QStringLiteral("slot %1 cell %2 holds %3, held %4")
                                   .arg(slot)
                                   .arg(key.second)
                                   .arg(QString::fromStdString(CellText(now)), QString::fromStdString(CellText(before)));
            }
        }
        return changed;
    }

private:
    std::array<sim::SimUnit, LinkState::SlotCount> held_{};
};

// Whether the window talks to a unit of its own; the main window's and the link's own windows follow
// the link's current unit instead (their saves move the link itself).
bool UnitBound(const QPointer<QWidget>& w) {
    const auto* kit = dynamic_cast<const UnitWindow*>(w.data());
    return kit != nullptr && kit->unitBinding().unit.has_value();
}

// Windows opened beside A that this test does not close on a network of two units within its wait:
// left out as B (the note of the change names them).
const std::set<QString>& NotClosedBeside() {
    static const std::set<QString> windows{"frmCertificate", "frmDataLogger"};
    return windows;
}

// Windows A that still write bytes they did not read of their own unit, or that are dialogs fed by
// their caller and hold no value of the unit when opened alone: their faults are known and named in
// the note of the change; the test skips them until they are mended.
const std::set<std::string>& StillWritingOthersBytes() {
    static const std::set<std::string> windows{
        // Fed by their caller: opened alone they hold no value of the unit.
        "diaTypElch", "diaTypFig", "diaTypIR", "diaTypVOC", "diaZeroShiftIR", "frmTypIR", "frmZeroShift",
    };
    return windows;
}

class SideBySide : public ::testing::TestWithParam<WindowRun> {};

TEST_P(SideBySide, AWindowWritesOnlyWhatItReadOfItsOwnUnit) {
    const WindowRun& run = GetParam();
    const QString nameA = QString::fromStdString(run.window);
    if (StillWritingOthersBytes().contains(run.window))
        GTEST_SKIP() << "a known fault: it still writes bytes it did not read of its own unit";
    TwoUnits world;
    ASSERT_TRUE(world.start(run.kind));
    QPointer<QWidget> a = world.open(nameA, DeviceA, run.kind.slot);
    if (a.isNull())
        GTEST_SKIP() << "the window does not open on this unit";
    if (!UnitBound(a)) {
        CloseWindow(world.ctx, a);
        GTEST_SKIP() << "the window follows the link's current unit";
    }
    QStringList beside;
    for (const QString& nameB : RegisteredWindows()) {
        if (nameB == nameA || NotClosedBeside().contains(nameB))
            continue;
        bool serves = false;
        for (const UnitKind& k : KindsOf(nameB.toStdString()))
            serves |= std::string(k.name) == run.kind.name;
        if (!serves)
            continue;
        QPointer<QWidget> b = world.open(nameB, DeviceB, run.kind.slot);
        if (b.isNull())
            continue;
        if (!UnitBound(b)) {
            CloseWindow(world.ctx, b);
            continue;
        }
        beside << nameB;
        PressSaveButtons(world.ctx, b);
        CloseWindow(world.ctx, b);
        if (a.isNull())
            FAIL() << "window A went with " << nameB.toStdString();
    }
    PressSaveButtons(world.ctx, a);
    CloseWindow(world.ctx, a);
    const QStringList changed = world.changedOnA();
    EXPECT_TRUE(changed.isEmpty()) << "beside " << beside.join(u',').toStdString() << ":\n"
                                   << changed.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, SideBySide, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
