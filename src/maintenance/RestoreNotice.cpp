#include "RestoreNotice.h"

#include "core/AppContext.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

RestoreNotice::RestoreNotice(AppContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

bool RestoreNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->isWindow() && !m_pending
        && m_context.database().writesRefused().isEmpty()) {
        // After the activation: the message box it may show must not open inside it.
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            m_context.dataStillCurrent();
        });
    }
    return QObject::eventFilter(watched, event);
}
