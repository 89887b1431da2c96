/*
 * Loads two tables in two queries: the last successful sign-in per operator name from LogRec, and
 * the failure count per code from t_loginguard. of() then combines them for one operator.
 */
#include "SignInHistory.h"

#include "core/AppContext.h"

#include <QSqlQuery>

namespace SignInHistory {

SignInSummary Tables::of(const QString &code, const QString &name) const
{
    // Missing entries give an empty time and 0 failures; the code is trimmed to match the guard's
    // keys.
    return {lastSignInByName.value(name), failuresByCode.value(code.trimmed())};
}

std::optional<Tables> read(AppContext &context)
{
    Tables tables;
    QSqlQuery query(context.database().connection());
    query.setForwardOnly(true);
    // The date and time columns hold fixed-width text, so the largest joined text is the latest.
    if (!context.data().OpenQuery(query,
                                  QStringLiteral("SELECT F_EmpName, max(F_OperDate || ' ' || F_OperTime) FROM LogRec "
                                                 "WHERE F_OperType = ? GROUP BY F_EmpName"),
                                  {QStringLiteral("登录成功！")}))
        return std::nullopt;
    while (query.next())
        tables.lastSignInByName.insert(query.value(0).toString(), query.value(1).toString());
    // Finished before reuse, so the second query starts on a released result.
    query.finish();
    if (!context.data().OpenQuery(query, QStringLiteral("SELECT F_OperCode, F_Failures FROM t_loginguard")))
        return std::nullopt;
    while (query.next())
        tables.failuresByCode.insert(query.value(0).toString(), query.value(1).toInt());
    return tables;
}

} // namespace SignInHistory
