// The value texts of the live results, the file names, and the results CSV files: header, quoting,
// line ends, the size limit and a file that cannot be written.
#include "FakeMainWindow.h"
#include "TestSupport.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "operation/ResultsFormat.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tervo;
using namespace tervo::test;

namespace {

// Splits raw into the low byte at index 2 and the high byte at index 3, with the status at index
// 4. 32768 + 15 is 0x800F and gives 0x0F, 0x80. Bits above the sixteenth are lost in the cast, so
// raw must stay within 0 to 65535.
Answer AnswerOf(int raw, int status) {
    return {11, 0, static_cast<uint8_t>(raw & 0xFF), static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(status), 0, 0, 0};
}

// A file that cannot be opened yields a marker instead of empty bytes, so a failed comparison
// tells a missing file from an empty one.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The result texts copy the unit's own display: a point in every locale.
class ResultValueTexts : public InEachLocale<::testing::Test> {};

// Raw 0 means no result; any other raw counts from 32768. 33000 - 32768 = 232, which is 2.32 with
// two decimals and plain 232 under codes 0 and 255. 32768 itself is a true zero and shows as 0.0.
TEST_P(ResultValueTexts, ValueByRawAndDecimalCode) {
    AppContext ctx;
    const struct {
        int raw, decimals;
        const char* text;
    } cases[] = {
        {0, 1, "---"},       {33000, 2, "2.32"},  {33000, 255, "232"}, {33000, 0, "232"},
        {32768 - 45, 2, "-0.45"}, {32768 + 123, 1, "12.3"}, {32769, 3, "0.001"}, {32768, 1, "0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultValueText(ctx, static_cast<uint16_t>(c.raw), c.decimals), c.text) << c.raw << " " << c.decimals;
}

// The raw value is a valid 1.5 in every case, so a text other than 1.5 can only come from the
// status.
TEST_P(ResultValueTexts, StatusTextsOfTheLiveWindowAndTheTable) {
    AppContext ctx;
    const struct {
        int status;
        const char* live; // nullptr: the live window keeps its text
        const char* tip;
        const char* table;
    } cases[] = {
        {0, "1.5", "", "1.5"},
        {255, "---", "Error: 255 - No Result", "---; No Result"},
        {252, "9999", "Error: 252 - Out Of Range", "9999; Out Of Range"},
        {251, "<-->", "Error: 251 - Cant Calculate", "<-->; Cant Calculate"},
        {3, nullptr, "", "???; 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const auto answer = AnswerOf(32768 + 15, c.status);
        const auto live = LiveResultText(ctx, answer, 1);
        if (c.live == nullptr) {
            EXPECT_FALSE(live.has_value());
        } else {
            // Stops here when there is no text, because the next lines dereference the optional.
            ASSERT_TRUE(live.has_value());
            EXPECT_EQ(live->text, c.live);
            EXPECT_EQ(live->toolTip, c.tip);
        }
        EXPECT_EQ(TableResultText(ctx, answer, 1), c.table);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ResultValueTexts, ::testing::ValuesIn(TestLocales), LocaleName);

// The time of 14:05:59 shows that seconds are cut off, not rounded: both names end in 14.05.
TEST(ResultTexts, FileNamesByEdition) {
    const QDateTime at(QDate(2024, 1, 31), QTime(14, 5, 59));
    EXPECT_EQ(ResultsFileName("Results", "tervo", at), "Results_20240131_14.05.csv");
    EXPECT_EQ(ResultsFileName("Results", "birna", at), "Results c 31-01-2024 14.05.csv");
}

class ResultsCsv : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ctx.get<CoreState>().DataFolder = dir.path();
        ctx.dict().insert("Txt_Results_101", "The recording cannot be written:");
        recorder.file = dir.filePath("r.csv");
    }
    // The date follows the default locale, which differs between machines, so expected lines are
    // built with this helper and not written out.
    static QString Stamp(const QDateTime& t) {
        return QLocale().toString(t.date(), QLocale::ShortFormat) + ' ' + t.time().toString("HH:mm:ss");
    }

    // The order of these members matters: main and recorder are built from ctx, so ctx must come
    // before them, and it is destroyed after them.
    QTemporaryDir dir;
    AppContext ctx;
    FakeMainWindow main{ctx};
    ResultsRecorder recorder{ctx};
    const QDateTime t1{QDate(2024, 3, 5), QTime(9, 8, 7)};
    const QDateTime t2{QDate(2024, 3, 5), QTime(9, 8, 12)};
};

// The saved names are empty in all three calls, yet the second writes no header: after the first
// line, the names are compared with the last header written. The header block starts with an empty
// line even at the top of a new file.
TEST_F(ResultsCsv, HeaderBeforeTheFirstLineAndWhenTheNamesChange) {
    ASSERT_TRUE(recorder.record({}, {"O2", "CO"}, {"12.3", "---"}, t1));
    ASSERT_TRUE(recorder.record({}, {"O2", "CO"}, {"12.4", "9999"}, t2));
    ASSERT_TRUE(recorder.record({}, {"O2"}, {"12.5"}, t2));
    const QString expected = "\r\n"
                             "\"Time\";\"O2\";\"CO\";\r\n"
                             "\"" + Stamp(t1) + "\";\"12.3\";\"---\";\r\n"
                             "\"" + Stamp(t2) + "\";\"12.4\";\"9999\";\r\n"
                             "\r\n"
                             "\"Time\";\"O2\";\r\n"
                             "\"" + Stamp(t2) + "\";\"12.5\";\r\n";
    EXPECT_EQ(ReadAll(recorder.file), expected.toUtf8());
}

TEST_F(ResultsCsv, UnchangedSavedNamesContinueTheFileWithoutAHeader) {
    ASSERT_TRUE(recorder.record({"O2"}, {"O2"}, {"1.0"}, t1));
    EXPECT_EQ(ReadAll(recorder.file), ("\"" + Stamp(t1) + "\";\"1.0\";\r\n").toUtf8());
    // A quote inside a name is doubled, so the field stays one field.
    ASSERT_TRUE(recorder.record({"O2"}, {"a\"b"}, {"2"}, t2));
    EXPECT_TRUE(ReadAll(recorder.file).contains("\"Time\";\"a\"\"b\";\r\n"));
}

TEST_F(ResultsCsv, AFileGrownPastTheLimitIsLeftForANewDatedFileWithAHeader) {
    {
        // The inner block closes the file, so all 1025 bytes, one more than the limit used below,
        // are on disk before the size is checked.
        QFile f(recorder.file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1025, 'x'));
    }
    // Acts as a header already written for O2. Together with the matching saved names it would
    // suppress a header, so the one found at the end shows that the change of file forces it.
    recorder.strSaveTitle = "\"O2\";";
    // A limit of 0 switches the check off, whatever the size of the file.
    EXPECT_FALSE(recorder.applySizeLimit(0, "Results", t1)) << "no limit";
    EXPECT_FALSE(recorder.applySizeLimit(2048, "Results", t1)) << "below the limit";
    ASSERT_TRUE(recorder.applySizeLimit(1024, "Results", t1));
    EXPECT_EQ(recorder.file, dir.path() + "/Results_20240305_09.08.csv");
    ASSERT_TRUE(recorder.record({"O2"}, {"O2"}, {"1.0"}, t1));
    EXPECT_TRUE(ReadAll(recorder.file).startsWith("\r\n\"Time\";\"O2\";\r\n"));
    EXPECT_EQ(QFileInfo(dir.filePath("r.csv")).size(), 1025) << "the old file is left as it was";
}

TEST_F(ResultsCsv, AWriteFailureIsNotedOnceAndTheRecordingKeepsTrying) {
    // The folder does not exist yet, and record does not create it, so opening the file fails.
    recorder.file = dir.filePath("missing/r.csv");
    EXPECT_FALSE(recorder.record({}, {"O2"}, {"1.0"}, t1));
    EXPECT_FALSE(recorder.record({}, {"O2"}, {"1.1"}, t2));
    const QStringList notes = main.textsOf("Status");
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].startsWith("The recording cannot be written:")) << notes[0].toStdString();
    EXPECT_TRUE(notes[0].contains("r.csv"));
    EXPECT_TRUE(recorder.failing());
    // Once the file can be written, the next reading goes in, and with it the header it still owes.
    ASSERT_TRUE(QDir(dir.path()).mkdir("missing"));
    // The two failed readings are not queued: the file ends up with the header and the 1.2 line
    // alone. A failed write must not count the header as written, or this file would start without
    // one.
    ASSERT_TRUE(recorder.record({}, {"O2"}, {"1.2"}, t2));
    EXPECT_EQ(ReadAll(recorder.file), ("\r\n\"Time\";\"O2\";\r\n\"" + Stamp(t2) + "\";\"1.2\";\r\n").toUtf8());
    EXPECT_FALSE(recorder.failing());
}

} // namespace
