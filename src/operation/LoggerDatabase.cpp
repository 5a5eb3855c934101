#include "operation/LoggerDatabase.h"

#include "core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include <sqlite3.h>

namespace tervo {

namespace {

// Why the database at path, or a file SQLite keeps beside it, is never handed to SQLite: it is there
// and no regular file (a folder, a FIFO, a device), or cannot be opened; the reason names it. Beside
// the database SQLite opens the journal of a change and, in WAL mode, the log and its shared index
// itself, with a plain open: a FIFO there would keep the window waiting for a writer. Empty when every
// one of them is a regular file or missing.
QString RefusedFileOf(const QString& path) {
    for (const QString& file : {path, path + QStringLiteral("-journal"), path + QStringLiteral("-wal"),
                                path + QStringLiteral("-shm")}) {
        if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink())
            continue;
        QFile probe;
        QString why;
        if (!OpenRegularFile(probe, file, &why))
            return why;
    }
    return QString();
}

// The session number, serial, times and figures of a session row, in the column order of the
// statements below.
constexpr const char* SessionColumns = "ID, SERIAL_NO, DATE_START, DATE_END, COUNT_NO, DP, AVR, UNIT, TYPE_NO";

const char* const SchemaStatements[] = {
    "CREATE TABLE IF NOT EXISTS T_Session ("
    " ID INTEGER PRIMARY KEY,"
    " SERIAL_NO INTEGER NOT NULL,"
    " DATE_START TEXT NOT NULL,"
    " DATE_END TEXT NOT NULL,"
    " COUNT_NO INTEGER NOT NULL,"
    " DP INTEGER NOT NULL,"
    " AVR INTEGER NOT NULL,"
    " UNIT INTEGER NOT NULL,"
    " TYPE_NO INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS T_Result ("
    " ID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " DATE_TIME TEXT NOT NULL,"
    " SESSION_NO INTEGER NOT NULL,"
    " O2_VALUE REAL,"
    " O2_STATUS INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS IX_Result_Session_Time ON T_Result(SESSION_NO, DATE_TIME)",
    "CREATE INDEX IF NOT EXISTS IX_Session_Serial_Start ON T_Session(SERIAL_NO, DATE_START)",
};

// The records of a session in the order the window shows them, each a row of the three columns
// ReadStoredRecord reads.
constexpr const char* SessionRecordsQuery =
    "SELECT DATE_TIME, O2_VALUE, O2_STATUS FROM T_Result WHERE SESSION_NO = ? ORDER BY DATE_TIME, ID";

// A stored field as a reason names it: a number as it is, a text in quotes (its start), a block by
// its size.
QString StoredFieldText(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return QStringLiteral("none");
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_column_double(statement, column), 'g', 15);
    case SQLITE_TEXT: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                               sqlite3_column_bytes(statement, column));
        return u'"' + (text.size() > 40 ? text.left(40) + QStringLiteral("...") : text) + u'"';
    }
    default:
        return QStringLiteral("a block of %1 bytes").arg(sqlite3_column_bytes(statement, column));
    }
}

// One row of a session's records, read as the logger record it stands for: its time text (stored
// form), its value and status. A database written elsewhere can hold anything in any of the three
// fields; refusal then says what the row holds that no logger record does. Every reader of the
// records (the record list, the chart, the export) reads them through here, so that they show a
// stored value alike or all refuse it.
struct StoredRecord {
    QByteArrayView time;
    std::optional<qint16> value;
    int status = 0;
    QString refusal; // empty: a logger record
};

