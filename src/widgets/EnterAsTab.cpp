#include "EnterAsTab.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolTip>
#include <QWidget>

namespace {

const char *const PressOnEnter = "varnelPressOnEnter";

// Text typed while a button or a tick box has the focus would go nowhere: the user is told there.
bool typedIntoNothing(QWidget *widget, QEvent *event)
{
    if (!qobject_cast<QAbstractButton *>(widget))
        return false;
    if (event->type() == QEvent::InputMethod)
        return !static_cast<QInputMethodEvent *>(event)->commitString().isEmpty();
    const auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    return !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !text.isEmpty()
        && text.at(0).isPrint() && !text.at(0).isSpace();
}

} // namespace

EnterAsTab::EnterAsTab(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    qApp->installEventFilter(this);
}

void EnterAsTab::pressOnEnter(QAbstractButton *button)
{
    button->setProperty(PressOnEnter, true);
}

bool EnterAsTab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::InputMethod)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_window || !m_window->isActiveWindow())
        return false;
    if (typedIntoNothing(widget, event)) {
        QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height())),
                           tr("此处不能输入文字，请按Tab键移到要输入的地方！"), widget);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (qobject_cast<QTextEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget))
        return false;
    // An editable grid has its own Enter: commit the cell and move on inside the grid.
    for (QWidget *w = widget; w && w != m_window; w = w->parentWidget())
        if (qobject_cast<QAbstractItemView *>(w))
            return false;
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->property(PressOnEnter).toBool()) {
        button->click();
        return true;
    }
    // A Tab sent to the control moves the focus as the keyboard would. A date or number box takes
    // Tab for its next part (year, month, day): Enter leaves it at once, so the Tab goes to its
    // holder, which moves the focus on from the box.
    QWidget *receiver = widget;
    if (qobject_cast<QAbstractSpinBox *>(widget) && widget->parentWidget())
        receiver = widget->parentWidget();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(receiver, &tab);
    return true;
}
