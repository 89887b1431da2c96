#pragma once

#include "core/AppContext.h"
#include "core/Clock.h"
#include "core/ConfigKeys.h"
#include "core/IniConfig.h"
#include "db/CharTokenizer.h"
#include "db/ChineseCollation.h"
#include "db/Database.h"
#include "db/Migrations.h"
#include "support/ClientGenerator.h"
#include "support/ScriptedPrompter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

// Shared by the benchmarks: a median of repeated runs, and the same statement run directly
// through the SQLite C API as the yardstick.
namespace BenchTools {

inline double medianMs(const std::function<void()> &work, int repeats = 7)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// Runs a statement with bound values (text or integers) and reads every column of every row, as a
// list showing them would.
// A statement prepared with its values (text or integers) bound; a yardstick that fails measures
// nothing, so the bench fails with it.
inline sqlite3_stmt *rawPrepare(sqlite3 *db, const QString &sql, const QVariantList &params = {})
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "raw statement failed: %s\n  %s\n", sqlite3_errmsg(db), qPrintable(sql));
        std::exit(2);
    }
    for (int i = 0; i < int(params.size()); ++i) {
        const QVariant &value = params.at(i);
        if (value.metaType().id() == QMetaType::QString) {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(statement, i + 1, value.toLongLong());
        }
    }
    return statement;
}

inline void rawRun(sqlite3 *db, const QString &sql, const QVariantList &params = {})
{
    sqlite3_stmt *statement = rawPrepare(db, sql, params);
    const int columns = sqlite3_column_count(statement);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c)
            sqlite3_column_text(statement, c);
    if (step != SQLITE_DONE) {
        std::fprintf(stderr, "raw statement failed: %s\n  %s\n", sqlite3_errmsg(db), qPrintable(sql));
        std::exit(2);
    }
    sqlite3_finalize(statement);
}

// Dates bound as their text, as the driver writes them, for the C API yardstick.
inline QVariantList rawParams(const QVariantList &params)
{
    QVariantList converted;
    for (const QVariant &value : params)
        converted.append(value.metaType().id() == QMetaType::QDate
                             ? QVariant(value.toDate().toString(QStringLiteral("yyyy-MM-dd")))
                             : value);
    return converted;
}

// Prints SQLite's plan of a statement with its bound values.
inline void printPlan(sqlite3 *raw, const QString &title, const QString &sql, const QVariantList &params)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(raw, QString(QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8().constData(), -1,
                           &statement, nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "plan: %s\n", sqlite3_errmsg(raw));
        return;
    }
    const QVariantList bound = rawParams(params);
    for (int i = 0; i < int(bound.size()); ++i) {
        const QByteArray text = bound.at(i).toString().toUtf8();
        if (bound.at(i).metaType().id() == QMetaType::QString)
            sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(statement, i + 1, bound.at(i).toLongLong());
    }
    std::printf("  plan of %s:\n", qPrintable(title));
    while (sqlite3_step(statement) == SQLITE_ROW)
        std::printf("    %s\n", reinterpret_cast<const char *>(sqlite3_column_text(statement, 3)));
    sqlite3_finalize(statement);
}

// The same for a statement without values, titled by itself.
inline void printPlan(sqlite3 *raw, const QString &sql)
{
    printPlan(raw, sql, sql, {});
}

// A read-only connection to `file` through the C API for the yardstick, with the program's zh
// collation and character tokenizer, so it runs the program's statements. Nothing (the reason
// printed) when it cannot be opened.
inline sqlite3 *openRaw(const QString &file)
{
    sqlite3 *raw = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || !ChineseCollation::registerOn(raw) || !CharTokenizer::registerOn(raw)) {
        std::fprintf(stderr, "raw connection failed: %s\n", sqlite3_errmsg(raw));
        sqlite3_close(raw);
        return nullptr;
    }
    return raw;
}

// A new SQLite database at `file` with `clients` generated clients, and a read-only connection to
// it through the C API for the yardstick. Nothing (the reason printed) when it cannot be made.
inline sqlite3 *makeClientDatabase(Database &database, const QString &file, qint64 clients)
{
    QString error;
    if (!database.open(ConnectionSettings::sqlite(file), Database::Missing::Create)
        || !Migrations::migrate(database).ok() || !generateClients(database, clients, 20261211, &error)) {
        std::fprintf(stderr, "setup failed: %s %s\n", qPrintable(database.lastError()), qPrintable(error));
        return nullptr;
    }
    return openRaw(file);
}

// Drops the kernel's page cache (root only), for cold figures; false when not permitted.
inline bool dropPageCache()
{
    ::sync();
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    return control.open(QIODevice::WriteOnly) && control.write("3\n") == 2;
}

// Lets the window finish what the last event started (queued repaints, timers due).
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Waits on the window's event loop until `done`, asleep between events. processEvents with a
// time limit ignores WaitForMoreEvents and spins, taking a core from the readers being timed; the
// timer wakes the loop when `done` turns true without an event of its own.
inline void waitUntil(const std::function<bool()> &done)
{
    QTimer wake;
    wake.start(10);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// VARNEL_BENCH_ENGINE=postgres: the benches that keep their data in a cached home keep it in a
// PostgreSQL database of that name instead, on the server libpq's environment names
// (scripts/bench-postgres.sh starts one of its own).
inline bool onPostgres()
{
    return qEnvironmentVariable("VARNEL_BENCH_ENGINE") == QLatin1String("postgres");
}

// Points `home` at the PostgreSQL database varnel_bench_<name>, made when missing.
inline bool usePostgres(const QString &home, const QString &name)
{
    const QString database = QStringLiteral("varnel_bench_") + QString(name).replace(u'-', u'_');
    IniConfig config(home + QStringLiteral("/config.ini"));
    config.setValue(ConfigKeys::DbDriver.sectionName(), ConfigKeys::DbDriver.keyName(), QStringLiteral("postgres"));
    config.setValue(ConfigKeys::DbName.sectionName(), ConfigKeys::DbName.keyName(), database);
    const QString connection = QStringLiteral("bench-admin");
    bool ok = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        admin.setDatabaseName(qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres")));
        if (admin.open()) {
            QSqlQuery query(admin);
            ok = query.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(database))
                && (query.next()
                    || query.exec(
                        QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(database)));
            if (!ok)
                std::fprintf(stderr, "no database %s: %s\n", qPrintable(database),
                             qPrintable(query.lastError().text()));
        } else {
            std::fprintf(stderr, "no server: %s\n", qPrintable(admin.lastError().text()));
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// A program home kept beside the benchmarks under cache/<name>, holding `clients` generated
// clients: a million take minutes to make, so they are made once and kept.
struct CachedClients
{
    ScriptedPrompter prompter;
    FixedClock clock {QDateTime(QDate(2026, 12, 11), QTime(9, 30))};
    std::unique_ptr<AppContext> context;

    bool open(const QString &name, qint64 clients)
    {
        const QString home = QCoreApplication::applicationDirPath() + QStringLiteral("/cache/") + name
            + (onPostgres() ? QStringLiteral("-pg") : QString());
        QDir().mkpath(home);
        if (onPostgres() && !usePostgres(home, name))
            return false;
        context = std::make_unique<AppContext>(home, prompter, clock);
        QString error;
        const bool ok = context->connect(&error)
            && (context->data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")).value_or(0) == clients
                || (context->data().RunSQL(QStringLiteral("DELETE FROM t_client"))
                    && generateClients(context->database(), clients, 20261211, &error)));
        if (!ok)
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
        return ok;
    }
};

} // namespace BenchTools
