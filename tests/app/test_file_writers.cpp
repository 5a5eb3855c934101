// Every writer of the program's files, on a full disk and with something that is no regular file
// where its file goes (a FIFO, a link to one, a device, a link to one). A full disk is never taken
// for a written file: the writer says it failed, and the user is shown what its window shows for a
// file error; an appending writer whose line the disk takes in part leaves the file as it was. A
// name of 255 bytes is written as any other. A FIFO or device is refused at once, named, and left as it was: nothing waits for a
// reader of the FIFO, nothing is written into it or into the device, and no device is replaced by a
// regular file.
#include "FakeMainWindow.h"
#include "FileLimits.h"
#include "OddFiles.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/CsvRecorder.h"
#include "core/IniFiles.h"
#include "core/Ui.h"
#include "ir_module/IrCalibrationRun.h"
#include "ir_module/IrLiveReadout.h"
#include "modules/ModuleService.h"
#include "operation/ResultsFormat.h"
#include "service_tools/FlashImage.h"
#include "service_tools/ReportGrid.h"
#include "standalone/RecordFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <tuple>

using namespace tervo;
using namespace tervo::test;

namespace {

// What the user learns of a failed write.
enum class Told {
    Nothing,       // the caller shows its own fixed text
    Name,          // the file's name
    NameAndReason, // the file's name and why it was not written
};

class WriterFixture {
public:
    WriterFixture() {
        ctx.ui().setScripted(true);
        ctx.get<CoreState>().DataFolder = data.path();
        ctx.dict().insert(QStringLiteral("TxtMsg_061"), QStringLiteral("The file could not be written"));
        ctx.dict().insert(QStringLiteral("Txt_Results_101"), QStringLiteral("Results not recorded:"));
        QDir().mkpath(data.filePath(QStringLiteral("results")));
    }

    // The text of the last box shown, or the last status-bar text.
    QString lastBox() { return ctx.ui().shown().isEmpty() ? QString() : ctx.ui().shown().last().text; }
    QString lastStatus() const { return mainWindow.panelTexts.isEmpty() ? QString() : mainWindow.panelTexts.last().second; }

