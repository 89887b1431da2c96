/*
 * Runs one maintenance verb given on the command line (backup, restore or e-mail export) against
 * the database the home's config names, and turns the outcome into a process exit code. The
 * constructor adds the options to the shared parser before it processes the arguments; requested()
 * and run() read the parser afterwards, so the parser must outlive this object. run() refuses
 * wrong combinations, then either signs the operator in with the verb's permission or, with no
 * credentials, admits the database owner, and only then hands over to one of the file-local verb
 * functions. Each verb prints its result on stdout, reports failure on stderr and writes an
 * operator-log entry.
 */
#include "MaintenanceCommandLine.h"

#include "EmailExport.h"
#include "RestoreAuthorization.h"
#include "access/CommandLineSignIn.h"
#include "core/AppContext.h"
#include "core/Backup.h"
#include "core/BackupRestore.h"
#include "core/ConnectionConfig.h"
#include "core/OperatorLog.h"
#include "core/ServerRoles.h"
#include "db/Database.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// The permissions of the windows that do the same work: "数据备份恢复" and "导出客户电子信箱".
const QString BackupPermission = QString::fromLatin1(RestoreAuthorization::PermissionCode);
// The same code as the main window's export command, so the command line asks for the same role
// permission as the window.
const QString EmailExportPermission = QStringLiteral("313");

// Flushed at once, so a script or cron job reading stdout gets the line before any later prompt or
// error.
void say(const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Returns 1 so a verb can end with `return fail(...)` and the process exits non-zero.
int fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return 1;
}

// Who the log names when the database owner runs a verb.
const QString OwnerName = QStringLiteral("数据库所有者");

// On a team database whose server checks the operators, its owner (or a superuser) runs the verbs
// without an operator: the server has checked who connects, and only he may copy or replace the
// whole database. Looked at on a connection of its own, so nothing is made or upgraded for
// anyone else.
bool runByOwner(AppContext &context)
{
    const ConnectionSettings settings = connectionFromConfig(context.config(), context.home());
    // Only a Postgres server can check who connects; on any other engine the owner route is closed
    // and the sign-in's refusal is shown.
    if (settings.engine != Engine::Postgres)
        return false;
    Database probe;
    // Short-circuits: a failed open asks nothing further, and both role checks must pass.
    return probe.open(settings, Database::Missing::Fail) && ServerRoles::isInstalled(probe)
        && ServerRoles::holdsWholeDatabase(probe);
}

// Asked on the terminal; anything but yes keeps the data.
bool confirmed(const QString &question)
{
    std::fprintf(stdout, "%s [y/N] ", question.toLocal8Bit().constData());
    std::fflush(stdout);
    std::string answer;
    // End of input, as when stdin is closed under cron, counts as no, so an unattended restore
    // without --yes refuses instead of waiting.
    if (!std::getline(std::cin, answer))
        return false;
    // Trimmed and lowercased, so " YES " and "是" are accepted and everything else refuses.
    const QString text = QString::fromLocal8Bit(answer).trimmed().toLower();
    return text == QStringLiteral("y") || text == QStringLiteral("yes") || text == QStringLiteral("是");
}

