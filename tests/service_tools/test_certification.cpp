// The certification's rules: unit kinds, day counts, the sensor records and their writes, serial
// texts, file names and the reads of every unit's image against the simulated analyser.
#include "LinkFixture.h"
#include "link/Commands.h"
#include "service_tools/Certification.h"

#include <map>

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

// Checks the certification rules in two stages: plain conversions and record layouts that need no
// link, then image reads over the simulated one. Sensor values become lists of single-byte writes,
// and decoding takes a function that returns a cell, so both directions can meet in a map of
// cells. The simulator tests share a fixture whose pages hold values derived from the page number,
// so a page stored under the wrong index or slot shows as a wrong value. The current slot is
// expected back at its earlier value whether a read succeeds or fails.
TEST(CertificationRules, UnitKindsByTypeCode) {
    // The codes sit at the edges of the ranges: 20 is still infrared and 21 is not, and 255 falls
    // outside the central unit codes although 254 is one.
    const std::pair<int, int> cases[] = {{16, KindInfrared},      {20, KindInfrared},    {21, KindOther},
                                         {32, KindElectrochemical}, {47, KindElectrochemical}, {112, KindMultiChannel},
                                         {127, KindMultiChannel}, {224, KindCentralUnit}, {254, KindCentralUnit},
                                         {27, KindCentralUnit},   {30, KindCentralUnit},  {255, KindOther}};
    for (const auto& [type, kind] : cases)
        EXPECT_EQ(UnitKind(type), kind) << type;
    const std::array<int, 4> kinds{KindCentralUnit, KindInfrared, KindElectrochemical, KindInfrared};
    // Without a wanted slot the first match counts: slots 1 and 3 are both infrared and the answer
    // is 1.
    EXPECT_EQ(FindSlotOfKind(kinds, KindInfrared), 1);
    EXPECT_EQ(FindSlotOfKind(kinds, KindInfrared, 3), 3);
    // The third argument names the one slot that may match, not a place to search from: slot 2 is
    // electrochemical, so the answer is 255 although slot 3 is infrared.
    EXPECT_EQ(FindSlotOfKind(kinds, KindInfrared, 2), 255);
    EXPECT_EQ(FindSlotOfKind(kinds, KindMultiChannel), 255);
}

TEST(CertificationRules, DayCountsSince1900) {
    EXPECT_EQ(TodayDayCount(QDate(1900, 1, 1)), 0);
    EXPECT_EQ(TodayDayCount(QDate(1900, 2, 1)), 31);
    EXPECT_EQ(TodayDayCount(QDate(2026, 12, 12)), QDate(1900, 1, 1).daysTo(QDate(2026, 12, 12)));
    // 2080-01-01 is day 65744, above the 65535 that two bytes hold, so the count becomes 0 instead
    // of wrapping round to a wrong date.
    EXPECT_EQ(TodayDayCount(QDate(2080, 1, 1)), 0) << "a count beyond 16 bits";
    EXPECT_EQ(DayCountToText(31), QStringLiteral("1900-02-01"));
    EXPECT_EQ(DayCountToText(NoDate), QStringLiteral("---"));
    // Positions count from 1 at the least significant byte, so 1 gives 0x0D and 4 gives 0x0A.
    EXPECT_EQ(ByteOfValue(0x0A0B0C0D, 1), 0x0D);
    EXPECT_EQ(ByteOfValue(0x0A0B0C0D, 4), 0x0A);
}

TEST(CertificationRules, SensorSerialTexts) {
    // The largest 32-bit number is accepted and equals the mark for no serial; one more no longer
    // fits and gives no value.
    EXPECT_EQ(SensorSerialOfText(QStringLiteral("4294967295")), NoSerial);
    EXPECT_EQ(SensorSerialOfText(QStringLiteral("12")), 12U);
    EXPECT_FALSE(SensorSerialOfText(QStringLiteral("4294967296")).has_value());
    EXPECT_FALSE(SensorSerialOfText(QStringLiteral("-1")).has_value());
    EXPECT_FALSE(SensorSerialOfText(QStringLiteral("12a")).has_value());
    EXPECT_FALSE(SensorSerialOfText(QString()).has_value());
}

