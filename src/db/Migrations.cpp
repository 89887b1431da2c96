#include "Migrations.h"

#include "ChineseCollation.h"
#include "Database.h"
#include "Schema.h"
#include "SchemaCheck.h"
#include "SeedData.h"
#include "SqlExec.h"
#include "Transaction.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

using Outcome = Migrations::Outcome;

bool createSchema(Transaction &transaction, QString *error)
{
    const SqlDialect &dialect = transaction.database().dialect();
    QSqlQuery query(transaction.database().connection());
    for (const TableDef &table : Schema::tables()) {
        if (table.version == 1 && !execBound(query, dialect.createTable(table), {}, error))
            return false;
    }
    for (const IndexDef &index : Schema::indexes()) {
        if (index.version == 1 && !execBound(query, dialect.createIndex(index), {}, error))
            return false;
    }
    return SeedData::loadAll(transaction, error);
}

// Layouts saved before the designed money and quantity columns had display formats: those rows
// that still have none get the designed format and right alignment. A format a user chose stays.
bool formatDesignedNumberColumns(Transaction &transaction, QString *error)
{
    QFile file(QStringLiteral(":/seed/cfg_grid.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cfg_grid.json missing from the resources");
        return false;
    }
    const QJsonObject seed = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray columns = seed.value(QStringLiteral("columns")).toArray();
    const auto position = [&columns](const char *name) {
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (columns.at(i).toString() == QLatin1String(name))
                return i;
        return qsizetype(-1);
    };
    const qsizetype layout = position("F_name"), field = position("F_fieldname"), format = position("F_DisplayFormat"),
                    alignment = position("F_Alignment");
    if (layout < 0 || field < 0 || format < 0 || alignment < 0) {
        if (error)
            *error = QStringLiteral("cfg_grid.json lacks the layout columns");
        return false;
    }
    QSqlQuery query(transaction.database().connection());
    for (const QJsonValue &value : seed.value(QStringLiteral("rows")).toArray()) {
        const QJsonArray row = value.toArray();
        if (row.at(format).toString().isEmpty())
            continue;
        if (!execBound(query,
                       QStringLiteral("UPDATE cfg_Grid SET F_DisplayFormat = ?, F_Alignment = ? WHERE F_name = ? "
                                      "AND F_fieldname = ? AND coalesce(F_DisplayFormat, '') = ''"),
                       {row.at(format).toString(), row.at(alignment).toInt(), row.at(layout).toString(),
                        row.at(field).toString()},
                       error))
            return false;
    }
    return true;
}

// Indexes for searching and sorting the client list at a million clients.
bool addListIndexes(Transaction &transaction, QString *error)
{
    const SqlDialect &dialect = transaction.database().dialect();
    QSqlQuery query(transaction.database().connection());
    for (const IndexDef &index : Schema::indexes()) {
        if (index.version == 3 && !execBound(query, dialect.createIndex(index), {}, error))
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
        if (search.version != 3)
            continue;
        for (const QString &statement : dialect.createTextSearch(search)) {
            if (!execBound(query, statement, {}, error))
                return false;
        }
    }
    return true;
}

// The indexes the schema adds at `version`.
bool addIndexesOf(int version, Transaction &transaction, QString *error)
{
    const SqlDialect &dialect = transaction.database().dialect();
    QSqlQuery query(transaction.database().connection());
    for (const IndexDef &index : Schema::indexes()) {
        if (index.version == version && !execBound(query, dialect.createIndex(index), {}, error))
            return false;
    }
    return true;
}

// Indexes for the record managers' date ranges at a million records.
bool addRecordManagerIndexes(Transaction &transaction, QString *error)
{
    return addIndexesOf(4, transaction, error);
}

bool addSalesQueryIndexes(Transaction &transaction, QString *error)
{
    return addIndexesOf(5, transaction, error);
}

// The tables a step adds, with their indexes.
bool addTablesOf(int version, Transaction &transaction, QString *error)
{
    const SqlDialect &dialect = transaction.database().dialect();
    QSqlQuery query(transaction.database().connection());
    for (const TableDef &table : Schema::tables()) {
        if (table.version == version && !execBound(query, dialect.createTable(table), {}, error))
            return false;
    }
    return addIndexesOf(version, transaction, error);
}

bool addImportHistory(Transaction &transaction, QString *error)
{
    return addTablesOf(6, transaction, error);
}

