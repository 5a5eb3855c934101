// The CSV recorder: header once, a flushed line per reading, the formats the windows use, and a
// failure reported once.
#include "TempDataRoot.h"
#include "TestSupport.h"
#include "core/AppContext.h"
#include "core/CsvRecorder.h"
#include "core/Ui.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>

#include <gtest/gtest.h>

using namespace tervo;

namespace {

// Gives each test its own temporary folder, which is removed with the fixture, and a context that
// records the messages shown.
class CsvRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the scripted user interface the tests can ask afterwards which messages were shown,
        // by key, text and icon.
        ctx.ui().setScripted(true);
        ctx.dict().insert(QStringLiteral("TxtMsg_061"), QStringLiteral("Cannot write the file"));
    }
    QString file(const QString& name) const { return dir.path() + u'/' + name; }
    QString read(const QString& path) const { return QString::fromUtf8(readBytes(path)); }
    // Counts the boxes by message key, so an unrelated message would not be taken for a write
    // failure.
    int failureBoxes() { return static_cast<int>(ctx.ui().shownKeys().count(QStringLiteral("TxtMsg_061"))); }

    QTemporaryDir dir;
    AppContext ctx;
    // Two header rows of different length: a row is written with just the fields it has.
    const QList<CsvRow> header{{"X1 [uV]", "Unit"}, {"----------"}};
};

TEST_F(CsvRecorderTest, HeaderOnlyIntoANewFileAndEveryLineFlushedAsItIsWritten) {
    const QString path = file(QStringLiteral("results/Recording_123.csv")); // its folder does not exist yet
    {
        // The inner block ends the life of this recorder, so the next one opens a file that is
        // closed and already has content.
        CsvRecorder rec(ctx, QStringLiteral("TxtMsg_061"));
        ASSERT_TRUE(rec.open(path, header));
        // The header waits for the first reading and is then written together with it.
        EXPECT_EQ(read(path), QString()); // nothing before the first reading
        EXPECT_TRUE(rec.record({1669675, "ppm"}));
        // Readable before the recorder closes: the line was flushed.
        EXPECT_EQ(read(path), QStringLiteral("\"X1 [uV]\",\"Unit\"\n\"----------\"\n1669675,\"ppm\"\n"));
        EXPECT_TRUE(rec.record({-12, "%"}));
    }
    // This recorder finds a file with content, so it appends its reading without a second header.
    CsvRecorder again(ctx, QStringLiteral("TxtMsg_061"));
    ASSERT_TRUE(again.open(path, header));
    EXPECT_TRUE(again.record({7, "ppm"}));
    EXPECT_EQ(read(path), QStringLiteral("\"X1 [uV]\",\"Unit\"\n\"----------\"\n1669675,\"ppm\"\n-12,\"%\"\n7,\"ppm\"\n"));
    EXPECT_EQ(failureBoxes(), 0);
}

TEST_F(CsvRecorderTest, HeaderAtEveryOpeningWhenAsked) {
    const QString path = file(QStringLiteral("VyrnCPU.csv"));
    // The empty row becomes an empty line, without a separator even in this format, and so sets
    // each block apart from the one before.
    const QList<CsvRow> head{{}, {"Date", "Time"}};
    // The fields are separator, decimal point, quotes around texts, and a separator after the last
    // field as well.
    const CsvFormat format{u';', u'.', false, true};
    for (int opening = 0; opening < 2; ++opening) {
        CsvRecorder rec(ctx, QStringLiteral("TxtMsg_061"), format);
        ASSERT_TRUE(rec.open(path, head, CsvHeaderWhen::EveryOpening));
        rec.record({"2024.05.07", "10:00:00"});
        rec.record({"2024.05.07", "10:00:02"});
    }
    CsvRecorder unused(ctx, QStringLiteral("TxtMsg_061"), format);
    ASSERT_TRUE(unused.open(path, head, CsvHeaderWhen::EveryOpening)); // an opening without readings adds nothing
    unused.close();
    const QString block = QStringLiteral("\nDate;Time;\n2024.05.07;10:00:00;\n2024.05.07;10:00:02;\n");
    // Two openings with readings give two full blocks; the third adds nothing, because its header
    // was never followed by a reading.
    EXPECT_EQ(read(path), block + block);
}

struct FormatCase {
    const char* name;
    CsvFormat format;
    CsvRow fields;
    QString line;
};

