// The one writer of the program's files. Replacing: the file written beside its target and renamed
// over it when complete: what a reader of the target sees before, after a success and after a
// failure, and what the new file's permissions are. Every way of writing: a full disk fails the
// write with the system's reason, and no FIFO or device is ever opened where the file goes.
#include "FileLimits.h"
#include "OddFiles.h"
#include "core/FileWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

using namespace tervo;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

mode_t ModeOf(const QString& path) {
    struct stat s {};
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? (s.st_mode & 07777) : 0;
}

QStringList FilesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

class FileWriterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("out.csv"));
};

TEST_F(FileWriterTest, TheTargetChangesOnlyAtCommitAndKeepsItsPermissions) {
    WriteAll(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    FileWriter file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.writeAll(QByteArray("new ")));
    ASSERT_TRUE(file.writeAll("text"));
    EXPECT_EQ(ReadAll(path), QByteArray("old")) << "a reader sees the old file while the new one is written";
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("new text"));
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(FilesIn(dir), QStringList{QStringLiteral("out.csv")}) << "nothing is left beside it";
}

TEST_F(FileWriterTest, ANewFileTakesTheUsersUsualPermissions) {
    const mode_t mask = ::umask(022);
    FileWriter file(path);
    const bool written = file.open() && file.writeAll(QByteArray("x")) && file.commit();
    ::umask(mask);
    ASSERT_TRUE(written) << file.errorString().toStdString();
    EXPECT_EQ(ModeOf(path), 0644u);
}

TEST_F(FileWriterTest, ACancelledOrAbandonedWriteKeepsTheOldFileAndLeavesNothing) {
    WriteAll(path, "old");
    {
        FileWriter file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.writeAll(QByteArray("half")));
        file.cancel();
        EXPECT_FALSE(file.commit());
    }
    {
        FileWriter file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.writeAll(QByteArray("half")));
    } // gone without a commit
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
    EXPECT_EQ(FilesIn(dir), QStringList{QStringLiteral("out.csv")});
}

// A link is followed and stays, also when the file it points to is not there yet (it is made where
// the link points), when it points to it by a relative name, or through another link.
TEST_F(FileWriterTest, ALinkIsFollowedAndStays) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere/real.csv"));
    const QString hop = dir.filePath(QStringLiteral("hop.csv"));
    struct {
        const char* name;
        bool there;
        QString linkTarget; // what the link holds
        QString real;       // the file written
        QString hopTarget;  // non-empty: the link points to a second link holding this
    } const cases[] = {
        {"to a file", true, elsewhere, elsewhere, {}},
        {"to no file yet", false, elsewhere, elsewhere, {}},
        {"by a relative name", false, QStringLiteral("elsewhere/real.csv"), elsewhere, {}},
        {"through another link", false, hop, elsewhere, QStringLiteral("elsewhere/real.csv")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QFile::remove(hop);
        QFile::remove(elsewhere);
        if (c.there)
            WriteAll(elsewhere, "old");
        if (!c.hopTarget.isEmpty()) {
            ASSERT_EQ(::symlink(QFile::encodeName(c.hopTarget).constData(), QFile::encodeName(hop).constData()), 0);
        }
        ASSERT_EQ(::symlink(QFile::encodeName(c.linkTarget).constData(), QFile::encodeName(path).constData()), 0);
        FileWriter file(path);
        ASSERT_TRUE(file.open() && file.writeAll(QByteArray("new")) && file.commit()) << file.errorString().toStdString();
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(ReadAll(c.real), QByteArray("new"));
        EXPECT_TRUE(c.hopTarget.isEmpty() || QFileInfo(hop).isSymLink());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  c.hopTarget.isEmpty() ? QStringList{QStringLiteral("out.csv")}
                                        : QStringList({QStringLiteral("hop.csv"), QStringLiteral("out.csv")}))
            << "nothing is left beside the link";
    }
}

