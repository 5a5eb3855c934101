// The electrochemical module's value codings, standard calibrations and backup areas, and the
// results file of its windows.

#include "IrFixture.h"
#include "modules/ElchModule.h"
#include "modules/ModuleService.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tervo;
using namespace tervo::elch;

namespace {

// Checks fixed expected values for the module's number codings, calibration tables and cell
// addresses, then the text that a results file ends up with. The coding tests call free functions
// with no device behind them, so a changed offset or byte order shows up as a wrong byte. The
// calibration tests build on those codings: they take the standard values and compare both the
// plain numbers and the cells and bytes they map to. The file tests share a fixture that gives
// each test its own temporary folder, and they read the finished file back as a whole.
TEST(ElchValues, ChannelValueFollowsTheDecimalPointCode) {
    const test::EnglishLocale english;
    struct Case {
        int dp;
        int raw;
        const char* text;
    };
    // Code 255 multiplies by ten, so 12 shows as 120. Codes 1 to 3 place that many decimals and
    // pad with zeros, so 5 under code 3 gives 0.005. The other codes tried, 0, 4 and 7, leave the
    // number as it is.
    const Case cases[] = {
        {255, 12, "120"}, {255, -3, "-30"}, {0, 1234, "1234"}, {1, 1234, "123.4"}, {1, -5, "-0.5"},
        {2, 1234, "12.34"}, {3, 1234, "1.234"}, {3, 5, "0.005"}, {7, 1234, "1234"}, {4, 42, "42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatChannelValue(c.dp, c.raw), QString::fromLatin1(c.text)) << "code " << c.dp << " raw " << c.raw;
}

TEST(ElchValues, MatrixAndReferenceBytes) {
    // An entry is stored as value + 8388608 in three bytes, lowest first: -1 becomes 8388607, or
    // 0x7FFFFF, hence 255, 255, 127.
    const std::pair<int32_t, CellBytes> matrix[] = {
        {-1, {255, 255, 127, 0}}, {8388607, {255, 255, 255, 0}}, {-8388608, {0, 0, 0, 0}}, {0, {0, 0, 128, 0}},
        {30000, {0x30, 0x75, 0x80, 0}}};
    for (const auto& [value, bytes] : matrix)
        EXPECT_EQ(MatrixBytes(value), bytes) << value;
    // References use the offset 32768 and two bytes: 100 becomes 32868, or 0x8064, hence 100, 128.
    EXPECT_EQ(ReferenceBytes(100), (CellBytes{100, 128, 0, 0}));
    EXPECT_EQ(ReferenceBytes(10), (CellBytes{10, 128, 0, 0}));
    EXPECT_EQ(ReferenceBytes(-32768), (CellBytes{0, 0, 0, 0}));
    EXPECT_EQ(ReferenceBytes(32767), (CellBytes{255, 255, 0, 0}));
}

TEST(ElchValues, BoxNumbersAcceptDigitGroupsAndStayInTheirRange) {
    const test::EnglishLocale english;
    EXPECT_EQ(WholeNumberIn(QStringLiteral("-8 388 608"), MatrixMinimum, MatrixMaximum), -8388608);
    EXPECT_EQ(WholeNumberIn(QStringLiteral("1 234"), MatrixMinimum, MatrixMaximum), 1234);
    EXPECT_EQ(WholeNumberIn(QStringLiteral("2.5"), MatrixMinimum, MatrixMaximum), 2) << "half to even";
    // One above the largest entry is refused rather than clamped, while the lowest, -8388608, is
    // accepted above.
    EXPECT_FALSE(WholeNumberIn(QStringLiteral("8 388 608"), MatrixMinimum, MatrixMaximum));
    EXPECT_FALSE(WholeNumberIn(QStringLiteral("32768"), ReferenceMinimum, ReferenceMaximum));
    EXPECT_FALSE(WholeNumberIn(QStringLiteral("abc"), ReferenceMinimum, ReferenceMaximum));
    EXPECT_FALSE(WholeNumberIn(QString(), ReferenceMinimum, ReferenceMaximum));
}

TEST(ElchStandardCalibration, OlderGenerationGivesChannelsWithoutGasTheirOwnDefaults) {
    // Channel 3 shows "---".
    const StandardGasValues v = StandardGas(Classic, {true, true, true, false, true, true});
    // The size must hold before the loop indexes the entries, so a mismatch ends the test here.
    ASSERT_EQ(v.matrix.size(), 36u);
    for (int i = 0; i < 36; ++i) {
        const int r = i / 6;
        const int c = i % 6;
        // Entries lie row by row and only the diagonal is set. The channel without gas gets 300000
        // at entry 3 * 6 + 3 = 21.
        const int32_t expected = r != c ? 0 : (r == 3 ? 300000 : 30000);
        EXPECT_EQ(v.matrix[static_cast<size_t>(i)], expected) << "entry " << i;
    }
    EXPECT_EQ(MatrixCell(21), 91) << "row 3, column 3";
    EXPECT_EQ(MatrixBytes(v.matrix[21]), MatrixBytes(300000));
    EXPECT_EQ(v.references, (std::vector<int>{100, 100, 100, 10, 100, 100}));
    EXPECT_EQ(ReferenceCell(3), 306);
}

TEST(ElchStandardCalibration, NewerGenerationTreatsEveryChannelAlike) {
    // No channel has a gas here, yet each one still gets 30000 and 100.
    const StandardGasValues v = StandardGas(Seven, {false, false, false, false, false, false, false});
    ASSERT_EQ(v.matrix.size(), 49u);
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ(v.matrix[static_cast<size_t>(i)], i / 7 == i % 7 ? 30000 : 0) << "entry " << i;
    EXPECT_EQ(v.references, std::vector<int>(7, 100));
}

TEST(ElchStandardCalibration, TemperatureCellsOfEachGeneration) {
    struct Case {
        Generation g;
        int reference;
        int signal;
    };
    for (const Case& c : {Case{Classic, 354, 357}, Case{Seven, 370, 373}}) {
        const std::vector<CellValue> cells = StandardTemperature(c.g);
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0].cell, c.reference);
        // 232 + 131 * 256 = 33768, which is a reference of 1000 after taking off 32768.
        EXPECT_EQ(cells[0].bytes, (CellBytes{232, 131, 0, 0}));
        EXPECT_EQ(cells[1].cell, c.signal);
        // These three bytes make 8588608, which is a signal of 200000 after taking off 8388608.
        EXPECT_EQ(cells[1].bytes, (CellBytes{64, 13, 131, 0}));
    }
}

TEST(ElchBackupAreas, AZeroingOverwritesTheFactoryCopiesOfSixteenCells) {
    // The block copy of channel ch and the factory copy of cells 60 + 16 ch on share their cells.
    const std::pair<int, std::pair<int, int>> cases[] = {{0, {60, 75}}, {2, {92, 107}}, {6, {156, 171}}};
    for (const auto& [ch, hit] : cases) {
        EXPECT_EQ(FactoryCellsHitByZeroing(ch), hit) << "channel " << ch;
        // Both sides must name the same cell: for channel 2, 512 + 92 - 60 = 544.
        EXPECT_EQ(BlockBackupCell(ch, 0), elch::FactoryBackupCell + hit.first - elch::FactoryFirstCell);
    }
    EXPECT_EQ(BlockBackupCell(2, 0), 544);
    EXPECT_EQ(BlockBackupCell(2, 15), 559);
}

// ---- The results file ----

class ResultsFile : public ::testing::Test {
protected:
    // Opened without text mode, so the CR LF line ends reach the comparison unchanged. A failed
    // open is recorded as a test failure and gives an empty string.
    QString read() {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }
    // Must stay declared before the path, whose initialiser uses it.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Results.csv"));
    // The first column is filled from the time argument, so a record passes one value fewer than
    // there are headings.
    const QStringList header{QStringLiteral("Time"), QStringLiteral("Tox1[ppm]"), QStringLiteral("Tox1[uV]")};
};

TEST_F(ResultsFile, QuotedFieldsAndOneHeaderPerOpening) {
    {
        ResultsCsv first(path);
        ASSERT_TRUE(first.record(header, {QStringLiteral("1.5"), QStringLiteral("-2000")}, QTime(9, 5, 7)));
        ASSERT_TRUE(first.record(header, {QStringLiteral("---"), QStringLiteral("0")}, QTime(9, 5, 9)));
        EXPECT_TRUE(first.headerWritten());
    }
    // A second opening of the window appends to the file and writes its own header.
    ResultsCsv second(path);
    ASSERT_TRUE(second.record(header, {QStringLiteral("2"), QStringLiteral("1")}, QTime(10, 0, 0)));
    // The header begins with a line break, which leaves an empty line before it, and each field,
    // the last included, ends with a semicolon.
    const QString head = QStringLiteral("\r\n\"Time\";\"Tox1[ppm]\";\"Tox1[uV]\";\r\n");
    EXPECT_EQ(read(), head + QStringLiteral("\"09:05:07\";\"1.5\";\"-2000\";\r\n\"09:05:09\";\"---\";\"0\";\r\n") + head +
                          QStringLiteral("\"10:00:00\";\"2\";\"1\";\r\n"));
}

TEST_F(ResultsFile, AFileCreatedWhileTheWindowIsOpenStartsWithTheHeader) {
    ResultsCsv csv(path);
    ASSERT_TRUE(csv.record(header, {QStringLiteral("1"), QStringLiteral("2")}, QTime(9, 0, 0)));
    // The user moves the file away while the window records: the new file gets its own header.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(csv.record(header, {QStringLiteral("3"), QStringLiteral("4")}, QTime(9, 0, 2)));
    // Only the second record is expected, as the first went with the removed file.
    EXPECT_EQ(read(), QStringLiteral("\r\n\"Time\";\"Tox1[ppm]\";\"Tox1[uV]\";\r\n\"09:00:02\";\"3\";\"4\";\r\n"));
}

TEST_F(ResultsFile, AFileThatCannotBeWrittenIsReportedAndKeepsTheHeaderDue) {
    ResultsCsv csv(dir.path()); // a folder, not a file
    QString error;
    EXPECT_FALSE(csv.record(header, {}, QTime(1, 2, 3), &error));
    EXPECT_FALSE(error.isEmpty());
    // The flag stays false after a failed write, so the header is not counted as written.
    EXPECT_FALSE(csv.headerWritten());
}

} // namespace
