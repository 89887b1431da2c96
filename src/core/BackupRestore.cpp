#include "BackupRestore.h"

#include "Backup.h"
#include "BackupEngines.h"
#include "RestoreStamp.h"
#include "core/DataServices.h"
#include "db/Database.h"
#include "db/Migrations.h"
#include "db/Schema.h"
#include "db/SchemaCheck.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace Backup {

namespace {

using Kind = RestoreResult::Kind;

const QString Unchanged = QStringLiteral("\n当前数据没有任何改动。");

RestoreResult refused(const QString &message)
{
    return {Kind::Refused, message + Unchanged, {}};
}

RestoreResult notABackup(const QString &file, const QString &why)
{
    qWarning().noquote() << "restore refused" << file << why;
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

// The copy of the current data before it is replaced; empty text when it was made.
QString takeSafetyCopy(Database &database, const QString &folder, const QDateTime &now, QString *copy)
{
    QString error;
    if (!QDir().mkpath(folder))
        error = QStringLiteral("无法创建目录 %1").arg(folder);
    else if (*copy = safetyFileName(folder, now); !writeCopy(database, *copy, &error))
        copy->clear();
    return error;
}

RestoreResult restored(const QString &safetyCopy)
{
    return {Kind::Restored,
            QStringLiteral("数据恢复成功！恢复前的数据已自动备份到 %1。").arg(QDir::toNativeSeparators(safetyCopy)),
            safetyCopy};
}

// After the data came back: the schema steps the backup lacked were run on the copy already;
// this switches a SQLite file back to WAL and checks what is now there. The restore's stamp tells
// other copies of the program that what they show is gone.
RestoreResult finish(Database &database, const QString &file, const QDateTime &now, const QString &safetyCopy)
{
    const Migrations::Outcome outcome = Migrations::migrate(database);
    if (!outcome.ok())
        qWarning().noquote() << "after restore:" << outcome.text();
    QString error;
    if (!RestoreStamp::write(database, file, now, &error))
        qWarning().noquote() << "restore stamp not written:" << error;
    return restored(safetyCopy);
}

RestoreResult restoreSqlite(Database &database, const QString &file, const QString &safetyFolder, const QDateTime &now)
{
    // Checked and brought up to date on a private copy: the chosen file is never written to, and
    // what is checked is exactly what goes in.
    QTemporaryDir work;
    const QString copyFile = work.filePath(QStringLiteral("restore.db"));
    if (!work.isValid() || !QFile::copy(file, copyFile))
        return refused(QStringLiteral("无法读取备份文件 %1。").arg(QDir::toNativeSeparators(file)));
    if (QFileInfo::exists(file + QStringLiteral("-wal")))
        QFile::copy(file + QStringLiteral("-wal"), copyFile + QStringLiteral("-wal"));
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
    const int version = Migrations::currentVersion(copy);
    if (version < 0)
        return notABackup(file, QStringLiteral("SchemaInfo cannot be read"));
    if (version > Migrations::latestVersion())
        return newer(file, version);
    const Migrations::Outcome outcome = Migrations::migrate(copy);
    if (outcome.kind == Migrations::Outcome::Kind::Incomplete)
        return incomplete(file, outcome.details);
    if (!outcome.ok())
        return notABackup(file, outcome.text());

    QString safetyCopy;
    if (const QString error = takeSafetyCopy(database, safetyFolder, now, &safetyCopy); !error.isEmpty())
        return refused(QStringLiteral("恢复前自动备份失败，没有恢复数据：%1").arg(error));
    bool busy = false;
    if (!SqliteBackup::replaceContents(database, copy, &why, &busy)) {
        qWarning().noquote() << "restore failed:" << why;
        return busy ? RestoreResult {Kind::Busy, DataServices::busyMessage() + Unchanged, safetyCopy}
                    : RestoreResult {Kind::Failed, QStringLiteral("恢复失败：%1").arg(why) + Unchanged, safetyCopy};
    }
    copy.close();
    return finish(database, file, now, safetyCopy);
}

RestoreResult restorePostgres(Database &database, const QString &file, const QString &safetyFolder,
                              const QDateTime &now)
{
    if (!PostgresBackup::toolsInstalled())
        return refused(toolsMissingMessage());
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
    if (*version == Migrations::latestVersion()) {
        QStringList missing;
        for (const TableDef &table : Schema::tables())
            if (!tables->contains(table.name.toLower()))
                missing.append(table.name);
        if (!missing.isEmpty())
            return incomplete(file, missing);
    }

    QString safetyCopy;
    if (const QString error = takeSafetyCopy(database, safetyFolder, now, &safetyCopy); !error.isEmpty())
        return refused(QStringLiteral("恢复前自动备份失败，没有恢复数据：%1").arg(error));
    database.closeBackground();
    if (!PostgresBackup::restore(database.settings(), file, &why)) {
        qWarning().noquote() << "restore failed:" << why;
        return {Kind::Failed, QStringLiteral("恢复失败：%1").arg(why) + Unchanged, safetyCopy};
    }
    return finish(database, file, now, safetyCopy);
}

} // namespace

RestoreResult restore(Database &database, const QString &file, const QString &safetyFolder, const QDateTime &now)
{
    if (!database.writesRefused().isEmpty())
        return refused(database.writesRefused());
    if (!QFileInfo(file).isFile())
        return refused(QStringLiteral("备份文件 %1 不存在！").arg(QDir::toNativeSeparators(file)));
    if (checksumMatches(file) == false)
        return refused(QStringLiteral("备份文件 %1 已损坏：它与备份时记下的校验值（.sha256）不符，不能用它恢复。")
                           .arg(QDir::toNativeSeparators(file)));
    return database.engine() == Engine::Sqlite ? restoreSqlite(database, file, safetyFolder, now)
                                               : restorePostgres(database, file, safetyFolder, now);
}

} // namespace Backup
