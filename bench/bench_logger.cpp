// The data logger's database paths against a history of 5 million records: the window's CSV export
// of one session beside the sqlite3 shell's CSV output of the same query on the same file, the two
// timed in turn (three rounds, each running both, the order turning), and the store of a full logger
// (3,520 records) in one transaction, into an empty database and into the history. Prints the best
// of three runs of each. A step that fails is printed as failed, and the program then ends with a
// non-zero status.
#include "BenchTurns.h"
#include "LoggerImages.h"
#include "operation/LoggerDatabase.h"
#include "operation/LoggerMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

using namespace tervo;

namespace {

constexpr qint64 HistoryRecords = 5'000'000;
constexpr quint32 HistorySerial = 11111111;

double BestSeconds(int runs, const std::function<void()>& run) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

// One session of 5 million records at one-minute intervals, about 1 % without a value and status
// bits in bursts; made once and kept beside the benchmark.
bool MakeHistory(const QString& path) {
    if (QFile::exists(path))
        return true;
    std::printf("creating %s with %lld records...\n", qPrintable(path), static_cast<long long>(HistoryRecords));
    std::fflush(stdout);
    LoggerDatabase db(QStringLiteral("history"));
    if (!db.DB_Initialize(path))
        return false;
    QSqlDatabase sql = QSqlDatabase::database(db.connectionName());
    QSqlQuery q(sql);
    sql.transaction();
    const bool ok =
        q.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO T_Result (DATE_TIME, SESSION_NO, O2_VALUE, O2_STATUS) "
            "SELECT strftime('%Y-%m-%d %H:%M:%S', 1262304000 + i * 60, 'unixepoch'), 1, "
            "CASE WHEN i % 100 = 37 THEN NULL ELSE 190 + (i * 7919) % 40 END, (i / 50) % 13 = 0 FROM n")
                   .arg(HistoryRecords - 1)) &&
        q.exec(QStringLiteral("INSERT INTO T_Session (ID, SERIAL_NO, DATE_START, DATE_END, COUNT_NO, DP, AVR, UNIT, TYPE_NO) "
                              "SELECT 1, %1, MIN(DATE_TIME), MAX(DATE_TIME), COUNT(*), 1, 60, 1, 0 FROM T_Result")
                   .arg(HistorySerial));
    if (!ok || !sql.commit()) {
        sql.rollback();
        QFile::remove(path);
        return false;
    }
    return true;
}

const char* const ExportQuery =
    "SELECT DATE_TIME, O2_VALUE, O2_STATUS FROM T_Result WHERE SESSION_NO = 1 ORDER BY DATE_TIME, ID";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");
    QDir().mkpath(folder);
    const QString history = folder + QStringLiteral("/history-5m.db");
    if (!MakeHistory(history)) {
        std::fprintf(stderr, "could not create the history database\n");
        return 1;
    }
    QTemporaryDir out;

    // The export: the window's path against the sqlite3 shell, in turn.
    bench::Failures failures;
    LoggerDatabase db(QStringLiteral("bench"));
    if (!db.DB_Initialize(history))
        return 1;
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        failures.add("the sqlite3 shell, the export's yardstick, is not installed");
    qint64 written = 0;
    bool shellFailed = false;
    std::vector<std::function<void()>> sides = {[&] {
        QFile f(out.filePath(QStringLiteral("ours.csv")));
        const bool opened = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const qint64 n = opened ? db.ExportSessionCsv(1, 10, u'.', f).value_or(-1) : -1;
        written = written < 0 ? written : n;
    }};
    if (!shell.isEmpty()) {
        sides.push_back([&] {
            QProcess p;
            p.setStandardOutputFile(out.filePath(QStringLiteral("shell.csv")));
            p.start(shell, {QStringLiteral("-csv"), QStringLiteral("-separator"), QStringLiteral(";"),
                            QStringLiteral("-header"), history, QString::fromLatin1(ExportQuery)});
            shellFailed = !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
                          shellFailed;
        });
    }
    const std::vector<double> best = bench::BestInTurn(3, sides);
    if (written < 0) {
        std::printf("export: FAILED");
        failures.add("the export of the session");
    } else {
        std::printf("export of %lld records: %.2f s (%.0f MB)", static_cast<long long>(written), best[0],
                    QFileInfo(out.filePath(QStringLiteral("ours.csv"))).size() / 1e6);
    }
    if (shellFailed) {
        std::printf("; sqlite3 shell: FAILED");
        failures.add("the sqlite3 shell's export");
    } else if (best.size() > 1) {
        std::printf("; sqlite3 shell %.2f s (%.0f MB)", best[1],
                    QFileInfo(out.filePath(QStringLiteral("shell.csv"))).size() / 1e6);
        if (written >= 0)
            std::printf("; ours/shell %.2f", best[0] / best[1]);
    }
    std::printf("\n");

    // The store of a full logger in one transaction.
    sim::LoggerImageOptions o;
    o.seed = 11;
    o.firstStart = QDateTime(QDate(2031, 1, 1), QTime(0, 0), Qt::UTC);
    const DecodedLogger decoded = DecodeLoggerImage(sim::GenerateLoggerImage(o), LoggerNow().addYears(10)).value();
    const double decode = BestSeconds(3, [&] {
        (void)DecodeLoggerImage(sim::GenerateLoggerImage(o), LoggerNow());
    });
    std::printf("decode of a full logger (with its generation): %.4f s\n", decode);
    int serial = 20000000;
    qint64 stored = 0;
    const double fresh = BestSeconds(3, [&] {
        QTemporaryDir dir;
        LoggerDatabase empty(QStringLiteral("empty"));
        empty.DB_Initialize(dir.filePath(LoggerDatabase::FileName()));
        QList<LoggerSession> sessions;
        empty.ResultSaveToDataBase(decoded, 1, sessions, [] { return true; }, {}, &stored);
    });
    std::printf("store of %lld records into an empty database: %.3f s (%.0f records/s)\n",
                static_cast<long long>(stored), fresh, stored / fresh);
    const double intoHistory = BestSeconds(3, [&] {
        QList<LoggerSession> sessions = db.LoadSessions().value();
        db.ResultSaveToDataBase(decoded, ++serial, sessions, [] { return true; }, {}, &stored);
    });
    std::printf("store of %lld records into the 5-million history: %.3f s (%.0f records/s)\n",
                static_cast<long long>(stored), intoHistory, stored / intoHistory);
    // Keep the history as it was made.
    QSqlQuery q(QSqlDatabase::database(db.connectionName()));
    q.exec(QStringLiteral("DELETE FROM T_Result WHERE SESSION_NO > 1"));
    q.exec(QStringLiteral("DELETE FROM T_Session WHERE ID > 1"));
    return failures.exitStatus();
}
