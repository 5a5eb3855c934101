// Connecting and scanning end to end: NawiazKontakt against the simulated analysers on a
// pseudo-terminal and over TCP.
#include "ConnectFixture.h"
#include "link/Clock.h"
#include "link/Connect.h"
#include "link/LinkPorts.h"
#include "link/Scan.h"
#include "link/SubBus.h"

#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tervo;
using namespace tervo::test;
using sim::Fault;
using sim::FaultKind;

namespace {

// A central unit at address 0 (firmware 16.2.1) with an infrared module in slot 1 (gas sub-code 5),
// nothing in slot 2 and a voltage/current input module in slot 3.
void DirectCentralUnit(sim::UnitScenario& units) {
    units.centralUnit(0);
    units.module(0, 1, 17, 2, 3, 5);
    units.module(0, 3, 104, 1, 0, 0);
}

TEST_F(ConnectTest, DirectCentralUnitIsIdentifiedWithItsModulesAndSensors) {
    DirectCentralUnit(units);

    NawiazKontakt(ctx);

    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_FALSE(ls().ConnectInProgress);
    EXPECT_FALSE(ls().DirectModule);
    EXPECT_EQ(ls().DeviceTypeCode, 224);
    using Entry = std::array<uint8_t, 3>;
    const auto& t = ls().UnitTable[0];
    EXPECT_EQ(t[0], (Entry{224, 255, 0})); // answered at the first port setting
    EXPECT_EQ(t[1], (Entry{17, 5, 255}));
    EXPECT_EQ(t[2], (Entry{255, 255, 255}));
    EXPECT_EQ(t[3], (Entry{104, 0, 255}));
    EXPECT_EQ(t[4], (Entry{43, 0, 255})); // VOC sensor
    EXPECT_EQ(t[5], (Entry{44, 0, 255})); // TCD sensor
    EXPECT_EQ(ls().UnitVersionText[0][0], "16.2.1");
    EXPECT_EQ(ls().UnitVersionNumbers[0][0], (std::array<uint16_t, 3>{16, 2, 1}));
    EXPECT_EQ(ls().UnitVersionText[0][1], "2.3");
    EXPECT_EQ(ls().UnitVersionText[0][3], "1.0");

    const SubBusState& sb = ctx.get<SubBusState>();
    EXPECT_EQ(sb.ActiveVocSensor, SubBusSensor::Voc1);
    EXPECT_EQ(sb.VocSubSensors[0].gasCode, 12);
    EXPECT_EQ(sb.VocSubSensors[1].gasCode, 13);
    EXPECT_DOUBLE_EQ(sb.VocSubSensors[0].gasFactor, 1.0);
    EXPECT_EQ(sb.VocSubSensors[0].rangeText, "10000 ppm");
    EXPECT_EQ(sb.TcdSubSensor.rangeText, "2500.0 %");
    EXPECT_EQ(sb.Ch4Correction[0], 16);

    // Nothing to tell the user; the window was disabled for the connection and enabled after it, and
    // the variable table was rebuilt once.
    EXPECT_TRUE(ctx.ui().shown().isEmpty()) << shownKeys().join(", ").toStdString();
    EXPECT_EQ(mainWindow.enables, (QList<bool>{false, true}));
    EXPECT_EQ(calls.checkBlock, 1);
    EXPECT_GE(calls.menus, 1);
    EXPECT_EQ(calls.comboFills, 0); // a direct link has no device list
    // The display-module probe found none.
    EXPECT_EQ(framesStartingWith({13, 9}).size(), 2u);
    EXPECT_FALSE(ls().DisplayModulePresent);
}

TEST_F(ConnectTest, UnitHeardOnlyAtTheSecondSpeedIsReachedThereAgainWithoutAScan) {
    units.centralUnit(0);
    units.hearsAt(0, 0, QStringLiteral("38400,N,8,1"));

    NawiazKontakt(ctx);
    ASSERT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().UnitTable[0][0][2], 1);