int backUp(AppContext &context, const QString &folderArgument)
{
    // No DIR means the backup folder stored for the window; a relative DIR is resolved against the
    // current directory.
    const QString folder = folderArgument.isEmpty() ? Backup::folderOf(context.data(), context.home())
                                                    : QFileInfo(folderArgument).absoluteFilePath();
    // Checked before the folder is made, so missing tools leave no new empty directory behind.
    if (!Backup::available(context.database()))
        return fail(Backup::toolsMissingMessage());
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("目录") + folder + QStringLiteral(" 创建失败,请检测路径是否合法!"));
    // Run again on one day, the copy gets a name of its own: a later copy, perhaps of data damaged
    // meanwhile, never takes the place of the day's good one.
    QString target = Backup::backupFileName(folder, context.clock().today());
    if (QFileInfo::exists(target)) {
        const QString stamp = context.clock().now().toString(QStringLiteral("HHmmss"));
        QString later = target;
        // The stamp goes in before the last five characters, where ".back" ends the name:
        // "copy.back" at 09:30:00 becomes "copy-093000.back", and if that exists too,
        // "copy-093000-2.back", "copy-093000-3.back" and so on.
        later.insert(later.size() - QStringLiteral(".back").size(), u'-' + stamp);
        for (int n = 2; QFileInfo::exists(later); ++n) {
            later = target;
            later.insert(later.size() - QStringLiteral(".back").size(), QStringLiteral("-%1-%2").arg(stamp).arg(n));
        }
        target = later;
    }
    QString error;
    if (!Backup::writeCopy(context.database(), target, &error))
        return fail(QStringLiteral("数据备份失败！%1").arg(error));
    // Pruning happens only after a copy was written; a failed run has already returned and leaves
    // the older copies alone.
    Backup::applyRetention(folder, Backup::retention(context.config()));
    // Logged after the copy is taken, so this entry is in the live data but not in the copy
    // itself.
    WriteLog(context.database(), context.session(), context.clock(),
             QStringLiteral("命令行数据备份：%1").arg(QDir::toNativeSeparators(target)));
    // The path is the only line on stdout, so a script can capture it.
    say(QDir::toNativeSeparators(target));
    return 0;
}

int restore(AppContext &context, const QString &file, bool yes)
{
    // Made absolute first, so the question, the restore and the log all name the same full path.
    const QString chosen = QFileInfo(file).absoluteFilePath();
    if (!yes
        && !confirmed(QStringLiteral("将用备份 %1 替换 %2 的全部数据（当前数据会先自动备份）。确定要恢复吗？")
                          .arg(QDir::toNativeSeparators(chosen), context.database().settings().describe())))
        return fail(QStringLiteral("没有恢复，当前数据没有任何改动。"));
    const Backup::RestoreResult result = Backup::restore(
        context.database(), chosen, Backup::folderOf(context.data(), context.home()), context.clock().now());
    // The restore's message goes to stderr on failure and to stdout on success.
    if (!result.ok())
        return fail(result.message);
    // Done before WriteLog, as writes check the restore stamp and this log entry goes into the
    // data just put back.
    context.rememberRestoreStamp(); // the new stamp is this copy's own
    // Into the data just put back, so the log there says who replaced it.
    WriteLog(context.database(), context.session(), context.clock(),
             QStringLiteral("命令行数据恢复：%1").arg(QDir::toNativeSeparators(chosen)));
    say(result.message);
    return 0;
}

int exportEmails(AppContext &context, const QString &name)
{
    QString base = name.trimmed();
    // A trailing ".txt" in any case is dropped, so "list" and "list.TXT" name the same file;
    // checkName then judges only the base.
    if (base.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        base.chop(4);
    if (const QString refusal = EmailExport::checkName(base); !refusal.isEmpty())
        return fail(refusal);
    const QString file = EmailExport::targetFile(context.home(), base);
    int lines = 0;
    QString error;
    // `lines` receives the number of addresses written, which the success message reports.
    if (!EmailExport::write(context.database(), context.session(), EmailExport::allClients(), file, {}, &lines, &error))
        return fail(QStringLiteral("导出失败：%1").arg(error));
    WriteLog(context.database(), context.session(), context.clock(),
             QStringLiteral("命令行导出客户电子信箱：%1").arg(QDir::toNativeSeparators(file)));
    say(QStringLiteral("已导出 %1 个电子信箱到 %2").arg(lines).arg(QDir::toNativeSeparators(file)));
    return 0;
}

} // namespace

