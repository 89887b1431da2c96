#pragma once

#include <QString>
#include <QVariantMap>

// A field of a row held as a map. Names are matched without regard to case: PostgreSQL reports
// them in lower case, the program's code spells them as the schema does.
inline QVariant recordValue(const QVariantMap &row, const QString &field)
{
    // Most callers spell the field as the statement does.
    if (const auto exact = row.constFind(field); exact != row.cend())
        return exact.value();
    if (const auto lower = row.constFind(field.toLower()); lower != row.cend())
        return lower.value();
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}
