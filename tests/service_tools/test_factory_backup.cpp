// The factory backup record in the central unit's image, and the copy of the configuration cells
// into the unit's factory backup area against the simulated analyser.
#include "LinkFixture.h"
#include "link/Commands.h"
#include "service_tools/FactoryBackup.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

// Image positions as the record's table gives them: 1-based.
uint8_t At(const FlashImageData& image, int position) {
    // Position 3072 is index 3071; the channel helper below works with plain 0-based indexes
    // instead.
    return image.at(static_cast<std::size_t>(position - 1));
}

class FactoryRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The background runs from 0 to 250, so a 255 found later was written by the record. The
        // period of 251 also keeps bytes that lie 64 or 256 apart from being equal, which exposes
        // a copy taken from the wrong place.
        for (FlashImageData& image : images)
            for (std::size_t i = 0; i < image.size(); ++i)
                image[i] = static_cast<uint8_t>(i % 251);
        // The date is stored as days since the start of 1900, low byte first, so this one appears
        // as 0x34 0x12 in the record.
        in.today = QDate(1900, 1, 1).addDays(0x1234);
        // Slot 0 is the central unit and slots 1 to 3 start with a kind that adds nothing to the
        // record; a test changes the slot it needs.
        in.kinds = {KindCentralUnit, KindOther, KindOther, KindOther};
        // Every channel of every unit measures variable 3 unless a test says otherwise.
        for (FlashImageData& image : images)
            for (int k = 0; k < 10; ++k)
                channel(image, k, 3);
        // Variable 3 gives the values the blocks below expect: format byte 2 * 32 + 5 = 69 and
        // range 5000 / 10 = 500, stored as 244 and 1.
        MeasuredVariable& v = table[3];
        v.Present = true;
        v.Decimals = 2;
        v.Unit = 5;
        v.Divisor = 10;
        v.RangeMax = 5000;
    }
    // The code of channel k is the byte at index 1024 + 64 * k, so channel 3 has its code at 1216.
    static void channel(FlashImageData& image, int k, int code) { image[static_cast<std::size_t>(1024 + 64 * k)] = static_cast<uint8_t>(code); }
    // Reads from the central unit's image, since the record is written there even for the parts
    // that describe modules.
    std::vector<uint8_t> bytes(int from, int count) const {
        std::vector<uint8_t> b;
        for (int i = 0; i < count; ++i)
            b.push_back(At(images[0], from + i));
        return b;
    }
    // 255, code, format byte, range maximum / divisor, today, 255 x 4.
    static std::vector<uint8_t> Block(int code, int format, int range) {
        return {255, static_cast<uint8_t>(code), static_cast<uint8_t>(format), static_cast<uint8_t>(range & 0xFF),
                static_cast<uint8_t>(range >> 8), 0x34, 0x12, 255, 255, 255, 255};
    }

    UnitImages images{};
    FactoryBackupInputs in;
    VariableTable table;
};

TEST_F(FactoryRecordTest, ACentralUnitAloneLeavesTheModulePartsAsRead) {
    // The copy taken before the call is the reference both for bytes the record copies and for
    // bytes it must leave alone.
    const UnitImages before = images;
    ASSERT_TRUE(AddFactBackup(images, in, table).ok);
    EXPECT_EQ(bytes(3072, 4), (std::vector<uint8_t>{1, 255, 0x34, 0x12}));
    EXPECT_EQ(At(images[0], 3076), At(before[0], 1282));
    // Blocks are 11 bytes long and follow one another without a gap: 3087 to 3097, then 3098 to
    // 3108.
    EXPECT_EQ(bytes(3087, 11), Block(3, 2 * 32 + 5, 500));
    EXPECT_EQ(bytes(3098, 11), Block(3, 2 * 32 + 5, 500));
    EXPECT_EQ(At(images[0], 3109), 3);
    for (int p = 3111; p <= 3270; ++p)
        ASSERT_EQ(At(images[0], p), At(before[0], p)) << p;
    // The format bytes form a table indexed by variable number, so variable 3 is three places
    // after its start.
    EXPECT_EQ(At(images[0], FactoryFormatBytesAt + 3), 2 * 32 + 5);
    EXPECT_EQ(At(images[0], FactoryFormatBytesAt), 255) << "variable 0 is not present";
    // The bytes just before and just after the record must stay as they were, which catches a
    // write that runs one too far.
    EXPECT_EQ(At(images[0], FactoryRecordLast + 1), At(before[0], FactoryRecordLast + 1));
    EXPECT_EQ(bytes(3071, 1), std::vector<uint8_t>{At(before[0], 3071)});
    for (int s = 1; s < 4; ++s)
        EXPECT_EQ(images[static_cast<std::size_t>(s)], before[static_cast<std::size_t>(s)]);
}

