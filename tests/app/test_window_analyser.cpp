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

#include <algorithm>
#include <string>
#include <vector>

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

// The serial number the window's binding knows its analyser by; none when it was not read.
std::optional<uint32_t> BoundSerial(QWidget* w) {
    const auto* unitWindow = dynamic_cast<const UnitWindow*>(w);
    if (unitWindow == nullptr || !unitWindow->unitBinding().analyser)
        return std::nullopt;
    return unitWindow->unitBinding().analyser->identity.serial;
}

// Frames that change a unit: cell writes (16, 18, 19) and the store (0).
int WritesAmong(const std::vector<QByteArray>& frames) {
    int writes = 0;
    for (const QByteArray& f : frames)
        writes += f.size() >= 2 && (f.at(0) == 16 || f.at(0) == 18 || f.at(0) == 19 || f.at(0) == 0) ? 1 : 0;
    return writes;
}

// The click's read of the serial number (cell 3) goes unanswered, so the window does not know which
// analyser it read. After a connect (F8) it cannot tell A from B of the same kind: its saves, with no
// edit, write nothing and a box says why, with B on the cable and with A kept alike. Without a connect
// since the click, the window reads the serial number before its first write and goes on; when that
// read fails too, nothing is written and a box says why.
TEST_F(WindowAnalyser, AWindowThatCouldNotReadWhoItsAnalyserIsWritesNothingUntilItKnows) {
    struct Case {
        const char* what;
        const char* item;
        const char* window;
        bool swap;      // B of the same kind takes A's place on the cable
        bool reconnect; // the user presses F8 before saving
        bool stillLost; // the serial number still goes unanswered when the window saves
        bool writes;    // the save goes out
        const char* box; // the box that says why it did not; none when it went out
    };
    const Case cases[] = {
        {"B on the cable, F8", "mnuRelays", WindowName::frmRelays, true, true, false, false, "TxtLink_AnalyserChanged"},
        {"B on the cable, F8", "mnuMainSettings", WindowName::frmMainSettings, true, true, false, false,
         "TxtLink_AnalyserChanged"},
        {"A kept, F8", "mnuRelays", WindowName::frmRelays, false, true, false, false, "TxtLink_AnalyserChanged"},
        {"no connect since the click", "mnuRelays", WindowName::frmRelays, false, false, false, true, nullptr},
        {"the serial number still unread", "mnuRelays", WindowName::frmRelays, false, false, true, false,
         "TxtLink_IdentityNotRead"},
    };
    uint8_t serial = 0x40;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + ": " + c.what);
        const sim::Fault lostSerial{.kind = sim::FaultKind::Silence, .frames = -1, .command = 17, .device = 1,
                                    .slot = 0, .cell = 3};
        sim.addStandingFault(lostSerial);
        pick(c.item);
        if (!c.stillLost)
            sim.clearFaults();
        QPointer<QWidget> w = ctx.windows().find(QString::fromLatin1(c.window), tervo::UnitAt(1, 0));
        ASSERT_FALSE(w.isNull());
        ASSERT_FALSE(BoundSerial(w).has_value()) << "the click's read of the serial number was answered";
        if (c.swap) {
            ++serial;
            sim.configure([serial](sim::SimModel& m) {
                m.setCell(1, 0, 3, {serial, 0x22, 0x33, 0x00});
                for (int cell : {6, 8, 10})
                    m.setCell(1, 0, cell, {serial, 0x00, static_cast<uint8_t>(cell), 0x00});
            });
        }
        const auto before = Thresholds(sim, false);
        if (c.reconnect) {
            pick("mnuReconnect");
            ASSERT_FALSE(link().LinkFailed);
        }

        ctx.ui().clearShown();
        sim.clearFrames();
        PressSaveButtons(ctx, w);
        const std::vector<QByteArray> frames = sim.frameBytes();
        const int writes = WritesAmong(frames);
        const QStringList shown = ctx.ui().shownKeys();
        if (c.writes) {
            EXPECT_GT(writes, 0);
            // Who the unit is was read before the first write.
            const auto firstWrite = std::find_if(frames.begin(), frames.end(), [](const QByteArray& f) {
                return WritesAmong({f}) > 0;
            });
            const bool serialRead = std::any_of(frames.begin(), firstWrite, [](const QByteArray& f) {
                return f.size() >= 4 && f.at(0) == 17 && f.at(2) == 3 && f.at(3) == 0;
            });
            EXPECT_TRUE(serialRead) << "written before the serial number was read";
            EXPECT_FALSE(shown.contains(QStringLiteral("TxtLink_AnalyserChanged")));
            EXPECT_FALSE(shown.contains(QStringLiteral("TxtLink_IdentityNotRead")));
        } else {
            EXPECT_EQ(writes, 0);
            EXPECT_TRUE(shown.contains(QString::fromLatin1(c.box))) << shown.join(u',').toStdString();
            EXPECT_EQ(Thresholds(sim, false), before);
            sim.powerCycle(1);
            EXPECT_EQ(Thresholds(sim, true), before);
        }
        sim.clearFaults();
        CloseWindow(ctx, w);
        if (link().LinkFailed)
            pick("mnuReconnect");
    }
}

