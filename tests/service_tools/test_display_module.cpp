// The display/communication module's rules without a window: the screen image, the steps of a
// format, the flash loader's command line and a run of a stand-in loader, and the broadcast address.
#include "StubLoader.h"
#include "service_tools/DisplayModule.h"
#include "service_tools/NetworkHelpers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

// Checks the display module's rules without a window or a link: a 2048-byte answer turned into a
// 128 by 128 image, a format followed through its polls, the flash loader's arguments and run, and
// the broadcast address. Images are compared as lists of black points, collected row by row from
// the left, so expected points must stand in that order. The loader runs start real child
// processes from temporary folders, which shows arguments, exit codes and cancelling as the system
// delivers them. The format cases are sequences, since the result of a poll depends on the polls
// before it.
std::vector<QPoint> BlackPoints(const QImage& image) {
    std::vector<QPoint> points;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(0, 0, 0))
                points.emplace_back(x, y);
    return points;
}

TEST(DisplayScreen, EachSetBitIsOnePointMostSignificantBitLeftmost) {
    struct Case {
        int byteIndex;
        uint8_t value;
        std::vector<QPoint> points;
    };
    // A row takes 16 bytes, so byte i lies in row i / 16 and starts at x = 8 * (i % 16). Byte 83
    // is row 5 from x 24, and 0xA0 sets its first and third bits, giving x 24 and 26.
    const Case cases[] = {
        {0, 0x80, {{0, 0}}},
        {0, 0x01, {{7, 0}}},
        {17, 0x80, {{8, 1}}},
        {2047, 0x01, {{127, 127}}},
        {16 * 5 + 3, 0xA0, {{24, 5}, {26, 5}}},
    };
    for (const Case& c : cases) {
        QByteArray answer(ScreenBytes, '\0');
        answer[c.byteIndex] = static_cast<char>(c.value);
        const std::optional<QImage> image = DecodeScreen(answer);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), QSize(128, 128));
        EXPECT_EQ(BlackPoints(*image), c.points) << "byte " << c.byteIndex << " = " << int(c.value);
        // None of the cases touches the point (64, 64), so it must show the colour of a clear bit.
        EXPECT_EQ(image->pixel(64, 64), ScreenBackground);
    }
}

TEST(DisplayScreen, OnlyAWholeImageIsDecoded) {
    // One byte too few and one too many are both refused; an answer is neither padded nor cut to
    // fit.
    for (const int size : {0, 8, ScreenBytes - 1, ScreenBytes + 1})
        EXPECT_FALSE(DecodeScreen(QByteArray(size, '\xFF')).has_value()) << size << " bytes";
}

TEST(DisplayFormat, PollsFollowTheModuleUntilItEndsOrStalls) {
    using Step = FormatProgressTracker::Step;
    struct Poll {
        uint8_t state;
        int count;
        Step step;
        int maximum;
        int value;
    };
    struct Case {
        const char* name;
        std::vector<Poll> polls;
    };
    // The module reports what is left. States 0 and 1 set the maximum to the count; states 2 and 3
    // move the value to maximum minus count, 500 - 200 = 300. The same count twice is a stall, and
    // the count that opened the range takes part in that: 20 after a range of 20 stalls at once. A
    // failed poll leaves the maximum and value as they were.
    const Case cases[] = {
        {"progress, then no progress",
         {{1, 500, Step::Running, 500, 0}, {3, 200, Step::Running, 500, 300}, {3, 200, Step::Stalled, 500, 300}}},
        {"progress to the end",
         {{0, 500, Step::Running, 500, 0}, {2, 450, Step::Running, 500, 50}, {4, 0, Step::Completed, 500, 500}}},
        {"no answer", {{1, 500, Step::Running, 500, 0}, {255, 65535, Step::Failed, 500, 0}}},
        {"unknown state", {{7, 10, Step::Failed, 0, 0}}},
        {"a new range starts again", {{1, 10, Step::Running, 10, 0}, {3, 4, Step::Running, 10, 6},
                                      {1, 20, Step::Running, 20, 0}, {3, 20, Step::Stalled, 20, 0}}},
    };
    for (const Case& c : cases) {
        // The tracker remembers the last count and range, so each case needs a fresh one.
        FormatProgressTracker tracker;
        for (size_t i = 0; i < c.polls.size(); ++i) {
            const Poll& p = c.polls[i];
            EXPECT_EQ(tracker.poll(p.state, p.count), p.step) << c.name << ", poll " << i;
            EXPECT_EQ(tracker.minimum(), 0);
            EXPECT_EQ(tracker.maximum(), p.maximum) << c.name << ", poll " << i;
            EXPECT_EQ(tracker.value(), p.value) << c.name << ", poll " << i;
        }
    }
}