StoredRecord ReadStoredRecord(sqlite3_stmt* statement) {
    StoredRecord r;
    // The type of each field is asked before its value: reading a value may convert the field.
    if (sqlite3_column_type(statement, 0) == SQLITE_TEXT)
        r.time = QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                sqlite3_column_bytes(statement, 0));
    if (!IsLoggerTimeText(r.time)) {
        r.refusal = QStringLiteral("the time %1 is no time of the form yyyy-MM-dd HH:mm:ss")
                        .arg(StoredFieldText(statement, 0));
        return r;
    }
    constexpr double Lowest = -32768;
    constexpr double Highest = 32767;
    switch (sqlite3_column_type(statement, 1)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(statement, 1);
        if (v >= Lowest && v <= Highest)
            r.value = static_cast<qint16>(v);
        break;
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(statement, 1);
        if (v >= Lowest && v <= Highest && v == std::trunc(v))
            r.value = static_cast<qint16>(v);
        break;
    }
    default:
        break;
    }
    if (!r.value && sqlite3_column_type(statement, 1) != SQLITE_NULL) {
        r.refusal = QStringLiteral("the value %1 is no logger value (a whole number from -32768 to 32767, or none)")
                        .arg(StoredFieldText(statement, 1));
        return r;
    }
    const bool statusIsBit = sqlite3_column_type(statement, 2) == SQLITE_INTEGER &&
                             (sqlite3_column_int64(statement, 2) == 0 || sqlite3_column_int64(statement, 2) == 1);
    if (!statusIsBit) {
        r.refusal = QStringLiteral("the status %1 is neither 0 nor 1").arg(StoredFieldText(statement, 2));
        return r;
    }
    r.status = sqlite3_column_int(statement, 2);
    return r;
}

// The reason a record is refused, naming its session and its number in the order shown (from 1).
QString RecordRefusal(qint64 session, qint64 record, const QString& why) {
    return QStringLiteral("session %1, record %2: %3").arg(session).arg(record).arg(why);
}

// The whole number a stored field of a session row holds, when it lies in [low, high]: an integer,
// or a real without a fraction. Nothing for any other (none, a text, a block, a fraction, a number
// out of the range).
std::optional<qint64> WholeIn(const QVariant& field, qint64 low, qint64 high) {
    if (field.isNull())
        return std::nullopt;
    qint64 n = 0;
    if (field.typeId() == QMetaType::LongLong || field.typeId() == QMetaType::Int) {
        n = field.toLongLong();
    } else if (field.typeId() == QMetaType::Double) {
        const double d = field.toDouble();
        // Within the range and whole; the bounds of the conversion below come first.
        if (!(std::fabs(d) < 9.0e18) || d != std::trunc(d))
            return std::nullopt;
        n = static_cast<qint64>(d);
    } else {
        return std::nullopt;
    }
    if (n < low || n > high)
        return std::nullopt;
    return n;
}

} // namespace

// ---- Filing ----

SessionFiler::SessionFiler(QList<LoggerSession>& sessions, quint32 serial, qint64 highestNumber)
    : sessions_(sessions), serial_(serial), highest_(highestNumber) {}

bool SessionFiler::RecordInDataBaseSession(const QDateTime& time) const {
    return std::any_of(sessions_.cbegin(), sessions_.cend(), [&](const LoggerSession& s) {
        return s.serial == serial_ && s.start <= time && time <= s.latest();
    });
}

qint64 SessionFiler::AssignSession(const LoggerRecord& record) {
    const QDateTime previous = record.time.addSecs(-record.interval);
    qint64 found = 0;
    for (LoggerSession& s : sessions_) {
        if (s.serial == serial_ && s.latest() == previous) {
            s.lastRecord = record.time;
            found = s.number;
        }
    }
    if (found > 0)
        return found;
    LoggerSession s;
    s.number = ++highest_;
    s.serial = serial_;
    s.start = s.end = s.lastRecord = record.time;
    s.count = 1;
    s.decimalCode = record.decimalCode;
    s.interval = record.interval;
    s.unit = record.unit;
    s.variableType = record.variableType;
    s.stored = false;
    sessions_.append(s);
    return s.number;
}

std::optional<QList<LoggerRecord>> RecordOrderToDB(const DecodedLogger& decoded, SessionFiler& filer,
                                                   const std::function<bool()>& keepGoing,
                                                   const std::function<void(qint64, qint64)>& progress) {
    QList<LoggerRecord> RecordsToStore;
    // The logger is a ring: the records from the earliest block to the end of the memory come
    // first, then those from the start of the memory, written after the ring wrapped.
    const qsizetype total = decoded.records.size();
    const qsizetype first = std::clamp<qsizetype>(decoded.FirstRecordIndex, 0, total);
    for (qsizetype k = 0; k < total; ++k) {
        if (keepGoing && !keepGoing())
            return std::nullopt;
        if (progress)
            progress(k + 1, total);
        const LoggerRecord& r = decoded.records.at((first + k) % total);
        if (filer.RecordInDataBaseSession(r.time))
            continue;
        LoggerRecord filed = r;
        filed.session = filer.AssignSession(r);
        RecordsToStore.append(filed);
    }
    return RecordsToStore;
}

