/*
 * Holds the rows of one schema table in memory for a grid. load() runs a query and converts each
 * cell to the value its column holds, and setValue() converts typed values the same way and flags
 * each field it changes. write() turns the rows' states into DELETE, UPDATE and INSERT statements
 * inside the caller's transaction. Rows already in the database that are removed survive only as
 * IDs in m_deletedIds. Inserted IDs wait in each row until acceptWritten() adopts them after the
 * commit, so calls go load, edits, write, then acceptWritten, and a failed write can simply be
 * repeated.
 */
#include "RowBuffer.h"

#include "db/Database.h"
#include "db/Pinyin.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace {

// Every table the buffer writes to must have this column: DELETE and UPDATE find rows by it and
// INSERT returns it, and it is kept apart from the other fields.
const QString IdField = QStringLiteral("F_ID");

// Stores the message only when the caller passed somewhere to put it, and returns false so a
// failure path ends in one return.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// True only for the four integer meta types; a double holding a whole number is not integral here
// and takes the checked path in toColumnValue.
bool isIntegral(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// The value as the column holds it, so that a row read from either engine and a value typed by the
// user compare equal, numbers rounded to the column's decimals; nullopt when it does not convert.
// With `limitSize`, text longer than the column or holding a NUL character is refused: PostgreSQL
// would fail the whole save on it, SQLite would keep it.
std::optional<QVariant> toColumnValue(const ColumnDef *column, const QVariant &value, bool limitSize)
{
    // A field that is not a column of the table, such as a joined or computed value, is kept as it
    // came.
    if (!column)
        return value;
    // Yes/no columns are NOT NULL: no value means no.
    if (column->type == ColumnType::YesNo)
        return QVariant(value.toBool());
    // A blank or whitespace-only string in a non-text column means no value, so "  " typed into a
    // Long field becomes null instead of failing to convert; text columns keep it as typed.
    const bool isString = value.metaType().id() == QMetaType::QString;
    const bool textual = column->type == ColumnType::Text || column->type == ColumnType::Memo;
    if (value.isNull() || (isString && !textual && value.toString().trimmed().isEmpty()))
        return QVariant();

    switch (column->type) {
    case ColumnType::Counter:
    case ColumnType::Long: {
        // Integer types pass straight through as qint64.
        if (isIntegral(value))
            return QVariant(value.toLongLong());
        bool ok = false;
        // Anything else must convert to a finite whole number: "12" and 12.0 give 12, while "12.5"
        // or "abc" give nullopt.
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number) || std::trunc(number) != number)
            return std::nullopt;
        return QVariant(qint64(number));
    }
    case ColumnType::Double:
    case ColumnType::Currency: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return std::nullopt;
        // The rounding makes a loaded value and the same value typed again compare equal in
        // sameValue, so retyping it is not an edit.
        return QVariant(Schema::roundedToColumn(*column, number));
    }
    case ColumnType::Text: {
        // With a size of 5, "ab😀cd" is six UTF-16 units but five code points and is accepted,
        // while "abcdef" is refused.
        const QString text = value.toString();
        // varchar(n) counts characters, not UTF-16 units: an emoji is one.
        if (limitSize && column->size > 0 && QStringView(text).toUcs4().size() > column->size)
            return std::nullopt;
        // PostgreSQL cannot store a NUL character; SQLite would.
        if (limitSize && text.contains(QChar(0)))
            return std::nullopt;
        return QVariant(text);
    }
    case ColumnType::Memo: {
        const QString text = value.toString();
        if (limitSize && text.contains(QChar(0)))
            return std::nullopt;
        return QVariant(text);
    }
    case ColumnType::Date: {
        QDate date;
        // Accepts a QDate, the date part of a QDateTime, or a string whose first ten characters
        // are an ISO date, so the time part of a timestamp string is dropped; any other value
        // leaves the date invalid and yields nullopt.
        if (value.metaType().id() == QMetaType::QDate)
            date = value.toDate();
        else if (value.metaType().id() == QMetaType::QDateTime)
            date = value.toDateTime().date();
        else if (isString)
            date = QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        return QVariant(date);
    }
    case ColumnType::Blob:
        // Blob values are taken as raw bytes, without a size check.
        return QVariant(value.toByteArray());
    // Yes/no values already returned at the top; the case only keeps the switch complete.
    case ColumnType::YesNo:
        break;
    }
    return value;
}

// Text columns compare through toString so that null and an empty string are equal; every other
// type relies on QVariant equality, which is why values are normalised by toColumnValue first.
bool sameValue(const ColumnDef *column, const QVariant &a, const QVariant &b)
{
    // An emptied text cell is no edit of a field that had no value.
    if (column && (column->type == ColumnType::Text || column->type == ColumnType::Memo))
        return a.toString() == b.toString();
    return a == b;
}

