#include "CheckList.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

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
    // The whole name on hover, whatever the width.
    item->setToolTip(text);
    // Room for the columns at the longest name's width; a narrower screen gets fewer columns.
    setMinimumWidth(qMin(MaxMinimumWidth,
                         m_columns * widestItem() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth() + 2));
    updateGrid();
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

int CheckList::widestItem() const
{
    // The tick box, the gaps around it and the text.
    const int box = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this)
        + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 12;
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = qMax(widest, fontMetrics().horizontalAdvance(item(i)->text()));
    return widest + box;
}

void CheckList::updateGrid()
{
    // Fewer columns rather than names cut short: a long permission name must read whole.
    const int room = viewport()->width() - 2;
    const int needed = widestItem();
    int columns = qMax(1, m_columns);
    while (columns > 1 && room / columns < needed)
        --columns;
    setGridSize(QSize(qMax(qMax(60, needed), room / columns), fontMetrics().height() + 8));
}
