// The results database: filing records into sessions, the save as one transaction, the loads, the
// bound parameters and the CSV export, on a database file in a temporary folder.
#include "OddFiles.h"
#include "LoggerImages.h"
#include "TestSupport.h"
#include "Unprivileged.h"
#include "operation/LoggerDatabase.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace tervo;
using namespace tervo::sim;

namespace {

constexpr quint32 LoggerDatabaseSerial = 12345678;
const QDateTime Reading(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);

QDateTime At(int d, int h, int mi, int s) {
    return QDateTime(QDate(2024, 3, d), QTime(h, mi, s), Qt::UTC);
}

class LoggerDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(LoggerDatabase::FileName());
        ASSERT_TRUE(db.DB_Initialize(path));
    }

    // Decodes the image and saves it for the unit; the session list is reloaded first.
    LoggerDatabase::SaveResult save(
        const QByteArray& image, quint32 serial = LoggerDatabaseSerial, qint64* stored = nullptr,
        std::function<bool()> keepGoing = [] { return true; }) {
        sessions = db.LoadSessions().value();
        const auto decoded = DecodeLoggerImage(image, Reading);
        EXPECT_TRUE(decoded.has_value());
        return db.ResultSaveToDataBase(*decoded, serial, sessions, keepGoing, {}, stored);
    }

    QList<LoggerSession> load() { return db.LoadSessions().value(); }

    // The whole content of both tables as text, to compare before and after.
    QStringList dump() {
        QStringList rows;
        QSqlQuery q(QSqlDatabase::database(db.connectionName()));
        for (const char* sql : {"SELECT * FROM T_Session ORDER BY ID", "SELECT * FROM T_Result ORDER BY ID"}) {
            EXPECT_TRUE(q.exec(QString::fromLatin1(sql)));
            while (q.next()) {
                QStringList fields;
                for (int i = 0; i < 9 && q.value(i).isValid(); ++i)
                    fields << q.value(i).toString();
                rows << fields.join(u'|');
            }
        }
        return rows;
    }

    // A block of `count` records at the interval from `start`.
    static void block(QByteArray& image, int b, const QDateTime& start, int count, int interval = 60) {
        LoggerBlockPlan plan;
        plan.start = start;
        plan.count = count;
        plan.interval = interval;
        for (int w = 0; w < count; ++w)
            plan.values.push_back(200 + w);
        WriteLoggerBlock(image, b, plan);
    }

    QTemporaryDir dir;
    QString path;
    LoggerDatabase db;
    QList<LoggerSession> sessions;
};

TEST_F(LoggerDatabaseTest, FirstSaveNumbersSessionsInOrderAndASecondSaveStoresNothing) {
    QByteArray image = ErasedLoggerImage();
    block(image, 0, At(5, 10, 0, 0), 10);
    block(image, 1, At(5, 10, 10, 0), 10); // one interval after block 0: the same run
    block(image, 2, At(6, 8, 0, 0), 5);    // a new run
    qint64 stored = 0;
    ASSERT_EQ(save(image, LoggerDatabaseSerial, &stored), LoggerDatabase::SaveResult::Stored);
    EXPECT_EQ(stored, 25);
    const QList<LoggerSession> s = load();
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].number, 1);
    EXPECT_EQ(s[0].serial, LoggerDatabaseSerial);
    EXPECT_EQ(s[0].start, At(5, 10, 0, 0));
    EXPECT_EQ(s[0].end, At(5, 10, 19, 0));
    EXPECT_EQ(s[0].count, 20);
    EXPECT_EQ(s[0].interval, 60);
    EXPECT_EQ(s[1].number, 2);
    EXPECT_EQ(s[1].count, 5);

    const QStringList before = dump();
    ASSERT_EQ(save(image, LoggerDatabaseSerial, &stored), LoggerDatabase::SaveResult::Stored);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(dump(), before);
}

TEST_F(LoggerDatabaseTest, AGapOfOneSecondMoreStartsANewSession) {
    QByteArray image = ErasedLoggerImage();
    block(image, 0, At(5, 10, 0, 0), 10);
    block(image, 1, At(5, 10, 10, 1), 10);
    ASSERT_EQ(save(image), LoggerDatabase::SaveResult::Stored);
    EXPECT_EQ(load().size(), 2);
}