// Counter columns are filled by the database and fields that are not columns have nowhere to go,
// so neither is ever written.
bool isWritable(const ColumnDef *column)
{
    return column && column->type != ColumnType::Counter;
}

} // namespace

// Reads into local lists and swaps them into the members only at the end, so a failure at any step
// leaves the buffer as it was, including its deleted IDs.
bool RowBuffer::load(Database &db, const QString &table, const QString &sql, const QVariantList &params, QString *error)
{
    const TableDef *def = Schema::table(table);
    if (!def || !def->hasColumn(IdField))
        return fail(error, QStringLiteral("%1 is not a table with F_ID").arg(table));

    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    if (!execBound(query, sql, params, error))
        return false;

    const QSqlRecord record = query.record();
    int idSource = -1;
    QStringList fields;
    QList<const ColumnDef *> columns;
    QList<int> sources;
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        // Only the first F_ID result column becomes the row's id; any other F_ID column is skipped
        // and none becomes a field.
        if (name.compare(IdField, Qt::CaseInsensitive) == 0) {
            if (idSource < 0)
                idSource = i;
            continue;
        }
        // PostgreSQL reports names folded to lower case; write them back as the schema spells them.
        const ColumnDef *column = def->column(name);
        const QString spelled = column ? column->name : name;
        // A second result column with the same name, in any case, is dropped, so fieldIndex maps
        // each name to exactly one field.
        if (fields.contains(spelled, Qt::CaseInsensitive))
            continue;
        fields.append(spelled);
        columns.append(column);
        sources.append(i);
    }
    if (idSource < 0)
        return fail(error, QStringLiteral("the rows of %1 are loaded without F_ID").arg(def->name));

    QList<Row> rows;
    while (query.next()) {
        Row row;
        row.id = query.value(idSource).toLongLong();
        row.state = State::Unchanged;
        row.changed = QList<bool>(fields.size(), false);
        row.values.reserve(fields.size());
        for (qsizetype j = 0; j < fields.size(); ++j) {
            // A null cell is kept as a null QVariant instead of the driver's typed value.
            const QVariant raw = query.isNull(sources.at(j)) ? QVariant() : query.value(sources.at(j));
            // Loaded values are converted without the size and NUL checks, and a value that does
            // not convert is kept raw instead of failing the load.
            row.values.append(toColumnValue(columns.at(j), raw, false).value_or(raw));
        }
        rows.append(std::move(row));
    }
    // An error part way through the rows stops the load before any member is replaced.
    if (query.lastError().type() != QSqlError::NoError)
        return fail(error, query.lastError().text());

    // The schema's spelling of the table name is stored, not the argument, so later statements use
    // it.
    m_table = def->name;
    m_fields = fields;
    m_columns = columns;
    m_rows = std::move(rows);
    m_deletedIds.clear();
    return true;
}

// Linear, case-insensitive search over the held fields; -1 when absent, which includes F_ID.
int RowBuffer::fieldIndex(const QString &field) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// Each field starts as what toColumnValue makes of no value (false for yes/no columns, null
// otherwise), then the defaults that convert under the size checks are applied; one that does not
// convert is dropped silently. The row has id 0 and state New, and its changed flags stay false
// because an INSERT writes the whole row.
RowBuffer::Row RowBuffer::newRow(const QVariantMap &defaults) const
{
    Row row;
    row.changed = QList<bool>(m_fields.size(), false);
    row.values.reserve(m_fields.size());
    for (const ColumnDef *column : m_columns)
        row.values.append(toColumnValue(column, QVariant(), false).value_or(QVariant()));
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        const int i = fieldIndex(it.key());
        if (i < 0)
            continue;
        if (const auto converted = toColumnValue(m_columns.at(i), it.value(), true))
            row.values[i] = *converted;
    }
    return row;
}

int RowBuffer::appendRow(const QVariantMap &defaults)
{
    return insertRow(rowCount(), defaults);
}

int RowBuffer::insertRow(int position, const QVariantMap &defaults)
{
    // The position is clamped to 0..rowCount, so -3 inserts at the top and any position past the
    // end appends.
    const int row = qBound(0, position, rowCount());
    m_rows.insert(row, newRow(defaults));
    return row;
}

void RowBuffer::removeRow(int row)
{
    if (!isValidRow(row))
        return;
    // A New row was never inserted and simply disappears; any other row leaves its ID for write()
    // to delete.
    if (m_rows.at(row).state != State::New)
        m_deletedIds.append(m_rows.at(row).id);
    m_rows.removeAt(row);
}

void RowBuffer::clear()
{
    m_rows.clear();
    m_deletedIds.clear();
}

