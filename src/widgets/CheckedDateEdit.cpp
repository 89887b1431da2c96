/*
 * Pairs a tick box with a calendar date edit. The date edit is enabled only while the box is
 * ticked, and value() reports a null date whenever the box is unticked.
 */
#include "CheckedDateEdit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

CheckedDateEdit::CheckedDateEdit(QWidget *parent)
    : QWidget(parent)
{
    m_check = new QCheckBox(this);
    m_date = new QDateEdit(this);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setEnabled(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_check);
    layout->addWidget(m_date, 1);
    setFocusProxy(m_check);
    connect(m_check, &QCheckBox::toggled, m_date, &QWidget::setEnabled);
    // Starts unticked and showing m_today, which already holds today here because member
    // initialisers run before the constructor body.
    setValue(QVariant());
}

bool CheckedDateEdit::isChecked() const
{
    return m_check->isChecked();
}

void CheckedDateEdit::setChecked(bool checked)
{
    m_check->setChecked(checked);
}

QDate CheckedDateEdit::date() const
{
    return m_date->date();
}

void CheckedDateEdit::setDate(const QDate &date)
{
    m_date->setDate(date);
}

QVariant CheckedDateEdit::value() const
{
    return isChecked() ? QVariant(date()) : QVariant(QDate());
}

void CheckedDateEdit::setValue(const QVariant &value)
{
    const QDate date = value.toDate();
    setChecked(date.isValid());
    // An invalid value shows m_today, so setToday must be called before setValue for the chosen
    // day to take effect.
    setDate(date.isValid() ? date : m_today);
}
