// The MODBUS RTU link: the CRC, the exchange against the simulated sensor and against libmodbus.
#include "FakeMainWindow.h"
#include "LinkFixture.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/WindowRegistry.h"
#include "link/Modbus.h"
#include "link/ProtocolChoices.h"

#include <QElapsedTimer>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <modbus.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace tervo;
using namespace tervo::test;
using sim::Fault;
using sim::FaultKind;

namespace {

QByteArray WithCrc(QByteArray b) {
    const uint16_t crc = sim::SimModel::Crc16(b);
    b.append(static_cast<char>(crc & 0xFF));
    b.append(static_cast<char>(crc >> 8));
    return b;
}

TEST(ModbusCrc, MatchesTheStandardVectorsAndABitwiseCrc) {
    EXPECT_EQ(ModbusCrc("123456789"), 0x4B37);
    EXPECT_EQ(ModbusCrc(Bytes({1, 3, 0, 0, 0, 1})), 0x0A84);
    EXPECT_EQ(ModbusCrc({}), 0xFFFF);
    EXPECT_EQ(ModbusCrcExceptLastTwo(Bytes({1, 3, 0, 0, 0, 1, 0x84, 0x0A})), 0x0A84);
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i * 7 + 3));
    for (int n = 1; n <= all.size(); n += 17)
        EXPECT_EQ(ModbusCrc(all.left(n)), sim::SimModel::Crc16(all.left(n))) << n;
}

class ModbusTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        ls().ModbusAddress = 2;
        sim.configure([](sim::SimModel& m) {
            m.modbus.present = true;
            m.modbus.address = 2;
        });
    }
};

const QByteArray ReadAddressFrame = WithCrc(Bytes({2, 3, 0x0B, 0xB8, 0x00, 0x01}));

TEST_F(ModbusTest, ReadModbusAddressAsksRegister3000AtTheModbusSettings) {
    EXPECT_EQ(ReadModbusAddress(ctx), 2);
    EXPECT_TRUE(ls().ModbusDevicePresent);
    EXPECT_EQ(ls().SensorModbusAddress, 2);
    EXPECT_EQ(ls().ComPortSettings, "9600,E,8,1");
    EXPECT_EQ(Ports(ctx).MSComm1.port().parity(), QSerialPort::EvenParity);
    const auto frames = sim.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, ReadAddressFrame);
    EXPECT_TRUE(frames[0].settings.startsWith("9600,"));
    EXPECT_EQ(ls().AnswerBytes, WithCrc(Bytes({2, 3, 2, 2, protocol::AddressCheckByte(2)})));
    EXPECT_EQ(AnswerBufferBytes(ls()).left(7), ls().AnswerBytes);
}

struct ReadCase {
    const char* name;
    Fault fault;
    uint8_t address;
    int tickMs = 0; // the MODBUS tick; 0: the fixture's
};
class ModbusAnswer : public ModbusTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ModbusAnswer, IsJudgedByFunctionCodeAndCrc) {
    if (GetParam().tickMs > 0)
        timings().ModbusTickMs = GetParam().tickMs;
    sim.injectFault(GetParam().fault);
    EXPECT_EQ(ReadModbusAddress(ctx), GetParam().address);
    EXPECT_EQ(ls().ModbusDevicePresent, GetParam().address != 0);
    EXPECT_EQ(ls().LinkFailed, GetParam().address == 0);
    EXPECT_EQ(sim.frames().size(), 1u);
    EXPECT_FALSE(ls().ExchangeBusy);
}

