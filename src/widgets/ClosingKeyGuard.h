#pragma once

#include <QElapsedTimer>
#include <QKeyCombination>
#include <QObject>
#include <QPointer>

class QWidget;

// A key that closed a window belongs to that window. Once it has closed, the same key pressed again
// at once (a second Ctrl+S typed while the save ran, or the key held down) would reach the window
// underneath, where it may mean something else entirely (Ctrl+S is 删除 in the main window). The
// guard swallows those presses for a moment and then removes itself.
class ClosingKeyGuard : public QObject
{
    Q_OBJECT
public:
    // How long after the close a press of the same key still counts as meant for the closed window.
    static constexpr int QuietMs = 600;

    // Guards the window `under` (the one the closed window was shown over) against `key`.
    static void afterClosingBy(QKeyCombination key, QWidget *under);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ClosingKeyGuard(QKeyCombination key, QWidget *under);

    QKeyCombination m_key;
    QPointer<QWidget> m_under;
    QElapsedTimer m_since;
};