// Employee numbers made unique: a number that an earlier row already has is given the next free
// one (older copies of the program could give a number twice), then the unique index.
bool addEmployeeCodeIndex(Transaction &transaction, QString *error)
{
    QSqlQuery query(transaction.database().connection());
    if (!execBound(query, QStringLiteral("SELECT F_ID, F_code FROM t_employee WHERE F_code <> '' ORDER BY F_ID"), {},
                   error))
        return false;
    QSet<QString> seen;
    QList<qint64> duplicates;
    qint64 largest = 0;
    while (query.next()) {
        const QString code = query.value(1).toString();
        bool numeric = false;
        const qint64 number = code.toLongLong(&numeric);
        if (numeric)
            largest = std::max(largest, number);
        if (seen.contains(code))
            duplicates.append(query.value(0).toLongLong());
        seen.insert(code);
    }
    query.finish();
    for (const qint64 id : std::as_const(duplicates)) {
        QString code;
        do
            code = QStringLiteral("%1").arg(++largest, 3, 10, QLatin1Char('0'));
        while (seen.contains(code));
        seen.insert(code);
        if (!execBound(query, QStringLiteral("UPDATE t_employee SET F_code = ? WHERE F_ID = ?"), {code, id}, error))
            return false;
    }
    return addIndexesOf(7, transaction, error);
}

bool addLoginGuard(Transaction &transaction, QString *error)
{
    return addTablesOf(8, transaction, error);
}

bool addRestoreLog(Transaction &transaction, QString *error)
{
    return addTablesOf(9, transaction, error);
}

// Inside the step's transaction and under its lock, so a copy that loses the race to create it
// finds it made, and a failed first step leaves no SchemaInfo behind.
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

Outcome failed(const QString &why)
{
    return {Outcome::Kind::Failed, {why}};
}

Outcome applyStep(Database &database, const Migration &step)
{
    Transaction transaction(database);
    if (!transaction.isActive())
        return {transaction.isBusy() ? Outcome::Kind::Busy : Outcome::Kind::Failed, {transaction.error()}};
    QString error;
    if (database.engine() == Engine::Postgres) {
        // PostgreSQL lets two transactions create the same table at once and fails the later one.
        QSqlQuery lock(database.connection());
        if (!execBound(lock, database.dialect().lockSeriesStatement(), {QStringLiteral("SchemaInfo")}, &error))
            return failed(error);
    }
    if (!ensureSchemaInfo(database, &error))
        return failed(error);
    const int version = readVersion(database);
    if (version < 0)
        return failed(QStringLiteral("SchemaInfo cannot be read"));
    if (version >= step.version)
        return {};
    if (!step.apply(transaction, &error))
        return failed(error);
    QSqlQuery record(database.connection());
    if (!execBound(record,
                   QStringLiteral("INSERT INTO SchemaInfo (F_Version, F_Description, F_AppliedAt) VALUES (?, ?, ?)"),
                   {step.version, QString::fromUtf8(step.description),
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                   &error))
        return failed(error);
    if (!transaction.commit())
        return {transaction.isBusy() ? Outcome::Kind::Busy : Outcome::Kind::Failed, {transaction.error()}};
    return {};
}

} // namespace

namespace Migrations {

const QList<Migration> &steps()
{
    static const QList<Migration> all {
        {1, "tables, indexes and reference rows", createSchema},
        {2, "display formats of the designed number columns", formatDesignedNumberColumns},
        {3, "indexes for searching and sorting the client list", addListIndexes},
        {4, "indexes for the date ranges of the record managers", addRecordManagerIndexes},
        {5, "index for the shipping dates of the sales query", addSalesQueryIndexes},
        {6, "history of client imports, for undoing them", addImportHistory},
        {7, "unique employee numbers", addEmployeeCodeIndex},
        {8, "wrong passwords per operator code, for the wait before the next try", addLoginGuard},
        {9, "a stamp of each restore, so other copies of the program know to restart", addRestoreLog},
    };
    return all;
}

int latestVersion()
{
    return steps().constLast().version;
}

int currentVersion(Database &database)
{
    const auto contents = SchemaCheck::contents(database);
    if (!contents)
        return -1;
    return *contents == SchemaCheck::Contents::Program ? readVersion(database) : 0;
}

Outcome migrate(Database &database)
{
    QString error;
    const auto contents = SchemaCheck::contents(database, &error);
    if (!contents)
        return failed(error);
    if (*contents == SchemaCheck::Contents::Foreign)
        return {Outcome::Kind::Foreign, {}};

    const int version = *contents == SchemaCheck::Contents::Program ? readVersion(database) : 0;
    if (version < 0)
        return failed(QStringLiteral("SchemaInfo cannot be read"));
    if (version < latestVersion()) {
        for (const Migration &step : steps()) {
            if (step.version <= version)
                continue;
            const Outcome outcome = applyStep(database, step);
            if (!outcome.ok())
                return outcome;
        }
    }

    const auto missing = SchemaCheck::missingParts(database, &error);
    if (!missing)
        return failed(error);
    if (!missing->isEmpty())
        return {Outcome::Kind::Incomplete, *missing};
    // Only now is the file known to be the program's; its header may be written.
    bool busy = false;
    if (!database.enableWriteAheadLog(&error, &busy))
        return {busy ? Outcome::Kind::Busy : Outcome::Kind::Failed, {error}};
    if (database.engine() == Engine::Sqlite)
        ChineseCollation::reindexWhenRulesChanged(database.connection());
    return {};
}

} // namespace Migrations
