#pragma once

#include "ClientSearch.h"
#include "core/SalesmanRestriction.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class SqlDialect;
struct Session;

// "客户统计分析": clients, or the activities, quotations and products of clients, counted by one of
// their columns, among the clients of an edit-date range that the operator may see.
namespace ClientStatistics {

struct Grouping
{
    QString caption; // as the list shows it
    QString table; // empty: the clients themselves; else their records in this table
    QString column; // the column of t_client or of `table` the groups are made of
};
const QList<Grouping> &groupings();

struct Filter
{
    std::optional<QDate> from;
    std::optional<QDate> to;
    bool includeDisabled = false;
};

// Two columns: F_name, the group's value ('' for the rows without one), and F_num, its rows; the
// largest groups first.
SqlCondition statement(const SqlDialect &dialect, const Session &session, const Grouping &grouping,
                       const Filter &filter);

// The clients behind one group, as the main window's advanced search lists them.
ClientSearch clientsOf(const Grouping &grouping, const Filter &filter, const QString &value);

// How the group of rows without a value is shown: "（空）".
QString emptyLabel();

struct Slice
{
    QString label;
    qint64 count = 0;
};
// The pie keeps the `keep` largest groups; the rest become one slice "其他".
QList<Slice> foldSmall(const QList<Slice> &slices, int keep = 12);

} // namespace ClientStatistics