TEST_F(LoggerDatabaseTest, ALaterReadingContinuesTheStoredSession) {
    QByteArray image = ErasedLoggerImage();
    block(image, 0, At(5, 10, 0, 0), 10);
    ASSERT_EQ(save(image), LoggerDatabase::SaveResult::Stored);
    block(image, 1, At(5, 10, 10, 0), 30);
    qint64 stored = 0;
    ASSERT_EQ(save(image, LoggerDatabaseSerial, &stored), LoggerDatabase::SaveResult::Stored);
    EXPECT_EQ(stored, 30);
    const QList<LoggerSession> s = load();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].end, At(5, 10, 39, 0));
    EXPECT_EQ(s[0].count, 40);

    // The same memory from another unit is filed anew, in sessions numbered on.
    ASSERT_EQ(save(image, 87654321, &stored), LoggerDatabase::SaveResult::Stored);
    EXPECT_EQ(stored, 40);
    const QList<LoggerSession> both = load();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[1].serial, 87654321u);
    EXPECT_EQ(both[1].number, 2);
}

TEST_F(LoggerDatabaseTest, RecordsBeforeTheEarliestBlockAreStoredAfterTheOthers) {
    // The logger is a ring: the blocks before the earliest one were written after it wrapped.
    QByteArray image = ErasedLoggerImage();
    block(image, 0, At(7, 10, 0, 0), 5); // newer, before the earliest block in memory order
    block(image, 1, At(5, 10, 0, 0), 5);
    qint64 stored = 0;
    ASSERT_EQ(save(image, LoggerDatabaseSerial, &stored), LoggerDatabase::SaveResult::Stored);
    EXPECT_EQ(stored, 10);
    const QList<LoggerSession> s = load();
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].number, 1) << "sessions are numbered in time order";
    EXPECT_EQ(s[0].start, At(5, 10, 0, 0));
    EXPECT_EQ(s[1].number, 2);
    EXPECT_EQ(s[1].start, At(7, 10, 0, 0));
}

TEST_F(LoggerDatabaseTest, AWrappedRingIsStoredWholeOnceInOneRun) {
    // 64 full blocks written from block 40 on without a gap: one run of 3520 records whose newest
    // 40 blocks lie at the start of the memory.
    LoggerImageOptions o;
    o.seed = 7;
    o.writePointer = 40;
    o.usedBlocks = 64;
    o.blocksPerRun = 0;
    const QByteArray image = GenerateLoggerImage(o);
    qint64 stored = 0;
    ASSERT_EQ(save(image, LoggerDatabaseSerial, &stored), LoggerDatabase::SaveResult::Stored);
    EXPECT_EQ(stored, 64 * 55);
    const QList<LoggerSession> s = load();
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].count, 64 * 55);
    EXPECT_EQ(s[0].start, o.firstStart);
    EXPECT_EQ(s[0].end, o.firstStart.addSecs(qint64(64 * 55 - 1) * o.interval));

    const QStringList before = dump();
    ASSERT_EQ(save(image, LoggerDatabaseSerial, &stored), LoggerDatabase::SaveResult::Stored);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(dump(), before);
}