    // A reconnection that only changes the device keeps the unit table and opens the port at the
    // setting the unit answered at.
    const auto table = ls().UnitTable;
    sim.clearFrames();
    ls().SkipScan = true;
    NawiazKontakt(ctx);
    ls().SkipScan = false;

    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().UnitTable, table);
    EXPECT_TRUE(sim.frameBytes().empty());
    EXPECT_EQ(ls().ComPortSettings, "38400,N,8,1");
    EXPECT_EQ(sim.lineSettings(), "38400,N,8,1");
}

// A network with units at devices 3 and 7, scanned to the end or stopped at the first unit.
struct NetworkCase {
    const char* name;
    bool breakFirst;
    QList<int> devicesFound;
    int lastDeviceAsked;
    // The slot the link points at when the user connects (that of the last module window).
    int slotSelected = 0;
};

class NetworkScan : public ConnectTest, public ::testing::WithParamInterface<NetworkCase> {};

TEST_P(NetworkScan, FindsTheUnitsListsThemAndChecksTheirClocks) {
    const NetworkCase& c = GetParam();
    units.centralUnit(3);
    units.module(3, 2, 32, 1, 4, 9);
    units.standaloneUnit(7, 41, {2, 0x13, 0});
    sim.setCell(7, 0, 1, {0, 0, 1, 0}); // current-only outputs
    ls().NetworkMode = true;
    ls().BreakFirst = c.breakFirst;
    ls().CurrentSlot = static_cast<uint8_t>(c.slotSelected);

    NawiazKontakt(ctx);

    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().DeviceNumber, 3);
    EXPECT_EQ(ls().CurrentAddress, 0x30);
    EXPECT_EQ(ls().DeviceTypeCode, 224);
    EXPECT_EQ(ls().UnitTable[3][0][0], 224);
    EXPECT_EQ(ls().UnitTable[3][2][0], 32);
    EXPECT_EQ(ls().UnitTable[7][0][0], c.devicesFound.contains(7) ? 41 : 255);
    EXPECT_EQ(ls().HardwareVariant[3], 0);
    EXPECT_EQ(ls().HardwareVariant[7], c.devicesFound.contains(7) ? 1 : 0);
    EXPECT_EQ(calls.comboDevices, c.devicesFound);
    EXPECT_EQ(calls.comboCurrent, 3);
    ASSERT_EQ(calls.comboTexts.size(), c.devicesFound.size());
    EXPECT_TRUE(calls.comboTexts[0].startsWith("3. "));

    // Every device up to the last one asked got the extended identification, none after it.
    for (int d = 1; d <= 15; ++d)
        EXPECT_EQ(!framesStartingWith({25, d * 16}).empty(), d <= c.lastDeviceAsked) << "device " << d;

    // The summary names every unit found; each unit's clock was read (and, being right, not questioned).
    const ShownMessage* summary = shown("TxtMsg_155");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->titleKey, "Txt_Kolva");
    for (int d : c.devicesFound) {
        EXPECT_TRUE(summary->text.contains(QStringLiteral("-RS485 Address# %1\n").arg(d)))
            << summary->text.toStdString();
        EXPECT_EQ(framesStartingWith({17, d * 16, 0, 0, 3}).size(), 1u) << "clock of device " << d;
    }
    EXPECT_EQ(shown("TxtMsg_011"), nullptr);

    // The sub-bus asked is the one of the central unit being probed.
    for (const QByteArray& f : framesStartingWith({15}))
        EXPECT_EQ(static_cast<uint8_t>(f[1]), 0x3F);
    EXPECT_EQ(ls().UnitTable[3][4][0], 43);
    EXPECT_EQ(ls().UnitTable[7][4][0], 255);
}

