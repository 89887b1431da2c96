#pragma once

#include "db/SqlExec.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class DataServices;
class Transaction;
struct Session;

// The values the pick lists of the windows offer.
namespace PickLists {

// The first column of every row whose trimmed text is not empty, in row order; nothing when the
// read failed (already reported).
std::optional<QStringList> readColumn(DataServices &data, const QString &sql, const QVariantList &params = {});

// The names of the code list `type` (t_code.F_type, letter case ignored), each once, in the order
// they were entered.
std::optional<QStringList> codeListNames(DataServices &data, const QString &type);
// The same for several code lists in one read, as a window opening with them needs; each list under
// its type in lower case.
std::optional<QHash<QString, QStringList>> codeListNames(DataServices &data, const QStringList &types);

// Every writer of t_code calls this in its transaction: copies of the program that keep the code
// lists read them again at their next use.
bool codeListsChanged(Transaction &transaction, QString *error = nullptr);

// The salesmen an operator may choose: every employee, only the operator (fixed: the box cannot be
// changed) or the role's listed salesmen.
struct SalesmanChoices
{
    QStringList names;
    bool fixed = false;
    bool listed = false; // only these names may be entered
};
std::optional<SalesmanChoices> salesmanChoices(DataServices &data, const Session &session);
// Its read, for a window that reads ahead; nothing when it reads nothing.
std::optional<ReadAhead::Statement> salesmanRead(const Session &session);

} // namespace PickLists
