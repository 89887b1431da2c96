#pragma once

#include "GridCellDelegate.h"

// The cells of one column of a table with a "..." button at their right, for a picker (the goods
// picker on a sales line's goods name). Install it with
// QAbstractItemView::setItemDelegateForColumn(); a click on the button emits buttonClicked() and
// does not open the cell's editor. While the grid is only browsed the button is hidden and the
// cells show their whole text.
class EllipsisDelegate : public GridCellDelegate
{
    Q_OBJECT
public:
    using GridCellDelegate::GridCellDelegate;

    // Where the button sits in a cell.
    static QRect buttonRect(const QRect &cellRect);

    void setButtonShown(bool shown) { m_buttonShown = shown; }
    bool buttonShown() const { return m_buttonShown; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void buttonClicked(const QModelIndex &index);

private:
    bool m_buttonShown = true;
};
