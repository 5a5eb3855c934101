// The connection settings window: the language list and the reload of the captions, and the switch of
// a stand-alone sensor to MODBUS and back, against the simulated analyser.
#include "SettingsFixture.h"
#include "core/AppNotifier.h"
#include "core/IniFiles.h"
#include "core/TablesState.h"
#include "core/WindowKit.h"
#include "link/Connect.h"
#include "link/Modbus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using namespace tervo;
using namespace tervo::test;

namespace {

class LanguageListTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        const QString data = core().DataFolder;
        const QStringList defaults{"gb||English", "pl||Polski", "frmSet_017||COM communication",
                                   "Txt_Fuel_001||Fuel oil"};
        WriteLanguageFile(programFolder() + QStringLiteral("/slang_default.lng"), defaults);
        WriteLanguageFile(data + QStringLiteral("/slang_default.lng"), defaults);
        WriteLanguageFile(data + QStringLiteral("/slang_gb.lng"), {"frmSet_017||COM communication"});
        WriteLanguageFile(data + QStringLiteral("/slang_pl.lng"),
                          {"frmSet_017||Komunikacja COM", "Txt_Fuel_001||Olej opalowy"});
        WriteLanguageFile(data + QStringLiteral("/slang_de.lng"), {"frmSet_017||COM-Kommunikation"});
        // The default file is looked for in the current folder first.
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(programFolder());
        ctx.get<clsLang>().LanguageLoad(ctx);
        QObject::connect(&ctx.notifier(), &AppNotifier::LanguageChanged, [this] { ++mainWindowLocalised; });
    }

    void TearDown() override {
        SettingsTest::TearDown();
        QDir::setCurrent(oldCurrent);
    }

    // The user picks an item of the language list.
    static void pick(frmSettings* w, int index) {
        w->cboLang->setCurrentIndex(index);
        emit w->cboLang->activated(index);
    }

    static QStringList items(const QComboBox* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }

    int mainWindowLocalised = 0;
    QString oldCurrent;
};

TEST_F(LanguageListTest, ListsTheLanguageFilesAndReloadsTheCaptionsOfTheChosenOne) {
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);

    // Named by the dictionary where it has the code, else by the code alone; the default file is no
    // language of its own. Opening loads the current language once.
    EXPECT_EQ(items(w->cboLang), (QStringList{"de", "English (GB)", "Polski (PL)"}));
    EXPECT_EQ(w->cboLang->currentIndex(), 1);
    EXPECT_EQ(ls().LanguageListIndex, 1);
    EXPECT_EQ(mainWindowLocalised, 1);
    EXPECT_EQ(w->Option1[0]->text(), "COM communication");

    pick(w, 2);

    clsLang& lang = ctx.get<clsLang>();
    EXPECT_EQ(lang.strMarker, "pl");
    EXPECT_EQ(lang.strMarker_Prev, "gb");
    EXPECT_EQ(w->Option1[0]->text(), "Komunikacja COM");
    EXPECT_EQ(ctx.get<TablesState>().FuelTable.at(0).Name, "Olej opalowy");
    EXPECT_EQ(mainWindowLocalised, 2);
    EXPECT_EQ(w->cboLang->currentIndex(), 2);
    EXPECT_EQ(ls().LanguageListIndex, 2);
    EXPECT_TRUE(w->isEnabled());

    // A language whose file went away meanwhile: the current one stays and is loaded again.
    ASSERT_TRUE(QFile::remove(core().DataFolder + QStringLiteral("/slang_de.lng")));
    pick(w, 0);

    EXPECT_EQ(lang.strMarker, "pl");
    EXPECT_EQ(w->Option1[0]->text(), "Komunikacja COM");
    EXPECT_EQ(items(w->cboLang), (QStringList{"English (GB)", "Polski (PL)"}));
    EXPECT_EQ(w->cboLang->currentIndex(), 1);
    EXPECT_EQ(mainWindowLocalised, 3);
    EXPECT_TRUE(ctx.ui().shown().isEmpty()) << shownKeys().join(", ").toStdString();
}

TEST_F(LanguageListTest, AnItemWithoutANameSelectsTheFileOfItsCode) {
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);
    pick(w, 0);
    EXPECT_EQ(ctx.get<clsLang>().strMarker, "de");
    EXPECT_EQ(w->Option1[0]->text(), "COM-Kommunikation");
    EXPECT_EQ(w->cboLang->currentText(), "de");
}

