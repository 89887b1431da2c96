#pragma once

#include <QLineEdit>

class QToolButton;

// A text box with a small "..." button inside its right edge, for a value chosen from a list (a
// client, a goods item, a file). The button takes no focus; the box can still be typed into.
class ButtonEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ButtonEdit(QWidget *parent = nullptr);

    QToolButton *button() const { return m_button; }

signals:
    void buttonClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *m_button;
};
