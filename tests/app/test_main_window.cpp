#include "AppFixture.h"

#include "app/MenuState.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "AnalyserSim.h"
#include "link/LinkPorts.h"
#include "link/ServiceWindow.h"
#include "link/frmSettings.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QPixmap>
#include <QTimer>
#include <QToolBar>

using namespace tervo;
using namespace tervo::test;

namespace {

// Gives these tests their own suite name and a type that the case tables can take by reference.
// Setup functions outside the test bodies call linkUnit, link and core on it, so those members
// have to stay public.
class MainWindowTest : public MainWindowFixture {};

// ---- Caption and status bar ----

TEST_F(MainWindowTest, CaptionCarriesEditionTitleAndVersion) {
    openWindow();
    EXPECT_EQ(window->windowTitle(), "tervo Software, v. 13.1.5");
    EXPECT_EQ(caption("mnuResults"), "Results");
    EXPECT_EQ(window->item("Toolbar1.refresh")->toolTip(), "Restart transmission");
    EXPECT_EQ(window->txtRS485Dev->text(), "Device:");
    EXPECT_EQ(window->panel("Status")->toolTip(), "Link state tip");
    EXPECT_EQ(window->panel("Settings")->toolTip(), "Online/Offline");
}

// Every button of the toolbar shows a picture of the toolbar's size; the device list's place has none.
TEST_F(MainWindowTest, EveryToolbarButtonHasItsPicture) {
    openWindow();
    const QSize size = window->Toolbar1->iconSize();
    for (const QString& key : Toolbar1KeyNames()) {
        if (key == QLatin1String("RS485Dev"))
            continue;
        QAction* button = window->item(ToolbarKeyName(key));
        // A missing button ends the test here, because the next line dereferences the pointer. The
        // picture checks below use EXPECT, so one run can report several wrong pictures.
        ASSERT_NE(button, nullptr) << key.toStdString();
        // QIcon scales a picture down to the requested size but not up, so a source smaller than
        // the toolbar's icon size comes back smaller and fails the size comparison below.
        const QPixmap picture = button->icon().pixmap(size);
        EXPECT_FALSE(picture.isNull()) << key.toStdString();
        EXPECT_EQ(picture.size(), size) << key.toStdString();
    }
}

TEST_F(MainWindowTest, StatusBarWithoutLinkShowsPortAndResetsModbusAddress) {
    openWindow();
    link().ComPortName = QStringLiteral("/dev/ttyUSB0");
    // Starts from an address other than 247, so the check below proves that the refresh wrote the
    // value and did not merely find it there.
    link().ModbusAddress = 12;
    window->UpdateStatusBar(false);
    EXPECT_EQ(window->statusPicture(), "offline");
    EXPECT_EQ(panelText("Status"), "Not connected");
    // The spacing is part of the expected text and depends on the state: without a link there are
    // two blanks before the @ and one after it, while a linked port shows one blank before and
    // none after.
    EXPECT_EQ(panelText("online"), "COM: /dev/ttyUSB0  @ 115200,N,8,1");
    EXPECT_EQ(panelText("device"), "---");
    EXPECT_EQ(panelText("serial"), "---");
    EXPECT_EQ(link().ModbusAddress, 247);
    // With no link the refresh must finish without asking the unit for a cell.
    EXPECT_TRUE(cellReads.empty());
}

TEST_F(MainWindowTest, StatusBarOfANetworkUnitReadsCell5) {
    openWindow();
    linkUnit(230, 3);
    link().ComPortName = QStringLiteral("/dev/ttyUSB0");
    // The byte numbers in this line count from one, the array from zero: index 2 holds 17, which
    // ends up in ModbusAddress, and index 3 holds 48, which appears in brackets in the device
    // panel. The #3 of that panel is the second argument of linkUnit.
    cells[5] = {0, 0, 17, 48}; // data byte 3: MODBUS address, data byte 4: own address byte
    serialNumber = QStringLiteral("00000000");
    window->UpdateStatusBar(false);

    EXPECT_EQ(window->statusPicture(), "online");
    EXPECT_EQ(panelText("Status"), "Connected");
    EXPECT_EQ(panelText("online"), "COM: /dev/ttyUSB0 @115200,N,8,1");
    EXPECT_EQ(panelText("device"), "KoLva III, 15.2.3 - RS485 #3 (48)");
    EXPECT_EQ(panelText("serial"), "00000000");
    EXPECT_EQ(link().ModbusAddress, 17);
    // A central unit with this serial carries the VOC sensors: their panel shows.
    EXPECT_FALSE(window->Toolbar2->isHidden());

    // Same unit and same cell, only the serial differs. The panel's visibility has to be decided
    // again on each refresh, or the panel shown for the first serial would stay.
    serialNumber = QStringLiteral("12345678");
    window->UpdateStatusBar(false);
    // isHidden looks at the widget's own hidden state, so the answer does not depend on whether
    // the main window is on screen.
    EXPECT_TRUE(window->Toolbar2->isHidden());
}

TEST_F(MainWindowTest, StatusBarCases) {
    struct Case {
        const char* name;
        // Runs after the window is open and the serial port name is set, so a case may overwrite
        // link fields or write into the window's panels before the refresh.
        std::function<void(MainWindowTest&)> setup;
        // Passed on as the argument of UpdateStatusBar; true stands for a module that answered
        // without a unit in between.
        bool direct;
        const char* device;
        const char* serial;
        const char* port;
    };
    const Case cases[] = {
        {"module connected directly",
         [](MainWindowTest& t) {
             // This case does not go through linkUnit, so it sets the link flags itself.
             t.link().LinkFailed = false;
             t.link().NetworkMode = false;
             t.link().DirectModule = true;
         },
         true, "Directly module", "sn: ---", "COM: /dev/ttyS1 @115200,N,8,1"},
        {"stand-alone TCD sensor",
         [](MainWindowTest& t) {
             t.linkUnit(44, 0, QStringLiteral("2.1.0"));
             // The panel shows the sensor's serial behind a prefix: A1B2 becomes FLK-A1B2.
             t.sensorSerial = QStringLiteral("A1B2");
         },
         false, "FOLKA_TCD, 2.1.0", "FLK-A1B2", "COM: /dev/ttyS1 @115200,N,8,1"},
        {"MODBUS sensor on the network keeps the serial panel",
         [](MainWindowTest& t) {
             t.linkUnit(255, 2);
             t.link().ModbusDevicePresent = true;
             // The device text carries this address, 9, and not the network number 2 given to
             // linkUnit.
             t.link().SensorModbusAddress = 9;
             // A marker text. If the refresh wrote anything into the serial panel for such a
             // sensor, even the dashes, the marker would be gone and the case would fail.
             t.window->panel("serial")->setText(QStringLiteral("kept"));
         },
         false, "--- - MODBUS # 9", "kept", "COM: /dev/ttyS1 @115200,N,8,1"},
        {"unit of type 152 names the variable of cell 62",
         [](MainWindowTest& t) {
             t.linkUnit(152, 0, QStringLiteral("4.0.1"));
             t.cells[5] = {0, 0, 30, 0};
             // The first byte is the variable's number. The callback below turns 7 into VAR7,
             // which the refresh appends to type and version in the device panel.
             t.cells[62] = {7, 0, 0, 0};
             t.ctx.get<MainWindowServices>().VariableShortName = [](AppContext&, int v) {
                 return QStringLiteral("VAR%1").arg(v);
             };
         },
         false, "Unknow No: 152, 4.0.1, VAR7", "12345678", "COM: /dev/ttyS1 @115200,N,8,1"},
        {"unit on a TCP link",
         [](MainWindowTest& t) {
             t.linkUnit(230);
             t.link().LinkKindOption = 1;
             t.link().TcpMode = true;
             t.link().LanDeviceAddress = QStringLiteral("192.168.1.40");
             // On TCP the serial panel takes this value from the link state, and the port panel
             // shows the LAN address in place of the serial port name that the loop has set.
             t.link().LanDeviceSerial = QStringLiteral("00012345");
         },
         false, "KoLva III, 15.2.3", "00012345", "TCP: 192.168.1.40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The link state goes back to its defaults before the window opens, so flags such as
        // DirectModule or TcpMode do not carry over. The loop does not restore fixture fields like
        // cells or sensorSerial, so a case that depends on one should set it.
        ctx.get<LinkState>() = LinkState{};
        openWindow();
        link().ComPortName = QStringLiteral("/dev/ttyS1");
        c.setup(*this);
        window->UpdateStatusBar(c.direct);
        EXPECT_EQ(window->statusPicture(), "online");
        EXPECT_EQ(panelText("Status"), "Connected");
        EXPECT_EQ(panelText("device"), c.device);
        EXPECT_EQ(panelText("serial"), c.serial);
        EXPECT_EQ(panelText("online"), c.port);
    }
}

// A TCP link that is gone is not shown as connected: not when the peer closes while idle, and not
// after a connection attempt that failed.
TEST_F(MainWindowTest, StatusBarDropsALostTcpLink) {
    sim::AnalyserSim sim;
    // The simulator reports the port it listens on, so the test needs no fixed number.
    const quint16 port = sim.listenTcp();
    openWindow();
    linkUnit(230);
    link().LinkKindOption = 1;
    link().LanDeviceAddress = QStringLiteral("127.0.0.1");
    QTcpSocket& socket = Ports(ctx).Winsock1.socket();
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // The link state may claim a TCP link only once the socket is really connected. After five
    // seconds without a connection the test stops here, as the steps below would have nothing to
    // lose.
    ASSERT_TRUE(socket.waitForConnected(5000));
    link().TcpMode = true;
    window->UpdateStatusBar(false);
    // An ASSERT, because the later change to "Not connected" proves something only if the bar
    // showed a connection first.
    ASSERT_EQ(panelText("Status"), "Connected");

    // The peer's close reaches the socket as an event, however long a loaded machine takes to deliver
    // it; the status bar follows in the same event.
    QSignalSpy dropped(&socket, &QTcpSocket::disconnected);
    // The spy above is already in place when the peer closes, so the signal is counted no matter
    // when it is delivered.
    sim.unplug();
    // WaitForMoreEvents sleeps until something arrives instead of spinning. The loop ends with the
    // signal and sets no time limit of its own.
    while (dropped.isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // UpdateStatusBar is not called between the close and this check: the window itself has to
    // react to the socket's disconnection.
    EXPECT_EQ(window->statusPicture(), "offline");
    EXPECT_EQ(panelText("Status"), "Not connected");

    // TCP mode still on, yet the last exchange failed: the same.
    linkUnit(230);
    // Set after linkUnit, which establishes a working link; in the other order the failure could
    // be overwritten.
    link().LinkFailed = true;
    window->UpdateStatusBar(false);
    EXPECT_EQ(window->statusPicture(), "offline");
    EXPECT_EQ(panelText("device"), "---");
    EXPECT_EQ(panelText("serial"), "---");
    // The socket is reached through the context's ports and is not a local of this test. Aborting
    // it leaves it unconnected before the simulator and the spy go out of scope.
    socket.abort();
}

TEST_F(MainWindowTest, StatusBarShowsTheSensorAddressInAnOpenSettingsWindow) {
    openWindow();
    auto* settings = qobject_cast<frmSettings*>(ctx.windows().load(WindowName::frmSettings, window.get()));
    // qobject_cast gives null both when nothing was loaded and when the window is of another
    // class, so this one check covers the two.
    ASSERT_NE(settings, nullptr);
    // The refresh learns from this flag that there is a settings window to update, so the test
    // first makes sure that loading the window raised it.
    ASSERT_TRUE(link().SettingsWindowOpen);
    link().SensorModbusAddress = 12;
    window->UpdateStatusBar(false);
    // Entries count from zero and addresses from one: address 12 is selected as entry 11, while
    // the label shows the address itself.
    EXPECT_EQ(settings->cmbMODBUSAddress->currentIndex(), 11);
    EXPECT_EQ(settings->lblMODBUSAddress->text(), "12");
}

TEST_F(MainWindowTest, OldFirmwareOfType241AsksForTheSettingsWindow) {
    openWindow();
    linkUnit(241, 0, QStringLiteral("9.5.0"));
    window->UpdateStatusBar(false);
    EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtMDIG_116"));
    EXPECT_EQ(ctx.windows().requested(), QStringList({"frmSettings"}));

    // Both records still hold the message and the request from the old firmware; without clearing
    // them the checks for the newer one would fail.
    ctx.ui().clearShown();
    ctx.windows().clearRequested();
    // The pair 9.5.0 and 10.0.0 forces a numeric comparison. As text "10.0.0" sorts before
    // "9.5.0", so no text limit could count the first as old and the second as new.
    linkUnit(241, 0, QStringLiteral("10.0.0"));
    window->UpdateStatusBar(false);
    EXPECT_FALSE(ctx.ui().shownKeys().contains("TxtMDIG_116"));
    EXPECT_TRUE(ctx.windows().requested().isEmpty());
}

// What the lower layers ask and announce reaches the real window through the context, from its Load
// until it goes.
TEST_F(MainWindowTest, TheContextsSeamsReachTheWindowWhileItLives) {
    // The context offers an interface object even while no window exists, one without an owner
    // widget. Its address is kept to check at the end that the same object is back in place.
    MainWindowInterface& before = ctx.mainWindow();
    EXPECT_EQ(before.OwnerWidget(), nullptr);
    openWindow();
    // Fetched again, because opening the window changes which object the context returns; the
    // earlier reference still means the one without a window.
    MainWindowInterface& main = ctx.mainWindow();
    ASSERT_EQ(main.OwnerWidget(), window.get());

    main.SetStatusText(QStringLiteral("Reading 3 of 10"));
    EXPECT_EQ(panelText("Status"), "Reading 3 of 10");
    main.SetPanelText(QStringLiteral("online"), QStringLiteral("COM: ttyUSB1  @ 9600,E,8,1"));
    EXPECT_EQ(panelText("online"), "COM: ttyUSB1  @ 9600,E,8,1");

    main.EnableMainWindow(false);
    EXPECT_FALSE(window->menuBar()->isEnabled());
    EXPECT_FALSE(window->Toolbar1->isEnabled());
    main.EnableMainWindow(true);
    EXPECT_TRUE(window->menuBar()->isEnabled());

    // Started first, so that the inactive timer below is the work of StopAnswerTimer and not its
    // initial state.
    window->Timer1->start();
    main.StopAnswerTimer();
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_TRUE(main.ToolbarBottom().has_value());

    // MODBUS mode hides the device list and the menus a sensor has no use for.
    main.HideModbusParts();
    for (const char* name : {"cbRS485Devices", "txtRS485Dev", "mnuMainSettings", "mnuResults", "mnuDisplays",
                             "mnuAnalogOutputs", "mnuRelays"}) {
        EXPECT_FALSE(visible(QString::fromLatin1(name))) << name;
    }
    EXPECT_TRUE(visible(QStringLiteral("mnuFile")));

    // The connection refreshes the status bar as a direct link when a module answered directly.
    AppNotifier& notifier = ctx.notifier();
    link().LinkFailed = false;
    link().DirectModule = true;
    // The link flags are set before the signal, since the refresh reads them while it runs. Sender
    // and window live in one thread, so the slot has finished when emit returns and the panel can
    // be checked at once.
    emit notifier.UpdateStatusBar(true);
    EXPECT_EQ(panelText("device"), "Directly module");

    // The labels and the numbers run in parallel, and the last argument is the current device's
    // number, not an index: 5 is found at position 1 and selects "5. B".
    emit notifier.DeviceListFilled({QStringLiteral("2. A"), QStringLiteral("5. B")}, {2, 5}, 5);
    EXPECT_EQ(window->cbRS485Devices->count(), 2);
    EXPECT_EQ(window->cbRS485Devices->currentText(), "5. B");

    // Changing the dictionary alone leaves the caption as it was; the signal below makes the
    // window look its texts up again.
    ctx.dict().insert(QStringLiteral("TxtMDIG_008"), QStringLiteral("Ergebnisse"));
    emit notifier.LanguageChanged();
    EXPECT_EQ(caption("mnuResults"), "Ergebnisse");

    window.reset();
    // Destroying the window must hand the context back its former object, or lower layers would
    // keep calling into a deleted window.
    EXPECT_EQ(&ctx.mainWindow(), &before);
    emit notifier.UpdateMainMenus(); // nobody listens any more
}

// ---- Menu routing ----

struct RouteCase {
    const char* name;
    // Runs on the open window before the click. Names requested up to then are dropped, so a setup
    // cannot disturb the comparison.
    std::function<void(MainWindowTest&)> setup;
    std::function<void(MDIGlowne&)> click;
    // Compared as a whole, so an extra request fails as well. An empty list states that the click
    // must open nothing.
    QStringList windows; // names asked of the registry, in order
};

void linkedCentralUnit(MainWindowTest& t) {
    t.linkUnit(230);
}

const RouteCase RouteCases[] = {
    {"settings", [](MainWindowTest&) {}, [](MDIGlowne& w) { w.mnuSettings->trigger(); }, {"frmSettings"}},
    {"main settings",
     linkedCentralUnit,
     [](MDIGlowne& w) { w.mnuMainSettings->trigger(); },
     {"frmMainSettings"}},
    {"results displays",
     linkedCentralUnit,
     [](MDIGlowne& w) { w.mnuDispResults->trigger(); },
     {"frmResults"}},
    {"results table", linkedCentralUnit, [](MDIGlowne& w) { w.mnuTable->trigger(); }, {"frmResultsTab"}},
    {"data logger without a link",
     [](MainWindowTest&) {},
     [](MDIGlowne& w) { w.mnuPadrel_DataLogger->trigger(); },
     {"frmDataLogger"}},
    {"reports",
     [](MainWindowTest&) {},
     [](MDIGlowne& w) { w.mnuMMC_Reports->trigger(); },
     {"frmFlashCardReports"}},
    {"report settings",
     [](MainWindowTest&) {},
     [](MDIGlowne& w) { w.mnuMMC_Settings->trigger(); },
     {"frmFlashCardSettings"}},
    {"displays of type 40",
     [](MainWindowTest& t) { t.linkUnit(40); },
     [](MDIGlowne& w) { w.mnuDisplays->trigger(); },
     {"frmDisplays"}},
    {"displays with a display module",
     [](MainWindowTest& t) {
         t.linkUnit(230);
         // Cell 64 has not been filled at this point, and a failed read of it opens nothing, so
         // this flag has to settle the choice without the cell.
         t.link().DisplayModulePresent = true;
     },
     [](MDIGlowne& w) { w.mnuDisplays->trigger(); },
     {"frmDisplayXDP"}},
    {"displays with display bits in cell 64",
     [](MainWindowTest& t) {
         t.linkUnit(230);
         // A first byte other than zero leads to frmDisplays; here one bit is set.
         t.cells[64] = {0x04, 0, 0, 0};
     },
     [](MDIGlowne& w) { w.mnuDisplays->trigger(); },
     {"frmDisplays"}},
    {"displays without display bits",
     [](MainWindowTest& t) {
         t.linkUnit(230);
         // The reverse of the case above: the first byte is zero and the others are full. Reading
         // a wrong byte, or the four together, would open frmDisplays instead of frmCycleTimeS.
         t.cells[64] = {0, 0xFF, 0xFF, 0xFF};
     },
     [](MDIGlowne& w) { w.mnuDisplays->trigger(); },
     {"frmCycleTimeS"}},
    {"work modes", linkedCentralUnit, [](MDIGlowne& w) { w.mnuOperatingCycle->trigger(); }, {"frmCycleTime"}},
    {"analogue outputs of a stand-alone unit",
     [](MainWindowTest& t) { t.linkUnit(42); },
     [](MDIGlowne& w) { w.mnuAnalogOutputs->trigger(); },
     {"frmAnaOutUserD"}},
    {"analogue outputs, variant 0",
     linkedCentralUnit,
     [](MDIGlowne& w) { w.mnuAnalogOutputs->trigger(); },
     {"frmAnaOutUser"}},
    {"analogue outputs, variant 1",
     [](MainWindowTest& t) {
         t.linkUnit(230);
         // Entry 0 chooses the window for a central unit: 0 gives frmAnaOutUser, 1 gives
         // frmAnaOutIonlyUser.
         t.link().HardwareVariant[0] = 1;
     },
     [](MDIGlowne& w) { w.mnuAnalogOutputs->trigger(); },
     {"frmAnaOutIonlyUser"}},
    {"analogue outputs, unknown variant",
     [](MainWindowTest& t) {
         t.linkUnit(230);
         // A value with no window of its own must not fall back to that of variant 0, hence the
         // empty list.
         t.link().HardwareVariant[0] = 2;
     },
     [](MDIGlowne& w) { w.mnuAnalogOutputs->trigger(); },
     {}},
    {"analogue inputs", linkedCentralUnit, [](MDIGlowne& w) { w.mnuAnalogInputs->trigger(); }, {"frmExtIn"}},
    {"relays of a stand-alone unit",
     [](MainWindowTest& t) { t.linkUnit(47); },
     [](MDIGlowne& w) { w.mnuRelays->trigger(); },
     {"frmRelaysD"}},
    {"relays of a central unit",
     linkedCentralUnit,
     [](MDIGlowne& w) { w.mnuRelays->trigger(); },
     {"frmRelays"}},
    {"calibration of the CPU",
     linkedCentralUnit,
     [](MDIGlowne& w) { w.mnuCalib2IRCPU->trigger(); },
     {"frm1PointCalibration_CPU"}},
    {"flash memory of slot 2",
     linkedCentralUnit,
     [](MDIGlowne& w) { w.mnuFlashEE[2]->trigger(); },
     {"frmFlashEE"}},
    {"service outputs, variant 1",
     [](MainWindowTest& t) {
         t.linkUnit(230);
         t.link().HardwareVariant[0] = 1;
     },
     [](MDIGlowne& w) { w.mnuServiceAnaOut->trigger(); },
     {"frmServiceAnaOutIonly"}},
    {"service outputs of a module connected directly",
     [](MainWindowTest& t) { t.link().DirectModule = true; },
     [](MDIGlowne& w) { w.mnuServiceAnaOut->trigger(); },
     {"frmServiceAnaOut"}},
    {"service outputs without any link",
     [](MainWindowTest&) {},
     [](MDIGlowne& w) { w.mnuServiceAnaOut->trigger(); },
     {}},
    {"service results",
     linkedCentralUnit,
     [](MDIGlowne& w) { w.mnuResultsService->trigger(); },
     {"frmResultsService"}},
    {"device test", linkedCentralUnit, [](MDIGlowne& w) { w.mnuStatus->trigger(); }, {"frmServiceStatus"}},
    {"display module service without a link",
     [](MainWindowTest&) {},
     [](MDIGlowne& w) { w.mnuModulXDP->trigger(); },
     {"frmModulXDP"}},
    {"network scan", [](MainWindowTest&) {}, [](MDIGlowne& w) { w.mnuScan2->trigger(); }, {"frmProtocols"}},
    {"frame monitor", [](MainWindowTest&) {}, [](MDIGlowne& w) { w.mnuRX->trigger(); }, {"frmDebugRX"}},
    {"frame sender", [](MainWindowTest&) {}, [](MDIGlowne& w) { w.mnuTX->trigger(); }, {"frmDebugTX"}},
    {"memory read", linkedCentralUnit, [](MDIGlowne& w) { w.mnuRaportROM->trigger(); }, {"frmRaportROM"}},
    {"about", [](MainWindowTest&) {}, [](MDIGlowne& w) { w.mnuAbout->trigger(); }, {"frmAbout"}},
    {"about in the edition birna",
     [](MainWindowTest& t) { t.core().EditionKey = QStringLiteral("birna"); },
     [](MDIGlowne& w) { w.mnuAbout->trigger(); },
     {"frmAboutBirna"}},
    {"certificate at factory level",
     [](MainWindowTest& t) {
         // With both flags set the certificate opens at once; the next case leaves them cleared,
         // and the same click asks for frmPassword alone.
         t.core().ServiceMode = true;
         t.core().FactoryMode = true;
     },
     [](MDIGlowne& w) { w.mnuCertifiacate->trigger(); },
     {"frmCertificate"}},
    {"certificate without factory level asks for the code first",
     [](MainWindowTest&) {},
     [](MDIGlowne& w) { w.mnuCertifiacate->trigger(); },
     {"frmPassword"}},
    {"toolbar: port",
     [](MainWindowTest&) {},
     [](MDIGlowne& w) { w.Toolbar1_ButtonClick("port"); },
     {"frmSettings"}},
    {"toolbar: settings",
     linkedCentralUnit,
     [](MDIGlowne& w) { w.Toolbar1_ButtonClick("settings"); },
     {"frmMainSettings"}},
    {"toolbar: results",
     linkedCentralUnit,
     [](MDIGlowne& w) { w.Toolbar1_ButtonClick("results"); },
     {"frmResults"}},
    {"toolbar: flashcard",
     [](MainWindowTest&) {},
     [](MDIGlowne& w) { w.Toolbar1_ButtonClick("flashcard"); },
     {"frmFlashCardReports"}},
    {"toolbar: display",
     [](MainWindowTest& t) { t.linkUnit(40); },
     [](MDIGlowne& w) { w.Toolbar1_ButtonClick("display"); },
     {"frmDisplays"}},
    {"toolbar: scheduler",
     linkedCentralUnit,
     [](MDIGlowne& w) { w.Toolbar1_ButtonClick("scheduler"); },
     {"frmCycleTime"}},
    {"toolbar: analogue",
     linkedCentralUnit,
     [](MDIGlowne& w) { w.Toolbar1_ButtonClick("analogue"); },
     {"frmAnaOutUser"}},
    {"toolbar: relay",
     linkedCentralUnit,
     [](MDIGlowne& w) { w.Toolbar1_ButtonClick("relay"); },
     {"frmRelays"}},
};

TEST_F(MainWindowTest, MenuItemsOpenTheirWindowsByName) {
    for (const RouteCase& c : RouteCases) {
        SCOPED_TRACE(c.name);
        // Link state, modes and edition return to a known start before each window opens, because
        // rows change them. Cells are not reset here: a row whose route depends on cell 64 has to
        // fill it itself, as the rows above do.
        ctx.get<LinkState>() = LinkState{};
        core().ServiceMode = false;
        core().FactoryMode = false;
        core().EditionKey = QStringLiteral("tervo");
        openWindow();
        c.setup(*this);
        // Placed between setup and click, so that the list holds what the click alone asked for.
        ctx.windows().clearRequested();
        c.click(*window);
        EXPECT_EQ(ctx.windows().requested(), c.windows);
        // The next row starts with no window from this one, so its link reset happens while no
        // window is attached.
        window.reset();
    }
}

TEST_F(MainWindowTest, ItemsThatNeedALinkOpenNothingWithoutOneAndSaySo) {
    openWindow();
    // The handlers themselves (a disabled menu item would not even reach them).
    MDIGlowne& w = *window;
    // The expected number of messages is taken from the size of this array, so a new handler can
    // be added without touching the check.
    const std::function<void()> handlers[] = {
        [&] { w.mnuMainSettings_Click(); },   [&] { w.mnuDispResults_Click(); },
        [&] { w.mnuTable_Click(); },          [&] { w.mnuDisplays_Click(); },
        [&] { w.mnuOperatingCycle_Click(); }, [&] { w.mnuAnalogOutputs_Click(); },
        [&] { w.mnuAnalogInputs_Click(); },   [&] { w.mnuRelays_Click(); },
        [&] { w.mnuCalib2IRCPU_Click(); },    [&] { w.mnuCalib2IR_Click(1); },
        [&] { w.mnuSlot_Click(0); },          [&] { w.mnuSlot_Click(2); },
        [&] { w.mnuFlashEE_Click(0); },       [&] { w.mnuResultsService_Click(); },
        [&] { w.mnuStatus_Click(); },         [&] { w.mnuRaportROM_Click(); },
        [&] { w.mnuServiceAnaOut_Click(); },
    };
    for (const auto& click : handlers) {
        click();
    }
    EXPECT_TRUE(ctx.windows().requested().isEmpty());
    // Each says that the program is not connected, once.
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList(std::size(handlers), QStringLiteral("TxtMDIG_049")));
    // The check for a link has to come before the slot dispatcher and before any cell is read; a
    // handler that tested it later would leave a trace in one of these lists.
    EXPECT_TRUE(selectedSlots.empty());
    EXPECT_TRUE(cellReads.empty());
    // Work modes without a link leave the toolbar usable.
    EXPECT_TRUE(window->Toolbar1->isEnabled());
}

TEST_F(MainWindowTest, CalibrationSlotsRouteByTheSlotType) {
    // The rows probe the ends of the type ranges: 17 to 31 lead to the two-point window, 32 to 47
    // to the one-point window, and 112 to 255 to the CPU window. 15, 48 and 111 lie outside them
    // and bring up the error box.
    struct {
        int type;
        const char* window; // nullptr: the module error box
    } const cases[] = {{17, "frm2PointCalibration"},
                       {31, "frm2PointCalibration"},
                       {32, "frm1PointCalibration"},
                       {47, "frm1PointCalibration"},
                       {48, nullptr},
                       {111, nullptr},
                       {15, nullptr},
                       {112, "frm1PointCalibration_CPU"},
                       {255, "frm1PointCalibration_CPU"}};
    openWindow();
    linkUnit(230, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The wizard of the case before is open, and its reads of the fake unit failed.
        ctx.windows().closeAll();
        link().LinkFailed = false;
        ctx.windows().clearRequested();
        ctx.ui().clearShown();
        // A known value that differs from the clicked slot, 2. A handler that stored its slot in
        // the link would leave 2 here and fail the check after the click.
        link().CurrentSlot = 0;
        // Indexed by device, slot and byte: 4 is the device given to linkUnit, 2 the slot passed
        // to the click, and byte 0 holds the module type.
        link().UnitTable[4][2][0] = static_cast<uint8_t>(c.type);
        window->mnuCalib2IR_Click(2);
        // The item names its unit to the window it opens; the link's current unit stays as it was.
        EXPECT_EQ(link().CurrentSlot, 0);
        if (c.window != nullptr) {
            EXPECT_EQ(ctx.windows().requested(), QStringList({c.window}));
        } else {
            EXPECT_TRUE(ctx.windows().requested().isEmpty());
            // ASSERT protects the at(0) calls below, which need an entry to exist.
            ASSERT_EQ(ctx.ui().shown().size(), 1);
            EXPECT_EQ(ctx.ui().shown().at(0).text, QStringLiteral("Module error! Slot type:%1").arg(c.type));
            EXPECT_EQ(ctx.ui().shown().at(0).icon, MsgIcon::Critical);
        }
    }
}

TEST_F(MainWindowTest, DisplaysOpensNothingWhenCell64CannotBeRead) {
    openWindow();
    linkUnit(230);
    window->mnuDisplays->trigger(); // the fake unit has no cell 64: the read fails
    // The failed read must not be taken for a zero byte, which would open frmCycleTimeS as if the
    // unit had reported no display bits.
    EXPECT_TRUE(ctx.windows().requested().isEmpty());
    EXPECT_TRUE(link().LinkFailed);
}

TEST_F(MainWindowTest, ServiceSlotsAndSubBusSensors) {
    openWindow();
    linkUnit(230);
    window->mnuCPU->trigger();
    window->mnuSlot3->trigger();
    // The CPU counts as slot 0, and the order of the list is the order of the clicks.
    EXPECT_EQ(selectedSlots, (std::vector<int>{0, 3}));

    window->mnuVOCSensor->trigger();
    // A count of one also shows that the two slot clicks before it brought up no message.
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().at(0).textKey, "TxtMsg_153");
    EXPECT_EQ(ctx.ui().shown().at(0).title, window->windowTitle());
    EXPECT_EQ(ctx.ui().shown().at(0).icon, MsgIcon::Information);

    // Without the dispatcher the user is told; the link's current unit stays as it was.
    ctx.ui().clearShown();
    // Leaves the callback empty, so the window has to test it before calling.
    ctx.get<MainWindowServices>().SelectSlotAndOpen = nullptr;
    window->mnuSlot2->trigger();
    EXPECT_EQ(link().CurrentSlot, 0);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"Not implemented yet"}));
}

