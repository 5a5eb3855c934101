// The data-logger window against the simulated analyser: a download stored and shown, a stop during
// the download, the chart pages, the selection rules, the variable column and the export.
#include "FileLimits.h"
#include "OddFiles.h"
#include "LinkFixture.h"
#include "LoggerImages.h"
#include "ResizeCheck.h"
#include "Unprivileged.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/WindowKit.h"
#include "link/LinkPorts.h"
#include "operation/frmDataLogger.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QGraphicsTextItem>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <memory>

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

constexpr quint32 Serial = 12345678;

class DataLoggerWindowTest : public InEachLocale<LinkTest> {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        ASSERT_TRUE(dataDir.isValid());
        CoreState& core = ctx.get<CoreState>();
        core.DataFolder = dataDir.path();
        core.IniFileName = QStringLiteral("tervo.ini");
        // The shipped texts, so that the screenshot shows the captions.
        QFile texts(QStringLiteral(TERVO_SOURCE_DIR "/data/slang_default.lng"));
        ASSERT_TRUE(texts.open(QIODevice::ReadOnly));
        for (const QByteArray& line : texts.readAll().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split('|');
            if (parts.size() == 3)
                ctx.dict().insert(QString::fromLatin1(parts[0]), QString::fromLatin1(parts[2]));
        }
        VariableTableOf(ctx)[3].ShortName = QStringLiteral("CO2");
    }

    void TearDown() override {
        if (window) {
            window->close();
            delete window;
        }
        LinkTest::TearDown();
    }

    // A stand-alone unit at device 0 with its serial, the memory-size byte and the logger image.
    void unitWithLogger(const QByteArray& image) {
        sim.configure([image](SimModel& m) {
            SimUnit& u = m.addUnit(0, 0);
            u.blockMemory = image;
            m.setCell(0, 0, 14, {8, 0, 0, 0});
            m.setCell(0, 0, 3, CellOf(Serial));
        });
        ls().LinkFailed = false;
        ls().CurrentAddress = 0;
    }

    // Stores the blocks straight into the window's database file before the window opens.
    void storeBeforehand(const QByteArray& image, quint32 serial = Serial) {
        LoggerDatabase db(QStringLiteral("beforehand"));
        ASSERT_TRUE(db.DB_Initialize(dataDir.filePath(LoggerDatabase::FileName())));
        QList<LoggerSession> sessions = db.LoadSessions().value();
        const QDateTime reading(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
        ASSERT_EQ(db.ResultSaveToDataBase(DecodeLoggerImage(image, reading).value(), serial, sessions,
                                          [] { return true; }),
                  LoggerDatabase::SaveResult::Stored);
    }

    frmDataLogger* open() {
        window = new frmDataLogger(ctx);
        window->show();
        return window;
    }

    // `count` consecutive records from the start, in full blocks and a last partial one.
    static QByteArray runOf(int count, const QDateTime& start, int variableType = 0) {
        QByteArray image = ErasedLoggerImage();
        QDateTime t = start;
        for (int b = 0; count > 0; ++b) {
            LoggerBlockPlan plan;
            plan.start = t;
            plan.count = std::min(count, LoggerBlockRecords);
            plan.interval = 10;
            plan.variableType = variableType;
            for (int w = 0; w < plan.count; ++w)
                plan.values.push_back(b * 100 + w);
            WriteLoggerBlock(image, b, plan);
            t = t.addSecs(qint64(plan.count) * plan.interval);
            count -= plan.count;
        }
        return image;
    }

    QTemporaryDir dataDir;
    frmDataLogger* window = nullptr;
};

