/*
 * Writes, lists, verifies and prunes database backups. writeCopyWith() has a dump write
 * "<target>.part", writes the checksum file beside it, renames both into place and gives the
 * checksum file the copy's modification time. list() and applyRetention() judge each copy through
 * verified(), which trusts that stamp and otherwise recomputes the SHA-256, once per size and time
 * in a run. DailyBackup() ties these together for the backup at exit, and CompactDatabase() with
 * its message helpers covers SQLite compaction.
 */
#include "Backup.h"

#include "BackupEngines.h"
#include "Clock.h"
#include "FileChecksum.h"
#include "IniConfig.h"
#include "Prompter.h"
#include "ServerRoles.h"
#include "core/DataServices.h"
#include "core/ProgramHome.h"
#include "db/Database.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

namespace Backup {

namespace {

// Daily and safety copies all end in this suffix, so list() shows every one of them, while
// applyRetention() matches only the dp-named daily copies.
const QString Suffix = QStringLiteral(".back");
// The copy's size, on a comment line of its checksum file (sha256sum -c passes over it).
constexpr char SizeMark[] = "# size ";

// The checksum of `file` beside it, naming the file as it will be called.
bool writeChecksum(const QString &file, const QByteArray &hash, const QString &finalName, QString *error)
{
    // The line names finalName, not the .part file, so the checksum still fits once the file is
    // renamed. The size is taken from the file as it is when this runs. An empty hash counts as a
    // failure.
    QSaveFile out(checksumFileOf(file));
    if (hash.isEmpty() || !out.open(QIODevice::WriteOnly)
        || out.write(QByteArray(hash + "  " + QFileInfo(finalName).fileName().toUtf8() + '\n' + SizeMark
                                + QByteArray::number(QFileInfo(file).size()) + '\n'))
            < 0
        || !out.commit()) {
        if (error)
            *error = QStringLiteral("无法写入校验文件 %1").arg(checksumFileOf(file));
        return false;
    }
    return true;
}

void removeWithChecksum(const QString &file)
{
    QFile::remove(file);
    QFile::remove(checksumFileOf(file));
}

// A copy proved when it was written carries the stamp: its checksum file has the copy's own
// modification time and names its size. Any later change to the copy moves one or the other, and
// the copy is read again.
void stampVerified(const QString &file)
{
    // setFileTime needs the file open. If opening fails, the stamp is simply absent and verified()
    // falls back to reading the copy.
    QFile sums(checksumFileOf(file));
    const QDateTime written = QFileInfo(file).lastModified();
    if (sums.open(QIODevice::ReadWrite))
        sums.setFileTime(written, QFileDevice::FileModificationTime);
}

// Looks for the size line only in the first four lines, reading at most 200 bytes of each.
// Differing times, or no size line, mean the stamp does not hold.
bool stampHolds(const QFileInfo &info, const QFileInfo &sums)
{
    if (sums.lastModified() != info.lastModified())
        return false;
    QFile text(sums.absoluteFilePath());
    if (!text.open(QIODevice::ReadOnly))
        return false;
    for (int line = 0; line < 4 && !text.atEnd(); ++line) {
        const QByteArray read = text.readLine(200).trimmed();
        if (read.startsWith(SizeMark))
            return read.mid(qstrlen(SizeMark)).toLongLong() == info.size();
    }
    return false;
}

// Whether the copy is the one its checksum was written for: by the stamp while it holds, else by
// reading it (once per size and time in a run).
bool verified(const QFileInfo &info)
{
    // Empty copies, and copies without a checksum file, are never verified.
    const QFileInfo sums(checksumFileOf(info.absoluteFilePath()));
    if (!sums.isFile() || info.size() == 0)
        return false;
    if (stampHolds(info, sums))
        return true;
    struct Known
    {
        qint64 size;
        QDateTime modified;
        QDateTime sumsModified;
        bool matches;
    };
    // The cache is shared across calls and threads, so a mutex guards it. An entry is keyed by
    // absolute path and counts only while the copy's size and both modification times are
    // unchanged. The hash is computed outside the lock.
    static QHash<QString, Known> known;
    static QMutex guard;
    const QString path = info.absoluteFilePath();
    {
        QMutexLocker lock(&guard);
        const auto it = known.constFind(path);
        if (it != known.cend() && it->size == info.size() && it->modified == info.lastModified()
            && it->sumsModified == sums.lastModified())
            return it->matches;
    }
    // A checksum file that cannot be read by now counts as no match.
    const bool matches = checksumMatches(path).value_or(false);
    QMutexLocker lock(&guard);
    known.insert(path, {info.size(), info.lastModified(), sums.lastModified(), matches});
    return matches;
}

} // namespace

QString notAvailableMessage()
{
    return QStringLiteral("当前连接的是 PostgreSQL 网络数据库，不能在本机压缩数据库文件，"
                          "请使用数据库服务器的维护工具（如 VACUUM）。");
}

QString toolsMissingMessage()
{
    return QStringLiteral("没有找到 PostgreSQL 的备份工具 pg_dump 和 pg_restore，不能备份或恢复网络数据库。\n"
                          "请安装 postgresql-client 软件包后再试。");
}

bool available(const Database &database)
{
    return database.engine() == Engine::Sqlite || PostgresBackup::toolsInstalled();
}

int retention(IniConfig &config)
{
    // Zero or negative values fall back to the default of 30.
    const int keep = config.intValue(RetentionKey.sectionName(), RetentionKey.keyName(), DefaultRetention);
    return keep > 0 ? keep : DefaultRetention;
}

bool offeredAtExit(int mode, const QDate &today)
{
    switch (mode) {
    case 1:
        return true;
    case 2:
        return today.dayOfWeek() == Qt::Monday;
    case 3:
        return today.day() == 1;
    default:
        return false;
    }
}

QString backupFileName(const QString &folder, const QDate &day)
{
    // The folder is trimmed and given forward slashes first, then "dp", the day as yyyyMMdd and
    // ".back" are joined onto it.
    return QDir(QDir::fromNativeSeparators(folder.trimmed()))
        .filePath(QStringLiteral("dp") + day.toString(QStringLiteral("yyyyMMdd")) + Suffix);
}

QString safetyFileName(const QString &folder, const QDateTime &when)
{
    return QDir(QDir::fromNativeSeparators(folder.trimmed()))
        .filePath(QStringLiteral("恢复前自动备份") + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) + Suffix);
}

