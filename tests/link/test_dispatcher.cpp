// The service-window dispatcher and the housekeeping around service windows, against the simulated
// analyser: which window each type code opens after which check, the work flags of cell 0, and what
// closing a service window sets back.
#include "ConnectFixture.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/UnitTypeNames.h"
#include "link/Dispatcher.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/ServiceWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QTimer>

using namespace tervo;
using namespace tervo::test;

namespace {

// A context whose window registry holds a stand-in for every window of the dispatcher's table; a
// modal show is recorded and closes the window at once.
class DispatcherTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        ls().FrameLogOn = false;
        ls().LinkFailed = false;
        for (const ModuleWindowRow& row : ModuleWindowTable) {
            addStandIn(QString::fromLatin1(row.Window));
            if (row.NewWindow != nullptr)
                addStandIn(QString::fromLatin1(row.NewWindow));
        }
        ctx.ui().setModalHandler([this](QWidget* w) {
            shownModal << w->objectName();
            w->close();
        });
        ctx.dict().insert("TxtMsg_013", "No service window for this unit");
        ctx.dict().insert("TxtMsg_014", "Another unit answered. Expected:");
        mainWindow.owner = &ownerWindow;
    }

    // Deletes the windows that closed (a closed window is deleted once the events run).
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void addStandIn(const QString& name) {
        ctx.windows().add(name, [this, name](AppContext& c, QWidget* parent) {
            owners[name] = parent;
            return new ServiceWindow(c, parent, ServiceWindow::OnClose::Nothing);
        });
    }

    // Puts a unit into the program's unit table at device 0 and into the simulated line: a module
    // answering the identification at slot 1 to 3, or at slot 0 a unit that also answers command 25.
    void placeUnit(int slot, uint8_t type, uint8_t major) {
        ls().UnitTable[0][slot][0] = type;
        ls().UnitTable[0][slot][1] = 0;
        ls().UnitVersionNumbers[0][slot] = {major, 1, 2};
        ls().UnitVersionText[0][slot] = QStringLiteral("%1.1.2").arg(major);
        if (slot > 0) {
            units.module(0, slot, type, major, 1, 0);
            return;
        }
        units.standaloneUnit(0, type, {major, 0x12, 0});
        units.with([&](sim::SimModel&, sim::SimUnitParts& parts) {
            sim::SimIdentity& id = parts.devices[0].identity[0];
            id.extended = true;
            id.extendedMajor = major;
            id.extendedMinorBuild = 0x12;
        });
    }

    QStringList shownModal;
    QWidget ownerWindow;             // the main window's, which owns the service windows
    QHash<QString, QWidget*> owners; // the owner each stand-in was made with
};

// ---- The window table ----

enum class Check { None, Verify, Extended };

struct RouteCase {
    const char* name;
    int slot;
    uint8_t type;
    uint8_t major;
    const char* window; // empty: no window, "TxtMsg_013"
    Check check;
    bool modeless = false;
};

void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowRouting : public DispatcherTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(WindowRouting, OpensTheWindowOfTheTypeAfterItsCheck) {
    const RouteCase& c = GetParam();
    placeUnit(c.slot, c.type, c.major);

    SelectSlotAndOpen(ctx, ChosenUnit(ctx, c.slot));
    settle();

    const QString window = QString::fromLatin1(c.window);
    EXPECT_EQ(ctx.windows().requested(), window.isEmpty() ? QStringList() : QStringList{window});
    EXPECT_EQ(shownModal.contains(window), !window.isEmpty() && !c.modeless);
    EXPECT_EQ(ctx.windows().IsFormLoaded(window), c.modeless);
    if (!window.isEmpty()) {
        EXPECT_EQ(owners.value(window), &ownerWindow);
    }
    EXPECT_EQ(shownKeys(), window.isEmpty() ? QStringList{"TxtMsg_013"} : QStringList());
    // The dispatcher leaves the link's current unit as it was: nothing a later window could take.
    EXPECT_EQ(ls().CurrentSlot, 0);

    // The check, then (for a window that opens) the unit's serial number, which goes with the window.
    auto frames = sim.frameBytes();
    if (!window.isEmpty()) {
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back(), Bytes({17, c.slot, 3, 0, 0, 0, 0, 0}));
        frames.pop_back();
    }
    switch (c.check) {
    case Check::None:
        EXPECT_TRUE(frames.empty());
        break;
    case Check::Verify:
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], Bytes({9, c.slot, 0, 0, 0, 0, 0, 0}));
        break;
    case Check::Extended:
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], Bytes({25, 0, 0, 0, 0, 0, 0, 0}));
        break;
    }
    EXPECT_FALSE(core().OperationBusy);
}

