// The logger memory decoder on generated images: the record rules of a block, the blocks that yield
// nothing, the earliest block, a ring written past its end.
#include "LoggerImages.h"
#include "TestSupport.h"
#include "operation/LoggerMemory.h"

#include <gtest/gtest.h>

using namespace tervo;
using namespace tervo::sim;

namespace {

const QDateTime LoggerMemoryReading(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);

QDateTime LoggerMemoryAt(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

DecodedLogger Decode(const QByteArray& image, const QDateTime& reading = LoggerMemoryReading) {
    const auto decoded = DecodeLoggerImage(image, reading);
    EXPECT_TRUE(decoded.has_value());
    return decoded.value_or(DecodedLogger{});
}

TEST(LoggerBlock, ValuesStatusBitsAndTimesOfAFullBlock) {
    QByteArray image = ErasedLoggerImage();
    LoggerBlockPlan plan;
    plan.start = LoggerMemoryAt(2024, 3, 5, 10, 0, 0);
    plan.count = 55;
    plan.interval = 60;
    plan.variableType = 7;
    plan.unit = 1;
    plan.decimalCode = 1;
    plan.values.assign(55, 100);
    plan.values[0] = std::nullopt; // bytes 00 00
    plan.values[1] = 0;            // 00 80
    plan.values[2] = 32767;        // FF FF
    plan.values[3] = -32767;       // 01 00
    plan.status.assign(55, false);
    plan.status[8] = true;  // bit 0 of byte 122
    plan.status[54] = true; // bit 6 of byte 127
    WriteLoggerBlock(image, 0, plan);
    ASSERT_EQ(uint8_t(image[11]), 0x00);
    ASSERT_EQ(uint8_t(image[14]), 0x80);
    ASSERT_EQ(uint8_t(image[122]), 0x01);
    ASSERT_EQ(uint8_t(image[127]), 0x40);

    const DecodedLogger d = Decode(image);
    ASSERT_EQ(d.records.size(), 55);
    EXPECT_FALSE(d.records[0].value.has_value());
    EXPECT_EQ(d.records[0].valueOrNoValue(), -1);
    EXPECT_EQ(d.records[1].value, qint16(0));
    EXPECT_EQ(d.records[2].value, qint16(32767));
    EXPECT_EQ(d.records[3].value, qint16(-32767));
    EXPECT_EQ(d.records[4].value, qint16(100));
    for (int w = 0; w < 55; ++w)
        EXPECT_EQ(d.records[w].status, (w == 8 || w == 54) ? 1 : 0) << w;
    EXPECT_EQ(d.records[0].time, LoggerMemoryAt(2024, 3, 5, 10, 0, 0));
    EXPECT_EQ(d.records[54].time, LoggerMemoryAt(2024, 3, 5, 10, 54, 0));
    EXPECT_EQ(d.records[54].variableType, 7);
    EXPECT_EQ(d.records[54].interval, 60);
    EXPECT_EQ(d.records[54].decimalCode, 1);
    EXPECT_EQ(d.records[54].session, 0);
    EXPECT_EQ(d.FirstRecordIndex, 0);
    EXPECT_EQ(d.EarliestStart, plan.start);
}

// Blocks that yield no records; the blocks after them are still decoded.
TEST(LoggerBlock, SkippedBlocksYieldNothingAndDecodingGoesOn) {
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> spoil;
    };
    const auto byteAt = [](int offset, int value) {
        return [=](QByteArray& image) { image[offset] = char(value); };
    };
    const std::vector<Case> cases{
        {"erased marker with valid bytes after it", byteAt(0, 0xFF)},
        {"count 0", byteAt(6, 0)},
        {"count 56", byteAt(6, 56)},
        {"BCD digit above 9", byteAt(1, 0x1A)},
        {"month 13", byteAt(4, 0x13)},
        {"month 0", byteAt(4, 0x00)},
        {"30 February", [](QByteArray& i) { i[3] = char(0x30); i[4] = char(0x02); }},
        {"hour 24", byteAt(2, 0x24)},
        {"second 60", byteAt(0, 0x60)},
    };
    for (const Case& c : cases) {
        QByteArray image = ErasedLoggerImage();
        LoggerBlockPlan plan;
        plan.start = LoggerMemoryAt(2024, 3, 5, 10, 0, 0);
        plan.count = 3;
        WriteLoggerBlock(image, 0, plan);
        plan.start = LoggerMemoryAt(2024, 3, 6, 10, 0, 0);
        plan.count = 2;
        WriteLoggerBlock(image, 1, plan);
        c.spoil(image);
        const DecodedLogger d = Decode(image);
        ASSERT_EQ(d.records.size(), 2) << c.name;
        EXPECT_EQ(d.records[0].time, LoggerMemoryAt(2024, 3, 6, 10, 0, 0)) << c.name;
    }
}

TEST(LoggerBlock, CountLimitsUseExactlyTheirRecords) {
    for (const int count : {1, 54, 55}) {
        QByteArray image = ErasedLoggerImage();
        LoggerBlockPlan plan;
        plan.start = LoggerMemoryAt(2024, 3, 5, 10, 0, 0);
        plan.count = count;
        plan.values.assign(55, 5);
        WriteLoggerBlock(image, 20, plan);
        EXPECT_EQ(Decode(image).records.size(), count);
    }
    // Two blocks of one record each give two records.
    QByteArray image = ErasedLoggerImage();
    LoggerBlockPlan one;
    one.count = 1;
    one.start = LoggerMemoryAt(2024, 1, 1, 0, 0, 0);
    WriteLoggerBlock(image, 0, one);
    one.start = LoggerMemoryAt(2024, 1, 2, 0, 0, 0);
    WriteLoggerBlock(image, 63, one);
    EXPECT_EQ(Decode(image).records.size(), 2);
}

TEST(LoggerBlock, IntervalZeroGivesEveryRecordTheStartTime) {
    QByteArray image = ErasedLoggerImage();
    LoggerBlockPlan plan;
    plan.start = LoggerMemoryAt(2024, 3, 5, 23, 59, 59);
    plan.count = 10;
    plan.interval = 0;
    WriteLoggerBlock(image, 5, plan);
    const DecodedLogger d = Decode(image);
    ASSERT_EQ(d.records.size(), 10);
    for (const LoggerRecord& r : d.records)
        EXPECT_EQ(r.time, plan.start);
}

TEST(LoggerImage, EarliestBlockGivesTheFirstRecordIndex) {
    // Blocks 3 and 9 share the earliest start: the first of them counts.
    QByteArray image = ErasedLoggerImage();
    LoggerBlockPlan plan;
    plan.count = 4;
    for (int b : {0, 1, 2, 4, 5, 6, 7, 8}) {
        plan.start = LoggerMemoryAt(2024, 5, 1, 0, 0, 0).addDays(b);
        WriteLoggerBlock(image, b, plan);
    }
    plan.start = LoggerMemoryAt(2024, 4, 1, 0, 0, 0);
    WriteLoggerBlock(image, 3, plan);
    WriteLoggerBlock(image, 9, plan);
    const DecodedLogger d = Decode(image);
    EXPECT_EQ(d.FirstRecordIndex, 12);
    EXPECT_EQ(d.EarliestStart, plan.start);

    // Every block after the moment of the reading (the unit's clock ahead): index 0.
    EXPECT_EQ(Decode(image, LoggerMemoryAt(2024, 1, 1, 0, 0, 0)).FirstRecordIndex, 0);
}

TEST(LoggerImage, RingWrittenPastItsEndStartsAtTheWritePointer) {
    LoggerImageOptions o;
    o.seed = 7;
    o.writePointer = 40;
    o.usedBlocks = 64;
    o.blocksPerRun = 0;
    const QByteArray image = GenerateLoggerImage(o);
    const DecodedLogger d = Decode(image);
    ASSERT_EQ(d.records.size(), 64 * 55);
    // The oldest block is block 40, at position 40 * 55 of the records in memory order.
    EXPECT_EQ(d.FirstRecordIndex, 40 * 55);
    EXPECT_EQ(d.records[d.FirstRecordIndex].time, o.firstStart);
    // Block 0 continues block 63 one interval later.
    EXPECT_EQ(d.records[0].time, d.records[64 * 55 - 1].time.addSecs(o.interval));
    // The same seed gives the same image.
    EXPECT_EQ(GenerateLoggerImage(o), image);
}

TEST(LoggerImage, ErasedAndShortImages) {
    const DecodedLogger d = Decode(ErasedLoggerImage());
    EXPECT_TRUE(d.records.isEmpty());
    EXPECT_EQ(d.FirstRecordIndex, 0);
    // An image that does not hold every block cannot be decoded.
    EXPECT_FALSE(DecodeLoggerImage(ErasedLoggerImage().left(8191), LoggerMemoryReading).has_value());
}

TEST(LoggerTimes, TextFormRoundTripsAndRefusesOtherForms) {
    const QDateTime t = LoggerMemoryAt(2024, 3, 5, 7, 8, 9);
    EXPECT_EQ(LoggerTimeText(t), "2024-03-05 07:08:09");
    EXPECT_EQ(LoggerTimeOfText("2024-03-05 07:08:09"), t);
    for (const char* bad : {"", "2024-03-05T07:08:09", "05/03/2024 07:08:09", "2024-02-30 07:08:09", "2024-03-05 7:08:09"})
        EXPECT_FALSE(LoggerTimeOfText(QString::fromLatin1(bad)).isValid()) << bad;
    EXPECT_EQ(BcdByteText(0x05), "05");
    EXPECT_EQ(BcdByteText(0x23), "23");
    EXPECT_EQ(BcdByteText(0x1A), "1A");
}

} // namespace