// ---- The database ----

LoggerDatabase::LoggerDatabase(const QString& connectionName) : name_(connectionName) {}

LoggerDatabase::~LoggerDatabase() {
    if (QSqlDatabase::contains(name_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
}

bool LoggerDatabase::DB_Initialize(const QString& path) {
    if (DatabaseReady())
        return true;
    QSqlDatabase db = QSqlDatabase::contains(name_) ? QSqlDatabase::database(name_, false)
                                                    : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    lastError_.clear();
    readOnly_ = false;
    // A database, journal, log or index that exists but is no regular file (a folder, a FIFO, a
    // device) is never handed to SQLite: the reason names which and what it is.
    lastError_ = RefusedFileOf(path);
    if (!lastError_.isEmpty())
        return false;
    db.setDatabaseName(path);
    // A lock held by another program fails a statement at once with the reason instead of freezing
    // the window; a file that may not be written is opened for reading.
    const QFileInfo info(path);
    const bool writable = info.exists() ? info.isWritable() && QFileInfo(info.absolutePath()).isWritable() : true;
    db.setConnectOptions(writable ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=0")
                                  : QStringLiteral("QSQLITE_BUSY_TIMEOUT=0;QSQLITE_OPEN_READONLY"));
    readOnly_ = !writable;
    if (!db.open()) {
        lastError_ = db.lastError().text();
        return false;
    }
    if (!DB_Create()) {
        db.close();
        return false;
    }
    if (readOnly_ && lastError_.isEmpty())
        lastError_ = QStringLiteral("read-only");
    return true;
}

void LoggerDatabase::Close() {
    if (QSqlDatabase::contains(name_)) {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    readOnly_ = false;
}

bool LoggerDatabase::DatabaseFileExists(const QString& path) {
    return IsRegularFile(path);
}

bool LoggerDatabase::DatabaseReady() const {
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

bool LoggerDatabase::DB_Create() {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    QSqlQuery q(db);
    const auto fail = [this](const QSqlError& error) {
        lastError_ = error.text();
        return false;
    };
    // Reading the version is the first access: a file that is not SQLite fails here.
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return fail(q.lastError());
    const int version = q.value(0).toInt();
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                               "('T_Session', 'T_Result')")) ||
        !q.next())
        return fail(q.lastError());
    const bool tablesThere = q.value(0).toInt() == 2;
    q.finish();
    if (version > SchemaVersion) {
        // Written by a newer program: read, never changed.
        if (!tablesThere) {
            lastError_ = QStringLiteral("newer schema");
            return false;
        }
        readOnly_ = true;
        lastError_ = QStringLiteral("newer schema, read only");
        return true;
    }
    // Nothing to create or upgrade: the file is only read.
    if (version == SchemaVersion && tablesThere)
        return true;
    if (readOnly_) {
        lastError_ = QStringLiteral("read-only, and the tables are missing");
        return false;
    }
    if (!db.transaction())
        return fail(db.lastError());
    for (const char* statement : SchemaStatements) {
        if (!q.exec(QString::fromLatin1(statement))) {
            const QSqlError error = q.lastError();
            db.rollback();
            return fail(error);
        }
    }
    if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion))) {
        const QSqlError error = q.lastError();
        db.rollback();
        return fail(error);
    }
    return db.commit() || fail(db.lastError());
}

