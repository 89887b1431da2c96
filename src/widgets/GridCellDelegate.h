#pragma once

#include <QStyledItemDelegate>

// The base of the grid's delegates. A text cell's editor stops at its column's size and says so
// beside the cell. Enter in an open editor commits and closes it at once, as Tab does: the view's
// own Enter handling queues the commit for later, by when the grid has moved on and closed the
// editor, and the view would be handed an editor it no longer has.
class GridCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};
