/*
 * Connects at start, and while that fails lets the user recover: on SQLite by picking another
 * database file, whose folder is written to config.ini, and on PostgreSQL by retrying.
 * connectWithRecovery loops over AppContext::connect, with chooseDatabaseFolder as the SQLite step
 * between tries. The RecoveryHooks let the splash window show progress and step aside for each
 * dialog.
 */
#include "ConnectionRecovery.h"

#include "AppContext.h"
#include "ConfigKeys.h"
#include "ConnectionConfig.h"
#include "Prompter.h"
#include "ServerRoles.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

bool chooseDatabaseFolder(AppContext &context)
{
    const QString file = context.prompter().chooseOpenFile(QStringLiteral("连接网络数据库"), context.home().folder(),
                                                           QStringLiteral("SQLite数据库 (*.db);;所有文件 (*)"));
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return false;
    using namespace ConfigKeys;
    IniConfig &config = context.config();
    // Stored with a trailing separator because connectionFromConfig joins ds and the file name
    // directly.
    const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath() + u'/');
    bool written = config.setValue(DatabaseFolder.sectionName(), DatabaseFolder.keyName(), folder);
    // The driver is rewritten only after ds was written, and only when the config still resolves
    // to another engine; a failure of either write reaches the message below.
    if (written && connectionFromConfig(config, context.home()).engine != Engine::Sqlite)
        written = config.setValue(DbDriver.sectionName(), DbDriver.keyName(), QStringLiteral("sqlite"));
    if (!written) {
        context.prompter().ShowMess(QStringLiteral("无法写入配置文件 %1：%2").arg(config.path(), config.lastError()),
                                    MessageKind::Error);
        return false;
    }
    return true;
}

bool connectWithRecovery(AppContext &context, const RecoveryHooks &hooks)
{
    for (;;) {
        if (hooks.status)
            hooks.status(QStringLiteral("正在连接数据库 ....."));
        QString error;
        if (context.connect(&error, AppContext::Verification::Schema, hooks.status)) {
            if (hooks.status)
                hooks.status(QStringLiteral("连接成功，正在登录 ..."));
            return true;
        }
        const Database &database = context.database();
        // A server that checks the operators lets nobody in before one signs in with his password.
        if (database.settings().engine == Engine::Postgres && database.failure() == Database::Failure::NotOpened
            && ServerRoles::isAuthenticationFailure(database.lastError())) {
            // Returning true lets the program go on to an operator sign-in instead of treating a
            // refused password as an outage.
            context.expectOperatorSignIn();
            if (hooks.status)
                hooks.status(QStringLiteral("正在登录 ....."));
            return true;
        }
        qWarning().noquote() << "database not opened:" << database.settings().describe() << error;
        if (hooks.beforeChoice)
            hooks.beforeChoice();
        // The branch follows config.ini as it is now, which chooseDatabaseFolder may have switched
        // to SQLite on an earlier pass.
        if (connectionFromConfig(context.config(), context.home()).engine == Engine::Postgres) {
            // Only Yes tries again; any other answer ends the start.
            if (context.prompter().ShowMess(error + QStringLiteral("\n\n是否重试？"), MessageKind::Question)
                != Prompter::Yes)
                return false;
        } else {
            // A folder without a database needs no explanation; anything else the user must know
            // before choosing another file.
            if (database.failure() != Database::Failure::MissingFile)
                context.prompter().ShowMess(error, MessageKind::Error);
            // A cancelled choice or a failed config write ends the start; otherwise the loop
            // connects again with the new folder.
            if (!chooseDatabaseFolder(context))
                return false;
        }
        if (hooks.afterChoice)
            hooks.afterChoice();
    }
}