std::optional<QList<LoggerSession>> LoggerDatabase::LoadSessions() {
    refusedSessions_.clear();
    if (!DatabaseReady() || !FilesFit())
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(name_, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT %1 FROM T_Session ORDER BY SERIAL_NO, DATE_START").arg(QLatin1String(SessionColumns)))) {
        lastError_ = q.lastError().text();
        return std::nullopt;
    }
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    QList<LoggerSession> list;
    while (q.next()) {
        // Every field is checked as it is read: the session's row is left out, and named, when one
        // holds what no session of a logger holds.
        QStringList wrong;
        const auto whole = [&](int column, const char* name, qint64 low, qint64 high) {
            const std::optional<qint64> n = WholeIn(q.value(column), low, high);
            if (!n)
                wrong << QStringLiteral("%1 %2").arg(QLatin1String(name), q.value(column).toString());
            return n.value_or(0);
        };
        const auto time = [&](int column, const char* name) {
            const QDateTime t = LoggerTimeOfText(q.value(column).toString());
            if (!t.isValid())
                wrong << QStringLiteral("%1 \"%2\"").arg(QLatin1String(name), q.value(column).toString());
            return t;
        };
        LoggerSession s;
        s.number = whole(0, "number", std::numeric_limits<qint64>::min(), Max);
        s.serial = static_cast<quint32>(whole(1, "serial number", 0, std::numeric_limits<quint32>::max()));
        s.start = time(2, "start");
        s.end = time(3, "end");
        s.count = whole(4, "record count", 0, Max);
        s.decimalCode = static_cast<int>(whole(5, "decimal-point code", 0, 255));
        s.interval = static_cast<int>(whole(6, "interval", 0, 255));
        s.unit = static_cast<int>(whole(7, "unit", 0, 255));
        s.variableType = static_cast<int>(whole(8, "variable", 0, 255));
        if (!wrong.isEmpty()) {
            refusedSessions_ << QStringLiteral("session %1: %2").arg(q.value(0).toString(), wrong.join(QStringLiteral(", ")));
            continue;
        }
        s.lastRecord = s.end;
        s.stored = true;
        list.append(s);
    }
    return list;
}

std::optional<QList<LoggerRecord>> LoggerDatabase::LoadSessionRecords(const LoggerSession& session) {
    return LoadSessionRecords(session, 0, -1);
}

std::optional<QList<LoggerRecord>> LoggerDatabase::LoadSessionRecords(const LoggerSession& session, qint64 first,
                                                                      qint64 count) {
    // A negative count is no limit.
    const auto statement = Prepare((QByteArray(SessionRecordsQuery) + " LIMIT ? OFFSET ?").constData());
    if (!statement)
        return std::nullopt;
    sqlite3_bind_int64(statement.get(), 1, session.number);
    sqlite3_bind_int64(statement.get(), 2, count);
    sqlite3_bind_int64(statement.get(), 3, first);
    QList<LoggerRecord> records;
    if (count > 0)
        records.reserve(count);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const StoredRecord stored = ReadStoredRecord(statement.get());
        if (!stored.refusal.isEmpty()) {
            lastError_ = RecordRefusal(session.number, first + records.size() + 1, stored.refusal);
            return std::nullopt;
        }
        LoggerRecord r;
        r.time = LoggerTimeOfBytes(stored.time);
        r.value = stored.value;
        r.status = stored.status;
        r.decimalCode = session.decimalCode;
        r.unit = session.unit;
        r.session = session.number;
        records.append(r);
    }
    if (step != SQLITE_DONE)
        return std::nullopt;
    return records;
}

std::optional<QString> LoggerDatabase::RefusedRecord(qint64 number) {
    const auto statement = Prepare(SessionRecordsQuery);
    if (!statement)
        return std::nullopt;
    sqlite3_bind_int64(statement.get(), 1, number);
    int step = SQLITE_ROW;
    for (qint64 record = 1; (step = sqlite3_step(statement.get())) == SQLITE_ROW; ++record) {
        const StoredRecord stored = ReadStoredRecord(statement.get());
        if (!stored.refusal.isEmpty())
            return RecordRefusal(number, record, stored.refusal);
    }
    if (step != SQLITE_DONE)
        return std::nullopt;
    return QString();
}

std::optional<LoggerDatabase::SessionFigures> LoggerDatabase::GetSessionData(qint64 number) {
    if (!DatabaseReady() || !FilesFit())
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(name_, false));
    q.prepare(QStringLiteral("SELECT MIN(DATE_TIME), MAX(DATE_TIME), COUNT(*) FROM T_Result WHERE SESSION_NO = ?"));
    q.addBindValue(number);
    if (!q.exec() || !q.next()) {
        lastError_ = q.lastError().text();
        return std::nullopt;
    }
    SessionFigures f;
    f.count = WholeIn(q.value(2), 0, std::numeric_limits<qint64>::max()).value_or(-1);
    if (f.count < 0)
        return std::nullopt;
    if (f.count > 0) {
        f.start = LoggerTimeOfText(q.value(0).toString());
        f.end = LoggerTimeOfText(q.value(1).toString());
        if (!f.start.isValid() || !f.end.isValid())
            return std::nullopt;
    }
    return f;
}