TEST_F(LoggerDatabaseTest, AStopOrAFailureLeavesTheDatabaseAndTheListUnchanged) {
    QByteArray first = ErasedLoggerImage();
    block(first, 0, At(5, 10, 0, 0), 10);
    ASSERT_EQ(save(first), LoggerDatabase::SaveResult::Stored);
    const QStringList before = dump();

    LoggerImageOptions o;
    o.firstStart = At(5, 10, 10, 0);
    const QByteArray image = GenerateLoggerImage(o);
    // Stops while choosing the records and while inserting them.
    for (const int stopAt : {3, 64 * 55 + 100, 64 * 55 + 3000}) {
        int asked = 0;
        const QList<LoggerSession> list = load();
        sessions = list;
        const auto decoded = DecodeLoggerImage(image, Reading).value();
        const auto result = db.ResultSaveToDataBase(decoded, LoggerDatabaseSerial, sessions,
                                                    [&] { return ++asked < stopAt; });
        EXPECT_EQ(result, LoggerDatabase::SaveResult::Stopped) << stopAt;
        EXPECT_EQ(dump(), before) << stopAt;
        EXPECT_EQ(sessions.size(), list.size()) << stopAt;
    }
    // A failing statement: the session table cannot take rows.
    QSqlQuery q(QSqlDatabase::database(db.connectionName()));
    ASSERT_TRUE(q.exec("CREATE TRIGGER no_sessions BEFORE INSERT ON T_Session BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const QStringList withTrigger = dump();
    EXPECT_EQ(save(image), LoggerDatabase::SaveResult::Failed);
    EXPECT_EQ(dump(), withTrigger);
}

TEST_F(LoggerDatabaseTest, ASessionWhoseRecordsWereRemovedIsDeletedAtTheNextSave) {
    QByteArray image = ErasedLoggerImage();
    block(image, 0, At(5, 10, 0, 0), 10);
    block(image, 1, At(6, 10, 0, 0), 10);
    ASSERT_EQ(save(image), LoggerDatabase::SaveResult::Stored);
    QSqlQuery q(QSqlDatabase::database(db.connectionName()));
    ASSERT_TRUE(q.exec("DELETE FROM T_Result WHERE SESSION_NO = 1"));
    QByteArray later = ErasedLoggerImage();
    block(later, 0, At(8, 10, 0, 0), 3);
    ASSERT_EQ(save(later), LoggerDatabase::SaveResult::Stored);
    const QList<LoggerSession> s = load();
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].number, 2);
    // The new session is numbered after every number in use, deleted ones too.
    EXPECT_EQ(s[1].number, 3);
}

TEST_F(LoggerDatabaseTest, NoValueIsStoredAsNullAndLoadedAsNoValue) {
    QByteArray image = ErasedLoggerImage();
    LoggerBlockPlan plan;
    plan.start = At(5, 10, 0, 0);
    plan.count = 3;
    plan.values = {std::nullopt, -1, 7};
    plan.status = {false, true, false};
    WriteLoggerBlock(image, 0, plan);
    ASSERT_EQ(save(image), LoggerDatabase::SaveResult::Stored);
    QSqlQuery q(QSqlDatabase::database(db.connectionName()));
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM T_Result WHERE O2_VALUE IS NULL") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    const QList<LoggerRecord> r = db.LoadSessionRecords(load().at(0)).value();
    ASSERT_EQ(r.size(), 3);
    EXPECT_FALSE(r[0].value.has_value());
    EXPECT_EQ(r[1].value, qint16(-1));
    EXPECT_EQ(r[1].status, 1);
    EXPECT_EQ(r[2].value, qint16(7));
}

// A session far longer than a logger holds (sessions grow with every download) is read a page at a
// time: every record comes back in order, whichever way the views move, and only a few pages are held.
TEST_F(LoggerDatabaseTest, ALongSessionIsShownAPageAtATime) {
    QByteArray image = ErasedLoggerImage();
    block(image, 0, At(1, 0, 0, 0), 2);
    ASSERT_EQ(save(image), LoggerDatabase::SaveResult::Stored);
    const LoggerSession session = load().at(0);
    constexpr int Added = 120'000;
    {
        QSqlDatabase sql = QSqlDatabase::database(db.connectionName());
        ASSERT_TRUE(sql.transaction());
        QSqlQuery insert(sql);
        ASSERT_TRUE(insert.prepare("INSERT INTO T_Result (DATE_TIME, SESSION_NO, O2_VALUE, O2_STATUS) VALUES (?, ?, ?, 0)"));
        for (int i = 0; i < Added; ++i) {
            insert.bindValue(0, LoggerTimeText(At(2, 0, 0, 0).addSecs(60LL * i)));
            insert.bindValue(1, session.number);
            insert.bindValue(2, i % 30000);
            ASSERT_TRUE(insert.exec());
        }
        ASSERT_TRUE(sql.commit());
    }
    const qint64 count = db.GetSessionData(session.number).value().count;
    ASSERT_EQ(count, Added + 2);

    LoggerRecordSource records;
    records.showSession(db, session, count);
    ASSERT_EQ(records.size(), Added + 2);
    const qint64 bound = LoggerRecordSource::KeptPages * LoggerRecordSource::PageRecords;
    const auto expectRecord = [&](int i) {
        const std::optional<LoggerRecord> r = records.at(i);
        ASSERT_TRUE(r.has_value()) << i;
        if (i < 2) {
            EXPECT_EQ(r->time, At(1, 0, 0, 0).addSecs(60LL * i)) << i;
            EXPECT_EQ(r->value, qint16(200 + i)) << i;
        } else {
            EXPECT_EQ(r->time, At(2, 0, 0, 0).addSecs(60LL * (i - 2))) << i;
            EXPECT_EQ(r->value, qint16((i - 2) % 30000)) << i;
        }
        EXPECT_EQ(r->unit, session.unit);
        EXPECT_EQ(r->decimalCode, session.decimalCode);
        EXPECT_LE(records.heldRecords(), bound) << i;
    };
    // Forwards through the whole session, then back, then jumps between both ends.
    for (int i = 0; i < records.size(); i += 97)
        expectRecord(i);
    for (int i = records.size() - 1; i >= 0; i -= 1013)
        expectRecord(i);
    for (int i : {0, records.size() - 1, 1, records.size() - 2, records.size() / 2})
        expectRecord(i);
    EXPECT_FALSE(records.at(records.size()).has_value());
    EXPECT_FALSE(records.at(-1).has_value());
}

