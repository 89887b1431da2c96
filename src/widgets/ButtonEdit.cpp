/*
 * Places a flat, unfocusable 20-pixel "..." tool button over the right end of a line edit and
 * relays its clicks as buttonClicked.
 */
#include "ButtonEdit.h"

#include <QStyle>
#include <QToolButton>

ButtonEdit::ButtonEdit(QWidget *parent)
    : QLineEdit(parent)
{
    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("..."));
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    connect(m_button, &QToolButton::clicked, this, &ButtonEdit::buttonClicked);
    // The 20-pixel right text margin keeps typed text from running under the button.
    setTextMargins(0, 0, 20, 0);
}

void ButtonEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int side = height() - 2 * frame;
    // The button stays inside the frame. For example, with a height of 24 and a frame of 1 it is
    // 22 pixels high and sits at x = width − 21.
    m_button->setGeometry(width() - frame - 20, frame, 20, side);
}
