#include "RestoreNotice.h"

#include "core/AppContext.h"
#include "core/RestoreStamp.h"
#include "db/BackgroundReader.h"
#include "db/Database.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

RestoreNotice::RestoreNotice(AppContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

RestoreNotice::~RestoreNotice()
{
    if (m_asked)
        m_context.database().background().cancel(this);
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
            look();
        });
    }
    return QObject::eventFilter(watched, event);
}

void RestoreNotice::look()
{
    Database &database = m_context.database();
    if (database.engine() != Engine::Postgres) {
        m_context.dataStillCurrent();
        return;
    }
    // A distant server is asked beside the window, which paints meanwhile; writes wait for no
    // answer here, as each checks the stamp in its own transaction.
    m_asked = true;
    database.background().run(this, RestoreStamp::currentRead(), {}, [this](const BackgroundReader::Result &result) {
        m_asked = false;
        if (result.ok)
            m_context.stampStillCurrent(result.row.isEmpty() ? QString() : result.row.value(0).toString());
    });
}