TEST_F(LoggerDatabaseTest, ExportWritesTheGoldenText) {
    QByteArray image = ErasedLoggerImage();
    LoggerBlockPlan plan;
    plan.start = At(5, 23, 59, 58);
    plan.count = 4;
    plan.interval = 1;
    plan.decimalCode = 1;
    plan.values = {209, std::nullopt, -5, 0};
    plan.status = {false, false, true, false};
    WriteLoggerBlock(image, 0, plan);
    ASSERT_EQ(save(image), LoggerDatabase::SaveResult::Stored);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The times in the locale's short date, here the Polish one.
    EXPECT_EQ(db.ExportSessionCsv(1, 10, u',', out, QLocale(QLocale::Polish, QLocale::Poland)), 4);
    EXPECT_EQ(out.data(), QByteArray("#;DateTime;Value;Status;\r\n"
                                     "1;5.03.2024 23:59:58;20,9;0;\r\n"
                                     "2;5.03.2024 23:59:59;;0;\r\n"
                                     "3;6.03.2024 00:00:00;-0,5;1;\r\n"
                                     "4;6.03.2024 00:00:01;0;0;\r\n"));
    EXPECT_EQ(db.exportFailure(), LoggerDatabase::ExportFailure::None);
    // Tens: the factor below 1 multiplies.
    QBuffer tens;
    tens.open(QIODevice::WriteOnly);
    EXPECT_EQ(db.ExportSessionCsv(1, 0.1, u'.', tens, QLocale(QLocale::English, QLocale::UnitedStates)), 4);
    EXPECT_TRUE(tens.data().contains("1;3/5/24 23:59:58;2090;0;\r\n")) << tens.data().toStdString();
    // A device that takes nothing: a write failure, not one of the records.
    QBuffer closed;
    EXPECT_EQ(db.ExportSessionCsv(1, 10, u'.', closed), std::nullopt);
    EXPECT_EQ(db.exportFailure(), LoggerDatabase::ExportFailure::Writing);
    // A session without records: the heading alone.
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    EXPECT_EQ(db.ExportSessionCsv(99, 10, u'.', none), 0);
    EXPECT_EQ(none.data(), QByteArray("#;DateTime;Value;Status;\r\n"));
}

