// The network scan window: the scans of both protocols and the switches between them.
#include "LinkToolFixture.h"
#include "core/RegistryStore.h"
#include "core/WindowKit.h"
#include "link/NetworkScan.h"
#include "link/frmProtocols.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace tervo;
using namespace tervo::test;

namespace {

class NetworkScanTest : public LinkToolTest {
protected:
    frmProtocols* open() { return load<frmProtocols>("frmProtocols"); }

    // The addresses of the MODBUS reads of register 3000 the line received.
    QList<int> modbusReads() {
        QList<int> out;
        for (const QByteArray& f : sim.frameBytes())
            if (f.size() == 8 && f.at(1) == 3 && f.mid(2, 4) == Bytes({0x0B, 0xB8, 0, 1}))
                out << static_cast<uint8_t>(f.at(0));
        return out;
    }

    // Calls act at the first event handled once the line has received n MODBUS reads (a scan
    // handles the events while it waits for each answer); readsThen tells how many it had by then.
    void whenReads(int n, std::function<void()> act) {
        QObject::connect(&poll, &QTimer::timeout, [this, n, act] {
            if (modbusReads().size() < n)
                return;
            poll.stop();
            readsThen = modbusReads().size();
            act();
        });
        poll.start(0);
    }
    QTimer poll;
    qsizetype readsThen = -1;