// A central unit connected directly.
class SerialPortChoiceTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        units.centralUnit(0);
    }
};

TEST_F(SerialPortChoiceTest, OkConnectsOnThePortGivenAndNoPortClosesTheWindow) {
    const QString pty = ls().ComPortName;
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cboCOMM->currentText(), pty);
    EXPECT_TRUE(ls().SettingsWindowOpen);
    EXPECT_EQ(ctx.get<CoreState>().CallerForm, w);

    // A port that is not there: the error box, no connection, the window stays open.
    const QString missing = QStringLiteral("/dev/tervo-no-such-port");
    w->cboCOMM->setEditText(missing);
    w->Command1->click();
    const ShownMessage* error = shown(QStringLiteral("TxtMsg_PortError"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->title, QStringLiteral("Port ") + missing);
    EXPECT_EQ(error->icon, MsgIcon::Critical);
    EXPECT_TRUE(error->text.startsWith(QLatin1String("Communication error: ")));
    EXPECT_TRUE(sim.frameBytes().empty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isEnabled());

    // The simulated line: a full scan finds the unit.
    ctx.ui().clearShown();
    w->chkFirst->click();
    EXPECT_TRUE(ls().BreakFirst);
    w->cboCOMM->setEditText(pty);
    w->Command1->click();
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().UnitTable[0][0][0], 224);
    EXPECT_EQ(ls().ComPortName, pty);
    EXPECT_FALSE(ls().SkipScan);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isEnabled());

    // No port at all: the window closes and keeps the choice of the scan's end in the INI file.
    const QPointer<frmSettings> guard(w);
    w->cboCOMM->setEditText(QString());
    w->Command1->click();
    flushDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(ls().SettingsWindowOpen);
    EXPECT_EQ(ReadIni(ctx, QStringLiteral("Settings"), QStringLiteral("BreakFirst"), QStringLiteral("?")),
              "True");
}

// On a first start no port is chosen: the connection ends and the settings window opens, and what it
// connects to then is found (its buttons are not blocked by the connection that opened it).
TEST_F(SerialPortChoiceTest, OnAFirstStartTheWindowThatOpensConnects) {
    const QString pty = ls().ComPortName;
    ls().ComPortName.clear();
    int opened = 0;
    ctx.ui().setModalHandler([&](QWidget* w) {
        auto* settings = qobject_cast<frmSettings*>(w);
        if (!settings)
            return;
        ++opened;
        EXPECT_FALSE(ls().ConnectInProgress);
        settings->cboCOMM->setEditText(pty);
        settings->Command4->click(); // the upper "Detect", beside the port box
        settings->close();
    });

    NawiazKontakt(ctx);

    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().UnitTable[0][0][0], 224);
    EXPECT_EQ(ls().ComPortName, pty);
}

// After a LAN connection, choosing the serial port and connecting makes the port the link: every
// frame goes over the serial line, none over TCP.
TEST_F(SerialPortChoiceTest, ChoosingThePortAfterALanConnectionLeavesTcp) {
    const QString pty = ls().ComPortName;
    useTcp();
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);
    w->Option1_Click(0);
    w->cboCOMM->setEditText(pty);
    sim.clearFrames();

    w->Command1->click();

    EXPECT_FALSE(ls().TcpMode);
    EXPECT_FALSE(ls().LinkFailed);
    const auto frames = sim.frames();
    ASSERT_FALSE(frames.empty());
    for (const sim::RecordedFrame& f : frames)
        EXPECT_EQ(f.channel, sim::Channel::Serial) << f.bytes.toHex().toStdString();
}