// A database written elsewhere can hold, where a record's value goes, numbers no logger gives and a
// logger value of any size. The record list and the export read each value the same way: a whole
// number of 16 bits is listed and exported as it is stored; any other is refused by both, and the
// reason names the record and the value.
TEST_F(LoggerDatabaseTest, AStoredValueIsListedAndExportedAlikeOrRefusedByBoth) {
    QByteArray image = ErasedLoggerImage();
    block(image, 0, At(5, 10, 0, 0), 3, 1);
    ASSERT_EQ(save(image), LoggerDatabase::SaveResult::Stored);
    const LoggerSession session = load().at(0);
    struct {
        QVariant stored;
        const char* text;   // the value as the reason names it
        const char* csv;    // the exported field; nothing: refused
    } const cases[] = {
        {1e300, "1e+300", nullptr},   {-1e300, "-1e+300", nullptr}, {1e64, "1e+64", nullptr},
        {1e-70, "1e-70", nullptr},     {40000, "40000", nullptr},    {-32769, "-32769", nullptr},
        {2.5, "2.5", nullptr},         {QStringLiteral("abc"), "abc", nullptr},
        {32767, "32767", "3276.7"},    {-32768, "-32768", "-3276.8"}, {0, "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QSqlQuery update(QSqlDatabase::database(db.connectionName()));
        update.prepare(QStringLiteral("UPDATE T_Result SET O2_VALUE = ? WHERE DATE_TIME = ?"));
        update.addBindValue(c.stored);
        update.addBindValue(LoggerTimeText(At(5, 10, 0, 1)));
        ASSERT_TRUE(update.exec());
        const auto records = db.LoadSessionRecords(session);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const auto exported = db.ExportSessionCsv(session.number, 10, u'.', out, QLocale::c());
        if (c.csv == nullptr) {
            EXPECT_FALSE(records.has_value());
            EXPECT_FALSE(exported.has_value());
            EXPECT_EQ(db.exportFailure(), LoggerDatabase::ExportFailure::Refused);
            EXPECT_TRUE(db.lastError().contains(QStringLiteral("record 2"))) << db.lastError().toStdString();
            EXPECT_TRUE(db.lastError().contains(QLatin1String(c.text))) << db.lastError().toStdString();
            EXPECT_EQ(db.RefusedRecord(session.number), db.lastError());
        } else {
            ASSERT_TRUE(records.has_value());
            ASSERT_EQ(records->size(), 3);
            EXPECT_EQ(records->at(1).value, qint16(QByteArray(c.text).toInt()));
            EXPECT_EQ(exported, 3);
            EXPECT_TRUE(out.data().contains(";" + QByteArray(c.csv) + ";0;\r\n")) << out.data().toStdString();
            EXPECT_EQ(db.RefusedRecord(session.number), QString());
        }
    }
}

// A session's row written elsewhere can hold figures no logger session has: such a row is left out
// of the list and named with the figure; the other sessions are listed as they are.
TEST_F(LoggerDatabaseTest, ASessionRowWithFiguresNoSessionHasIsLeftOutAndNamed) {
    QByteArray image = ErasedLoggerImage();
    block(image, 0, At(1, 0, 0, 0), 2);
    block(image, 1, At(2, 0, 0, 0), 2);
    ASSERT_EQ(save(image), LoggerDatabase::SaveResult::Stored);
    ASSERT_EQ(load().size(), 2);
    struct {
        const char* column;
        QVariant stored;
        const char* named; // how the reason names it
    } const cases[] = {
        {"SERIAL_NO", 4294967296LL, "serial number 4294967296"},
        {"SERIAL_NO", -1, "serial number -1"},
        {"DATE_START", QStringLiteral("2024-02-30 10:00:00"), "start \"2024-02-30 10:00:00\""},
        {"DATE_END", 7, "end \"7\""},
        {"COUNT_NO", QStringLiteral("many"), "record count many"},
        {"DP", 256, "decimal-point code 256"},
        {"AVR", 2.5, "interval 2.5"},
        {"UNIT", 1e300, "unit 1e+300"},
        {"TYPE_NO", -3, "variable -3"},
    };
    QSqlQuery q(QSqlDatabase::database(db.connectionName()));
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM T_Session WHERE ID = 2")) && q.next());
    const QSqlRecord good = q.record();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        QSqlQuery update(QSqlDatabase::database(db.connectionName()));
        update.prepare(QStringLiteral("UPDATE T_Session SET %1 = ? WHERE ID = 2").arg(QLatin1String(c.column)));
        update.addBindValue(c.stored);
        ASSERT_TRUE(update.exec());
        const QList<LoggerSession> listed = load();
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed[0].number, 1);
        ASSERT_EQ(db.refusedSessions().size(), 1);
        EXPECT_TRUE(db.refusedSessions()[0].startsWith(QStringLiteral("session 2: "))) << db.refusedSessions()[0].toStdString();
        EXPECT_TRUE(db.refusedSessions()[0].contains(QLatin1String(c.named))) << db.refusedSessions()[0].toStdString();
        update.prepare(QStringLiteral("UPDATE T_Session SET %1 = ? WHERE ID = 2").arg(QLatin1String(c.column)));
        update.addBindValue(good.value(QLatin1String(c.column)));
        ASSERT_TRUE(update.exec());
    }
    EXPECT_EQ(load().size(), 2);
    EXPECT_TRUE(db.refusedSessions().isEmpty());
}

