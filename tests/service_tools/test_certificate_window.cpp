// The certification window against the simulated analyser: the image files of every unit with the
// factory backup record, the stop with a message at a failed step, the sensor records checked before
// their first write, and a device number that names no unit.
#include "ServiceToolsFixture.h"
#include "SimUnits.h"
#include "core/IniFiles.h"
#include "link/Commands.h"
#include "service_tools/frmCertificate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

// Every test starts from the same simulated pair of units and drives the real window through its
// public widgets and methods, then judges it by the messages shown, the frames the simulator
// received, its cells and the image files on disk. Frames and messages gather up from opening on,
// so a test clears them just before the step it measures.
class CertificateWindowTest : public InEachLocale<ServiceToolsTest> {
protected:
    // A central unit with an infrared module in slot 1 (serial 777), both with FlashEE pages p = p.
    void SetUp() override {
        ServiceToolsTest::SetUp();
        units.centralUnit(0);
        units.module(0, 1, 17, 2, 3, 5);
        sim.configure([](SimModel& m) {
            // Each page holds its own number, so a byte of an image tells which page it came from.
            // The added 0x100000 tells the units apart: page 1 is 1, 0, 0, 0 in the central unit
            // and 1, 0, 0x10, 0 in the module. Page 3 holds the serial number, so the central
            // unit's is left as it was.
            for (int p = 1; p < FlashPageCount; ++p) {
                if (p != 3)
                    m.setCell(0, 0, p, CellOf(static_cast<uint32_t>(p)));
                m.setCell(0, 1, p, CellOf(static_cast<uint32_t>(p) + 0x100000));
            }
            // Has to follow the loop, which also fills the module's page 3 and would overwrite the
            // serial.
            m.setCell(0, 1, 3, CellOf(777));
        });
        // Comes after the cells are filled, because linkUnit reads the unit's serial from the
        // simulator.
        linkUnit(0, 224);
        // The link's table has to agree with the simulated module: type 17 and 5 here, version 2.3
        // below. The 2 turns up again as the major version in the backup record.
        ls().UnitTable[0][1][0] = 17;
        ls().UnitTable[0][1][1] = 5;
        ls().UnitVersionText[0][0] = QStringLiteral("16.2.1");
        ls().UnitVersionNumbers[0][1] = {2, 3, 0};
        // The image files land in this folder, where imageFiles looks for them.
        SaveIni(ctx, QStringLiteral("Certificate"), QStringLiteral("DirInit"), dataDir.path());
        ctx.get<CoreState>().FactoryMode = true;
    }
    void TearDown() override {
        // Deleted before the base tears down, as the window works on its context. When the window
        // is already gone the QPointer is null and the delete does nothing.
        delete window.data();
        ServiceToolsTest::TearDown();
    }
    // Call it once in a test: TearDown deletes just the window opened last.
    frmCertificate* open() {
        window = new frmCertificate(ctx);
        return window;
    }
    QStringList imageFiles() const {
        return QDir(dataDir.path()).entryList({QStringLiteral("FlashEE_*.bin")}, QDir::Files, QDir::Name);
    }
    // A file that can't be opened gives an empty array, so the size check that follows in the test
    // stops it before any byte is indexed.
    static QByteArray fileBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    UnitScenario units{sim};
    QPointer<frmCertificate> window;
};

