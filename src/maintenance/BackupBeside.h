#pragma once

#include <QString>

class Database;
class QWidget;

// A verified copy of the database made on a thread of its own while `window` waits in front of a
// progress dialog: at a gigabyte the copy, its check and its sync take seconds, and the window
// must go on painting meanwhile. The dialog shows how much of the file is copied, then that the
// copy is checked; it has no 取消: a copy stopped half way is only thrown away. The same result
// and error text as Backup::writeCopy.
namespace BackupBeside {

bool writeCopy(Database &database, const QString &target, QWidget *window, QString *error);

} // namespace BackupBeside
