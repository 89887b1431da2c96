/*
 * Runs the legacy database migration from the command line. The steps run in order: read the
 * operator's credentials, connect to the home's database, sign in needing the RestoreAuthorization
 * permission, migrate the file while printing progress to stderr, print the report, and log the
 * import. Each failed step prints its message to stderr and returns 1; success returns 0.
 */
#include "LegacyCommandLine.h"

#include "LegacyMigration.h"
#include "RestoreAuthorization.h"

#include "access/CommandLineSignIn.h"
#include "core/AppContext.h"
#include "core/Clock.h"
#include "core/OperatorLog.h"
#include "core/Prompter.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace LegacyCommandLine {

int run(const QString &home, Prompter &prompter, const QString &file, bool dryRun, const CommandLineSignIn &signIn)
{
    QString refusal;
    const auto credentials = signIn.credentials(&refusal);
    if (!credentials) {
        std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
        return 1;
    }
    SystemClock clock;
    AppContext context(home, prompter, clock);
    QString error;
    if (!context.connectBeforeSignIn(&error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // Signing in requires the permission code from RestoreAuthorization, so an operator without it
    // stops here with the refusal.
    if (!CommandLineSignIn::signIn(context, *credentials, QString::fromLatin1(RestoreAuthorization::PermissionCode),
                                   &refusal)) {
        std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
        return 1;
    }
    const QString path = QFileInfo(file).absoluteFilePath();
    qint64 lastTold = -1;
    const LegacyMigration::Result result = LegacyMigration::migrate(
        context.database(), path, dryRun, [&lastTold](const LegacyMigration::Progress &progress) {
            // Integer division groups the row counts in steps of 50000, so a line is printed only
            // when a new step is reached: 49999 gives 0 and 50000 gives 1; lastTold starting at -1
            // makes the first call print.
            if (progress.rowsDone / 50000 != lastTold) {
                lastTold = progress.rowsDone / 50000;
                std::fprintf(stderr, "%s\n",
                             QStringLiteral("%1：%2 / %3 行，每秒 %4 行")
                                 .arg(progress.table)
                                 .arg(progress.rowsDone)
                                 .arg(progress.rowsTotal)
                                 .arg(qint64(progress.rowsPerSecond))
                                 .toLocal8Bit()
                                 .constData());
            }
            // Always true, so the migration is never stopped from here.
            return true;
        });
    // The report goes to stdout on success and to stderr on failure.
    std::fprintf(result.ok ? stdout : stderr, "%s\n", LegacyMigration::reportText(result).toLocal8Bit().constData());
    if (!result.ok)
        return 1;
    // Only a real write is logged; a dry run leaves no entry in the operator log.
    if (!dryRun)
        WriteLog(context.database(), context.session(), context.clock(),
                 QStringLiteral("命令行导入旧版数据库：%1").arg(QDir::toNativeSeparators(path)));
    return 0;
}

} // namespace LegacyCommandLine