INSTANTIATE_TEST_SUITE_P(Connect, NetworkScan,
                         ::testing::Values(NetworkCase{"ToTheEnd", false, {3, 7}, 15},
                                           NetworkCase{"BreakFirst", true, {3}, 3},
                                           NetworkCase{"AfterAModuleWindow", false, {3, 7}, 15, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectTest, SurplusBytesOnADirectLinkTurnTheScanIntoANetworkScan) {
    units.centralUnit(3);
    units.centralUnit(5);
    units.answersAddressZero(3);
    units.answersAddressZero(5);
    ls().BreakFirst = true;

    NawiazKontakt(ctx);

    EXPECT_TRUE(ls().NetworkMode);
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().DeviceNumber, 3);
    EXPECT_EQ(ls().UnitTable[3][0][0], 224);
    EXPECT_EQ(ls().UnitTable[0][0][0], 255);
    // One question to address 0, then the devices from 1 on.
    EXPECT_EQ(framesStartingWith({9, 0}).size(), 1u);
    EXPECT_EQ(framesStartingWith({25, 0x10}).size(), 2u);
    EXPECT_NE(shown("TxtMsg_155"), nullptr);
}

// Surplus bytes later than the first answer, here at the first cell read of the slot scan, still
// mean several units.
TEST_F(ConnectTest, SurplusBytesDuringTheSlotScanTurnTheScanIntoANetworkScan) {
    units.centralUnit(0);
    sim.injectFault({.kind = FaultKind::Surplus, .command = 17, .count = 1});

    NawiazKontakt(ctx);

    EXPECT_TRUE(ls().NetworkMode);
    EXPECT_GE(framesStartingWith({25, 0x10}).size(), 1u); // the network scan asked device 1
}

TEST_F(ConnectTest, ModuleConnectedDirectlyIsFoundWhenNoUnitAnswers) {
    units.directModule();

    NawiazKontakt(ctx);

    EXPECT_TRUE(ls().DirectModule);
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(framesStartingWith({0, 0, 0, 0, 0}).size(), 1u);
    EXPECT_EQ(shown("TxtMsg_078"), nullptr);
    EXPECT_EQ(mainWindow.enables.last(), true);
}

// A MODBUS sensor is searched for at the service and factory levels only.
struct ModbusCase {
    const char* name;
    bool service;
    bool found;
};

class ModbusSearch : public ConnectTest, public ::testing::WithParamInterface<ModbusCase> {};

TEST_P(ModbusSearch, FindsTheSensorOnlyAtServiceLevel) {
    const ModbusCase& c = GetParam();
    units.modbusSensor();
    core().ServiceMode = c.service;

    NawiazKontakt(ctx);

    EXPECT_EQ(ls().ModbusDevicePresent, c.found);
    EXPECT_EQ(ls().LinkFailed, !c.found);
    const ShownMessage* none = shown("TxtMsg_078");
    if (c.found) {
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(ls().SensorModbusAddress, 247);
        EXPECT_EQ(calls.checkBlock, 0);
    } else {
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->titleKey, "TxtMsg_018");
        const auto frames = sim.frames();
        EXPECT_TRUE(std::none_of(frames.begin(), frames.end(),
                                 [](const sim::RecordedFrame& f) { return f.settings == "9600,E,8,1"; }));
    }
    EXPECT_EQ(mainWindow.enables.last(), true);
}