TEST_P(DataLoggerWindowTest, ADownloadIsStoredAndShownAndASecondOneAddsNothing) {
    LoggerImageOptions o;
    o.seed = 3;
    o.writePointer = 0;
    o.blocksPerRun = 32; // two sessions
    unitWithLogger(GenerateLoggerImage(o));
    frmDataLogger* w = open();
    EXPECT_EQ(w->MemorySizeByte(), 8);
    EXPECT_TRUE(w->windowTitle().contains(ctx.text("txtPaDr_003") + " 8")) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->Sessions().isEmpty());
    EXPECT_FALSE(w->btnExport->isEnabled());

    w->btnRead->click();
    ASSERT_EQ(w->Sessions().size(), 2);
    EXPECT_EQ(w->Sessions()[0].count, 32 * 55);
    EXPECT_EQ(w->Sessions()[0].serial, Serial);
    EXPECT_EQ(w->gridSession->rowCount(), 2);
    EXPECT_EQ(w->gridSession->item(0, 1)->text(), "12345678");
    EXPECT_EQ(w->SelectedSession(), 1);
    EXPECT_EQ(w->tabData->currentIndex(), 0);
    EXPECT_TRUE(w->btnExport->isEnabled());
    EXPECT_EQ(w->btnRead->text(), ctx.text("txtPaDr_004"));
    EXPECT_FALSE(w->ProgressBar1->isVisible());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(", ").toStdString();

    // The chart's first page and the record list of the selected session.
    w->tabData->setCurrentIndex(1);
    EXPECT_EQ(w->ChartLabels().size(), 200);
    // A point for each record of the page that holds a value (the generated logger leaves a few out).
    EXPECT_LE(w->ChartValues().size(), 200);
    EXPECT_GE(w->ChartValues().size(), 190);
    EXPECT_TRUE(w->scrollChart->isVisible());
    QCoreApplication::sendPostedEvents(); // the chart lays its axis title out on a posted event
    EXPECT_TRUE(w->grab().save(QStringLiteral(TERVO_PROGRAM_DIR) + QStringLiteral("/tervo-data-logger-chart.png")));
    w->tabData->setCurrentIndex(2);
    EXPECT_EQ(w->gridRecords->model()->rowCount(), 32 * 55);

    w->tabData->setCurrentIndex(0);
    const QPixmap shot = w->grab();
    EXPECT_TRUE(shot.save(QStringLiteral(TERVO_PROGRAM_DIR) + QStringLiteral("/tervo-data-logger.png")));
    EXPECT_TRUE(CheckLayout(w).isEmpty());

    // The same memory again: nothing new.
    w->btnRead->click();
    ASSERT_EQ(w->Sessions().size(), 2);
    EXPECT_EQ(w->Sessions()[0].count, 32 * 55);
    EXPECT_EQ(w->Sessions()[1].count, 32 * 55);
}

TEST_P(DataLoggerWindowTest, AWrappedLoggerIsDownloadedWholeAndOnce) {
    // The ring wrapped: the newest 40 blocks lie before the oldest one in the memory.
    LoggerImageOptions o;
    o.seed = 5;
    o.writePointer = 40;
    o.blocksPerRun = 0;
    unitWithLogger(GenerateLoggerImage(o));
    frmDataLogger* w = open();
    w->btnRead->click();
    ASSERT_EQ(w->Sessions().size(), 1);
    EXPECT_EQ(w->Sessions()[0].count, 64 * 55);
    EXPECT_EQ(w->Sessions()[0].start, o.firstStart);
    w->tabData->setCurrentIndex(2);
    const QAbstractItemModel* records = w->gridRecords->model();
    ASSERT_EQ(records->rowCount(), 64 * 55);
    EXPECT_EQ(records->index(64 * 55 - 1, 1).data().toString(),
              frmDataLogger::DisplayTime(o.firstStart.addSecs(qint64(64 * 55 - 1) * o.interval)));

    w->tabData->setCurrentIndex(0);
    w->btnRead->click();
    ASSERT_EQ(w->Sessions().size(), 1);
    EXPECT_EQ(w->Sessions()[0].count, 64 * 55) << "a second download stores nothing new";
}

TEST_P(DataLoggerWindowTest, AStopDuringTheDownloadStoresNothing) {
    unitWithLogger(GenerateLoggerImage(LoggerImageOptions{}));
    frmDataLogger* w = open();
    bool stopShown = false;
    RunOnceWhen(w, [w] { return w->RunFlag() && w->ProgressBar1->value() >= 2; },
                [this, w, &stopShown] {
                    stopShown = w->btnRead->text() == ctx.text("txtPaDr_029") && w->btnRead->isEnabled();
                    w->btnRead->click();
                });
    w->btnRead->click();
    EXPECT_TRUE(stopShown);
    EXPECT_FALSE(w->RunFlag());
    EXPECT_TRUE(w->Sessions().isEmpty());
    EXPECT_LT(w->ProgressBar1->value(), 32);
    EXPECT_EQ(w->btnRead->text(), ctx.text("txtPaDr_004"));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    // Fewer than the 32 pages were asked for.
    int pages = 0;
    for (const auto& f : sim.frames())
        pages += !f.bytes.isEmpty() && uint8_t(f.bytes[0]) == 12;
    EXPECT_LT(pages, 32);
}

