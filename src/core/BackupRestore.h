#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class Database;

namespace Backup {

// Puts a backup back in place of the data of the open database. The chosen file is checked on a
// private copy first: it must be a database of this program (its SchemaInfo), pass
// integrity_check, hold every table and not come from a newer program; an older one is brought up
// to date on that copy. While another copy of the program (or any other session) has the database
// open, the restore is refused (InUse). Otherwise the current data is copied to "恢复前自动备份…"
// in `safetyFolder` and replaced, with the restore's stamp, in one step that no writer can come
// between (the SQLite file held by this connection alone; on PostgreSQL one transaction that locks
// every table first and commits last). Anything refused or failed leaves the current data as it
// was. The caller takes the new stamp as its own (AppContext::rememberRestoreStamp).
struct RestoreResult
{
    enum class Kind { Restored, Refused, InUse, Failed };
    Kind kind = Kind::Failed;
    QString message; // for the user, in every case
    QString safetyCopy; // the copy taken before the data was replaced

    bool ok() const { return kind == Kind::Restored; }
};

RestoreResult restore(Database &database, const QString &file, const QString &safetyFolder, const QDateTime &now);

// What restore() says of a file it refuses without opening it (missing, a folder or device, not
// matching its checksum); nothing for a file that may be tried. For a question asked before the
// restore, which should not warn of lost data for a file that cannot be used anyway.
std::optional<RestoreResult> refusedFile(const QString &file);

} // namespace Backup
