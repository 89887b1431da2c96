#pragma once

#include <QList>
#include <QString>

// The pick lists kept in t_code, one per F_type, in the order the code-list window shows them.
struct CodeListType
{
    QString type; // as the window writes it (lower case)
    QString caption; // the tab's caption, blanks included
};

namespace CodeLists {
const QList<CodeListType> &all();
// The caption of a type (letter case ignored); empty when unknown.
QString captionOf(const QString &type);
} // namespace CodeLists
