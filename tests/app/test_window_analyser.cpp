// A window belongs to one analyser: the unit the user's click named, found again by its name and that
// unit, and known by who that analyser is. The whole program on a line of two central units with their
// modules, with the frame monitor's style of modeless windows, as a service engineer works it.
#include "LoadedWindows.h"
#include "ProgramOnScenario.h"
#include "WindowWorld.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/Commands.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"
#include "link/UnitContext.h"
#include "link/UnitRoute.h"
#include "standalone/StandaloneWindow.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace tervo;
using namespace tervo::test;

namespace {

// The program on the line of two central units with their modules; the frame monitor's style makes
// every service window modeless, so several stay open side by side.
class WindowAnalyser : public ::testing::Test, public ProgramOnScenario {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start("central-modules.json"));
        ASSERT_FALSE(link().LinkFailed);
        link().FrameLogOn = true;
        ASSERT_EQ(link().DeviceNumber, 1);
    }
    LinkState& link() { return ctx.get<LinkState>(); }

    void pick(const char* item) {
        QAction* action = window->item(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        QCoreApplication::processEvents();
    }
    // The unit the loaded window of that name, the only one, is bound to.
    std::optional<Unit> boundUnitOf(const QString& name) {
        const auto* kit = dynamic_cast<const GuardedWindow*>(LoadedWindow(ctx, name));
        return kit != nullptr ? kit->boundUnit() : std::nullopt;
    }
    // The user picks the device in the main window's device list and says Yes to the switch.
    void chooseDevice(int device) {
        QComboBox* list = window->cbRS485Devices;
        const int index = list->findData(device);
        ASSERT_GE(index, 0);
        ctx.ui().queueAnswer(MsgResult::Yes);
        list->setCurrentIndex(index);
        emit list->activated(index);
        QCoreApplication::processEvents();
        ASSERT_EQ(link().DeviceNumber, device);
    }
};

// With a module's window open (the link's current slot its slot, in the old way of choosing), the items
// that name no slot open their windows for the device's central unit.
TEST_F(WindowAnalyser, ItemsWithoutASlotOpenForTheCentralUnitWhateverModuleWindowIsOpen) {
    pick("mnuSlot3");
    ASSERT_NE(LoadedWindow(ctx, WindowName::frmVyrnElch), nullptr);
    EXPECT_EQ(boundUnitOf(WindowName::frmVyrnElch), tervo::UnitAt(1, 3));

    struct Item {
        const char* item;
        const char* window;
    };
    for (const Item& i : {Item{"mnuOperatingCycle", WindowName::frmCycleTime}, Item{"mnuRelays", WindowName::frmRelays},
                          Item{"mnuResultsService", WindowName::frmResultsService},
                          Item{"mnuAnalogInputs", WindowName::frmExtIn}}) {
        pick(i.item);
        EXPECT_EQ(boundUnitOf(QString::fromLatin1(i.window)), tervo::UnitAt(1, 0)) << i.item;
    }
}

// Main settings open on device 1; the user switches to device 2 and picks Main settings again: the
// window he gets serves device 2, beside the one of device 1, and each caption names its unit.
TEST_F(WindowAnalyser, AWindowIsFoundByItsNameAndItsUnit) {
    pick("mnuMainSettings");
    QPointer<QWidget> first = ctx.windows().find(WindowName::frmMainSettings, tervo::UnitAt(1, 0));
    ASSERT_FALSE(first.isNull());
    ASSERT_NO_FATAL_FAILURE(chooseDevice(2));
    pick("mnuMainSettings");
    QPointer<QWidget> second = ctx.windows().find(WindowName::frmMainSettings, tervo::UnitAt(2, 0));
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->windowTitle().endsWith(ctx.text("TxtUnitCaption").arg(1).arg(0))) << first->windowTitle().toStdString();
    EXPECT_TRUE(second->windowTitle().endsWith(ctx.text("TxtUnitCaption").arg(2).arg(0))) << second->windowTitle().toStdString();

    // The flash memory of slot 1, then of slot 2: two windows, each on its own slot.
    pick("mnuFlashEE(1)");
    pick("mnuFlashEE(2)");
    EXPECT_NE(ctx.windows().find(WindowName::frmFlashEE, tervo::UnitAt(2, 1)), nullptr);
    EXPECT_NE(ctx.windows().find(WindowName::frmFlashEE, tervo::UnitAt(2, 2)), nullptr);
    EXPECT_NE(ctx.windows().find(WindowName::frmFlashEE, tervo::UnitAt(2, 1)),
              ctx.windows().find(WindowName::frmFlashEE, tervo::UnitAt(2, 2)));
}

// The relay thresholds of the unit at device 1 (cells 6, 8 and 10), working and stored alike.
std::array<sim::Cell, 3> Thresholds(sim::AnalyserSim& sim, bool stored) {
    std::array<sim::Cell, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = stored ? sim.storedCell(1, 0, 6 + 2 * i) : sim.cell(1, 0, 6 + 2 * i);
    return out;
}