TEST_F(MainWindowTest, ToolbarKeyDisablesTheWindowWhileItsWindowRuns) {
    // Starts as true, so the test also fails if the creator below never runs.
    bool enabledWhileOpen = true;
    ctx.windows().add(QStringLiteral("frmResults"), [&](AppContext& c, QWidget* owner) -> QWidget* {
        // The creator runs in the middle of the toolbar click, which makes it the place to see the
        // disabled state; once the click returns, the window is enabled again. The fixture's
        // window pointer is read at that moment, so registering before openWindow is fine.
        enabledWhileOpen = window->menuBar()->isEnabled();
        return new ServiceDialog(c, owner);
    });
    openWindow();
    linkUnit(230);
    window->Toolbar1_ButtonClick(QStringLiteral("results"));
    EXPECT_FALSE(enabledWhileOpen);
    EXPECT_TRUE(window->menuBar()->isEnabled());
    EXPECT_TRUE(window->Toolbar1->isEnabled());

    window->Toolbar1_ButtonClick(QStringLiteral("refresh"));
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(window->MainWindowEnabled());
}

TEST_F(MainWindowTest, ReleaseComPortRefreshesTheStatusBarAsUnlinked) {
    bool closed = false;
    ctx.get<MainWindowServices>().ClosePort = [&](AppContext&) { closed = true; };
    openWindow();
    window->mnuZwolnij->trigger();
    EXPECT_TRUE(closed);
    EXPECT_EQ(panelText("device"), "---");
}

