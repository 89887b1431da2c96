#pragma once

#include <QObject>

class AppContext;

// Looks whether another copy of the program restored a backup each time one of this copy's
// windows becomes active (a window brought back, an editor opened), so the user hears
// "数据已被恢复，请重新启动程序" before working on rows that are gone. Installed on the application.
class RestoreNotice : public QObject
{
    Q_OBJECT
public:
    RestoreNotice(AppContext &context, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppContext &m_context;
    bool m_pending = false;
};
