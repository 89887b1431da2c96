#pragma once

#include "StatisticsGroups.h"

class AppContext;
class Report;
class SqlListModel;
class QWidget;

// The printout of a grouped statistics list: its rows in the order of their groups and the
// template's group band keyed on the same group, so each group footer sums what the subtotals show.
namespace StatisticsGroupPrint {

// Keys the template's first group header on F_group and names the group in its first text.
// A template without a group header is left as it is (its rows still come group by group).
void regroup(Report &report, StatisticsGrouping grouping);

// Loads the template with the grouped rows of `model`'s statement as frxDM and `dateRange` in
// MemoDate. False when the rows cannot be read.
bool prepare(Report &report, AppContext &context, const StatisticsListKind &kind, StatisticsGrouping grouping,
             const SqlListModel &model, const QString &dateRange);

} // namespace StatisticsGroupPrint