INSTANTIATE_TEST_SUITE_P(
    Dispatcher, WindowRouting,
    ::testing::Values(
        RouteCase{"Infrared16", 1, 16, 3, "frmVyrnIR2ch", Check::Verify},
        RouteCase{"Infrared20", 3, 20, 3, "frmVyrnIR2ch", Check::Verify},
        RouteCase{"Quarel21", 2, 21, 2, "frmVyrnIR2ch_quarel", Check::Verify},
        RouteCase{"Quarel22", 1, 22, 2, "frmVyrnIR2ch_quarel", Check::Verify},
        RouteCase{"ElectrochemicalMajor21", 2, 32, 21, "frmVyrnElch", Check::Verify},
        RouteCase{"ElectrochemicalMajor22", 2, 39, 22, "frmVyrnElch1", Check::Verify, true},
        RouteCase{"Drupa40", 0, 40, 2, "frmDrupa", Check::Extended},
        RouteCase{"Drupa41", 0, 41, 2, "frmDrupa", Check::Extended},
        RouteCase{"FolkaO2_42", 0, 42, 2, "frmFOLKA_O2", Check::Extended},
        RouteCase{"FolkaO2_43", 0, 43, 2, "frmFOLKA_O2", Check::Extended},
        RouteCase{"FolkaO2_46", 0, 46, 2, "frmFOLKA_O2", Check::Extended},
        RouteCase{"Tcd44", 0, 44, 2, "frmTCD", Check::Extended},
        RouteCase{"Pid45", 0, 45, 2, "frmTCD", Check::Extended},
        RouteCase{"Vorido47", 0, 47, 2, "frmVorido", Check::Extended},
        RouteCase{"Temperature48", 1, 48, 1, "frmVyrnTemp", Check::Verify},
        RouteCase{"Temperature63", 1, 63, 1, "frmVyrnTemp", Check::Verify},
        RouteCase{"Input104", 3, 104, 1, "frmAnaInUser", Check::Verify},
        RouteCase{"Input111", 3, 111, 1, "frmAnaInUser", Check::Verify},
        RouteCase{"Multi112", 2, 112, 1, "frmVyrnMulti", Check::Verify},
        RouteCase{"Multi127", 2, 127, 1, "frmVyrnMulti", Check::Verify},
        RouteCase{"Central224", 0, 224, 16, "frmKolvaCPU_4", Check::Extended},
        RouteCase{"Central239", 0, 239, 16, "frmKolvaCPU_4", Check::Extended},
        RouteCase{"Type0", 1, 0, 1, "", Check::None}, RouteCase{"Type15", 1, 15, 1, "", Check::None},
        RouteCase{"Type23", 1, 23, 1, "", Check::None}, RouteCase{"Type31", 1, 31, 1, "", Check::None},
        RouteCase{"Pressure64", 1, 64, 1, "", Check::None}, RouteCase{"Type103", 1, 103, 1, "", Check::None},
        RouteCase{"Type128", 0, 128, 1, "", Check::None},
        RouteCase{"SlotZeroUnit144", 0, 144, 1, "", Check::None},
        RouteCase{"Type223", 0, 223, 1, "", Check::None},
        RouteCase{"Central240", 0, 240, 16, "", Check::None},
        RouteCase{"Central245", 0, 245, 16, "", Check::None},
        RouteCase{"Central254", 0, 254, 16, "", Check::None},
        RouteCase{"NoUnit255", 2, 255, 0, "", Check::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DispatcherTest, CentralUnitAnsweringOnlyTheIdentificationStillOpens) {
    units.centralUnit(0, 230, {16, 0x21, 0}, /*extended=*/false);
    ls().UnitTable[0][0][0] = 230;

    SelectSlotAndOpen(ctx, ChosenUnit(ctx, 0));

    EXPECT_EQ(shownModal, QStringList{"frmKolvaCPU_4"});
    const auto frames = sim.frameBytes();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.front(), Bytes({25, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(frames.at(frames.size() - 2), Bytes({9, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(frames.back(), Bytes({17, 0, 3, 0, 0, 0, 0, 0})); // the serial number of the unit
    EXPECT_TRUE(shownKeys().isEmpty());
}

TEST_F(DispatcherTest, ModuleAnsweringAnotherTypeNamesTheExpectedUnitAndOpensNothing) {
    // Device 3 of a network, slot 2: the table holds an infrared module (17), the slot answers 112.
    ls().NetworkMode = true;
    ls().DeviceNumber = 3;
    ls().UnitTable[3][2] = {17, 5, 255};
    ls().UnitVersionText[3][2] = QStringLiteral("2.3.0");
    units.module(3, 2, 112, 1, 0, 0);

    SelectSlotAndOpen(ctx, ChosenUnit(ctx, 2));

    EXPECT_TRUE(ctx.windows().requested().isEmpty());
    ASSERT_EQ(sim.frameCount(), 1u);
    EXPECT_EQ(sim.frameBytes()[0], Bytes({9, 0x32, 0, 0, 0, 0, 0, 0}));
    const ShownMessage* box = shown("TxtMsg_014");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, "Another unit answered. Expected: " + UnitTypeName(ctx, 17, 5, "2.3.0", true));
    EXPECT_EQ(box->icon, MsgIcon::None);
    EXPECT_FALSE(core().OperationBusy);
    EXPECT_GE(calls.menus, 2); // before and after the check
}

TEST_F(DispatcherTest, SilentSlotOpensNothingAndSaysWhy) {
    ls().UnitTable[0][1][0] = 112; // the table still lists a module the line no longer has

    SelectSlotAndOpen(ctx, ChosenUnit(ctx, 1));

    EXPECT_TRUE(ctx.windows().requested().isEmpty());
    EXPECT_EQ(shownKeys(), QStringList{"TxtMsg_132"});
    EXPECT_TRUE(ls().LinkFailed);
    EXPECT_FALSE(core().OperationBusy);
}

// Another window's live reading owns the busy flag while the user picks a module: the check leaves the
// flag as that reading had it. Picked while an exchange waits, the check says the line is busy and
// opens nothing; nothing is silent.
TEST_F(DispatcherTest, ACheckLeavesAnotherWindowsBusyFlagAndSaysWhenTheLineIsBusy) {
    placeUnit(1, 112, 2);
    core().OperationBusy = true;
    SelectSlotAndOpen(ctx, ChosenUnit(ctx, 1));
    EXPECT_TRUE(core().OperationBusy) << "the other window's reading lost its flag";
    EXPECT_EQ(ctx.windows().requested().size(), 1);
    core().OperationBusy = false;
    settle();

    ctx.ui().clearShown();
    ctx.windows().closeAll();
    settle();
    const int before = static_cast<int>(ctx.windows().requested().size());
    {
        const ExchangeScope waiting(ls());
        SelectSlotAndOpen(ctx, ChosenUnit(ctx, 1));
    }
    EXPECT_EQ(static_cast<int>(ctx.windows().requested().size()), before);
    EXPECT_EQ(shownKeys(), QStringList{"TxtLink_LineBusy"});
}

TEST_F(DispatcherTest, SlotZeroUnitAnsweringAModuleTypeIsRefusedWithAnErrorBox) {
    placeUnit(0, 41, 2);
    units.with([](sim::SimModel&, sim::SimUnitParts& parts) { parts.devices[0].identity[0].type = 17; });

    SelectSlotAndOpen(ctx, ChosenUnit(ctx, 0));

    EXPECT_TRUE(ctx.windows().requested().isEmpty());
    const ShownMessage* box = shown("TxtMsg_014");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon, MsgIcon::Critical);
}

TEST_F(DispatcherTest, WhileTheFrameMonitorIsOpenWindowsOpenModeless) {
    ls().FrameLogOn = true;
    placeUnit(1, 17, 3);

    SelectSlotAndOpen(ctx, ChosenUnit(ctx, 1));

    EXPECT_TRUE(shownModal.isEmpty());
    EXPECT_TRUE(ctx.windows().IsFormLoaded("frmVyrnIR2ch"));
}

// ---- Closing a service window ----

// A service window whose Unload refuses the user while its reading runs.
class ReadingWindow : public ServiceWindow {
public:
    ReadingWindow(AppContext& ctx, QWidget* parent, OnClose onClose = OnClose::EndServiceWindow)
        : ServiceWindow(ctx, parent, onClose) {}
    bool readingRuns = false;
    QList<bool> unloads; // byProgram of each Unload

protected:
    bool Unload(bool byProgram) override {
        unloads << byProgram;
        return byProgram || !readingRuns;
    }
};

TEST_F(DispatcherTest, ClosingTheOpenedWindowReturnsToSlotZeroAndRefreshes) {
    ctx.windows().add("frmVyrnMulti",
                      [](AppContext& c, QWidget* parent) { return new ReadingWindow(c, parent); });
    placeUnit(0, 224, 16); // the central unit whose type slot 0 gives back
    placeUnit(2, 112, 1);
    ctx.get<ServiceWindowState>().RecordingOn = true;

    SelectSlotAndOpen(ctx, ChosenUnit(ctx, 2)); // shown modal; the stand-in closes it
    settle();

    EXPECT_EQ(shownModal, QStringList{"frmVyrnMulti"});
    EXPECT_FALSE(ctx.windows().IsFormLoaded("frmVyrnMulti"));
    EXPECT_EQ(ls().CurrentSlot, 0);
    EXPECT_EQ(ls().CurrentAddress, 0);
    EXPECT_EQ(ls().DeviceTypeCode, 224);
    EXPECT_FALSE(ctx.get<ServiceWindowState>().RecordingOn);
    EXPECT_EQ(calls.statusBar, 1);
    EXPECT_EQ(calls.checkBlock, 1);
    EXPECT_GE(calls.menus, 4); // around the check, before showing, after closing
}

TEST_F(DispatcherTest, EndServiceWindowSetsTheLinkBackAndStopsTheAnswerTimer) {
    ls().NetworkMode = true;
    ls().DeviceNumber = 3;
    ls().CurrentSlot = 2;
    ls().UnitTable[3][0][0] = 226;
    core().OperationBusy = true;

    EndServiceWindow(ctx, false);

    EXPECT_EQ(ls().CurrentAddress, 0x30);
    EXPECT_EQ(ls().DeviceTypeCode, 226);
    EXPECT_FALSE(core().OperationBusy);
    EXPECT_EQ(mainWindow.timerStops, 1);
    EXPECT_EQ(calls.menus, 0); // no refresh asked
    EXPECT_EQ(calls.statusBar, 0);
    EXPECT_EQ(calls.checkBlock, 1); // the variable table is rebuilt all the same
}

TEST_F(DispatcherTest, AWindowThatRefusesToCloseKeepsTheHousekeepingForLater) {
    ReadingWindow window(ctx, nullptr);
    window.readingRuns = true;
    ls().CurrentSlot = 2;

    EXPECT_FALSE(window.close());
    EXPECT_EQ(ls().CurrentSlot, 2);
    EXPECT_EQ(calls.checkBlock, 0);

    // The program may close it all the same.
    EXPECT_TRUE(window.CloseByProgram());
    EXPECT_EQ(window.unloads, (QList<bool>{false, true}));
    EXPECT_EQ(ls().CurrentSlot, 0);
    EXPECT_EQ(calls.checkBlock, 1);

    // A window made without EndServiceWindow does its own clean-up only.
    ReadingWindow plain(ctx, nullptr, ServiceWindow::OnClose::Nothing);
    ls().CurrentSlot = 3;
    EXPECT_TRUE(plain.close());
    EXPECT_EQ(ls().CurrentSlot, 3);
    EXPECT_EQ(calls.checkBlock, 1);
}

// ---- Work flags and the output service cells ----

struct WorkFlagsCase {
    const char* name;
    const char* firmware; // the central unit's version as the scan read it
    std::array<uint8_t, 8> bits;
    std::vector<QByteArray> writes;
};

void PrintTo(const WorkFlagsCase& c, std::ostream* os) {
    *os << c.name;
}

class WorkFlagsWriting : public DispatcherTest, public ::testing::WithParamInterface<WorkFlagsCase> {};

TEST_P(WorkFlagsWriting, GoToTheCellOfTheFirmware) {
    const WorkFlagsCase& c = GetParam();
    units.centralUnit(0);
    // The version of the context's own device's central unit decides, not what the variable layer
    // found of the link's current device.
    ls().UnitVersionText[0][0] = QString::fromLatin1(c.firmware);
    ctx.get<CentralUnitQueries>().GetCpuFirmwareVersion = [](AppContext&) { return QStringLiteral("16.0.0"); };
    ctx.get<LinkState>().UnitOptionBits = c.bits;

    EXPECT_TRUE(WriteWorkFlags(ctx));

    EXPECT_EQ(framesStartingWith({16}), c.writes);
}

INSTANTIATE_TEST_SUITE_P(
    Dispatcher, WorkFlagsWriting,
    ::testing::Values(
        // Below 10.3.5 the flags live in cell 1 and cell 0 keeps only element 0.
        WorkFlagsCase{"Old",
                      "10.3.4",
                      {1, 0, 1, 0, 0, 1, 0, 1},
                      {Bytes({16, 0, 1, 0, 3, 0xA5, 0, 0}), Bytes({16, 0, 0, 0, 3, 1, 0, 0})}},
        WorkFlagsCase{"OldElementZeroClear",
                      "9.20.9",
                      {0, 1, 0, 0, 0, 0, 0, 1},
                      {Bytes({16, 0, 1, 0, 3, 0x82, 0, 0}), Bytes({16, 0, 0, 0, 3, 0, 0, 0})}},
        WorkFlagsCase{
            "FromTenThreeFive", "10.3.5", {1, 0, 1, 0, 0, 1, 0, 1}, {Bytes({16, 0, 0, 0, 3, 0xA5, 0, 0})}},
        WorkFlagsCase{
            "TwoDigitPart", "10.10.0", {0, 1, 0, 0, 0, 0, 0, 1}, {Bytes({16, 0, 0, 0, 3, 0x82, 0, 0})}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DispatcherTest, WorkFlagsWithoutAReadableFirmwareAreNotWritten) {
    units.centralUnit(0);
    ls().UnitVersionText[0][0] = QStringLiteral("???");

    EXPECT_FALSE(WriteWorkFlags(ctx));
    EXPECT_TRUE(sim.frameBytes().empty());
}

TEST_F(DispatcherTest, WorkFlagsAreTheBitsOfByteThreeOfCellZero) {
    units.centralUnit(0);
    sim.setCell(0, 0, 0, {0xFF, 0xFF, 0xFF, 0xA5});

    ASSERT_TRUE(ReadWorkFlags(ctx));
    const std::array<uint8_t, 8> expected{1, 0, 1, 0, 0, 1, 0, 1};
    EXPECT_EQ(ctx.get<LinkState>().UnitOptionBits, expected);

    // A read without an answer keeps the flags: writing them back must not turn every flag on.
    units.silentCell(0, 0);
    EXPECT_FALSE(ReadWorkFlags(ctx));
    EXPECT_EQ(ctx.get<LinkState>().UnitOptionBits, expected);
}

TEST_F(DispatcherTest, OutputServiceCellsAreReadUnlessAModuleIsConnectedDirectly) {
    units.centralUnit(0);
    for (int i = 0; i < 10; ++i)
        sim.setCell(0, 0, 70 + i, {static_cast<uint8_t>(100 + i), 1, 2, 3});

    ls().DirectModule = true;
    ReadOutputServiceBlocks(ctx);
    EXPECT_TRUE(sim.frameBytes().empty());

    ls().DirectModule = false;
    ReadOutputServiceBlocks(ctx);
    const auto reads = framesStartingWith({17, 0});
    ASSERT_EQ(reads.size(), 10u);
    EXPECT_EQ(reads.front(), Bytes({17, 0, 70, 0, 0, 0, 0, 0}));
    EXPECT_EQ(reads.back(), Bytes({17, 0, 79, 0, 0, 0, 0, 0}));
    const auto& blocks = ctx.get<ServiceWindowState>().OutputServiceBlocks;
    EXPECT_EQ(blocks[0], 100);
    EXPECT_EQ(blocks[9], 109);
}

// ---- The work-modes window's reading ----

TEST_F(DispatcherTest, WorkModesAreReadAgainOnlyWhileTheirContinuousReadingRuns) {
    int announced = 0;
    QObject::connect(&ctx.notifier(), &AppNotifier::WorkModesReadAgain, [&announced] { ++announced; });

    RereadWorkModesIfOpen(ctx);
    EXPECT_EQ(announced, 0);

    ctx.get<ServiceWindowState>().ContinuousReading = true;
    RereadWorkModesIfOpen(ctx);
    EXPECT_EQ(announced, 1);
}

} // namespace

