#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class Database;
class QProcess;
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
// A copy of the open database, which this connection holds alone (Database::holdFileAlone), at
// `file`: synced, opened again whole and through quick_check. *sha256 gets its checksum.
bool dumpHeld(Database &database, const QString &file, QByteArray *sha256, QString *error);
// Replaces every page of the open database, held alone, with those of `source` (another open
// database) in one transaction; the file takes the source's page size.
bool replaceHeld(Database &database, Database &source, QString *error);

} // namespace SqliteBackup

namespace PostgresBackup {

bool toolsInstalled();
// pg_dump of the database in its custom format into `file`, then read back with pg_restore --list;
// of an exported `snapshot` when one is given.
bool dump(const ConnectionSettings &settings, const QString &file, QString *error, const QString &snapshot = {});
// The tables an archive holds (lower case); nothing when pg_restore cannot read it.
std::optional<QStringList> tables(const QString &file, QString *error);
// The highest step in the archive's SchemaInfo; nothing when it has none or it cannot be read.
std::optional<int> schemaVersion(const QString &file, QString *error);
// The arguments that connect a client tool to the database (host, port, user, database, never a
// password prompt).
QStringList connectionArguments(const ConnectionSettings &settings);
// Runs a client tool to its end; its output in *output, its complaint in *error. With `login`,
// the tool connects with its password (see givePassword).
bool runTool(const QString &tool, const QStringList &arguments, QByteArray *output, QString *error,
             const ConnectionSettings *login = nullptr);

// An operator who signs in as himself has a password the tools must be given: it goes into a
// password file only this user can read, named in the tool's environment, and removed with the
// object; never on a command line, where every user of the machine could read it.
class ToolPassword
{
public:
    explicit ToolPassword(const ConnectionSettings &settings);
    ~ToolPassword();
    ToolPassword(const ToolPassword &) = delete;
    ToolPassword &operator=(const ToolPassword &) = delete;

    // Adds the password file to the tool's environment (nothing without a password).
    void applyTo(QProcess &process) const;

private:
    QString m_folder;
};

} // namespace PostgresBackup
