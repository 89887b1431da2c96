/*
 * Turns the permission codes held by the signed-in operator's role into the set of main-window
 * actions and menus that are shown, and reads those codes from PartLimit. SetLimits walks the
 * action catalogue once. It keeps each action whose code is granted, or every action for the typed
 * code 000, together with that action's menu, and then adds three actions that follow others. The
 * codes come from one of two reads. grantedCodesOf reads them by operator code during sign-in.
 * grantedCodes prefers what the session already holds and otherwise reads them by the session's
 * role code.
 */
#include "CommandVisibility.h"

#include "ActionCatalogue.h"
#include "core/DataServices.h"
#include "core/Session.h"
#include "db/Database.h"

#include <QSqlQuery>

CommandVisibility SetLimits(const QString &typedCode, const QSet<QString> &grantedCodes)
{
    // Blanks around the typed code are ignored, so " 000" also counts as the super user.
    const bool superUser = typedCode.trimmed() == QStringLiteral("000");
    CommandVisibility visible;
    for (const ActionInfo &info : ActionCatalogue::all()) {
        if (!superUser && !grantedCodes.contains(info.code))
            continue;
        visible.actions.insert(info.objectName);
        if (!info.menu.isEmpty())
            visible.menus.insert(info.menu);
    }
    // These derived names are added after the loop and go into actions only, so they never add a
    // menu.
    if (visible.action(QStringLiteral("Action301")))
        visible.actions.insert(QStringLiteral("Action31"));
    if (visible.action(QStringLiteral("Action217")))
        visible.actions.insert(QStringLiteral("tbLDsj"));
    if (visible.action(QStringLiteral("Action214")))
        visible.actions.insert(QStringLiteral("tbXSgl"));
    return visible;
}

namespace {

std::optional<QSet<QString>> readCodes(DataServices &data, const QString &sql, const QVariantList &params)
{
    QSqlQuery query(data.database().connection());
    query.setForwardOnly(true);
    if (!data.OpenQuery(query, sql, params))
        return std::nullopt;
    QSet<QString> codes;
    while (query.next())
        codes.insert(query.value(0).toString());
    return codes;
}

} // namespace

ReadAhead::Statement grantedCodesRead(const QString &code)
{
    // The operator's role as the sign-in reads it: that of the operator's first row.
    return {QStringLiteral("SELECT F_LmtCode FROM PartLimit WHERE F_PartCode = (SELECT F_PartCode FROM OperList "
                           "WHERE F_Code = ? ORDER BY F_ID LIMIT 1) AND F_ID > 0"),
            {code}};
}

std::optional<QSet<QString>> grantedCodesOf(DataServices &data, const QString &code)
{
    const ReadAhead::Statement read = grantedCodesRead(code);
    return readCodes(data, read.sql, read.params);
}

std::optional<QSet<QString>> grantedCodes(DataServices &data, const Session &session)
{
    QSet<QString> codes;
    // A disabled role is checked before the cached codes and gives an empty set rather than
    // nothing, so the caller sees a successful read with no grants.
    if (session.roleDisabled)
        return codes;
    if (session.grantedCodes)
        return session.grantedCodes;
    QSqlQuery query(data.database().connection());
    query.setForwardOnly(true);
    if (!data.OpenQuery(query, QStringLiteral("SELECT F_LmtCode FROM PartLimit WHERE F_PartCode = ? AND F_ID > 0"),
                        {session.CurPartCode}))
        return std::nullopt;
    while (query.next())
        codes.insert(query.value(0).toString());
    return codes;
}
