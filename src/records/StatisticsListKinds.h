#pragma once

#include "RecordManagerKinds.h"
#include "widgets/GridColumn.h"

#include <QList>
#include <QString>

#include <optional>

// The six statistics lists of the 统计 menu.
enum class StatisticsKind { Activities = 0, Quotations, Visits, Complaints, Contracts, SalesLines };

// How a search box fills its list.
enum class SearchList { None, CodeList, Salesmen, Employees };

// One box of the search panel: the list column it narrows and how its text must match.
struct StatisticsSearchField
{
    QString label;
    QString objectName;
    QString column; // a column of the list, as the grid names it
    bool contains = false; // anywhere in the column; otherwise at its start
    SearchList list = SearchList::None;
    QString codeList; // t_code.F_type for SearchList::CodeList
};

// One statistics list as data: what it lists, how it is searched, laid out, printed and exported.
struct StatisticsListKind
{
    StatisticsKind kind = StatisticsKind::Activities;
    QString objectName;
    QString caption;
    QString dateLabel; // the first date range
    QString secondDateLabel; // sales lines only: the receiving dates
    QString dateColumn; // the list's column the first range narrows
    QString secondDateColumn;
    std::optional<ManagerKind> records; // the record kind listed; none for the sales lines
    QList<GridColumn> columns;
    QList<StatisticsSearchField> fields;
    QString layoutName;
    QString templateFile;
    QString exportTitle;
};

namespace StatisticsListKinds {

const QList<StatisticsListKind> &all();
const StatisticsListKind &of(StatisticsKind kind);

} // namespace StatisticsListKinds
