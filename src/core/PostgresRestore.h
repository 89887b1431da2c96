#pragma once

#include <QString>

#include <functional>

struct ConnectionSettings;

namespace PostgresBackup {

// What one restore of a PostgreSQL archive needs to know besides the archive.
struct Replacement
{
    QString archive; // pg_dump's custom format, already checked
    qint64 ownSession = 0; // the program's own connection, which does not count as another user
    QString stamp; // written into t_restorelog in the same transaction
    QString restoredAt;
    // Copies the data as it stands once every table is locked against writers: pg_dump of the
    // exported snapshot (given) into the safety copy. Its failure stops the restore.
    std::function<bool(const QString &snapshot, QString *error)> saveCurrent;
};

enum class Replaced { Done, InUse, Failed };

// Replaces the database's tables with the archive's in one transaction of its own session, which
// first locks every table against writers and is refused while other sessions use the database.
// The current data is saved, the archive put in and the restore's stamp written before the one
// COMMIT: whatever dies midway (this program, psql, the link), the transaction ends with its
// session and the data stays as it was.
Replaced replace(const ConnectionSettings &settings, const Replacement &replacement, QString *error);

} // namespace PostgresBackup