TEST(CertificationRules, ImageFileNamesStayInTheirFolder) {
    EXPECT_EQ(CertificateFilePath(QStringLiteral("/certs"), QStringLiteral("00001234"), QStringLiteral("Kolva CPU 4")),
              QStringLiteral("/certs/FlashEE_00001234_Kolva_CPU_4.bin"));
    EXPECT_EQ(CertificateFilePath(QStringLiteral("/certs"), QStringLiteral("err"), QStringLiteral("IR ../CO/H2")),
              QStringLiteral("/certs/FlashEE_err_IR_.._CO_H2.bin"));
}

TEST(CertificationRules, TheSensorTypeList) {
    const SensorTypeList list = BuildSensorTypeList();
    EXPECT_EQ(list[1].name, QStringLiteral("O2-A2"));
    EXPECT_EQ(list[7].code, 6);
    EXPECT_TRUE(list[7].active);
    EXPECT_TRUE(list[8].name.isEmpty());
    EXPECT_EQ(list[8].code, 255);
    const QStringList lines = SensorTypeListText(list).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 10); // header, rule, eight entries
    EXPECT_EQ(lines[1], QString(55, u'-'));
    // The printed number is the list index plus one, while the code is a separate column: entry 1
    // prints as 2 with code 0.
    EXPECT_EQ(lines[3], QStringLiteral("2.\t0\tO2-A2\ton   2  Alphasense, max range: 21%"));
}

TEST(SensorRecords, TheCentralUnitRecordIsWrittenByteByByteAtItsPlaces) {
    const std::vector<SensorChannelValues> values{{1, 0x1234, 0x0A0B0C0D}, {2, 0x0102, 0x11121314}, {3, 0, 0xFFFFFFFF}};
    // Each entry is cell, offset, value. Numbers go low byte first and run over cell borders:
    // serial 0x0A0B0C0D begins with 0x0D at cell 770 offset 3 and goes on in cell 771. The record
    // has gaps, such as cell 772, which must stay unwritten.
    const std::vector<CellByteWrite> golden{
        {769, 0, 1},    {770, 1, 0x34}, {770, 2, 0x12}, {770, 3, 0x0D}, {771, 0, 0x0C}, {771, 1, 0x0B}, {771, 2, 0x0A},
        {771, 3, 2},    {773, 0, 0x02}, {773, 1, 0x01}, {773, 2, 0x14}, {773, 3, 0x13}, {774, 0, 0x12}, {774, 1, 0x11},
        {774, 2, 3},    {775, 3, 0},    {776, 0, 0},    {776, 1, 255},  {776, 2, 255},  {776, 3, 255},  {777, 0, 255},
    };
    EXPECT_EQ(SensorRecordWrites(CentralSensorRecord(), values), golden);

    // Slot 2: the record starts at cell 799 + 3 * 2.
    const std::vector<CellByteWrite> infrared{{807, 1, 9}, {808, 0, 5}, {808, 1, 0}, {805, 3, 4},
                                              {806, 0, 3}, {806, 1, 2}, {806, 2, 1}};
    // The writes come as type, date, serial, although the serial has the lowest place: it starts
    // at cell 805 offset 3, while type 9 goes to cell 807 and the date to cell 808.
    EXPECT_EQ(SensorRecordWrites(InfraredSensorRecord(2), {{9, 5, 0x01020304}}), infrared);
}

