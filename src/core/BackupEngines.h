#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class Database;
struct ConnectionSettings;

// How a copy is made, checked and put back on each engine; Backup and BackupRestore decide when.

namespace SqliteBackup {

// A consistent copy of the open database at `file` (SQLite's online backup reads one snapshot,
// whatever other connections write meanwhile), synced to the disk. That snapshot must pass
// quick_check (beside the copy, or on the copy when no moment without a writer came within a
// second), and the copy must open again as this program's database with all its pages.
// *sha256 gets its checksum, read back from the copy.
bool dump(Database &database, const QString &file, QByteArray *sha256, QString *error);
// PRAGMA integrity_check of an opened database; its findings in *error.
bool integrityOk(Database &database, QString *error);
// PRAGMA quick_check: the same but for the indexes' agreement with their tables; linear in the size.
bool quickCheckOk(Database &database, QString *error);
// Replaces every page of the open database with those of `source` (another open database) through
// SQLite's online backup: one write transaction, so other connections see either the old or the
// new data. Waits for other writers as a write does; *busy when it gave up for that reason.
bool replaceContents(Database &database, Database &source, QString *error, bool *busy);

} // namespace SqliteBackup

namespace PostgresBackup {

bool toolsInstalled();
// pg_dump of the database in its custom format into `file`, then read back with pg_restore --list.
bool dump(const ConnectionSettings &settings, const QString &file, QString *error);
// The tables an archive holds (lower case); nothing when pg_restore cannot read it.
std::optional<QStringList> tables(const QString &file, QString *error);
// The highest step in the archive's SchemaInfo; nothing when it has none or it cannot be read.
std::optional<int> schemaVersion(const QString &file, QString *error);
// Replaces the database's tables with the archive's in one transaction.
bool restore(const ConnectionSettings &settings, const QString &file, QString *error);

} // namespace PostgresBackup