INSTANTIATE_TEST_SUITE_P(
    Modbus, ModbusAnswer,
    ::testing::Values(ReadCase{"LeadingBytesAreCutOff", {FaultKind::Noise, 1, -1, 0, 2}, 2},
                      ReadCase{"BadCrc", {FaultKind::BadCrc}, 0},
                      ReadCase{"Silence", {FaultKind::Silence}, 0},
                      ReadCase{"AnswerAfterTheTimeOut", {FaultKind::Late, 1, -1, 0, 1, HeldUntilReleased}, 0, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModbusTest, AttemptsAndLogEntries) {
    ls().ComPortSettings = "9600,E,8,1";
    sim.injectFault({FaultKind::Silence});
    SendModbusFrame(ctx, 2, 3, {0x0B, 0xB8, 0, 1}, {.attempts = 2, .answerLength = 7, .timeoutTicks = 1});
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>(2, ReadAddressFrame));
    const QString rule(37, '=');
    EXPECT_EQ(log(),
              (QStringList{"*TX(8) 02 03 0B B8 00 01 " + ReadAddressFrame.right(2).toHex(' ').toUpper() +
                               " \r\n" + rule + "\r\n",
                           "NO RESPONSE, retransmitting (1)...\r\n",
                           " TX(8) " + ReadAddressFrame.toHex(' ').toUpper() + " \r\n" + rule + "\r\n",
                           " RX(7) " + ls().AnswerBytes.toHex(' ').toUpper() + " \r\n" + QString(30, '.') +
                               "\r\n"}));

    // Attempts 0 means one; without the CRC flag the frame goes out as given.
    sim.clearFrames();
    sim.injectFault({FaultKind::Silence});
    SendModbusFrame(ctx, 2, 3, {0x0B, 0xB8, 0, 1, 0x12, 0x34},
                    {.attempts = 0, .answerLength = 7, .timeoutTicks = 1, .crc = false});
    EXPECT_TRUE(ls().LinkFailed);
    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>{Bytes({2, 3, 0x0B, 0xB8, 0, 1, 0x12, 0x34})});
}

TEST_F(ModbusTest, SetModbusAddressBroadcastsWaitsItsWholeTimeOutAndReconnects) {
    ls().ConnectInProgress = true; // keeps the reconnect that follows out of this test
    timings().ModbusTickMs = 20;
    timings().AnswerComing = nullptr;
    timeLogEntries();
    SetModbusAddress(ctx, 9);
    // Sent, its whole time-out of 8 ticks waited, then two delay-timer ticks.
    ASSERT_EQ(logged.size(), 2u) << log().join("|").toStdString();
    EXPECT_GE(msBetween(0, 1), 8 * 20);
    EXPECT_EQ(ctx.get<WaitTimings>().TicksCounted, 2);
    EXPECT_EQ(sim.frameBytes().at(0), WithCrc(Bytes({0, 6, 0x0B, 0xB8, 9, 9 ^ 0xFF})));
    EXPECT_EQ(sim.inspect([](sim::SimModel& m) { return m.modbus.address; }), 9);
    EXPECT_TRUE(ls().DirectModule);
}

TEST_F(ModbusTest, SwitchToNativeProtocolLeavesTheSettingsTextAlone) {
    ls().ComPortSettings = "115200,N,8,1";
    SwitchSensorToNativeProtocol(ctx);
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>{WithCrc(Bytes({2, 6, 0x0B, 0xC4, 0x55, 0xAA}))});
    EXPECT_FALSE(sim.inspect([](sim::SimModel& m) { return m.modbus.modbusMode; }));
    EXPECT_EQ(ls().ComPortSettings, "115200,N,8,1");
    EXPECT_EQ(Ports(ctx).MSComm1.port().baudRate(), 9600);
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