qint64 LoggerDatabase::MaxSessionNumber() {
    QSqlQuery q(QSqlDatabase::database(name_, false));
    if (!q.exec(QStringLiteral("SELECT MAX(COALESCE((SELECT MAX(ID) FROM T_Session), 0), "
                               "COALESCE((SELECT MAX(SESSION_NO) FROM T_Result), 0))")) ||
        !q.next())
        return -1;
    // A session number stored elsewhere as a text or a fraction is no number to count on from.
    return WholeIn(q.value(0), 0, std::numeric_limits<qint64>::max()).value_or(-1);
}

bool LoggerDatabase::UpdateSessionParameters(QList<LoggerSession>& sessions, quint32 serial) {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE T_Session SET DATE_START = ?, DATE_END = ?, COUNT_NO = ? WHERE ID = ?"));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO T_Session (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                       .arg(QLatin1String(SessionColumns)));
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("DELETE FROM T_Session WHERE ID = ?"));

    for (auto it = sessions.begin(); it != sessions.end();) {
        LoggerSession& s = *it;
        if (s.serial != serial) {
            ++it;
            continue;
        }
        // A session whose figures cannot be read is left as it is: the save fails instead.
        const auto figures = GetSessionData(s.number);
        if (!figures) {
            lastError_ = QStringLiteral("the figures of session %1 could not be read").arg(s.number);
            return false;
        }
        if (figures->count == 0) {
            remove.addBindValue(s.number);
            if (!remove.exec()) {
                lastError_ = remove.lastError().text();
                return false;
            }
            it = sessions.erase(it);
            continue;
        }
        s.start = figures->start;
        s.end = s.lastRecord = figures->end;
        s.count = figures->count;
        if (s.stored) {
            update.addBindValue(LoggerTimeText(s.start));
            update.addBindValue(LoggerTimeText(s.end));
            update.addBindValue(s.count);
            update.addBindValue(s.number);
            if (!update.exec()) {
                lastError_ = update.lastError().text();
                return false;
            }
        } else {
            insert.addBindValue(s.number);
            insert.addBindValue(qint64(s.serial));
            insert.addBindValue(LoggerTimeText(s.start));
            insert.addBindValue(LoggerTimeText(s.end));
            insert.addBindValue(s.count);
            insert.addBindValue(s.decimalCode);
            insert.addBindValue(s.interval);
            insert.addBindValue(s.unit);
            insert.addBindValue(s.variableType);
            if (!insert.exec()) {
                lastError_ = insert.lastError().text();
                return false;
            }
            s.stored = true;
        }
        ++it;
    }
    return true;
}