QString clearingSafetyFileName(const QString &folder, const QDateTime &when)
{
    return QDir(QDir::fromNativeSeparators(folder.trimmed()))
        .filePath(QStringLiteral("清理前自动备份") + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) + Suffix);
}

QString folderOf(DataServices &data, const ProgramHome &home)
{
    // A failed read and an empty setting both fall back to <home>/backup.
    const auto configured = data.GetFieldValue(QStringLiteral("SELECT F_BakPath FROM SysInfo"));
    const QString folder = configured ? configured->trimmed() : QString();
    return folder.isEmpty() ? QDir(home.folder()).filePath(QStringLiteral("backup")) : folder;
}

QString checksumFileOf(const QString &file)
{
    return file + QStringLiteral(".sha256");
}

std::optional<bool> checksumMatches(const QString &file)
{
    QFile sums(checksumFileOf(file));
    if (!sums.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only the first space-separated field of the first line is taken, in lower case. A file that
    // cannot be hashed counts as a mismatch, not as nothing.
    const QByteArray expected = sums.readLine(200).trimmed().split(' ').value(0).toLower();
    const auto actual = FileChecksum::sha256Hex(file);
    return actual && *actual == expected;
}

bool writeCopyWith(const Dump &dump, const QString &target, QString *error)
{
    // The temporary name is one no other backup has, so a copy that fails half way never shows
    // up under the day's name nor in the list of backups.
    const QString temporary = target + QStringLiteral(".part");
    // A .part file left by an earlier failure is removed before the dump writes it anew.
    QFile::remove(temporary);
    QByteArray hash;
    if (!dump(temporary, &hash, error) || !writeChecksum(temporary, hash, target, error)) {
        removeWithChecksum(temporary);
        return false;
    }
    // rename() replaces an older copy of that name in one step: there is always one whole file.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0
        || std::rename(QFile::encodeName(checksumFileOf(temporary)).constData(),
                       QFile::encodeName(checksumFileOf(target)).constData())
            != 0) {
        removeWithChecksum(temporary);
        if (error)
            *error = QStringLiteral("无法写入 %1").arg(target);
        return false;
    }
    // The stamp is set only after both renames, because it compares the final file's modification
    // time.
    stampVerified(target);
    return true;
}

bool writeCopy(Database &database, const QString &target, QString *error)
{
    return writeCopyWith(
        [&database](const QString &file, QByteArray *sha256, QString *why) {
            if (database.engine() == Engine::Sqlite)
                return SqliteBackup::dump(database, file, sha256, why);
            // The server would refuse the dump as well; this says why in words the user knows.
            if (!ServerRoles::holdsWholeDatabase(database)) {
                if (why)
                    *why = ServerRoles::wholeDatabaseMessage();
                return false;
            }
            // For PostgreSQL the hash is taken from the finished archive. An unreadable archive
            // gives an empty hash, which writeChecksum refuses.
            if (!PostgresBackup::dump(database.settings(), file, why))
                return false;
            *sha256 = FileChecksum::sha256Hex(file).value_or(QByteArray());
            return true;
        },
        target, error);
}

QList<Entry> list(const QString &folder)
{
    QList<Entry> entries;
    const QDir dir(QDir::fromNativeSeparators(folder.trimmed()));
    const auto files = dir.entryInfoList({QStringLiteral("*") + Suffix}, QDir::Files);
    for (const QFileInfo &info : files)
        entries.append({info.absoluteFilePath(), info.lastModified(), info.size(), verified(info)});
    // Newest modification time first. Equal times fall back to the file name, descending, so the
    // order is the same on every run.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.written != b.written ? a.written > b.written : a.file > b.file;
    });
    return entries;
}

