/*
 * Walks a DataGrid's SqlListModel for an editor's navigator. The position is the view's current
 * row, and moving sets that row, fetching pages the model has not loaded yet. current() reads the
 * values of whatever row is current, so it follows moves made in the grid as well.
 */
#include "GridCursor.h"

#include "DataGrid.h"
#include "SqlListModel.h"

#include <QItemSelectionModel>
#include <QTableView>

GridCursor::GridCursor(DataGrid &grid)
    : m_grid(grid)
{
}

int GridCursor::count() const
{
    const SqlListModel *list = m_grid.listModel();
    if (!list)
        return 0;
    // While pages remain, the full count is used instead of the loaded rows: with 200 of 1500
    // loaded this gives 1500, and once all are fetched it gives the loaded rows.
    return int(std::max<qint64>(list->rowCount(), list->canFetchMore({}) ? list->totalCount() : 0));
}

int GridCursor::position() const
{
    const QModelIndex current = m_grid.view()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

bool GridCursor::moveTo(int position)
{
    SqlListModel *list = m_grid.listModel();
    if (!list || position < 0)
        return false;
    // Loads page after page until the wanted row is in or nothing more can be fetched; a row past
    // the end still fails below.
    while (position >= list->rowCount() && list->canFetchMore({}))
        list->fetchMore({});
    if (position >= list->rowCount())
        return false;
    // Keeps the current column; with no current index the column is -1 and column 0 is used.
    const QModelIndex index = list->index(position, std::max(0, m_grid.view()->currentIndex().column()));
    m_grid.view()->selectionModel()->setCurrentIndex(index,
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid.view()->scrollTo(index);
    return true;
}

QVariantMap GridCursor::current() const
{
    const SqlListModel *list = m_grid.listModel();
    const int row = position();
    // With no list or no current row the result is an empty map.
    return list && row >= 0 ? list->rowValues(row) : QVariantMap();
}
