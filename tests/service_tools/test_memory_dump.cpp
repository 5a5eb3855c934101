// The plans of the memory dump and the rules of the input/output test.
#include "core/AppContext.h"
#include "link/LinkState.h"
#include "service_tools/IoTest.h"
#include "service_tools/MemoryDump.h"

#include <gtest/gtest.h>

using namespace tervo;

namespace {

// Both cases of the prefix digit letters and surrounding blanks are accepted. Text that is no
// number gives 0, so a caller cannot tell it from a typed 0.
TEST(MemoryDumpPlan, NumberTextsWithTheHexPrefix) {
    const std::pair<const char*, double> cases[] = {{"&h02", 2}, {"&HFF", 255}, {"&HFFFF", 65535}, {"3", 3},
                                                    {" 12 ", 12}, {"abc", 0},   {"", 0},             {"&hZZ", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(NumberTextValue(QString::fromLatin1(text)), value) << text;
}

// The last of the 22 frames starts at 2 + 21 * 6 = 128. From 65500 it would start at 65626, beyond
// a 16-bit address, so there is no plan at all instead of a shortened one.
TEST(MemoryDumpPlan, TwentyTwoFramesSixCellsApart) {
    const auto cells = DumpCells(NumberTextValue(QStringLiteral("&h02")));
    ASSERT_TRUE(cells.has_value());
    EXPECT_EQ(cells->front(), 2);
    EXPECT_EQ((*cells)[1], 8);
    EXPECT_EQ(cells->back(), 128);
    EXPECT_FALSE(DumpCells(65500).has_value());
    EXPECT_FALSE(DumpCells(-1).has_value());
    EXPECT_EQ(DumpAnswerOffset(16), 2);
    EXPECT_EQ(DumpAnswerOffset(0), 1);
}

// The rows come from the 22 * 6 = 132 cells divided by the columns, with the fraction dropped: 132
// / 5 = 26.4 gives 26 rows and 132 / 16 = 8.25 gives 8. Counts outside 1 to 16 (here 17, 0 and -1)
// fall back to 4 columns.
TEST(MemoryDumpPlan, GridShapeByTheBlockCount) {
    struct Case {
        double count;
        int columns, rows;
    };
    const Case cases[] = {{3, 3, 44}, {17, 4, 33}, {5, 5, 26}, {0, 4, 33}, {-1, 4, 33}, {16, 16, 8}, {1, 1, 132}};
    for (const Case& c : cases) {
        const DumpGridShape s = DumpGridOf(c.count);
        EXPECT_EQ(s.columns, c.columns) << c.count;
        EXPECT_EQ(s.rows, c.rows) << c.count;
    }
}

// Reads fetch 256 bytes, a pair of 128-byte blocks starting at an even number. Blocks 1 and 2
// therefore need the pairs at 0 and 2, and the grid starts 128 bytes into the buffer. Its last
// cell is 128 + 31 * 8 + 7 = 383.
TEST(MemoryDumpPlan, SerialEepromFromAnOddStart) {
    const auto plan = PlanSerialEE(1, 2, 8);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->readBlocks, (std::vector<int>{0, 2}));
    EXPECT_EQ(plan->gridRows, 32);
    EXPECT_EQ(plan->bufferSize, 2 * 256 + 1);
    EXPECT_EQ(SerialEERowHeading(*plan, 1), QStringLiteral("Block 1"));
    EXPECT_EQ(SerialEERowHeading(*plan, 16), QStringLiteral("Block 1"));
    EXPECT_EQ(SerialEERowHeading(*plan, 17), QStringLiteral("Block 2"));
    EXPECT_EQ(SerialEEBufferIndex(*plan, 0, 0), 128);
    EXPECT_EQ(SerialEEBufferIndex(*plan, 31, 7), 383);
    EXPECT_FALSE(plan->countCut);

    const auto even = PlanSerialEE(4, 3, 8);
    ASSERT_TRUE(even.has_value());
    EXPECT_EQ(even->readBlocks, (std::vector<int>{4, 6}));
    EXPECT_EQ(SerialEEBufferIndex(*even, 0, 0), 0);
}

// With a last argument of 1 the memory ends after block 511, so of four blocks from 510 two
// remain, and one read at 510 covers both.
TEST(MemoryDumpPlan, SerialEepromCountIsCutToTheMemory) {
    const auto cut = PlanSerialEE(510, 4, 1);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->count, 2);
    EXPECT_TRUE(cut->countCut);
    EXPECT_EQ(cut->readBlocks, (std::vector<int>{510}));
    EXPECT_FALSE(PlanSerialEE(512, 4, 1).has_value()) << "a start at the end leaves nothing";
    EXPECT_FALSE(PlanSerialEE(600, 4, 1).has_value());
    EXPECT_FALSE(PlanSerialEE(0, 0, 8).has_value());
    EXPECT_FALSE(PlanSerialEE(0, 4, 0).has_value()) << "no memory";
}

TEST(MemoryDumpPlan, QueryFrameAndItsAnswer) {
    EXPECT_EQ(CpaArgument(0x123456), (std::array<uint8_t, 3>{0x56, 0x34, 0x12}));
    const Answer answer{4, 1, 2, 3, 4, 5, 6, 7};
    const CpaAnswer a = DecodeCpaAnswer(answer, 0);
    EXPECT_EQ(a.bytes, (std::array<int, 4>{1, 2, 3, 4}));
    // The value takes three bytes, low byte first: 1 + 512 + 196608 = 197121. The fourth byte is
    // decoded but does not count. With address 16 the data starts one byte later.
    EXPECT_EQ(a.value, 1 + 2 * 256 + 3 * 65536);
    EXPECT_EQ(DecodeCpaAnswer(answer, 16).bytes[0], 2);
    EXPECT_EQ(DecodeCpaAnswer({255, 255, 255, 255, 255, 255, 255, 255}, 0).value, 16777215);
}

TEST(MemoryDumpPlan, SmallTextHelpers) {
    EXPECT_EQ(Char2Hex(QByteArray("\x0a", 1)), QStringLiteral("0A"));
    EXPECT_EQ(Char2Hex(QByteArray("\xff", 1)), QStringLiteral("FF"));
    // An empty array gives a single "0", unlike the two digits of a real byte.
    EXPECT_EQ(Char2Hex(QByteArray()), QStringLiteral("0"));
    EXPECT_EQ(Dec2BCD(0x47), QStringLiteral("47"));
    EXPECT_EQ(FitTo32("ab").size(), 32);
    EXPECT_EQ(FitTo32("ab").at(31), '\0');
}

TEST(IoTestRules, WriteValuesLedsAndTheStatusAddress) {
    EXPECT_EQ(LineTestValue(0, false), 72);
    EXPECT_EQ(LineTestValue(1, false), 136);
    EXPECT_EQ(LineTestValue(0, true), 8);
    EXPECT_EQ(LineTestValue(1, true), 8);
    EXPECT_TRUE(LineLedOn(7, false));
    EXPECT_FALSE(LineLedOn(7, true));
    EXPECT_TRUE(LineLedOn(0, true));
    const IoState s = IoStateOfAnswer({9, 0, 0, 0, 0b10, 0, 0, 0b10000001});
    EXPECT_TRUE(s.lines[0]);
    EXPECT_TRUE(s.lines[7]);
    EXPECT_FALSE(s.lines[1]);
    EXPECT_TRUE(s.valves[BlowBackBit]);

    AppContext ctx;
    ctx.get<LinkState>().DeviceNumber = 3;
    EXPECT_EQ(IoStatusAddress(ctx), 48);
}

} // namespace
