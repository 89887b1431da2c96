/*
 * Wraps the base delegate's editors: each new editor gets its column's text limit, and its plain
 * Enter commits and closes it on the spot rather than through the view.
 */
#include "GridCellDelegate.h"

#include "TextLimit.h"

#include <QKeyEvent>
#include <QLineEdit>

QWidget *GridCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    limitCellText(editor, index);
    return editor;
}

bool GridCellDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    // Only Enter with no modifier, or with just the keypad flag that keypad Enter carries, is
    // handled here; Shift or Ctrl with Enter goes on to the base filter.
    if (editor && event->type() == QEvent::KeyPress && !(keyEvent->modifiers() & ~Qt::KeypadModifier)) {
        const int key = keyEvent->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A text its box does not take stays open for the user to mend.
            if (auto *line = qobject_cast<QLineEdit *>(editor); line && !line->hasAcceptableInput())
                return true;
            // The data is committed before the close, so the model holds the value by the time the
            // editor goes away.
            emit commitData(editor);
            emit closeEditor(editor, SubmitModelCache);
            return true;
        }
    }
    // Every other event, such as Tab, Escape or losing focus, gets the base delegate's handling.
    return QStyledItemDelegate::eventFilter(object, event);
}
