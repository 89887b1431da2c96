/*
 * Decides who may restore a backup: permitted() looks at the signed-in operator's code and role,
 * and passwordMatches() checks the typed password against that operator's stored one. Each writes
 * its refusal to `message` only when one is given.
 */
#include "RestoreAuthorization.h"

#include "core/AppContext.h"
#include "core/Passwords.h"
#include "core/Permissions.h"

#include <QSqlQuery>

namespace RestoreAuthorization {

bool permitted(AppContext &context, QString *message)
{
    const Session &session = context.session();
    // An empty operator code is always refused; "000" passes whatever its role, and any other
    // operator needs an enabled role holding 503.
    if (!session.CurOperCode.isEmpty()
        && (session.CurOperCode.trimmed() == QStringLiteral("000")
            || (!session.roleDisabled && HasLimit(context.data(), session, QString::fromLatin1(PermissionCode)))))
        return true;
    if (message)
        *message = QStringLiteral("对不起，你没有恢复数据的权限！");
    return false;
}

bool passwordMatches(AppContext &context, const QString &typed, QString *message)
{
    // A row must be there: an operator removed meanwhile has no password that could match.
    QSqlQuery query(context.database().connection());
    // Only the first row by F_ID is compared; no row, a failed query or a wrong password all give
    // false.
    if (context.data().OpenQuery(query,
                                 QStringLiteral("SELECT F_PassWord FROM OperList WHERE F_Code = ? ORDER BY F_ID"),
                                 {context.session().CurOperCode})
        && query.next() && Passwords::VerifyPass(query.value(0).toString(), typed))
        return true;
    if (message)
        *message = QStringLiteral("对不起，密码错误，你没有恢复数据的权限！");
    return false;
}

} // namespace RestoreAuthorization