TEST_P(CertificateWindowTest, WritesOneImageFilePerUnitWithTheRecordInTheCentralUnitsImage) {
    frmCertificate* w = open();
    EXPECT_EQ(w->lblSerialNo[0]->text(), QStringLiteral("12345678"));
    EXPECT_EQ(w->lblSerialNo[1]->text(), QStringLiteral("00000777"));
    EXPECT_EQ(w->lblFirmware[0]->text(), QStringLiteral("16.2.1"));
    EXPECT_EQ(w->lblSensor[2]->text(), QStringLiteral("---"));
    w->show();
    EXPECT_TRUE(w->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-certificate.png")));
    // With this box checked the image holds pages up to 512. Page 513 and those after it stay
    // 0xFF, apart from the record in the central unit's image.
    w->chk512->setChecked(true);
    ctx.ui().clearShown();
    w->CertifyUnits();
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().front().text,
              QStringLiteral("Zapis plikow FlashEE dla urzadzenia zostal zakonczony powodzeniem!"));

    const QStringList files = imageFiles();
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    const QString centralName = QFileInfo(CertificateFilePath(dataDir.path(), QStringLiteral("12345678"),
                                                              w->lblSensor[0]->text()))
                                    .fileName();
    ASSERT_TRUE(files.contains(centralName)) << centralName.toStdString();
    const QByteArray central = fileBytes(QDir(dataDir.path()).filePath(centralName));
    // 1024 cells of four bytes; page p starts at offset 4 * p, low byte first, so page 512 (0x200)
    // reads 0, 2, 0, 0.
    ASSERT_EQ(central.size(), 4096);
    EXPECT_EQ(central.left(4), QByteArray(4, '\xFF')) << "page 0 is not read";
    EXPECT_EQ(central.mid(4 * 512, 4), Bytes({0, 2, 0, 0}));
    // Offset 3071 is the last byte of cell 767 (4 * 767 + 3). It would be 0xFF without the record,
    // as it is in the module's image below.
    EXPECT_EQ(static_cast<uint8_t>(central.at(3071)), 1) << "the factory backup record";
    // Entries are 12 bytes apart, so slot 1's serial starts at 3223 + 12 - 1 = 3234. Serial 777 is
    // 0x0309, and its low byte 0x09 comes first; the major version follows four bytes later, at
    // 3238.
    EXPECT_EQ(static_cast<uint8_t>(central.at(3223 + 12 * 1 - 1)), 0x09) << "the infrared entry of slot 1: serial";
    EXPECT_EQ(static_cast<uint8_t>(central.at(3223 + 12 * 1 + 3)), 2) << "its major version";
    EXPECT_EQ(central.mid(4 * 513, 4), QByteArray(4, '\xFF'));

    // Exactly two files were found, so the module's is whichever one isn't the central unit's.
    const QString moduleName = files.at(files.at(0) == centralName ? 1 : 0);
    EXPECT_TRUE(moduleName.startsWith(QStringLiteral("FlashEE_00000777_")));
    EXPECT_FALSE(moduleName.contains(u' '));
    const QByteArray module = fileBytes(QDir(dataDir.path()).filePath(moduleName));
    ASSERT_EQ(module.size(), 4096);
    EXPECT_EQ(module.mid(4, 4), Bytes({1, 0, 0x10, 0}));
    EXPECT_EQ(module.mid(3071, 1), QByteArray(1, '\xFF')) << "no record in a module's image";
}

