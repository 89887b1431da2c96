#include "BulkLoad.h"

#include "db/Database.h"
#include "db/Schema.h"
#include "db/SqlDialect.h"
#include "db/SqlExec.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Pages the cache may grow to while the transaction runs (in KiB, as SQLite takes a negative size).
constexpr int BulkCacheKiB = 256 * 1024;

} // namespace

BulkLoad::BulkLoad(Database &database, QString table)
    : m_database(database)
    , m_table(std::move(table))
{
    if (m_database.engine() != Engine::Sqlite)
        return;
    QSqlQuery query(m_database.connection());
    if (query.exec(QStringLiteral("PRAGMA cache_size")) && query.next()) {
        m_cacheSize = query.value(0).toString();
        query.finish();
        query.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(BulkCacheKiB));
    }
}

BulkLoad::~BulkLoad()
{
    if (m_cacheSize.isEmpty())
        return;
    bool whole = false;
    const qint64 size = m_cacheSize.toLongLong(&whole);
    if (!whole)
        return;
    QSqlQuery query(m_database.connection());
    query.exec(QStringLiteral("PRAGMA cache_size = %1").arg(size));
}

bool BulkLoad::defer(const QStringList &filledColumns, QString *error)
{
    if (m_database.engine() != Engine::Sqlite || m_asked)
        return true;
    m_asked = true;
    return deferIndexes(filledColumns, error) && deferTextSearch(error);
}

bool BulkLoad::deferIndexes(const QStringList &filledColumns, QString *error)
{
    QSqlQuery query(m_database.connection());
    // sql is null for the indexes SQLite makes itself (primary keys, UNIQUE constraints).
    if (!execBound(query,
                   QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                  "AND sql IS NOT NULL ORDER BY name"),
                   {m_table}, error))
        return false;
    QStringList names;
    QStringList statements;
    while (query.next()) {
        const QString sql = query.value(1).toString();
        if (sql.simplified().startsWith(QStringLiteral("CREATE UNIQUE"), Qt::CaseInsensitive))
            continue;
        names.append(query.value(0).toString());
        statements.append(sql);
    }
    query.finish();
    for (qsizetype i = 0; i < names.size(); ++i) {
        // An expression in the index has no column name: it may differ from row to row.
        if (!execBound(query, QStringLiteral("SELECT name FROM pragma_index_info(?)"), {names.at(i)}, error))
            return false;
        bool filled = false;
        while (query.next() && !filled)
            filled = query.value(0).isNull() || filledColumns.contains(query.value(0).toString(), Qt::CaseInsensitive);
        query.finish();
        if (!filled)
            continue;
        // Names come from the file's own catalogue and are quoted, not bound: DDL takes no values.
        QString quoted = names.at(i);
        quoted.replace(u'"', QStringLiteral("\"\""));
        if (!query.exec(QStringLiteral("DROP INDEX \"%1\"").arg(quoted))) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
        m_deferred.append(statements.at(i));
    }
    return true;
}

bool BulkLoad::deferTextSearch(QString *error)
{
    const SqlDialect dialect(m_database.engine());
    for (const TextSearchDef &search : Schema::textSearches()) {
        if (search.table.compare(m_table, Qt::CaseInsensitive) != 0)
            continue;
        const QString trigger = dialect.textSearchInsertTrigger(search);
        QSqlQuery query(m_database.connection());
        if (!execBound(query, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
                       {trigger}, error))
            return false;
        if (!query.next())
            continue; // a database without this search index: nothing to keep up
        const QString sql = query.value(0).toString();
        query.finish();
        // New rows take keys above every key there is, so they are the ones above it.
        if (!execBound(query, QStringLiteral("SELECT coalesce(max(%1), 0) FROM %2").arg(search.key, m_table), {}, error)
            || !query.next())
            return false;
        const qint64 keyAbove = query.value(0).toLongLong();
        query.finish();
        if (!execBound(query, QStringLiteral("DROP TRIGGER %1").arg(trigger), {}, error))
            return false;
        m_searches.append({sql, dialect.textSearchFillAbove(search), keyAbove});
    }
    return true;
}

bool BulkLoad::restore(QString *error)
{
    QSqlQuery query(m_database.connection());
    while (!m_searches.isEmpty()) {
        const DeferredSearch &search = m_searches.constFirst();
        if (!execBound(query, search.fill, {search.keyAbove}, error) || !execBound(query, search.trigger, {}, error))
            return false;
        m_searches.removeFirst();
    }
    while (!m_deferred.isEmpty()) {
        if (!query.exec(m_deferred.constFirst())) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
        m_deferred.removeFirst();
    }
    return true;
}