LoggerDatabase::SaveResult LoggerDatabase::ResultSaveToDataBase(const DecodedLogger& decoded, quint32 serial,
                                                                QList<LoggerSession>& sessions,
                                                                const std::function<bool()>& keepGoing,
                                                                const SaveProgress& progress, qint64* stored) {
    if (stored)
        *stored = 0;
    // A read-only database keeps the reason it was opened so in lastError.
    if (!DatabaseReady() || readOnly_) {
        if (!DatabaseReady())
            lastError_ = QStringLiteral("the database is not open");
        return SaveResult::Failed;
    }
    // A store writes the journal beside the database: one that became a FIFO or a device since the
    // opening is refused before SQLite opens it.
    if (!FilesFit())
        return SaveResult::Failed;
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.transaction()) {
        lastError_ = db.lastError().text();
        return SaveResult::Failed;
    }
    // The work list: the caller's list changes only when the save is committed.
    QList<LoggerSession> work = sessions;
    const auto fail = [&db](SaveResult result) {
        db.rollback();
        return result;
    };

    qint64 highest = MaxSessionNumber();
    if (highest < 0) {
        lastError_ = QStringLiteral("the session numbers could not be read");
        return fail(SaveResult::Failed);
    }
    for (const LoggerSession& s : work)
        highest = std::max(highest, s.number);
    // Each record may start a session of its own, numbered after the highest.
    if (highest > std::numeric_limits<qint64>::max() - decoded.records.size()) {
        lastError_ = QStringLiteral("no session number is left after %1").arg(highest);
        return fail(SaveResult::Failed);
    }

    // Which records to store, and in which session.
    SessionFiler filer(work, serial, highest);
    const auto ordered = RecordOrderToDB(decoded, filer, keepGoing, [&progress](qint64 done, qint64 total) {
        if (progress)
            progress(SavePhase::Ordering, done, total);
    });
    if (!ordered)
        return fail(SaveResult::Stopped);
    const QList<LoggerRecord>& RecordsToStore = *ordered;

    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral(
            "INSERT INTO T_Result (DATE_TIME, SESSION_NO, O2_VALUE, O2_STATUS) VALUES (?, ?, ?, ?)"))) {
        lastError_ = insert.lastError().text();
        return fail(SaveResult::Failed);
    }
    const QVariant noValue(QMetaType::fromType<double>());
    for (qsizetype i = 0; i < RecordsToStore.size(); ++i) {
        if (!keepGoing())
            return fail(SaveResult::Stopped);
        const LoggerRecord& r = RecordsToStore.at(i);
        insert.bindValue(0, LoggerTimeText(r.time));
        insert.bindValue(1, r.session);
        insert.bindValue(2, r.value ? QVariant(double(*r.value)) : noValue);
        insert.bindValue(3, r.status);
        if (!insert.exec()) {
            // The reason (locked, read-only, disk full) goes to the box that reports the failure.
            lastError_ = insert.lastError().text();
            return fail(SaveResult::Failed);
        }
        if (progress)
            progress(SavePhase::Storing, i + 1, RecordsToStore.size());
    }

    if (progress)
        progress(SavePhase::Refreshing, 0, work.size());
    if (!UpdateSessionParameters(work, serial))
        return fail(SaveResult::Failed);
    if (!db.commit()) {
        lastError_ = db.lastError().text();
        return fail(SaveResult::Failed);
    }
    sessions = work;
    if (stored)
        *stored = RecordsToStore.size();
    return SaveResult::Stored;
}

