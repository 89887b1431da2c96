#pragma once

#include "core/SalesmanRestriction.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct Session;
class SqlDialect;

// The reminders due from today up to some days ahead, and those overdue (due before today and not
// done), with their clients, for the clients the operator may see. Today is the program's own
// (local) day, bound as a value: the database's idea of today may be another day (SQLite's is UTC).
namespace ReminderQuery {

// Columns: the client's F_code, F_name, F_type, F_HangYe, F_good, F_xuqiu, F_empName and its row as
// F_cltRowID; the reminder's F_awokeDate, F_awokeTime, F_caption, F_mem1, F_editDate, F_operName and
// its row as F_ID; f_num, the days from today to the reminder date (negative when overdue); and
// f_overdue, 1 for an overdue reminder, else 0, so that they can be listed first. A reminder marked
// done is not listed.
SqlCondition statement(const SqlDialect &dialect, const Session &session, const QDate &today, int daysAhead);

// 已完成: the reminders (t_TXrec.F_ID) are done. One statement.
SqlCondition markDone(const QList<qint64> &ids);
// 推迟: the reminders fall due again on `date` (at `time` when given), not done. One statement.
SqlCondition postpone(const QList<qint64> &ids, const QDate &date, const std::optional<QString> &time = {});

// The Monday after `today` (a week on when today is a Monday).
QDate nextMonday(const QDate &today);

} // namespace ReminderQuery
