#pragma once

#include "operation/LoggerMemory.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;
struct sqlite3_stmt;

namespace tervo {

// One measuring session: an uninterrupted logging run of one unit, a row of T_Session.
struct LoggerSession {
    qint64 number = 0;
    quint32 serial = 0;
    QDateTime start;
    QDateTime end;
    qint64 count = 0;
    int decimalCode = 0;
    int interval = 0;
    int variableType = 0;
    int unit = 0;
    QDateTime lastRecord; // last record filed into it during this save; starts equal to end
    bool stored = false;  // it has a row in T_Session

    // The later of the last filed record and the end.
    QDateTime latest() const { return lastRecord > end ? lastRecord : end; }
};

// Files the decoded records into sessions of one unit (the list in memory; nothing is stored here).
// A record that falls inside a session of the unit is already stored and is skipped; a record one
// interval after a session's latest record continues it; any other starts a new session numbered
// after the highest number known.
class SessionFiler {
public:
    SessionFiler(QList<LoggerSession>& sessions, quint32 serial, qint64 highestNumber);

    // True when a session of the unit covers the time.
    bool RecordInDataBaseSession(const QDateTime& time) const;
    // The session the record belongs to; a new session when none continues.
    qint64 AssignSession(const LoggerRecord& record);

private:
    QList<LoggerSession>& sessions_;
    quint32 serial_;
    qint64 highest_;
};

// The records to store, each with its session, in time order: the records from the first record of
// the earliest block to the end, then those from the start of the memory up to it (the logger is a
// ring), each only when no session of the unit holds it yet. keepGoing is asked before each record; nothing when
// it said no. progress(done, total) is told of each record.
std::optional<QList<LoggerRecord>> RecordOrderToDB(const DecodedLogger& decoded, SessionFiler& filer,
                                                   const std::function<bool()>& keepGoing = {},
                                                   const std::function<void(qint64, qint64)>& progress = {});

// The data-logger database: the file "dbTervo.db" in the data folder on SQLite, one connection for
// the life of the object. Every statement takes its values as bound parameters.
class LoggerDatabase {
public:
    static constexpr int SchemaVersion = 1;
    static QString FileName() { return QStringLiteral("dbTervo.db"); }

    explicit LoggerDatabase(const QString& connectionName = QStringLiteral("datalogger"));
    ~LoggerDatabase();
    LoggerDatabase(const LoggerDatabase&) = delete;
    LoggerDatabase& operator=(const LoggerDatabase&) = delete;

    // Opens (creating when missing) the database file and its tables and indexes. A database whose
    // tables are there in the current version is only read on opening, so that a file this program
    // may not write (read-only, locked by another program) still shows its sessions; one written by
    // a newer program is opened read only. False when the file cannot be opened or is not a
    // data-logger database, or when it or a file SQLite keeps beside it (the journal, the log and its
    // index) is there and no regular file; lastError says why, naming the file.
    bool DB_Initialize(const QString& path);
    // Why the last open or save failed (locked, read-only, newer schema, not a database), or why the
    // database is read only.
    QString lastError() const { return lastError_; }
    // Opened read only: saves are refused.
    bool readOnly() const { return readOnly_; }
    // Closes the connection; the next DB_Initialize opens the file again and looks afresh whether
    // it may be written.
    void Close();
    // The connection is open and the tables are there.
    bool DatabaseReady() const;
    // True when the path names an existing regular file (not a folder, a FIFO or a device).
    static bool DatabaseFileExists(const QString& path);
    QString connectionName() const { return name_; }

    // All sessions, by serial number and start; nothing when the query fails. A database written
    // elsewhere can hold anything in a session's row: a row whose figures are not those of a session
    // (a serial number beyond 32 bits, a time that is none, a code beyond a byte, a text where a
    // number goes) is left out of the list, and refusedSessions() says which and why.
    std::optional<QList<LoggerSession>> LoadSessions();
    // The sessions the last LoadSessions left out, each named with the reason.
    const QStringList& refusedSessions() const { return refusedSessions_; }
    // The records of a session by time, with the session's decimal-point code and unit: all of them,
    // or `count` of them from the one at `first` on. Nothing when the query fails or a record is no
    // logger record (see RefusedRecord); lastError() then says which.
    std::optional<QList<LoggerRecord>> LoadSessionRecords(const LoggerSession& session);
    std::optional<QList<LoggerRecord>> LoadSessionRecords(const LoggerSession& session, qint64 first, qint64 count);
    // Why the records of a session can be neither shown nor exported: the first record, in the order
    // they are shown, that is no logger record (a time that is none, a value that is not a whole
    // number from -32768 to 32767 or none, a status other than 0 or 1: a database written elsewhere
    // can hold any of these), named by its number and with what it holds. Empty when every record is
    // one; nothing when the query fails. The record list and the export read the records by the same
    // rule, so they show a stored value alike or both refuse it.
    std::optional<QString> RefusedRecord(qint64 number);

