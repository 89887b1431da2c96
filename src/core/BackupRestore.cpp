/*
 * Restores the open database from a chosen backup file, after refusing files that are missing, not
 * regular, at odds with their recorded checksum, damaged, not this program's, from a newer schema
 * or incomplete. For SQLite the file is checked and migrated on a private copy, then, while this
 * connection holds the database file alone, a safety copy is written with dumpHeld and every page
 * is replaced with replaceHeld. For PostgreSQL the archive is checked through pg_restore, and
 * PostgresBackup::replace is handed a callback that writes the safety copy from a snapshot before
 * the data is swapped. Both paths end in finish, which migrates the restored data and reports the
 * safety copy.
 */
#include "BackupRestore.h"

#include "Backup.h"
#include "BackupEngines.h"
#include "PostgresRestore.h"
#include "RestoreStamp.h"
#include "ServerRoles.h"
#include "core/DataServices.h"
#include "core/FileChecksum.h"
#include "db/Database.h"
#include "db/Migrations.h"
#include "db/Schema.h"
#include "db/SchemaCheck.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace Backup {

namespace {

using Kind = RestoreResult::Kind;

// Appended to refusals, to the in-use answer and to Failed results, telling the operator the
// current data was left as it was.
const QString Unchanged = QStringLiteral("\n当前数据没有任何改动。");

RestoreResult refused(const QString &message)
{
    return {Kind::Refused, message + Unchanged, {}};
}

// Only the first finding is logged, plus a count when there are more: for why "a\nb\nc" the log
// line reads "a (3 findings)", and a single finding gets no count. The operator sees only the file
// name.
RestoreResult notABackup(const QString &file, const QString &why)
{
    // integrity_check lists every damaged page: the first finding tells enough for the log.
    const QStringList findings = why.split(u'\n', Qt::SkipEmptyParts);
    qWarning().noquote() << "restore refused" << file << findings.value(0)
                         << (findings.size() > 1 ? QStringLiteral("(%1 findings)").arg(findings.size()) : QString());
    return refused(QStringLiteral("%1 不是有效的数据库备份文件，或者文件已损坏，不能用它恢复。")
                       .arg(QDir::toNativeSeparators(file)));
}

RestoreResult foreign(const QString &file)
{
    return refused(QStringLiteral("%1 不是本程序的数据库备份，不能用它恢复。").arg(QDir::toNativeSeparators(file)));
}

RestoreResult newer(const QString &file, int version)
{
    return refused(QStringLiteral("备份文件 %1 来自较新版本的程序（数据库版本 %2，本程序的版本为 %3），"
                                  "请先升级本程序再恢复。")
                       .arg(QDir::toNativeSeparators(file))
                       .arg(version)
                       .arg(Migrations::latestVersion()));
}

RestoreResult incomplete(const QString &file, const QStringList &missing)
{
    return refused(QStringLiteral("备份文件 %1 不完整，缺少：%2")
                       .arg(QDir::toNativeSeparators(file), missing.join(QStringLiteral("、"))));
}

// The safety copy's path goes in the third field, so the caller can point to it.
RestoreResult restored(const QString &safetyCopy)
{
    return {Kind::Restored,
            QStringLiteral("数据恢复成功！恢复前的数据已自动备份到 %1。").arg(QDir::toNativeSeparators(safetyCopy)),
            safetyCopy};
}

RestoreResult inUse()
{
    return {Kind::InUse, QStringLiteral("数据库正在被使用！请确定已关闭其它使用该数据库程序！") + Unchanged, {}};
}

// After the data came back with its stamp: the schema steps the backup lacked were run on the copy
// already; this switches a SQLite file back to WAL and checks what is now there.
RestoreResult finish(Database &database, const QString &safetyCopy)
{
    const Migrations::Outcome outcome = Migrations::migrate(database);
    // A failed migration after the data is already in does not undo the restore; it is only
    // logged, and the result still reports success.
    if (!outcome.ok())
        qWarning().noquote() << "after restore:" << outcome.text();
    return restored(safetyCopy);
}

RestoreResult restoreSqlite(Database &database, const QString &file, const QString &safetyFolder, const QDateTime &now)
{
    // Checked and brought up to date on a private copy: the chosen file is never written to, and
    // what is checked is exactly what goes in.
    QTemporaryDir work;
    const QString copyFile = work.filePath(QStringLiteral("restore.db"));
    // The temporary folder, together with the copy in it, is removed when this function returns.
    if (!work.isValid() || !QFile::copy(file, copyFile))
        return refused(QStringLiteral("无法读取备份文件 %1。").arg(QDir::toNativeSeparators(file)));
    // Copying the -wal file alongside lets the copy see commits still held in the backup's
    // write-ahead log.
    if (QFileInfo::exists(file + QStringLiteral("-wal")))
        QFile::copy(file + QStringLiteral("-wal"), copyFile + QStringLiteral("-wal"));
    // The copy is made owner-writable so the checks, migrations and stamp can write it, whatever
    // permissions the chosen file had.
    QFile(copyFile).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    Database copy;
    QString why;
    if (!copy.open(ConnectionSettings::sqlite(copyFile)))
        return notABackup(file, copy.lastError());
    if (!SqliteBackup::integrityOk(copy, &why))
        return notABackup(file, why);
    const auto contents = SchemaCheck::contents(copy, &why);
    if (!contents)
        return notABackup(file, why);
    if (*contents != SchemaCheck::Contents::Program)
        return foreign(file);
    // A negative version means SchemaInfo could not be read; a version above the latest is refused
    // here, before migrate changes the copy.
    const int version = Migrations::currentVersion(copy);
    if (version < 0)
        return notABackup(file, QStringLiteral("SchemaInfo cannot be read"));
    if (version > Migrations::latestVersion())
        return newer(file, version);
    const Migrations::Outcome outcome = Migrations::migrate(copy);
    // An Incomplete outcome lists what the backup lacks in its details, which are shown to the
    // operator.
    if (outcome.kind == Migrations::Outcome::Kind::Incomplete)
        return incomplete(file, outcome.details);
    if (!outcome.ok())
        return notABackup(file, outcome.text());
    // The stamp goes in with the data, so no copy of the program ever sees the one without the other.
    if (!RestoreStamp::write(copy, file, now, &why))
        return notABackup(file, why);

    if (!QDir().mkpath(safetyFolder))
        return refused(QStringLiteral("恢复前自动备份失败，没有恢复数据：无法创建目录 %1").arg(safetyFolder));
    // The safety copy and the replacement are one step: from the moment this copy holds the file
    // alone until it lets go, no other copy of the program reads or writes it.
    bool busy = false;
    // busy separates another program holding the database, answered as in use, from any other
    // failure to take the file.
    if (!database.holdFileAlone(&why, &busy)) {
        qWarning().noquote() << "restore not begun:" << why;
        return busy ? inUse() : RestoreResult {Kind::Failed, QStringLiteral("恢复失败：%1").arg(why) + Unchanged, {}};
    }
    const QString safetyCopy = safetyFileName(safetyFolder, now);
    QString error;
    // The safety copy comes from dumpHeld because this connection now holds the file alone; the
    // pages are replaced only once that copy is saved.
    const bool saved = writeCopyWith(
        [&database](const QString &target, QByteArray *sha256, QString *failure) {
            return SqliteBackup::dumpHeld(database, target, sha256, failure);
        },
        safetyCopy, &error);
    const bool replaced = saved && SqliteBackup::replaceHeld(database, copy, &why);
    QString releaseError;
    // The file is released before any return, failed or not, so a failed save or replace never
    // leaves it held; a failed release is only logged.
    if (!database.releaseFile(&releaseError))
        qWarning().noquote() << "after restore, WAL not resumed:" << releaseError;
    // A failed save means nothing was replaced, so it is a plain refusal; a failed replace still
    // reports the safety copy, which by then exists.
    if (!saved)
        return refused(QStringLiteral("恢复前自动备份失败，没有恢复数据：%1").arg(error));
    if (!replaced) {
        qWarning().noquote() << "restore failed:" << why;
        return {Kind::Failed, QStringLiteral("恢复失败：%1").arg(why) + Unchanged, safetyCopy};
    }
    // The connection to the private copy, which replaceHeld read from, is closed before the
    // restored database is migrated.
    copy.close();
    return finish(database, safetyCopy);
}

RestoreResult restorePostgres(Database &database, const QString &file, const QString &safetyFolder,
                              const QDateTime &now)
{
    if (!PostgresBackup::toolsInstalled())
        return refused(toolsMissingMessage());
    // The server would refuse the operator's tools as well; this says why in words he knows.
    if (!ServerRoles::holdsWholeDatabase(database))
        return refused(ServerRoles::wholeDatabaseMessage());
    // Read before the replacement, since the restored tables come back without the operators'
    // grants; the rules are reinstalled if either side had them.
    const bool secured = ServerRoles::isInstalled(database);
    QString why;
    const auto tables = PostgresBackup::tables(file, &why);
    if (!tables)
        return notABackup(file, why);
    if (!tables->contains(QStringLiteral("schemainfo")))
        return foreign(file);
    const auto version = PostgresBackup::schemaVersion(file, &why);
    if (!version)
        return notABackup(file, why);
    if (*version > Migrations::latestVersion())
        return newer(file, *version);
    // Only an archive at the latest version is checked table by table against the schema; older
    // archives are left to the migrations run in finish.
    if (*version == Migrations::latestVersion()) {
        QStringList missing;
        for (const TableDef &table : Schema::tables())
            if (!tables->contains(table.name.toLower()))
                missing.append(table.name);
        if (!missing.isEmpty())
            return incomplete(file, missing);
    }

    if (!QDir().mkpath(safetyFolder))
        return refused(QStringLiteral("恢复前自动备份失败，没有恢复数据：无法创建目录 %1").arg(safetyFolder));
    database.closeBackground();
    QSqlQuery own(database.connection());
    if (!own.exec(QStringLiteral("SELECT pg_backend_pid()")) || !own.next())
        return {Kind::Failed, QStringLiteral("恢复失败：%1").arg(own.lastError().text()) + Unchanged, {}};
    PostgresBackup::Replacement replacement;
    replacement.archive = file;
    // This connection's own server session is passed to replace as ownSession.
    replacement.ownSession = own.value(0).toLongLong();
    own.finish();
    replacement.stamp = RestoreStamp::fresh();
    replacement.restoredAt = RestoreStamp::timeText(now);
    const QString safetyCopy = safetyFileName(safetyFolder, now);
    QString saveError;
    // replace calls this with a snapshot name and the safety copy is dumped from that snapshot.
    // saveError lives outside the lambda so that, after a Failed outcome, a non-empty saveError
    // shows the safety copy failed and nothing was restored. A checksum that cannot be read is
    // handed on as empty bytes.
    replacement.saveCurrent = [&database, &safetyCopy, &saveError](const QString &snapshot, QString *error) {
        const bool saved = writeCopyWith(
            [&database, &snapshot](const QString &target, QByteArray *sha256, QString *failure) {
                if (!PostgresBackup::dump(database.settings(), target, failure, snapshot))
                    return false;
                *sha256 = FileChecksum::sha256Hex(target).value_or(QByteArray());
                return true;
            },
            safetyCopy, &saveError);
        *error = saveError;
        return saved;
    };
    // Done finishes the restore and reinstalls server rules, InUse answers as in use, and Failed
    // falls through to the shared failure report below.
    switch (PostgresBackup::replace(database.settings(), replacement, &why)) {
    case PostgresBackup::Replaced::Done: {
        RestoreResult result = finish(database, safetyCopy);
        // The tables came back without the operators' grants (and, from an older archive, without
        // their policies): the server's rules are put on them again, whichever side had them.
        if (secured || ServerRoles::isInstalled(database)) {
            ServerRoles::InstallReport report;
            if (!ServerRoles::install(database, std::nullopt, &report, &why)) {
                qWarning().noquote() << "server rules after restore:" << why;
                result.message
                    += QStringLiteral("\n但服务器端的操作员权限没能重新建立（%1），操作员暂时不能使用数据库："
                                      "请数据库所有者运行 varnel-crm --init。")
                           .arg(why);
            }
        }
        return result;
    }
    case PostgresBackup::Replaced::InUse:
        qWarning().noquote() << "restore refused:" << why;
        return inUse();
    case PostgresBackup::Replaced::Failed:
        break;
    }
    qWarning().noquote() << "restore failed:" << why;
    if (!saveError.isEmpty())
        return refused(QStringLiteral("恢复前自动备份失败，没有恢复数据：%1").arg(saveError));
    // The failure names the safety copy only if its file was actually written.
    return {Kind::Failed, QStringLiteral("恢复失败：%1").arg(why) + Unchanged,
            QFileInfo::exists(safetyCopy) ? safetyCopy : QString()};
}

} // namespace

