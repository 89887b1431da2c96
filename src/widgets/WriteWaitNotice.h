#pragma once

#include <QObject>
#include <QPointer>

class Database;
class QLabel;

// While a save waits for another copy of the program to finish its own, the user sees a busy
// cursor and a word saying what the program waits for, instead of a window that seems frozen.
// The wait runs on the window's thread, so the notice is painted at once rather than through the
// event loop.
class WriteWaitNotice : public QObject
{
    Q_OBJECT
public:
    explicit WriteWaitNotice(QObject *parent = nullptr);
    ~WriteWaitNotice() override;

    // Tells the user about every wait of `database`'s writes from now on.
    void watch(Database &database);

    static QString text(); // "正在等待其他用户完成保存…"
    bool isShown() const { return m_shown; }

signals:
    void shown();
    void hidden();

private:
    void setWaiting(bool waiting);

    QPointer<QLabel> m_label;
    bool m_shown = false;
};
