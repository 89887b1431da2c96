/*
 * Free functions that list windows and pickers share. attach builds a SqlListModel for a table and
 * gives it to the grid with its designed columns. addLayoutMenu puts two actions on the grid
 * view's context menu. run gives the model its statements and refreshes the grid. move and canMove
 * step a GridCursor between records. run expects the grid to already have a list model, as attach
 * sets; without one it returns false and reads nothing.
 */
#include "ListGrid.h"

#include "GridCursor.h"
#include "SqlListModel.h"
#include "core/DataServices.h"
#include "core/Prompter.h"
#include "core/SalesmanRestriction.h"

#include <QAction>
#include <QTableView>

namespace ListGrid {

SqlListModel *attach(DataGrid &grid, QObject *owner, Database &database, const QString &table,
                     const QList<GridColumn> &designed, const QList<SortKey> &order)
{
    auto *model = new SqlListModel(database, owner);
    model->setTable(table);
    // An empty order leaves the model's sort as it is rather than clearing it.
    if (!order.isEmpty())
        model->setSort(order);
    grid.view()->setObjectName(QStringLiteral("DBGridEh1View"));
    grid.setDesignedColumns(designed);
    grid.setModel(model);
    return model;
}

void addLayoutMenu(DataGrid &grid, QObject *context, std::function<void()> saveLayout)
{
    QTableView *view = grid.view();
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *columns = new QAction(QStringLiteral("显示字段列表"), view);
    // The connection ends when context is destroyed. The grid is captured by reference, so it has
    // to outlive the action for as long as the connection lasts.
    QObject::connect(columns, &QAction::triggered, context, [&grid] { grid.chooseColumns(); });
    auto *save = new QAction(QStringLiteral("保存当前设置"), view);
    QObject::connect(save, &QAction::triggered, context, [saveLayout = std::move(saveLayout)] { saveLayout(); });
    view->addAction(columns);
    view->addAction(save);
}

bool run(DataGrid &grid, Prompter &prompter, const SqlCondition &list, DataGrid::Totals totals,
         const std::optional<SqlCondition> &counted)
{
    SqlListModel *model = grid.listModel();
    if (!model)
        return false;
    model->setStatement(list.sql, list.params);
    if (counted)
        model->setTotalsStatement(counted->sql, counted->params);
    // A failed refresh is reported to the user here, so callers only act on the false.
    if (!grid.refresh(totals)) {
        prompter.ShowMess(DataServices::openFailedMessage(), MessageKind::Error);
        return false;
    }
    return true;
}

bool move(GridCursor &cursor, Move where)
{
    const int count = cursor.count();
    if (count == 0)
        return false;
    // A negative position (no current record) counts as row 0. With count 5, Next goes to row 1
    // and Prior stays at 0; with count 1, Next stays at 0.
    const int position = std::max(0, cursor.position());
    switch (where) {
    case Move::First:
        return cursor.moveTo(0);
    case Move::Prior:
        return cursor.moveTo(std::max(0, position - 1));
    case Move::Next:
        return cursor.moveTo(std::min(count - 1, position + 1));
    case Move::Last:
        return cursor.moveTo(count - 1);
    }
    // Reached only for a Move value outside the four enumerators.
    return false;
}

bool canMove(const GridCursor &cursor, Move where)
{
    const int count = cursor.count();
    const int position = cursor.position();
    // Unlike move, nothing is clamped here. With position -1 and count 3, First and Prior are
    // false while Next and Last are true.
    if (where == Move::First || where == Move::Prior)
        return count > 0 && position > 0;
    return count > 0 && position < count - 1;
}

} // namespace ListGrid
