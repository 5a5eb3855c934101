// The three files of the stand-alone analysers byte for byte: the calibration record, the capture
// file and the live recording.
#include "StandaloneFixture.h"
#include "standalone/RecordFiles.h"
#include "standalone/StandaloneCalibration.h"
#include "standalone/StandaloneLive.h"

#include <QDir>

using namespace tervo;
using namespace tervo::test;
namespace sa = tervo::standalone;

namespace {

// The files keep their own number formats whatever the user's locale: every test runs in an
// English and a comma locale.
class Files : public InEachLocale<StandaloneUnitTest> {};

// A plain TEST runs once and fixes its own locale, which the expected texts assume. The number
// form keeps a place for the sign: 1000 gets a leading blank, -5 a minus there, and both end in a
// blank.
TEST(RecordTexts, NumbersAndLines) {
    EnglishLocale english;
    EXPECT_EQ(PrintForm(1000), " 1000 ");
    EXPECT_EQ(PrintForm(-5), "-5 ");
    // For Tcd and Vorido the signal is written with 8388608 added, so -1000 gives 8387608. The
    // Drupa line takes it without that offset.
    EXPECT_EQ(TableLine(StandaloneVariant::Tcd, 0, 0), "0, 8388608");
    EXPECT_EQ(TableLine(StandaloneVariant::Vorido, 2550, -1000), "2550, 8387608");
    EXPECT_EQ(TableLine(StandaloneVariant::Drupa, 0, 0), "0, 0");
    // The blanks that group digits are dropped. Unit 0 takes the concentration as ppm; unit 1 is
    // per cent, so 0.25 becomes 0.25 * 10000 = 2500. The last argument fills the K1i column, and
    // the tick ends the line as X or -.
    EXPECT_EQ(PointLine(3, {true, "500", "1 234 567", "1 700 000"}, 0, 0),
              "3, 500, ppm,1234567, uV,1700000, uV,0, uV, X");
    EXPECT_EQ(PointLine(4, {false, "0.25", "0", "1700000"}, 1, -12), "4, 2500, ppm,0, uV,1700000, uV,-12, uV, -");
    // Letters, digits and hyphens stay; dots, slashes, the backslash and the blank go, so this
    // label cannot add a folder level to a file name built from it.
    EXPECT_EQ(FileSafeLabel("FLK-1-2-03"), "FLK-1-2-03");
    EXPECT_EQ(FileSafeLabel("../x y/\\1"), "xy1");
}

TEST_P(Files, CalibrationRecordHead) {
    useUnit(44);
    state().ChannelRange = 1000;
    state().Divider = 1;
    state().Rounder = 5;
    state().SecondRounder = 10;
    state().ChannelDecimals = 0;
    state().Co2Compensation = -5;
    state().Ch4Compensation = 0;
    state().ZeroShift = 12;
    tables().ApproximationType = 1;
    // This entry must turn up as the K1i value of the first point, while the K1i values of the
    // other points stay 0.
    tables().CalPointSignals(1, 2) = 100000;
    // Only two rows are filled. Rows 3 to 11 are still written, unticked and with zeros, so the
    // record has eleven point lines.
    const CalibrationGrid grid = GridOf({{true, "0", "100 000", "1 700 000"}, {true, "500", "1 234 567", "1700000"}});
    const QStringList expected = {
        "SENSOR SETTINGS", "", "Gas type:,CO2", "Range:,2000ppm", "DeltaPPM:, 1000 ", "Divider:, 1 ", "Rounder:, 5 ",
        "Rounder1:, 10 ", "DP:, 0 ", "CO2 correction:,-5 ", "CH4 correction:, 0 ", "ZeroShift:, 12 ", "",
        "CALIBRATION POINTS", "#, Gas, , X1i, , X2i, ,K1i, ,Active",
        "1, 0, ppm,100000, uV,1700000, uV,100000, uV, X", "2, 500, ppm,1234567, uV,1700000, uV,0, uV, X",
        "3, 0, ppm,0, uV,0, uV,0, uV, -", "4, 0, ppm,0, uV,0, uV,0, uV, -", "5, 0, ppm,0, uV,0, uV,0, uV, -",
        "6, 0, ppm,0, uV,0, uV,0, uV, -", "7, 0, ppm,0, uV,0, uV,0, uV, -", "8, 0, ppm,0, uV,0, uV,0, uV, -",
        "9, 0, ppm,0, uV,0, uV,0, uV, -", "10, 0, ppm,0, uV,0, uV,0, uV, -", "11, 0, ppm,0, uV,0, uV,0, uV, -", "",
        "Approximation type:, 1 ", "", "Full Calibration Table", "Gas, Signal", "[ppm], [uV]"};
    EXPECT_EQ(CalibrationRecordHead(ctx, {"CO2", "2000ppm"}, grid), expected);
}

TEST_P(Files, CaptureKeepsOnlyTheLastState) {
    useUnit(44);
    CalibrationGrid grid = GridOf({{true, "0", "1", "1700000"}, {true, "100", "", "1700000"}});
    ctx.get<StandaloneLiveState>().LiveSignal1 = 1234567;
    ctx.get<StandaloneLiveState>().LiveSignal1Answered = true;
    // The signal comes from the shared live state, set by hand above, and goes both into row 2 of
    // the grid and into the file.
    sa::Capture(ctx, grid, 2, "FLK-1-2-03");
    ctx.get<StandaloneLiveState>().LiveSignal1 = 7654321;
    sa::Capture(ctx, grid, 2, "FLK-1-2-03");
    EXPECT_EQ(grid.row(2).Text2, "7 654 321");
    const QByteArray bytes = fileBytes(QDir(folder.path()).filePath("Tymczas_FLK-1-2-03.csv"));
    EXPECT_TRUE(bytes.startsWith("CALIBRATION POINTS\r\n#, Gas, , X1i, , X2i, ,K1i, ,Active\r\n"
                                 "1, 0, ppm,1, uV,1700000, uV,0, uV, X\r\n"
                                 "2, 100, ppm,7654321, uV,1700000, uV,0, uV, X\r\n"));
    // Two heading lines and eleven point rows make 13 line ends. A second capture that appended to
    // the file would double the count.
    EXPECT_EQ(bytes.count("\r\n"), 13);
}

// A % channel's concentration, shown with the locale's separator, goes into the capture file in
// ppm: "2,50" % is 25000 ppm.
TEST_P(Files, CaptureOfAPercentChannelWritesPpm) {
    useUnit(44);
    state().ChannelUnit = 1;
    CalibrationGrid grid;
    PodstawDigs(StandaloneVariant::Tcd, true, grid);
    ASSERT_EQ(grid.row(2).txtStezenie, inLocale("1.00"));
    grid.row(3).txtStezenie = inLocale("2.50");
    ctx.get<StandaloneLiveState>().LiveSignal1 = 1234567;
    ctx.get<StandaloneLiveState>().LiveSignal1Answered = true;
    sa::Capture(ctx, grid, 3, "FLK-1-2-03");
    const QByteArray bytes = fileBytes(QDir(folder.path()).filePath("Tymczas_FLK-1-2-03.csv"));
    // Row 2 keeps its example point, 1.00 * 10000 = 10000 ppm with signal 180000; only the
    // captured row 3 takes the live signal.
    EXPECT_TRUE(bytes.contains("\r\n2, 10000, ppm,180000, uV,1700000, uV,0, uV, X\r\n"
                               "3, 25000, ppm,1234567, uV,1700000, uV,0, uV, X\r\n"))
        << bytes.toStdString();
}

TEST_P(Files, ACaptureThatCannotBeWrittenSaysSoInTheStatusBar) {
    useUnit(44);
    ctx.get<CoreState>().DataFolder = folder.filePath("missing");
    QStringList statuses;
    mainWindow.onPanelText = [&](const QString&, const QString& text) { statuses << text; };
    CalibrationGrid grid;
    ctx.get<StandaloneLiveState>().LiveSignal1Answered = true;
    sa::Capture(ctx, grid, 1, "FLK-1-2-03");
    EXPECT_EQ(statuses.last(), "ERROR: " + QDir(folder.filePath("missing")).filePath("Tymczas_FLK-1-2-03.csv"));
}

TEST_P(Files, RecordingLinesWithTheirHeaderOnce) {
    useUnit(44);
    const RecordingColumns columns{"1 000 000", "18.20", "ppm", "21.5", "22.0", "1013.2", "", ""};
    QString path;
    ASSERT_TRUE(ZapiszWynikDoPliku(ctx, "FLK-1-2-03", columns, &path));
    ASSERT_TRUE(ZapiszWynikDoPliku(ctx, "FLK-1-2-03", columns));
    EXPECT_EQ(path, QDir(folder.path()).filePath("results/Recording_FLK-1-2-03.csv"));
    // The date in the user's short format: 1/1/26 in English.
    const QByteArray date = QLocale().toString(QDate(2026, 1, 1), QLocale::ShortFormat).toLatin1();
    // The degree sign is one Latin-1 byte. The literal is split after \xB0 because a hex escape
    // takes every hex digit that follows, and the C would become part of it. Empty columns keep
    // their unit, as in ";;mV".
    const QByteArray line =
        "\"1 000 000;18.20;ppm;21.5;\xB0" "C;22.0;\xB0" "C;1013.2;hPa;;mV;Measuring;;Pa" + date + " 10:20:30\"\r\n";
    EXPECT_EQ(fileBytes(path), "\"IR [uV];Conc.;Unit;NTC1;Unit;NTC2;Unit;Press;Unit;Sinus;Unit;Stage;Pflow;UnitTime\"\r\n"
                               "\"----------\"\r\n" + line + line);
}

TEST_P(Files, ARecordingThatCannotBeWrittenShowsTheError) {
    useUnit(44);
    QFile blocker(folder.filePath("results"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    EXPECT_FALSE(ZapiszWynikDoPliku(ctx, "FLK-1-2-03", {}));
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_061"});
}

} // namespace

// Runs each TEST_P of Files once per test locale; the RecordTexts test above is outside this.
INSTANTIATE_TEST_SUITE_P(Locales, Files, ::testing::ValuesIn(TestLocales), LocaleName);
