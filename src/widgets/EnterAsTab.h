#pragma once

#include <QObject>

class QAbstractButton;

// Makes Enter move the focus on, as Tab does, in every control of a window except multi-line
// editors and grids, which have an Enter of their own; text typed on a button or a tick box, where it
// would go nowhere, is answered with a tip there. Install it on the window; it watches the
// window's children.
class EnterAsTab : public QObject
{
    Q_OBJECT
public:
    explicit EnterAsTab(QWidget *window);

    // A button the focus stops on to be pressed, such as the "..." that opens a picker beside a
    // field: Enter presses it rather than moving on.
    static void pressOnEnter(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};
