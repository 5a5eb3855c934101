// The CSV export of the report grid, byte for byte against files kept beside this test: generated
// reports of every firmware rule (plain and packed format bytes, plain and inverted relay states), both
// record layouts (the in/out bytes at 113 and at 115), odd bytes everywhere (no value, the largest and
// smallest values, unknown codes, decimals out of range, dates that are no dates), a point and a comma
// as the decimal separator, and choices of columns, separator and rows.
// TERVO_WRITE_GOLDEN=1 writes the files instead of comparing (only when the output is meant to change).
#include "ServiceToolsFixture.h"
#include "TestSupport.h"
#include "core/IniFiles.h"
#include "service_tools/ReportFile.h"
#include "service_tools/ReportGrid.h"
#include "service_tools/ServiceToolWindows.h"
#include "service_tools/frmFlashCardGrid.h"
#include "service_tools/frmFlashCardReports.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr int WaitLimitMs = 20000;
const QString GoldenDir = QStringLiteral(TERVO_SOURCE_DIR "/tests/service_tools/golden/");

// A report of `records` records: most hold the values a working unit writes (variables with a name,
// sensible units and decimals, the clock running a minute a record), every fifth is random bytes from
// end to end, and a few hold the extremes.
QByteArray MakeReport(const QByteArray& firmware, const QByteArray& device, int records, uint32_t seed) {
    ReportFileBuilder b(records);
    b.serial(seed * 977u).identifier({1, 2, 3, 4, 0xAB, 0xCD, 0xEF, 0x10}).xyzCodes(1, 2, 3);
    b.firmware(firmware).deviceName(device);
    uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state >> 24);
    };
    const auto bcd = [](int n) { return static_cast<uint8_t>((n / 10) * 16 + n % 10); };
    for (int r = 0; r < records; ++r) {
        if (r % 5 == 4) {
            for (int k = 0; k < ReportListedRecordBytes; ++k)
                b.recordByte(r, k, next());
            continue;
        }
        const int minute = r % 60;
        b.time(r, {bcd(r % 60), bcd(minute), bcd(r / 60 % 24), 0x28, 0x02, 0x24});
        b.recordByte(r, ReportRecordAt::Status, static_cast<uint8_t>(r % 11));
        for (int j = 1; j <= 8; ++j) {
            const int value = (r * 37 + j * 101) % 4000 - 1000;
            b.display(r, j, static_cast<uint8_t>((r + j) % 66), value, static_cast<uint8_t>((r + j) % 4),
                      static_cast<uint8_t>((r * j) % 21));
        }
        for (int p = 0; p < 8; ++p)
            b.output(r, p, static_cast<uint8_t>((r + p) % 70), (r * 13 + p) % 2000 - 500,
                     static_cast<uint8_t>(((r + p) % 4) | (((r + p) % 22) << 3)), static_cast<uint8_t>(p % 21),
                     static_cast<uint16_t>(4000 + r * 7 % 16000));
        b.recordByte(r, 107, static_cast<uint8_t>(r % 16)).recordByte(r, 108, static_cast<uint8_t>(r % 3));
        b.recordByte(r, 109, static_cast<uint8_t>(r % 17)).recordByte(r, 110, static_cast<uint8_t>(r % 2));
        b.recordByte(r, 111, static_cast<uint8_t>(r % 15)).recordByte(r, 112, static_cast<uint8_t>(r % 4));
        for (int k = 113; k <= 116; ++k)
            b.recordByte(r, k, next());
    }
    // The extremes: no value, the largest and the smallest value, decimals out of range, an unknown
    // unit, an output with no variable, bytes that are no BCD date.
    if (records > 3) {
        b.time(1, {0xFF, 0x99, 0x9A, 0x00, 0x00, 0xFF});
        b.recordNumber(1, 65535);
        b.display(1, 1, 0, 32767, 3, 0).display(1, 2, 1, -32767, 3, 1).display(1, 3, 2, NoReportValue, 1, 2);
        b.display(1, 4, 3, 12345, 5, 15).display(1, 5, 255, 1, 0, 99).display(1, 6, 200, -1, 2, 20);
        b.output(1, 0, 63, 32767, 0xFB, 0, 65535).output(1, 1, 64, 1, 0, 0, 0).output(1, 2, 0, NoReportValue, 0, 0, 1);
        b.output(1, 3, 5, -32767, 0x7F, 0xFF, 0);
        b.recordByte(1, 107, 255).recordByte(1, 108, 1).recordByte(1, 109, 12).recordByte(1, 110, 0);
        b.recordByte(1, 111, 13).recordByte(1, 112, 255);
        b.recordNumber(2, 0).display(2, 1, 0, 0, 0xFF, 0).display(2, 2, 7, -5, 0x81, 6);
    }
    return b.bytes();
}

