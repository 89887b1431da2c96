/*
 * Builds the SQL for the reminder list and its two updates as text with positional parameters;
 * running it is left to the caller. statement joins each reminder to its client and adds the
 * salesman restriction. markDone and postpone each write to the given ids in one statement.
 * nextMonday works out the date that 下周一 postpones to.
 */
#include "ReminderQuery.h"

#include "RecordManagerQuery.h"
#include "core/Session.h"
#include "db/SqlDialect.h"
#include "db/SqlExec.h"

#include <algorithm>

namespace {

QVariantList idValues(const QList<qint64> &ids)
{
    QVariantList values;
    for (const qint64 id : ids)
        values.append(id);
    return values;
}

} // namespace

namespace ReminderQuery {

SqlCondition statement(const SqlDialect &dialect, const Session &session, const QDate &today, int daysAhead)
{
    // SQLite binds the day as a plain value; other engines get it cast to date before daysBetween
    // compares it with F_AwokeDate.
    const QString boundDay
        = dialect.engine() == Engine::Sqlite ? QStringLiteral("?") : QStringLiteral("CAST(? AS date)");
    // From the first real date (the undated ones are no reminders) up to the last day asked for;
    // before today only what is not done yet. Done ones are never listed.
    SqlCondition inner {
        QStringLiteral("SELECT t.F_ID AS F_ID, c.F_ID AS F_cltRowID, c.F_cltID AS F_cltID, c.F_code AS F_code, "
                       "c.F_name AS F_name, c.F_type AS F_type, c.F_HangYe AS F_HangYe, c.F_good AS F_good, "
                       "c.F_xuqiu AS F_xuqiu, c.F_empName AS F_empName, t.F_AwokeDate AS F_awokeDate, "
                       "t.F_AwokeTime AS F_awokeTime, t.F_Caption AS F_caption, t.F_Mem1 AS F_mem1, "
                       "t.F_editDate AS F_editDate, t.F_OperName AS F_operName, %1 AS f_num, "
                       "CASE WHEN t.F_AwokeDate < ? THEN 1 ELSE 0 END AS f_overdue "
                       "FROM t_TXrec AS t LEFT JOIN t_client AS c ON t.F_cltID = c.F_cltID "
                       "WHERE t.F_Done = ? AND t.F_AwokeDate >= ? AND t.F_AwokeDate <= ? ")
            .arg(dialect.daysBetween(boundDay, QStringLiteral("t.F_AwokeDate"))),
        {today, today, false, RecordManagerQuery::firstRealDate(), today.addDays(std::max(0, daysAhead))}};
    // The restriction is added after the last placeholder, so its parameters go at the end.
    const SqlCondition restriction = salesmanRestriction(session, QStringLiteral("c.F_empName"));
    inner.sql += restriction.sql;
    inner.params += restriction.params;
    // The list sorts by the client; the outer query lets it page by the reminder's own row.
    return {QStringLiteral("SELECT * FROM (%1) AS awoke WHERE (1=1) ").arg(inner.sql), inner.params};
}

SqlCondition markDone(const QList<qint64> &ids)
{
    // true is bound first because the SET placeholder comes before the id placeholders.
    return {QStringLiteral("UPDATE t_TXrec SET F_Done = ? WHERE F_ID IN (%1)").arg(placeholders(ids.size())),
            QVariantList {true} + idValues(ids)};
}

SqlCondition postpone(const QList<qint64> &ids, const QDate &date, const std::optional<QString> &time)
{
    SqlCondition update {QStringLiteral("UPDATE t_TXrec SET F_AwokeDate = ?, F_Done = ? "), {date, false}};
    if (time) {
        update.sql += QStringLiteral(", F_AwokeTime = ? ");
        update.params.append(*time);
    }
    update.sql += QStringLiteral("WHERE F_ID IN (%1)").arg(placeholders(ids.size()));
    update.params += idValues(ids);
    return update;
}

QDate nextMonday(const QDate &today)
{
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so Sunday adds 1, Thursday adds 4 and Monday
    // adds 7.
    return today.addDays(8 - today.dayOfWeek());
}

} // namespace ReminderQuery