TEST(FlashLoader, TheFirmwarePathIsOneAbsoluteArgumentWhateverItHolds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // These names would be split, expanded or run by a shell, or read as an option; each must stay
    // a single list element at the same position.
    const QString names[] = {"firmware v2.hex", "a;b.hex", "it's \"new\".hex", "$(reboot).hex", "-e.hex",
                             "with\nnewline.hex"};
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        const QStringList args = FlashLoaderArguments(path, QStringLiteral("/dev/ttyUSB 1"));
        EXPECT_EQ(args, (QStringList{"-b", "115200", "-w", path, "-v", "-g", "0x08000000", "/dev/ttyUSB 1"}))
            << name.toStdString();
    }
    // A relative name is taken in the working folder and given as an absolute path, so it never starts
    // with "-" and reads as an option.
    const QStringList relative = FlashLoaderArguments(QStringLiteral("-w"), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(relative.at(3), QDir::current().absoluteFilePath(QStringLiteral("-w")));
}

TEST(FlashLoader, ARunHandsOverTheArgumentsUntouchedAndReportsTheExitCode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString stub = WriteStubLoader(dir.path(), 3, "stub wrote 12 pages");
    ASSERT_FALSE(stub.isEmpty());
    // The lone star and the empty argument would be expanded or lost if the command went through a
    // shell line.
    const QStringList args{"-w", dir.filePath("my firmware; $(x) 'q'.hex"), "*", ""};

    const FlashLoaderResult result = RunFlashLoader(stub, args);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(StubArguments(stub), args);
    EXPECT_EQ(FlashLoaderReport(result),
              "ended with exit code 3.\r\n\r\nstub wrote 12 pages");
}

// A loader that prints without end keeps only the last part of its output, and one that never ends
// is ended by Cancel (terminate, and kill when terminate is not enough).
TEST(FlashLoader, OutputIsBoundedAndCancelEndsTheLoader) {
    const QString yes = QStandardPaths::findExecutable(QStringLiteral("yes"));
    ASSERT_FALSE(yes.isEmpty());
    qint64 seen = 0;
    // The callback gets the total of bytes printed so far, not the size of the kept part, and
    // returning true cancels the run. That is why seen can pass eight times the limit while the
    // kept output stays within it.
    FlashLoaderResult printer = RunFlashLoader(yes, {QStringLiteral("page")}, [&seen](qint64 outputBytes) {
        seen = outputBytes;
        return outputBytes > 8 * FlashLoaderOutputKept;
    });
    EXPECT_TRUE(printer.started);
    EXPECT_TRUE(printer.cancelled);
    EXPECT_GT(seen, 8 * FlashLoaderOutputKept);
    EXPECT_LE(printer.output.size(), FlashLoaderOutputKept);
    EXPECT_TRUE(printer.output.endsWith(QStringLiteral("page\n")));
    EXPECT_TRUE(FlashLoaderReport(printer).contains(QStringLiteral("cancelled")));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString stubborn = dir.filePath(QStringLiteral("stubborn loader"));
    QFile f(stubborn);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script ignores TERM, so terminate leaves it running and the run can end only through
    // kill.
    f.write("#!/bin/sh\ntrap '' TERM\necho waiting\nwhile :; do sleep 1; done\n");
    // Closed before the run so that the whole script is on disk when it starts.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    bool printed = false;
    const FlashLoaderResult never = RunFlashLoader(stubborn, {}, [&printed](qint64 outputBytes) {
        // Cancel waits for the first output. The script sets its trap before it prints, so by then
        // TERM is surely ignored; an earlier cancel could end it with terminate and leave kill
        // untested.
        printed = printed || outputBytes > 0;
        return printed;
    });
    EXPECT_TRUE(never.cancelled);
    EXPECT_TRUE(never.output.contains(QStringLiteral("waiting")));
}