// ---- The RS485 device list ----

TEST_F(MainWindowTest, DeviceListAsksBeforeSwitchingDevices) {
    openWindow();
    linkUnit(230, 3);
    link().UnitTable[7][0][0] = 230;
    // Gives slot 3 of device 7 the type 104. After the switch InputModuleInSlot3 has to be true,
    // so the flag must be worked out from the new device's entries.
    link().UnitTable[7][3][0] = 104;
    window->FillDeviceCombo({"3: KoLva III", "7: KoLva III"}, {3, 7}, 3);
    EXPECT_EQ(window->cbRS485Devices->currentData().toInt(), 3);

    // No: the list goes back to the current device and nothing is exchanged.
    window->cbRS485Devices->setCurrentIndex(1);
    // The answer is queued before the click, because the handler asks and reads the reply within
    // the same call.
    ctx.ui().queueAnswer(MsgResult::No);
    window->cbRS485Devices_Click();
    // Exactly one question: selecting the entry did not ask by itself, the click handler did.
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMDIG_114"}));
    EXPECT_EQ(ctx.ui().shown().at(0).title, window->windowTitle());
    EXPECT_EQ(window->cbRS485Devices->currentData().toInt(), 3);
    EXPECT_EQ(link().DeviceNumber, 3);
    EXPECT_EQ(connects, 0);

    // Yes: the new device is connected without a scan.
    window->cbRS485Devices->setCurrentIndex(1);
    ctx.ui().queueAnswer(MsgResult::Yes);
    window->cbRS485Devices_Click();
    EXPECT_EQ(link().DeviceNumber, 7);
    // The address is the device number times 16, here 112, which leaves the low four bits at zero.
    EXPECT_EQ(link().CurrentAddress, 7 * 16);
    EXPECT_TRUE(link().InputModuleInSlot3);
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(skipScanDuringConnect);
    // The flag covers a single connection: it is set while connecting, as the line above records,
    // and cleared afterwards so that later connections scan again.
    EXPECT_FALSE(link().SkipScan);

    // The current device again: reconnects without the question.
    ctx.ui().clearShown();
    window->cbRS485Devices_Click();
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
    // connects is a running total: one from the accepted switch and one from this click.
    EXPECT_EQ(connects, 2);

    // While the list is refilled its clicks are ignored.
    window->bolBlockRS485Combo = true;
    // The current device is still selected, a click that reconnected a moment ago, so the
    // unchanged count is due to the block flag alone.
    window->cbRS485Devices_Click();
    EXPECT_EQ(connects, 2);
}

} // namespace
