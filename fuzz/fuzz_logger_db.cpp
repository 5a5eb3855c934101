// The data-logger database reader on a database written elsewhere: the input either is the database
// file itself, or (the usual way, as SQLite takes few random files for a database) fills the tables of
// a fresh one with any fields of any type (none, an integer, a real, a text, or one that looks right).
// The session list never fails on content; each session's records are read by the record list and
// by the export alike: both refuse it, for the same record, or both give every record, the export
// holding exactly the values, times and status bits the list shows.
#include "FuzzSupport.h"

#include "operation/LoggerDatabase.h"

#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <cstring>
#include <functional>

using namespace tervo;

namespace {

// A field made from the input: of any type, or one of the form the program stores (`plausible`).
QVariant Field(fuzz::ByteReader& in, const std::function<QVariant(uint8_t)>& plausible) {
    const uint8_t kind = in.next() % 6;
    switch (kind) {
    case 0:
        return QVariant(QMetaType::fromType<qlonglong>());
    case 1: {
        qint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | in.next();
        return QVariant(qlonglong(v));
    }
    case 2: {
        quint64 bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | in.next();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return QVariant(d);
    }
    case 3: {
        QByteArray text;
        for (int n = in.next() % 24; n > 0; --n)
            text += char(in.next());
        return QVariant(QString::fromLatin1(text));
    }
    default:
        return plausible(in.next());
    }
}

QString TimeText(uint8_t b) {
    return QStringLiteral("2024-03-%1 1%2:00:%3").arg(1 + b % 28, 2, 10, QLatin1Char('0')).arg(b % 10).arg(b % 60, 2, 10, QLatin1Char('0'));
}

// Fills a fresh database from the input.
void Fill(const QString& connection, fuzz::ByteReader& in) {
    QSqlQuery q(QSqlDatabase::database(connection));
    q.prepare(QStringLiteral("INSERT INTO T_Session (ID, SERIAL_NO, DATE_START, DATE_END, COUNT_NO, DP, AVR, UNIT, "
                             "TYPE_NO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const auto small = [](uint8_t b) { return QVariant(int(b % 8)); };
    const auto time = [](uint8_t b) { return QVariant(TimeText(b)); };
    for (int s = in.next() % 4; s > 0; --s) {
        const auto number = [](uint8_t b) { return QVariant(b % 2 ? qlonglong(b % 4) : qlonglong(4294967296LL + b % 4)); };
        for (const auto& plausible : {std::function<QVariant(uint8_t)>(number), std::function<QVariant(uint8_t)>(small),
                                      std::function<QVariant(uint8_t)>(time), std::function<QVariant(uint8_t)>(time),
                                      std::function<QVariant(uint8_t)>(small), std::function<QVariant(uint8_t)>(small),
                                      std::function<QVariant(uint8_t)>(small), std::function<QVariant(uint8_t)>(small),
                                      std::function<QVariant(uint8_t)>(small)})
            q.addBindValue(Field(in, plausible));
        q.exec(); // a row the table refuses (a repeated number, none where one is needed) is left out
    }
    q.prepare(QStringLiteral("INSERT INTO T_Result (DATE_TIME, SESSION_NO, O2_VALUE, O2_STATUS) VALUES (?, ?, ?, ?)"));
    for (int r = in.next() % 24; r > 0; --r) {
        q.addBindValue(Field(in, time));
        q.addBindValue(Field(in, [](uint8_t b) { return QVariant(b % 2 ? qlonglong(b % 4) : qlonglong(4294967296LL + b % 4)); }));
        q.addBindValue(Field(in, [](uint8_t b) { return QVariant(int(b) * 257 - 32768); }));
        q.addBindValue(Field(in, [](uint8_t b) { return QVariant(int(b % 2)); }));
        q.exec();
    }
}

// A stored value scaled as the window scales it: a factor below 1 (tens) multiplies by its inverse.
double Scaled(qint16 value, double factor) {
    return factor < 1 ? value * std::round(1 / factor) : value / factor;
}

// A database file given whole may be damaged: a query that meets the damage fails, and nothing more
// is asked of that session.
void CheckSession(LoggerDatabase& db, const LoggerSession& session, double factor, bool wholeFile) {
    const std::optional<QString> refused = db.RefusedRecord(session.number);
    FUZZ_CHECK(refused.has_value() || wholeFile);
    if (!refused)
        return;
    const auto records = db.LoadSessionRecords(session);
    const QString listRefusal = db.lastError();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const auto exported = db.ExportSessionCsv(session.number, factor, u'.', out, QLocale::c());
    if (!refused->isEmpty()) {
        FUZZ_CHECK(!records && !exported);
        FUZZ_CHECK(listRefusal == *refused && db.lastError() == *refused);
        FUZZ_CHECK(db.exportFailure() == LoggerDatabase::ExportFailure::Refused);
        return;
    }
    FUZZ_CHECK(records && exported && *exported == records->size());
    const QList<QByteArray> lines = out.data().split('\n');
    FUZZ_CHECK(lines.size() == records->size() + 2 && lines.last().isEmpty());
    for (qsizetype i = 0; i < records->size(); ++i) {
        const LoggerRecord& r = records->at(i);
        FUZZ_CHECK(r.time.isValid());
        const QList<QByteArray> fields = lines.at(i + 1).split(';');
        FUZZ_CHECK(fields.size() == 5);
        FUZZ_CHECK(fields[0] == QByteArray::number(i + 1));
        FUZZ_CHECK(fields[1] == LoggerDisplayTime(r.time, QLocale::c()).toUtf8());
        FUZZ_CHECK(fields[2].isEmpty() == !r.value);
        // The shortest text of a number reads back as that number.
        bool number = false;
        if (r.value)
            FUZZ_CHECK(fields[2].toDouble(&number) == Scaled(*r.value, factor) && number);
        FUZZ_CHECK(fields[3] == (r.status ? "1" : "0"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::App();
    fuzz::ByteReader in(data, size);
    const bool wholeFile = in.next() % 4 == 0;
    const double factors[] = {1, 10, 100, 1000, 0.1};
    const double factor = factors[in.next() % 5];
    const QString path = fuzz::ScratchDir() + QStringLiteral("/dbTervo.db");
    QFile::remove(path);
    if (wholeFile) {
        const QByteArray file = in.rest();
        fuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(file.constData()), static_cast<size_t>(file.size()));
    }
    {
        LoggerDatabase db(QStringLiteral("fuzz"));
        if (!db.DB_Initialize(path))
            return 0; // no data-logger database: refused with its reason
        if (!wholeFile)
            Fill(db.connectionName(), in);
        const auto sessions = db.LoadSessions();
        FUZZ_CHECK(sessions.has_value() || wholeFile);
        for (const LoggerSession& s : sessions.value_or(QList<LoggerSession>()))
            CheckSession(db, s, factor, wholeFile);
    }
    return 0;
}
