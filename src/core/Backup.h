#pragma once

#include "core/ConfigKeys.h"
#include "core/Prompter.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class DataServices;
class Database;
class IniConfig;
class ProgramHome;

// Copies of the database actually opened (the file [config] ds names, or the PostgreSQL database).
// Every copy proves itself before it gets its name: a SQLite copy is made with the online backup
// into a temporary file, which must open and pass integrity_check; a PostgreSQL copy is a pg_dump archive
// that pg_restore must be able to read. Its SHA-256 is written beside it (<file>.sha256).
namespace Backup {

enum class Outcome { Written, AlreadyDone, Cancelled, NotConfigured, NotAvailable, Failed };

// How many daily copies are kept: [config] bakkeep, 30 when absent.
inline constexpr ConfigKeys::Key RetentionKey {u"config", u"bakkeep"};
inline constexpr int DefaultRetention = 30;
int retention(IniConfig &config);

// folder/dp<yyyyMMdd>.back, whatever separators the folder ends with.
QString backupFileName(const QString &folder, const QDate &day);
// folder/恢复前自动备份<yyyyMMdd-HHmmss>.back: the copy taken before a restore replaces the data.
QString safetyFileName(const QString &folder, const QDateTime &when);
// folder/清理前自动备份<yyyyMMdd-HHmmss>.back: the copy taken before data is cleared.
QString clearingSafetyFileName(const QString &folder, const QDateTime &when);
// The backup folder of SysInfo.F_BakPath, or the home's "backup" folder when none is set.
QString folderOf(DataServices &data, const ProgramHome &home);

// A consistent, verified copy of the open database at `target`, which is replaced only once the
// new copy has proved itself. A failure leaves no file under that name (an older one stays).
bool writeCopy(Database &database, const QString &target, QString *error);
// The same for a copy that `dump` writes into the file it is given, with its SHA-256.
using Dump = std::function<bool(const QString &file, QByteArray *sha256, QString *error)>;
bool writeCopyWith(const Dump &dump, const QString &target, QString *error);

// <file>.sha256, in the form sha256sum reads.
QString checksumFileOf(const QString &file);
// Whether the file still has the SHA-256 written beside it; nothing when there is no checksum file.
std::optional<bool> checksumMatches(const QString &file);

struct Entry
{
    QString file;
    QDateTime written;
    qint64 size = 0;
    bool verified = false; // it still has the checksum written when it was made
};
// The *.back files of the folder, newest first.
QList<Entry> list(const QString &folder);
// The newest verified copy in the folder; nothing when there is none.
std::optional<Entry> lastVerified(const QString &folder);
// Removes daily copies (dp*.back) beyond the newest `keep`, never the newest verified one.
// Returns the files removed.
QStringList applyRetention(const QString &folder, int keep);

// The backup at exit: once a day into SysInfo.F_BakPath, asking to create a missing folder.
Outcome DailyBackup(DataServices &data, Prompter &prompter, const Clock &clock, int keep = DefaultRetention);

// Rebuilds the open SQLite file to reclaim space, only while no other copy of the program has it
// open (Busy, nothing changed). NotAvailable on PostgreSQL. Shows nothing: the caller reports.
enum class Compaction { Done, Busy, NotAvailable, Failed };
Compaction CompactDatabase(Database &database, QString *error = nullptr);
// What the user is told of a compaction's result, and the kind of box it goes in.
QString compactionMessage(Compaction result);
MessageKind compactionMessageKind(Compaction result);

// Compaction on PostgreSQL is the server's business.
QString notAvailableMessage();
// pg_dump/pg_restore are missing: names the package to install.
QString toolsMissingMessage();
// Whether backups of this database can be made here (the PostgreSQL client tools are installed).
bool available(const Database &database);

// Whether the backup is offered when the program closes: [config] ibak 1 always, 2 on Mondays,
// 3 on the first of a month, anything else never.
bool offeredAtExit(int mode, const QDate &today);

} // namespace Backup