// Whatever the window shows, its texts fit: at the user level (protocol part out of sight) and the
// service level, for both link kinds (the COM and LAN frames share a place, one shown at a time) and
// both protocol parts; the port box shows a by-id path whole.
TEST_F(SettingsTest, FitsItsTextsAtBothLevelsForBothLinkKinds) {
    const QString path = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    for (const auto& [key, text] : {std::pair{"frmSet_017", "COM communication"},
                                    {"frmSet_018", "LAN communication"},
                                    {"frmSet_019", "Stop the network scan at the first unit found"},
                                    {"frmSet_011", "Change address"},
                                    {"frmSet_008", "RS485 Network"},
                                    {"frmSet_014", "searching..."}})
        ctx.dict().insert(QString::fromLatin1(key), QString::fromLatin1(text));
    ls().ComPortName = path;
    ls().UnitTable[ls().DeviceNumber][0][0] = 41; // a stand-alone sensor: the protocol options show
    for (const bool service : {false, true}) {
        SCOPED_TRACE(service ? "service level" : "user level");
        core().ServiceMode = service;
        frmSettings* w = openSettings();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->ProtocolPart->isVisibleTo(w), service);
        if (!service) {
            EXPECT_LE(w->PicOptions[1]->height(), w->ProtocolPart->y())
                << "the page ends above the protocol part";
        }
        EXPECT_EQ(w->cboCOMM->currentText(), path);
        // The caption a network scan shows while it runs fits too.
        ls().NetworkMode = true;
        w->ShowNetworkScan(true);
        for (const LayoutFault& f : CheckLayout(w))
            ADD_FAILURE() << "while scanning: " << f.control.toStdString() << ": " << f.what.toStdString();
        w->ShowNetworkScan(false);
        ls().NetworkMode = false;
        const QLineEdit* edit = w->cboCOMM->lineEdit();
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(path), edit->contentsRect().width() - 4);
        for (const int kind : {1, 0}) {
            w->Option1[kind]->click();
            EXPECT_EQ(w->Frame2->isVisibleTo(w), kind == 1);
            EXPECT_EQ(w->Frame8->isVisibleTo(w), kind == 0);
            EXPECT_EQ(w->Frame2->geometry(), w->Frame8->geometry());
            for (const int protocol : {1, 0}) {
                w->optProtocol[protocol]->click();
                EXPECT_NE(w->Frame4->isHidden(), w->Frame5->isHidden());
                for (const LayoutFault& f : CheckLayout(w))
                    ADD_FAILURE() << "link kind " << kind << ", protocol " << protocol << ": "
                                  << f.control.toStdString() << ": " << f.what.toStdString();
            }
        }
        ctx.windows().closeAll();
    }
}

TEST_F(NetworkSettingsTest, UntickingTheNetworkScansNothingTickingItAgainScans) {
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->chkSiec->isChecked());

    w->chkSiec->click();
    EXPECT_FALSE(ls().NetworkMode);
    EXPECT_TRUE(sim.frameBytes().empty());

    // While the scan runs the window is disabled and its box says so.
    ctx.dict().insert("frmSet_008", "RS485 Network");
    ctx.dict().insert("frmSet_014", "scanning");
    QStringList duringScan;
    QObject::connect(&ctx.notifier(), &AppNotifier::NetworkScanRunning, [&](bool running) {
        if (running)
            duringScan << w->chkSiec->text() << (w->isEnabled() ? "enabled" : "disabled");
    });
    ls().UnitTable[1][0][0] = 255;
    w->chkSiec->click();
    EXPECT_EQ(duringScan, (QStringList{"RS485 Network - scanning", "disabled"}));
    EXPECT_EQ(w->chkSiec->text(), "RS485 Network");
    EXPECT_TRUE(ls().NetworkMode);
    EXPECT_GE(findFrame({25, 16}), 0);
    EXPECT_EQ(ls().UnitTable[1][0][0], 224);
    EXPECT_FALSE(w->Combo1->itemText(0).contains(QStringLiteral("---")));
    EXPECT_EQ(w->Combo1->currentIndex(), 0);
    EXPECT_TRUE(w->isEnabled());
}

// A stand-alone sensor (type 41) connected directly, at the service level.
class ProtocolSwitchTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        core().ServiceMode = true;
        units.standaloneUnit(0, 41, {2, 0x13, 0});
        sim::InstallAddressing(units);
        NawiazKontakt(ctx);
        ASSERT_FALSE(ls().LinkFailed);
        ASSERT_EQ(ls().UnitTable[0][0][0], 41);
        ctx.ui().clearShown();
        sim.clearFrames();
    }
};

