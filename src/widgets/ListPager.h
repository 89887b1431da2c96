#pragma once

#include "db/RowPage.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class Database;
class SqlDialect;

// A key of a list's order as ORDER BY writes it: the field, the expression it sorts by (text in
// the Chinese collation) and its direction.
struct OrderKey
{
    QString field;
    QString expression;
    bool ascending = true;
};

// "the row comes after `values` in this order" (before it when reversed), compared as ORDER BY
// sorts the keys; binds into `params`.
QString keysetCondition(const SqlDialect &dialect, const QList<OrderKey> &keys, const QVariantList &values,
                        bool reversed, QVariantList &params);

// A list's statement as it stood when the printout or export began, read a page at a time in the
// list's order, so a list of a million rows is never held whole. Each page goes on from the last
// row of the one before by its sort values (the row identity is the last key, so no row is met
// twice); a page asked for out of turn is read by OFFSET. Any connection can read it, each from
// its own thread.
class ListPager
{
public:
    ListPager() = default;
    // `keyFields` are the indices of the keys' fields in the statement's rows; `unique` tells that
    // the keys tell every row apart (they end with the row identity), else pages go by OFFSET.
    ListPager(QString sql, QVariantList params, QStringList fields, QList<OrderKey> keys, QList<int> keyFields,
              bool unique);

    bool isValid() const { return !m_sql.isEmpty(); }
    const QStringList &fieldNames() const { return m_fields; }
    QString orderedStatement() const;

    // The rows after `after` (the previous page; nullptr for the first page), at most `limit`.
    std::optional<RowPage> next(Database &database, const RowPage *after, qint64 offset, int limit,
                                QString *error) const;
    // The rows from `offset` on, at most `limit`.
    std::optional<RowPage> at(Database &database, qint64 offset, int limit, QString *error) const;
    std::optional<qint64> count(Database &database, QString *error) const;

private:
    QString orderBy() const;

    QString m_sql;
    QVariantList m_params;
    QStringList m_fields;
    QList<OrderKey> m_keys;
    QList<int> m_keyFields;
    bool m_unique = false;
};
