#pragma once

#include "core/SalesmanRestriction.h"

#include <QDate>

struct Session;
class SqlDialect;

// The reminders due from today up to some days ahead, with their clients, for the clients the
// operator may see; sorted by client. Today is the program's own (local) day, bound as a value:
// the database's idea of today may be another day (SQLite's is UTC).
namespace ReminderQuery {

// Columns: the client's F_code, F_name, F_type, F_HangYe, F_good, F_xuqiu, F_empName and its row as
// F_cltRowID; the reminder's F_awokeDate, F_awokeTime, F_caption, F_mem1, F_editDate, F_operName and
// its row as F_ID; f_num, the days from today to the reminder date.
SqlCondition statement(const SqlDialect &dialect, const Session &session, const QDate &today, int daysAhead);

} // namespace ReminderQuery
