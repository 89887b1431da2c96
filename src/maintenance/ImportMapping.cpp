/*
 * Loads and stores how a table's importable fields pair with sheet column titles, and matches
 * those pairings against a sheet's title row. load reads the flagged cfg_import rows, keeps those
 * whose column the schema knows and is not a Counter, and orders them by the table's column order.
 * For t_client it also renames the custom fields from KeyValue. save writes each field's source
 * back in one transaction. fitToTitles and sourceColumns compare sources with trimmed titles: the
 * first clears pairings the sheet lacks, the second gives each field's column position.
 */
#include "ImportMapping.h"

#include "db/Database.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

// The clients' custom fields by the KeyValue row that names them (自定义设置): 字符项一…五,
// 数值项一…三, 日期项一…三.
constexpr const char *CustomFields[]
    = {"F_ZF1", "F_ZF2", "F_ZF3", "F_ZF4", "F_ZF5", "F_SZ1", "F_SZ2", "F_SZ3", "F_RQ1", "F_RQ2", "F_RQ3"};

// Custom fields show the names the business gave them, and a sheet column of that name pairs
// with them as a column titled as the stock caption does.
bool nameCustomFields(Database &database, QList<ImportField> &fields, QString *error)
{
    // The KeyValue rows are taken in F_ID order, and the nth row names the nth entry of
    // CustomFields. When the rows run out, the remaining fields keep their stock captions.
    QSqlQuery query(database.connection());
    if (!execBound(query, QStringLiteral("SELECT F_Value FROM KeyValue ORDER BY F_ID"), {}, error))
        return false;
    for (const char *column : CustomFields) {
        if (!query.next())
            break;
        const QString name = query.value(0).toString().trimmed();
        // A blank name leaves that custom field with its stock caption and pairing.
        if (name.isEmpty())
            continue;
        for (ImportField &field : fields) {
            if (field.column.compare(QLatin1String(column), Qt::CaseInsensitive) != 0)
                continue;
            // A source equal to the stock caption is an automatic pairing by title, so it follows
            // the new name. For example, with caption "X", source "X" and KeyValue name "Y", both
            // become "Y". With source "Z", only the caption changes.
            if (field.source == field.caption)
                field.source = name;
            field.caption = name;
        }
    }
    return true;
}

} // namespace

namespace ImportMapping {

QList<ImportField> load(Database &database, const QString &table, QString *error)
{
    const TableDef *target = Schema::table(table);
    QSqlQuery query(database.connection());
    // An unknown table returns an empty list without setting error, because execBound is never
    // reached.
    if (!target
        || !execBound(query,
                      QStringLiteral("SELECT S_Field, F_FieldName, F_Field FROM cfg_import WHERE F_tablename = ? "
                                     "AND F_iFlag = 1"),
                      {table}, error))
        return {};
    QList<ImportField> fields;
    while (query.next()) {
        const ColumnDef *column = target->column(query.value(0).toString().trimmed());
        if (!column || column->type == ColumnType::Counter)
            continue;
        fields.append({column->name, query.value(1).toString().trimmed(), query.value(2).toString().trimmed()});
    }
    // cfg_import has no order of its own; the table's column order is the one people know.
    const auto position = [target](const ImportField &field) {
        for (qsizetype i = 0; i < target->columns.size(); ++i)
            if (target->columns.at(i).name == field.column)
                return i;
        return qsizetype(-1);
    };
    // A stable sort keeps the cfg_import row order for any two fields at the same position.
    std::stable_sort(fields.begin(), fields.end(),
                     [&position](const ImportField &a, const ImportField &b) { return position(a) < position(b); });
    // Frees the connection's result before nameCustomFields runs its own query.
    query.finish();
    if (table.compare(QLatin1String("t_client"), Qt::CaseInsensitive) == 0
        && !nameCustomFields(database, fields, error))
        return {};
    return fields;
}

bool save(Database &database, const QString &table, const QList<ImportField> &fields, QString *error)
{
    Transaction transaction(database);
    if (!transaction.isActive()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    QSqlQuery query(database.connection());
    for (const ImportField &field : fields) {
        // Only existing cfg_import rows are updated, so a field with no row changes nothing. A
        // null source is stored as an empty string, not as NULL.
        if (!execBound(query, QStringLiteral("UPDATE cfg_import SET F_Field = ? WHERE F_tablename = ? AND S_Field = ?"),
                       {field.source.isNull() ? QStringLiteral("") : field.source, table, field.column}, error))
            return false;
    }
    if (!transaction.commit()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    return true;
}

QStringList fitToTitles(QList<ImportField> &fields, const QStringList &titles)
{
    QStringList dropped;
    for (ImportField &field : fields) {
        if (field.source.isEmpty())
            continue;
        // Titles are trimmed but the source is not, so a source with stray spaces never matches
        // and is dropped.
        const bool found = std::any_of(titles.cbegin(), titles.cend(),
                                       [&field](const QString &title) { return title.trimmed() == field.source; });
        if (!found) {
            dropped.append(field.source);
            field.source.clear();
        }
    }
    return dropped;
}

// The result has one entry per field, in field order. If two titles match, the first wins: for
// titles {"A", " B ", "B"}, a field with source "B" gets 1. An empty source gives -1 and is not
// listed in unknown.
QList<int> sourceColumns(const QList<ImportField> &fields, const QStringList &titles, QStringList *unknown)
{
    QList<int> columns;
    for (const ImportField &field : fields) {
        int found = -1;
        if (!field.source.isEmpty()) {
            for (int i = 0; i < titles.size() && found < 0; ++i) {
                if (titles.at(i).trimmed() == field.source)
                    found = i;
            }
            if (found < 0 && unknown)
                unknown->append(field.source);
        }
        columns.append(found);
    }
    return columns;
}

} // namespace ImportMapping