TEST_P(CertificateWindowTest, AFailedStepStopsWithAMessageAndWritesNoFile) {
    // Channel 2 of the central unit names code 70, which is no measured variable.
    sim.configure([](SimModel& m) { m.setCell(0, 0, 288, {70, 0, 0, 0}); });
    frmCertificate* w = open();
    ctx.ui().clearShown();
    w->CertifyUnits();
    ASSERT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtCert_005")});
    EXPECT_TRUE(ctx.ui().shown().front().text.endsWith(QStringLiteral(" 70")));
    EXPECT_TRUE(imageFiles().isEmpty());

    // Code 70 still stands in the central unit, yet the message is now txtCert_004: the module's
    // failed read stops the run before the code is looked at.
    sim.addStandingFault({.kind = FaultKind::Silence, .frames = -1, .command = CommandCode::ReadCell, .slot = 1, .after = 5});
    ctx.ui().clearShown();
    w->CertifyUnits();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtCert_004")});
    EXPECT_TRUE(imageFiles().isEmpty());
    // A stopped run must release the busy flag as well.
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(CertificateWindowTest, TheInfraredSensorRecordIsCheckedFirstThenWrittenByteByByte) {
    sim.configure([](SimModel& m) {
        for (int c = 802; c < 802 + SensorRecordCells; ++c)
            m.setCell(0, 0, c, {255, 255, 255, 255});
    });
    frmCertificate* w = open();
    ASSERT_EQ(w->cmbModule->count(), 2);
    w->cmbModule->setCurrentIndex(1);
    w->cmbModule_Click();
    EXPECT_EQ(w->SelectedSlot(), 1);
    // isVisibleTo is asked because the window is never shown here; isVisible would be false for
    // both labels.
    EXPECT_TRUE(w->lblSensChannel[0]->isVisibleTo(w));
    EXPECT_FALSE(w->lblSensChannel[1]->isVisibleTo(w));
    EXPECT_EQ(w->txtSensSerialNo[0]->text(), QStringLiteral("---")) << "an unwritten record";
    EXPECT_EQ(w->txtSensWarranty[0]->text(), QStringLiteral("---"));

    w->cmbSensType[0]->setCurrentIndex(2); // "CO-AF", code 1
    // 4294967296 is 2^32, one more than a 32-bit serial can hold.
    w->txtSensSerialNo[0]->setText(QStringLiteral("4294967296"));
    sim.clearFrames();
    ctx.ui().clearShown();
    w->SaveSensorDataToDevice();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtCert_002")});
    EXPECT_TRUE(framesOf(CommandCode::WriteByte).empty()) << "nothing is written before every box is valid";

    w->cmbSensType[0]->setCurrentIndex(2);
    w->txtSensSerialNo[0]->setText(QStringLiteral("16909060"));
    // The day is taken before the save and again after it, and either is accepted, so a run across
    // midnight still passes.
    const int today = TodayDayCount(QDate::currentDate());
    sim.clearFrames();
    w->SaveSensorDataToDevice();
    const auto writes = framesOf(CommandCode::WriteByte);
    // One byte for the type, two for the date and four for the serial. A frame carries the cell
    // number low byte first, then the byte's index and its value: 0x24, 3 is cell 0x324, or 804.
    ASSERT_EQ(writes.size(), 7U);
    EXPECT_EQ(writes[0], Bytes({16, 0, 0x24, 3, 1, 1, 0, 0})) << "cell 804 byte 1: the type";
    // 16909060 is 0x01020304, stored low byte first across two cells: 4 in byte 3 of cell 802,
    // then 3, 2 and 1 in bytes 0 to 2 of cell 803.
    EXPECT_EQ(writes[3], Bytes({16, 0, 0x22, 3, 3, 4, 0, 0})) << "cell 802 byte 3: the serial's low byte";
    EXPECT_EQ(writes[6], Bytes({16, 0, 0x23, 3, 2, 1, 0, 0}));
    const int written = static_cast<uint8_t>(writes[1][5]) | (static_cast<uint8_t>(writes[2][5]) << 8);
    EXPECT_TRUE(written == today || written == TodayDayCount(QDate::currentDate()));
    EXPECT_EQ(w->Channel(1, 0).serial, 16909060U) << "the window shows what the unit now holds";
    EXPECT_EQ(w->Channel(1, 0).sensorType, 1);
}

// A cell of the infrared module's record went unanswered at opening: the link refuses a byte of it,
// and the store after that. The save is refused before its first byte, so the record is never left
// half written; once the record is read again it is saved.
TEST_P(CertificateWindowTest, ASensorRecordWithAnUnreadCellIsRefusedBeforeItsFirstByte) {
    units.silentCell(0, 803);
    frmCertificate* w = open();
    // The cell answers again before the save, so the refusal rests on what was left unread at
    // opening and not on a fresh silence.
    units.with([](SimModel&, SimUnitParts& p) { p.devices[0].silentCells.clear(); });
    w->cmbModule->setCurrentIndex(1);
    w->cmbModule_Click();
    w->cmbSensType[0]->setCurrentIndex(2);
    w->txtSensSerialNo[0]->setText(QStringLiteral("16909060"));
    // Kept to prove that the refused save changed none of the record's three cells.
    const Cell held[] = {sim.cell(0, 0, 802), sim.cell(0, 0, 803), sim.cell(0, 0, 804)};
    sim.clearFrames();
    ctx.ui().clearShown();
    w->SaveSensorDataToDevice();
    EXPECT_TRUE(framesOf(CommandCode::WriteByte).empty());
    EXPECT_TRUE(framesOf(CommandCode::StoreSettings).empty());
    ASSERT_FALSE(ctx.ui().shown().isEmpty());
    EXPECT_EQ(ctx.ui().shown().front().textKey, QStringLiteral("TxtLink_NotRead"));
    EXPECT_TRUE(ctx.ui().shown().front().text.endsWith(QStringLiteral(" 803")));
    EXPECT_FALSE(ctx.ui().shownKeys().contains(QStringLiteral("txtCert_003")));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(sim.cell(0, 0, 802 + c), held[c]) << "cell " << 802 + c;
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);

    // The refresh after the refusal read the record whole: the save goes through.
    w->cmbModule->setCurrentIndex(1);
    w->cmbModule_Click();
    w->cmbSensType[0]->setCurrentIndex(2);
    w->txtSensSerialNo[0]->setText(QStringLiteral("16909060"));
    sim.clearFrames();
    ctx.ui().clearShown();
    w->SaveSensorDataToDevice();
    EXPECT_EQ(framesOf(CommandCode::WriteByte).size(), 7U);
    EXPECT_EQ(framesOf(CommandCode::StoreSettings).size(), 1U);
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(u',').toStdString();
    // After a restart the cell shows what the store command kept, not just what the byte writes
    // had changed.
    sim.powerCycle(0);
    EXPECT_EQ(sim.cell(0, 0, 802)[3], 4) << "the serial's low byte is kept";
}

