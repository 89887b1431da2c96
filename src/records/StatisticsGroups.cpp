/*
 * Builds the group key and the SQL for grouped statistics lists. Each list's own statement is
 * wrapped as list_rows with a leading F_group column. groupedRows sorts the rows by that key and
 * then by the list's own order. subtotals counts and sums per key, and read and grandTotal turn
 * those rows into Subtotal values. caption and label give the texts shown for a grouping and for
 * one group.
 */
#include "StatisticsGroups.h"

#include "db/SqlDialect.h"

namespace {

// The client-type column of a list: the one its 客户类型 box narrows.
QString clientTypeColumn(const StatisticsListKind &kind)
{
    // A list whose fields have no box named cbbtype falls back to F_type.
    for (const StatisticsSearchField &field : kind.fields) {
        if (field.objectName == QStringLiteral("cbbtype"))
            return field.column;
    }
    return QStringLiteral("F_type");
}

// The list with its group key as the first column.
QString keyed(const SqlDialect &dialect, const StatisticsListKind &kind, StatisticsGrouping grouping,
              const QString &list)
{
    return QStringLiteral("SELECT %1 AS F_group, list_rows.* FROM (%2) AS list_rows")
        .arg(StatisticsGroups::keyExpression(dialect, kind, grouping), list);
}

} // namespace

namespace StatisticsGroups {

QStringList choices()
{
    return {QStringLiteral("无"), QStringLiteral("业务员"), QStringLiteral("客户类型"), QStringLiteral("月份")};
}

QString caption(StatisticsGrouping grouping)
{
    // The grouping's numeric value indexes choices(), so None is "无". A value outside the list
    // gives an empty string.
    return choices().value(int(grouping));
}

QString keyExpression(const SqlDialect &dialect, const StatisticsListKind &kind, StatisticsGrouping grouping)
{
    switch (grouping) {
    case StatisticsGrouping::Salesman:
        // COALESCE puts null keys in the empty group, which label shows as "（空）".
        return QStringLiteral("COALESCE(list_rows.c_empName, '')");
    case StatisticsGrouping::ClientType:
        return QStringLiteral("COALESCE(list_rows.%1, '')").arg(clientTypeColumn(kind));
    case StatisticsGrouping::Month:
        return dialect.monthOf(QStringLiteral("list_rows.") + kind.dateColumn);
    case StatisticsGrouping::None:
        break;
    }
    // With no grouping every row gets the same empty key, so everything falls into one group.
    return QStringLiteral("''");
}

SqlCondition groupedRows(const SqlDialect &dialect, const StatisticsListKind &kind, StatisticsGrouping grouping,
                         const SqlCondition &list, const QString &listOrder)
{
    QString order = QStringLiteral(" ORDER BY ") + dialect.orderByText(QStringLiteral("F_group"));
    // The list order must begin with "ORDER BY ", which is cut off by its length: "ORDER BY F_date
    // DESC" adds ", F_date DESC" after the group key.
    if (!listOrder.trimmed().isEmpty())
        order += QStringLiteral(", ") + listOrder.trimmed().mid(QStringLiteral("ORDER BY ").size());
    return {QStringLiteral("SELECT * FROM (%1) AS grouped_rows").arg(keyed(dialect, kind, grouping, list.sql)) + order,
            list.params};
}

SqlCondition subtotals(const SqlDialect &dialect, const StatisticsListKind &kind, StatisticsGrouping grouping,
                       const SqlCondition &list, const QStringList &summed)
{
    QStringList columns {QStringLiteral("F_group"), QStringLiteral("count(*)")};
    for (const QString &column : summed)
        columns.append(QStringLiteral("sum(%1)").arg(column));
    // Each row is F_group, the count, then one sum for each column in `summed`, in that order,
    // which is the layout read expects.
    return {QStringLiteral("SELECT %1 FROM (%2) AS grouped_rows GROUP BY F_group ORDER BY %3")
                .arg(columns.join(QStringLiteral(", ")), keyed(dialect, kind, grouping, list.sql),
                     dialect.orderByText(QStringLiteral("F_group"))),
            list.params};
}

QList<Subtotal> read(const QList<QVariantList> &rows, qsizetype sums)
{
    QList<Subtotal> groups;
    for (const QVariantList &row : rows) {
        // A missing column reads as an empty key, 0 or 0.0, so a short row still gives a Subtotal.
        Subtotal group {row.value(0).toString(), row.value(1).toLongLong(), {}};
        for (qsizetype i = 0; i < sums; ++i)
            group.sums.append(row.value(int(i) + 2).toDouble());
        groups.append(group);
    }
    return groups;
}

Subtotal grandTotal(const QList<Subtotal> &groups, qsizetype sums)
{
    Subtotal total;
    total.sums = QList<double>(sums, 0.0);
    for (const Subtotal &group : groups) {
        total.count += group.count;
        // Groups with fewer sums add only the ones they have. For counts 3 and 4 with sums [10.5]
        // and [2], the total is count 7 with sum [12.5].
        for (qsizetype i = 0; i < sums && i < group.sums.size(); ++i)
            total.sums[i] += group.sums.at(i);
    }
    return total;
}

QString label(const QString &group)
{
    return group.isEmpty() ? QStringLiteral("（空）") : group;
}

} // namespace StatisticsGroups
