/*
 * Builds the program's shared context and opens its database. connect() makes sure the home
 * exists, opens the operator's connection or the one config.ini names, can check every page, runs
 * the schema migrations and then installs a write check that compares the restore stamp under each
 * write transaction. connectBeforeSignIn() and connectAsOperator() wrap connect() for databases
 * whose server checks each operator; connectAsOperator() puts the earlier connection back when it
 * fails. m_restoreStamp is shared by that write check, dataStillCurrent() and stampStillCurrent();
 * once a different stamp is seen, the database refuses writes for the rest of the run.
 */
#include "AppContext.h"

#include "ConnectionConfig.h"
#include "Prompter.h"
#include "RestoreStamp.h"
#include "ServerRoles.h"
#include "db/Migrations.h"
#include "db/SchemaCheck.h"

#include <QDir>
#include <QSqlQuery>

// Members are built in their declaration order, which this relies on: m_config reads m_home's
// config file and m_data takes m_database, and each is declared after the member it uses.
AppContext::AppContext(const QString &homeFolder, Prompter &prompter, Clock &clock, Desktop *desktop)
    : m_home(homeFolder)
    , m_config(m_home.configFile())
    , m_prompter(prompter)
    , m_data(m_database, prompter)
    , m_clock(clock)
    , m_desktop(desktop)
{
}

namespace {

// Turns the database's failure kind into the user's message. For the two read-only cases
// lastError() is shown as a path with native separators. A missing file's own message passes
// through unchanged. None and NotOpened fall to the generic text, which says whether a PostgreSQL
// server or a local database could not be reached and names it by describe().
QString openFailure(const Database &database)
{
    const ConnectionSettings &settings = database.settings();
    switch (database.failure()) {
    case Database::Failure::ReadOnlyFile:
        return QStringLiteral("数据库文件是只读的，程序无法在其中保存任何修改：%1\n"
                              "请去掉该文件的只读属性，或把它复制到可以写入的位置后再启动程序。")
            .arg(QDir::toNativeSeparators(database.lastError()));
    case Database::Failure::ReadOnlyFolder:
        return QStringLiteral("数据库所在的目录是只读的，程序无法在其中保存任何修改：%1\n"
                              "请给该目录写入权限后再启动程序。")
            .arg(QDir::toNativeSeparators(database.lastError()));
    case Database::Failure::MissingFile:
        return database.lastError();
    case Database::Failure::None:
    case Database::Failure::NotOpened:
        break;
    }
    return settings.engine == Engine::Postgres
        ? QStringLiteral("无法连接网络数据库 %1：%2").arg(settings.describe(), database.lastError())
        : QStringLiteral("无法打开数据库 %1：%2").arg(settings.describe(), database.lastError());
}

// Messages for a migration that did not succeed: a foreign database, an incomplete one with its
// missing parts joined by '、', or the shared busy message when another copy holds it. Failed and
// Ready fall to the generic text built from outcome.text().
QString migrationFailure(const Database &database, const Migrations::Outcome &outcome)
{
    const QString name = database.settings().describe();
    switch (outcome.kind) {
    case Migrations::Outcome::Kind::Foreign:
        return QStringLiteral("%1 不是本程序的数据库：其中有其他数据表，却没有本程序的版本信息。"
                              "为免损坏其中的数据，程序没有对它做任何改动。")
            .arg(name);
    case Migrations::Outcome::Kind::Incomplete:
        return QStringLiteral("数据库 %1 不完整，缺少：%2\n请用备份恢复数据库。")
            .arg(name, outcome.details.join(QStringLiteral("、")));
    case Migrations::Outcome::Kind::Busy:
        return DataServices::busyMessage();
    case Migrations::Outcome::Kind::Ready:
    case Migrations::Outcome::Kind::Failed:
        break;
    }
    return QStringLiteral("数据库结构更新失败：%1").arg(outcome.text());
}

} // namespace

// With percent 40 and no wait, the percent is appended after the ellipsis; while another copy is
// upgrading, the percent is left out.
QString AppContext::upgradeStatus(int percent, bool waitingForOther)
{
    return waitingForOther ? QStringLiteral("正在升级数据库…（另一个程序正在升级，请稍候）")
                           : QStringLiteral("正在升级数据库… %1%").arg(percent);
}