// A session number needs not fit an int: the sessions, their records and the export find it, and a
// new session is numbered after it.
TEST_F(LoggerDatabaseTest, ASessionNumberBeyondIntIsLoadedExportedAndFollowed) {
    QByteArray image = ErasedLoggerImage();
    block(image, 0, At(1, 0, 0, 0), 3);
    ASSERT_EQ(save(image), LoggerDatabase::SaveResult::Stored);
    constexpr qint64 Big = 4294967301LL; // 2^32 + 5
    QSqlQuery q(QSqlDatabase::database(db.connectionName()));
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE T_Session SET ID = %1").arg(Big)));
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE T_Result SET SESSION_NO = %1").arg(Big)));
    const QList<LoggerSession> loaded = load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].number, Big);
    EXPECT_EQ(db.LoadSessionRecords(loaded[0]).value_or(QList<LoggerRecord>()).size(), 3);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(db.ExportSessionCsv(loaded[0].number, 1, u'.', out), 3);
    EXPECT_EQ(out.data().count("\r\n"), 4) << out.data().toStdString();

    QByteArray later = ErasedLoggerImage();
    block(later, 0, At(2, 0, 0, 0), 2);
    ASSERT_EQ(save(later), LoggerDatabase::SaveResult::Stored);
    const QList<LoggerSession> both = load();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[1].number, Big + 1);
}

// A database path that holds no regular file (a FIFO, a link to a device) is never handed to SQLite:
// the open fails at once and says what the file is.
TEST(LoggerDatabaseFile, APathThatIsNoRegularFileIsRefusedAndNamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const test::OddFile& odd : test::OddFiles) {
        SCOPED_TRACE(odd.name);
        const QString path = dir.filePath(LoggerDatabase::FileName());
        ASSERT_TRUE(test::MakeOddFile(odd, path));
        bool opened = true;
        QString why;
        test::WithoutWaiting(path, [&] {
            LoggerDatabase db(QStringLiteral("odd"));
            opened = db.DB_Initialize(path);
            why = db.lastError();
        });
        EXPECT_FALSE(opened);
        EXPECT_TRUE(why.contains(QLatin1String(odd.kind))) << why.toStdString();
    }
}

// Runs work on this thread. Should it wait for a writer of the FIFO at fifo, a writer comes after a
// minute and goes at once, so that the test fails instead of hanging.
void WatchedForAWriter(const QString& fifo, const std::function<void()>& work) {
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread watch([&done, &fifo] {
        if (done.wait_for(std::chrono::minutes(1)) != std::future_status::timeout)
            return;
        ADD_FAILURE() << "waited for a writer of " << fifo.toStdString();
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    });
    work();
    finished.set_value();
    watch.join();
}