// No value means the file passed these checks; only an explicit false from checksumMatches
// refuses, so any other answer from it lets the file through.
std::optional<RestoreResult> refusedFile(const QString &file)
{
    const QFileInfo chosen(file);
    if (!chosen.exists())
        return refused(QStringLiteral("备份文件 %1 不存在！").arg(QDir::toNativeSeparators(file)));
    if (chosen.isDir())
        return refused(QStringLiteral("%1 是一个文件夹，请选择其中的备份文件。").arg(QDir::toNativeSeparators(file)));
    // A pipe or a device would be read without end, or not the same twice.
    if (!chosen.isFile())
        return refused(QStringLiteral("%1 不是普通文件，不能用它恢复。").arg(QDir::toNativeSeparators(file)));
    if (checksumMatches(file) == false)
        return refused(QStringLiteral("备份文件 %1 已损坏：它与备份时记下的校验值（.sha256）不符，不能用它恢复。")
                           .arg(QDir::toNativeSeparators(file)));
    return std::nullopt;
}

RestoreResult restore(Database &database, const QString &file, const QString &safetyFolder, const QDateTime &now)
{
    // A non-empty writesRefused is itself the reason shown to the operator.
    if (!database.writesRefused().isEmpty())
        return refused(database.writesRefused());
    if (const std::optional<RestoreResult> refusal = refusedFile(file))
        return *refusal;
    // The restore's own writes carry the new stamp; the caller takes it as its own afterwards.
    const Database::WriteCheck check = database.writeCheck();
    // The write check is cleared for the whole restore and put back by the scope guard on every
    // return path, including refusals.
    database.setWriteCheck({});
    const auto resume = qScopeGuard([&database, &check] { database.setWriteCheck(check); });
    return database.engine() == Engine::Sqlite ? restoreSqlite(database, file, safetyFolder, now)
                                               : restorePostgres(database, file, safetyFolder, now);
}

} // namespace Backup
