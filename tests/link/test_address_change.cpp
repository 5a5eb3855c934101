// The address-change dialogs opened from the settings window: a unit moved to another RS485 device
// number, and a MODBUS sensor given another MODBUS address, each found again at its new address.
#include "SettingsFixture.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Modbus.h"
#include "link/diaChangeAddress.h"
#include "link/diaChangeAddressM.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

using namespace tervo;
using namespace tervo::test;

namespace {

using AddressChangeTest = NetworkSettingsTest;

TEST_F(AddressChangeTest, UnitMovesOnlyToAFreeDeviceAndIsFoundThere) {
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Combo1->count(), 15);
    EXPECT_EQ(w->Combo1->currentIndex(), 0);
    EXPECT_FALSE(w->Combo1->itemText(0).contains("---"));
    EXPECT_EQ(w->Combo1->itemText(3), "4. ---");

    // The device of a unit is refused; the dialog stays open until closed.
    bool stayedOpen = false;
    dialogHandler = [&](QWidget* dialog) {
        auto* d = qobject_cast<diaChangeAddress*>(dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "<frm_ChangeAddress_001>");
        EXPECT_EQ(d->Combo1->currentIndex(), 0);
        d->Combo1->setCurrentIndex(0);
        d->Command1->click();
        stayedOpen = d->isVisible();
        EXPECT_EQ(d->Combo1->currentIndex(), 0);
        d->Command2->click();
    };
    w->Command3->click();

    EXPECT_TRUE(stayedOpen);
    const ShownMessage* refused = shown(QStringLiteral("TxtMsg_154"));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->titleKey, "frm_ChangeAddress_001");
    EXPECT_FALSE(ls().AddressChanged);
    EXPECT_EQ(findFrame({16}), -1);
    EXPECT_FALSE(ls().SkipScan);

    // A free device: the new address byte is written, read back, stored; the unit is found there.
    flushDeletes();
    ctx.ui().clearShown();
    dialogHandler = [&](QWidget* dialog) {
        auto* d = qobject_cast<diaChangeAddress*>(dialog);
        ASSERT_NE(d, nullptr);
        d->Combo1->setCurrentIndex(3);
        d->Command1->click();
    };
    w->Command3->click();

    const int write = findFrame({16, 16, 5, 0, 3, 64, 0, 0});
    ASSERT_GE(write, 0);
    const int readBack = findFrame({17, 16, 5, 0, 0}, write);
    ASSERT_GT(readBack, write);
    EXPECT_GT(findFrame({0, 16, 0}, readBack), readBack);
    EXPECT_TRUE(ls().AddressChanged);
    EXPECT_FALSE(ls().SkipScan);
    EXPECT_EQ(ls().DeviceNumber, 4);
    EXPECT_EQ(ls().UnitTable[4][0][0], 224);
    EXPECT_EQ(ls().UnitTable[1][0][0], 255);
    EXPECT_EQ(w->Combo1->itemText(0), "1. ---");
    EXPECT_FALSE(w->Combo1->itemText(3).contains("---"));
    EXPECT_EQ(w->Combo1->currentIndex(), 3);
    EXPECT_EQ(shownText(QStringLiteral("Cannot write! Exit!")), nullptr);

    UpdateFrameAddress(ctx);
    ReadCellData(ctx, AddressCell);
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().CurrentAddress, 64);
    EXPECT_EQ(ls().DataBuffer[4], 64);
}

TEST_F(AddressChangeTest, ByteNotTakenIsReportedAndNothingIsStored) {
    // The unit keeps byte 3 of its cell 5 as it was.
    units.with([](sim::SimModel& m, sim::SimUnitParts&) {
        m.setHandler(16,
                     [](sim::SimModel&, const QByteArray& f, const QString&) { return std::optional(f); });
    });
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);
    dialogHandler = [&](QWidget* dialog) {
        auto* d = qobject_cast<diaChangeAddress*>(dialog);
        ASSERT_NE(d, nullptr);
        d->Combo1->setCurrentIndex(6);
        d->Command1->click();
        EXPECT_FALSE(d->isVisible());
    };
    w->Command3->click();

    const ShownMessage* failed = shownText(QStringLiteral("Cannot write! Exit!"));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->title, "Change address");
    EXPECT_EQ(failed->icon, MsgIcon::Warning);
    EXPECT_FALSE(ls().AddressChanged);
    EXPECT_EQ(ls().DeviceNumber, 1);
    EXPECT_EQ(findFrame({0, 16}), -1);
    EXPECT_EQ(ls().UnitTable[1][0][0], 224);
}