TEST(FlashLoader, AProgramThatCannotStartIsReportedAsSuch) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FlashLoaderResult result = RunFlashLoader(dir.filePath("no loader"), {});
    EXPECT_FALSE(result.started);
    EXPECT_TRUE(FlashLoaderReport(result).startsWith("could not be started: "));
}

TEST(FlashLoader, TheProgramIsFoundOnThePathOrAsARunnableFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString stub = WriteStubLoader(dir.path(), 0, "");
    QFile plain(dir.filePath("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    EXPECT_EQ(ResolveLoaderProgram(stub), stub);
    EXPECT_EQ(ResolveLoaderProgram(dir.filePath("plain.txt")), QString()) << "not executable";
    EXPECT_EQ(ResolveLoaderProgram(dir.filePath("missing")), QString());
    // A folder usually has its execute permission set too, so that permission alone must not make
    // a path count as a program.
    EXPECT_EQ(ResolveLoaderProgram(dir.path()), QString()) << "a folder";
    // A bare name is looked up on the PATH, while a full path is taken as it stands.
    EXPECT_EQ(ResolveLoaderProgram(QStringLiteral("sh")), QStandardPaths::findExecutable("sh"));
    EXPECT_EQ(ResolveLoaderProgram(QStringLiteral("no-such-loader-here")), QString());
}

TEST(BroadcastAddress, TheMaskOfTheLocalAddressKeepsItsWholeBytes) {
    const std::vector<IpAddressRow> rows = {
        {{127, 0, 0, 1}, {255, 0, 0, 0}},
        {{192, 168, 10, 7}, {255, 255, 255, 0}},
        {{10, 1, 2, 3}, {255, 255, 0, 0}},
        {{10, 1, 2, 3}, {255, 255, 255, 0}}, // the first row of an address counts
        {{172, 16, 5, 9}, {255, 255, 240, 0}},
    };
    struct Case {
        const char* local;
        const char* broadcast;
    };
    const Case cases[] = {
        {"192.168.10.7", "192.168.10.255"}, {"10.1.2.3", "10.1.255.255"},   {"127.0.0.1", "127.255.255.255"},
        {"172.16.5.9", "172.16.255.255"},   {"192.168.10.8", "255.255.255.255"}, {"", "255.255.255.255"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BroadcastAddress(QString::fromLatin1(c.local), rows), c.broadcast) << c.local;
    EXPECT_EQ(FormatIpAddress({0, 10, 200, 255}), "0.10.200.255");
}

TEST(BroadcastAddress, TheSystemsLoopbackAddressIsListedWithItsMask) {
    // This reads the interfaces of the machine that runs the test, so it needs a loopback
    // interface with the usual address and mask.
    const std::vector<IpAddressRow> rows = loadInternetInterface();
    const auto loopback = std::find_if(rows.begin(), rows.end(),
                                       [](const IpAddressRow& r) { return FormatIpAddress(r.address) == "127.0.0.1"; });
    // Stops the test here when no row matches, because the next line reads through the iterator.
    ASSERT_NE(loopback, rows.end());
    EXPECT_EQ(FormatIpAddress(loopback->mask), "255.0.0.0");
}

} // namespace