TEST(SensorRecords, ReadBackFromCellsAndTheSharedByteOfCell776) {
    std::map<int, PageBytes> cells;
    for (int c = 760; c < 830; ++c)
        cells[c] = {255, 255, 255, 255};
    const auto write = [&cells](const std::vector<CellByteWrite>& writes) {
        for (const CellByteWrite& w : writes)
            cells[w.cell][static_cast<std::size_t>(w.offset)] = w.value;
    };
    // A cell outside 760 to 829 makes at() throw, so a decode that strays fails the test.
    const auto read = [&cells](int cell) { return cells.at(cell); };

    write(SensorRecordWrites(MultiChannelSensorRecord(), {{4, 100, 7}, {5, 200, 8}, {6, 300, 9}}));
    const auto multi = DecodeSensorRecord(MultiChannelSensorRecord(), read);
    ASSERT_EQ(multi.size(), 3U);
    EXPECT_EQ(multi[0].type, 4);
    EXPECT_EQ(multi[1].date, 200);
    EXPECT_EQ(multi[2].serial, 9U);

    // The central unit's Tox2 serial shares its third byte with the multi-channel O2 type.
    write(SensorRecordWrites(CentralSensorRecord(), {{0, 1, 1}, {0, 1, 1}, {0, 1, 0x00330000}}));
    // Serial 0x00330000 has 0x33 as its third byte, which lands at cell 776 offset 3 and replaces
    // the type 4 written before.
    EXPECT_EQ(DecodeSensorRecord(MultiChannelSensorRecord(), read)[0].type, 0x33);

    const auto untouched = DecodeSensorRecord(InfraredSensorRecord(1), read);
    ASSERT_EQ(untouched.size(), 1U);
    EXPECT_EQ(untouched[0].serial, NoSerial);
    EXPECT_EQ(untouched[0].date, NoDate);
    EXPECT_EQ(DayCountToText(untouched[0].date), QStringLiteral("---"));
}

// A central unit with a module in slot 2 whose page p holds p, and slot 1 empty.
class CertificationSimTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        sim.configure([](SimModel& m) {
            m.addUnit(0, 0);
            m.addUnit(0, 2);
            for (int p = 0; p < FlashPageCount; ++p) {
                m.setCell(0, 0, p, CellOf(static_cast<uint32_t>(p)));
                // The added 0x10000 sets the third byte to 1, so page 1 of slot 2 reads {1, 0, 1,
                // 0} and cannot pass for page 1 of slot 0.
                m.setCell(0, 2, p, CellOf(static_cast<uint32_t>(p) + 0x10000));
            }
        });
        ls().LinkFailed = false;
        ls().CurrentSlot = 0;
        ls().CurrentAddress = 0;
    }
};

TEST_F(CertificationSimTest, ReadsPagesOneToTheLastOfEveryPresentUnit) {
    UnitImages images{};
    const auto failed = ReadAllFlashImages(ctx, images, {true, false, true, false}, 512);
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(PageOf(images[0], 0), (PageBytes{255, 255, 255, 255})) << "page 0 is not read";
    // The last page is included in the read: 512 is 0x0200, stored low byte first as {0, 2, 0, 0},
    // while page 513 keeps the 255 filling.
    EXPECT_EQ(PageOf(images[0], 512), (PageBytes{0, 2, 0, 0}));
    EXPECT_EQ(PageOf(images[0], 513), (PageBytes{255, 255, 255, 255}));
    EXPECT_EQ(PageOf(images[2], 1), (PageBytes{1, 0, 1, 0}));
    EXPECT_EQ(PageOf(images[1], 1), (PageBytes{255, 255, 255, 255}));
    EXPECT_EQ(ls().CurrentSlot, 0);
    EXPECT_EQ(ls().CurrentAddress, 0);
    for (const QByteArray& f : sim.frameBytes())
        EXPECT_NE(static_cast<uint8_t>(f[1]), 1) << "the empty slot is not read";
}

TEST_F(CertificationSimTest, AnUnansweredPageEndsTheReadWithTheSlot) {
    sim.addStandingFault({.kind = FaultKind::Silence, .frames = -1, .command = CommandCode::ReadCell, .slot = 2, .after = 10});
    UnitImages images{};
    const auto failed = ReadAllFlashImages(ctx, images, {true, false, true, false}, 100);
    ASSERT_TRUE(failed.has_value());
    // The result names the slot that fell silent, not the page at which it did.
    EXPECT_EQ(*failed, 2);
    EXPECT_EQ(ls().CurrentSlot, 0);
}

} // namespace