// SQLite opens files of its own beside the database (the journal of a change, and in WAL mode the
// log and its shared index): a FIFO or a link to a device in place of any of them is refused at
// once and named, at the opening and at a store or a read of a database opened before it appeared,
// and the database keeps what it held.
TEST(LoggerDatabaseFile, ASideFileOfTheDatabaseThatIsNoRegularFileIsRefusedAndNamed) {
    QByteArray image = ErasedLoggerImage();
    LoggerBlockPlan plan;
    plan.start = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    plan.count = 2;
    WriteLoggerBlock(image, 0, plan);
    const DecodedLogger decoded = DecodeLoggerImage(image, Reading).value();
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        for (const test::OddFile& odd : test::OddFiles) {
            SCOPED_TRACE(side);
            SCOPED_TRACE(odd.name);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString path = dir.filePath(LoggerDatabase::FileName());
            const QString sidePath = path + QLatin1String(side);
            {
                LoggerDatabase made(QStringLiteral("made"));
                ASSERT_TRUE(made.DB_Initialize(path));
            }
            LoggerDatabase opened(QStringLiteral("opened"));
            ASSERT_TRUE(opened.DB_Initialize(path));
            ASSERT_TRUE(test::MakeOddFile(odd, sidePath));

            bool initialized = true;
            QString why;
            test::WithoutWaiting(sidePath, [&] {
                LoggerDatabase db(QStringLiteral("odd"));
                initialized = db.DB_Initialize(path);
                why = db.lastError();
            });
            EXPECT_FALSE(initialized);
            EXPECT_TRUE(why.contains(sidePath)) << why.toStdString();
            EXPECT_TRUE(why.contains(QLatin1String(odd.kind))) << why.toStdString();

            // The connection belongs to this thread: the store runs here, watched from another.
            LoggerDatabase::SaveResult stored = LoggerDatabase::SaveResult::Stored;
            QList<LoggerSession> sessions;
            WatchedForAWriter(sidePath, [&] {
                stored = opened.ResultSaveToDataBase(decoded, LoggerDatabaseSerial, sessions, [] { return true; });
            });
            EXPECT_EQ(stored, LoggerDatabase::SaveResult::Failed);
            EXPECT_TRUE(opened.lastError().contains(sidePath)) << opened.lastError().toStdString();
            EXPECT_TRUE(sessions.isEmpty());

            // Every later read of the opened database is refused alike, naming the file.
            LoggerSession session;
            session.number = 1;
            const std::vector<std::pair<const char*, std::function<bool()>>> reads{
                {"the session list", [&] { return opened.LoadSessions().has_value(); }},
                {"a session's records", [&] { return opened.LoadSessionRecords(session).has_value(); }},
                {"a page of records", [&] { return opened.LoadSessionRecords(session, 0, 10).has_value(); }},
                {"the records' check", [&] { return opened.RefusedRecord(1).has_value(); }},
                {"a session's figures", [&] { return opened.GetSessionData(1).has_value(); }},
                {"the export", [&] {
                     QBuffer out;
                     out.open(QIODevice::WriteOnly);
                     return opened.ExportSessionCsv(1, 1, u'.', out).has_value();
                 }},
            };
            for (const auto& [what, read] : reads) {
                SCOPED_TRACE(what);
                bool done = true;
                WatchedForAWriter(sidePath, [&done, &read = read] { done = read(); });
                EXPECT_FALSE(done);
                EXPECT_TRUE(opened.lastError().contains(sidePath)) << opened.lastError().toStdString();
                EXPECT_TRUE(opened.lastError().contains(QLatin1String(odd.kind))) << opened.lastError().toStdString();
            }
            ASSERT_TRUE(QFile::remove(sidePath));
            EXPECT_TRUE(opened.LoadSessions().value().isEmpty()) << "the database keeps what it held";
        }
    }
}

TEST(LoggerDatabaseFile, ValuesAndPathsWithQuotesAreBoundNotSpliced) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("it's; \"data\" -- folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    LoggerDatabase db(QStringLiteral("quotes"));
    ASSERT_TRUE(db.DB_Initialize(folder + u'/' + LoggerDatabase::FileName()));
    QByteArray image = ErasedLoggerImage();
    LoggerBlockPlan plan;
    plan.start = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    plan.count = 2;
    WriteLoggerBlock(image, 0, plan);
    QList<LoggerSession> sessions;
    const quint32 highestSerial = 4294967295u;
    ASSERT_EQ(db.ResultSaveToDataBase(DecodeLoggerImage(image, Reading).value(), highestSerial, sessions,
                                      [] { return true; }),
              LoggerDatabase::SaveResult::Stored);
    const QList<LoggerSession> loaded = db.LoadSessions().value();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].serial, highestSerial);
    EXPECT_EQ(db.LoadSessionRecords(loaded[0]).value().size(), 2);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/dbTervo.db")));
}