TEST_P(DataLoggerWindowTest, ChartPagesHold200Points) {
    const QDateTime start(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
    struct Case {
        int records;
        QList<int> pagePoints;
    };
    for (const Case& c : {Case{399, {200, 199}}, Case{400, {200, 200}}, Case{401, {200, 200, 1}}, Case{1, {1}}}) {
        QTemporaryDir fresh;
        ctx.get<CoreState>().DataFolder = fresh.path();
        dataDir.swap(fresh);
        storeBeforehand(runOf(c.records, start));
        frmDataLogger* w = open();
        ASSERT_EQ(w->Sessions().size(), 1) << c.records;
        w->tabData->setCurrentIndex(1);
        EXPECT_EQ(w->scrollChart->maximum(), c.pagePoints.size() - 1) << c.records;
        EXPECT_EQ(w->scrollChart->isVisible(), c.pagePoints.size() > 1) << c.records;
        for (int p = 0; p < c.pagePoints.size(); ++p) {
            w->scrollChart->setValue(p);
            EXPECT_EQ(w->ChartValues().size(), c.pagePoints[p]) << c.records << " page " << p;
            EXPECT_TRUE(w->ChartTitle().endsWith(QStringLiteral(": %1").arg(c.pagePoints[p]))) << w->ChartTitle().toStdString();
        }
        // Page 1 starts with record 200 (block 3, record 35: 3 * 100 + 35, one decimal).
        if (c.pagePoints.size() > 1) {
            w->scrollChart->setValue(1);
            EXPECT_DOUBLE_EQ(w->ChartValues().first(), 33.5);
            EXPECT_EQ(w->ChartLabels().first(), frmDataLogger::DisplayTime(start.addSecs(2000)).right(9));
        }
        w->close();
        delete w;
        window = nullptr;
        dataDir.swap(fresh);
    }
}

// A record the logger kept without a value is no number: no point in the chart and a gap in its line
// (no line joins the points on either side), "---" in the records, and the status column's caption
// shows no menu accelerator.
TEST_P(DataLoggerWindowTest, ARecordWithoutAValueIsShownAsNone) {
    ctx.dict().insert(QStringLiteral("frm_flashMMC_027"), QStringLiteral("&Displays"));
    QByteArray image = ErasedLoggerImage();
    LoggerBlockPlan block;
    block.start = QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
    block.count = 6;
    block.interval = 10;
    block.values = {5, 6, std::nullopt, 7, 8, std::nullopt};
    WriteLoggerBlock(image, 0, block);
    storeBeforehand(image);
    frmDataLogger* w = open();
    ASSERT_EQ(w->Sessions().size(), 1);
    w->tabData->setCurrentIndex(1);
    EXPECT_EQ(w->ChartValues(), (QList<double>{0.5, 0.6, 0.7, 0.8}));
    EXPECT_EQ(w->ChartLabels().size(), 6) << "the record keeps its place on the time axis";
    // The drawn lines: the points before the gap and those after it in separate lines.
    QList<QList<qreal>> lines;
    for (QAbstractSeries* series : w->chartRecords->chart()->series()) {
        auto* line = qobject_cast<QLineSeries*>(series);
        ASSERT_NE(line, nullptr);
        QList<qreal> xs;
        for (const QPointF& p : line->points())
            xs << p.x();
        if (!xs.isEmpty())
            lines << xs;
    }
    EXPECT_EQ(lines, (QList<QList<qreal>>{{1, 2}, {4, 5}}));
    // Going back to the sessions and to the chart again draws the same, not more.
    w->tabData->setCurrentIndex(0);
    w->tabData->setCurrentIndex(1);
    EXPECT_EQ(w->chartRecords->chart()->series().size(), 2);
    w->tabData->setCurrentIndex(2);
    const QAbstractItemModel* records = w->gridRecords->model();
    ASSERT_EQ(records->rowCount(), 6);
    EXPECT_EQ(records->index(2, 2).data().toString(), QStringLiteral("---"));
    EXPECT_TRUE(records->index(0, 2).data().toString().startsWith(inLocale("0.5 ")))
        << records->index(0, 2).data().toString().toStdString();
    EXPECT_FALSE(records->headerData(3, Qt::Horizontal).toString().contains(u'&'));
}

TEST_P(DataLoggerWindowTest, TheChartsTimeAxisShowsTheRecordsTimes) {
    const QDateTime start(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
    storeBeforehand(runOf(250, start)); // ten seconds apart
    frmDataLogger* w = open();
    w->tabData->setCurrentIndex(1);
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        w->scrollChart->setValue(page);
        const QList<QAbstractAxis*> axes = w->chartRecords->chart()->axes(Qt::Horizontal);
        ASSERT_EQ(axes.size(), 1);
        auto* axis = qobject_cast<QCategoryAxis*>(axes.first());
        ASSERT_NE(axis, nullptr) << "the axis shows texts, not point numbers";
        const QStringList labels = axis->categoriesLabels();
        ASSERT_GE(labels.size(), 2);
        EXPECT_LE(labels.size(), 10) << "few enough to be read";
        for (const QString& label : labels) {
            // The label stands at its point and names that record's time.
            const double at = axis->endValue(label);
            const int record = 200 * page + static_cast<int>(at) - 1;
            EXPECT_EQ(label, start.addSecs(10 * record).toString("HH:mm:ss")) << at;
        }
        EXPECT_EQ(axis->endValue(labels.first()), 1.0) << "the first point of the page is named";
    }
}

TEST_P(DataLoggerWindowTest, HeadingRowClearsTheSelectionAndTheVariableColumnFollowsTheDate) {
    storeBeforehand(runOf(3, QDateTime(QDate(2012, 8, 14), QTime(23, 59), Qt::UTC), 3));
    storeBeforehand(runOf(3, QDateTime(QDate(2012, 8, 15), QTime(0, 0), Qt::UTC), 3));
    frmDataLogger* w = open();
    ASSERT_EQ(w->gridSession->rowCount(), 2);
    EXPECT_TRUE(w->gridSession->item(0, 6)->text().startsWith("O2 [")) << w->gridSession->item(0, 6)->text().toStdString();
    EXPECT_TRUE(w->gridSession->item(1, 6)->text().startsWith("CO2 [")) << w->gridSession->item(1, 6)->text().toStdString();

    EXPECT_EQ(w->SelectedSession(), 1);
    w->gridSession_Click(0);
    EXPECT_EQ(w->SelectedSession(), 0);
    EXPECT_FALSE(w->btnExport->isEnabled());
    w->tabData->setCurrentIndex(2);
    EXPECT_EQ(w->gridRecords->model()->rowCount(), 0);
    w->tabData->setCurrentIndex(1);
    EXPECT_EQ(w->ChartLabels(), QStringList{"---"});
    w->gridSession_Click(2);
    EXPECT_EQ(w->SelectedSession(), 2);
    EXPECT_TRUE(w->btnExport->isEnabled());
}

TEST_P(DataLoggerWindowTest, ExportWritesTheSelectedSessionAndKeepsTheFolder) {
    storeBeforehand(runOf(2, QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC)));
    frmDataLogger* w = open();
    const QString target = dataDir.filePath(QStringLiteral("out/DataLogger_12345678_1.csv"));
    ASSERT_TRUE(QDir().mkpath(dataDir.filePath(QStringLiteral("out"))));
    ctx.ui().queueFileAnswer(target);
    w->btnExport->click();
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The times as the window shows them, the values with the user's decimal separator.
    const QDateTime start(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
    const QString expected = QStringLiteral("#;DateTime;Value;Status;\r\n1;%1;0;0;\r\n2;%2;%3;0;\r\n")
                                 .arg(frmDataLogger::DisplayTime(start), frmDataLogger::DisplayTime(start.addSecs(10)),
                                      inLocale("0.1"));
    EXPECT_EQ(QString::fromUtf8(text), expected);
    EXPECT_EQ(ReadIni(ctx, "PaDrel", "csv_dir", ""), dataDir.filePath(QStringLiteral("out/")));

    // A file that cannot be written: the error box, and nothing else happens.
    ctx.ui().clearShown();
    ctx.ui().queueFileAnswer(dataDir.filePath(QStringLiteral("missing/folder/x.csv")));
    w->btnExport->click();
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_TRUE(ctx.ui().shown()[0].text.startsWith("Don't access to folder or file!"));
    // A read-only file system: the box gives the system's reason.
    ctx.ui().clearShown();
    ctx.ui().queueFileAnswer(QStringLiteral("/proc/tervo-export.csv"));
    w->btnExport->click();
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(ctx.ui().shown()[0].text.contains(QStringLiteral("/proc/tervo-export.csv")));
    // A full disk: the file exported before stays whole, and the box says why.
    ctx.ui().clearShown();
    ctx.ui().queueFileAnswer(target);
    {
        const FileSizeLimit fullDisk(16);
        w->btnExport->click();
    }
    ASSERT_TRUE(f.seek(0));
    EXPECT_EQ(f.readAll(), text);
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(ctx.ui().shown()[0].text.contains(target)) << ctx.ui().shown()[0].text.toStdString();
    EXPECT_EQ(QDir(dataDir.filePath(QStringLiteral("out"))).entryList(QDir::Files).size(), 1);
    // Cancel: nothing.
    ctx.ui().clearShown();
    w->btnExport->click();
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

// An export that fills the disk says so, naming the file and the system's reason, and the file
// exported before stays as it was: a short text the export writes at its end, a long one while it
// runs.
TEST_P(DataLoggerWindowTest, AnExportThatFillsTheDiskNamesTheFileAndTheReason) {
    storeBeforehand(runOf(3, QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC)));
    storeBeforehand(runOf(1500, QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC)));
    frmDataLogger* w = open();
    ASSERT_EQ(w->Sessions().size(), 2);
    const QString folder = dataDir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (int row : {1, 2}) {
        SCOPED_TRACE(row == 1 ? "a short text" : "a long text");
        w->gridSession_Click(row);
        const QString target = folder + QStringLiteral("/session%1.csv").arg(row);
        ctx.ui().queueFileAnswer(target);
        w->btnExport->click();
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        ASSERT_GT(before.size(), 100);

        ctx.ui().clearShown();
        ctx.ui().queueFileAnswer(target);
        {
            const FileSizeLimit fullDisk(64);
            w->btnExport->click();
        }
        ASSERT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtPaDr_036")});
        const QString box = ctx.ui().shown().first().text;
        EXPECT_TRUE(box.contains(target)) << box.toStdString();
        EXPECT_TRUE(box.contains(reason)) << box.toStdString();
        ASSERT_TRUE(f.seek(0));
        EXPECT_EQ(f.readAll(), before);
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2) << "no piece of a file is left beside them";
}

