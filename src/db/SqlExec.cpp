/*
 * Runs statements with bound values on either engine and reads their rows. Every bound value first
 * goes through storableValue, which replaces half of a UTF-16 pair that lacks its other half with
 * U+FFFD. On PostgreSQL, execBound puts a PostgresResult under the query; that result can hand
 * back an answer that a ReadAhead sent earlier for the same text and values. ReadAhead sends its
 * reads when constructed and drops those same reads when destroyed. insertReturningId and
 * placeholders build statements on top of execBound, and rowValues reads a row back by field name.
 */
#include "SqlExec.h"

#include "PostgresResult.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>

namespace {

// The index of the first UTF-16 unit that is half of a pair without its other half; -1 for none.
qsizetype firstLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is a valid pair, and both are skipped; in "a" +
        // U+D83D U+DE00 nothing is found.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return i;
    }
    return -1;
}

} // namespace

bool hasLoneSurrogate(QStringView text)
{
    return firstLoneSurrogate(text) >= 0;
}

QString withoutLoneSurrogates(const QString &text)
{
    qsizetype at = firstLoneSurrogate(text);
    if (at < 0)
        return text;
    // The text is copied only once a lone half has been found, so clean text returns without a
    // copy.
    QString mended = text;
    while (at >= 0) {
        mended[at] = QChar(QChar::ReplacementCharacter);
        // The search resumes after the replaced unit, and the view's index is shifted back: with
        // lone halves at 2 and 5, the view starting at 3 finds 2, giving 3 + 2 = 5.
        const qsizetype next = firstLoneSurrogate(QStringView(mended).mid(at + 1));
        at = next < 0 ? -1 : at + 1 + next;
    }
    return mended;
}

QVariant storableValue(const QVariant &value)
{
    // Only QString values can hold lone halves; any other type, and clean text, keeps its original
    // variant.
    if (value.metaType().id() != QMetaType::QString)
        return value;
    const auto *text = static_cast<const QString *>(value.constData());
    if (!hasLoneSurrogate(*text))
        return value;
    return QVariant(withoutLoneSurrogates(*text));
}

bool execBound(QSqlQuery &query, const QString &sql, const QVariantList &params, QString *error)
{
    // Over a network each wait for the server counts: on PostgreSQL the statement and its values
    // go in one message, where the driver's prepared query would cost three round trips.
    if (query.driver() && query.driver()->dbmsType() == QSqlDriver::PostgreSQL
        && !dynamic_cast<const PostgresResult *>(query.result())) {
        // The new QSqlQuery starts with default settings, so the old forward-only flag and
        // precision policy are carried over to it.
        const bool forwardOnly = query.isForwardOnly();
        const QSql::NumericalPrecisionPolicy policy = query.numericalPrecisionPolicy();
        query = QSqlQuery(new PostgresResult(query.driver()));
        query.setForwardOnly(forwardOnly);
        query.setNumericalPrecisionPolicy(policy);
    }
    if (dynamic_cast<const PostgresResult *>(query.result())) {
        QVariantList values;
        values.reserve(params.size());
        for (const QVariant &value : params)
            values.append(storableValue(value));
        // When a ReadAhead already sent this exact statement with these storable values, its kept
        // answer becomes the query's result, and the server is not asked.
        if (PostgresResult *kept = PostgresResult::takeReadAhead(query.driver(), sql, values)) {
            kept->setReading(query.isForwardOnly(), query.numericalPrecisionPolicy());
            query = QSqlQuery(kept);
            return true;
        }
        // A connection an earlier statement found broken is made anew first: the driver refuses
        // every statement on it.
        PostgresResult::reconnect(query.driver());
    }
    // Statements without values run unprepared: the driver cannot prepare DDL on PostgreSQL.
    bool ok = params.isEmpty() ? query.exec(sql) : query.prepare(sql);
    if (ok && !params.isEmpty()) {
        for (const QVariant &value : params)
            query.addBindValue(storableValue(value));
        ok = query.exec();
    }
    // The text is written only when the caller gave a place for it.
    if (!ok && error)
        *error = query.lastError().text();
    return ok;
}

namespace {

// Turns ReadAhead's statements into PostgresResult's form, so that the constructor and the
// destructor name the same reads.
QList<PostgresResult::Statement> sent(const QList<ReadAhead::Statement> &statements)
{
    QList<PostgresResult::Statement> out;
    out.reserve(statements.size());
    for (const ReadAhead::Statement &statement : statements)
        out.append({statement.sql, statement.params});
    return out;
}

} // namespace

ReadAhead::ReadAhead(const QSqlDatabase &db, const QList<Statement> &statements)
    : m_db(db)
{
    // On SQLite m_reads stays empty, and the destructor has nothing to drop.
    if (!db.driver() || db.driver()->dbmsType() != QSqlDriver::PostgreSQL)
        return;
    m_reads.reserve(statements.size());
    for (const Statement &statement : statements) {
        // Values are made storable as execBound makes them, so the kept answers match the lookup
        // execBound later makes.
        QVariantList values;
        for (const QVariant &value : statement.params)
            values.append(storableValue(value));
        m_reads.append({statement.sql, values});
    }
    PostgresResult::readAhead(db.driver(), sent(m_reads));
}

ReadAhead::~ReadAhead()
{
    // Only its own: an enclosing action's answers stay for it.
    if (m_db.driver() && m_db.driver()->dbmsType() == QSqlDriver::PostgreSQL)
        PostgresResult::dropReadAhead(m_db.driver(), sent(m_reads));
}

QString placeholders(qsizetype count)
{
    // An empty list gives "IN (NULL)", which no row meets; a count of 3 gives "?, ?, ?".
    if (count <= 0)
        return QStringLiteral("NULL");
    QStringList marks(count, QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

bool insertReturningId(QSqlQuery &query, const QString &table, const QStringList &columns, const QVariantList &values,
                       qint64 *id, QString *error)
{
    // SQLite returns the new identity since 3.35.
    const QString sql
        = (columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                             : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(table, columns.join(QStringLiteral(", ")), placeholders(columns.size())))
        + QStringLiteral(" RETURNING F_ID");
    if (!execBound(query, sql, values, error))
        return false;
    // No row, or a null value, reads as 0, which the check below reports as a failure.
    const QVariant newId = query.next() ? query.value(0) : QVariant();
    *id = newId.toLongLong();
    // Finishing releases the statement's result, so the same query can run the caller's next
    // statement.
    query.finish();
    if (*id <= 0) {
        if (error)
            *error = QStringLiteral("%1: the new row has no F_ID").arg(table);
        return false;
    }
    return true;
}

QVariantMap rowValues(const QSqlQuery &query)
{
    QVariantMap row;
    const QSqlRecord record = query.record();
    // Fields are named as the driver reports them, in lower case on PostgreSQL
    // (Schema::spelledAsSchema restores the schema's spelling); a repeated name keeps the later
    // field's value.
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), record.value(i));
    return row;
}
