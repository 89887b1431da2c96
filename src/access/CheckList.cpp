#include "CheckList.h"

#include <QResizeEvent>

CheckList::CheckList(int columns, QWidget *parent)
    : QListWidget(parent)
    , m_columns(columns)
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A scroll bar that appeared after the cells were sized would leave them too wide for a row,
    // and the last column would wrap; kept on, the viewport's width never changes under them.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    updateGrid();
}

void CheckList::addCheckItem(const QString &text, const QString &key, bool checked)
{
    auto *item = new QListWidgetItem(text, this);
    item->setData(Qt::UserRole, key);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CheckList::setAllChecked(bool checked)
{
    for (int i = 0; i < count(); ++i)
        item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QStringList CheckList::checkedKeys() const
{
    QStringList keys;
    for (int i = 0; i < count(); ++i)
        if (item(i)->checkState() == Qt::Checked)
            keys.append(item(i)->data(Qt::UserRole).toString());
    return keys;
}

void CheckList::setCheckedKeys(const QStringList &keys)
{
    for (int i = 0; i < count(); ++i)
        item(i)->setCheckState(keys.contains(item(i)->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
}

void CheckList::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    updateGrid();
}

void CheckList::updateGrid()
{
    const int width = qMax(60, (viewport()->width() - 2) / qMax(1, m_columns));
    setGridSize(QSize(width, fontMetrics().height() + 8));
}
