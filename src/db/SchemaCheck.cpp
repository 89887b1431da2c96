/*
 * Reads what a database holds and compares it with Schema's tables, without writing anything. Each
 * check runs one read statement that the dialect supplies, through execBound, and lower-cases the
 * names it gets back, so they match however the engine folds them. contents tells an empty
 * database from the program's own or another program's. missingParts lists the schema's tables and
 * columns that are absent, and damage reports what SQLite's quick_check finds.
 */
#include "SchemaCheck.h"

#include "Database.h"
#include "Schema.h"
#include "SqlExec.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Lower-case names: PostgreSQL folds unquoted names, SQLite keeps them as created.
std::optional<QSet<QString>> tableNames(Database &database, QString *error)
{
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    // On failure execBound has already put the driver's text into *error, so callers get nothing
    // back with the reason set.
    if (!execBound(query, database.dialect().listTablesStatement(), {}, error))
        return std::nullopt;
    QSet<QString> names;
    while (query.next())
        names.insert(query.value(0).toString().toLower());
    return names;
}

} // namespace

namespace SchemaCheck {

std::optional<Contents> contents(Database &database, QString *error)
{
    const auto names = tableNames(database, error);
    if (!names)
        return std::nullopt;
    // Only a database with no tables at all may have the schema created; a single table makes it
    // Program or Foreign.
    if (names->isEmpty())
        return Contents::Empty;
    // Compared in lower case because tableNames lowered every name, so the program's SchemaInfo
    // shows here as "schemainfo" on either engine.
    return names->contains(QStringLiteral("schemainfo")) ? Contents::Program : Contents::Foreign;
}

std::optional<QStringList> missingParts(Database &database, QString *error)
{
    // One read for every table's columns: across a network each statement is a wait.
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!execBound(query, database.dialect().listColumnsStatement(), {}, error))
        return std::nullopt;
    QHash<QString, QSet<QString>> columns; // lower case, as PostgreSQL folds them
    while (query.next())
        columns[query.value(0).toString().toLower()].insert(query.value(1).toString().toLower());
    QStringList missing;
    for (const TableDef &table : Schema::tables()) {
        const auto found = columns.constFind(table.name.toLower());
        if (found == columns.constEnd()) {
            missing.append(table.name);
            // An absent table is reported once by its own name ("t_client"); its columns are
            // skipped rather than each listed.
            continue;
        }
        for (const ColumnDef &column : table.columns) {
            if (!found->contains(column.name.toLower()))
                missing.append(table.name + u'.' + column.name);
        }
    }
    return missing;
}

QStringList damage(Database &database)
{
    if (database.engine() != Engine::Sqlite)
        return {};
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    // quick_check reads every page but skips the costly index-to-table comparison.
    if (!query.exec(QStringLiteral("PRAGMA quick_check(20)")))
        return {query.lastError().text()};
    QStringList problems;
    while (query.next())
        problems.append(query.value(0).toString());
    // An error met while stepping through the rows is added after the rows already read.
    if (query.lastError().isValid())
        problems.append(query.lastError().text());
    // A sound file gives exactly one row, "ok"; anything else, including "ok" followed by an error
    // text, is returned as it is.
    if (problems == QStringList {QStringLiteral("ok")})
        return {};
    return problems;
}

} // namespace SchemaCheck