    QTemporaryDir data;
    AppContext ctx;
    FakeMainWindow mainWindow{ctx};
};

struct Writer {
    const char* name;
    const char* file; // where it writes, in the data folder
    Told told;
    // A file there before is kept whole when the new one cannot be written.
    bool replaces;
    // Adds to the file there before.
    bool appends;
    // Writes the file named by the path it is given (the others write a name of their own).
    bool anyName;
    // Writes once; true when it reports the file written. told gets what the user is shown, or the
    // error text it hands to the window that shows it.
    bool (*write)(WriterFixture& f, const QString& path, QString& told);
};

const Writer Writers[] = {
    {"ModuleResults", "Results.csv", Told::NameAndReason, false, true, true,
     [](WriterFixture&, const QString& path, QString& told) { return AppendToFile(path, "\"10:00:00\";\r\n", &told); }},
    {"StandaloneRecording", "results/Recording_FLK-1-2-03.csv", Told::NameAndReason, false, true, false,
     [](WriterFixture& f, const QString&, QString& told) {
         const bool written = ZapiszWynikDoPliku(f.ctx, QStringLiteral("FLK-1-2-03"), {});
         told = f.lastBox();
         return written;
     }},
    {"StandaloneCapture", "Tymczas_FLK-1-2-03.csv", Told::Name, false, false, false,
     [](WriterFixture& f, const QString&, QString& told) {
         const bool written = WriteCaptureFile(f.ctx, QStringLiteral("FLK-1-2-03"), CalibrationGrid{});
         told = f.lastStatus();
         return written;
     }},
    {"ModuleResultsCsv", "ResultsCsv.csv", Told::NameAndReason, false, true, true,
     [](WriterFixture&, const QString& path, QString& told) {
         ResultsCsv csv(path);
         return csv.record({QStringLiteral("Time"), QStringLiteral("X1")}, {QStringLiteral("1")}, QTime(10, 0), &told);
     }},
    {"ResultsRecording", "results/Results.csv", Told::NameAndReason, false, true, true,
     [](WriterFixture& f, const QString& path, QString& told) {
         RecordingFile file(f.ctx);
         const bool written = file.AppendTextLine(path, {QStringLiteral("\"1\";")}, {QStringLiteral("\"Time\";")});
         told = f.lastStatus();
         return written;
     }},
    {"CsvRecorder", "results/Recording.csv", Told::NameAndReason, false, true, true,
     [](WriterFixture& f, const QString& path, QString& told) {
         CsvRecorder recorder(f.ctx, QStringLiteral("TxtMsg_061"));
         const bool written = recorder.open(path, {{"X1 [uV]", "Unit"}}) && recorder.record({1, "ppm"});
         recorder.close();
         told = f.lastBox();
         return written;
     }},
    {"InfraredCapture", "Tymczas_23456789.csv", Told::Nothing, true, false, true,
     [](WriterFixture& f, const QString& path, QString&) { return WritePointFile(f.ctx, path, CalibrationGrid{}, 0); }},
    {"InfraredCalibrationRecord", "CalibrationRecord_23456789.csv", Told::Nothing, false, false, false,
     [](WriterFixture& f, const QString&, QString&) {
         return quarel::OdeslijTabeleKalibracyjna(f.ctx, IrRecordTexts{QStringLiteral("23456789"),
                                                                       QStringLiteral("CO2"), QStringLiteral("5%")});
     }},
    {"Settings", "tervo.ini", Told::NameAndReason, true, false, true,
     [](WriterFixture&, const QString& path, QString& told) {
         IniDocument doc;
         doc.setValue(QStringLiteral("Settings"), QStringLiteral("Com"), QStringLiteral("2"));
         FileError error;
         const bool written = doc.save(path, error);
         told = error.Description;
         return written;
     }},
    {"FlashImage", "image.bin", Told::NameAndReason, true, false, true,
     [](WriterFixture&, const QString& path, QString& told) {
         return WriteFlashImageFile(path, FlashImageData{}, true, &told);
     }},
    {"ReportExport", "report.csv", Told::NameAndReason, true, false, true,
     [](WriterFixture&, const QString& path, QString& told) {
         return WriteReportCsv(path, QStringLiteral(";"), {QStringLiteral("Report"), QStringLiteral("1"), {}},
                               ReportTable{}, 0, 0, told);
     }},
    {"ProgramInfo", "program_info.txt", Told::Nothing, false, true, false,
     [](WriterFixture& f, const QString&, QString&) {
         const qsizetype boxes = f.ctx.ui().shown().size();
         AppendProgramInfo(f.ctx, QStringLiteral("the program started"));
         return f.ctx.ui().shown().size() == boxes;
     }},
};

void PrintTo(const Writer& w, std::ostream* out) {
    *out << w.name;
}

// ---- A full disk ----

class FullDisk : public ::testing::TestWithParam<Writer>, public WriterFixture {};

// The disk takes the first few bytes and then no more: the writer reports the failure with the
// system's reason, and a writer that replaces its file keeps the file there before.
TEST_P(FullDisk, IsToldAndNeverReportedWritten) {
    const Writer& w = GetParam();
    const QString path = data.filePath(QString::fromLatin1(w.file));
    const QByteArray before = "kept\r\n";
    if (w.replaces) {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write(before), before.size());
    }
    QString told;
    bool written = true;
    {
        const FileSizeLimit fullDisk(8);
        written = w.write(*this, path, told);
    }
    EXPECT_FALSE(written);
    if (w.told != Told::Nothing) {
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(path))) << told.toStdString();
    }
    if (w.told == Told::NameAndReason) {
        EXPECT_TRUE(told.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << told.toStdString();
    }
    if (w.replaces) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, FullDisk, ::testing::ValuesIn(Writers),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

// ---- A disk that fills in the middle of a line ----

class DiskFullMidLine : public ::testing::TestWithParam<Writer>, public WriterFixture {};

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An appending writer whose line the disk takes only in part fails and leaves the file as it was; once
// the disk has room again, its next write adds whole lines after what was there, never the rest of
// the half line. A new file the disk has no room for is left without a line, and the first write that
// fits gives it the lines a new file starts with.
TEST_P(DiskFullMidLine, LeavesTheFileAsItWas) {
    const Writer& w = GetParam();
    if (!w.appends)
        GTEST_SKIP() << "writes its file anew";
    const QString path = data.filePath(QString::fromLatin1(w.file));
    QString told;
    bool written = true;
    {
        const FileSizeLimit fullDisk(3);
        written = w.write(*this, path, told);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(Contents(path), QByteArray());
    ASSERT_TRUE(w.write(*this, path, told)) << told.toStdString();
    const QByteArray first = Contents(path);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(w.write(*this, path, told)) << told.toStdString();
    const QByteArray before = Contents(path);
    EXPECT_EQ(first.count('\n'), before.count('\n'));
    EXPECT_EQ(first.left(first.indexOf('\n')), before.left(before.indexOf('\n')));
    ASSERT_TRUE(before.endsWith('\n'));

    {
        const FileSizeLimit fullDisk(static_cast<rlim_t>(before.size()) + 3);
        written = w.write(*this, path, told);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(Contents(path), before);

    ASSERT_TRUE(w.write(*this, path, told)) << told.toStdString();
    const QByteArray after = Contents(path);
    ASSERT_TRUE(after.startsWith(before));
    // The added lines are those of the first write: the same count of lines, each ended.
    const QByteArray added = after.mid(before.size());
    EXPECT_TRUE(added.endsWith('\n'));
    EXPECT_LE(added.count('\n'), before.count('\n'));
    EXPECT_GT(added.count('\n'), 0);
    EXPECT_LE(added.size(), before.size()) << "no rest of a half line before the new lines";
}

INSTANTIATE_TEST_SUITE_P(Writers, DiskFullMidLine, ::testing::ValuesIn(Writers),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

// ---- The longest names ----

class LongestName : public ::testing::TestWithParam<Writer>, public WriterFixture {};

// A name of 255 bytes, the most the file system takes (also of characters of several bytes each), is
// written by every writer that writes the name it is given, and nothing is left beside it.
TEST_P(LongestName, IsWrittenAndNothingIsLeftBesideIt) {
    const Writer& w = GetParam();
    if (!w.anyName)
        GTEST_SKIP() << "writes a name of its own";
    const QString folder = QFileInfo(data.filePath(QString::fromLatin1(w.file))).absolutePath();
    for (const QString& name : {QString(251, u'a') + QStringLiteral(".csv"), QString(85, QChar(0x20AC)),
                                QString(83, QChar(0x20AC)) + QStringLiteral(".csv")}) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        const QString path = QDir(folder).filePath(name);
        const QStringList besides = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (w.replaces) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            ASSERT_EQ(old.write("kept\r\n"), 6);
        }
        QString told;
        EXPECT_TRUE(w.write(*this, path, told)) << told.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_GT(file.size(), 0);
        EXPECT_NE(file.readAll(), QByteArray("kept\r\n"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList(besides) << name);
        ASSERT_TRUE(QFile::remove(path));
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, LongestName, ::testing::ValuesIn(Writers),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

// ---- No regular file where the file goes ----

class NoRegularFile : public ::testing::TestWithParam<std::tuple<Writer, OddTarget>>, public WriterFixture {};

TEST_P(NoRegularFile, IsRefusedAtOnceNamedAndLeftAsItWas) {
    const Writer& w = std::get<0>(GetParam());
    const OddTarget& odd = std::get<1>(GetParam());
    const QString path = data.filePath(QString::fromLatin1(w.file));
    const OddTargetFile target(odd, path);
    if (!target.made())
        GTEST_SKIP() << "this process may not make " << odd.name;
    QString told;
    bool written = true;
    target.write([&] { written = w.write(*this, path, told); });
    EXPECT_FALSE(written);
    if (w.told != Told::Nothing) {
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(path))) << told.toStdString();
    }
    if (w.told == Told::NameAndReason) {
        EXPECT_TRUE(told.contains(QLatin1String(odd.kind))) << told.toStdString();
    }
    EXPECT_TRUE(target.stillThere());
    EXPECT_TRUE(target.nothingCameThrough());
}

INSTANTIATE_TEST_SUITE_P(Writers, NoRegularFile, ::testing::Combine(::testing::ValuesIn(Writers), ::testing::ValuesIn(OddTargets)),
                         [](const ::testing::TestParamInfo<std::tuple<Writer, OddTarget>>& info) {
                             return std::string(std::get<0>(info.param).name) + '_' + std::get<1>(info.param).name;
                         });

} // namespace