// A database written elsewhere may hold, where a record's value goes, a number no logger gives. The
// chart, the record list and the export refuse that session alike, with the box that says the records
// could not be loaded naming the record and the value; no file is written. A session number beyond
// an int is exported whole; a session whose serial number is beyond 32 bits is not listed, and the
// window says so when it opens.
TEST_P(DataLoggerWindowTest, ASessionWrittenElsewhereIsShownAndExportedAlikeOrRefusedByAll) {
    const QDateTime start(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
    storeBeforehand(runOf(3, start));
    storeBeforehand(runOf(2, start.addDays(1)));
    storeBeforehand(runOf(2, start.addDays(2)));
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("elsewhere"));
        other.setDatabaseName(dataDir.filePath(LoggerDatabase::FileName()));
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE T_Result SET O2_VALUE = 40000 WHERE SESSION_NO = 1 AND DATE_TIME = '%1'")
                               .arg(LoggerTimeText(start.addSecs(10)))));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE T_Session SET ID = 4294967301 WHERE ID = 2")));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE T_Result SET SESSION_NO = 4294967301 WHERE SESSION_NO = 2")));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE T_Session SET SERIAL_NO = 4294967296 WHERE ID = 3")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("elsewhere"));
    frmDataLogger* w = open();
    ASSERT_EQ(w->Sessions().size(), 2);
    ASSERT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtPaDr_040")});
    EXPECT_TRUE(ctx.ui().shown().first().text.contains(QStringLiteral("session 3: serial number 4294967296")))
        << ctx.ui().shown().first().text.toStdString();
    ctx.ui().clearShown();
    const auto refused = [&] {
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtPaDr_022")});
        const QString box = ctx.ui().shown().isEmpty() ? QString() : ctx.ui().shown().first().text;
        EXPECT_TRUE(box.contains(QStringLiteral("record 2"))) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("40000"))) << box.toStdString();
        ctx.ui().clearShown();
    };
    w->gridSession_Click(1);
    w->tabData->setCurrentIndex(2);
    refused();
    EXPECT_EQ(w->gridRecords->model()->rowCount(), 0);
    w->tabData->setCurrentIndex(1);
    refused();
    EXPECT_EQ(w->ChartLabels(), QStringList{"---"});
    const QString target = dataDir.filePath(QStringLiteral("DataLogger_12345678_1.csv"));
    ctx.ui().queueFileAnswer(target);
    w->btnExport->click();
    refused();
    EXPECT_FALSE(QFile::exists(target));

    w->gridSession_Click(2);
    w->tabData->setCurrentIndex(2);
    EXPECT_EQ(w->gridRecords->model()->rowCount(), 2);
    const QString whole = dataDir.filePath(QStringLiteral("DataLogger_12345678_4294967301.csv"));
    ctx.ui().queueFileAnswer(whole);
    w->btnExport->click();
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
    QFile f(whole);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("\r\n"), 3) << "the heading and both records";

    // A FIFO where the file goes, a reader waiting at its other end: refused, named, and left a FIFO.
    const QString fifoPath = dataDir.filePath(QStringLiteral("fifo.csv"));
    const OddTargetFile fifo(FifoWithAReader, fifoPath);
    ASSERT_TRUE(fifo.made());
    ctx.ui().queueFileAnswer(fifoPath);
    w->btnExport->click();
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_TRUE(ctx.ui().shown()[0].text.startsWith("Don't access to folder or file!"));
    EXPECT_TRUE(ctx.ui().shown()[0].text.contains(QLatin1String(FifoWithAReader.kind)));
    EXPECT_TRUE(fifo.stillThere());
    EXPECT_TRUE(fifo.nothingCameThrough());
}

