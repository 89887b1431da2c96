/*
 * Reads a whole result set into a RowPage. On SQLite with a raw handle, readSqlite() steps the
 * statement and keeps each cell as a small tagged Cell; text and blob bytes go into one shared
 * buffer that cells point into by offset and size. On any other connection read() keeps the
 * QVariants a forward-only QSqlQuery gives. m_holdsVariants, set only on that second path, tells
 * value(), integer() and replaceRow() which store to read. describe() gives a statement's columns
 * by preparing it on SQLite, or elsewhere by running it with LIMIT 0.
 */
#include "RowPage.h"

#include "Database.h"
#include "SqlExec.h"
#include "SqliteBinding.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

#include <sqlite3.h>

#include <memory>

namespace {

struct StatementDeleter
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Parameters bind by position from 1. On a failed prepare SQLite leaves raw null. On a failed bind
// the Statement goes out of scope and finalizes it. Either way the caller gets null with SQLite's
// message.
Statement prepare(sqlite3 *db, const QString &sql, const QVariantList &params, QString *error)
{
    sqlite3_stmt *raw = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &raw, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(raw);
        return nullptr;
    }
    Statement statement(raw);
    for (int i = 0; i < int(params.size()); ++i) {
        if (SqliteBinding::bind(raw, i + 1, params.at(i)) != SQLITE_OK) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(db));
            return nullptr;
        }
    }
    return statement;
}

// The type Qt's SQLite driver reports for a declared column type.
QMetaType declaredType(const char *declared)
{
    // Only exact names match, without regard to case. "INTEGER" gives Int and "numeric(10,2)"
    // gives Double through the prefix test, while "bigint", "varchar(50)" or "text" fall through
    // to QString.
    const QString type = QString::fromLatin1(declared).toLower();
    if (type == QLatin1String("integer") || type == QLatin1String("int"))
        return QMetaType(QMetaType::Int);
    if (type == QLatin1String("double") || type == QLatin1String("float") || type == QLatin1String("real")
        || type.startsWith(QLatin1String("numeric")))
        return QMetaType(QMetaType::Double);
    if (type == QLatin1String("blob"))
        return QMetaType(QMetaType::QByteArray);
    if (type == QLatin1String("boolean") || type == QLatin1String("bool"))
        return QMetaType(QMetaType::Bool);
    return QMetaType(QMetaType::QString);
}

} // namespace

QVariant RowPage::value(int row, int field) const
{
    // Outside the page gives a default QVariant. Cells lie row after row: row 2, field 3 of a
    // 5-field page is index 13.
    if (row < 0 || row >= m_rows || field < 0 || field >= m_fields)
        return {};
    const qsizetype index = qsizetype(row) * m_fields + field;
    if (m_holdsVariants)
        return m_variants.at(index);
    const Cell &cell = m_cells[size_t(index)];
    switch (cell.kind) {
    case Kind::Integer:
        return QVariant(qlonglong(cell.integer));
    case Kind::Real:
        return QVariant(cell.real);
    case Kind::Text:
        return QVariant(QString::fromUtf8(m_text.constData() + cell.bytes.offset, cell.bytes.size));
    case Kind::Blob:
        return QVariant(QByteArray(m_text.constData() + cell.bytes.offset, cell.bytes.size));
    // Null cells, and a Variant cell, give a default QVariant.
    case Kind::Null:
    case Kind::Variant:
        break;
    }
    return {};
}

bool RowPage::replaceRow(int row, const RowPage &source)
{
    // The shapes must agree and both pages must use the same store; only the source's first row is
    // read.
    if (row < 0 || row >= m_rows || source.m_rows < 1 || source.m_fields != m_fields
        || source.m_holdsVariants != m_holdsVariants)
        return false;
    const qsizetype first = qsizetype(row) * m_fields;
    if (m_holdsVariants) {
        for (int field = 0; field < m_fields; ++field)
            m_variants[first + field] = source.m_variants.at(field);
        return true;
    }
    // The old text stays where it is, unreferenced, until the page is dropped.
    for (int field = 0; field < m_fields; ++field) {
        Cell cell = source.m_cells[size_t(field)];
        if (cell.kind == Kind::Text || cell.kind == Kind::Blob) {
            m_text.append(source.m_text.constData() + cell.bytes.offset, cell.bytes.size);
            // The offset is rebased to where the append put the bytes: a 1000-byte buffer and a
            // 12-byte cell give size 1012 and offset 1012 - 12 = 1000.
            cell.bytes.offset = quint32(m_text.size()) - cell.bytes.size;
        }
        m_cells[size_t(first + field)] = cell;
    }
    return true;
}

qint64 RowPage::integer(int row, int field) const
{
    if (row < 0 || row >= m_rows || field < 0 || field >= m_fields)
        return 0;
    const qsizetype index = qsizetype(row) * m_fields + field;
    if (m_holdsVariants)
        return m_variants.at(index).toLongLong();
    const Cell &cell = m_cells[size_t(index)];
    switch (cell.kind) {
    case Kind::Integer:
        return cell.integer;
    case Kind::Real:
        // A real is cut toward zero: 3.9 gives 3, and -3.9 gives -3.
        return qint64(cell.real);
    default:
        // Text, blob and null go through value(): numeric text converts, and anything else, null
        // included, gives 0.
        return value(row, field).toLongLong();
    }
}