TEST_F(FactoryRecordTest, AnElectrochemicalModuleInSlotTwoFillsItsSixBlocks) {
    in.kinds[2] = KindElectrochemical;
    // The serial number is stored lowest byte first, so it reads 0D 0C 0B 0A after the slot
    // number.
    in.serials[2] = 0x0A0B0C0D;
    in.versions[2] = {4, 7};
    // The sixth channel gets code 255, which marks it as unused and is not treated as a bad code.
    // Its block still carries the date, but with format 255 and range 0.
    for (int k = 0; k < 6; ++k)
        channel(images[2], k, k == 5 ? 255 : 3);
    ASSERT_TRUE(AddFactBackup(images, in, table).ok);
    EXPECT_EQ(bytes(3150, 7), (std::vector<uint8_t>{2, 0x0D, 0x0C, 0x0B, 0x0A, 4, 7}));
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(bytes(3157 + 11 * k, 11), Block(3, 69, 500)) << k;
    // The sixth block starts at 3157 + 5 * 11 = 3212.
    EXPECT_EQ(bytes(3212, 11), Block(255, 255, 0)) << "an unused channel";
}

TEST_F(FactoryRecordTest, AnInfraredModuleInSlotThreeOnlyWritesItsOwnEntry) {
    in.kinds[3] = KindInfrared;
    in.serials[3] = 77;
    in.versions[3] = {2, 3};
    const UnitImages before = images;
    ASSERT_TRUE(AddFactBackup(images, in, table).ok);
    // This entry is laid out differently from the blocks: serial number, version, 255, code,
    // format byte and date, with no range maximum.
    EXPECT_EQ(bytes(3259, 12), (std::vector<uint8_t>{77, 0, 0, 0, 2, 3, 255, 3, 69, 0x34, 0x12, 255}));
    for (int p = 3223; p < 3259; ++p)
        ASSERT_EQ(At(images[0], p), At(before[0], p)) << p;
}

TEST_F(FactoryRecordTest, AMultiChannelModuleAndTheRangeLimits) {
    in.kinds[1] = KindMultiChannel;
    in.o2Variable = 0;
    table[0].Present = true;
    // The decimals share a byte with the unit and have room for 7 at most, so 255 decimals and
    // unit 1 give 7 * 32 + 1 = 225.
    table[0].Decimals = 255;
    table[0].Unit = 1;
    table[0].Divisor = 1;
    table[0].RangeMax = 70000;
    table[3].RangeMax = -50;
    ASSERT_TRUE(AddFactBackup(images, in, table).ok);
    EXPECT_EQ(At(images[0], 3111), 1);
    // The range is held at 65025, stored as 1 and 254 because 254 * 256 + 1 = 65025. The next
    // block starts at 3128.
    EXPECT_EQ(bytes(3119, 3), (std::vector<uint8_t>{7 * 32 + 1, 1, 254})) << "65025 at most";
    EXPECT_EQ(bytes(3128, 11), Block(3, 69, 0)) << "a negative range is 0";
    table[3].RangeMax = 5000;
    // A divisor of 0 gives a range of 0 instead of a division by zero.
    table[3].Divisor = 0;
    EXPECT_EQ(ScaledRangeMax(table, 3), 0);
    table[3].Present = false;
    EXPECT_EQ(FormatByte(table, 3), 255);
}

TEST_F(FactoryRecordTest, AChannelCodeThatIsNoVariableStopsAndNamesIt) {
    channel(images[0], 3, 70);
    // The copy is taken after the bad code is planted; otherwise the comparison at the end would
    // trip over that byte itself.
    const UnitImages before = images;
    const FactoryBackupResult r = AddFactBackup(images, in, table);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.badCode, 70);
    EXPECT_EQ(images[0], before[0]) << "nothing of the record is left behind";
}

