#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

// What a user does with the mouse and keyboard, for the controls the tests drive.

// Opens the box's list with a click on its arrow, waits until the list is up and clicks the item.
// Returns false when the list did not open or the item is not in it.
inline bool chooseWithMouse(QComboBox *box, const QString &text)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.subControls = QStyle::SC_All;
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, arrow.isValid() ? arrow.center() : box->rect().center());
    QAbstractItemView *view = box->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 2000))
        return false;
    // The list ignores a release that follows its opening too closely, as it would a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const int row = box->findText(text, Qt::MatchExactly);
    if (row < 0)
        return false;
    const QRect item = view->visualRect(box->model()->index(row, box->modelColumn()));
    QTest::mouseMove(view->viewport(), item.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    return QTest::qWaitFor([view] { return !view->isVisible(); }, 2000);
}

// Gives the box the focus, opens its list with Alt+Down, presses Down until the row with `text` is
// lit (Home first, as a user starting at the top) and takes it with Enter.
inline bool chooseWithKeys(QComboBox *box, const QString &text)
{
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView *view = box->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 2000))
        return false;
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i <= box->count() && view->currentIndex().data().toString() != text; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    if (view->currentIndex().data().toString() != text)
        return false;
    QTest::keyClick(view, Qt::Key_Return);
    return QTest::qWaitFor([view] { return !view->isVisible(); }, 2000);
}

// Types `text` into the widget: plain keys for ASCII, Chinese as the input method commits it.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            QInputMethodEvent event;
            event.setCommitString(QString(c));
            QApplication::sendEvent(widget, &event);
        }
    }
}

// Types into whichever control has the focus, key by key, as the keyboard does: a grid cell's
// editor opens on the first key and takes the rest.
inline void typeIntoFocus(const QString &text)
{
    for (const QChar c : text) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return;
        typeText(focus, QString(c));
    }
}

// Presses a key on whichever control has the focus.
inline void pressOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    if (QWidget *focus = QApplication::focusWidget())
        QTest::keyClick(focus, key, modifiers);
}

// Puts `text` on the clipboard and pastes it with Ctrl+V into the focused line edit.
inline void pasteInto(QLineEdit *edit, const QString &text)
{
    QApplication::clipboard()->setText(text);
    edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}
