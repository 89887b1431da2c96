#include "ReminderQuery.h"

#include "core/Session.h"
#include "db/SqlDialect.h"

#include <algorithm>

namespace ReminderQuery {

SqlCondition statement(const SqlDialect &dialect, const Session &session, const QDate &today, int daysAhead)
{
    SqlCondition inner {
        QStringLiteral("SELECT t.F_ID AS F_ID, c.F_ID AS F_cltRowID, c.F_cltID AS F_cltID, c.F_code AS F_code, "
                       "c.F_name AS F_name, c.F_type AS F_type, c.F_HangYe AS F_HangYe, c.F_good AS F_good, "
                       "c.F_xuqiu AS F_xuqiu, c.F_empName AS F_empName, t.F_AwokeDate AS F_awokeDate, "
                       "t.F_AwokeTime AS F_awokeTime, t.F_Caption AS F_caption, t.F_Mem1 AS F_mem1, "
                       "t.F_editDate AS F_editDate, t.F_OperName AS F_operName, %1 AS f_num "
                       "FROM t_TXrec AS t LEFT JOIN t_client AS c ON t.F_cltID = c.F_cltID "
                       "WHERE t.F_AwokeDate >= ? AND t.F_AwokeDate <= ? ")
            .arg(dialect.daysBetween(dialect.engine() == Engine::Sqlite ? QStringLiteral("?")
                                                                        : QStringLiteral("CAST(? AS date)"),
                                     QStringLiteral("t.F_AwokeDate"))),
        {today, today, today.addDays(std::max(0, daysAhead))}};
    const SqlCondition restriction = salesmanRestriction(session, QStringLiteral("c.F_empName"));
    inner.sql += restriction.sql;
    inner.params += restriction.params;
    // The list sorts by the client; the outer query lets it page by the reminder's own row.
    return {QStringLiteral("SELECT * FROM (%1) AS awoke WHERE (1=1) ").arg(inner.sql), inner.params};
}

} // namespace ReminderQuery