// A central unit whose configuration cells hold their own number.
class SaveFactoryBackupTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        sim.configure([](SimModel& m) {
            m.addUnit(0, 0);
            // Multiplying by 0x01010101 repeats the number in the four bytes, so cell 5 holds 5 5
            // 5 5. Above 255 the product wraps but stays distinct: 313 gives 0x3A3A3A39, while
            // cell 57 gives 0x39393939.
            for (int c = 0; c < 400; ++c)
                m.setCell(0, 0, c, CellOf(static_cast<uint32_t>(c) * 0x01010101U));
        });
        ls().LinkFailed = false;
        ls().CurrentAddress = 0;
        MeasuredVariable& v = VariableTableOf(ctx)[0];
        v.Providers = QStringLiteral("CPU_4,");
        // Version 10.3.5 is new enough for the source cell that 10.3.4 goes without, so the tests
        // use these two neighbours.
        v.Version = QStringLiteral("10.3.5");
    }
};

TEST_F(SaveFactoryBackupTest, CopiesEachConfigurationCellIntoItsRow) {
    EXPECT_TRUE(SaveFactoryBackup(ctx));
    const auto& sources = FactoryBackupSourceCells();
    for (int row = 0; row < 69; ++row) {
        const int source = sources[static_cast<std::size_t>(row)];
        // A source of 0 or more is a cell number, -2 stands for cell 313 with this firmware, and
        // another negative value means a row of zeros.
        const Cell expected = source >= 0 ? CellOf(static_cast<uint32_t>(source) * 0x01010101U)
                              : source == -2 ? CellOf(313U * 0x01010101U)
                                             : Cell{0, 0, 0, 0};
        EXPECT_EQ(sim.cell(0, 0, FactoryBackupCell + row), expected) << "row " << row;
    }
    EXPECT_EQ(sim.cell(0, 0, 581), (Cell{255, 255, 255, 255}));
    // The first byte of a frame is its command. The cast matters because char may be signed, and a
    // command above 127 would then compare as negative.
    for (const QByteArray& f : sim.frameBytes())
        EXPECT_NE(static_cast<uint8_t>(f[0]), CommandCode::StoreSettings);
}

// A configuration cell whose read went unanswered has no bytes to copy: the copy ends before its first
// write, instead of filling the backup with the bytes a lost answer leaves.
TEST_F(SaveFactoryBackupTest, AnUnansweredReadEndsTheCopyBeforeItsFirstWrite) {
    const Cell row0 = sim.cell(0, 0, FactoryBackupCell);
    // Ten reads are answered and both attempts at the eleventh are not. Reads that succeeded
    // earlier must not lead to a partial backup, hence the count of writes below.
    sim.addStandingFault(
        {.kind = FaultKind::Silence, .frames = 2, .command = CommandCode::ReadCell, .after = 10});
    EXPECT_FALSE(SaveFactoryBackup(ctx));
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_049")});
    int writes = 0;
    for (const QByteArray& f : sim.frameBytes())
        writes += static_cast<uint8_t>(f[0]) == CommandCode::WriteCell ? 1 : 0;
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(sim.cell(0, 0, FactoryBackupCell), row0);
}

TEST_F(SaveFactoryBackupTest, OlderFirmwareLeavesRowTwelveEmptyAndTheSecondFailureStops) {
    VariableTableOf(ctx)[0].Version = QStringLiteral("10.3.4");
    // Twenty writes are answered and then silence lasts, as -1 sets no end to it. One failed row
    // is tolerated and the copy goes on to the next; the second failure ends it with a single
    // message.
    sim.addStandingFault({.kind = FaultKind::Silence, .frames = -1, .command = CommandCode::WriteCell, .after = 20});
    EXPECT_FALSE(SaveFactoryBackup(ctx));
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_049")});
    EXPECT_EQ(sim.cell(0, 0, FactoryBackupCell + 12), (Cell{0, 0, 0, 0}));
    int writes = 0;
    for (const QByteArray& f : sim.frameBytes())
        writes += static_cast<uint8_t>(f[0]) == CommandCode::WriteCell ? 1 : 0;
    EXPECT_EQ(writes, 20 + 2 * 2) << "two rows without answer, two attempts each, then the copy ends";
}

} // namespace
