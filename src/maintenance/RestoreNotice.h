#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

class AppContext;

// Looks whether another copy of the program restored a backup each time one of this copy's
// windows becomes active (a window brought back, an editor opened), so the user hears
// "数据已被恢复，请重新启动程序" before working on rows that are gone. Installed on the application.
// A window that comes back (the main window after each dialog) is looked at once per interval:
// each look is a wait for a distant server, and every write checks the stamp in any case.
class RestoreNotice : public QObject
{
    Q_OBJECT
public:
    RestoreNotice(AppContext &context, QObject *parent);
    ~RestoreNotice() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    static constexpr qint64 RecheckMs = 10000;

private:
    void look();

    AppContext &m_context;
    bool m_asked = false; // a look is on the background reader, its answer not yet come
    bool m_pending = false;
    QElapsedTimer m_clock;
    QHash<const QObject *, qint64> m_lookedAt; // per window: m_clock's time of its last look
};
