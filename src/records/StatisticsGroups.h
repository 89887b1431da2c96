#pragma once

#include "StatisticsListKinds.h"
#include "core/SalesmanRestriction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class SqlDialect;

// "分组": a statistics list's rows counted and summed per salesman, client type or month.
enum class StatisticsGrouping { None = 0, Salesman, ClientType, Month };

namespace StatisticsGroups {

// The choices of the 分组 box, in the order of StatisticsGrouping: 无, 业务员, 客户类型, 月份.
QStringList choices();
// What a group is called in the subtotals and the printout ("业务员" ...).
QString caption(StatisticsGrouping grouping);

// The group of a list row, as an expression over the list's columns: the client's salesman, the
// client's type, or the month of the first date range's column ('' when the row has none).
QString keyExpression(const SqlDialect &dialect, const StatisticsListKind &kind, StatisticsGrouping grouping);

// The list's rows with their group as F_group, ordered by group, then by `listOrder` (an
// " ORDER BY ..." over the list's columns, or empty): what the printout reads, so its group bands
// break where the subtotals do.
SqlCondition groupedRows(const SqlDialect &dialect, const StatisticsListKind &kind, StatisticsGrouping grouping,
                         const SqlCondition &list, const QString &listOrder);

// One row per group over the same statement and values as the list: F_group, the rows' count and
// the sum of each of `summed` (columns of the list), groups in order.
SqlCondition subtotals(const SqlDialect &dialect, const StatisticsListKind &kind, StatisticsGrouping grouping,
                       const SqlCondition &list, const QStringList &summed);

struct Subtotal
{
    QString group; // '' for the rows without a value
    qint64 count = 0;
    QList<double> sums; // in the order of `summed`
};
// The rows of subtotals(), read.
QList<Subtotal> read(const QList<QVariantList> &rows, qsizetype sums);
// Every group together: the list's own count and sums.
Subtotal grandTotal(const QList<Subtotal> &groups, qsizetype sums);
// How a group is shown: "（空）" for the rows without a value.
QString label(const QString &group);

} // namespace StatisticsGroups
