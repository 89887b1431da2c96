/*
 * Does what the backup window's buttons do, with every question and message going through the
 * context's prompter, so callers need only look at the result. The backup folder lives in
 * SysInfo.F_BakPath; storedFolder reads it and storeSettings and rememberFolder write it.
 * ensureFolder is the shared step that makes the folder or reports why not, and both backUp and
 * storeSettings call it before touching anything else.
 */
#include "ManualBackup.h"

#include "BackupBeside.h"
#include "core/AppContext.h"
#include "core/ConfigKeys.h"
#include "core/Prompter.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace ManualBackup {

QString storedFolder(AppContext &context)
{
    // An empty string when no value comes back.
    return context.data().GetFieldValue(QStringLiteral("SELECT F_BakPath FROM SysInfo")).value_or(QString());
}

bool ensureFolder(AppContext &context, const QString &folder)
{
    Prompter &prompter = context.prompter();
    // Empty input is refused with a warning before any file-system call.
    if (folder.isEmpty()) {
        prompter.ShowMess(QStringLiteral("请先输入备份路径！"), MessageKind::Warning);
        return false;
    }
    if (QFileInfo(folder).isDir())
        return true;
    // Any answer but Yes cancels without a further message.
    if (prompter.ShowMess(QStringLiteral("当前目录") + folder + QStringLiteral(" 不存在，是否创建！"),
                          MessageKind::Question)
        != Prompter::Yes)
        return false;
    if (QDir().mkpath(folder))
        return true;
    prompter.ShowMess(QStringLiteral("目录") + folder + QStringLiteral(" 创建失败,请检测路径是否合法!"),
                      MessageKind::Error);
    return false;
}

Backup::Outcome backUp(AppContext &context, const QString &folderText, QString *file, QWidget *window)
{
    Prompter &prompter = context.prompter();
    Database &database = context.database();
    if (!Backup::available(database)) {
        prompter.ShowMess(Backup::toolsMissingMessage(), MessageKind::Warning);
        return Backup::Outcome::NotAvailable;
    }
    const QString folder = folderText.trimmed();
    if (!ensureFolder(context, folder))
        return Backup::Outcome::Cancelled;
    const QString target = Backup::backupFileName(folder, context.clock().today());
    // Only today's file name is looked at; replacing it needs a Yes, and any other answer writes
    // nothing.
    if (QFileInfo::exists(target)
        && prompter.ShowMess(QStringLiteral("备份文件 \"") + QDir::toNativeSeparators(target)
                                 + QStringLiteral("\" 已经存在，\r真的要复盖当前备份吗？"),
                             MessageKind::Question)
            != Prompter::Yes)
        return Backup::Outcome::Cancelled;
    QString error;
    // With a window the copy is made through BackupBeside so the window keeps painting; without
    // one it runs on the caller's thread.
    const bool written = window ? BackupBeside::writeCopy(database, target, window, &error)
                                : Backup::writeCopy(database, target, &error);
    if (!written) {
        // The error goes to the debug log as well as to the user.
        qWarning().noquote() << "backup failed:" << error;
        prompter.ShowMess(QStringLiteral("数据备份失败！\n") + error, MessageKind::Error);
        return Backup::Outcome::Failed;
    }
    // Set only after a successful write, so `file` stays unchanged on every other outcome.
    if (file)
        *file = target;
    // Older copies are pruned only after this one was written.
    Backup::applyRetention(folder, Backup::retention(context.config()));
    // Right after a good copy is the safe moment to rebuild the file.
    if (database.engine() == Engine::Sqlite
        && prompter.ShowMess(QStringLiteral("是否需要压缩当前数据库！"), MessageKind::Question) == Prompter::Yes) {
        const Backup::Compaction result = Backup::CompactDatabase(database);
        // A finished compaction shows nothing of its own, as the success message follows; any
        // other result is reported first.
        if (result != Backup::Compaction::Done)
            prompter.ShowMess(Backup::compactionMessage(result), Backup::compactionMessageKind(result));
    }
    prompter.ShowMess(QStringLiteral("数据备份成功！"), MessageKind::Information);
    return Backup::Outcome::Written;
}

bool storeSettings(AppContext &context, const QString &folderText, int backupAtExit)
{
    const QString folder = folderText.trimmed();
    // An empty folder skips the check and is stored, clearing the setting.
    if (!folder.isEmpty() && !ensureFolder(context, folder))
        return false;
    // An empty folder is bound as an empty, non-null string, so the column gets '' instead of a
    // null binding.
    if (!context.data().RunSQL(QStringLiteral("UPDATE SysInfo SET F_BakPath = ?"),
                               {folder.isEmpty() ? QStringLiteral("") : folder}))
        return false;
    using ConfigKeys::BackupAtExit;
    // The config is written only after the SQL update succeeded, so a failed update leaves both
    // settings as they were.
    context.config().setValue(BackupAtExit.sectionName(), BackupAtExit.keyName(), backupAtExit);
    context.prompter().ShowMess(QStringLiteral("当前软件设置更改成功！"), MessageKind::Information);
    return true;
}

bool rememberFolder(AppContext &context, const QString &folderText)
{
    const QString folder = folderText.trimmed();
    // An empty or unchanged folder needs no write and counts as success.
    if (folder.isEmpty() || folder == storedFolder(context))
        return true;
    return context.data().RunSQL(QStringLiteral("UPDATE SysInfo SET F_BakPath = ?"), {folder});
}

} // namespace ManualBackup