// The order of steps matters. The write check is cleared before open, so the migration's writes
// are not compared with a stamp that has not been read yet. The schema and page check runs before
// any migration, so a damaged file is refused unwritten. The stamp is remembered only after the
// migration, and the write check is installed last.
bool AppContext::connect(QString *error, Verification verification, const std::function<void(const QString &)> &status)
{
    if (!m_home.ensureExists(error))
        return false;
    // Without its template a report only previews empty; that is no reason to refuse to start.
    m_home.provideTemplates();
    // A signed-in operator's own connection wins over config.ini, so a later connect() keeps his
    // role.
    const ConnectionSettings settings
        = m_operatorConnection ? *m_operatorConnection : connectionFromConfig(m_config, m_home);
    // Only the home's own data folder gets a new database; a configured folder must hold one.
    const auto missing = settings.isDefaultLocation ? Database::Missing::Create : Database::Missing::Fail;
    // The writes of the upgrade come before the stamp can be read; the check starts after it.
    m_database.setWriteCheck({});
    if (!m_database.open(settings, missing)) {
        if (error)
            *error = openFailure(m_database);
        return false;
    }
    // Every refusal after a successful open goes through here: it sets the message, closes the
    // database again and yields false, so connect() never returns false with the database left
    // open.
    auto refuse = [&](const QString &message) {
        if (error)
            *error = message;
        m_database.close();
        return false;
    };
    if (verification == Verification::SchemaAndPages) {
        const QStringList damage = SchemaCheck::damage(m_database);
        if (!damage.isEmpty())
            return refuse(QStringLiteral("数据库 %1 已损坏：%2\n请用备份恢复数据库。")
                              .arg(settings.describe(), damage.join(u'\n')));
    }
    // Progress is reported only when a caller passed status. The lambda captures status by
    // reference, which stays alive for the whole migrate() call.
    Migrations::ProgressReport report;
    if (status)
        report = [&status](const Migrations::Progress &progress) {
            status(upgradeStatus(progress.percent, progress.waitingForOther));
        };
    const Migrations::Outcome outcome = Migrations::migrate(m_database, report);
    if (!outcome.ok()) {
        // An operator's own role may not change the schema of a database whose server checks him.
        if (outcome.kind == Migrations::Outcome::Kind::Failed && !ServerRoles::holdsWholeDatabase(m_database))
            return refuse(QStringLiteral("数据库需要升级为本版本程序的结构，而操作员不能修改数据库结构：请数据库所有者"
                                         "运行 varnel-crm --init 升级数据库，然后再登录。"));
        return refuse(migrationFailure(m_database, outcome));
    }
    // Overwrites any earlier assumption made by expectOperatorSignIn() or connectBeforeSignIn()
    // with what the connected server actually has.
    m_serverRoles = ServerRoles::isInstalled(m_database);
    rememberRestoreStamp();
    // Read under the transaction, which holds a restore off until it ends: what this copy writes
    // lands on the data it read, or nowhere.
    m_database.setWriteCheck(
        {RestoreStamp::heldRead(m_database), [this](const std::optional<QVariant> &answer) {
             if (!answer)
                 return QString(); // a failed read is no sign of a restore; the write fails on its own
             const QString stamp = answer->toString();
             // A stamp that could not be read at connect is filled by the first successful read
             // here. From then on, any different stamp makes the write fail with the restart
             // message.
             if (!m_restoreStamp)
                 m_restoreStamp = stamp;
             return stamp == *m_restoreStamp ? QString() : RestoreStamp::restartMessage();
         }});
    return true;
}

// Returns true with nothing open only when all three hold: the engine is PostgreSQL, the
// connection was never opened, and the server's error is an authentication failure. The database
// is then marked as one where operators sign in to the server. Any other failure returns false,
// with connect()'s message in *error.
bool AppContext::connectBeforeSignIn(QString *error)
{
    if (connect(error))
        return true;
    if (m_database.settings().engine != Engine::Postgres || m_database.failure() != Database::Failure::NotOpened
        || !ServerRoles::isAuthenticationFailure(m_database.lastError()))
        return false;
    m_serverRoles = true;
    return true;
}

// The database name comes from config.ini, else from the open connection's current_database(),
// else from the PGDATABASE environment variable. ServerRoles derives the role from that name and
// the operator's code, and the password is trimmed.
ConnectionSettings AppContext::operatorSettings(const QString &code, const QString &password)
{
    ConnectionSettings settings = connectionFromConfig(m_config, m_home);
    QString database = settings.databaseName;
    if (database.isEmpty() && m_database.isOpen()) {
        QSqlQuery query(m_database.connection());
        if (query.exec(QStringLiteral("SELECT current_database()")) && query.next())
            database = query.value(0).toString();
    }
    if (database.isEmpty())
        database = qEnvironmentVariable("PGDATABASE");
    settings.databaseName = database;
    settings.user = ServerRoles::roleName(database, code);
    settings.password = password.trimmed();
    return settings;
}

// On failure the previous operator connection is restored. If a database was open before,
// connect() runs again without an error pointer to reopen the earlier connection, so *error keeps
// the message of the operator's failed attempt.
bool AppContext::connectAsOperator(const ConnectionSettings &settings, QString *error)
{
    const std::optional<ConnectionSettings> before = m_operatorConnection;
    const bool wasOpen = m_database.isOpen();
    m_operatorConnection = settings;
    if (connect(error))
        return true;
    m_operatorConnection = before;
    if (wasOpen)
        connect(nullptr);
    return false;
}

void AppContext::rememberRestoreStamp()
{
    m_restoreStamp = RestoreStamp::current(m_database);
}

// Writes already refused mean a restore was seen before, so this returns false without a read.
bool AppContext::dataStillCurrent()
{
    if (!m_database.writesRefused().isEmpty())
        return false;
    return stampStillCurrent(RestoreStamp::current(m_database));
}

bool AppContext::stampStillCurrent(const std::optional<QString> &stamp)
{
    if (!m_database.writesRefused().isEmpty())
        return false;
    // A read that fails (a server gone for a moment) is no sign of a restore.
    if (!stamp || !m_restoreStamp || *stamp == *m_restoreStamp)
        return true;
    // Writes are refused before the message is shown, so every later call stops at the check above
    // and the warning appears once.
    m_database.refuseWrites(RestoreStamp::restartMessage());
    m_prompter.ShowMess(RestoreStamp::restartMessage(), MessageKind::Warning);
    return false;
}