// A relay window open on analyser A; the user puts analyser B of the same kind, with a serial number
// and settings of its own, on the cable and presses F8. A save from the window then writes nothing of
// A into B and says why; with A still there the window goes on as before.
TEST_F(WindowAnalyser, AfterASwapAWindowWritesNothingItReadOfTheAnalyserThatWent) {
    for (const bool swapped : {true, false}) {
        SCOPED_TRACE(swapped ? "B on the cable" : "A still there");
        pick("mnuRelays");
        QPointer<QWidget> relays = ctx.windows().find(WindowName::frmRelays, tervo::UnitAt(1, 0));
        ASSERT_FALSE(relays.isNull());
        if (swapped) {
            sim.configure([](sim::SimModel& m) {
                m.setCell(1, 0, 3, {0x11, 0x22, 0x33, 0x00}); // another serial number
                for (int cell : {6, 8, 10})
                    m.setCell(1, 0, cell, {0x07, 0x00, static_cast<uint8_t>(cell), 0x00});
            });
        }
        const auto before = Thresholds(sim, false);
        pick("mnuReconnect");
        ASSERT_FALSE(link().LinkFailed);

        ctx.ui().clearShown();
        sim.clearFrames();
        PressSaveButtons(ctx, relays);
        int writes = 0;
        for (const QByteArray& f : sim.frameBytes())
            writes += f.size() >= 2 && (f.at(0) == 16 || f.at(0) == 18 || f.at(0) == 19 || f.at(0) == 0) ? 1 : 0;
        if (swapped) {
            EXPECT_EQ(writes, 0);
            EXPECT_TRUE(ctx.ui().shownKeys().contains(QStringLiteral("TxtLink_AnalyserChanged")))
                << ctx.ui().shownKeys().join(u',').toStdString();
            EXPECT_EQ(Thresholds(sim, false), before);
            sim.powerCycle(1);
            EXPECT_EQ(Thresholds(sim, true), before);
        } else {
            EXPECT_GT(writes, 0);
            EXPECT_FALSE(ctx.ui().shownKeys().contains(QStringLiteral("TxtLink_AnalyserChanged")));
        }
        CloseWindow(ctx, relays);
    }
}

// Device 2 stops answering while device 1, the one the user chose, answers: device 1's menus stay, and
// its items open their windows without a word about a lost link.
TEST_F(WindowAnalyser, OneDevicesSilenceLeavesTheChosenDevicesMenusAlone) {
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .device = 2});
    {
        UnitContext device2(ctx, tervo::UnitAt(2, 0));
        ASSERT_FALSE(ReadCell(device2, 3).ok);
    }
    ASSERT_TRUE(link().LinkFailed);
    window->UpdateMainMenus();
    ctx.ui().clearShown();
    struct Item {
        const char* item;
        const char* window;
    };
    for (const Item& i :
         {Item{"mnuMainSettings", WindowName::frmMainSettings}, Item{"mnuRelays", WindowName::frmRelays}}) {
        QAction* action = window->item(QString::fromLatin1(i.item));
        ASSERT_NE(action, nullptr) << i.item;
        EXPECT_TRUE(action->isVisible()) << i.item << " left the menu bar";
        pick(i.item);
        EXPECT_FALSE(ctx.ui().shownKeys().contains(QStringLiteral("TxtMDIG_049"))) << i.item;
        EXPECT_NE(ctx.windows().find(QString::fromLatin1(i.window), tervo::UnitAt(1, 0)), nullptr) << i.item;
    }
    sim.clearFaults();
}

// A stand-alone analyser of type 40 at device 1 and one of type 44 at device 2, each with its window
// open and reading live.
class TwoAnalysers : public ::testing::Test {
protected:
    void SetUp() override {
        units.standaloneUnit(1, 40, {2, 3, 0});
        units.standaloneUnit(2, 44, {2, 3, 0});
        CoreState& core = ctx.get<CoreState>();
        core.DataFolder = dataDir.path();
        core.IniFileName = QStringLiteral("tervo.ini");
        core.ServiceMode = true;
        ConnectProgram(ctx, sim, true);
        ASSERT_FALSE(ctx.get<LinkState>().LinkFailed);
    }
    StandaloneWindow* open(const char* name, int device) {
        LinkState& ls = ctx.get<LinkState>();
        ls.chooseDevice(device);
        UpdateFrameAddress(ctx);
        QWidget* w = ctx.windows().open(QString::fromLatin1(name), ShowStyle::Modeless, nullptr, tervo::UnitAt(device, 0));
        QCoreApplication::processEvents();
        return dynamic_cast<StandaloneWindow*>(w);
    }
    // Frames sent to the device since the frames were last cleared.
    int framesTo(int device) {
        int n = 0;
        for (const QByteArray& f : sim.frameBytes())
            n += f.size() >= 2 && (static_cast<uint8_t>(f.at(1)) >> 4) == device ? 1 : 0;
        return n;
    }

    sim::AnalyserSim sim;
    sim::UnitScenario units{sim};
    QTemporaryDir dataDir;
    AppContext ctx;
};

// A read device 2 did not answer is device 2's trouble: device 1's window goes on reading its unit,
// tick after tick, while device 2's window asks its silent unit nothing more.
TEST_F(TwoAnalysers, AReadOneUnitDidNotAnswerLeavesTheOtherUnitsLiveReadingGoing) {
    StandaloneWindow* drupa = open("frmDrupa", 1);
    StandaloneWindow* tcd = open("frmTCD", 2);
    ASSERT_NE(drupa, nullptr);
    ASSERT_NE(tcd, nullptr);
    ASSERT_TRUE(drupa->Timer111().running());

    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .device = 2});
    ASSERT_TRUE(tcd->Timer111().readNow());
    for (int tick = 0; tick < 3; ++tick) {
        SCOPED_TRACE(tick);
        sim.clearFrames();
        ASSERT_TRUE(drupa->Timer111().readNow());
        EXPECT_GT(framesTo(1), 0);
        EXPECT_TRUE(drupa->Timer111().running());
    }
    sim.clearFrames();
    ASSERT_TRUE(tcd->Timer111().readNow());
    EXPECT_EQ(framesTo(2), 0);
    sim.clearFaults();
    CloseWindow(ctx, drupa);
    CloseWindow(ctx, tcd);
}

} // namespace