// The numbers of the chart's value axis are written as the user writes numbers.
TEST_P(DataLoggerWindowTest, TheValueAxisWritesNumbersInTheUsersLocale) {
    storeBeforehand(runOf(40, QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC)));
    frmDataLogger* w = open();
    w->tabData->setCurrentIndex(1);
    ASSERT_EQ(w->ChartValues().size(), 40);
    QStringList numbers;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        numbers.clear();
        for (const QGraphicsItem* item : w->chartRecords->scene()->items()) {
            const auto* label = dynamic_cast<const QGraphicsTextItem*>(item);
            // The value labels: no time ("10:00:00") and no title.
            if (label != nullptr && label->isVisible() &&
                QRegularExpression(QStringLiteral("^-?[0-9][0-9.,\\s]*$")).match(label->toPlainText()).hasMatch())
                numbers << label->toPlainText();
        }
        return numbers.size() >= 3;
    }, 5000));
    for (const QString& number : numbers) {
        bool ok = false;
        QLocale().toDouble(number, &ok);
        EXPECT_TRUE(ok) << number.toStdString();
    }
    if (commaLocale()) {
        EXPECT_TRUE(numbers.join(u' ').contains(u',')) << numbers.join(u' ').toStdString();
    }
}

// The save dialog the user sees offers CSV files under one filter, named once.
TEST_P(DataLoggerWindowTest, TheSaveDialogOffersCsvFilesOnce) {
    storeBeforehand(runOf(2, QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC)));
    frmDataLogger* w = open();
    QStringList filters;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            poll.stop();
            filters = dialog->nameFilters();
            dialog->reject();
        }
    });
    poll.start(10);
    ctx.ui().setScripted(false);
    w->btnExport->click();
    ctx.ui().setScripted(true);
    EXPECT_EQ(filters, QStringList{QStringLiteral("(*.csv)")});
}

