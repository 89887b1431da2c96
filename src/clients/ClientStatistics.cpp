#include "ClientStatistics.h"

#include "core/Session.h"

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

SqlCondition statement(const Session &session, const Grouping &grouping, const Filter &filter)
{
    const bool records = !grouping.table.isEmpty();
    // No value and an empty text are one group.
    const QString value = QStringLiteral("COALESCE(%1.%2, '')")
                              .arg(records ? QStringLiteral("r") : QStringLiteral("c"), grouping.column);
    SqlCondition s;
    s.sql = records
        ? QStringLiteral("SELECT %1 AS F_name, count(*) AS F_num FROM %2 AS r "
                         "LEFT JOIN t_client AS c ON c.F_cltID = r.F_cltID WHERE (1=1) ")
              .arg(value, grouping.table)
        : QStringLiteral("SELECT %1 AS F_name, count(*) AS F_num FROM t_client AS c WHERE (1=1) ").arg(value);
    const SqlCondition restriction = salesmanRestriction(session, QStringLiteral("c.F_empName"));
    s.sql += restriction.sql;
    s.params += restriction.params;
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
    if (!filter.includeDisabled) {
        // Bound, so each engine compares it in its own boolean storage.
        s.sql += QStringLiteral("and c.F_useFlag = ? ");
        s.params.append(false);
    }
    s.sql += QStringLiteral("GROUP BY %1 ORDER BY F_num DESC, F_name").arg(value);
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