struct GoldenCase {
    const char* file;
    const char* firmware;
    const char* device;
    const char* locale;
    const char* separator;
    int records;
    // Columns shown beside those shown at the opening, and columns hidden.
    std::vector<int> shown;
    std::vector<int> hidden;
    // The rows selected (0-based, either order); both -1: none, every row is written.
    int r1;
    int r2;
};

const GoldenCase Cases[] = {
    {"report_9.9.9.csv", "9.9.9", "Kolva 200", "en_US", ";", 300, {}, {}, -1, -1},
    {"report_10.3.4_chf3_all.csv", "10.3.4", "tervo CHF3", "en_US", ";", 300, {7, 8, 9, 10}, {}, -1, -1},
    {"report_16.0.0_comma.csv", "16.0.0", "Kolva 200", "pl_PL", ",", 300, {7, 8, 9, 10}, {}, -1, -1},
    {"report_17.1.2_chf3_rows.csv", "17.1.2", "tervo CHF3", "en_US", "\";", 300, {}, {0, 1, 12}, 250, 40},
    {"report_17.1.2_one_column.csv", "17.1.2", "Kolva 200", "pl_PL", ";", 200,
     {},
     {2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
     -1,
     -1},
};

class ReportGoldenTest : public ServiceToolsTest, public ::testing::WithParamInterface<GoldenCase> {
protected:
    void TearDown() override {
        if (list)
            list->close();
        delete list.data();
        ServiceToolsTest::TearDown();
    }
    QPointer<frmFlashCardReports> list;
};

TEST_P(ReportGoldenTest, TheExportMatchesTheKeptFile) {
    const GoldenCase& c = GetParam();
    const ScopedLocale locale(c.locale);
    const QString folder = dataDir.path() + QStringLiteral("/cards");
    ASSERT_TRUE(QDir().mkpath(folder));
    SaveIni(ctx, QStringLiteral("reportsMRP"), QStringLiteral("ReportDir"), folder);
    QFile report(folder + QStringLiteral("/card.mrp"));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write(MakeReport(c.firmware, c.device, c.records, static_cast<uint32_t>(c.records + c.firmware[1])));
    report.close();

    RegisterServiceToolWindows(ctx);
    list = new frmFlashCardReports(ctx);
    list->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->gridReports->rowCount() == 1; }, WaitLimitMs));
    list->SelectedRow = 1;
    list->btnOpenReport_Click();
    frmFlashCardGrid* grid = list->gridWindow();
    ASSERT_NE(grid, nullptr);
    for (int i : c.shown)
        grid->GridColumns[static_cast<std::size_t>(i)].Visible = true;
    for (int i : c.hidden)
        grid->GridColumns[static_cast<std::size_t>(i)].Visible = false;
    grid->ReloadGrid();
    grid->txtSeparator->setText(QString::fromUtf8(c.separator));
    const QAbstractItemModel* model = grid->gridRecords->model();
    ASSERT_EQ(model->rowCount(), c.records);
    if (c.r1 >= 0)
        grid->gridRecords->selectionModel()->select(
            QItemSelection(model->index(c.r1, 0), model->index(c.r2, model->columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect);

    const QString out = dataDir.path() + QStringLiteral("/out.csv");
    ctx.ui().queueFileAnswer(out);
    grid->btnExport_Click();
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();

    QFile golden(GoldenDir + QString::fromLatin1(c.file));
    if (qEnvironmentVariableIntValue("TERVO_WRITE_GOLDEN") == 1) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
        golden.write(bytes);
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << c.file;
    const QByteArray expected = golden.readAll();
    if (bytes == expected)
        return;
    // The first line that differs, rather than two large blobs.
    const QList<QByteArray> got = bytes.split('\n');
    const QList<QByteArray> want = expected.split('\n');
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        ASSERT_EQ(got[i], want[i]) << c.file << " line " << i + 1;
    ASSERT_EQ(got.size(), want.size()) << c.file;
}

std::string CaseName(const ::testing::TestParamInfo<GoldenCase>& info) {
    std::string name = info.param.file;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, ReportGoldenTest, ::testing::ValuesIn(Cases), CaseName);

// The export straight from the records against the export of the grid's cell texts, on reports of
// many chunks of rows formatted on several threads at once, every column shown.
class RecordExportTest : public InEachLocale<ServiceToolsTest> {
protected:
    void SetUp() override {
        InEachLocale<ServiceToolsTest>::SetUp();
        BuildReportColumns(ctx, columns);
        for (const ReportGridColumn& c : columns) {
            headers << c.Caption;
            fields << c.FieldName;
        }
    }
    QByteArray tableExport(const ReportRecords& records, int r1, int r2) {
        ReportTable table;
        table.headers = headers;
        table.fields = fields;
        table.rows = records.count();
        table.cell = [&](int row, int column) {
            ReportRecord record;
            QString error;
            EXPECT_TRUE(records.record(row, record, error)) << error.toStdString();
            return RecordValueText(ctx, record, fields[column], QStringLiteral("formated"), point());
        };
        const QString path = dataDir.filePath(QStringLiteral("table.csv"));
        QString error;
        EXPECT_TRUE(WriteReportCsv(path, QStringLiteral(";"), title, table, r1, r2, error)) << error.toStdString();
        return ReadAll(path);
    }
    static QChar point() { return QLocale().decimalPoint().front(); }
    static QByteArray ReadAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    ReportGridColumns columns;
    QStringList headers;
    QStringList fields;
    const ReportCsvTitle title{QStringLiteral("Kolva 200  "), QStringLiteral("00004711"), QStringLiteral("FW 17.1.2")};
};

TEST_P(RecordExportTest, ManyThreadsWriteWhatTheCellTextsGive) {
    struct Case {
        const char* firmware;
        const char* device;
        int r1, r2;
    };
    // Rows are formatted in chunks of a few hundred: every row, and a reversed selection across chunks;
    // the records in memory and read from the file.
    const Case cases[] = {{"9.9.9", "Kolva 200", 0, 8299}, {"17.1.2", "tervo CHF3", 8200, 4095}};
    const QString report = dataDir.filePath(QStringLiteral("records.mrp"));
    for (const Case& c : cases) {
        ReportRecords inMemory;
        const QByteArray bytes = MakeReport(c.firmware, c.device, 8300, 7);
        inMemory.assign(bytes, 8300, FirmwareNumberOf(c.firmware), QString::fromLatin1(c.device));
        ASSERT_EQ(inMemory.count(), 8300);
        const QByteArray expected = tableExport(inMemory, c.r1, c.r2);
        {
            QFile f(report);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        ReportRecords inFile;
        QString openError;
        ASSERT_TRUE(inFile.open(report, 8300, FirmwareNumberOf(c.firmware), QString::fromLatin1(c.device), openError));
        ASSERT_EQ(inFile.count(), 8300);
        // Two threads: the writer and a single worker, the default on two cores.
        for (const auto& [records, threads] : {std::pair<const ReportRecords*, int>{&inMemory, 1}, {&inMemory, 2},
                                               {&inMemory, 4}, {&inFile, 1}, {&inFile, 2}, {&inFile, 4}}) {
            const QString path = dataDir.filePath(QStringLiteral("records.csv"));
            QString error;
            int ticks = 0;
            ASSERT_TRUE(ExportReportCsv(ctx, path, QStringLiteral(";"), title, *records, headers, fields, c.r1, c.r2,
                                        point(), error, [&ticks] { ++ticks; }, threads));
            EXPECT_TRUE(ReadAll(path) == expected) << c.firmware << " rows " << c.r1 << ".." << c.r2 << " on "
                                                   << threads << " threads, from the "
                                                   << (records == &inFile ? "file" : "memory");
            EXPECT_GE(ticks, std::abs(c.r2 - c.r1) / 4096) << "the windows are served while rows are written";
        }
    }
}

TEST_P(RecordExportTest, AWriteThatFailsLeavesTheOldFileAndSaysWhy) {
    ReportRecords records;
    records.assign(MakeReport("10.3.4", "Kolva 200", 10000, 3), 10000, 1034, QStringLiteral("Kolva 200"));
    const QString path = dataDir.filePath(QStringLiteral("kept.csv"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old export\r\n");
    }
    // A disk that fills: no file may grow past 64 KB while the export runs (the signal the system
    // sends for it is ignored, so that the write fails instead).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = ExportReportCsv(ctx, path, QStringLiteral(";"), title, records, headers, fields, 0, 9999,
                                         point(), error, {}, 4);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), QByteArray("old export\r\n"));
    EXPECT_EQ(QDir(dataDir.path()).entryList({QStringLiteral("kept.csv*")}, QDir::Files | QDir::Hidden).size(), 1)
        << "no half-written file is left beside it";

    EXPECT_FALSE(ExportReportCsv(ctx, dataDir.filePath(QStringLiteral("no/such/folder/x.csv")), QStringLiteral(";"),
                                 title, records, headers, fields, 0, 10, point(), error));
}

