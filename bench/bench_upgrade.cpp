// Starting on a database an earlier release made (its last step the second, its indexes sorted by
// rules it did not record) with 1,000,000 clients: the whole start-up upgrade as the start window
// shows it (from "正在连接数据库" to a ready database, with the longest time the window's text did
// not change), beside the same work the earlier program did, run through the SQLite C API with
// its defaults in the same run: every index and the trigram index of the later steps, then the
// REINDEX of the changed sort rules (which sorted the new indexes a second time).
#include "core/AppContext.h"
#include "db/CharTokenizer.h"
#include "db/ChineseCollation.h"
#include "db/Migrations.h"
#include "db/Schema.h"
#include "db/SqlDialect.h"
#include "support/ScriptedPrompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "BenchTools.h"

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace {

constexpr double LimitSeconds = 60;

bool exec(sqlite3 *db, const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), message ? message : "?");
    sqlite3_free(message);
    return false;
}

// The later steps' indexes, search index and tables taken away, as the earlier release had it.
bool downgrade(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    CharTokenizer::registerOn(db); // dropping the search index reads it
    bool ok = true;
    const SqlDialect dialect(Engine::Sqlite);
    for (const TextSearchDef &search : Schema::textSearches())
        for (const QString &statement : dialect.dropTextSearch(search))
            ok = ok && exec(db, statement);
    for (const IndexDef &index : Schema::indexes())
        if (index.version > 2)
            ok = ok && exec(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(index.name));
    for (const TableDef &table : Schema::tables()) {
        if (table.version > 2) {
            ok = ok && exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(table.name));
            continue;
        }
        for (const ColumnDef &column : table.columns)
            if (column.version > 2) // a source the later steps never reached lacks it
                sqlite3_exec(
                    db,
                    QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table.name, column.name).toUtf8().constData(),
                    nullptr, nullptr, nullptr);
    }
    ok = ok && exec(db, QStringLiteral("DELETE FROM SchemaInfo WHERE F_Version > 2"))
        && exec(db, QStringLiteral("PRAGMA user_version = 0"))
        && exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    sqlite3_close(db);
    return ok;
}

// A fresh copy of the source in a home of its own, taken back to the earlier release.
bool prepare(const QString &source, const QString &home)
{
    QDir().mkpath(home + QStringLiteral("/data"));
    const QString file = home + QStringLiteral("/data/client.db");
    QFile::remove(file);
    return QFile::copy(source, file) && downgrade(file);
}

// What the earlier program did at its start: its defaults, one statement after another.
double bareUpgrade(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        return -1;
    ChineseCollation::registerOn(db);
    CharTokenizer::registerOn(db);
    const SqlDialect dialect(Engine::Sqlite);
    QElapsedTimer timer;
    timer.start();
    bool ok = exec(db, QStringLiteral("BEGIN"));
    for (const TableDef &table : Schema::tables()) {
        if (table.version > 2) {
            ok = ok && exec(db, dialect.createTable(table));
            continue;
        }
        for (const ColumnDef &column : table.columns)
            if (column.version > 2)
                ok = ok && exec(db, dialect.addColumn(table.name, column));
    }
    for (const IndexDef &index : Schema::indexes())
        if (index.version > 2)
            ok = ok && exec(db, dialect.createIndex(index));
    for (const TextSearchDef &search : Schema::textSearches())
        for (const QString &statement : dialect.createTextSearch(search))
            ok = ok && exec(db, statement);
    ok = ok && exec(db, QStringLiteral("COMMIT")) && exec(db, QStringLiteral("REINDEX zh"));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    sqlite3_close(db);
    return ok ? seconds : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 size = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 1000000;
    const int runs = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 3;

    // The clients of the statistics benchmark when it has made them; otherwise made here once.
    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/cache");
    QString source = cache + QStringLiteral("/statistics-%1/data/client.db").arg(size);
    if (!QFile::exists(source)) {
        const QString home = cache + QStringLiteral("/upgrade-%1").arg(size);
        ScriptedPrompter prompter;
        FixedClock clock(QDateTime(QDate(2026, 12, 11), QTime(9, 30)));
        AppContext context(home, prompter, clock);
        QString error;
        if (!context.connect(&error)
            || (context.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")).value_or(0) != size
                && !generateClients(context.database(), size, 20261211, &error))) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
            return 1;
        }
        context.database().close();
        source = home + QStringLiteral("/data/client.db");
    }

    QTemporaryDir work(cache + QStringLiteral("/upgrade-run-XXXXXX"));
    std::vector<double> ours;
    double longestSilence = 0;
    QString silentAfter;
    int reports = 0;
    for (int run = 0; run < runs; ++run) {
        const QString home = work.path() + QStringLiteral("/ours%1").arg(run);
        if (!prepare(source, home)) {
            std::fprintf(stderr, "copy failed\n");
            return 1;
        }
        BenchTools::settle();
        ScriptedPrompter prompter;
        FixedClock clock(QDateTime(QDate(2026, 12, 11), QTime(9, 30)));
        AppContext context(home, prompter, clock);
        QElapsedTimer timer;
        timer.start();
        qint64 last = 0;
        QString error;
        QString shown;
        const bool ok = context.connect(&error, AppContext::Verification::Schema, [&](const QString &text) {
            const qint64 now = timer.elapsed();
            if (double(now - last) / 1000 > longestSilence) {
                longestSilence = double(now - last) / 1000;
                silentAfter = shown;
            }
            shown = text;
            last = now;
            ++reports;
        });
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        longestSilence = std::max(longestSilence, seconds - double(last) / 1000);
        if (!ok) {
            std::fprintf(stderr, "upgrade failed: %s\n", qPrintable(error));
            return 1;
        }
        ours.push_back(seconds);
        context.database().close();
        QDir(home).removeRecursively();
    }
    const QString bareHome = work.path() + QStringLiteral("/bare");
    if (!prepare(source, bareHome))
        return 1;
    BenchTools::settle();
    const double bare = bareUpgrade(bareHome + QStringLiteral("/data/client.db"));

    std::sort(ours.begin(), ours.end());
    std::printf("%lld clients; %d runs; limit %.0f s\n\n", static_cast<long long>(size), runs, LimitSeconds);
    std::printf("| measure | min s | median s | max s | earlier program s | ratio | /limit |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    const double median = ours.at(ours.size() / 2);
    std::printf("| upgrade at start (steps 3-%d, sort rules changed) | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f |\n",
                Migrations::latestVersion(), ours.front(), median, ours.back(), bare, median / std::max(bare, 0.001),
                median / LimitSeconds);
    std::printf("\nprogress reports per run: %d; longest time without a new text on the window: %.1f s, after "
                "\"%s\"\n",
                reports / std::max(1, runs), longestSilence, qPrintable(silentAfter));
    return 0;
}
