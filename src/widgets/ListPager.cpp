/*
 * Builds the SQL that reads a saved list page by page. keysetCondition turns a row's sort values
 * into a WHERE clause meaning "sorts after this row". ListPager uses it to wrap the saved
 * statement in a subquery for keyset pages, and otherwise falls back to LIMIT/OFFSET; it also
 * counts the rows. next reads by keyset only when the keys are unique and a non-empty previous
 * page is given.
 */
#include "ListPager.h"

#include "db/Database.h"
#include "db/SqlDialect.h"

QString keysetCondition(const SqlDialect &dialect, const QList<OrderKey> &keys, const QVariantList &values,
                        bool reversed, QVariantList &params)
{
    // (k1 after v1) OR (k1 = v1 AND k2 after v2) OR ...
    QStringList alternatives;
    // These hold the terms and bound values saying that every earlier key equals its value. Each
    // alternative copies them before its own after-term, so the bound values follow placeholder
    // order. For example, non-null values 5 and 7 bind 5, then 5 and 7.
    QStringList equalSoFar;
    QVariantList equalParams;
    for (qsizetype i = 0; i < keys.size() && i < values.size(); ++i) {
        const OrderKey &key = keys.at(i);
        const QVariant &value = values.at(i);
        const bool isNull = value.isNull();
        // Compared in the collation ORDER BY sorts it by; equal only when identical either way.
        const QString after = dialect.sortsAfter(key.expression, key.ascending != reversed, isNull);
        // When the dialect answers 1=0, nothing can sort after this value, so that alternative and
        // its bindings are dropped. The key's equality still joins equalSoFar for the keys after
        // it.
        if (after != QStringLiteral("1=0")) {
            QStringList terms = equalSoFar;
            terms.append(after);
            alternatives.append(QStringLiteral("(%1)").arg(terms.join(QStringLiteral(" AND "))));
            params += equalParams;
            // A null value is compared without a placeholder, so nothing is bound for it, here or
            // in equalParams.
            if (!isNull)
                params.append(value);
        }
        equalSoFar.append(isNull ? key.field + QStringLiteral(" IS NULL") : key.field + QStringLiteral(" = ?"));
        if (!isNull)
            equalParams.append(value);
    }
    // The condition matches no row when no alternative survives: no keys, no values, or every
    // after-term 1=0. Only the first min(keys, values) pairs are used.
    return alternatives.isEmpty() ? QStringLiteral("1=0") : alternatives.join(QStringLiteral(" OR "));
}

// unique is kept only when every key has a field index, since next reads one value per keyField
// and pairs it with the key at the same position.
ListPager::ListPager(QString sql, QVariantList params, QStringList fields, QList<OrderKey> keys, QList<int> keyFields,
                     bool unique)
    : m_sql(std::move(sql))
    , m_params(std::move(params))
    , m_fields(std::move(fields))
    , m_keys(std::move(keys))
    , m_keyFields(std::move(keyFields))
    , m_unique(unique && m_keys.size() == m_keyFields.size())
{
}

QString ListPager::orderBy() const
{
    QStringList parts;
    for (const OrderKey &key : m_keys)
        parts.append(key.expression + (key.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    return parts.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString ListPager::orderedStatement() const
{
    return m_sql + orderBy();
}

std::optional<RowPage> ListPager::next(Database &database, const RowPage *after, qint64 offset, int limit,
                                       QString *error) const
{
    // Keyset reading needs the last row of a non-empty previous page. Otherwise the page is read
    // by offset and after is ignored.
    if (!after || after->rowCount() == 0 || !m_unique)
        return at(database, offset, limit, error);
    QVariantList values;
    for (const int field : m_keyFields)
        values.append(after->value(after->rowCount() - 1, field));
    QVariantList params = m_params;
    // The statement becomes a subquery so the condition applies to its result rows. Parameters are
    // bound in this order: m_params for the inner placeholders, then the keyset values, then the
    // limit.
    const QString sql = QStringLiteral("SELECT * FROM (%1) AS list_rows WHERE ").arg(m_sql)
        + keysetCondition(database.dialect(), m_keys, values, false, params) + orderBy() + QStringLiteral(" LIMIT ?");
    params.append(limit);
    return RowPage::read(database, sql, params, error);
}

std::optional<RowPage> ListPager::at(Database &database, qint64 offset, int limit, QString *error) const
{
    QVariantList params = m_params;
    // The limit is bound before the offset to match "LIMIT ? OFFSET ?".
    params << limit << offset;
    return RowPage::read(database, orderedStatement() + QStringLiteral(" LIMIT ? OFFSET ?"), params, error);
}

std::optional<qint64> ListPager::count(Database &database, QString *error) const
{
    const auto rows
        = RowPage::read(database, QStringLiteral("SELECT count(*) FROM (%1) AS list_rows").arg(m_sql), m_params, error);
    // A failed read or an empty result gives no count, not zero.
    if (!rows || rows->rowCount() == 0)
        return std::nullopt;
    return rows->integer(0, 0);
}