TEST_F(ModbusTest, GuardValuesComeFromTheIniFile) {
    ls().ConnectInProgress = true; // keeps the reconnect after the address change out of this test
    QTemporaryDir dir;
    CoreState& core = ctx.get<CoreState>();
    core.DataFolder = dir.path();
    core.IniFileName = "tervo.ini";
    QFile ini(dir.filePath("tervo.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Modbus]\r\nAddressCheckMask=15\r\nNativeSwitchValue=4660\r\n");
    ini.close();
    sim.configure([](sim::SimModel& m) {
        m.modbus.checkMask = 15;
        m.modbus.nativeSwitchValue = 0x1234;
    });

    SetModbusAddress(ctx, 9);
    EXPECT_EQ(sim.frameBytes().at(0), WithCrc(Bytes({0, 6, 0x0B, 0xB8, 9, 9 ^ 15})));
    ls().ModbusAddress = 9;
    SwitchSensorToNativeProtocol(ctx);
    EXPECT_EQ(sim.frameBytes().back(), WithCrc(Bytes({9, 6, 0x0B, 0xC4, 0x12, 0x34})));
    EXPECT_FALSE(sim.inspect([](sim::SimModel& m) { return m.modbus.modbusMode; }));
    EXPECT_EQ(GetModbusChoices(ctx).ModbusSwitchValue, protocol::DefaultModbusSwitchValue);
}

TEST_F(ModbusTest, EnterModbusModeReducesTheMainWindow) {
    FakeMainWindow mainWindow(ctx);
    QStringList asked; // what reached the main window, in order
    mainWindow.onModbusHide = [&] { asked << "hide"; };
    QObject::connect(&ctx.notifier(), &AppNotifier::UpdateMainMenus, [&] { asked << "menus"; });
    QObject::connect(&ctx.notifier(), &AppNotifier::UpdateStatusBar, [&] { asked << "status"; });
    ls().UnitTable[0][0][0] = 224;

    EnterModbusMode(ctx);
    EXPECT_TRUE(ls().ModbusDevicePresent);
    EXPECT_EQ(ls().UnitTable[0][0][0], 255);
    EXPECT_EQ(ctx.windows().requested(), QStringList{"frmSettings"});
    EXPECT_EQ(asked, (QStringList{"status", "hide", "menus", "status"}));

    // With the settings window open, or no sensor answering, it is not shown again.
    ctx.windows().clearRequested();
    ls().SettingsWindowOpen = true;
    EnterModbusMode(ctx);
    ls().SettingsWindowOpen = false;
    sim.configure([](sim::SimModel& m) { m.modbus.present = false; });
    EnterModbusMode(ctx);
    EXPECT_FALSE(ls().ModbusDevicePresent);
    EXPECT_TRUE(ctx.windows().requested().isEmpty());
}

// ---- libmodbus as the sensor ----

// A libmodbus RTU server (slave 2, holding registers 3000 to 3019) on the master side of a
// pseudo-terminal whose slave side the program opens.
class LibmodbusSensor {
public:
    LibmodbusSensor() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        // The program reaches the line by a name in the test's own folder, as a simulated unit's line:
        // the test world opens no device of the machine by its own path.
        path_ = QDir::temp().filePath(QStringLiteral("tervo-libmodbus-%1").arg(master_));
        QFile::remove(path_);
        if (::symlink(::ptsname(master_), QFile::encodeName(path_).constData()) != 0)
            return;
        // libmodbus opens a serial device by name; it is handed the master side afterwards.
        helper_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(helper_);
        ::unlockpt(helper_);
        mb_ = modbus_new_rtu(::ptsname(helper_), 9600, 'E', 8, 1);
        modbus_set_slave(mb_, 2);
        if (modbus_connect(mb_) != 0)
            return;
        ::close(modbus_get_socket(mb_));
        modbus_set_socket(mb_, master_);
        modbus_set_indication_timeout(mb_, 0, 50000);
        map_ = modbus_mapping_new_start_address(0, 0, 0, 0, 3000, 20, 0, 0);
        map_->tab_registers[0] = (2 << 8) | protocol::AddressCheckByte(2);
        thread_ = std::thread([this] {
            uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
            while (!stop_) {
                const int n = modbus_receive(mb_, query);
                if (n > 0)
                    modbus_reply(mb_, query, n, map_);
            }
        });
    }
    ~LibmodbusSensor() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (map_)
            modbus_mapping_free(map_);
        modbus_close(mb_); // closes the master side
        modbus_free(mb_);
        ::close(helper_);
    }
    bool ready() const { return map_ != nullptr; }
    QString path() const { return path_; }
    uint16_t reg(int i) const { return map_->tab_registers[i]; }

private:
    int master_ = -1;
    int helper_ = -1;
    QString path_;
    modbus_t* mb_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(ModbusTest, LibmodbusAnswersAReadAWriteAndAnException) {
    LibmodbusSensor sensor;
    ASSERT_TRUE(sensor.ready());
    ls().ComPortName = sensor.path();
    timings().AnswerComing = nullptr; // the simulator is not on this line

    EXPECT_EQ(ReadModbusAddress(ctx), 2);
    EXPECT_EQ(ls().AnswerBytes, WithCrc(Bytes({2, 3, 2, 2, protocol::AddressCheckByte(2)})));

    SendModbusFrame(ctx, 2, 6, {0x0B, 0xBD, 0x12, 0x34}, {.timeoutTicks = 8});
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().AnswerBytes, WithCrc(Bytes({2, 6, 0x0B, 0xBD, 0x12, 0x34})));
    EXPECT_EQ(sensor.reg(5), 0x1234);

    // Register 5000 is not there: the exception answer (function 0x83) fails the exchange.
    SendModbusFrame(ctx, 2, 3, {0x13, 0x88, 0, 1}, {.answerLength = 5, .timeoutTicks = 8});
    EXPECT_TRUE(ls().LinkFailed);
    EXPECT_EQ(ls().AnswerBytes, WithCrc(Bytes({2, 0x83, 2})));
}

} // namespace
