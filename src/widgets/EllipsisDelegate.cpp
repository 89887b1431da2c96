/*
 * Draws and drives table cells with a "..." push button at their right edge. While the button is
 * shown, painting fills the whole cell's background, draws the text in the cell minus the button,
 * then draws the button; the size hint grows by the button's width; an editor is kept left of the
 * button; and left clicks on the button are swallowed, with buttonClicked emitted on the press.
 * While it is hidden, every override behaves as the base delegate.
 */
#include "EllipsisDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int ButtonWidth = 18;

QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// The cell without the button: text is elided before it and an editor stops short of it.
QRect textRect(const QRect &cellRect)
{
    QRect rect = cellRect;
    rect.setRight(EllipsisDelegate::buttonRect(cellRect).left() - 1);
    return rect;
}

} // namespace

QRect EllipsisDelegate::buttonRect(const QRect &cellRect)
{
    // The button never exceeds the cell: a cell from x 100 to 199 gets a button from 182 to 199,
    // leaving text up to 181; a 10-pixel cell is covered by a 10-pixel button. Height loses one
    // pixel at top and bottom, never going below zero.
    const int width = qMin(ButtonWidth, cellRect.width());
    return QRect(cellRect.right() - width + 1, cellRect.top() + 1, width, qMax(0, cellRect.height() - 2));
}

void EllipsisDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_buttonShown) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyle *style = styleOf(option);
    // The selection or row colour runs under the button too.
    QStyleOptionViewItem background = option;
    // Fills the option from the index so the panel takes the row's selection and colour state.
    initStyleOption(&background, index);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);

    QStyleOptionViewItem text = option;
    text.rect = textRect(option.rect);
    QStyledItemDelegate::paint(painter, text, index);

    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.text = QStringLiteral("...");
    // The button looks disabled whenever the cell is drawn disabled.
    button.state = QStyle::State_Raised | (option.state & QStyle::State_Enabled);
    button.palette = option.palette;
    button.fontMetrics = option.fontMetrics;
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
}

QSize EllipsisDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index) + QSize(m_buttonShown ? ButtonWidth : 0, 0);
}

void EllipsisDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    QStyleOptionViewItem narrowed = option;
    if (m_buttonShown)
        narrowed.rect = textRect(option.rect);
    QStyledItemDelegate::updateEditorGeometry(editor, narrowed, index);
}

bool EllipsisDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (!m_buttonShown)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Other mouse buttons, and clicks outside the button, fall through to the base handling.
        if (mouse->button() != Qt::LeftButton || !buttonRect(option.rect).contains(mouse->position().toPoint()))
            break;
        // Only an enabled cell reports a click.
        if (event->type() == QEvent::MouseButtonPress && (index.flags() & Qt::ItemIsEnabled))
            emit buttonClicked(index);
        // The release and a double click on the button must not open the cell's editor.
        return true;
    }
    default:
        break;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
