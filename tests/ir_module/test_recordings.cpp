// The live readout's texts and files: concentration scaling, the recordings of both generations byte
// for byte with their cadence, and the point lines of the point file and the calibration record.
#include "IrFixture.h"
#include "core/CoreState.h"
#include "ir_module/IrLiveReadout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tervo;
using namespace tervo::test;

namespace {

class Recordings : public IrTest {
protected:
    void SetUp() override {
        IrTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // unusable folder.
        ASSERT_TRUE(dir.isValid());
        ctx.get<CoreState>().DataFolder = dir.path();
    }
    QByteArray contents(const QString& path) {
        QFile f(path);
        // The marker keeps a file that could not be opened apart from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

TEST_F(Recordings, ConcentrationFollowsTheDecimalCodeAndTheSubrange) {
    struct Case {
        int raw;
        int decimals;
        int scale; // 0: the classic text
        const char* text;
    };
    // Codes 1 to 4 here move the decimal point: 12345 with code 2 is 123.45. Code 255 multiplies
    // by ten (12 becomes 120) and code 7 leaves the number whole. Scale 10 divides once more:
    // 12340 with code 4 is 1.234, then 0.1234, and 500 with code 1 is 50, then "5.0".
    const Case cases[] = {
        {12345, 0, 0, "12345"},  {12345, 1, 0, "1234.5"}, {12345, 2, 0, "123.45"},  {12345, 4, 0, "1.2345"},
        {-123, 3, 0, "-0.123"},  {12, 255, 0, "120"},     {12345, 7, 0, "12345"},   {12340, 4, 10, "0.1234"},
        {12345, 0, 1, "12345"},  {12345, 0, 10, "1234.5"}, {500, 1, 10, "5.0"},
    };
    for (const Case& c : cases) {
        const QString text = c.scale == 0 ? ClassicConcentrationText(c.raw, c.decimals)
                                          : QuarelConcentrationText(c.raw, c.decimals, c.scale);
        EXPECT_EQ(text, c.text) << c.raw << " code " << c.decimals << " scale " << c.scale;
    }
}

// A reading without signal keeps the label; the first reading counts from 0.
TEST_F(Recordings, DifferenceLabelsCountFromTheLastSignal) {
    LiveDifference d;
    EXPECT_EQ(d.next(1669675), std::optional<QString>("1 669 675"));
    // The reading without signal does not move the base either: the next label is 1668675 -
    // 1669675 = -1000, not a count from 0.
    EXPECT_EQ(d.next(NoSignal), std::nullopt);
    EXPECT_EQ(d.next(1668675), std::optional<QString>("-1 000"));
}

// Only the second differs between readings, so the time column tells which reading a recorded line
// came from.
ClassicRecord ClassicReading(int second) {
    return {"1 669 675", "127 155", "1 500 000", "1234.5", "ppm", "23.45", QTime(10, 11, second), "23456789",
            "/dev/ttyUSB0"};
}

const char ClassicHeader[] = "\"X1 [uV]\",\"X2 [uV]\",\"Norm. [uV]\",\"Concentration\",\"Unit\",\"Temperature\","
                             "\"Time\",\"Serial\",\"COM\"\n\"----------\"\n";

QByteArray ClassicLine(int second) {
    // The second is padded to two digits, so 1 gives 10:11:01.
    return QStringLiteral("\"1 669 675\",\"127 155\",\"1 500 000\",\"1234.5\",\"ppm\",\"23.45\",\"10:11:%1\","
                          "\"23456789\",\"/dev/ttyUSB0\"\n")
        .arg(second, 2, 10, QLatin1Char('0'))
        .toUtf8();
}

// Every fifth reading is recorded, the first included, whether recording is on or not for the others;
// a new window appends to the file without a second header.
TEST_F(Recordings, ClassicRecordsEveryFifthReading) {
    // Spaces and hyphens in the serial number are left out of the file name.
    const QString path = ClassicRecordingPath(ctx, QStringLiteral("23 456-789"));
    EXPECT_EQ(path, QDir(dir.path()).filePath("results/Recording_23456789.csv"));
    {
        IrRecording recording(ctx, IrGeneration::Classic);
        std::vector<int> recorded;
        for (int reading = 1; reading <= 12; ++reading) {
            // Turns fall on readings 1, 6 and 11. Reading 6 is switched off and reading 7 does not
            // make up for it, which leaves 1 and 11.
            const bool on = reading != 6; // off at the sixth: that turn is lost, the count goes on
            if (recording.reading(on, path, ClassicRecordingRow(ClassicReading(reading))))
                recorded.push_back(reading);
        }
        EXPECT_EQ(recorded, std::vector<int>({1, 11}));
    }
    // The first recording has gone out of scope. The new one counts from its own first reading, so
    // that one is recorded at once.
    IrRecording again(ctx, IrGeneration::Classic);
    EXPECT_TRUE(again.reading(true, path, ClassicRecordingRow(ClassicReading(30))));
    // The file is read while the second recording still exists, so a line must reach the disk as
    // soon as it is recorded, not when the object is destroyed.
    EXPECT_EQ(contents(path), QByteArray(ClassicHeader) + ClassicLine(1) + ClassicLine(11) + ClassicLine(30));
}

TEST_F(Recordings, QuarelRecordsEveryReading) {
    const QString path = QuarelRecordingPath(ctx);
    QuarelRecord r{"1 669 675", "---", "0.1234", "%", "31.20", "30.75",
                   {"45.00", "2.50", "120", "35", "7", "10", "47.50", "3", "4", "180", "900"}, QTime(8, 0, 5)};
    {
        IrRecording recording(ctx, IrGeneration::Quarel);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(recording.reading(true, path, QuarelRecordingRow(r)));
        EXPECT_FALSE(recording.reading(false, path, QuarelRecordingRow(r)));
    }
    const QByteArray header = "\"X1 [uV]\",\"X2 [uV]\",\"Concentration\",\"Unit\",\"Temperature\",\"NTC1\",\"NTC2\","
                              "\"TargetTintX\",\"SelfHeating\",\"KPA\",\"KPB\",\"KD\",\"PowAVRTime\",\"TargetTint\","
                              "\"PCorrection\",\"DCorrection\",\"HeaterPWM\",\"BasePower\",\"Time\"\n\"----------\"\n";
    // X1 and X2 are written as bare numbers without digit groups, and the "---" of a missing
    // signal becomes 0. The temperature 31.20 fills both the Temperature and the NTC1 column.
    // Values with decimals are quoted, whole parameters are not.
    const QByteArray line = "1669675,0,\"0.1234\",\"%\",\"31.20\",\"31.20\",\"30.75\",\"45.00\",\"2.50\",120,35,7,10,"
                            "\"47.50\",3,4,180,900,\"08:00:05\"\n";
    EXPECT_EQ(contents(path), header + line + line);
    IrRecording again(ctx, IrGeneration::Quarel);
    EXPECT_TRUE(again.reading(true, path, QuarelRecordingRow(r)));
    EXPECT_EQ(contents(path), header + line + line + line);
}

TEST_F(Recordings, ARecordingThatCannotBeWrittenIsReportedOnce) {
    QFile blocker(QDir(dir.path()).filePath("results"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    IrRecording recording(ctx, IrGeneration::Classic);
    const QString path = ClassicRecordingPath(ctx, "1");
    // Eleven readings span three recording turns, at i = 0, 5 and 10, yet the message may be shown
    // only once.
    for (int i = 0; i < 11; ++i)
        EXPECT_FALSE(recording.reading(true, path, ClassicRecordingRow(ClassicReading(i))));
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_061"}));
}

// Point lines in ppm (a % entry times 10000), signals without digit groups, the tick as X or -.
TEST_F(Recordings, PointLinesOfTheGrid) {
    struct Case {
        CalibrationGridRow row;
        int unit;
        const char* line;
    };
    // 2.5 percent becomes 2.5 * 10000 = 25000 ppm, while 500 with unit 0 stays as it is. Text that
    // is no number, such as "gaz" or the dashes, passes through unchanged. The 77 lands in the K1i
    // column.
    const Case cases[] = {
        {{true, "2.5", "1 669 675", "127 155"}, 1, "4, 25000, ppm,1669675, uV,127155, uV,77, uV, X"},
        {{true, "500", "339567", "127155"}, 0, "4, 500, ppm,339567, uV,127155, uV,77, uV, X"},
        {{false, "gaz", "------", "------"}, 0, "4, gaz, ppm,------, uV,------, uV,77, uV, -"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointFileLine(c.row, 4, c.unit, 77), c.line);

    CalibrationGrid grid = GridOf({{true, "0", "127 155", "127 155"}});
    const QString path = PointFilePath(ctx, "00012345");
    ASSERT_TRUE(WritePointFile(ctx, path, grid, 0));
    const QList<QByteArray> lines = contents(path).split('\n');
    // Two heading lines, 11 points and the empty piece after the last newline make 14. Rows left
    // empty in the grid still get their line.
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines[0], "CALIBRATION POINTS");
    EXPECT_EQ(lines[1], "#, Gas, , X1i, , X2i, ,K1i, ,Active");
    EXPECT_EQ(lines[2], "1, 0, ppm,127155, uV,127155, uV,0, uV, X");
    // The folder named here does not exist, and the writer reports that by returning false.
    EXPECT_FALSE(WritePointFile(ctx, QDir(dir.path()).filePath("missing/Tymczas_1.csv"), grid, 0));
}

} // namespace
