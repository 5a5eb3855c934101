// The page image: the range rule, page names, value views, byte boxes, image files, and the reads
// and writes of pages against the simulated analyser.
#include "FileLimits.h"
#include "LinkFixture.h"
#include "link/Commands.h"
#include "service_tools/FlashImage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

// Checks the flash image functions from the ground up: first those that turn text and bytes into
// ranges, names and numbers, then image files on disk, then page traffic with a simulated unit.
// Pattern() supplies the bytes that the file tests and the simulator tests compare against, so a
// page that lands in the wrong place shows up. FlashSimTest loads that pattern into the simulator
// and puts one handler in front of the read and write commands; a test silences pages by adding
// their numbers to a shared set. The simulator tests then look at the returned result, the frames
// sent and the cells left in the unit.
struct RangeCase {
    const char* from;
    const char* to;
    int first;
    int last;
};

TEST(FlashPageRange, FollowsTheBoxesAndStaysInsideTheImage) {
    // A start past the end gives the start page and the next one: 100 to 20 becomes 100..101, but
    // 1023 to 5 has no next page and stays 1023..1023. The pairs 5 to 1023, -1 to 5 and x to 7
    // widen to the whole image, while 7.6 to 9.4 is rounded to 8..9.
    const RangeCase cases[] = {
        {"50", "100", 50, 100},   {"100", "20", 100, 101}, {"5", "1023", 0, 1023}, {"-1", "5", 0, 1023},
        {"1023", "5", 1023, 1023}, {"2000", "500", 1023, 1023}, {"x", "7", 0, 1023},  {"7.6", "9.4", 8, 9},
    };
    for (const RangeCase& c : cases) {
        const PageRange r = NormalisePageRange(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        EXPECT_EQ(r.FirstPage, c.first) << c.from << ".." << c.to;
        EXPECT_EQ(r.LastPage, c.last) << c.from << ".." << c.to;
    }
}

TEST(FlashPageNames, SelectorsRangesDefaultAndOverrides) {
    const QStringList lines = {
        QStringLiteral("0010?0020;  Ten to twenty "),
        QStringLiteral("10?200;nothing: its end reads 00"),
        QStringLiteral("-1; default "),
        QStringLiteral("5;five"),
        QStringLiteral("5;FIVE"),
        QStringLiteral("2000;outside"),
        QStringLiteral("no semicolon here"),
        QStringLiteral("0030?0025;backwards"),
        QStringLiteral("1020?1030;end of memory"),
        // A selector with more digits than a number can hold names no page.
        QString(400, u'9') + QStringLiteral(";too long"),
        QString(400, u'9') + u'?' + QString(400, u'9') + QStringLiteral(";too long"),
    };
    // The lines act on each other. Pages 10 and 20 show that a range includes both its ends, and
    // page 21 that the 10?200 line named nothing. The -1 line fills pages that have no name of
    // their own and leaves the range named before it alone; for page 5 the later of two lines
    // wins.
    const auto names = ParsePageNames(lines);
    EXPECT_EQ(names[10], QStringLiteral("Ten to twenty"));
    EXPECT_EQ(names[20], QStringLiteral("Ten to twenty"));
    EXPECT_EQ(names[21], QStringLiteral("default"));
    EXPECT_EQ(names[5], QStringLiteral("FIVE"));
    EXPECT_EQ(names[0], QStringLiteral("default"));
    // A backwards range names nothing, so page 27 keeps the default, but 1020?1030 is cut at page
    // 1023 rather than dropped.
    EXPECT_EQ(names[27], QStringLiteral("default"));
    EXPECT_EQ(names[1023], QStringLiteral("end of memory"));
    EXPECT_EQ(ParsePageNames({})[3], QString());
}

TEST(FlashPageNames, FileOfTheUnitFamily) {
    struct Case {
        int type, slot, module;
        const char* file;
    };
    // Module 17 appears twice with different results: type 224 in slot 0 gives the Kolva list,
    // type 41 in slot 1 the FOLKA_IR list. The rows of type 224 in slots 1 to 3 differ by module
    // number, and 99 falls back to the Unknown list.
    const Case cases[] = {
        {27, 0, 255, "/EENamesMiniKolva.txt"},  {224, 0, 17, "/EENamesKolva.txt"},
        {224, 2, 21, "/EENamesVyrnIR.txt"},     {224, 1, 43, "/EENamesFOLKA_O2.txt"},
        {224, 3, 99, "/EENamesUnknown.txt"},    {41, 1, 17, "/EENamesFOLKA_IR.txt"},
        {224, 1, 105, "/EENamesVyrnUI.txt"},    {152, 0, 255, "/EENamesVyrnElch.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageNameFile(c.type, c.slot, c.module), QString::fromLatin1(c.file)) << c.type << "/" << c.slot;
}

TEST(FlashPageViews, NumbersOfThePageBytes) {
    const PageViews v = DecodePage({1, 2, 3, 4});
    EXPECT_EQ(v.decimal[3], QStringLiteral("4"));
    EXPECT_EQ(v.binary[0], QStringLiteral("00000001"));
    // The digits in a view's name run from the high byte to the low one, counted from 1: bytes 2
    // and 1 give 2 * 256 + 1 = 513, bytes 4 and 3 give 4 * 256 + 3 = 1027.
    EXPECT_EQ(v.unsigned21, QStringLiteral("513"));
    // The signed views subtract half the range instead of reading two's complement: 513 - 32768 =
    // -32255. Four bytes of 255 therefore give 4294967295 - 2147483648 = 2147483647 below, not -1.
    EXPECT_EQ(v.signed21, QStringLiteral("-32255"));
    EXPECT_EQ(v.unsigned43, QStringLiteral("1027"));
    // The three- and four-byte views group their digits with spaces; the two-byte views do not, as
    // 1027 above shows.
    EXPECT_EQ(v.unsigned321, QStringLiteral("197 121"));
    EXPECT_EQ(v.signed321, QStringLiteral("-8 191 487"));
    EXPECT_EQ(v.unsigned4321, QStringLiteral("67 305 985"));
    EXPECT_EQ(v.signed4321, QStringLiteral("-2 080 177 663"));
    const PageViews full = DecodePage({255, 255, 255, 255});
    EXPECT_EQ(full.unsigned4321, QStringLiteral("4 294 967 295"));
    EXPECT_EQ(full.signed4321, QStringLiteral("2 147 483 647"));
}

TEST(FlashByteBoxes, ValuesAreKeptToOneByte) {
    struct Case {
        const char* text;
        bool hex;
        int value;
    };
    // Too large a value becomes 255, even FFFFFFFFFF, which does not fit in 32 bits; a negative
    // number or text that is no number becomes 0.
    const Case cases[] = {{"300", false, 255}, {"FFFF", true, 255}, {"FFFFFFFFFF", true, 255}, {"0A", true, 10},
                          {"abc", false, 0},   {"12", false, 12},   {"", true, 0},             {"-5", false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ByteBoxValue(QString::fromLatin1(c.text), c.hex), c.value) << c.text;
    EXPECT_EQ(ByteBoxText(10, true), QStringLiteral("0A"));
    EXPECT_EQ(ByteBoxText(10, false), QStringLiteral("10"));
}

// Neighbouring bytes differ by 7, so page 0 is 3, 10, 17, 24 and page 1 is 31, 38, 45, 52: swapped
// bytes or a shift by one page cannot pass unseen. The values repeat after 256 bytes, so pages 64
// apart are equal.
FlashImageData Pattern() {
    FlashImageData image{};
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>((i * 7 + 3) % 256);
    return image;
}

TEST(FlashImageFiles, BothFileLengthsLoadTheSameImageAndAShortFileIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FlashImageData image = Pattern();
    const QString withTrailer = dir.filePath(QStringLiteral("window.bin"));
    const QString bare = dir.filePath(QStringLiteral("certificate.bin"));
    ASSERT_TRUE(WriteFlashImageFile(withTrailer, image, true));
    ASSERT_TRUE(WriteFlashImageFile(bare, image, false));
    // 1024 pages of 4 bytes make 4096; the form with a trailer has two bytes more, and reading
    // must drop them to give an equal image.
    EXPECT_EQ(QFileInfo(withTrailer).size(), 4098);
    EXPECT_EQ(QFileInfo(bare).size(), 4096);
    EXPECT_EQ(ReadFlashImageFile(withTrailer), image);
    EXPECT_EQ(ReadFlashImageFile(bare), image);

    QFile shortFile(dir.filePath(QStringLiteral("short.bin")));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    // One byte less than the bare form, the closest length that has to be refused.
    shortFile.write(QByteArray(4095, '\x11'));
    shortFile.close();
    QString error;
    EXPECT_FALSE(ReadFlashImageFile(shortFile.fileName(), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ReadFlashImageFile(dir.filePath(QStringLiteral("missing.bin"))).has_value());
    // The write does not create missing folders; it fails.
    EXPECT_FALSE(WriteFlashImageFile(dir.filePath(QStringLiteral("no/such/folder.bin")), image, true));
}

// Only a regular file is read as an image. A FIFO would keep the program waiting for a writer, or for
// bytes that never come; a device gives bytes without end (a link to /dev/zero would load as an image
// of zeros). A link to an image file is read as that file.
TEST(FlashImageFiles, OnlyARegularFileIsReadAsAnImage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FlashImageData image = Pattern();
    const QString real = dir.filePath(QStringLiteral("unit.bin"));
    ASSERT_TRUE(WriteFlashImageFile(real, image, true));

    // A FIFO full of image bytes, its writer still there: read as a file, it would give an image.
    const QString fifo = dir.filePath(QStringLiteral("pipe.bin"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening for both reading and writing lets a FIFO open at once on Linux; a write-only,
    // non-blocking open fails while nobody reads.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::size_t queued = 0;
    // Non-blocking writes fill the pipe until one fails because it is full, which ends the loop.
    // At least one whole image must be queued, or the refusal below could be put down to too few
    // bytes.
    for (ssize_t n = 0; (n = ::write(writer, image.data(), image.size())) > 0;)
        queued += std::size_t(n);
    ASSERT_GE(queued, image.size());

    const QString zeros = dir.filePath(QStringLiteral("zeros.bin"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeros));
    const QString folder = dir.filePath(QStringLiteral("folder.bin"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString linked = dir.filePath(QStringLiteral("linked.bin"));
    ASSERT_TRUE(QFile::link(real, linked));

    for (const QString& path : {fifo, zeros, folder}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_FALSE(ReadFlashImageFile(path, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
    // The descriptor of the FIFO is closed only after the reads, since queued bytes vanish once
    // neither end is open.
    EXPECT_EQ(ReadFlashImageFile(linked), image);
    ::close(writer);
}

// A save that cannot be finished leaves the file that was there before whole, and says why.
TEST(FlashImageFiles, AFailedSaveKeepsTheOldFileAndGivesTheReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("unit.bin"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older image");
    old.close();
    QString error;
    {
        // The inner block keeps the limit alive for the failing write alone; the checks after it
        // run without it.
        const FileSizeLimit fullDisk(1000);
        EXPECT_FALSE(WriteFlashImageFile(path, Pattern(), true, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("an older image"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("unit.bin")}) << "no part left behind";

    // Cleared so that the reason of the first failure cannot satisfy the check on the second.
    error.clear();
    EXPECT_FALSE(WriteFlashImageFile(QStringLiteral("/proc/tervo-unit.bin"), Pattern(), true, &error))
        << "a read-only file system";
    EXPECT_FALSE(error.isEmpty());
}

// A central unit at device 0 and a module in slot 1 whose memory holds the pattern; the pages named
// in `silent` get no answer.
class FlashSimTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        const FlashImageData image = Pattern();
        sim.configure([&](SimModel& m) {
            m.addUnit(0, 0);
            m.addUnit(0, 1);
            for (int p = 0; p < FlashPageCount; ++p) {
                // The module in slot 1 gets the same four bytes in reverse order, so a read that
                // went to the wrong slot gives different data.
                const PageBytes b = PageOf(image, p);
                m.setCell(0, 0, p, {b[0], b[1], b[2], b[3]});
                m.setCell(0, 1, p, {b[3], b[2], b[1], b[0]});
            }
            // The handlers copy the shared pointer, not the set, so pages a test adds after SetUp
            // fall silent too.
            const auto silentPages = silent;
            const auto handler = [silentPages](SimModel& model, const QByteArray& frame, const QString& settings)
                -> std::optional<QByteArray> {
                // The page number travels low byte first: page 1000 is 0xE8, 0x03. The casts stop
                // a char above 127 from turning negative.
                const int cell = static_cast<uint8_t>(frame[2]) | (static_cast<uint8_t>(frame[3]) << 8);
                // No answer also means no effect: the built-in command is not run, so a silent
                // write leaves its cell as it was.
                if (silentPages->count(cell))
                    return std::nullopt;
                return model.answerBuiltIn(frame, settings);
            };
            m.setHandler(CommandCode::ReadCell, handler);
            m.setHandler(CommandCode::WriteCell, handler);
        });
        ls().LinkFailed = false;
        ls().CurrentSlot = 0;
        ls().CurrentAddress = 0;
    }

    std::shared_ptr<std::set<int>> silent = std::make_shared<std::set<int>>();
};

TEST_F(FlashSimTest, AWholeReadFillsTheImageAndAPageWithoutAnswerEndsIt) {
    FlashImageData image{};
    const FlashReadResult whole = FlashReadPages(ctx, image, 0, FlashLastPage);
    EXPECT_TRUE(whole.complete);
    EXPECT_EQ(image, Pattern());

    silent->insert(FlashLastPage);
    FlashImageData again{};
    std::vector<int> announced;
    // Progress is reported before the page's answer is known: 1023 is announced although it then
    // fails. Pages read before the failure stay in the image.
    const FlashReadResult r = FlashReadPages(ctx, again, 1020, FlashLastPage, {}, [&](int p) { announced.push_back(p); });
    EXPECT_FALSE(r.complete) << "a read that fails on its last page is incomplete";
    EXPECT_EQ(r.failedPage, FlashLastPage);
    EXPECT_EQ(announced, (std::vector<int>{1020, 1021, 1022, 1023}));
    EXPECT_EQ(PageOf(again, 1022), PageOf(Pattern(), 1022));
}

TEST_F(FlashSimTest, AModulePageComesFromAnswerByteOneAndAStopEndsTheRead) {
    ls().CurrentSlot = 1;
    ls().CurrentAddress = 1;
    FlashImageData image{};
    int pages = 0;
    // The stop condition is asked before each page. After pages 0, 1 and 2 have been announced it
    // holds, so page 3 is never requested and three frames are sent.
    const FlashReadResult r = FlashReadPages(ctx, image, 0, 100, [&] { return pages == 3; }, [&](int) { ++pages; });
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.complete);
    // Pattern page 2 is 59, 66, 73, 80, so the module must deliver 80, 73, 66, 59.
    const PageBytes p = PageOf(Pattern(), 2);
    EXPECT_EQ(PageOf(image, 2), (PageBytes{p[3], p[2], p[1], p[0]}));
    EXPECT_EQ(sim.frameCount(), 3U);
}

TEST_F(FlashSimTest, AWholeWritePassesOverThreeSilentPagesListsThemAndStoresAtTheEnd) {
    FlashImageData image{};
    image.fill(0x5A);
    silent->insert({7, 300, 1000});
    const FlashWriteResult r = FlashWriteImage(ctx, image);
    // Three failed pages still count as a finished write; the caller has to look at failedPages to
    // learn that the unit is not a full copy.
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(r.failedPages, (QList<int>{7, 300, 1000}));
    const auto frames = sim.frameBytes();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), Bytes({0, 0, 0, 0, 0, 0, 0, 0})) << "the store command ends the write";
    EXPECT_EQ(sim.cell(0, 0, 6), (Cell{0x5A, 0x5A, 0x5A, 0x5A}));
    EXPECT_EQ(sim.cell(0, 0, 7), (Cell{PageOf(Pattern(), 7)[0], PageOf(Pattern(), 7)[1], PageOf(Pattern(), 7)[2],
                                       PageOf(Pattern(), 7)[3]}));
    EXPECT_EQ(PageListText(r.failedPages), QStringLiteral("7, 300, 1000"));
}

TEST_F(FlashSimTest, TheFourthSilentPageEndsTheWriteWithoutStore) {
    FlashImageData image{};
    image.fill(1);
    // Page 0 is written, pages 1 to 4 use up the tolerance, and page 5 is never tried, which is
    // why it is missing from the list.
    silent->insert({1, 2, 3, 4, 5});
    const FlashWriteResult r = FlashWriteImage(ctx, image);
    EXPECT_TRUE(r.aborted);
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.failedPages, (QList<int>{1, 2, 3, 4}));
    for (const QByteArray& f : sim.frameBytes()) {
        EXPECT_NE(static_cast<uint8_t>(f[0]), CommandCode::StoreSettings);
        EXPECT_LE(static_cast<uint8_t>(f[2]), 4) << "nothing after the fourth failed page";
    }
}

TEST_F(FlashSimTest, OnePageIsWrittenAndReadBackOrRefused) {
    const auto written = WritePageVerified(ctx, 12, {10, 20, 30, 40});
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, (PageBytes{10, 20, 30, 40}));
    EXPECT_EQ(sim.cell(0, 0, 12), (Cell{10, 20, 30, 40}));
    // Without this check the loop below would pass on an empty list.
    EXPECT_FALSE(sim.frameBytes().empty());
    for (const QByteArray& f : sim.frameBytes())
        EXPECT_NE(static_cast<uint8_t>(f[0]), CommandCode::StoreSettings) << "one page is written without a store";

    // A unit that keeps other bytes than it was sent.
    sim.configure([](SimModel& m) {
        // The unit echoes the frame as sent but stores a zero in its last byte, so the answer
        // alone looks like success. Only reading the page back reveals it; the test bytes hold no
        // zero, so the change always shows.
        m.setHandler(CommandCode::WriteCell, [](SimModel& model, const QByteArray& frame, const QString& s) {
            QByteArray changed = frame;
            changed[7] = 0;
            return model.answerBuiltIn(changed, s).has_value() ? std::optional(frame) : std::nullopt;
        });
    });
    EXPECT_FALSE(WritePageVerified(ctx, 13, {1, 2, 3, 4}).has_value());
    // The write handler set above does not look at `silent`; page 14 goes unanswered through the
    // read handler from SetUp.
    silent->insert(14);
    EXPECT_FALSE(WritePageVerified(ctx, 14, {1, 2, 3, 4}).has_value());
}

} // namespace