std::optional<Entry> lastVerified(const QString &folder)
{
    for (const Entry &entry : list(folder))
        if (entry.verified)
            return entry;
    return std::nullopt;
}

// The yyyyMMdd names sort as text in date order, so reversing them puts the newest first. Example
// with keep 2 and five daily copies, where neither of the two newest is verified, the third is
// unverified and the fourth verified: the third and fifth are removed and the fourth stays. If one
// of the two newest is verified, all three older copies go.
QStringList applyRetention(const QString &folder, int keep)
{
    // Daily copies by their name's date, newest first.
    QStringList daily
        = QDir(QDir::fromNativeSeparators(folder.trimmed()))
              .entryList({QStringLiteral("dp????????") + Suffix}, QDir::Files, QDir::Name | QDir::Reversed);
    const QDir dir(QDir::fromNativeSeparators(folder.trimmed()));
    for (QString &name : daily)
        name = dir.filePath(name);
    QStringList removed;
    if (daily.size() <= keep)
        return removed;
    const auto isVerified = [](const QString &file) {
        return verified(QFileInfo(file));
    };
    const bool keptOneVerified = std::any_of(daily.cbegin(), daily.cbegin() + keep, isVerified);
    bool spareVerified = !keptOneVerified;
    for (qsizetype i = keep; i < daily.size(); ++i) {
        if (spareVerified && isVerified(daily.at(i))) {
            spareVerified = false; // the newest verified copy stays when the kept ones are not
            continue;
        }
        removeWithChecksum(daily.at(i));
        removed.append(daily.at(i));
    }
    return removed;
}

// Checks run in this order: the tools, the folder setting (a failed read returns Failed with no
// message here), an empty folder, creating a missing folder on the user's yes, then today's name.
// An existing file means today's copy is already there. Retention runs only after a new copy is
// written.
Outcome DailyBackup(DataServices &data, Prompter &prompter, const Clock &clock, int keep)
{
    Database &database = data.database();
    if (!available(database)) {
        prompter.ShowMess(toolsMissingMessage(), MessageKind::Warning);
        return Outcome::NotAvailable;
    }
    const auto configured = data.GetFieldValue(QStringLiteral("SELECT F_BakPath FROM SysInfo"));
    if (!configured)
        return Outcome::Failed;
    const QString folder = configured->trimmed();
    if (folder.isEmpty()) {
        prompter.ShowMess(QStringLiteral("尚未设置备份目录，请在“数据备份恢复”中设置备份路径！"), MessageKind::Warning);
        return Outcome::NotConfigured;
    }
    if (!QFileInfo(folder).isDir()) {
        if (prompter.ShowMess(QStringLiteral("当前目录") + folder + QStringLiteral(" 不存在，是否创建！"),
                              MessageKind::Question)
            != Prompter::Yes)
            return Outcome::Cancelled;
        if (!QDir().mkpath(folder)) {
            prompter.ShowMess(QStringLiteral("目录") + folder + QStringLiteral(" 创建失败,请检测路径是否合法!"),
                              MessageKind::Error);
            return Outcome::Failed;
        }
    }
    const QString target = backupFileName(folder, clock.today());
    if (QFileInfo::exists(target))
        return Outcome::AlreadyDone;
    QString error;
    if (!writeCopy(database, target, &error)) {
        // Another copy of the program may have written today's file in the meantime.
        if (QFileInfo::exists(target))
            return Outcome::AlreadyDone;
        qWarning().noquote() << "backup failed:" << error;
        prompter.ShowMess(QStringLiteral("数据备份失败！"), MessageKind::Error);
        return Outcome::Failed;
    }
    applyRetention(folder, keep);
    return Outcome::Written;
}

// Busy goes back to the caller without a log line; only other failures are logged.
Compaction CompactDatabase(Database &database, QString *error)
{
    if (database.engine() != Engine::Sqlite) {
        if (error)
            *error = notAvailableMessage();
        return Compaction::NotAvailable;
    }
    bool busy = false;
    QString why;
    if (database.compact(&why, &busy))
        return Compaction::Done;
    if (error)
        *error = why;
    if (busy)
        return Compaction::Busy;
    qWarning().noquote() << "compaction failed:" << why;
    return Compaction::Failed;
}

// Failed, and any value not listed, get the generic failure text.
QString compactionMessage(Compaction result)
{
    switch (result) {
    case Compaction::Done:
        return QStringLiteral("压缩数据库成功！");
    case Compaction::Busy:
        return QStringLiteral(
            "数据库正被其他电脑或程序使用，不能压缩！\n请先关闭其他正在使用本数据库的程序，再压缩数据库。");
    case Compaction::NotAvailable:
        return notAvailableMessage();
    case Compaction::Failed:
        break;
    }
    return QStringLiteral("压缩数据库失败！");
}

// Failed, and any value not listed, go in an error box.
MessageKind compactionMessageKind(Compaction result)
{
    switch (result) {
    case Compaction::Done:
        return MessageKind::Information;
    case Compaction::Busy:
    case Compaction::NotAvailable:
        return MessageKind::Warning;
    case Compaction::Failed:
        break;
    }
    return MessageKind::Error;
}

} // namespace Backup
