#include "PickLists.h"

#include "DataServices.h"
#include "Session.h"
#include "db/Database.h"
#include "db/SqlExec.h"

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
        if (!text.trimmed().isEmpty())
            names.append(text);
    }
    return names;
}

std::optional<QStringList> codeListNames(DataServices &data, const QString &type)
{
    const QString sql
        = QStringLiteral("SELECT F_name FROM t_code WHERE F_name <> '' AND %1 GROUP BY F_name ORDER BY min(F_ID)")
              .arg(data.database().dialect().equalsIgnoreCase(QStringLiteral("F_type")));
    return readColumn(data, sql, {type});
}

std::optional<QHash<QString, QStringList>> codeListNames(DataServices &data, const QStringList &types)
{
    QVariantList params;
    for (const QString &type : types)
        params.append(type);
    const QString sql = QStringLiteral("SELECT lower(F_type), F_name FROM t_code WHERE F_name <> '' "
                                       "AND lower(F_type) IN (%1) GROUP BY lower(F_type), F_name ORDER BY min(F_ID)")
                            .arg(QStringList(types.size(), QStringLiteral("lower(?)")).join(QStringLiteral(", ")));
    QSqlQuery query(data.database().connection());
    query.setForwardOnly(true);
    if (!data.OpenQuery(query, sql, params, DataServices::readFailedMessage()))
        return std::nullopt;
    QHash<QString, QStringList> lists;
    for (const QString &type : types)
        lists.insert(type.toLower(), {});
    while (query.next()) {
        const QString text = query.value(1).toString();
        if (!text.trimmed().isEmpty())
            lists[query.value(0).toString()].append(text);
    }
    return lists;
}

std::optional<SalesmanChoices> salesmanChoices(DataServices &data, const Session &session)
{
    switch (session.scope()) {
    case SalesmanScope::Own:
        return SalesmanChoices {{session.CurOperName}, true, false};
    case SalesmanScope::Listed: {
        if (session.CurEmpNames.isEmpty())
            return SalesmanChoices {{}, false, true};
        QVariantList params;
        for (const QString &name : session.CurEmpNames)
            params.append(name);
        const auto names = readColumn(data,
                                      QStringLiteral("SELECT F_name FROM t_employee WHERE F_name <> '' AND F_name IN "
                                                     "(%1) GROUP BY F_name ORDER BY F_name")
                                          .arg(placeholders(params.size())),
                                      params);
        if (!names)
            return std::nullopt;
        return SalesmanChoices {*names, false, true};
    }
    case SalesmanScope::All:
        break;
    }
    const auto names = readColumn(
        data, QStringLiteral("SELECT F_name FROM t_employee WHERE F_name <> '' GROUP BY F_name ORDER BY F_name"));
    if (!names)
        return std::nullopt;
    return SalesmanChoices {*names, false, false};
}

} // namespace PickLists