namespace {

// Writes all of data, going on after a write that took only part of it: a device that is full takes
// what it can and refuses the rest with an error, whose reason the device then holds.
bool WriteWhole(QIODevice& out, const QByteArray& data) {
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = out.write(data.constData() + done, data.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool LoggerDatabase::FilesFit() {
    const QString why = RefusedFileOf(QSqlDatabase::database(name_, false).databaseName());
    if (why.isEmpty())
        return true;
    lastError_ = why;
    return false;
}

LoggerDatabase::Statement LoggerDatabase::Prepare(const char* sql) {
    Statement none(nullptr, sqlite3_finalize);
    if (!DatabaseReady() || !FilesFit())
        return none;
    // The rows are read through SQLite itself: an export may hold millions of rows, and the driver's
    // conversion of every field into a variant would cost more than the query.
    const QVariant handle = QSqlDatabase::database(name_, false).driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return none;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    sqlite3_stmt* statement = nullptr;
    if (connection == nullptr || sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return none;
    }
    return Statement(statement, sqlite3_finalize);
}

std::optional<qint64> LoggerDatabase::ExportSessionCsv(qint64 number, double decimalsFactor, QChar decimalPoint,
                                                       QIODevice& out, const QLocale& locale) {
    exportFailure_ = ExportFailure::Records;
    const Statement statement = Prepare(SessionRecordsQuery);
    if (!statement)
        return std::nullopt;
    sqlite3_bind_int64(statement.get(), 1, number);

    const bool multiply = decimalsFactor > 0 && decimalsFactor < 1;
    const double factor = multiply ? std::round(1 / decimalsFactor) : (decimalsFactor > 0 ? decimalsFactor : 1);
    const char point = decimalPoint.toLatin1() ? decimalPoint.toLatin1() : '.';
    const auto writeFailed = [this, &out] {
        exportFailure_ = ExportFailure::Writing;
        lastError_ = out.errorString();
        return std::nullopt;
    };

    QByteArray buffer;
    constexpr qsizetype FlushAt = 1 << 20;
    buffer.reserve(FlushAt + 256);
    buffer.append("#;DateTime;Value;Status;\r\n");
    qint64 n = 0;
    char digits[64];
    // A number into digits; false when it does not fit (which no record's number or value does).
    const auto toDigits = [&digits](auto value, qsizetype& size, auto... format) {
        const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value, format...);
        size = r.ptr - digits;
        return r.ec == std::errc();
    };
    // The stored time "yyyy-MM-dd HH:mm:ss" is written with the date in the locale's form; the date
    // changes seldom from one record to the next, so its text is made once per day.
    QByteArray storedDay;
    QByteArray dayText;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        ++n;
        const StoredRecord stored = ReadStoredRecord(statement.get());
        if (!stored.refusal.isEmpty()) {
            exportFailure_ = ExportFailure::Refused;
            lastError_ = RecordRefusal(number, n, stored.refusal);
            return std::nullopt;
        }
        qsizetype size = 0;
        if (!toDigits(n, size))
            return std::nullopt;
        buffer.append(digits, size);
        buffer.append(';');
        if (stored.time.first(10) != storedDay) {
            storedDay = stored.time.first(10).toByteArray();
            dayText = locale.toString(LoggerTimeOfBytes(stored.time).date(), QLocale::ShortFormat).toUtf8();
        }
        buffer.append(dayText);
        buffer.append(stored.time.sliced(10));
        buffer.append(';');
        if (stored.value) {
            const double scaled = multiply ? *stored.value * factor : *stored.value / factor;
            if (!toDigits(scaled, size, std::chars_format::fixed))
                return std::nullopt;
            std::replace(digits, digits + size, '.', point);
            buffer.append(digits, size);
        }
        buffer.append(stored.status ? ";1;\r\n" : ";0;\r\n");
        if (buffer.size() >= FlushAt) {
            if (!WriteWhole(out, buffer))
                return writeFailed();
            buffer.clear();
        }
    }
    if (step != SQLITE_DONE)
        return std::nullopt;
    if (!WriteWhole(out, buffer))
        return writeFailed();
    exportFailure_ = ExportFailure::None;
    return n;
}

// ---- The records a window shows ----

void LoggerRecordSource::showRecords(QList<LoggerRecord> records) {
    clear();
    count_ = records.size();
    whole_ = std::move(records);
}

void LoggerRecordSource::showSession(LoggerDatabase& db, const LoggerSession& session, qint64 count) {
    clear();
    db_ = &db;
    session_ = session;
    count_ = std::max<qint64>(count, 0);
}

void LoggerRecordSource::clear() {
    db_ = nullptr;
    session_ = {};
    count_ = 0;
    whole_.clear();
    pages_.clear();
}

std::optional<LoggerRecord> LoggerRecordSource::at(int i) const {
    if (i < 0 || i >= count_)
        return std::nullopt;
    if (db_ == nullptr)
        return i < whole_.size() ? std::optional(whole_.at(i)) : std::nullopt;
    const qint64 first = i - i % PageRecords;
    for (qsizetype k = 0; k < pages_.size(); ++k) {
        if (pages_.at(k).first == first) {
            if (k != pages_.size() - 1)
                pages_.move(k, pages_.size() - 1);
            const QList<LoggerRecord>& records = pages_.last().records;
            return i - first < records.size() ? std::optional(records.at(i - first)) : std::nullopt;
        }
    }
    std::optional<QList<LoggerRecord>> loaded = db_->LoadSessionRecords(session_, first, PageRecords);
    if (!loaded)
        return std::nullopt;
    if (pages_.size() >= KeptPages)
        pages_.removeFirst();
    pages_.append(Page{first, std::move(*loaded)});
    const QList<LoggerRecord>& records = pages_.last().records;
    return i - first < records.size() ? std::optional(records.at(i - first)) : std::nullopt;
}

qint64 LoggerRecordSource::heldRecords() const {
    qint64 held = whole_.size();
    for (const Page& p : pages_)
        held += p.records.size();
    return held;
}

} // namespace tervo