// A MODBUS sensor at address 247 found at the service level; the main window's status bar puts the
// MODBUS address back to 247 whenever there is no link (the fixture's hook).
struct ModbusChangeCase {
    const char* name;
    uint8_t sensorCheckMask; // the check byte the sensor expects beside a new address
    bool taken;
};
void PrintTo(const ModbusChangeCase& c, std::ostream* os) {
    *os << c.name;
}

// A MODBUS sensor at address 247, found, at the service level; checkMask: the check bytes it takes.
class ModbusSensorSettings : public SettingsTest {
protected:
    void connectSensor(uint8_t checkMask) {
        core().ServiceMode = true;
        units.modbusSensor(247);
        sim.configure([checkMask](sim::SimModel& m) { m.modbus.checkMask = checkMask; });
        EnterModbusMode(ctx);
        ASSERT_TRUE(ls().ModbusDevicePresent);
        ctx.ui().clearShown();
        sim.clearFrames();
    }
};

class ModbusAddressChange : public ModbusSensorSettings,
                            public ::testing::WithParamInterface<ModbusChangeCase> {
protected:
    void SetUp() override {
        ModbusSensorSettings::SetUp();
        connectSensor(GetParam().sensorCheckMask);
    }
};

class ModbusAddressDialog : public ModbusSensorSettings {
protected:
    void SetUp() override {
        ModbusSensorSettings::SetUp();
        connectSensor(0xFF);
    }
};

// The dialog waits for the broadcast's time-out: closing it (its window or Escape) and the settings
// window meanwhile is refused, and the change ends as it would.
TEST_F(ModbusAddressDialog, ClosingWhileTheChangeWaitsIsRefused) {
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);
    QObject pollOwner;
    bool asked = false;
    dialogHandler = [&](QWidget* dialog) {
        auto* d = qobject_cast<diaChangeAddressM*>(dialog);
        ASSERT_NE(d, nullptr);
        d->cmbMODBUSAddress->setCurrentIndex(4);
        RunOnceWhen(
            &pollOwner, [this] { return ls().ExchangeBusy; },
            [&] {
                d->reject();
                d->close();
                w->close();
                asked = d->isVisible() && w->isVisible();
            });
        d->Command1->click();
    };
    w->cmdUstawAddr->click();

    EXPECT_TRUE(asked);
    EXPECT_EQ(shownKeys().count("Txt_BusyClose"), 3);
    EXPECT_TRUE(ls().AddressChanged);
    EXPECT_EQ(ls().SensorModbusAddress, 5);
    EXPECT_TRUE(w->isVisible());
}

TEST_P(ModbusAddressChange, SensorIsAskedAtItsNewAddress) {
    const ModbusChangeCase& c = GetParam();
    frmSettings* w = openSettings();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->optProtocol[1]->isChecked());
    ASSERT_TRUE(w->cmdUstawAddr->isVisibleTo(w));
    dialogHandler = [&](QWidget* dialog) {
        auto* d = qobject_cast<diaChangeAddressM*>(dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->cmbMODBUSAddress->count(), 247);
        EXPECT_EQ(d->cmbMODBUSAddress->currentIndex(), 246);
        d->cmbMODBUSAddress->setCurrentIndex(4);
        d->Command1->click();
    };
    w->cmdUstawAddr->click();

    // The new address with its check byte goes out as a broadcast, then the sensor is asked at 5.
    const int broadcast = findFrame({0, 6, 0x0B, 0xB8, 5, 0xFA});
    ASSERT_GE(broadcast, 0);
    EXPECT_GT(findFrame({5, 3, 0x0B, 0xB8, 0, 1}, broadcast), broadcast);
    EXPECT_EQ(sim.inspect([](sim::SimModel& m) { return m.modbus.address; }), c.taken ? 5 : 247);
    EXPECT_EQ(ls().AddressChanged, c.taken);
    EXPECT_FALSE(ls().SkipScan);
    if (c.taken) {
        EXPECT_EQ(ls().SensorModbusAddress, 5);
        EXPECT_TRUE(ls().ModbusDevicePresent);
        EXPECT_EQ(w->cmbMODBUSAddress->currentIndex(), 4);
        EXPECT_TRUE(ctx.ui().shown().isEmpty()) << shownKeys().join(", ").toStdString();
    } else {
        const ShownMessage* failed = shownText(QStringLiteral("Cannot write! Exit!"));
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->title, "Change address");
        EXPECT_EQ(failed->icon, MsgIcon::Warning);
    }
}

INSTANTIATE_TEST_SUITE_P(Sensors, ModbusAddressChange,
                         ::testing::Values(ModbusChangeCase{"Taken", 0xFF, true},
                                           ModbusChangeCase{"CheckByteRefused", 0x00, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
