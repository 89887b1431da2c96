/*
 * Holds the sort dialog's rows as a plain list, one per column, and turns them into sort text.
 * Rows are added once with addColumn and then changed in place by cycle, setDirection and the move
 * methods, each of which ignores a row outside the list. sortText reads the list top to bottom, so
 * a row's position is its sort priority. next drives the three-step direction cycle, and
 * directionText and directionFromText convert between a direction and the label shown for it.
 */
#include "SortOrderList.h"

#include <QStringList>

void SortOrderList::addColumn(const QString &field, const QString &title)
{
    // The field is lower-cased here, so the sort text carries "f_code" even for a column named
    // "F_CODE"; every new row starts with no direction.
    m_rows.append({field.toLower(), title, Direction::None});
}

void SortOrderList::cycle(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].direction = next(m_rows.at(row).direction);
}

void SortOrderList::setDirection(int row, Direction direction)
{
    if (row >= 0 && row < m_rows.size())
        m_rows[row].direction = direction;
}

int SortOrderList::moveUp(int row)
{
    // Row 0 cannot rise, so it comes back unchanged and the caller keeps its current row.
    if (row <= 0 || row >= m_rows.size())
        return row;
    m_rows.swapItemsAt(row, row - 1);
    return row - 1;
}

int SortOrderList::moveDown(int row)
{
    // The last row cannot sink; on an empty list the bound is -1, so every row is returned
    // unchanged.
    if (row < 0 || row >= m_rows.size() - 1)
        return row;
    m_rows.swapItemsAt(row, row + 1);
    return row + 1;
}

void SortOrderList::move(int from, int to)
{
    if (from < 0 || from >= m_rows.size() || to < 0 || to >= m_rows.size())
        return;
    m_rows.move(from, to);
}

QString SortOrderList::sortText() const
{
    QStringList parts;
    for (const Row &row : m_rows) {
        // Rows without a direction are skipped, so the result is empty when no row has one.
        if (row.direction == Direction::Ascending)
            parts.append(row.field + QStringLiteral(" ASC"));
        else if (row.direction == Direction::Descending)
            parts.append(row.field + QStringLiteral(" DESC"));
    }
    return parts.join(u',');
}

SortOrderList::Direction SortOrderList::next(Direction direction)
{
    switch (direction) {
    case Direction::None:
        return Direction::Ascending;
    case Direction::Ascending:
        return Direction::Descending;
    case Direction::Descending:
        // Descending falls through to the None below, which closes the cycle.
        break;
    }
    return Direction::None;
}

QString SortOrderList::directionText(Direction direction)
{
    switch (direction) {
    case Direction::Ascending:
        return QStringLiteral("升序");
    case Direction::Descending:
        return QStringLiteral("降序");
    case Direction::None:
        break;
    }
    return {};
}

SortOrderList::Direction SortOrderList::directionFromText(const QString &text)
{
    if (text == QStringLiteral("升序"))
        return Direction::Ascending;
    if (text == QStringLiteral("降序"))
        return Direction::Descending;
    // Any other text gives None, so a cell without a direction label reads as unsorted.
    return Direction::None;
}
