/*
 * Writes rows into one table by one of three paths chosen at construction: a PostgreSQL COPY fed
 * through libpq (driver set), a SQLite statement stepped on the raw handle (statement set), or a
 * prepared QSqlQuery (query set). On the COPY path exec() opens the COPY at the first row after
 * construction or a flush and buffers rows as COPY text, flush() ends it and reads the server's
 * verdict, and abandon() ends it as failed. In between, the COPY holds the connection.
 */
#include "PreparedInsert.h"

#include "Database.h"
#include "PostgresResult.h"
#include "SqlExec.h"
#include "SqliteBinding.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Streamed rows go to the server in pieces of about this size.
constexpr qsizetype SendAt = 64 * 1024;

// The server's own words for a refused statement, without the context that follows them (a
// refused COPY quotes the whole row there); the connection's for a failure of its own.
QString messageOf(PGconn *connection, const PGresult *result)
{
    // With no primary field this falls back to the answer's full message, and with no answer at
    // all to the connection's last error; trimmed() drops the newline libpq ends its messages
    // with.
    const char *primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char *message = primary ? primary : result ? PQresultErrorMessage(result) : PQerrorMessage(connection);
    return QString::fromUtf8(message).trimmed();
}

// The row a refused COPY names in the last line of its context ("COPY t_client, line 3, column
// ..."; the words as the server's language has them), from 0; -1 when it names none.
int rowOfContext(const char *context, int rows)
{
    const QByteArray text = QByteArray(context ? context : "").trimmed();
    const QByteArray last = text.mid(text.lastIndexOf('\n') + 1);
    qsizetype at = last.indexOf(',');
    if (!last.startsWith("COPY ") || at < 0)
        return -1;
    while (at < last.size() && !QChar::isDigit(uchar(last.at(at))))
        ++at;
    qsizetype end = at;
    while (end < last.size() && QChar::isDigit(uchar(last.at(end))))
        ++end;
    bool ok = false;
    const int line = last.mid(at, end - at).toInt(&ok);
    // A number past the rows given since the COPY began, a 0, or no digits after the comma (toInt
    // then fails) all give -1.
    return ok && line >= 1 && line <= rows ? line - 1 : -1;
}

} // namespace

struct PreparedInsert::Private
{
    sqlite3 *handle = nullptr;
    sqlite3_stmt *statement = nullptr;
    std::unique_ptr<QSqlQuery> query; // engines other than SQLite, row by row
    // PostgreSQL, streamed
    const QSqlDriver *driver = nullptr;
    QByteArray copy; // the COPY statement
    QByteArray pending; // rows not sent yet, in COPY's text format
    // True from the server's acceptance of the COPY until flush() or abandon(); meanwhile the
    // connection takes no other statement.
    bool copying = false;
    int rows = 0; // rows given since the COPY began

    PGconn *connection() const { return PostgresResult::connectionOf(driver); }

    // PQputCopyData counts as sent only when it returns 1. The buffer is cleared either way, so
    // failed rows are never sent again; flush() then ends the COPY as failed.
    bool send(QString *error)
    {
        if (pending.isEmpty())
            return true;
        const bool sent = PQputCopyData(connection(), pending.constData(), int(pending.size())) == 1;
        pending.clear();
        if (!sent && error)
            *error = messageOf(connection(), nullptr);
        return sent;
    }
};

// Streamed on PostgreSQL sends nothing yet: the COPY starts at the first exec(). A connection that
// connectionOf() cannot read falls through to the INSERT paths below.
PreparedInsert::PreparedInsert(Database &database, const QString &table, const QStringList &columns, Delivery delivery)
    : d(std::make_unique<Private>())
{
    if (delivery == Delivery::Streamed && database.engine() == Engine::Postgres
        && PostgresResult::connectionOf(database.connection().driver())) {
        d->driver = database.connection().driver();
        d->copy = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
        return;
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), placeholders(columns.size()));
    d->handle = SqliteBinding::handle(database.connection());
    // A failed SQLite prepare leaves m_error set and no statement; the return keeps a QSqlQuery
    // from being tried.
    if (d->handle) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(d->handle, utf8.constData(), int(utf8.size()), &d->statement, nullptr) != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(d->handle));
            sqlite3_finalize(d->statement);
            d->statement = nullptr;
        }
        return;
    }
    d->query = std::make_unique<QSqlQuery>(database.connection());
    if (!d->query->prepare(sql)) {
        m_error = d->query->lastError().text();
        d->query.reset();
    }
}