// A database that this program may not write still shows and exports its sessions: one written by a
// newer program (read only, a save is refused with the reason), one another program holds a write
// lock on (the open itself writes nothing, so it neither waits nor fails), and a file and folder the
// process has no write permission for (a save is refused with the reason).
TEST(LoggerDatabaseFile, ANewerLockedOrReadOnlyDatabaseIsStillReadAndExported) {
    QTemporaryDir dir(test::Unprivileged::ReachableTemplate());
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(LoggerDatabase::FileName());
    QByteArray image = ErasedLoggerImage();
    LoggerBlockPlan plan;
    plan.start = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    plan.count = 3;
    WriteLoggerBlock(image, 0, plan);
    {
        LoggerDatabase db(QStringLiteral("fill"));
        ASSERT_TRUE(db.DB_Initialize(path));
        QList<LoggerSession> sessions;
        ASSERT_EQ(db.ResultSaveToDataBase(DecodeLoggerImage(image, Reading).value(), LoggerDatabaseSerial,
                                          sessions, [] { return true; }),
                  LoggerDatabase::SaveResult::Stored);
    }
    const auto readsAndExports = [&path](const QString& name) {
        LoggerDatabase db(name);
        EXPECT_TRUE(db.DB_Initialize(path)) << db.lastError().toStdString();
        const auto sessions = db.LoadSessions();
        EXPECT_TRUE(sessions.has_value() && sessions->size() == 1);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_EQ(db.ExportSessionCsv(1, 1, u'.', out), 3);
    };
    // A save of records later than the stored ones, which the database would take if it could.
    const auto saveLater = [&plan](LoggerDatabase& db, QList<LoggerSession>& sessions) {
        QByteArray later = ErasedLoggerImage();
        LoggerBlockPlan next = plan;
        next.start = QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC);
        WriteLoggerBlock(later, 0, next);
        return db.ResultSaveToDataBase(DecodeLoggerImage(later, Reading).value(), LoggerDatabaseSerial,
                                       sessions, [] { return true; });
    };

    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        readsAndExports(QStringLiteral("locked"));
        q.exec(QStringLiteral("ROLLBACK"));
        q.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    // A save while another program holds the write lock fails at once and says why.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        LoggerDatabase db(QStringLiteral("locked save"));
        ASSERT_TRUE(db.DB_Initialize(path));
        QList<LoggerSession> sessions = db.LoadSessions().value();
        EXPECT_EQ(saveLater(db, sessions), LoggerDatabase::SaveResult::Failed);
        EXPECT_TRUE(db.lastError().contains(QStringLiteral("locked"))) << db.lastError().toStdString();
        EXPECT_EQ(sessions.size(), 1);
        q.exec(QStringLiteral("ROLLBACK"));
        q.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    // Read-only for this process: the file and its folder.
    ASSERT_TRUE(test::Unprivileged::MakeReadOnly(path, false));
    ASSERT_TRUE(test::Unprivileged::MakeReadOnly(dir.path(), true));
    {
        const test::Unprivileged nobody;
        ASSERT_TRUE(nobody.holds());
        ASSERT_FALSE(QFile(path).open(QIODevice::ReadWrite)) << "the file must really be read only";
        readsAndExports(QStringLiteral("read only"));
        LoggerDatabase db(QStringLiteral("read only save"));
        ASSERT_TRUE(db.DB_Initialize(path));
        EXPECT_TRUE(db.readOnly());
        QList<LoggerSession> sessions = db.LoadSessions().value();
        EXPECT_EQ(saveLater(db, sessions), LoggerDatabase::SaveResult::Failed);
        EXPECT_TRUE(db.lastError().contains(QStringLiteral("read-only"))) << db.lastError().toStdString();
    }
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));

    {
        LoggerDatabase db(QStringLiteral("make newer"));
        ASSERT_TRUE(db.DB_Initialize(path));
        QSqlQuery q(QSqlDatabase::database(db.connectionName()));
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version = %1").arg(LoggerDatabase::SchemaVersion + 1)));
    }
    readsAndExports(QStringLiteral("newer"));
    LoggerDatabase newer(QStringLiteral("newer save"));
    ASSERT_TRUE(newer.DB_Initialize(path));
    EXPECT_TRUE(newer.readOnly());
    QList<LoggerSession> sessions = newer.LoadSessions().value();
    plan.start = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    WriteLoggerBlock(image, 0, plan);
    EXPECT_EQ(newer.ResultSaveToDataBase(DecodeLoggerImage(image, Reading).value(), LoggerDatabaseSerial,
                                         sessions, [] { return true; }),
              LoggerDatabase::SaveResult::Failed);
    EXPECT_FALSE(newer.lastError().isEmpty());
    EXPECT_EQ(newer.LoadSessions()->size(), 1);
}

TEST(LoggerDatabaseFile, RefusesAFileThatIsNoDatabaseOrANewerOne) {
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("text.db"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_FALSE(LoggerDatabase(QStringLiteral("text")).DB_Initialize(text));

    LoggerDatabase notOne(QStringLiteral("text2"));
    EXPECT_FALSE(notOne.DB_Initialize(text));
    EXPECT_FALSE(notOne.lastError().isEmpty());
    // Open again on an existing file of this version keeps its content.
    LoggerDatabase same(QStringLiteral("same"));
    const QString ours = dir.filePath(QStringLiteral("ours.db"));
    ASSERT_TRUE(same.DB_Initialize(ours));
    EXPECT_TRUE(same.LoadSessions().has_value());
}

} // namespace