TEST_P(RecordExportTest, AReportCutShortAfterItWasOpenedFailsTheExportWithAReason) {
    const QString report = dataDir.filePath(QStringLiteral("cut.mrp"));
    const QByteArray bytes = MakeReport("10.3.4", "Kolva 200", 8300, 3);
    {
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    ReportRecords records;
    QString error;
    ASSERT_TRUE(records.open(report, 8300, 1034, QStringLiteral("Kolva 200"), error));
    ASSERT_EQ(records.count(), 8300);
    // Another program cuts the file after its first records; pages past the new end are gone.
    ASSERT_TRUE(QFile::resize(report, 512 + 256 * 10));
    ReportRecord record;
    EXPECT_TRUE(records.record(3, record, error)) << "a record still in the file reads";
    EXPECT_EQ(record.RecordNumber, 4);
    EXPECT_FALSE(records.record(8000, record, error));
    EXPECT_EQ(error, ReportPastEndText);

    const QString path = dataDir.filePath(QStringLiteral("kept.csv"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old export\r\n");
    }
    for (int threads : {1, 4}) {
        error.clear();
        EXPECT_FALSE(ExportReportCsv(ctx, path, QStringLiteral(";"), title, records, headers, fields, 0, 8299, point(),
                                     error, {}, threads));
        EXPECT_EQ(error, ReportPastEndText) << threads << " threads";
        EXPECT_EQ(ReadAll(path), QByteArray("old export\r\n"));
    }
    // Cut before the first row exported: the names and units line cannot be made either.
    error.clear();
    EXPECT_FALSE(ExportReportCsv(ctx, path, QStringLiteral(";"), title, records, headers, fields, 5000, 5001, point(),
                                 error));
    EXPECT_EQ(error, ReportPastEndText);
    EXPECT_EQ(QDir(dataDir.path()).entryList({QStringLiteral("kept.csv*")}, QDir::Files | QDir::Hidden).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Locales, RecordExportTest, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