TEST_F(FileWriterTest, AFileOrFolderThatMayNotBeChangedIsRefusedWithAReason) {
    FileWriter nowhere(dir.filePath(QStringLiteral("no/such/folder/x.csv")));
    EXPECT_FALSE(nowhere.open());
    EXPECT_FALSE(nowhere.errorString().isEmpty());

    // Two links that point to each other name no file: the links stay as they were.
    const QString other = dir.filePath(QStringLiteral("other.csv"));
    ASSERT_EQ(::symlink("other.csv", QFile::encodeName(path).constData()), 0);
    ASSERT_EQ(::symlink("out.csv", QFile::encodeName(other).constData()), 0);
    FileWriter loop(path);
    EXPECT_FALSE(loop.open());
    EXPECT_FALSE(loop.errorString().isEmpty());
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(QFileInfo(other).isSymLink());
    ASSERT_TRUE(QFile::remove(path) && QFile::remove(other));

    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may change any file";
    WriteAll(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    FileWriter readOnly(path);
    EXPECT_FALSE(readOnly.open());
    EXPECT_FALSE(readOnly.errorString().isEmpty());
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
}

struct WayCase {
    const char* name;
    FileWriter::Mode mode;
    QByteArray after; // the file after "new text" was written over "old" (Replace: at commit)
};

const WayCase Ways[] = {
    {"Append", FileWriter::Mode::Append, "oldnew text"},
    {"Overwrite", FileWriter::Mode::Overwrite, "new text"},
    {"Replace", FileWriter::Mode::Replace, "new text"},
};

// Each way of writing on a plain file, on a full disk and with something that is no regular file
// where the file goes.
TEST_F(FileWriterTest, EveryWayWritesRegularFilesOnlyAndReportsAFullDisk) {
    for (const WayCase& way : Ways) {
        SCOPED_TRACE(way.name);
        WriteAll(path, "old");
        {
            FileWriter file(path, way.mode);
            ASSERT_TRUE(file.open()) << file.errorString().toStdString();
            EXPECT_TRUE(file.existed());
            ASSERT_TRUE(file.writeAll("new ") && file.writeAll("text"));
            ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
            EXPECT_EQ(ReadAll(path), way.after);
        }

        // The disk takes six bytes more: the write that meets the limit fails, later ones too, and the
        // commit; the reason names the file.
        WriteAll(path, "old");
        {
            FileWriter file(path, way.mode);
            ASSERT_TRUE(file.open());
            const test::FileSizeLimit fullDisk(9);
            EXPECT_TRUE(file.writeAll("new "));
            EXPECT_FALSE(file.writeAll("text and more"));
            EXPECT_FALSE(file.writeAll("x"));
            EXPECT_FALSE(file.commit());
            EXPECT_EQ(file.errorNumber(), ErrDiskFull);
            EXPECT_EQ(file.errorString(), path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EFBIG)));
        }
        if (way.mode == FileWriter::Mode::Replace) {
            EXPECT_EQ(ReadAll(path), QByteArray("old"));
            EXPECT_EQ(FilesIn(dir), QStringList{QStringLiteral("out.csv")});
        }
        if (way.mode == FileWriter::Mode::Append) {
            EXPECT_EQ(ReadAll(path), QByteArray("oldnew ")) << "the write the disk took in part is cut off again";
        }

        for (const test::OddTarget& odd : test::OddTargets) {
            SCOPED_TRACE(odd.name);
            const test::OddTargetFile target(odd, path);
            if (!target.made())
                continue; // a device this process may not make
            bool opened = true;
            FileWriter file(path, way.mode);
            target.write([&] { opened = file.open(); });
            EXPECT_FALSE(opened);
            EXPECT_FALSE(file.writeAll("x"));
            EXPECT_FALSE(file.commit());
            EXPECT_EQ(file.errorNumber(), ErrFileAccess);
            EXPECT_TRUE(file.errorString().startsWith(path)) << file.errorString().toStdString();
            EXPECT_TRUE(file.errorString().endsWith(QLatin1String(odd.kind))) << file.errorString().toStdString();
            EXPECT_TRUE(target.stillThere());
            EXPECT_TRUE(target.nothingCameThrough());
        }
    }
}

// Parts written as one: more parts than one system call takes, empty ones among them, come out in
// order; a disk that fills in the middle of a part fails the write, and the commit keeps the old file.
TEST_F(FileWriterTest, PartsAreWrittenInOrderAndAFullDiskInTheirMiddleFailsThem) {
    std::vector<QByteArray> bytes;
    for (int i = 0; i < 150; ++i)
        bytes.push_back(i % 7 == 3 ? QByteArray() : QByteArray::number(i) + ',');
    const std::vector<QByteArrayView> parts(bytes.begin(), bytes.end());
    QByteArray whole;
    for (const QByteArray& b : bytes)
        whole += b;
    for (const rlim_t room : {rlim_t(1) << 30, rlim_t(100)}) {
        SCOPED_TRACE(room);
        WriteAll(path, "old");
        FileWriter file(path);
        ASSERT_TRUE(file.open());
        bool written = false;
        {
            const test::FileSizeLimit disk(room);
            written = file.writeAll(parts);
        }
        EXPECT_EQ(written, static_cast<qsizetype>(room) > whole.size());
        EXPECT_EQ(file.commit(), written);
        EXPECT_EQ(ReadAll(path), written ? whole : QByteArray("old"));
        EXPECT_EQ(file.errorNumber(), written ? 0 : ErrDiskFull);
    }
}