    QStringList boxNames(frmProtocols* w) {
        QStringList names;
        for (QCheckBox* box : w->findChildren<QCheckBox*>())
            if (box->objectName().startsWith(QLatin1String("chkSave_")))
                names << box->objectName();
        names.sort();
        return names;
    }
};

TEST_F(NetworkScanTest, OwnProtocolScanFindsTheDevicesWithTheirModbusAddresses) {
    standalone(3, 5);
    standalone(7, 9);
    standalone(11, 12);
    units.silentCell(11, 5); // answers the identification, but not the cell read
    frmProtocols* w = open();

    w->Command2->click();

    for (int i = 1; i <= 15; ++i) {
        SCOPED_TRACE(i);
        const QString caption = i == 3 ? "3 (5)" : i == 7 ? "7 (9)" : QString::number(i);
        EXPECT_EQ(w->Check1[i]->text(), caption);
        EXPECT_EQ(w->Check1[i]->isEnabled(), i == 3 || i == 7 || i == 11);
    }
    EXPECT_EQ(framesStartingWith({25, 0x30}).size(), 1u);
    EXPECT_EQ(framesStartingWith({17, 0x30, 5, 0, 0}).size(), 1u);
    // Silent devices are asked twice; no cell read follows.
    EXPECT_EQ(framesStartingWith({25, 0x10}).size(), 2u);
    EXPECT_TRUE(framesStartingWith({17, 0x10}).empty());
    EXPECT_EQ(sim.lineSettings(), "115200,N,8,1");
    EXPECT_TRUE(w->Label3->text().isEmpty());
    EXPECT_TRUE(w->Command1->isEnabled() && w->Command2->isEnabled() && w->Command3->isEnabled());
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

TEST_F(NetworkScanTest, ModbusScanFindsTheSensorAndKeepsTheRange) {
    units.modbusSensor(6);
    SaveSetting("ModbusAddrScan", "AddrStart", "1");
    SaveSetting("ModbusAddrScan", "AddrStop", "10");
    frmProtocols* w = open();
    ASSERT_EQ(w->Text1[0]->text(), "1");
    ASSERT_EQ(w->Text1[1]->text(), "10");

    w->Command4->click();

    EXPECT_EQ(modbusReads(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(ls().ComPortSettings, "9600,E,8,1");
    ASSERT_EQ(boxNames(w), QStringList{"chkSave_6"});
    QCheckBox* box = w->ModbusBoxes[6];
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "6");
    // The first box: in the MODBUS frame, first column, below the frame's controls and above its
    // button; the window's layout stays whole.
    EXPECT_EQ(box->parentWidget(), w->Frame2);
    EXPECT_EQ(box->x(), w->Label2->x());
    EXPECT_GT(box->y(), w->Label2->geometry().bottom());
    EXPECT_LT(box->geometry().bottom(), w->Command3->y());
    for (const LayoutFault& f : CheckLayout(w))
        ADD_FAILURE() << f.control.toStdString() << ": " << f.what.toStdString();
    EXPECT_EQ(w->Command4->text(), "Scan");
    EXPECT_FALSE(w->Scanning);
    EXPECT_TRUE(w->Command1->isEnabled() && w->Command2->isEnabled() && w->Command3->isEnabled());

    // A new range is kept for the next opening; a second scan starts with fresh boxes.
    w->Text1[0]->setText("5");
    w->Text1[1]->setText("7");
    w->Command4->click();
    EXPECT_EQ(boxNames(w), QStringList{"chkSave_6"});
    w->close();
    EXPECT_EQ(GetSetting("ModbusAddrScan", "AddrStart", ""), "5");
    EXPECT_EQ(GetSetting("ModbusAddrScan", "AddrStop", ""), "7");
}

TEST_F(NetworkScanTest, SecondClickStopsTheModbusScan) {
    frmProtocols* w = open();
    w->Text1[0]->setText("1");
    w->Text1[1]->setText("247");
    whenReads(3, [w] {
        EXPECT_TRUE(w->Scanning);
        EXPECT_TRUE(w->Command4->text().startsWith("# "));
        EXPECT_FALSE(w->Command2->isEnabled());
        w->Command4->click();
    });

    w->Command4->click();

    // The address asked when the click came was the last.
    EXPECT_GE(readsThen, 3);
    EXPECT_EQ(modbusReads().size(), readsThen);
    EXPECT_EQ(w->Command4->text(), "Scan");
    EXPECT_FALSE(w->Scanning);
    EXPECT_TRUE(w->Command2->isEnabled());
}

TEST_F(NetworkScanTest, ClosingDuringAScanEndsTheScanFirst) {
    QPointer<frmProtocols> w = open();
    w->Text1[0]->setText("1");
    w->Text1[1]->setText("247");
    w->show();
    whenReads(3, [w] { w->close(); });

    w->Command4->click();

    // The scan stopped at its next address and the window is still there for the click's end.
    ASSERT_FALSE(w.isNull());
    EXPECT_GE(readsThen, 3);
    EXPECT_EQ(modbusReads().size(), readsThen);
    EXPECT_FALSE(w->Scanning);
    // Then it closes.
    for (int i = 0; i < 10 && !w.isNull(); ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(w.isNull());
}

TEST_F(NetworkScanTest, ReversedRangeIsScannedUpwardsAndTheBoxesExchanged) {
    frmProtocols* w = open();
    w->Text1[0]->setText("5");
    w->Text1[1]->setText("3");

    w->Command4->click();

    EXPECT_EQ(modbusReads(), (QList<int>{3, 4, 5}));
    EXPECT_EQ(w->Text1[0]->text(), "3");
    EXPECT_EQ(w->Text1[1]->text(), "5");
}

TEST_F(NetworkScanTest, AddressZeroIsScannedOnlyWhenConfirmed) {
    frmProtocols* w = open();
    w->Text1[0]->setText("0");
    w->Text1[1]->setText("2");
    ctx.ui().queueAnswer(MsgResult::Cancel);

    w->Command4->click();

    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown()[0].text, "Uwaga na adres 0. Na pewno");
    EXPECT_EQ(ctx.ui().shown()[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(ctx.ui().shown()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(w->Text1[0]->text(), "1");
    EXPECT_EQ(modbusReads(), (QList<int>{1, 2}));

    // Confirmed: both bounds become 0, and only the address 0 is asked.
    sim.clearFrames();
    ctx.ui().queueAnswer(MsgResult::Ok);
    w->Text1[1]->setText("0");
    w->Command4->click();
    EXPECT_EQ(w->Text1[0]->text(), "0");
    EXPECT_EQ(modbusReads(), (QList<int>{0}));
}

// Cancel to the address-0 question refuses the address 0 whichever box holds it: each bound that was 0
// becomes 1 before the scan puts the range in order, so no frame reaches every sensor at once.
TEST_F(NetworkScanTest, CancelToAddressZeroLeavesNoBoundAtZero) {
    const struct {
        const char* lower;
        const char* upper;
        QList<int> reads;
    } cases[] = {
        {"0", "2", {1, 2}},
        {"2", "0", {1, 2}},
        {"5", "0", {1, 2, 3, 4, 5}},
        {"0", "0", {1}},
    };
    frmProtocols* w = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper);
        sim.clearFrames();
        ctx.ui().clearShown();
        w->Text1[0]->setText(c.lower);
        w->Text1[1]->setText(c.upper);
        ctx.ui().queueAnswer(MsgResult::Cancel);
        w->Command4->click();
        EXPECT_EQ(ctx.ui().shown().size(), 1) << "asked once";
        EXPECT_EQ(modbusReads(), c.reads);
        EXPECT_NE(w->Text1[0]->text(), "0");
        EXPECT_NE(w->Text1[1]->text(), "0");
    }
}

TEST_F(NetworkScanTest, AddressBoxesHoldOnlyAddresses) {
    frmProtocols* w = open();
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"300", "247"}, {"x", "1"},   {"-4", "1"},   {"", "1"},
                 {"0", "0"},     {"17", "17"}, {"247", "247"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        w->Text1[1]->setText(c.typed);
        emit w->Text1[1]->editingFinished();
        EXPECT_EQ(w->Text1[1]->text(), c.kept);
    }
}

TEST(ScanBoxLayout, TwentyBoxesToAColumn) {
    const struct {
        int k;
        int column;
        int row;
    } cases[] = {
        {1, 0, 0},
        {19, 0, 18},
        // The 20th box opens the second column one row above the first row; the 21st takes the first row.
        {20, 1, -1},
        {21, 1, 0},
        {40, 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        const ScanBoxPlace place = ScanBoxPlaceOf(c.k);
        EXPECT_EQ(place.column, c.column);
        EXPECT_EQ(place.row, c.row);
    }
}

TEST_F(NetworkScanTest, TickedDevicesSwitchToModbusAndBack) {
    sim::InstallAddressing(units);
    standalone(3, 5);
    standalone(7, 9);
    frmProtocols* w = open();
    w->Command2->click();
    ASSERT_TRUE(w->Check1[3]->isEnabled());
    w->Check1[3]->setChecked(true);
    sim.clearFrames();

    w->Command1->click();

    const uint16_t modbusWord = protocol::DefaultModbusSwitchValue;
    EXPECT_EQ(framesStartingWith({18, 0x30}),
              std::vector<QByteArray>{Bytes({18, 0x30, 32, 0, 0, modbusWord & 0xFF, modbusWord >> 8, 0})});
    EXPECT_TRUE(framesStartingWith({18, 0x70}).empty());
    // The rescan no longer finds device 3 in the own protocol; device 7 stays.
    EXPECT_FALSE(w->Check1[3]->isEnabled());
    EXPECT_FALSE(w->Check1[3]->isChecked());
    EXPECT_TRUE(w->Check1[7]->isEnabled());

    w->Text1[0]->setText("1");
    w->Text1[1]->setText("6");
    w->Command4->click();
    ASSERT_EQ(boxNames(w), QStringList{"chkSave_5"});
    w->ModbusBoxes[5]->setChecked(true);
    sim.clearFrames();

    w->Command3->click();

    const uint16_t nativeWord = protocol::DefaultNativeSwitchValue;
    const auto writes = units.with([](sim::SimModel& m, sim::SimUnitParts&) { return m.modbus.writes; });
    EXPECT_EQ(writes,
              (std::vector<std::pair<uint16_t, uint16_t>>{{protocol::ModbusProtocolRegister, nativeWord}}));
    // The sensor speaks the own protocol again: its box is given up and the rescan finds device 3.
    EXPECT_FALSE(w->ModbusBoxes[5]->isEnabled());
    EXPECT_FALSE(w->ModbusBoxes[5]->isChecked());
    EXPECT_EQ(w->Check1[3]->text(), "3 (5)");
    EXPECT_TRUE(w->Check1[3]->isEnabled());
}

} // namespace
