#include "ClientStatistics.h"

#include "core/Session.h"
#include "db/SqlDialect.h"

#include <algorithm>

namespace ClientStatistics {

namespace {

const QDate FirstRealDate(1901, 8, 14);

Grouping grouping(const char16_t *caption, const char *table, const char *column)
{
    return {QString::fromUtf16(caption), QString::fromLatin1(table), QString::fromLatin1(column)};
}

} // namespace

const QList<Grouping> &groupings()
{
    static const QList<Grouping> list {
        grouping(u"客户类型", "", "F_type"),
        grouping(u"行业类别", "", "F_HangYe"),
        grouping(u"客户来源", "", "F_LaiYuan"),
        grouping(u"国    家", "", "F_country"),
        grouping(u"省    份", "", "F_province"),
        grouping(u"业 务 员", "", "F_empName"),
        grouping(u"联系主题", "t_LXrec", "F_caption"),
        grouping(u"报价品名", "t_BJrec", "F_GDname"),
        // What the caption names: the products the clients keep.
        grouping(u"客户产品", "t_GooDrec", "F_GDname"),
    };
    return list;
}

namespace {

// The conditions every count shares: the operator's clients in the chosen edit dates. The salesman
// is compared in the order of the column's sort index (equal texts are equal in it, as in bytes), so
// a salesman's clients are found through that index rather than by reading every client.
SqlCondition clientConditions(const SqlDialect &dialect, const Session &session, const Filter &filter)
{
    SqlCondition s = salesmanRestriction(session, dialect.orderByText(QStringLiteral("c.F_empName")));
    if (filter.from) {
        s.sql += QStringLiteral("and c.F_editdate >= ? ");
        s.params.append(*filter.from);
    }
    if (filter.to) {
        // An upper bound alone would take in the clients stored without a date (1900-08-14).
        if (!filter.from || *filter.from < FirstRealDate) {
            s.sql += QStringLiteral("and c.F_editdate >= ? ");
            s.params.append(FirstRealDate);
        }
        s.sql += QStringLiteral("and c.F_editdate <= ? ");
        s.params.append(*filter.to);
    }
    return s;
}

} // namespace

SqlCondition statement(const SqlDialect &dialect, const Session &session, const Grouping &grouping,
                       const Filter &filter)
{
    const SqlCondition common = clientConditions(dialect, session, filter);
    SqlCondition s;
    if (!grouping.table.isEmpty()) {
        // No value and an empty text are one group.
        const QString value = QStringLiteral("COALESCE(r.%1, '')").arg(grouping.column);
        s.sql = QStringLiteral("SELECT %1 AS F_name, count(*) AS F_num FROM %2 AS r "
                               "LEFT JOIN t_client AS c ON c.F_cltID = r.F_cltID WHERE (1=1) ")
                    .arg(value, grouping.table);
        s.sql += common.sql;
        s.params += common.params;
        if (!filter.includeDisabled) {
            // Bound, so each engine compares it in its own boolean storage.
            s.sql += QStringLiteral("and c.F_useFlag = ? ");
            s.params.append(false);
        }
        s.sql += QStringLiteral("GROUP BY %1 ORDER BY F_num DESC, F_name").arg(value);
        return s;
    }

    // The clients' own columns: grouped in the order of the column's sort index, the count of every
    // client reads that index alone and sorts nothing, where grouping the table's rows sorted a
    // million of them. The disabled clients, few and found through their own index, are then taken
    // off their groups; a group of disabled clients only comes to nothing and is left out.
    // (PostgreSQL counts by hashing, whatever the order.)
    const QString column = QStringLiteral("c.") + grouping.column;
    const QString indexOrder = dialect.engine() == Engine::Sqlite ? dialect.orderByText(column) : column;
    s.sql = QStringLiteral("SELECT %1 AS F_value, count(*) AS F_num FROM t_client AS c WHERE (1=1) %2GROUP BY %3")
                .arg(column, common.sql, indexOrder);
    s.params += common.params;
    if (!filter.includeDisabled) {
        s.sql
            += QStringLiteral(" UNION ALL SELECT %1, -count(*) FROM t_client AS c WHERE c.F_useFlag = ? %2GROUP BY %1")
                   .arg(column, common.sql);
        // Bound, so each engine compares it in its own boolean storage.
        s.params.append(true);
        s.params += common.params;
    }
    // No value and an empty text are one group.
    s.sql = QStringLiteral("SELECT COALESCE(g.F_value, '') AS F_name, sum(g.F_num) AS F_num FROM (%1) AS g "
                           "GROUP BY COALESCE(g.F_value, '') HAVING sum(g.F_num) <> 0 ORDER BY F_num DESC, F_name")
                .arg(s.sql);
    return s;
}

ClientSearch clientsOf(const Grouping &grouping, const Filter &filter, const QString &value)
{
    ClientSearch search;
    search.inUse = filter.includeDisabled ? ClientSearch::All : ClientSearch::InUseOnly;
    if (filter.from || filter.to) {
        search.editDates.active = true;
        search.editDates.from = filter.from.value_or(QDate());
        search.editDates.to = filter.to.value_or(QDate());
    }
    search.group = ClientSearch::Group {grouping.table, grouping.column, value};
    return search;
}

QString emptyLabel()
{
    return QStringLiteral("（空）");
}

QList<Slice> foldSmall(const QList<Slice> &slices, int keep)
{
    if (slices.size() <= keep + 1)
        return slices;
    QList<Slice> sorted = slices;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Slice &a, const Slice &b) { return a.count > b.count; });
    QList<Slice> folded = sorted.mid(0, keep);
    Slice others {QStringLiteral("其他"), 0};
    for (qsizetype i = keep; i < sorted.size(); ++i)
        others.count += sorted.at(i).count;
    folded.append(others);
    return folded;
}

} // namespace ClientStatistics
