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
        if (!m_clock.isValid())
            m_clock.start();
        const auto looked = m_lookedAt.constFind(watched);
        if (looked != m_lookedAt.cend() && m_clock.elapsed() - *looked < RecheckMs)
            return QObject::eventFilter(watched, event);
        if (looked == m_lookedAt.cend())
            connect(watched, &QObject::destroyed, this, [this](QObject *gone) { m_lookedAt.remove(gone); });
        m_lookedAt.insert(watched, m_clock.elapsed());
        // After the activation: the message box it may show must not open inside it.
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            m_context.dataStillCurrent();
        });
    }
    return QObject::eventFilter(watched, event);
}