// An append the disk takes only in part, the limit falling inside a line: the write fails and the
// file ends where it ended before that write (lines written whole before it stay), so that an append
// after the disk has room again adds whole lines only, never the rest of a half line.
TEST_F(FileWriterTest, AFailedAppendLeavesTheFileAsItWasAndTheNextAppendAddsWholeLines) {
    struct Case {
        const char* name;
        QByteArray whole;                   // written whole first, in the same opening
        std::vector<QByteArray> failing;    // the write the disk takes in part, as its parts
        rlim_t room;                        // where the file may end
        QByteArray after;                   // the file after the failed write
    };
    const Case cases[] = {
        {"a line cut in its middle", {}, {"line 1\n"}, 8, "old\n"},
        {"the second line of one write cut", {}, {"line 1\nline 2\n"}, 14, "old\n"},
        {"a line of parts cut inside a part", {}, {"li", "ne 1", "\n"}, 9, "old\n"},
        {"a line cut after a whole one", "line 1\n", {"line 2\n"}, 15, "old\nline 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(path, "old\n");
        {
            FileWriter file(path, FileWriter::Mode::Append);
            ASSERT_TRUE(file.open());
            const std::vector<QByteArrayView> parts(c.failing.begin(), c.failing.end());
            const test::FileSizeLimit fullDisk(c.room);
            ASSERT_TRUE(c.whole.isEmpty() || file.writeAll(c.whole));
            EXPECT_FALSE(file.writeAll(parts));
            EXPECT_EQ(file.errorNumber(), ErrDiskFull);
            EXPECT_EQ(ReadAll(path), c.after);
            EXPECT_FALSE(file.commit());
        }
        FileWriter next(path, FileWriter::Mode::Append);
        ASSERT_TRUE(next.open() && next.writeAll("line 3\n") && next.commit()) << next.errorString().toStdString();
        EXPECT_EQ(ReadAll(path), c.after + "line 3\n");
    }
}

// The longest names the file system takes (255 bytes, also of characters of several bytes each) are
// written every way, and nothing is left beside them.
TEST_F(FileWriterTest, TheLongestNamesAreWrittenEveryWay) {
    const QString names[] = {
        QString(251, u'a') + QStringLiteral(".csv"),
        QString(85, QChar(0x20AC)),                      // 85 euro signs of 3 bytes
        QString(83, QChar(0x20AC)) + QStringLiteral(".csv"), // 253 bytes
    };
    for (const QString& name : names) {
        ASSERT_LE(QFile::encodeName(name).size(), 255);
        for (const WayCase& way : Ways) {
            SCOPED_TRACE(way.name);
            SCOPED_TRACE(QFile::encodeName(name).size());
            const QString target = dir.filePath(name);
            WriteAll(target, "old");
            FileWriter file(target, way.mode);
            ASSERT_TRUE(file.open() && file.writeAll("new ") && file.writeAll("text") && file.commit())
                << file.errorString().toStdString();
            EXPECT_EQ(ReadAll(target), way.after);
            EXPECT_EQ(FilesIn(dir), QStringList{name});
            QFile::remove(target);
        }
    }
}

// A program killed while it replaces a file (the settings, waiting for the disk, or an export) leaves
// the old file as it was and nothing beside it; nothing is beside it while it writes either. The
// helper program starts the write, says so and waits; it is killed there.
TEST_F(FileWriterTest, AReplacingWriteKilledHalfWayLeavesNothingBesideTheTarget) {
    for (const char* flush : {"export", "settings"}) {
        SCOPED_TRACE(flush);
        WriteAll(path, "old");
        QProcess helper;
        helper.start(QStringLiteral(TERVO_FILE_WRITER_HELPER), {path, QString::fromLatin1(flush)});
        ASSERT_TRUE(helper.waitForStarted());
        QByteArray said;
        while (!said.contains('\n') && helper.waitForReadyRead(-1))
            said += helper.readAllStandardOutput();
        ASSERT_EQ(said, QByteArray("writing\n")) << helper.readAllStandardError().toStdString();
        EXPECT_EQ(FilesIn(dir), QStringList{QStringLiteral("out.csv")}) << "nothing is beside the target while it is written";
        helper.kill();
        ASSERT_TRUE(helper.waitForFinished(-1));
        EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(ReadAll(path), QByteArray("old"));
        EXPECT_EQ(FilesIn(dir), QStringList{QStringLiteral("out.csv")});
    }
}

} // namespace