TEST_F(CsvRecorderTest, LineInEachFormat) {
    // An empty format stands for the default: commas, a decimal point, quoted texts, and no
    // separator at the end. Numbers are never quoted, and a quote inside a text is doubled, so a
    // "b" becomes "a ""b""". Whole numbers above the 32-bit range are written out in full, without
    // an exponent.
    const FormatCase cases[] = {
        {"QuotedTextsBareNumbers", {}, {"X1", 12.5, -3, "---"}, QStringLiteral("\"X1\",12.5,-3,\"---\"")},
        {"QuoteInsideDoubled", {}, {"a \"b\""}, QStringLiteral("\"a \"\"b\"\"\"")},
        {"SemicolonsDecimalComma", {u';', u',', false, false}, {"12:00:00", 0.25, 3}, QStringLiteral("12:00:00;0,25;3")},
        {"EveryFieldEndedBySeparator", {u';', u'.', true, true}, {"Time", "CO"}, QStringLiteral("\"Time\";\"CO\";")},
        {"LargeWholeNumberInFull", {}, {8388607, qint64{4294967295}}, QStringLiteral("8388607,4294967295")},
        {"Utf8Text", {}, {"µg/m³"}, QStringLiteral("\"µg/m³\"")},
    };
    for (const FormatCase& c : cases) {
        const QString path = file(QString::fromLatin1(c.name) + QStringLiteral(".csv"));
        CsvRecorder rec(ctx, QStringLiteral("TxtMsg_061"), c.format);
        // The line comes back without its line end; only record adds that.
        EXPECT_EQ(rec.line(c.fields), c.line) << c.name;
        ASSERT_TRUE(rec.open(path));
        ASSERT_TRUE(rec.record(c.fields));
        // Compares raw bytes, so the encoding of the file is checked and not only its text.
        EXPECT_EQ(readBytes(path), (c.line + u'\n').toUtf8()) << c.name;
    }
}

struct FailureCase {
    const char* name;
    // A function, because the temporary folder is known only when the test runs.
    QString (*path)(const QString& dir);
    bool opens;
};

// A failure shows one box; the readings after it are dropped without a word until the file is opened
// again (here: at a good path).
TEST_F(CsvRecorderTest, FailureReportedOnceUntilReopened) {
    // A regular file that the first case uses as if it were a folder, so the folder for its
    // recording cannot be created.
    writeBytes(file(QStringLiteral("plain")), "a file, not a folder");
    const FailureCase cases[] = {
        {"ParentIsAFile", [](const QString& d) { return d + QStringLiteral("/plain/Recording.csv"); }, false},
        {"PathIsAFolder", [](const QString& d) { return d; }, false},
        {"DeviceFull", [](const QString&) { return QStringLiteral("/dev/full"); }, false}, // no regular file
    };
    for (const FailureCase& c : cases) {
        // Forgets the boxes of the case before, so each case counts only its own.
        ctx.ui().clearShown();
        CsvRecorder rec(ctx, QStringLiteral("TxtMsg_061"));
        EXPECT_EQ(rec.open(c.path(dir.path()), header), c.opens) << c.name;
        EXPECT_FALSE(rec.record({1, "ppm"})) << c.name;
        EXPECT_FALSE(rec.record({2, "ppm"})) << c.name;
        EXPECT_FALSE(rec.record({3, "ppm"})) << c.name;
        // Has to stop the test on failure, since the next line reads the first message and needs
        // one to be there.
        ASSERT_EQ(failureBoxes(), 1) << c.name;
        const ShownMessage& box = ctx.ui().shown().front();
        // Only the start is compared: the text of the key stands on the first line, and what
        // follows depends on the failure.
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Cannot write the file\n"))) << c.name;
        EXPECT_EQ(box.icon, MsgIcon::Critical) << c.name;

        const QString good = file(QString::fromLatin1(c.name) + QStringLiteral(".csv"));
        // The same recorder is opened again, which ends its silent state. The file is new, so the
        // header is written once more.
        ASSERT_TRUE(rec.open(good, header)) << c.name;
        EXPECT_TRUE(rec.record({4, "ppm"})) << c.name;
        EXPECT_EQ(read(good), QStringLiteral("\"X1 [uV]\",\"Unit\"\n\"----------\"\n4,\"ppm\"\n")) << c.name;
        // Still the one box from the failed opening: the dropped readings and the good file added
        // none.
        EXPECT_EQ(failureBoxes(), 1) << c.name;
    }
}

} // namespace