qsizetype RowPage::byteSize() const
{
    // For the variant store only the QVariant slots are counted, not what the variants hold beyond
    // them. The text left behind by replaceRow() is included.
    return qsizetype(m_cells.size() * sizeof(Cell)) + m_text.size() + m_variants.size() * qsizetype(sizeof(QVariant));
}

std::optional<RowPage> RowPage::readSqlite(void *handle, const QString &sql, const QVariantList &params, QString *error)
{
    auto *db = static_cast<sqlite3 *>(handle);
    const Statement statement = prepare(db, sql, params, error);
    if (!statement)
        return std::nullopt;
    sqlite3_stmt *s = statement.get();
    RowPage page;
    page.m_fields = sqlite3_column_count(s);
    // Room for 200 rows up front; a page may hold more or fewer.
    page.m_cells.reserve(size_t(page.m_fields) * 200);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        for (int c = 0; c < page.m_fields; ++c) {
            Cell cell {};
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER:
                cell.kind = Kind::Integer;
                cell.integer = sqlite3_column_int64(s, c);
                break;
            case SQLITE_FLOAT:
                cell.kind = Kind::Real;
                cell.real = sqlite3_column_double(s, c);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const bool text = sqlite3_column_type(s, c) == SQLITE_TEXT;
                // sqlite3_column_bytes is called after the text or blob pointer, so the size
                // matches what that call returned. The bytes are copied at once, as they last only
                // until the next step.
                const void *bytes
                    = text ? static_cast<const void *>(sqlite3_column_text(s, c)) : sqlite3_column_blob(s, c);
                const int size = sqlite3_column_bytes(s, c);
                cell.kind = text ? Kind::Text : Kind::Blob;
                cell.bytes.offset = quint32(page.m_text.size());
                cell.bytes.size = quint32(size);
                page.m_text.append(static_cast<const char *>(bytes), size);
                break;
            }
            default:
                cell.kind = Kind::Null;
                break;
            }
            page.m_cells.push_back(cell);
        }
        ++page.m_rows;
    }
    // A step that ends in error drops the rows read so far, and the caller gets no page.
    if (rc != SQLITE_DONE) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        return std::nullopt;
    }
    return page;
}

std::optional<RowPage> RowPage::read(Database &database, const QString &sql, const QVariantList &params, QString *error)
{
    const QSqlDatabase connection = database.connection();
    if (database.engine() == Engine::Sqlite) {
        if (sqlite3 *db = SqliteBinding::handle(connection))
            return readSqlite(db, sql, params, error);
    }
    QSqlQuery query(connection);
    // Forward-only, as the rows are read once from front to back and the driver need not keep them
    // for going back.
    query.setForwardOnly(true);
    if (!execBound(query, sql, params, error))
        return std::nullopt;
    RowPage page;
    // The width comes from the record before the first row, so a statement with no rows still
    // gives a page of that width.
    page.m_fields = query.record().count();
    page.m_variants.reserve(qsizetype(page.m_fields) * 200);
    while (query.next()) {
        for (int i = 0; i < page.m_fields; ++i)
            page.m_variants.append(query.value(i));
        ++page.m_rows;
    }
    page.m_holdsVariants = true;
    return page;
}

std::optional<QSqlRecord> RowPage::describe(Database &database, const QString &sql, const QVariantList &params,
                                            QString *error, bool *ran)
{
    if (ran)
        *ran = false;
    const QSqlDatabase connection = database.connection();
    if (database.engine() == Engine::Sqlite) {
        if (sqlite3 *db = SqliteBinding::handle(connection)) {
            const Statement statement = prepare(db, sql, params, error);
            if (!statement)
                return std::nullopt;
            QSqlRecord record;
            for (int c = 0; c < sqlite3_column_count(statement.get()); ++c) {
                // A column with no declared type, such as an expression, is reported as QString.
                // Binding the values in prepare() makes a bind failure show here as it would in
                // read().
                const char *declared = sqlite3_column_decltype(statement.get(), c);
                QSqlField field(QString::fromUtf8(sqlite3_column_name(statement.get(), c)),
                                declared ? declaredType(declared) : QMetaType(QMetaType::QString));
                record.append(field);
            }
            return record;
        }
    }
    // ran is set before the statement runs, so it is true even when execution fails.
    if (ran)
        *ran = true;
    QSqlQuery probe(connection);
    probe.setForwardOnly(true);
    // Appending LIMIT 0 needs sql to be a statement that a LIMIT can follow, with no LIMIT or
    // trailing semicolon of its own. The server runs it and returns the columns with no rows.
    if (!execBound(probe, sql + QStringLiteral(" LIMIT 0"), params, error))
        return std::nullopt;
    return probe.record();
}
