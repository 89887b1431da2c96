#include "RecordManagerQuery.h"

#include "core/Session.h"
#include "db/SqlDialect.h"

namespace {

const char *const ClientColumns[]
    = {"F_code",     "F_name",    "F_type",  "F_hangYe", "F_laiyuan", "F_country", "F_province", "F_city",
       "F_postcode", "F_address", "F_phone", "F_fax",    "F_empName", "F_good",    "F_xuqiu"};

QString selectList(const RecordManagerKind &kind)
{
    QStringList columns {QStringLiteral("c.F_ID AS c_ID")};
    for (const char *name : ClientColumns) {
        const QString column = QString::fromLatin1(name);
        QString as = column;
        if (column == QStringLiteral("F_empName"))
            as = QStringLiteral("c_empName");
        else if (column == QStringLiteral("F_type") && kind.kind == ManagerKind::Quotations)
            as = QStringLiteral("c_type"); // the quotation has a type of its own
        columns.append(QStringLiteral("c.%1 AS %2").arg(column, as));
    }
    for (const QString &column : kind.recordColumns)
        columns.append(QStringLiteral("%1 AS %2").arg(kind.qualified(column), column));
    return columns.join(QStringLiteral(", "));
}

// The join of both the list and the goods-name source. Clients still without a number (0) own no
// records: joining them would repeat a record once per such client, and leaving them out lets the
// unique index of client numbers find the client.
QString fromClause(const RecordManagerKind &kind, bool inner = false)
{
    return QStringLiteral("FROM %1 AS %2 %3 t_client AS c ON %2.F_cltID = c.F_cltID AND c.F_cltID <> 0 "
                          "WHERE (1=1) ")
        .arg(kind.table, kind.alias, inner ? QStringLiteral("JOIN") : QStringLiteral("LEFT JOIN"));
}

} // namespace

namespace RecordManagerQuery {

QDate firstRealDate()
{
    return QDate(1901, 8, 14);
}

namespace {

// The filter's conditions after "WHERE (1=1) "; nothing when `recordsOnly` and one of them needs
// the client's columns.
std::optional<SqlCondition> filterConditions(const SqlDialect &dialect, const Session &session,
                                             const RecordManagerKind &kind, const RecordManagerFilter &filter,
                                             bool recordsOnly)
{
    SqlCondition conditions;
    bool needsClient = false;
    auto append = [&conditions](const QString &sql, const QVariantList &params) {
        conditions.sql += sql;
        conditions.params += params;
    };
    auto onClient = [](const QString &column) {
        return column.startsWith(QStringLiteral("c."));
    };
    // The operator sees the records of his salesmen's clients only, as in the client list.
    const SqlCondition restriction = salesmanRestriction(session, QStringLiteral("c.F_empName"));
    needsClient = needsClient || !restriction.sql.isEmpty();
    append(restriction.sql, restriction.params);

    const QString date = kind.qualified(QStringLiteral("F_date"));
    if (filter.from)
        append(QStringLiteral("and %1 >= ? ").arg(date), {*filter.from});
    if (filter.to) {
        // An upper bound alone would take in the records without a date (stored as 1900-08-14).
        if (!filter.from || *filter.from < firstRealDate())
            append(QStringLiteral("and %1 >= ? ").arg(date), {firstRealDate()});
        append(QStringLiteral("and %1 <= ? ").arg(date), {*filter.to});
    }
    // A chosen field with no text keeps the rows whose column has a value, as LIKE '%' does, without
    // matching a pattern against every row.
    if (filter.textField >= 0 && filter.textField < kind.textFields.size()) {
        const QString column = kind.textFields.at(filter.textField).column;
        needsClient = needsClient || onClient(column);
        if (filter.text.trimmed().isEmpty())
            append(QStringLiteral("and %1 IS NOT NULL ").arg(column), {});
        else
            append(QStringLiteral("and ") + dialect.likeIgnoreCase(column) + u' ',
                   {SqlDialect::likeContains(filter.text.trimmed())});
    }
    if (!filter.listValue.isEmpty() && filter.listKind >= 0 && filter.listKind < kind.listKinds.size()) {
        const QString column = kind.listKinds.at(filter.listKind).column;
        needsClient = needsClient || onClient(column);
        append(QStringLiteral("and %1 = ? ").arg(column), {filter.listValue});
    }
    if (recordsOnly && needsClient)
        return std::nullopt;
    return conditions;
}

} // namespace

SqlCondition RefreshList(const SqlDialect &dialect, const Session &session, const RecordManagerKind &kind,
                         const RecordManagerFilter &filter)
{
    const SqlCondition conditions = *filterConditions(dialect, session, kind, filter, false);
    const QString inner = QStringLiteral("SELECT ") + selectList(kind) + u' '
        + fromClause(kind, filter.everyRecordHasClient) + conditions.sql;
    return {QStringLiteral("SELECT * FROM (%1) AS %2_list").arg(inner, kind.alias), conditions.params};
}

std::optional<SqlCondition> countedList(const SqlDialect &dialect, const Session &session,
                                        const RecordManagerKind &kind, const RecordManagerFilter &filter)
{
    const std::optional<SqlCondition> conditions = filterConditions(dialect, session, kind, filter, true);
    if (!conditions)
        return std::nullopt;
    QStringList columns;
    for (const QString &column : kind.recordColumns)
        columns.append(QStringLiteral("%1 AS %2").arg(kind.qualified(column), column));
    return SqlCondition {QStringLiteral("SELECT %1 FROM %2 AS %3 WHERE (1=1) ")
                                 .arg(columns.join(QStringLiteral(", ")), kind.table, kind.alias)
                             + conditions->sql,
                         conditions->params};
}

QString strayRecordCheck(const RecordManagerKind &kind)
{
    return QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 AS %2 WHERE NOT EXISTS (SELECT 1 FROM t_client AS c "
                          "WHERE c.F_cltID = %2.F_cltID AND c.F_cltID <> 0) LIMIT 1) AS stray")
        .arg(kind.table, kind.alias);
}

SqlCondition valueListSource(const Session &session, const RecordManagerKind &kind, int listKind)
{
    if (listKind < 0 || listKind >= kind.listKinds.size())
        return {};
    const ManagerListKind &list = kind.listKinds.at(listKind);
    if (!list.goodsNames) {
        // Code-list types are matched without regard to case, as the code-list window stores them.
        return {QStringLiteral("SELECT F_name FROM t_code WHERE F_name <> '' AND lower(F_type) = lower(?) "
                               "GROUP BY F_name ORDER BY min(F_ID)"),
                {list.codeList}};
    }
    // Only the goods of quotations the operator may see.
    const SqlCondition restriction = salesmanRestriction(session, QStringLiteral("c.F_empName"));
    return {QStringLiteral("SELECT DISTINCT %1.F_GDname ").arg(kind.alias) + fromClause(kind)
                + QStringLiteral("and %1.F_GDname <> '' ").arg(kind.alias) + restriction.sql
                + QStringLiteral("ORDER BY %1.F_GDname").arg(kind.alias),
            restriction.params};
}

} // namespace RecordManagerQuery
