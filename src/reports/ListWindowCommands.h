#pragma once

#include <QString>

class AppContext;
class DataGrid;
class QWidget;
class SqlListModel;

// What the list windows (record managers, statistics lists, employees, the sales query ...) do with
// the rows they show: print and design them through the list's template, export them, keep the
// grid's layout.
namespace ListWindowCommands {

// Previews the listed rows as "frxDM" with the date range in "MemoDate"; false when the list is
// empty (nothing to print).
bool printList(AppContext &context, QWidget *owner, const SqlListModel &model, const QString &templateFile,
               const QString &dateRange);
void designPrintout(AppContext &context, QWidget *owner, const SqlListModel &model, const QString &templateFile);
void exportList(AppContext &context, QWidget *owner, DataGrid &grid, const QString &title);
// Asks first; the question opens with 否 as its default.
void saveLayout(AppContext &context, DataGrid &grid, const QString &layoutName);

} // namespace ListWindowCommands