TEST_F(ProtocolSwitchTest, SwitchesTheSensorToModbusAndBack) {
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);
    // The protocol choice is offered for the stand-alone sensor.
    EXPECT_TRUE(w->optProtocol[1]->isVisibleTo(w));
    EXPECT_TRUE(w->Command5->isVisibleTo(w));
    EXPECT_TRUE(w->optProtocol[0]->isChecked());

    w->optProtocol[1]->click();
    EXPECT_TRUE(w->Frame5->isVisibleTo(w));
    EXPECT_FALSE(w->Frame4->isVisibleTo(w));
    EXPECT_TRUE(w->Command7->isVisibleTo(w));
    w->Command5->click();

    // The switch word goes to cell 32 in the own protocol; then the sensor is asked in MODBUS.
    const int switched = findFrame({18, 0, 32, 0, 0, 0x55, 0xAA, 0});
    ASSERT_GE(switched, 0);
    const auto frames = sim.frames();
    EXPECT_TRUE(frames[switched].settings.startsWith(QLatin1String("115200")));
    const int asked = findFrame({0, 3, 0x0B, 0xB8, 0, 1}, switched);
    ASSERT_GT(asked, switched);
    EXPECT_TRUE(frames[asked].settings.startsWith(QLatin1String("9600")));
    // Its own address byte is 0: the user is told to connect one sensor only.
    EXPECT_EQ(shownKeys(), QStringList{QStringLiteral("Upewnij się, że podłączono tylko jeden sensor!!!")});

    EXPECT_TRUE(ls().ModbusDevicePresent);
    EXPECT_EQ(ls().SensorModbusAddress, 247);
    EXPECT_TRUE(ls().DirectModule);
    EXPECT_TRUE(w->optProtocol[1]->isChecked());
    EXPECT_EQ(w->txtModbusAdres->text(), "247");
    EXPECT_EQ(w->cmbMODBUSAddress->currentIndex(), 246);
    EXPECT_TRUE(sim.inspect([](sim::SimModel& m) { return m.modbus.modbusMode && !m.unit(0, 0).present; }));

    sim.clearFrames();
    w->optProtocol[0]->click();
    EXPECT_FALSE(w->Frame5->isVisibleTo(w));
    EXPECT_TRUE(w->Frame4->isVisibleTo(w));
    w->Command5->click();

    // Back through the protocol register of the sensor's address, then found again by a scan.
    const uint16_t crc = sim::SimModel::Crc16(Bytes({247, 6, 0x0B, 0xC4, 0x55, 0xAA}));
    const int back = findFrame({247, 6, 0x0B, 0xC4, 0x55, 0xAA, crc & 0xFF, crc >> 8});
    ASSERT_GE(back, 0);
    EXPECT_GT(findFrame({9, 0}, back), back);
    EXPECT_FALSE(ls().ModbusDevicePresent);
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().UnitTable[0][0][0], 41);
    EXPECT_EQ(ls().ComPortSettings, "115200,N,8,1");
    EXPECT_TRUE(sim.inspect([](sim::SimModel& m) { return !m.modbus.modbusMode && m.unit(0, 0).present; }));
    EXPECT_EQ(w->lblMODBUSAddress->text(), "---");
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->Command5->isEnabled());
}

TEST_F(ProtocolSwitchTest, ModbusAddressThatIsNoNumberStopsTheSwitchBack) {
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);
    w->txtModbusAdres->setText(QStringLiteral("abc"));
    w->Command5->click();
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().first().text, "Podaj adres Modbus sensora");

    // A number above 247 ends the action without a word.
    w->txtModbusAdres->setText(QStringLiteral("300"));
    w->Command5->click();
    EXPECT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_TRUE(sim.frameBytes().empty());
    EXPECT_TRUE(w->Command5->isEnabled());
}

} // namespace

// On a first start with the network on, no unit has been asked yet: the device list shows "---"
// everywhere and opening the window shows no box. The check belongs to the user's own choice.
TEST_F(SettingsTest, AnEmptyDeviceListWarnsOnlyWhenTheUserChoosesAnEmptyDevice) {
    ls().NetworkMode = true;
    ls().DeviceNumber = 3;
    for (auto& device : ls().UnitTable)
        device[0][0] = 255;
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Combo1->currentIndex(), 2);
    EXPECT_EQ(shown(QStringLiteral("TxtMsg_019")), nullptr);
    EXPECT_EQ(ls().DeviceNumber, 3);

    w->Combo1->setCurrentIndex(4);
    emit w->Combo1->activated(4);
    EXPECT_NE(shown(QStringLiteral("TxtMsg_019")), nullptr);
    EXPECT_EQ(w->Combo1->currentIndex(), 0);
}
