#include "Migrations.h"

#include "Database.h"
#include "Schema.h"
#include "SeedData.h"
#include "SqlExec.h"
#include "Transaction.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

bool createSchema(Transaction &transaction, QString *error)
{
    const SqlDialect &dialect = transaction.database().dialect();
    QSqlQuery query(transaction.database().connection());
    for (const TableDef &table : Schema::tables()) {
        if (!execBound(query, dialect.createTable(table), {}, error))
            return false;
    }
    for (const IndexDef &index : Schema::indexes()) {
        if (index.version == 1 && !execBound(query, dialect.createIndex(index), {}, error))
            return false;
    }
    return SeedData::loadAll(transaction, error);
}

// Indexes for searching and sorting the client list at a million clients.
bool addListIndexes(Transaction &transaction, QString *error)
{
    const SqlDialect &dialect = transaction.database().dialect();
    QSqlQuery query(transaction.database().connection());
    for (const IndexDef &index : Schema::indexes()) {
        if (index.version == 2 && !execBound(query, dialect.createIndex(index), {}, error))
            return false;
    }
    // Without what the trigram index needs, contains-searches keep scanning the table.
    const QString prerequisite = dialect.textSearchPrerequisite();
    if (!prerequisite.isEmpty()) {
        if (!execBound(query, QStringLiteral("SAVEPOINT text_search"), {}, error))
            return false;
        QString why;
        if (!execBound(query, prerequisite, {}, &why)) {
            qWarning().noquote() << "no trigram index, contains-searches scan:" << why;
            return execBound(query, QStringLiteral("ROLLBACK TO SAVEPOINT text_search"), {}, error);
        }
        if (!execBound(query, QStringLiteral("RELEASE SAVEPOINT text_search"), {}, error))
            return false;
    }
    for (const TextSearchDef &search : Schema::textSearches()) {
        if (search.version != 2)
            continue;
        for (const QString &statement : dialect.createTextSearch(search)) {
            if (!execBound(query, statement, {}, error))
                return false;
        }
    }
    return true;
}

bool ensureSchemaInfo(Database &database, QString *error)
{
    QSqlQuery query(database.connection());
    return execBound(query,
                     QStringLiteral("CREATE TABLE IF NOT EXISTS SchemaInfo (F_Version integer NOT NULL PRIMARY KEY, "
                                    "F_Description varchar(255), F_AppliedAt varchar(50))"),
                     {}, error);
}

int readVersion(Database &database)
{
    QSqlQuery query(database.connection());
    if (!execBound(query, QStringLiteral("SELECT max(F_Version) FROM SchemaInfo")))
        return -1;
    return query.next() ? query.value(0).toInt() : 0;
}

} // namespace

namespace Migrations {

const QList<Migration> &steps()
{
    static const QList<Migration> all {
        {1, "tables, indexes and reference rows", createSchema},
        {2, "indexes for searching and sorting the client list", addListIndexes},
    };
    return all;
}

int latestVersion()
{
    return steps().constLast().version;
}

int currentVersion(Database &database)
{
    QSqlQuery query(database.connection());
    const QStringList tables = database.connection().tables();
    const bool present = std::any_of(tables.cbegin(), tables.cend(), [](const QString &name) {
        return name.compare(QStringLiteral("SchemaInfo"), Qt::CaseInsensitive) == 0;
    });
    return present ? readVersion(database) : 0;
}

bool migrate(Database &database, QString *error)
{
    if (currentVersion(database) >= latestVersion())
        return true;
    if (!ensureSchemaInfo(database, error))
        return false;
    for (const Migration &step : steps()) {
        Transaction transaction(database);
        if (!transaction.isActive()) {
            if (error)
                *error = transaction.error();
            return false;
        }
        if (database.engine() == Engine::Postgres) {
            QSqlQuery lock(database.connection());
            if (!execBound(lock, database.dialect().lockSeriesStatement(), {QStringLiteral("SchemaInfo")}, error))
                return false;
        }
        const int version = readVersion(database);
        if (version < 0) {
            if (error)
                *error = QStringLiteral("SchemaInfo cannot be read");
            return false;
        }
        if (version >= step.version)
            continue;
        if (!step.apply(transaction, error))
            return false;
        QSqlQuery record(database.connection());
        if (!execBound(
                record,
                QStringLiteral("INSERT INTO SchemaInfo (F_Version, F_Description, F_AppliedAt) VALUES (?, ?, ?)"),
                {step.version, QString::fromUtf8(step.description),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                error))
            return false;
        if (!transaction.commit()) {
            if (error)
                *error = transaction.error();
            return false;
        }
    }
    return true;
}

} // namespace Migrations