// A database this program may not write still lists and exports its sessions; a download whose store
// fails says why and keeps the records read, and the next "Read memory" stores them without reading
// the unit again once the cause is gone.
TEST_P(DataLoggerWindowTest, AReadOnlyDatabaseIsShownAndAFailedStoreKeepsTheRecordsRead) {
    QTemporaryDir reachable(Unprivileged::ReachableTemplate());
    ASSERT_TRUE(reachable.isValid());
    dataDir.swap(reachable);
    ctx.get<CoreState>().DataFolder = dataDir.path();
    storeBeforehand(runOf(3, QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC)));
    unitWithLogger(runOf(5, QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC)));
    const QString dbPath = dataDir.filePath(LoggerDatabase::FileName());
    const QString out = dataDir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(QFile::setPermissions(out, QFile::Permissions(0x7777)));
    // The port is opened before: the serial port's lock file is beyond an unprivileged user.
    ASSERT_TRUE(EnsurePortOpen(ctx));
    ASSERT_TRUE(Unprivileged::MakeReadOnly(dbPath, false));
    ASSERT_TRUE(Unprivileged::MakeReadOnly(dataDir.path(), true));
    frmDataLogger* w = nullptr;
    {
        const Unprivileged nobody;
        ASSERT_TRUE(nobody.holds());
        w = open();
        ASSERT_EQ(w->Sessions().size(), 1);
        EXPECT_EQ(w->gridSession->rowCount(), 1);
        ctx.ui().queueFileAnswer(out + QStringLiteral("/DataLogger_12345678_1.csv"));
        w->btnExport->click();
        QFile csv(out + QStringLiteral("/DataLogger_12345678_1.csv"));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        EXPECT_EQ(csv.readAll().count("\r\n"), 4);

        ctx.ui().clearShown();
        w->btnRead->click();
        EXPECT_EQ(w->Records().size(), 5) << "the unit was read";
        ASSERT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtPaDr_016")});
        const QString box = ctx.ui().shown().first().text;
        EXPECT_TRUE(box.contains(dbPath)) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("read-only"))) << box.toStdString();
        EXPECT_TRUE(box.contains(ctx.text(QStringLiteral("txtPaDr_037")))) << box.toStdString();
        EXPECT_EQ(w->Sessions().size(), 1);
        EXPECT_TRUE(w->RecordsKept());
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    }
    ASSERT_TRUE(QFile::setPermissions(dataDir.path(), QFile::Permissions(0x7700)));
    ASSERT_TRUE(QFile::setPermissions(dbPath, QFile::Permissions(0x6600)));

    // The cause is gone: "Read memory" offers the kept records and stores them without a page read.
    sim.clearFrames();
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Yes);
    w->btnRead->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtPaDr_038")});
    for (const auto& f : sim.frames())
        EXPECT_FALSE(!f.bytes.isEmpty() && uint8_t(f.bytes[0]) == 12) << "no page of the logger is read again";
    ASSERT_EQ(w->Sessions().size(), 2);
    EXPECT_EQ(w->Sessions()[1].count, 5);
    EXPECT_FALSE(w->RecordsKept());
    LoggerDatabase check(QStringLiteral("check"));
    ASSERT_TRUE(check.DB_Initialize(dbPath));
    EXPECT_EQ(check.LoadSessions()->size(), 2);

    // Stored once: the next "Read memory" reads the unit and asks nothing.
    ctx.ui().clearShown();
    w->btnRead->click();
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(", ").toStdString();
    EXPECT_EQ(w->Sessions().size(), 2);
}

