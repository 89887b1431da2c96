#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The value as both engines store it: half of a UTF-16 pair without its other half becomes U+FFFD.
// SQLite's own conversion would take the next character into the broken pair and lose it; every
// bound value passes here so the rule is one on both engines.
QVariant storableValue(const QVariant &value);
QString withoutLoneSurrogates(const QString &text);
bool hasLoneSurrogate(QStringView text);

// Prepares `sql` (with ? placeholders), binds `params` in order and runs it. On failure the
// driver's text goes into *error.
bool execBound(QSqlQuery &query, const QString &sql, const QVariantList &params = {}, QString *error = nullptr);

// Reads an action is about to make, sent to PostgreSQL together (one round trip instead of one
// each) and kept for the life of this object; execBound() then takes each answer instead of asking
// the server, once. Any write on the connection drops what is kept. Nothing on SQLite, whose
// reads cost no trip.
class ReadAhead
{
public:
    struct Statement
    {
        QString sql;
        QVariantList params;
    };
    ReadAhead(const QSqlDatabase &db, const QList<Statement> &statements);
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

private:
    QSqlDatabase m_db;
    QList<Statement> m_reads; // as sent: the values made storable
};

// Inserts one row of `table` with `values` for `columns` and hands back the F_ID it got (both
// engines return it from the statement itself).
bool insertReturningId(QSqlQuery &query, const QString &table, const QStringList &columns, const QVariantList &values,
                       qint64 *id, QString *error = nullptr);

// The fields of the query's current row by name.
QVariantMap rowValues(const QSqlQuery &query);

// "?, ?, ?" for an IN list of n values; "NULL" for none, which matches nothing.
QString placeholders(qsizetype count);