// The options are members, so requested() and run() can ask the parser about them after
// processing.
MaintenanceCommandLine::MaintenanceCommandLine(QCommandLineParser &parser)
    : m_parser(parser)
    , m_backup(QStringLiteral("backup"),
               QStringLiteral("备份数据库后退出：写入 DIR（省略时为“数据备份恢复”中设置的备份目录），并显示备份文件。"
                              "需要 --operator 登录，并有“数据备份恢复”的权限；"
                              "在服务器检查操作员权限的网络数据库上，由数据库所有者不用 --operator 运行。"))
    , m_restore(QStringLiteral("restore"),
                QStringLiteral("用备份文件 FILE 恢复数据库后退出（先检查该文件，并自动备份当前数据）。"
                               "需要 --operator 登录，并有“数据备份恢复”的权限；"
                               "在服务器检查操作员权限的网络数据库上，由数据库所有者不用 --operator 运行。"),
                QStringLiteral("FILE"))
    , m_yes(QStringLiteral("yes"), QStringLiteral("与 --restore 一起使用：不再询问确认。"))
    , m_exportEmails(QStringLiteral("export-emails"),
                     QStringLiteral("把操作员能看到的客户的电子信箱导出到程序目录 exports 下的文件 FILE 后退出。"
                                    "需要 --operator 登录，并有“导出客户电子信箱”的权限。"),
                     QStringLiteral("FILE"))
{
    parser.addOption(m_backup);
    parser.addOption(m_restore);
    parser.addOption(m_yes);
    parser.addOption(m_exportEmails);
    // Declared for every verb, but run() refuses a positional argument unless --backup is set.
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("--backup 的备份目录（可省略）。"),
                                 QStringLiteral("[DIR]"));
}

bool MaintenanceCommandLine::requested() const
{
    // --yes alone is no verb and does not count.
    return m_parser.isSet(m_backup) || m_parser.isSet(m_restore) || m_parser.isSet(m_exportEmails);
}

int MaintenanceCommandLine::run(const QString &home, Prompter &prompter, const CommandLineSignIn &signIn) const
{
    // Each set verb adds one: "--backup --restore f" gives 2 and is refused before anything is
    // opened.
    const int verbs
        = int(m_parser.isSet(m_backup)) + int(m_parser.isSet(m_restore)) + int(m_parser.isSet(m_exportEmails));
    if (verbs > 1)
        return fail(QStringLiteral("--backup、--restore 和 --export-emails 一次只能用一个。"));
    if (!m_parser.isSet(m_backup) && !m_parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("多余的参数：%1").arg(m_parser.positionalArguments().join(u' ')));
    // Without a sign-in nothing is opened, so not even a new database is made.
    QString refusal;
    // With no usable credentials this is empty and `refusal` says why.
    const auto credentials = signIn.credentials(&refusal);
    SystemClock clock;
    AppContext context(home, prompter, clock);
    QString error;
    if (!credentials) {
        // When --operator was given but refused, the owner route is not tried, so a wrong password
        // never falls back to owner access.
        if (signIn.operatorGiven() || !runByOwner(context))
            return fail(refusal);
        if (!context.connect(&error))
            return fail(error);
        // The log entries of the verb then name the owner instead of an operator.
        context.session().CurOperName = OwnerName;
    } else {
        if (!context.connectBeforeSignIn(&error))
            return fail(error);
        // The permission follows the verb: export needs the export window's, backup and restore
        // need "数据备份恢复".
        const QString permission = m_parser.isSet(m_exportEmails) ? EmailExportPermission : BackupPermission;
        if (!CommandLineSignIn::signIn(context, *credentials, permission, &refusal))
            return fail(refusal);
    }
    if (m_parser.isSet(m_backup))
        return backUp(context, m_parser.positionalArguments().value(0));
    if (m_parser.isSet(m_restore))
        return restore(context, m_parser.value(m_restore), m_parser.isSet(m_yes));
    // Reached with --export-emails set when run() follows a true requested().
    return exportEmails(context, m_parser.value(m_exportEmails));
}
