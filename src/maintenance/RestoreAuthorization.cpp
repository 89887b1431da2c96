#include "RestoreAuthorization.h"

#include "core/AppContext.h"
#include "core/Passwords.h"
#include "core/Permissions.h"

namespace RestoreAuthorization {

bool permitted(AppContext &context, QString *message)
{
    const Session &session = context.session();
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
    const auto stored
        = context.data().GetFieldValue(QStringLiteral("SELECT F_PassWord FROM OperList WHERE F_Code = ? ORDER BY F_ID"),
                                       {context.session().CurOperCode});
    if (stored && Passwords::VerifyPass(*stored, typed))
        return true;
    if (message)
        *message = QStringLiteral("对不起，密码错误，你没有恢复数据的权限！");
    return false;
}

} // namespace RestoreAuthorization
