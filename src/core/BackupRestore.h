#pragma once

#include <QDateTime>
#include <QString>

class Database;

namespace Backup {

// Puts a backup back in place of the data of the open database. The chosen file is checked on a
// private copy first: it must be a database of this program (its SchemaInfo), pass
// integrity_check, hold every table and not come from a newer program; an older one is brought up
// to date on that copy. Only then is the current data copied to "恢复前自动备份…" in
// `safetyFolder`, and replaced in one transaction (SQLite's online backup into the open
// connection, pg_restore in a single transaction), so other copies of the program see the old data
// or the new, never a mix. Anything refused or failed leaves the current data as it was.
struct RestoreResult
{
    enum class Kind { Restored, Refused, Busy, Failed };
    Kind kind = Kind::Failed;
    QString message; // for the user, in every case
    QString safetyCopy; // the copy taken before the data was replaced

    bool ok() const { return kind == Kind::Restored; }
};

RestoreResult restore(Database &database, const QString &file, const QString &safetyFolder, const QDateTime &now);

} // namespace Backup
