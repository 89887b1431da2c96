#pragma once

#include <QDate>
#include <QVariant>

// Date columns store "no date" as 1900-08-14; any date before 1901-08-14 counts as none.
inline QDate noDate()
{
    return QDate(1900, 8, 14);
}

inline bool isNoDate(const QVariant &value)
{
    const QDate date = value.toDate();
    return !date.isValid() || date < QDate(1901, 8, 14);
}