    // First and last record time and record count of a session.
    struct SessionFigures {
        QDateTime start;
        QDateTime end;
        qint64 count = 0;
    };
    std::optional<SessionFigures> GetSessionData(qint64 number);

    enum class SaveResult { Stored, Stopped, Failed };
    // The steps of a save, for the progress shown: choosing the records, storing them, refreshing the
    // session rows.
    enum class SavePhase { Ordering, Storing, Refreshing };
    using SaveProgress = std::function<void(SavePhase, qint64 done, qint64 total)>;
    // Files the records into the sessions of the unit `serial` and stores them with the refreshed
    // session rows, all in one transaction: a stop (keepGoing false, asked before each record) or any
    // error rolls it back and the database stays as it was. `sessions` is the list loaded last; after
    // a save it holds the new sessions too, after a stop or failure it is unchanged. `stored` gets
    // the number of records stored. A file SQLite keeps beside the database that became a FIFO or a
    // device since the opening fails the save at once, named in lastError.
    SaveResult ResultSaveToDataBase(const DecodedLogger& decoded, quint32 serial, QList<LoggerSession>& sessions,
                                    const std::function<bool()>& keepGoing, const SaveProgress& progress = {},
                                    qint64* stored = nullptr);

    // Writes the records of a session as CSV: "#;DateTime;Value;Status;", then one line per record,
    // lines ending in CR LF; the time as the window shows it in `locale` (LoggerDisplayTime), the
    // value scaled by `divisor` with `decimalPoint`, an empty field for "no value". Returns the
    // number of records written, nothing on a query or write failure or at a record that is no
    // logger record (RefusedRecord); exportFailure() then says which, and lastError() gives the
    // device's reason for a failed write (a full disk) or the record refused. A decimals factor below
    // 1 (tens) multiplies by its inverse.
    std::optional<qint64> ExportSessionCsv(qint64 number, double decimalsFactor, QChar decimalPoint, QIODevice& out,
                                           const QLocale& locale = QLocale());
    // Records: the records could not be read; Refused: one is no logger record, lastError() names it;
    // Writing: the device refused a write, lastError() gives its reason.
    enum class ExportFailure { None, Records, Refused, Writing };
    ExportFailure exportFailure() const { return exportFailure_; }

private:
    // A statement of the SQLite connection itself, finalised when it goes; none when the database is
    // not open or the statement cannot be prepared.
    using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
    Statement Prepare(const char* sql);
    // The database and the files SQLite keeps beside it are still fit to hand to SQLite: each read and
    // store opens them anew, and one that became a FIFO, a device or a folder since the opening would
    // hang or harm it. False with lastError naming the file.
    bool FilesFit();
    bool DB_Create();
    bool UpdateSessionParameters(QList<LoggerSession>& sessions, quint32 serial);
    qint64 MaxSessionNumber();

    QString name_;
    QString lastError_;
    QStringList refusedSessions_;
    bool readOnly_ = false;
    ExportFailure exportFailure_ = ExportFailure::None;
};

// The records the data-logger window shows: those just read from the unit, held whole (a logger
// holds a few thousand), or a session of the database, read a page at a time as the views ask for
// them and keeping only the last few pages, so that a session of any length costs the memory of a
// few pages.
class LoggerRecordSource {
public:
    static constexpr int PageRecords = 1000;
    static constexpr int KeptPages = 4;

    void showRecords(QList<LoggerRecord> records);
    // A stored session of `count` records, read through db (which must outlive the source's use).
    void showSession(LoggerDatabase& db, const LoggerSession& session, qint64 count);
    void clear();

    int size() const { return static_cast<int>(count_); }
    bool isEmpty() const { return count_ == 0; }
    // The record at i; nothing when i is out of range or its page could not be read.
    std::optional<LoggerRecord> at(int i) const;
    // How many records are held in memory now.
    qint64 heldRecords() const;

private:
    struct Page {
        qint64 first = 0;
        QList<LoggerRecord> records;
    };
    LoggerDatabase* db_ = nullptr;
    LoggerSession session_;
    qint64 count_ = 0;
    QList<LoggerRecord> whole_;
    mutable QList<Page> pages_; // the most recently used last
};

} // namespace tervo