QList<int> RowBuffer::sortRows(const QString &field, bool ascending)
{
    const int i = fieldIndex(field);
    if (i < 0)
        return {};
    // Chinese collation with numeric mode puts text in pinyin order and "item2" before "item10".
    QCollator collator {QLocale(QLocale::Chinese, QLocale::China)};
    collator.setNumericMode(true);
    const auto before = [&collator](const QVariant &a, const QVariant &b) {
        // Null or empty-string values sort before everything else, and two empty values are equal,
        // so stable_sort keeps their order.
        const bool aEmpty = a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
        const bool bEmpty = b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
        if (aEmpty || bEmpty)
            return aEmpty && !bEmpty;
        // When either side is a string both are compared as text, so a number and a string still
        // get an order.
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
            return collator.compare(a.toString(), b.toString()) < 0;
        // Otherwise QVariant::compare decides; pairs it cannot order count as not less.
        return QVariant::compare(a, b) == QPartialOrdering::Less;
    };
    // order[k] ends up as the former index of the row now at k: values 3, 1, 2 sorted ascending
    // give order 1, 2, 0.
    QList<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Descending swaps the arguments, so empty values come last while equal values still keep
    // their relative order.
    std::stable_sort(order.begin(), order.end(), [&](int left, int right) {
        const QVariant &a = m_rows.at(left).values.at(i);
        const QVariant &b = m_rows.at(right).values.at(i);
        return ascending ? before(a, b) : before(b, a);
    });
    QList<Row> sorted;
    sorted.reserve(m_rows.size());
    for (int from : std::as_const(order))
        sorted.append(m_rows.at(from));
    m_rows = std::move(sorted);
    return order;
}

// 0 for an invalid row, and for a New row until acceptWritten() gives it its inserted ID.
qint64 RowBuffer::id(int row) const
{
    return isValidRow(row) ? m_rows.at(row).id : 0;
}

RowBuffer::State RowBuffer::state(int row) const
{
    return isValidRow(row) ? m_rows.at(row).state : State::Unchanged;
}

// True when any row is waiting to be deleted or any visible row is New or Changed.
bool RowBuffer::isModified() const
{
    if (!m_deletedIds.isEmpty())
        return true;
    for (const Row &row : m_rows) {
        if (row.state != State::Unchanged)
            return true;
    }
    return false;
}

QVariant RowBuffer::value(int row, const QString &field) const
{
    if (!isValidRow(row))
        return {};
    // F_ID is not among the fields, so it is answered from the row's id.
    if (field.compare(IdField, Qt::CaseInsensitive) == 0)
        return m_rows.at(row).id;
    const int i = fieldIndex(field);
    return i < 0 ? QVariant() : m_rows.at(row).values.at(i);
}

// Only Text columns report a size; Memo columns and fields that are not columns give 0.
int RowBuffer::textSize(const QString &field) const
{
    const int i = fieldIndex(field);
    const ColumnDef *column = i < 0 ? nullptr : m_columns.at(i);
    return column && column->type == ColumnType::Text ? column->size : 0;
}

// Conversion applies the size and NUL checks. A value equal to the current one returns true
// without marking anything. A New row only takes the value, because its INSERT writes every
// non-null field. F_ID is refused because load never made it a field.
bool RowBuffer::setValue(int row, const QString &field, const QVariant &value)
{
    const int i = fieldIndex(field);
    if (!isValidRow(row) || i < 0)
        return false;
    const auto converted = toColumnValue(m_columns.at(i), value, true);
    if (!converted)
        return false;
    Row &target = m_rows[row];
    if (sameValue(m_columns.at(i), target.values.at(i), *converted))
        return true;
    target.values[i] = *converted;
    if (target.state != State::New) {
        target.state = State::Changed;
        target.changed[i] = true;
    }
    return true;
}

