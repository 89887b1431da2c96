/*
 * EngineFloor::open picks one of two implementations from the settings' engine and returns it
 * behind the abstract class. SqliteFloor uses a read-only handle from openRaw and hands its work
 * to BenchTools' rawRun and printPlan. PostgresFloor sends each statement through PQexecParams,
 * passing every value as text. Each implementation owns its connection and closes it in its
 * destructor, so a floor must not outlive the benchmark's use of that connection.
 */
#pragma once

// The yardstick of a bench on either engine: the program's own statement run straight through the
// engine's C library (SQLite's, or libpq on PostgreSQL), reading every column of every row, with
// the engine's plan of it. A statement that fails there measures nothing: the bench fails with it.

#include "BenchTools.h"
#include "db/ConnectionSettings.h"
#include "db/PostgresResult.h"

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace BenchTools {

class EngineFloor
{
public:
    virtual ~EngineFloor() = default;
    virtual void run(const QString &sql, const QVariantList &params = {}) = 0;
    virtual void printPlan(const QString &title, const QString &sql, const QVariantList &params) = 0;
    virtual const char *name() const = 0;

    // Opens the database `settings` name: read-only through SQLite, or as the program's own login
    // on PostgreSQL (libpq's environment for what the settings leave empty). Nothing when it cannot.
    static std::unique_ptr<EngineFloor> open(const ConnectionSettings &settings);
};

// Owns the handle openRaw returned. run passes its values through rawParams first because
// rawPrepare binds anything that is not a QString with toLongLong, so a QDate bound as it is would
// reach SQLite as 0 rather than "2026-12-11".
class SqliteFloor final : public EngineFloor
{
public:
    explicit SqliteFloor(sqlite3 *raw)
        : m_raw(raw)
    {
    }
    ~SqliteFloor() override { sqlite3_close(m_raw); }
    void run(const QString &sql, const QVariantList &params) override { rawRun(m_raw, sql, rawParams(params)); }
    void printPlan(const QString &title, const QString &sql, const QVariantList &params) override
    {
        BenchTools::printPlan(m_raw, title, sql, params);
    }
    const char *name() const override { return "SQLite C API"; }

private:
    sqlite3 *m_raw;
};

class PostgresFloor final : public EngineFloor
{
public:
    explicit PostgresFloor(PGconn *connection)
        : m_connection(connection)
    {
    }
    ~PostgresFloor() override { PQfinish(m_connection); }

    // Every value of every row is fetched, as a list showing them would, and the result is then
    // freed.
    void run(const QString &sql, const QVariantList &params) override
    {
        PGresult *result = exec(PostgresResult::numbered(sql), params);
        const int rows = PQntuples(result);
        const int columns = PQnfields(result);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                PQgetvalue(result, r, c);
        PQclear(result);
    }

    void printPlan(const QString &title, const QString &sql, const QVariantList &params) override
    {
        // PostgreSQL's EXPLAIN gives one plan line per row, in column 0.
        PGresult *result = exec(QByteArrayLiteral("EXPLAIN ") + PostgresResult::numbered(sql), params);
        std::printf("  plan of %s:\n", qPrintable(title));
        for (int r = 0; r < PQntuples(result); ++r)
            std::printf("    %s\n", PQgetvalue(result, r, 0));
        PQclear(result);
    }
    const char *name() const override { return "libpq"; }

private:
    // Every value, integers included, is sent as text with no types given, so the server decides
    // each parameter's type; 42 goes as "42" and a date as "yyyy-MM-dd" through rawParams. The
    // pointers in values point into texts, which lives until PQexecParams returns.
    PGresult *exec(const QByteArray &sql, const QVariantList &params)
    {
        std::vector<QByteArray> texts;
        std::vector<const char *> values;
        for (const QVariant &value : rawParams(params))
            texts.push_back(value.toString().toUtf8());
        for (const QByteArray &text : texts)
            values.push_back(text.constData());
        PGresult *result = PQexecParams(m_connection, sql.constData(), int(values.size()), nullptr, values.data(),
                                        nullptr, nullptr, 0);
        // COMMAND_OK is accepted as well, so a statement that returns no rows still counts as run;
        // any other status ends the process with 2.
        if (PQresultStatus(result) != PGRES_TUPLES_OK && PQresultStatus(result) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "libpq statement failed: %s\n  %s\n", PQresultErrorMessage(result), sql.constData());
            std::exit(2);
        }
        return result;
    }

    PGconn *m_connection;
};

inline std::unique_ptr<EngineFloor> EngineFloor::open(const ConnectionSettings &settings)
{
    if (settings.engine == Engine::Sqlite) {
        sqlite3 *raw = openRaw(settings.sqliteFile);
        return raw ? std::make_unique<SqliteFloor>(raw) : nullptr;
    }
    // Only non-empty settings go into the connection string, and libpq's environment supplies the
    // rest; a port of 0 or less is left out. Backslashes are doubled and quotes escaped, so O'Neil
    // becomes 'O\'Neil'.
    QByteArray conninfo;
    const auto add = [&conninfo](const char *key, const QString &value) {
        if (!value.isEmpty())
            conninfo += QByteArray(key) + "='" + value.toUtf8().replace('\\', "\\\\").replace('\'', "\\'") + "' ";
    };
    add("host", settings.host);
    add("port", settings.port > 0 ? QString::number(settings.port) : QString());
    add("dbname", settings.databaseName);
    add("user", settings.user);
    PGconn *connection = PQconnectdb(conninfo.constData());
    // PQconnectdb returns a connection object even when it fails, so the failure path still frees
    // it with PQfinish.
    if (PQstatus(connection) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq connection failed: %s\n", PQerrorMessage(connection));
        PQfinish(connection);
        return nullptr;
    }
    return std::make_unique<PostgresFloor>(connection);
}

} // namespace BenchTools
