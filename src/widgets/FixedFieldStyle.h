#pragma once

#include <QString>

// Boxes the user cannot change (a document's number, its client's name, a salesman fixed by the
// operator's scope) are aqua. Their text stays dark while the box is disabled too, as in a
// window's browse mode, so that it can be read against the aqua.
inline QString fixedFieldStyle(const QString &widgetClass)
{
    return QStringLiteral("%1 { background-color: aqua; color: black; } %1:disabled { color: black; }")
        .arg(widgetClass);
}