// On a network the window reads the units of the device it was opened for, also after the main
// window turned to another device.
TEST_P(CertificateWindowTest, TheWindowStaysWithItsDeviceWhenTheMainWindowTurnsToAnother) {
    units.centralUnit(3);
    units.module(3, 1, 17, 2, 3, 5);
    units.centralUnit(5);
    sim.setCell(3, 1, SerialNumberCell, CellOf(777));
    // Device 5 gets a serial of its own, so a window that followed the main one would show
    // 55555555 instead of 12345678.
    sim.setCell(5, 0, SerialNumberCell, CellOf(55555555));
    linkUnit(3, 224);
    ls().UnitTable[3][1][0] = 17;
    ls().UnitTable[3][1][1] = 5;
    ls().UnitTable[5][0][0] = 224;
    frmCertificate* w = open();
    ASSERT_EQ(w->lblSerialNo[1]->text(), QStringLiteral("00000777"));

    // The main window turns to device 5.
    ls().DeviceNumber = 5;
    ls().CurrentAddress = 5 * 16;
    sim.clearFrames();
    ctx.ui().clearShown();
    w->RefreshCertificateUnits();
    EXPECT_EQ(w->lblSerialNo[0]->text(), QStringLiteral("12345678"));
    EXPECT_EQ(w->lblSerialNo[1]->text(), QStringLiteral("00000777"));
    EXPECT_EQ(w->cmbModule->count(), 2);
    EXPECT_TRUE(ctx.ui().shown().isEmpty()) << ctx.ui().shownKeys().join(u',').toStdString();
    // Without any frame the loop below would pass having checked nothing.
    ASSERT_FALSE(sim.frameBytes().empty());
    // The upper four bits of the address are the device: 3 * 16 = 48 shifts down to 3, while
    // device 5 would give 80 and so 5.
    for (const QByteArray& f : sim.frameBytes())
        EXPECT_EQ(static_cast<uint8_t>(f.at(1)) >> 4, 3)
            << "a frame to address " << int(static_cast<uint8_t>(f.at(1)));
}

TEST_P(CertificateWindowTest, ADeviceNumberOutsideTheNetworkIsRefusedAndClosingEndsTheFactoryLevel) {
    // Device 0 stands for a unit linked without a network, so together with network mode it names
    // no unit. The window still opens, but with an empty module list, and certifying sends no
    // frame.
    ls().NetworkMode = true;
    ls().DeviceNumber = 0;
    frmCertificate* w = open();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtCert_001")});
    EXPECT_EQ(w->cmbModule->count(), 0);
    sim.clearFrames();
    w->CertifyUnits();
    EXPECT_TRUE(sim.frameBytes().empty());

    // Closing the window saves this box to the ini file, where it is read back as "1".
    w->chkOver->setChecked(true);
    w->close();
    EXPECT_FALSE(ctx.get<CoreState>().FactoryMode);
    EXPECT_EQ(ReadIni(ctx, QStringLiteral("Certificate"), QStringLiteral("Over"), QString()), QStringLiteral("1"));
}

// Runs each test above once for every entry of TestLocales, with LocaleName naming the runs.
INSTANTIATE_TEST_SUITE_P(Locales, CertificateWindowTest, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