PreparedInsert::~PreparedInsert()
{
    abandon();
    sqlite3_finalize(d->statement);
}

bool PreparedInsert::isValid() const
{
    return d->statement || d->query || d->driver;
}

bool PreparedInsert::exec(const QVariantList &values, QString *error)
{
    if (d->driver) {
        if (!d->copying) {
            // Answers read ahead may not outlive a write.
            PostgresResult::dropReadAhead(d->driver);
            // A null answer from PQexec reads as PGRES_FATAL_ERROR, so it fails here with the
            // connection's message.
            PGresult *result = PQexec(d->connection(), d->copy.constData());
            const bool started = PQresultStatus(result) == PGRES_COPY_IN;
            if (!started && error)
                *error = messageOf(d->connection(), result);
            PQclear(result);
            if (!started)
                return false;
            d->copying = true;
            d->rows = 0;
        }
        // Values are tab-separated and each row ends with a newline, as COPY's text format reads
        // them. A row with the wrong number of values is not checked here; the server refuses it,
        // and that shows at flush().
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                d->pending += '\t';
            PostgresResult::appendCopyText(d->pending, storableValue(values.at(i)));
        }
        d->pending += '\n';
        ++d->rows;
        // Example: rows of about 300 bytes fill SendAt (65536) at the 219th row, which sends the
        // buffer. Earlier rows return true without any network traffic.
        return d->pending.size() < SendAt || d->send(error);
    }
    if (d->statement) {
        int result = SQLITE_OK;
        // Binding stops at the first failure and the step is then skipped. Parameters left
        // unbound, when fewer values than columns are given, insert NULL.
        for (int i = 0; i < int(values.size()) && result == SQLITE_OK; ++i)
            result = SqliteBinding::bind(d->statement, i + 1, values.at(i), true);
        if (result == SQLITE_OK)
            result = sqlite3_step(d->statement);
        if (result != SQLITE_DONE && error)
            *error = QString::fromUtf8(sqlite3_errmsg(d->handle));
        sqlite3_reset(d->statement);
        sqlite3_clear_bindings(d->statement); // the bound text belongs to the caller's values
        return result == SQLITE_DONE;
    }
    if (!d->query) {
        if (error)
            *error = m_error;
        return false;
    }
    for (int i = 0; i < int(values.size()); ++i)
        d->query->bindValue(i, storableValue(values.at(i)));
    if (d->query->exec())
        return true;
    if (error)
        *error = d->query->lastError().text();
    return false;
}

bool PreparedInsert::flush(QString *error, int *failedRow)
{
    if (failedRow)
        *failedRow = -1;
    if (!d->copying)
        return true;
    // Cleared first, so that abandon() and a later flush() never act on a COPY already ended.
    d->copying = false;
    QString why;
    const bool sent = d->send(&why);
    PGconn *connection = d->connection();
    // A non-null message makes the server fail the COPY, so the rows that did go are not kept
    // without the ones send() lost.
    bool ok = PQputCopyEnd(connection, sent ? nullptr : "rows not sent") == 1 && sent;
    if (!ok && why.isEmpty())
        why = messageOf(connection, nullptr);
    // libpq wants every answer read until PQgetResult gives null before the connection takes
    // another statement. Only the first failure sets why and failedRow, and none does once the
    // send had already failed.
    while (PGresult *result = PQgetResult(connection)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && ok) {
            ok = false;
            why = messageOf(connection, result);
            if (failedRow)
                *failedRow = rowOfContext(PQresultErrorField(result, PG_DIAG_CONTEXT), d->rows);
        }
        PQclear(result);
    }
    if (!ok && error)
        *error = why;
    return ok;
}

void PreparedInsert::abandon()
{
    if (!d->copying)
        return;
    d->copying = false;
    d->pending.clear();
    PGconn *connection = d->connection();
    if (PQputCopyEnd(connection, "abandoned") == 1) {
        while (PGresult *result = PQgetResult(connection))
            PQclear(result);
    }
}
