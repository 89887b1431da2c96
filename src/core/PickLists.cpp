/*
 * Reads the short lists that pick fields offer: code lists from DataServices keyed by lower-case
 * type, salesman names according to the session's scope, and any one-column query.
 * codeListsChanged increments a stamp in SysInfo within the caller's write transaction.
 */
#include "PickLists.h"

#include "DataServices.h"
#include "Session.h"
#include "db/Database.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QSqlQuery>

namespace PickLists {

std::optional<QStringList> readColumn(DataServices &data, const QString &sql, const QVariantList &params)
{
    QSqlQuery query(data.database().connection());
    query.setForwardOnly(true);
    if (!data.OpenQuery(query, sql, params, DataServices::readFailedMessage()))
        return std::nullopt;
    QStringList names;
    while (query.next()) {
        const QString text = query.value(0).toString();
        // Blank values are dropped; the others are kept exactly as read, untrimmed.
        if (!text.trimmed().isEmpty())
            names.append(text);
    }
    return names;
}

std::optional<QStringList> codeListNames(DataServices &data, const QString &type)
{
    const auto lists = data.codeLists();
    if (!lists)
        return std::nullopt;
    // Types are looked up in lower case. An unknown type gives an empty list; only a failed read
    // gives nullopt.
    return lists->value(type.toLower());
}

std::optional<QHash<QString, QStringList>> codeListNames(DataServices &data, const QStringList &types)
{
    const auto all = data.codeLists();
    if (!all)
        return std::nullopt;
    QHash<QString, QStringList> lists;
    for (const QString &type : types)
        lists.insert(type.toLower(), all->value(type.toLower()));
    return lists;
}

bool codeListsChanged(Transaction &transaction, QString *error)
{
    QSqlQuery query(transaction.database().connection());
    // coalesce treats a NULL stamp as 0, so the first change sets it to 1.
    return execBound(query, QStringLiteral("UPDATE SysInfo SET F_codeStamp = coalesce(F_codeStamp, 0) + 1"), {}, error);
}

std::optional<ReadAhead::Statement> salesmanRead(const Session &session)
{
    switch (session.scope()) {
    case SalesmanScope::Own:
        return std::nullopt;
    case SalesmanScope::Listed: {
        // A listed scope with no names reads nothing rather than running an IN list with no
        // values.
        if (session.CurEmpNames.isEmpty())
            return std::nullopt;
        QVariantList params;
        for (const QString &name : session.CurEmpNames)
            params.append(name);
        // One placeholder per name. GROUP BY removes duplicate names, and blank names are
        // excluded.
        return ReadAhead::Statement {QStringLiteral("SELECT F_name FROM t_employee WHERE F_name <> '' AND F_name IN "
                                                    "(%1) GROUP BY F_name ORDER BY F_name")
                                         .arg(placeholders(params.size())),
                                     params};
    }
    case SalesmanScope::All:
        break;
    }
    return ReadAhead::Statement {
        QStringLiteral("SELECT F_name FROM t_employee WHERE F_name <> '' GROUP BY F_name ORDER BY F_name"), {}};
}

std::optional<SalesmanChoices> salesmanChoices(DataServices &data, const Session &session)
{
    const std::optional<ReadAhead::Statement> read = salesmanRead(session);
    // The Own scope offers only the operator's own name, with the first flag set, and reads
    // nothing.
    if (session.scope() == SalesmanScope::Own)
        return SalesmanChoices {{session.CurOperName}, true, false};
    const bool listed = session.scope() == SalesmanScope::Listed;
    // A listed scope with no names gives an empty list without a read; only a failed read returns
    // nullopt.
    if (!read)
        return SalesmanChoices {{}, false, listed};
    const auto names = readColumn(data, read->sql, read->params);
    if (!names)
        return std::nullopt;
    return SalesmanChoices {*names, false, listed};
}

} // namespace PickLists
