#pragma once

#include "DataGrid.h"
#include "core/SalesmanRestriction.h"

#include <functional>
#include <optional>

class Database;
class GridCursor;
class Prompter;
class SqlListModel;
struct SortKey;

// What every list window and picker does with its grid, written once: the lazy list the grid
// shows, the pop-up menu of its layout, running the list, and the moves of 首项/前项/后项/末项.
namespace ListGrid {

// A lazy list of `table` (owned by `owner`) shown in `grid` with its designed columns, first in
// `order`; the grid's view is DBGridEh1View.
SqlListModel *attach(DataGrid &grid, QObject *owner, Database &database, const QString &table,
                     const QList<GridColumn> &designed, const QList<SortKey> &order = {});

// The grid's pop-up menu: "显示字段列表" (the column chooser) and "保存当前设置" (`saveLayout`).
void addLayoutMenu(DataGrid &grid, QObject *context, std::function<void()> saveLayout);

// The grid's list as `list` selects it, read again keeping the current record; false when the read
// failed (told). `counted`: the same rows chosen more cheaply, for the count and sums only.
bool run(DataGrid &grid, Prompter &prompter, const SqlCondition &list,
         DataGrid::Totals totals = DataGrid::Totals::Background,
         const std::optional<SqlCondition> &counted = std::nullopt);

enum class Move { First, Prior, Next, Last };
// Makes the first, prior, next or last record current, reading the list's pages up to it; nothing
// past either end. False on an empty list.
bool move(GridCursor &cursor, Move where);
// Whether `where` goes anywhere from the current record.
bool canMove(const GridCursor &cursor, Move where);

} // namespace ListGrid