// The records are filed under the unit's serial number, so a serial number that was not read is
// never a key: the window says so at opening and reads the serial number again at "Read memory"; it
// reads and stores the logger only once the unit gave it. A memory size that was not read is not
// shown as one.
TEST_P(DataLoggerWindowTest, AnOpeningReadThatGetsNoAnswerIsNeverTakenAsTheUnitsValue) {
    struct Case {
        const char* name;
        int after;  // cell reads answered before the lost one: cell 14, then the serial number
        int frames; // frames lost: both attempts of each read that may follow
        bool sizeShown;
        bool serialLost;
    };
    for (const Case& c : {Case{"the memory size", 0, 2, false, false}, Case{"the serial number", 1, 22, true, true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir fresh;
        ctx.get<CoreState>().DataFolder = fresh.path();
        dataDir.swap(fresh);
        unitWithLogger(runOf(3 * 55, QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC)));
        ctx.ui().clearShown();
        Fault lost;
        lost.kind = FaultKind::Silence;
        lost.command = 17;
        lost.after = c.after;
        lost.frames = c.frames;
        sim.addStandingFault(lost);
        frmDataLogger* w = open();
        sim.clearFaults();
        EXPECT_FALSE(w->windowTitle().contains(QStringLiteral("255"))) << w->windowTitle().toStdString();
        EXPECT_EQ(w->windowTitle().contains(ctx.text("txtPaDr_003") + " 8"), c.sizeShown) << w->windowTitle().toStdString();
        // Only a serial number that was not read is told so (the memory size lost, the serial number is
        // still asked of the unit, and it answers).
        EXPECT_EQ(ctx.ui().shownKeys().contains(QStringLiteral("txtPaDr_039")), c.serialLost)
            << ctx.ui().shownKeys().join(", ").toStdString();

        // The unit answers again; "Read memory" stores the records under its serial number, once.
        ls().LinkFailed = false;
        ls().AddressFailed.fill(false);
        w->btnRead_Click();
        ASSERT_EQ(w->Sessions().size(), 1);
        EXPECT_EQ(w->Sessions()[0].serial, Serial);
        EXPECT_EQ(w->Sessions()[0].count, 3 * 55);
        w->btnRead_Click();
        ASSERT_EQ(w->Sessions().size(), 1) << "a second read stores nothing again";
        w->close();
        delete w;
        window = nullptr;
        dataDir.swap(fresh);
    }
}

// While the unit does not give its serial number nothing is read from its logger and nothing stored.
TEST_P(DataLoggerWindowTest, WithoutTheSerialNumberTheLoggerIsNeitherReadNorStored) {
    unitWithLogger(runOf(5, QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC)));
    // Every cell read after the memory size's gets no answer.
    sim.addStandingFault({.kind = FaultKind::Silence, .frames = -1, .command = 17, .after = 1});
    frmDataLogger* w = open();
    ls().LinkFailed = false;
    ls().AddressFailed.fill(false);
    sim.clearFrames();
    ctx.ui().clearShown();
    w->btnRead_Click();
    sim.clearFaults();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtPaDr_039")});
    for (const auto& f : sim.frames())
        EXPECT_FALSE(!f.bytes.isEmpty() && uint8_t(f.bytes[0]) == 12) << "no page of the logger is read";
    EXPECT_TRUE(w->Sessions().isEmpty());
    EXPECT_TRUE(w->Records().isEmpty());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// The download goes by the answers to its own page reads: a failure the link saw before does not stop
// it, and a page that is not answered ends it with the image as it was.
TEST_P(DataLoggerWindowTest, TheDownloadGoesByItsOwnPageReads) {
    const QByteArray image = GenerateLoggerImage(LoggerImageOptions{});
    unitWithLogger(image);
    QByteArray read;
    ls().LinkFailed = true; // an exchange of another window got no answer
    EXPECT_TRUE(DownloadLoggerImage(ctx, read, [] { return true; }, {}));
    EXPECT_EQ(read, image);

    QByteArray kept("before");
    sim.clearFrames();
    Fault lost;
    lost.kind = FaultKind::Silence;
    lost.command = 12;
    lost.after = 5;
    lost.frames = -1;
    sim.addStandingFault(lost);
    int pages = 0;
    EXPECT_FALSE(DownloadLoggerImage(ctx, kept, [] { return true; }, [&pages] { ++pages; }));
    sim.clearFaults();
    EXPECT_EQ(kept, QByteArray("before"));
    EXPECT_EQ(pages, 5);
    int asked = 0;
    for (const auto& f : sim.frames())
        asked += !f.bytes.isEmpty() && uint8_t(f.bytes[0]) == 12;
    EXPECT_EQ(asked, 5 + 2) << "no page after the lost one";
}

// Resized, the pages grow with the window; the buttons stay at the bottom, Close in the corner, and
// the progress bar and the status line fill the room between them.
TEST_P(DataLoggerWindowTest, ResizedWindowKeepsItsControlsAlongTheEdges) {
    unitWithLogger(runOf(5, QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC)));
    frmDataLogger* w = open();
    w->btnRead->click();
    w->lblInfo->show();
    const QSize grow(Twips(2400), Twips(1500));
    test::ExpectResizeFollows(w, grow,
                              {
                                  {w->tabData, false, false, true, true},
                                  {w->btnRead, false, true, false, false},
                                  {w->btnExport, false, true, false, false},
                                  {w->btnClose, true, true, false, false},
                                  {w->ProgressBar1, false, true, true, false},
                                  {w->lblInfo, false, true, true, false},
                              });
    w->resize(w->size() + grow);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-data-logger-grown.png")));
}

INSTANTIATE_TEST_SUITE_P(Locales, DataLoggerWindowTest, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