// Runs deletes, then updates of changed fields, then inserts, all on the given transaction's
// connection, stopping at the first failure. States, flags and deleted IDs are left untouched, so
// after a rollback the same call can be made again.
bool RowBuffer::write(Transaction &transaction, const QVariantMap &fixedValues, QString *error)
{
    // IDs of an earlier attempt belong to a transaction that was rolled back.
    for (Row &row : m_rows)
        row.insertedId = 0;

    const TableDef *def = Schema::table(m_table);
    if (!def)
        return fail(error, QStringLiteral("no rows loaded"));
    if (!transaction.isActive())
        return fail(error, QStringLiteral("no active transaction: %1").arg(transaction.error()));

    QStringList fixedNames;
    QVariantList fixedParams;
    // Fixed values are checked and converted before any statement runs, so a bad key fails without
    // touching the table.
    for (auto it = fixedValues.cbegin(); it != fixedValues.cend(); ++it) {
        const ColumnDef *column = def->column(it.key());
        if (!isWritable(column))
            return fail(error, QStringLiteral("%1 has no column %2").arg(def->name, it.key()));
        const auto converted = toColumnValue(column, it.value(), true);
        if (!converted)
            return fail(error,
                        QStringLiteral("%1.%2 cannot hold %3").arg(def->name, column->name, it.value().toString()));
        fixedNames.append(column->name);
        fixedParams.append(*converted);
    }

    QSqlQuery query(transaction.database().connection());
    // Deletes first, so a row that takes over the code of a deleted one does not collide with it.
    const QString deleteSql = QStringLiteral("DELETE FROM %1 WHERE F_ID = ?").arg(def->name);
    for (const qint64 id : std::as_const(m_deletedIds)) {
        if (!execBound(query, deleteSql, {id}, error))
            return false;
    }

    for (const Row &row : std::as_const(m_rows)) {
        if (row.state != State::Changed)
            continue;
        // Only the fields edited here: another user's change to the rest of the row survives.
        QStringList assignments;
        QVariantList params;
        for (qsizetype i = 0; i < m_fields.size(); ++i) {
            // A flag set on a Counter field or on a field that is not a column is skipped.
            if (row.changed.at(i) && isWritable(m_columns.at(i))) {
                assignments.append(m_columns.at(i)->name + QStringLiteral(" = ?"));
                params.append(row.values.at(i));
            }
        }
        if (assignments.isEmpty())
            continue;
        // Column names are recovered by chopping the four characters " = ?" from each assignment.
        // Pinyin::addKey may append a name and a parameter; only when the list grew is a matching
        // assignment added, and its parameter stays ahead of the F_ID appended next.
        QStringList written;
        for (const QString &assignment : std::as_const(assignments))
            written.append(assignment.chopped(4));
        if (Pinyin::addKey(def->name, written, params); written.size() > assignments.size())
            assignments.append(written.constLast() + QStringLiteral(" = ?"));
        params.append(row.id);
        const QString sql
            = QStringLiteral("UPDATE %1 SET %2 WHERE F_ID = ?").arg(def->name, assignments.join(QStringLiteral(", ")));
        if (!execBound(query, sql, params, error))
            return false;
    }

    QSqlQuery insert(transaction.database().connection());
    QString preparedInsert;
    for (Row &row : m_rows) {
        if (row.state != State::New)
            continue;
        QStringList names = fixedNames;
        QVariantList params = fixedParams;
        for (qsizetype i = 0; i < m_fields.size(); ++i) {
            const ColumnDef *column = m_columns.at(i);
            // Fields without a value are left to the column's default.
            if (!isWritable(column) || row.values.at(i).isNull() || names.contains(column->name, Qt::CaseInsensitive))
                continue;
            names.append(column->name);
            params.append(row.values.at(i));
        }
        Pinyin::addKey(def->name, names, params);
        // With no field to write, the shared prepared statement is bypassed and a separate query
        // is handed to insertReturningId.
        if (names.isEmpty()) {
            QSqlQuery empty(transaction.database().connection());
            if (!insertReturningId(empty, def->name, names, params, &row.insertedId, error))
                return false;
            continue;
        }
        // Rows with the same fields share one prepared statement: a thousand lines are one
        // preparation, not a thousand.
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING F_ID")
                                .arg(def->name, names.join(QStringLiteral(", ")), placeholders(names.size()));
        // The statement is prepared again only when its text differs from the previous row's;
        // preparedInsert is cleared first so a failed prepare is never taken as the prepared one.
        if (sql != preparedInsert) {
            preparedInsert.clear();
            if (!insert.prepare(sql))
                return fail(error, insert.lastError().text());
            preparedInsert = sql;
        }
        // Values are bound by position in the order of names, fixed values first.
        for (const QVariant &value : std::as_const(params))
            insert.addBindValue(storableValue(value));
        if (!insert.exec())
            return fail(error, insert.lastError().text());
        // The RETURNING row gives the new ID; a missing or non-positive one fails the whole write.
        row.insertedId = insert.next() ? insert.value(0).toLongLong() : 0;
        // Releases the result so the same prepared query can run for the next row.
        insert.finish();
        if (row.insertedId <= 0)
            return fail(error, QStringLiteral("%1: the new row has no F_ID").arg(def->name));
    }
    return true;
}

// Meant for after a commit. Every row that was part of the write becomes Unchanged with its flags
// cleared, and a New row takes its insertedId as its id; a New row without one stays New.
void RowBuffer::acceptWritten()
{
    for (Row &row : m_rows) {
        if (row.state == State::New) {
            if (row.insertedId <= 0)
                continue; // added after the write
            row.id = row.insertedId;
        }
        row.state = State::Unchanged;
        row.insertedId = 0;
        row.changed.fill(false);
    }
    m_deletedIds.clear();
}