// A relay window open on analyser A; the line to its unit goes silent (an exchange there goes
// unanswered), and meanwhile B of the same kind may take A's place, without a connect (F8). Before the
// window writes again it asks who is there: B gets nothing of A and a box says why; A takes the save.
TEST_F(WindowAnalyser, AUnitThatMissedAnAnswerIsIdentifiedAgainBeforeAnythingIsWrittenToIt) {
    for (const bool swapped : {true, false}) {
        SCOPED_TRACE(swapped ? "B answers after the silence" : "A answers after the silence");
        pick("mnuRelays");
        QPointer<QWidget> relays = ctx.windows().find(WindowName::frmRelays, tervo::UnitAt(1, 0));
        ASSERT_FALSE(relays.isNull());
        ASSERT_TRUE(BoundSerial(relays).has_value());

        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .device = 1});
        {
            UnitContext device1(ctx, tervo::UnitAt(1, 0));
            ASSERT_FALSE(ReadCell(device1, 0).ok);
        }
        if (swapped) {
            sim.configure([](sim::SimModel& m) {
                m.setCell(1, 0, 3, {0x5A, 0x22, 0x33, 0x00});
                for (int cell : {6, 8, 10})
                    m.setCell(1, 0, cell, {0x09, 0x00, static_cast<uint8_t>(cell), 0x00});
            });
        }
        sim.clearFaults();
        const auto before = Thresholds(sim, false);

        ctx.ui().clearShown();
        sim.clearFrames();
        PressSaveButtons(ctx, relays);
        const std::vector<QByteArray> frames = sim.frameBytes();
        const QStringList shown = ctx.ui().shownKeys();
        if (swapped) {
            EXPECT_EQ(WritesAmong(frames), 0);
            EXPECT_TRUE(shown.contains(QStringLiteral("TxtLink_AnalyserChanged"))) << shown.join(u',').toStdString();
            sim.powerCycle(1);
            EXPECT_EQ(Thresholds(sim, true), before);
        } else {
            EXPECT_GT(WritesAmong(frames), 0);
            ASSERT_FALSE(frames.empty());
            EXPECT_TRUE(frames.front().at(0) == 17 && frames.front().at(2) == 3) << "written before it was identified";
            EXPECT_FALSE(shown.contains(QStringLiteral("TxtLink_AnalyserChanged")));
        }
        CloseWindow(ctx, relays);
    }
}

// Device 2 goes silent while a relay window is open on device 1: device 1's analyser missed nothing, so
// its window's save goes out as before, with no read of who it is first and no box.
TEST_F(WindowAnalyser, AnotherDevicesSilenceLeavesTheWindowsIdentityAlone) {
    pick("mnuRelays");
    QPointer<QWidget> relays = ctx.windows().find(WindowName::frmRelays, tervo::UnitAt(1, 0));
    ASSERT_FALSE(relays.isNull());
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .device = 2});
    {
        UnitContext device2(ctx, tervo::UnitAt(2, 0));
        ASSERT_FALSE(ReadCell(device2, 0).ok);
    }
    ctx.ui().clearShown();
    sim.clearFrames();
    PressSaveButtons(ctx, relays);
    const std::vector<QByteArray> frames = sim.frameBytes();
    EXPECT_GT(WritesAmong(frames), 0);
    const bool serialRead = std::any_of(frames.begin(), frames.end(), [](const QByteArray& f) {
        return f.size() >= 4 && f.at(0) == 17 && f.at(2) == 3 && f.at(3) == 0;
    });
    EXPECT_FALSE(serialRead) << "device 1 asked who it is for device 2's silence";
    const QStringList shown = ctx.ui().shownKeys();
    EXPECT_FALSE(shown.contains(QStringLiteral("TxtLink_AnalyserChanged"))) << shown.join(u',').toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("TxtLink_IdentityNotRead"))) << shown.join(u',').toStdString();
    sim.clearFaults();
    CloseWindow(ctx, relays);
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
