#include "ClosingKeyGuard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

ClosingKeyGuard::ClosingKeyGuard(QKeyCombination key, QWidget *under)
    : QObject(QCoreApplication::instance())
    , m_key(key)
    , m_under(under)
{
    m_since.start();
}

void ClosingKeyGuard::afterClosingBy(QKeyCombination key, QWidget *under)
{
    if (!under)
        return;
    auto *guard = new ClosingKeyGuard(key, under->window());
    QCoreApplication::instance()->installEventFilter(guard);
    // A held key repeats for as long as it is held; past that nothing is left to swallow.
    QTimer::singleShot(10 * QuietMs, guard, &QObject::deleteLater);
}

bool ClosingKeyGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->keyCombination() != m_key || !m_under)
        return false;
    // Keys go to the focus widget, or to the window itself when nothing in it has the focus.
    auto *widget = qobject_cast<QWidget *>(watched);
    const bool under = widget ? widget->window() == m_under : watched == m_under->windowHandle();
    if (!under)
        return false;
    if (key->isAutoRepeat() || m_since.elapsed() < QuietMs) {
        // Accepting the override keeps the shortcut map from acting on it; the press is then dropped.
        event->accept();
        return true;
    }
    deleteLater();
    return false;
}
