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

// The filter's conditions, each "and … ": those on the client's columns (the operator's salesmen
// among them) and those on the record's own.
struct FilterConditions
{
    SqlCondition onClient;
    SqlCondition onRecord;
};

FilterConditions filterConditions(const SqlDialect &dialect, const Session &session, const RecordManagerKind &kind,
                                  const RecordManagerFilter &filter)
{
    FilterConditions conditions;
    auto append = [&conditions](const QString &column, const QString &sql, const QVariantList &params) {
        SqlCondition &to = column.startsWith(QStringLiteral("c.")) ? conditions.onClient : conditions.onRecord;
        to.sql += sql;
        to.params += params;
    };
    // The operator sees the records of his salesmen's clients only, as in the client list.
    const SqlCondition restriction = salesmanRestriction(session, QStringLiteral("c.F_empName"));
    append(QStringLiteral("c.F_empName"), restriction.sql, restriction.params);

    const QString date = kind.qualified(QStringLiteral("F_date"));
    if (filter.from)
        append(date, QStringLiteral("and %1 >= ? ").arg(date), {*filter.from});
    if (filter.to) {
        // An upper bound alone would take in the records without a date (stored as 1900-08-14).
        if (!filter.from || *filter.from < firstRealDate())
            append(date, QStringLiteral("and %1 >= ? ").arg(date), {firstRealDate()});
        append(date, QStringLiteral("and %1 <= ? ").arg(date), {*filter.to});
    }
    // A chosen field with no text keeps the rows whose column has a value, as LIKE '%' does, without
    // matching a pattern against every row.
    if (filter.textField >= 0 && filter.textField < kind.textFields.size()) {
        const QString column = kind.textFields.at(filter.textField).column;
        if (filter.text.trimmed().isEmpty())
            append(column, QStringLiteral("and %1 IS NOT NULL ").arg(column), {});
        else
            append(column, QStringLiteral("and ") + dialect.likeIgnoreCase(column) + u' ',
                   {SqlDialect::likeContains(filter.text.trimmed())});
    }
    if (!filter.listValue.isEmpty() && filter.listKind >= 0 && filter.listKind < kind.listKinds.size()) {
        const QString column = kind.listKinds.at(filter.listKind).column;
        append(column, QStringLiteral("and %1 = ? ").arg(column), {filter.listValue});
    }
    return conditions;
}

} // namespace

SqlCondition RefreshList(const SqlDialect &dialect, const Session &session, const RecordManagerKind &kind,
                         const RecordManagerFilter &filter)
{
    const FilterConditions conditions = filterConditions(dialect, session, kind, filter);
    const QString inner = QStringLiteral("SELECT ") + selectList(kind) + u' '
        + fromClause(kind, filter.everyRecordHasClient) + conditions.onClient.sql + conditions.onRecord.sql;
    return {QStringLiteral("SELECT * FROM (%1) AS %2_list").arg(inner, kind.alias),
            conditions.onClient.params + conditions.onRecord.params};
}

std::optional<SqlCondition> countedList(const SqlDialect &dialect, const Session &session,
                                        const RecordManagerKind &kind, const RecordManagerFilter &filter)
{
    const FilterConditions conditions = filterConditions(dialect, session, kind, filter);
    QStringList columns;
    for (const QString &column : kind.recordColumns)
        columns.append(QStringLiteral("%1 AS %2").arg(kind.qualified(column), column));
    SqlCondition counted {QStringLiteral("SELECT %1 FROM %2 AS %3 WHERE (1=1) ")
                              .arg(columns.join(QStringLiteral(", ")), kind.table, kind.alias),
                          {}};
    if (!conditions.onClient.sql.isEmpty()) {
        // Within a date range the records are few, and the join looks up their clients one by one.
        if (filter.from || filter.to)
            return std::nullopt;
        // Every record otherwise: the clients that qualify are read once into a list each record
        // is looked up in (the plus keeps the engine from reading the records in client order).
        // The conditions on a client's columns fail where there is no client, as in the join.
        counted.sql += QStringLiteral("and +%1 IN (SELECT c.F_cltID FROM t_client AS c WHERE c.F_cltID <> 0 %2) ")
                           .arg(kind.qualified(QStringLiteral("F_cltID")), conditions.onClient.sql);
        counted.params += conditions.onClient.params;
    }
    counted.sql += conditions.onRecord.sql;
    counted.params += conditions.onRecord.params;
    return counted;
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
