#pragma once

#include <QDate>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QDateEdit;

// A date picker with a tick box in front: unticked it holds no date. The box shows today while
// unticked, so ticking it starts from a sensible date.
class CheckedDateEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue USER true)
public:
    explicit CheckedDateEdit(QWidget *parent = nullptr);

    bool isChecked() const;
    void setChecked(bool checked);
    QDate date() const;
    void setDate(const QDate &date);

    // The date when ticked, a null date otherwise; a null or invalid value unticks and shows today.
    QVariant value() const;
    void setValue(const QVariant &value);
    void setToday(const QDate &today) { m_today = today; }

    QCheckBox *checkBox() const { return m_check; }
    QDateEdit *dateEdit() const { return m_date; }

private:
    QCheckBox *m_check;
    QDateEdit *m_date;
    QDate m_today = QDate::currentDate();
};