INSTANTIATE_TEST_SUITE_P(Connect, ModbusSearch,
                         ::testing::Values(ModbusCase{"ServiceLevel", true, true},
                                           ModbusCase{"UserLevel", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// After a network scan a clock that is off is offered to be set to the PC's time; a right one is not
// questioned.
struct ClockCase {
    const char* name;
    qint64 unitBehindSeconds;
    bool asked;
};

class ClockAfterScan : public ConnectTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockAfterScan, AsksOnlyWhenTheClockIsOff) {
    const ClockCase& c = GetParam();
    const QDateTime pc(QDate(2024, 5, 6), QTime(10, 20, 30));
    ctx.get<PcClock>().now = [pc] { return pc; };
    units.centralUnit(1);
    units.clockFixed(1, pc.addSecs(-c.unitBehindSeconds));
    ls().NetworkMode = true;
    ls().BreakFirst = true;
    ctx.ui().queueAnswer(MsgResult::Ok); // to the clock question, when asked

    NawiazKontakt(ctx);

    const ShownMessage* question = shown("TxtMsg_011");
    ASSERT_EQ(question != nullptr, c.asked);
    const auto setFrames = framesStartingWith({22, 0x10});
    if (c.asked) {
        EXPECT_TRUE(question->text.endsWith("-RS485 Address# 1\n<TxtMsg_011>"))
            << question->text.toStdString();
        ASSERT_EQ(setFrames.size(), 1u);
        EXPECT_EQ(setFrames[0], Bytes({22, 0x10, 0x30, 0x20, 0x10, 0x06, 0x05, 0x24}));
    } else {
        EXPECT_TRUE(setFrames.empty());
    }
    // The summary comes after the clock check.
    EXPECT_EQ(shownKeys().last(), "TxtMsg_155");
}

INSTANTIATE_TEST_SUITE_P(Connect, ClockAfterScan,
                         ::testing::Values(ClockCase{"Right", 0, false}, ClockCase{"OneHourOff", 3600, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectTest, SilentCellOneEndsTheNetworkScan) {
    units.standaloneUnit(2, 41, {2, 0x13, 0});
    units.silentCell(2, 1);
    units.centralUnit(5);
    ls().NetworkMode = true;

    NawiazKontakt(ctx);

    EXPECT_EQ(ls().UnitTable[2][0][0], 41);
    EXPECT_TRUE(framesStartingWith({25, 0x50}).empty()) << "no device after the failed read is asked";
    EXPECT_EQ(calls.comboFills, 0);
    EXPECT_EQ(shown("TxtMsg_155"), nullptr);
    EXPECT_TRUE(framesStartingWith({17, 0x20, 0, 0, 3}).empty()) << "no clock is read";
    EXPECT_FALSE(ls().ConnectInProgress);
    EXPECT_EQ(mainWindow.enables.last(), true);
}

TEST_F(ConnectTest, AdapterPulledMidScanEndsWithTheLinkFailedAndOneMessage) {
    DirectCentralUnit(units);
    sim.injectFault(Fault{FaultKind::Unplug, 1, 15}); // at the first sub-bus question

    NawiazKontakt(ctx);

    EXPECT_TRUE(ls().LinkFailed);
    EXPECT_FALSE(ls().ConnectInProgress);
    EXPECT_EQ(shownKeys(), QStringList{"TxtPort_Lost"});
    EXPECT_EQ(calls.checkBlock, 0);
    EXPECT_EQ(mainWindow.enables.last(), true);
    // The units the scan had found are gone with the link: the menus offer none of them.
    EXPECT_EQ(ls().UnitTable[0][0][0], 255);
    EXPECT_EQ(ls().UnitTable[0][1][0], 255);
    EXPECT_EQ(ls().DeviceTypeCode, 255);
}

TEST_F(ConnectTest, ConnectRequestedDuringAConnectionLeavesItUndisturbed) {
    DirectCentralUnit(units);
    int nested = 0;
    // A click that asks for a connection while the module scan runs.
    mainWindow.onPanelText = [&](const QString& key, const QString& text) {
        if (nested == 0 && key == "Status" && text.startsWith("<TxtMsg_149>")) {
            ++nested;
            const LinkState before = ls();
            const size_t framesBefore = sim.frameCount();
            NawiazKontakt(ctx);
            EXPECT_EQ(ls().LinkFailed, before.LinkFailed);
            EXPECT_EQ(ls().DeviceTypeCode, before.DeviceTypeCode);
            EXPECT_EQ(ls().ComPortNames, before.ComPortNames);
            EXPECT_TRUE(ls().ConnectInProgress);
            EXPECT_EQ(sim.frameCount(), framesBefore);
        }
    };

    NawiazKontakt(ctx);

    EXPECT_EQ(nested, 1);
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().UnitTable[0][1][0], 17);
    EXPECT_EQ(mainWindow.enables, (QList<bool>{false, true}));
}

// The port is prepared at the setting its device answered at; a port that is gone keeps its name
// (the user chose it; opening it then says that it is missing).
struct PrepareCase {
    const char* name;
    uint8_t settingIndex; // of device 0 in the unit table
    QString configured;
    QString settings;
    QString port;
};

class PortPreparation : public ConnectTest, public ::testing::WithParamInterface<PrepareCase> {};

TEST_P(PortPreparation, TakesTheSettingAndPortTheLastScanLeft) {
    const PrepareCase& c = GetParam();
    ls().ComPortNames = {"/dev/ttyS1", "/dev/ttyUSB0"};
    ls().ComPortName = c.configured;
    ls().UnitTable[0][0][2] = c.settingIndex;

    ConfigureSerialPort(ctx);

    EXPECT_EQ(ls().ComPortSettings, c.settings);
    EXPECT_EQ(ls().ComPortName, c.port);
    EXPECT_FALSE(Ports(ctx).MSComm1.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Connect, PortPreparation,
    ::testing::Values(PrepareCase{"NeverFound", 255, "/dev/ttyUSB0", "115200,N,8,1", "/dev/ttyUSB0"},
                      PrepareCase{"AnsweredAtTheThirdSetting", 2, "ttyUSB0", "19200,N,8,1", "ttyUSB0"},
                      PrepareCase{"PortGone", 1, "/dev/ttyACM3", "38400,N,8,1", "/dev/ttyACM3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectTest, PortListHoldsAConfiguredPathOnlyWhileItExists) {
    const QString pty = ls().ComPortName;
    ListSerialPorts(ctx);
    EXPECT_TRUE(ls().ComPortNames.contains(pty));
    EXPECT_EQ(ls().ComPortCount(), ls().ComPortNames.size());

    ls().ComPortName = QStringLiteral("/dev/tervo-no-such-port");
    ListSerialPorts(ctx);
    EXPECT_FALSE(ls().ComPortNames.contains(ls().ComPortName));
    ctx.dict().insert("TxtPort_NotFound", "There is no such serial port.");
    EXPECT_EQ(DescribePortOpenError(ctx, ls().ComPortName), "There is no such serial port.");
}

// A configured port that does not exist is said to be missing; nothing is sent anywhere and the name
// stays as the user gave it.
TEST_F(ConnectTest, MissingPortIsReportedAndKept) {
    ctx.dict().insert("TxtPort_NotFound", "There is no such serial port.");
    const QString missing = QStringLiteral("/dev/tervo-no-such-port");
    ls().ComPortName = missing;
    ls().ComPortNames = {ls().ComPortName};
    units.centralUnit(0);

    NawiazKontakt(ctx);

    EXPECT_EQ(ls().ComPortName, missing);
    EXPECT_TRUE(ls().LinkFailed);
    EXPECT_TRUE(sim.frameBytes().empty());
    if (!ls().ComPortNames.isEmpty()) { // with no port on the system the "no ports" box comes instead
        const ShownMessage* box = shown("TxtMDIG_045");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text.contains("There is no such serial port.")) << box->text.toStdString();
    }
}

TEST_F(ConnectTest, PortHeldByAnotherProgramShowsTheBusyBox) {
    ctx.dict().insert("TxtMsg_009", "Port already open");
    ctx.dict().insert("TxtPort_Busy", "busy");
    units.centralUnit(0);
    QSerialPort other;
    other.setPortName(ls().ComPortName);
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));

    NawiazKontakt(ctx);

    EXPECT_EQ(shownKeys(), QStringList{"TxtMsg_009"});
    EXPECT_EQ(ctx.ui().shown().first().text, "Port already open\nbusy");
    EXPECT_TRUE(ls().LinkFailed);
    EXPECT_TRUE(sim.frameBytes().empty());
    EXPECT_EQ(mainWindow.enables.last(), true);
}

TEST_F(ConnectTest, PortThatCannotBeOpenedShowsWhy) {
    ctx.dict().insert("TxtPort_Denied", "Permission denied");
    // A file that exists but may not be written stands for a port of the dialout group; the check of
    // the user's rights refuses it also where file permissions do not bind (root).
    QTemporaryDir dir;
    const QString path = dir.filePath("ttyLocked");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    file.setPermissions(QFileDevice::ReadOwner);
    Ports(ctx).MayUsePort = [path](const QString& p) { return p != path; };
    ls().ComPortName = path;

    NawiazKontakt(ctx);

    const ShownMessage* box = shown("TxtMDIG_045");
    ASSERT_NE(box, nullptr) << shownKeys().join(", ").toStdString();
    EXPECT_EQ(box->title, "Port " + path);
    EXPECT_TRUE(box->text.contains("Permission denied"));
    EXPECT_TRUE(ls().LinkFailed);
    EXPECT_EQ(mainWindow.enables.last(), true);
}

TEST_F(ConnectTest, LanUnitOverTcpIsConnectedAndScanned) {
    DirectCentralUnit(units);
    ctx.get<TcpConnectSettings>().RemotePort = sim.listenTcp();
    ls().LanDeviceAddress = QStringLiteral("127.0.0.1");
    // A PC without a serial port reaches the LAN unit all the same.
    ls().ComPortName.clear();

    ConnectTcp(ctx);
    ASSERT_TRUE(ls().TcpMode);
    NawiazKontakt(ctx);

    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().UnitTable[0][0][0], 224);
    EXPECT_EQ(ls().UnitTable[0][1][0], 17);
    const auto frames = sim.frames();
    EXPECT_TRUE(std::all_of(frames.begin(), frames.end(),
                            [](const sim::RecordedFrame& f) { return f.channel == sim::Channel::Tcp; }));
    EXPECT_TRUE(ctx.windows().requested().isEmpty()) << "no settings window for the missing serial port";
}

TEST_F(ConnectTest, TcpConnectRefusedLeavesTcpModeOff) {
    // A port of 127.0.0.1 held by a socket that does not listen: connections are refused, and no
    // other process gets the port meanwhile.
    const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(held, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    ctx.get<TcpConnectSettings>().RemotePort = ntohs(addr.sin_port);
    ls().LanDeviceAddress = QStringLiteral("127.0.0.1");
    ls().TcpMode = true;

    ConnectTcp(ctx);

    EXPECT_FALSE(ls().TcpMode);
    EXPECT_TRUE(ls().LinkFailed);
    EXPECT_EQ(Ports(ctx).Winsock1.socket().state(), QAbstractSocket::UnconnectedState);
    ::close(held);
}

} // namespace

// The test world's serial ports are its simulated units' lines: the port list holds nothing of the
// machine the test runs on, and a device of the machine is never opened, even one that is a
// character device like a serial port (/dev/null stands for /dev/ttyS0, which not every machine has).
TEST_F(ConnectTest, TheTestWorldListsAndOpensOnlyItsOwnLines) {
    const QString folder = qEnvironmentVariable("TERVO_SERIAL_FOLDER");
    ASSERT_FALSE(folder.isEmpty()) << "the test roots name no folder for the serial ports";

    ListSerialPorts(ctx);
    EXPECT_EQ(ls().ComPortNames, QStringList{ls().ComPortName});
    for (const QString& port : MachineSerialPorts())
        EXPECT_TRUE(port.startsWith(folder + "/")) << port.toStdString();

    SerialTransport port;
    QString error;
    EXPECT_FALSE(port.open(QStringLiteral("/dev/null"), QStringLiteral("115200,N,8,1"), &error));
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(error.contains("not a serial port")) << error.toStdString();
    EXPECT_TRUE(port.open(ls().ComPortName, QStringLiteral("115200,N,8,1"), &error)) << error.toStdString();
}
