/*
 * Puts the link state, the unit table and the access level into chosen states, lets the main
 * window work out its menus again, and checks which items are shown, enabled and captioned. The
 * fixture tests share one order: open the window, change the state through the context, call
 * UpdateMainMenus, then look, since a change of state is judged only after that call. One test
 * instead keeps menus made for a live link and triggers their items after the link has failed. The
 * helper tests at the end call the menu computation and its small functions directly, without the
 * fixture.
 */
#include "AppFixture.h"

#include "app/MenuState.h"
#include "core/Conversions.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QToolBar>

using namespace tervo;
using namespace tervo::test;

namespace {

class MenuTest : public MainWindowFixture {};

// One state of the program and what its menus must show.
struct MenuCase {
    // Goes into the trace of the loop below, so a failed check tells which state it belongs to.
    const char* name;
    // Runs on an already open window, just before the menus are updated for the checks.
    std::function<void(MenuTest&)> setup;
    // The four lists are checked independently and need not be complete: an item in no list is not
    // judged, and an empty list checks nothing. An item may stand in two of them, as
    // mnuPadrel_DataLogger does without a link: shown, yet disabled.
    QStringList shown;
    QStringList hidden;
    QStringList usable;   // enabled
    QStringList disabled; // not enabled
};

// A central unit of type 230 on device 2 of an RS485 network with an infrared module (slot 1), a
// temperature module (slot 2) and an empty slot 3.
void centralUnitOnDevice2(MenuTest& t) {
    // The unit table is indexed by device, then slot, with the type code as first element. Slot 0
    // is the central unit and 1 to 3 are its modules, so the entries below must use the same
    // device number 2 as this call. Slot 3 is left as the reset state has it, which is what makes
    // it empty.
    t.linkUnit(230, 2, QStringLiteral("15.2.3"));
    LinkState& l = t.link();
    l.UnitTable[2][1] = {17, 5, 255};
    l.UnitVersionText[2][1] = QStringLiteral("3.1");
    l.UnitTable[2][2] = {48, 0, 255};
    l.UnitVersionText[2][2] = QStringLiteral("2.0");
}

// Must stay above MenuCases: both are built at program start in the order they are written here,
// and the cases copy this list.
const QStringList UserMenus = {"mnuMainSettings",  "mnuResults", "mnuDisplays", "mnuOperatingCycle",
                               "mnuAnalogOutputs", "mnuRelays",  "mnu2point"};

// The loop that runs these resets the state before each case, so a setup states only what differs
// from an unlinked program at user level.
const MenuCase MenuCases[] = {
    {"no link, user level",
     [](MenuTest&) {},
     {"mnuFile", "mnuPadrel_DataLogger", "mnuMMC_Down", "mnuAbout", "Toolbar1.refresh", "Toolbar1.port",
      "Toolbar1.flashcard"},
     UserMenus + QStringList{"mnuAnalogInputs", "mnuServiceSettings", "mnuDebug", "Toolbar1.settings",
                             "Toolbar1.results", "Toolbar1.display", "Toolbar1.scheduler",
                             "Toolbar1.analogue", "Toolbar1.relay", "cbRS485Devices", "txtRS485Dev"},
     {"mnuFile", "mnuMMC_Down"},
     {"mnuPadrel_DataLogger"}},

    {"no link, service level",
     [](MenuTest& t) { t.core().ServiceMode = true; },
     {"mnuServiceSettings", "mnuDebug", "mnuCPU", "mnuScan2", "mnuServiceAnaOut"},
     {"mnuSlot1", "mnuResultsService", "mnuCertifiacate", "mnu2point", "mnuRelays"},
     {"mnuServiceSettings"},
     {}},

    {"central unit on device 2, service level",
     [](MenuTest& t) {
         centralUnitOnDevice2(t);
         // Service level is what brings the slot and calibration items into this case; the next
         // one, at user level, expects mnuServiceSettings to be hidden for the same type of unit.
         t.core().ServiceMode = true;
     },
     UserMenus + QStringList{"mnuServiceSettings", "mnuDebug", "mnuCertifiacate", "mnuSlot1", "mnuSlot2",
                             "mnuSlot3", "mnuFlashEE(3)", "mnuCalib2IR1", "cbRS485Devices", "txtRS485Dev",
                             "Toolbar1.RS485Dev", "Toolbar1.settings", "Toolbar1.relay",
                             "Toolbar1.scheduler"},
     {"mnuPadrel_DataLogger", "mnuAnalogInputs"},
     UserMenus + QStringList{"mnuCPU", "mnuSlot1", "mnuSlot2", "mnuFlashEE(0)", "mnuFlashEE(2)",
                             "mnuCalib2IRCPU", "mnuCalib2IR1", "mnuCalib2IR3", "mnuMMC_Settings"},
     // Empty slot 3 has no service window; a temperature module (48) has no point calibration, an
     // empty slot does (it opens the central unit's wizard).
     {"mnuSlot3", "mnuFlashEE(3)", "mnuCalib2IR2", "mnuVOCSensor", "mnuTCDSensor"}},

    {"central unit, user level, direct serial link",
     [](MenuTest& t) { t.linkUnit(230); },
     UserMenus + QStringList{"Toolbar1.display"},
     {"mnuServiceSettings", "mnuDebug", "mnuCertifiacate", "cbRS485Devices", "txtRS485Dev",
      "Toolbar1.RS485Dev"},
     UserMenus,
     {}},

    {"central unit with a voltage/current input module in slot 3",
     [](MenuTest& t) {
         t.linkUnit(230);
         // This flag is what the case is about: the central unit on device 2 above, which does not
         // set it, expects mnuAnalogInputs hidden.
         t.link().InputModuleInSlot3 = true;
     },
     {"mnuAnalogInputs"},
     {},
     {},
     {}},

    {"MODBUS sensor at user level after a central unit",
     [](MenuTest& t) {
         // The menus were set for a linked central unit first: the sensor must hide them all the same.
         t.linkUnit(230);
         t.window->UpdateMainMenus();
         t.link().ModbusDevicePresent = true;
         t.link().DeviceTypeCode = 0;
     },
     {"mnuFile", "mnuPadrel_DataLogger", "mnuMMC_Down", "mnuAbout"},
     UserMenus + QStringList{"mnuServiceSettings", "mnuDebug", "mnuAnalogInputs", "Toolbar1.scheduler",
                             "Toolbar1.settings", "Toolbar1.relay", "Toolbar1.display", "cbRS485Devices"},
     {},
     {"mnuPadrel_DataLogger", "mnuOperatingCycle"}},

    {"MODBUS sensor at service level",
     [](MenuTest& t) {
         // The reset state counts as a failed link, as the first case with its empty setup shows.
         // Setups that do not go through linkUnit therefore clear the flag themselves.
         t.link().LinkFailed = false;
         t.link().ModbusDevicePresent = true;
         t.link().DeviceTypeCode = 0;
         t.core().ServiceMode = true;
     },
     {"mnuServiceSettings", "mnuDebug", "mnuMMC_Down"},
     UserMenus,
     {},
     {}},

    {"module connected directly",
     [](MenuTest& t) {
         t.link().LinkFailed = false;
         t.link().DirectModule = true;
         // The user level is kept here: a directly connected module shows the service menu even
         // so, and the next case shows that service level adds mnuDebug.
         t.link().DeviceTypeCode = 0;
     },
     {"mnuServiceSettings", "mnuServiceAnaOut"},
     {},
     {"mnuServiceSettings", "mnuServiceAnaOut"},
     {}},

    {"module connected directly, service level",
     [](MenuTest& t) {
         t.link().LinkFailed = false;
         t.link().DirectModule = true;
         t.link().DeviceTypeCode = 0;
         t.core().ServiceMode = true;
     },
     {"mnuServiceSettings", "mnuServiceAnaOut", "mnuDebug"},
     {},
     {"mnuServiceSettings", "mnuServiceAnaOut"},
     {}},

    {"stand-alone analyser of type 44 with a display module",
     [](MenuTest& t) {
         t.linkUnit(44, 0, QStringLiteral("2.1.0"));
         t.link().DisplayModulePresent = true;
     },
     {"mnuRelays", "mnuOperatingCycle"},
     {"mnuDisplays", "mnuMMC_Down", "Toolbar1.flashcard", "Toolbar1.display", "mnuResultsService",
      "mnu2point", "mnuAnalogInputs"},
     {},
     {}},

    {"unit of type 40: only the CPU item of the calibration menu",
     [](MenuTest& t) { t.linkUnit(40, 0, QStringLiteral("2.1.0")); },
     {"mnu2point", "mnuCalib2IRCPU"},
     {"mnuCalib2IR1", "mnuCalib2IR2", "mnuCalib2IR3", "mnuResultsService", "mnuStatus", "mnuModulXDP"},
     {},
     {}},

    {"stand-alone unit with central-unit firmware 16.0.1: the display key goes",
     [](MenuTest& t) {
         t.linkUnit(40, 0, QStringLiteral("2.1.0"));
         // The firmware version the menus ask for comes from this query, not from the 2.1.0 given
         // to linkUnit. With the same answer 16.0.1, type 40 loses the display key and type 230 in
         // the next case keeps it, while both show mnuDisplays.
         t.ctx.get<CentralUnitQueries>().GetCpuFirmwareVersion = [](AppContext&) { return QStringLiteral("16.0.1"); };
     },
     {"mnuDisplays"},
     {"Toolbar1.display"},
     {},
     {}},

    {"central unit with firmware 16.0.1: the display key follows the Displays menu",
     [](MenuTest& t) {
         t.linkUnit(230, 0, QStringLiteral("16.0.1"));
         t.ctx.get<CentralUnitQueries>().GetCpuFirmwareVersion = [](AppContext&) { return QStringLiteral("16.0.1"); };
     },
     {"mnuDisplays", "Toolbar1.display"},
     {},
     {},
     {}},
};

// The checks do not stop the test, so one run reports the faults of every case.
TEST_F(MenuTest, MenusFollowTheLinkTheUnitAndTheLevel) {
    for (const MenuCase& c : MenuCases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh window and state.
        ctx.get<LinkState>() = LinkState{};
        ctx.get<CoreState>().ServiceMode = false;
        // Drops a version query an earlier case put in; otherwise its 16.0.1 would answer for the
        // cases after it.
        ctx.get<CentralUnitQueries>() = CentralUnitQueries{};
        openWindow();
        c.setup(*this);
        window->UpdateMainMenus();
        for (const QString& n : c.shown)
            EXPECT_TRUE(visible(n)) << "should be shown: " << n.toStdString();
        for (const QString& n : c.hidden)
            EXPECT_FALSE(visible(n)) << "should be hidden: " << n.toStdString();
        for (const QString& n : c.usable)
            EXPECT_TRUE(enabled(n)) << "should be enabled: " << n.toStdString();
        for (const QString& n : c.disabled)
            EXPECT_FALSE(enabled(n)) << "should be disabled: " << n.toStdString();
    }
}

// A link can fail between two looks at the menus (a unit that stopped answering leaves them as they
// were). Every item then does what it does without the unit, or says that the program is not connected
// and how to connect again (F8, File, Restart transmission); none does nothing without a word.
TEST_F(MenuTest, AnItemThatNeedsTheFailedLinkSaysSo) {
    openWindow();
    linkUnit(230);
    core().ServiceMode = true;
    core().FactoryMode = true;
    link().UnitTable[0][1][0] = 17; // an infrared module in slot 1
    // The menus are set while the link still works and the test does not update them again, so the
    // items stay as a linked unit left them when the link fails below.
    window->UpdateMainMenus();
    // Closes each modal window as it appears, so that trigger() below returns with no user there.
    ctx.ui().setModalHandler([](QWidget* w) { w->close(); });
    // Items that act without opening a window (connect, quit, the access level, the port release), the
    // debug item that has no action, and the report grid's column popup, which acts on that grid.
    const QStringList acting{"mnuReconnect", "mnuQuit", "mnuMode", "mnuZwolnij", "mnuDrupa",
                             "mnuHide", "mnuShowAll", "mnuHideAll"};
    // Names are collected and reported together after the loop, so one silent item does not hide
    // the others.
    QStringList silent;
    int told = 0;
    for (QAction* item : window->findChildren<QAction*>()) {
        const QString name = item->objectName();
        // Submenu titles are actions too, but triggering them does no work of their own, so they
        // are passed over. Visibility is asked at each turn, because an item triggered earlier may
        // have changed the menus.
        if (!name.startsWith(QLatin1String("mnu")) || item->menu() != nullptr || acting.contains(name) ||
            !item->isVisible() || !item->isEnabled())
            continue;
        // Set again for every item, so that each starts from a failed link whatever the one before
        // did to it. The boxes and window requests are cleared for the same reason: what is read
        // after the trigger then belongs to this item alone.
        link().LinkFailed = true;
        ctx.ui().clearShown();
        ctx.windows().clearRequested();
        item->trigger();
        // Lets work the item has queued run before its boxes and windows are counted.
        QCoreApplication::processEvents();
        const QStringList keys = ctx.ui().shownKeys();
        // Either a requested window or a box is enough; an item with neither is silent.
        if (ctx.windows().requested().isEmpty() && keys.isEmpty())
            silent << name;
        if (keys.contains(QStringLiteral("TxtMDIG_049"))) {
            ++told;
            // Takes the first box shown, so the test also fails when another box comes before the
            // one about the connection.
            const QString text = ctx.ui().shown().first().text;
            EXPECT_TRUE(text.startsWith(ctx.text(QStringLiteral("TxtMDIG_049")))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("F8"))) << text.toStdString();
        }
        ctx.windows().closeAll();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(silent.isEmpty()) << "do nothing: " << silent.join(u' ').toStdString();
    // Without this the test would pass even if no item had met the failed link, say because they
    // were all hidden.
    EXPECT_GT(told, 0);
    EXPECT_EQ(panelText("Status"), ctx.text(QStringLiteral("TxtMDIG_049"))) << "the status bar says it too";
}

TEST_F(MenuTest, ServiceAndCalibrationItemsNameTheUnitsInTheSlots) {
    openWindow();
    centralUnitOnDevice2(*this);
    core().ServiceMode = true;
    window->UpdateMainMenus();

    // The caption joins a name found from the type code with the version text of the same table
    // entry: code 17 with "3.1" gives the slot 1 caption below, and the empty slot 3 gives dashes.
    EXPECT_EQ(caption("mnuCPU"), "CPU: KoLva III, 15.2.3");
    EXPECT_EQ(caption("mnuFlashEE(0)"), "FlashEE: KoLva III, 15.2.3");
    EXPECT_EQ(caption("mnuSlot1"), "   Slot 1: VyrnIR CO2, 3.1");
    // The number in brackets is the slot, with 0 for the central unit, so the FlashEE item and the
    // slot item of one module carry the same name and version.
    EXPECT_EQ(caption("mnuFlashEE(1)"), "FlashEE: VyrnIR CO2, 3.1");
    EXPECT_EQ(caption("mnuSlot3"), "   Slot 3: ---");
    EXPECT_EQ(caption("mnuCalib2IR2"), "   Slot 2: VyrnTemp, 2.0");
    EXPECT_EQ(caption("mnuCalib2IRCPU"), "CPU: KoLva III, 15.2.3");
    EXPECT_TRUE(window->mnuMode->isChecked());
    // isHidden() tells whether the panel itself was hidden; isVisible() would also depend on the
    // window around it being on the screen.
    EXPECT_FALSE(window->panel("service")->isHidden());
    EXPECT_EQ(panelText("service"), "SERVICE");

    // Back at the user level the service menus and the panel go.
    core().ServiceMode = false;
    window->UpdateMainMenus();
    EXPECT_FALSE(window->mnuMode->isChecked());
    EXPECT_TRUE(window->panel("service")->isHidden());
    EXPECT_FALSE(visible("mnuServiceSettings"));
    EXPECT_FALSE(visible("mnuDebug"));
}

TEST_F(MenuTest, DisplaysCaptionSwitchesBetweenDisplayModuleAndDictionary) {
    openWindow();
    linkUnit(44, 0, QStringLiteral("2.1.0"));
    link().DisplayModulePresent = true;
    window->UpdateMainMenus();
    // The caption is set even though the table above expects this item to be hidden for the same
    // unit and display module.
    EXPECT_EQ(caption("mnuDisplays"), "DisplayXDP");

    // Switching to a central unit gives the dictionary caption and the calibration slots back.
    linkUnit(40, 0, QStringLiteral("2.1.0"));
    link().DisplayModulePresent = false;
    window->UpdateMainMenus();
    // Type 40 has to hide the slot items first, or the last two checks would pass on items that
    // were never taken away.
    EXPECT_FALSE(visible("mnuCalib2IR1"));
    linkUnit(230);
    window->UpdateMainMenus();
    EXPECT_EQ(caption("mnuDisplays"), "Displays");
    EXPECT_TRUE(visible("mnuCalib2IR1"));
    EXPECT_TRUE(visible("mnuCalib2IR3"));
}

TEST_F(MenuTest, OutOfRangeNetworkDeviceLeavesTheSlotCaptionsAlone) {
    openWindow();
    centralUnitOnDevice2(*this);
    core().ServiceMode = true;
    window->UpdateMainMenus();
    // Read while device 2 is chosen, so the caption compared at the end is a filled one and not
    // the window's initial text.
    const QString before = caption("mnuSlot1");
    link().DeviceNumber = 0; // no device chosen on the network
    window->UpdateMainMenus();
    EXPECT_EQ(caption("mnuSlot1"), before);
}

TEST(MenuHelpers, ComputationNamesOnlyItemsTheWindowHas) {
    // A misspelt item name in the passes would create an entry no control ever shows.
    const QStringList known = DefaultMenuState().keys();
    for (int type : {0, 40, 44, 151, 230, 255}) {
        // Each of the five bits stands for one yes/no input, so 0 to 31 covers every combination;
        // 9 is 1 + 8, a link that is down at service level.
        for (int flags = 0; flags < 32; ++flags) {
            MenuInputs in;
            in.DeviceTypeCode = type;
            in.LinkDown = flags & 1;
            in.ModbusDevicePresent = flags & 2;
            in.DirectModule = flags & 4;
            in.ServiceMode = flags & 8;
            in.DisplayModulePresent = flags & 16;
            QStringList names = ComputeMainMenus(in).keys();
            // Both lists are sorted so that only the names count. Comparing them whole catches a
            // missing name as well as an added one.
            names.sort();
            QStringList expected = known;
            expected.sort();
            // Stops at the first difference, since one wrong name could otherwise be reported for
            // up to 6 x 32 = 192 combinations.
            ASSERT_EQ(names, expected) << "type " << type << " flags " << flags;
        }
    }
    // And the window has a control for every name.
    AppContext ctx;
    MDIGlowne window(ctx);
    for (const QString& name : known) {
        // This one name belongs to the service panel, which is not looked up as a menu item.
        if (name != ServicePanelName) {
            EXPECT_NE(window.item(name), nullptr) << name.toStdString();
        }
    }
}

TEST(MenuHelpers, PointCalibrationByTypeCode) {
    struct {
        int type;
        // The pairs 15/16, 47/48 and 111/112 stand on both sides of each change, so a limit moved
        // by one fails here.
        bool has;
    } const cases[] = {{15, false},  {16, true},  {31, true},  {47, true}, {48, false},
                       {111, false}, {112, true}, {230, true}, {255, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(HasPointCalibration(c.type), c.has) << c.type;
    }
    // Bits count from 0 at the low end: 0b10100000 has bits 7 and 5 set. The result is 0 or 1, not
    // the masked value, so bit 7 of 0x80 gives 1 and not 128.
    EXPECT_EQ(GetBit(0b10100000, 5), 1);
    EXPECT_EQ(GetBit(0b10100000, 6), 0);
    EXPECT_EQ(GetBit(0x80, 7), 1);
}

TEST(MenuHelpers, PictureSubfolderForNewCentralUnitsOnly) {
    AppContext ctx;
    LinkState& l = ctx.get<LinkState>();
    l.UnitTable[0][0][0] = 230;
    l.CurrentAddress = 0;
    // Starts at 0, so the 230 found after the first call can only have come from the table.
    l.DeviceTypeCode = 0;
    QString version = QStringLiteral("16.0.0");
    // Holds version by reference: each new value assigned below is what the next call gets, with
    // no new query put in.
    ctx.get<CentralUnitQueries>().GetCpuFirmwareVersion = [&version](AppContext&) { return version; };

    EXPECT_EQ(GetPictureSubfolder(ctx), "/16");
    EXPECT_EQ(l.DeviceTypeCode, 230); // the check takes the type from the unit table
    version = QStringLiteral("15.9.9");
    EXPECT_EQ(GetPictureSubfolder(ctx), "");
    // Back to a version that gave "/16" above, so that only the type 44 can be the reason for the
    // empty result.
    version = QStringLiteral("16.0.0");
    l.UnitTable[0][0][0] = 44;
    EXPECT_EQ(GetPictureSubfolder(ctx), "");
    version = QStringLiteral("not a version");
    // The type is a central unit again, which leaves the unreadable version as the only cause; it
    // gives no subfolder instead of an error.
    l.UnitTable[0][0][0] = 230;
    EXPECT_EQ(GetPictureSubfolder(ctx), "");
}

} // namespace
