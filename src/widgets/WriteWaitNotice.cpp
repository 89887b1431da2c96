/*
 * Shows a wait cursor and a borderless note while the database's wait observer reports waiting,
 * and removes both when it stops. watch installs the observer that calls setWaiting. m_shown makes
 * sure each override cursor is pushed once and popped once, by the destructor too.
 */
#include "WriteWaitNotice.h"

#include "db/Database.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

WriteWaitNotice::WriteWaitNotice(QObject *parent)
    : QObject(parent)
{
}

WriteWaitNotice::~WriteWaitNotice()
{
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
    delete m_label;
}

QString WriteWaitNotice::text()
{
    return QStringLiteral("正在等待其他用户完成保存…");
}

void WriteWaitNotice::watch(Database &database)
{
    database.setWaitObserver([this](bool waiting) { setWaiting(waiting); });
}

void WriteWaitNotice::setWaiting(bool waiting)
{
    // Repeated reports of the same state do nothing, so setOverrideCursor and
    // restoreOverrideCursor stay paired.
    if (waiting == m_shown)
        return;
    m_shown = waiting;
    if (!waiting) {
        if (m_label)
            m_label->hide();
        QGuiApplication::restoreOverrideCursor();
        emit hidden();
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (!m_label) {
        // Created on the first wait without a parent, which is why the destructor deletes it.
        m_label = new QLabel(text());
        m_label->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        m_label->setAttribute(Qt::WA_ShowWithoutActivating);
        m_label->setMargin(12);
        m_label->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; color: black; border: 1px solid gray; }"));
    }
    // Over the window the user saved from, in its middle.
    QWidget *over = QApplication::activeWindow();
    m_label->adjustSize();
    // With no active window the note is centred on the primary screen, or on an 800 by 600 area
    // when there is no screen.
    const QRect area = over ? over->frameGeometry()
                            : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                : QRect(0, 0, 800, 600));
    m_label->move(area.center() - m_label->rect().center());
    m_label->show();
    m_label->repaint();
    emit shown();
}
