#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// Prepares `sql` (with ? placeholders), binds `params` in order and runs it. On failure the
// driver's text goes into *error.
bool execBound(QSqlQuery &query, const QString &sql, const QVariantList &params = {}, QString *error = nullptr);

// Inserts one row of `table` with `values` for `columns` and hands back the F_ID it got (both
// engines return it from the statement itself).
bool insertReturningId(QSqlQuery &query, const QString &table, const QStringList &columns, const QVariantList &values,
                       qint64 *id, QString *error = nullptr);

// The fields of the query's current row by name.
QVariantMap rowValues(const QSqlQuery &query);

// "?, ?, ?" for an IN list of n values; "NULL" for none, which matches nothing.
QString placeholders(qsizetype count);
