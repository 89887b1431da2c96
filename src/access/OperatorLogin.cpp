#include "OperatorLogin.h"

#include "CommandVisibility.h"
#include "SignInGuard.h"
#include "core/AppContext.h"
#include "core/ConfigKeys.h"
#include "core/OperatorLog.h"
#include "core/Passwords.h"
#include "core/Prompter.h"
#include "core/ServerRoles.h"
#include "db/SqlExec.h"

#include <QDir>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Where the server checks passwords, a refused connection writes nothing in the database: the
// waits after wrong passwords are counted in this process (the server adds auth_delay's own).
struct ServerFailures
{
    int failures = 0;
    QDateTime last;
};

QHash<QString, ServerFailures> &serverFailures()
{
    static QHash<QString, ServerFailures> counts;
    return counts;
}

int serverSecondsToWait(const QString &code, const QDateTime &now)
{
    const ServerFailures state = serverFailures().value(code.trimmed());
    const int wait = SignInGuard::waitAfter(state.failures);
    if (wait <= 0 || !state.last.isValid())
        return 0;
    const qint64 passed = state.last.secsTo(now);
    return passed >= wait ? 0 : int(wait - std::max<qint64>(passed, 0));
}

} // namespace

OperatorLogin::OperatorLogin(AppContext &context, bool reLogin)
    : m_context(context)
    , m_reLogin(reLogin)
{
}

QString OperatorLogin::initialCode() const
{
    using namespace ConfigKeys;
    return m_context.config().value(LastOperatorCode.sectionName(), LastOperatorCode.keyName());
}

QString OperatorLogin::lookupName(const QString &code)
{
    if (code.trimmed().isEmpty() || !m_context.database().isOpen())
        return {};
    return m_context.data()
        .GetFieldValue(QStringLiteral("SELECT F_Name FROM OperList WHERE F_Code = ? ORDER BY F_ID"), {code.trimmed()})
        .value_or(QString());
}

std::optional<OperatorLogin::StoredOperator> OperatorLogin::readOperator(const QString &code)
{
    QSqlQuery query(m_context.database().connection());
    query.setForwardOnly(true);
    if (!m_context.data().OpenQuery(
            query,
            QStringLiteral(
                "SELECT o.F_PassWord, o.F_Flag, p.F_ID, p.F_Flag, o.F_mustChange FROM OperList o "
                "LEFT JOIN PartList p ON o.F_PartCode = p.F_Code WHERE o.F_Code = ? ORDER BY o.F_ID, p.F_ID"),
            {code.trimmed()}))
        return std::nullopt;
    if (!query.next())
        return std::nullopt;
    const bool roleMissing = query.value(2).isNull();
    return StoredOperator {query.value(0).toString(), query.value(1).toBool(), roleMissing || query.value(3).toBool(),
                           query.value(4).toBool()};
}

OperatorLogin::Check OperatorLogin::checkOnServer(const QString &code, const QString &password)
{
    const QDateTime now = m_context.clock().now();
    if (const int wait = serverSecondsToWait(code, now); wait > 0)
        return {Verdict::MustWait, wait, {}};
    const ConnectionSettings settings = m_context.operatorSettings(code, password);
    if (QByteArray(settings.user.toUtf8()).size() > ServerRoles::MaxRoleNameBytes)
        return {Verdict::UnknownOperator, 0, {}};
    Database own;
    if (!own.open(settings)) {
        if (!ServerRoles::isAuthenticationFailure(own.lastError()))
            return {Verdict::Unavailable, 0, QStringLiteral("暂时无法登录，请检查数据库连接！%1").arg(own.lastError())};
        ServerFailures &state = serverFailures()[code.trimmed()];
        ++state.failures;
        state.last = now;
        return {Verdict::WrongPassword, SignInGuard::waitAfter(state.failures), {}};
    }
    serverFailures().remove(code.trimmed());
    // Read on his own connection: what the server lets him see of himself.
    QSqlQuery query(own.connection());
    if (!execBound(query,
                   QStringLiteral("SELECT o.F_Flag, p.F_ID, p.F_Flag, o.F_mustChange FROM OperList o "
                                  "LEFT JOIN PartList p ON o.F_PartCode = p.F_Code WHERE o.F_Code = ? "
                                  "ORDER BY o.F_ID, p.F_ID"),
                   {code.trimmed()}))
        return {Verdict::Unavailable, 0,
                QStringLiteral("暂时无法登录，请检查数据库连接！%1").arg(query.lastError().text())};
    if (!query.next())
        return {Verdict::UnknownOperator, 0, {}};
    const bool disabled = query.value(0).toBool();
    const bool roleUnusable = query.value(1).isNull() || query.value(2).toBool();
    const bool mustChange = query.value(3).toBool();
    query.finish();
    own.close();
    if (disabled)
        return {Verdict::OperatorDisabled, 0, {}};
    if (roleUnusable && code.trimmed() != QStringLiteral("000"))
        return {Verdict::RoleUnusable, 0, {}};
    QString error;
    if (!m_context.connectAsOperator(settings, &error))
        return {Verdict::Unavailable, 0, error};
    return {Verdict::Accepted, 0, {}, mustChange};
}

OperatorLogin::Check OperatorLogin::check(const QString &code, const QString &password, bool guardResetLater)
{
    if (m_context.operatorsSignInToServer())
        return checkOnServer(code, password);
    const auto stored = readOperator(code);
    if (!stored) {
        logRefusal(code, QStringLiteral("操作员不存在"));
        return {Verdict::UnknownOperator, 0, {}};
    }
    // An operator who may not sign in is told so whatever the password, before it is looked at:
    // the answer gives a guesser nothing, and the operator asks the administrator instead of typing
    // on into the wait.
    if (stored->disabled) {
        logRefusal(code, QStringLiteral("操作员已禁用"));
        return {Verdict::OperatorDisabled, 0, {}};
    }
    // Without a usable role an operator would see no command but every client; the built-in
    // operator is let in whatever its role, so an administrator can always mend the roles.
    if (stored->roleUnusable && code.trimmed() != QStringLiteral("000")) {
        logRefusal(code, QStringLiteral("角色已禁用或不存在"));
        return {Verdict::RoleUnusable, 0, {}};
    }
    // The try is counted before the password is checked, so copies started together cannot each
    // get a check; while the code must wait, its password is not even checked.
    SignInGuard guard(m_context.database(), m_context.clock());
    const SignInGuard::Attempt attempt = guard.reserve(code);
    switch (attempt.result) {
    case SignInGuard::Attempt::Result::MustWait:
        return {Verdict::MustWait, attempt.secondsToWait, {}};
    case SignInGuard::Attempt::Result::Unavailable:
        // Without the try counted the password is not checked, or a busy database would open the way.
        return {Verdict::Unavailable, 0,
                attempt.busy ? DataServices::busyMessage()
                             : QStringLiteral("暂时无法登录，请检查数据库连接！%1").arg(attempt.error)};
    case SignInGuard::Attempt::Result::Granted:
        break;
    }
    if (Passwords::VerifyPass(stored->password, password)) {
        if (!guardResetLater)
            guard.recordSuccess(code);
        return {Verdict::Accepted, 0, {}, stored->mustChange};
    }
    if (attempt.newBurst)
        logBurst(code, QStringLiteral("密码错误"));
    return {Verdict::WrongPassword, SignInGuard::waitAfter(attempt.failures), {}};
}

OperatorLogin::Outcome OperatorLogin::confirm(const QString &code, const QString &name, const QString &password)
{
    Prompter &prompter = m_context.prompter();
    if (code.trimmed().isEmpty()) {
        prompter.ShowMess(QStringLiteral("请选择用户！"), MessageKind::Information);
        m_focus = Focus::Code;
        return Outcome::Stay;
    }
    // Before the first sign-in to a server that checks the operators nothing can be read.
    const bool unread = m_context.operatorsSignInToServer() && !m_context.database().isOpen();
    if (name.trimmed().isEmpty() && !unread) {
        logRefusal(code, QStringLiteral("操作员不存在"));
        prompter.ShowMess(QStringLiteral("此操作员并不存在，请重新选择操作员！"), MessageKind::Information);
        m_focus = Focus::Code;
        return Outcome::Stay;
    }
    // The guard is the program's where the server does not check the operators.
    const bool guarded = !m_context.operatorsSignInToServer();
    const Check result = check(code, password, guarded);
    switch (result.verdict) {
    case Verdict::Accepted: {
        if (result.mustChange) {
            if (guarded)
                SignInGuard(m_context.database(), m_context.clock()).recordSuccess(code);
            return Outcome::NewPasswordNeeded;
        }
        const QString signedName = name.trimmed().isEmpty() ? lookupName(code) : name;
        return LoadOperatorState(m_context, code, signedName, Place::LoginDialog, guarded) ? Outcome::SignedIn
                                                                                           : Outcome::Stay;
    }
    case Verdict::OperatorDisabled:
    case Verdict::RoleUnusable:
        prompter.ShowMess(refusalText(result.verdict), MessageKind::Warning);
        m_focus = Focus::Code;
        return Outcome::Stay;
    case Verdict::MustWait:
        prompter.ShowMess(SignInGuard::waitMessage(result.seconds), MessageKind::Warning);
        m_focus = Focus::Password;
        return Outcome::Stay;
    case Verdict::Unavailable:
        prompter.ShowMess(result.error, MessageKind::Warning);
        m_focus = Focus::Password;
        return Outcome::Stay;
    case Verdict::UnknownOperator: // removed since its name was shown
    case Verdict::WrongPassword:
        break;
    }

    ++m_failCount;
    m_focus = Focus::Password;
    // Giving up is logged only for a dialog that began a burst, so restarting the program to guess
    // on does not fill the log either.
    if (m_failCount == MaxFailures + 1 && m_loggedBurst)
        WriteLog(m_context.database(), m_context.session(), m_context.clock(),
                 m_reLogin ? QStringLiteral("更换操作员失败！") : QStringLiteral("登录失败！"));
    // A change of operator never closes by itself: the main window behind it would take the keys
    // typed next. The waits slow guessing; the operator retries or presses 取消.
    if (m_failCount <= MaxFailures || m_reLogin) {
        prompter.ShowMess(wrongPasswordText(result.seconds), MessageKind::Information);
        return Outcome::Stay;
    }
    prompter.ShowMess(QStringLiteral("非法操作员!"), MessageKind::Error);
    return Outcome::EndProgram;
}

OperatorLogin::Outcome OperatorLogin::afterNewPassword(const QString &code, const QString &name, bool set)
{
    if (set)
        return LoadOperatorState(m_context, code, name.trimmed().isEmpty() ? lookupName(code) : name)
            ? Outcome::SignedIn
            : Outcome::Stay;
    m_context.prompter().ShowMess(QStringLiteral("没有设置新密码，不能登录！请设置新密码后再登录。"),
                                  MessageKind::Information);
    m_focus = Focus::Password;
    return Outcome::Stay;
}

int OperatorLogin::secondsToWait(const QString &code)
{
    if (code.trimmed().isEmpty())
        return 0;
    if (m_context.operatorsSignInToServer())
        return serverSecondsToWait(code, m_context.clock().now());
    return SignInGuard(m_context.database(), m_context.clock()).secondsToWait(code);
}

QString OperatorLogin::refusalText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::OperatorDisabled:
        return QStringLiteral("此操作员已被禁用，请与系统管理员联系！");
    case Verdict::RoleUnusable:
        return QStringLiteral("此操作员所属的角色已被禁用或不存在，请与系统管理员联系！");
    case Verdict::UnknownOperator:
        return QStringLiteral("此操作员并不存在，请重新选择操作员！");
    case Verdict::WrongPassword:
        return wrongPasswordText(0);
    case Verdict::Accepted:
    case Verdict::MustWait:
    case Verdict::Unavailable:
        break;
    }
    return {};
}

QString OperatorLogin::wrongPasswordText(int wait)
{
    return wait > 0 ? QStringLiteral("用户名或密码不正确，请等待 %1 秒后再试！").arg(wait)
                    : QStringLiteral("用户名或密码不正确，请重新输入！");
}

void OperatorLogin::logRefusal(const QString &code, const QString &reason)
{
    if (!m_context.database().isOpen())
        return;
    if (SignInGuard(m_context.database(), m_context.clock()).recordFailure(code, false))
        logBurst(code, reason);
}

void OperatorLogin::logBurst(const QString &code, const QString &reason)
{
    m_loggedBurst = true;
    const QString what = m_reLogin ? QStringLiteral("更换操作员失败") : QStringLiteral("登录失败");
    WriteLog(m_context.database(), code.trimmed(), m_context.clock(), what + QStringLiteral("：") + reason);
}

OperatorLogin::Outcome OperatorLogin::cancel() const
{
    return m_reLogin ? Outcome::Cancelled : Outcome::EndProgram;
}

bool OperatorLogin::LoadOperatorState(AppContext &context, const QString &typedCode, const QString &name, Place place,
                                      bool resetGuard)
{
    DataServices &data = context.data();
    Session next;
    next.CurOperCode = typedCode;
    next.CurOperName = name;
    next.CurImeName = context.session().CurImeName;

    const QString companyRead = QStringLiteral("SELECT F_Code FROM SysInfo ORDER BY F_ID");
    const QString roleRead = QStringLiteral("SELECT o.F_PartCode, p.F_empFlag, p.F_empName, p.F_Flag, p.F_ID "
                                            "FROM OperList o LEFT JOIN PartList p ON o.F_PartCode = p.F_Code "
                                            "WHERE o.F_Code = ? ORDER BY o.F_ID, p.F_ID");
    const QString settingsRead = QStringLiteral("SELECT F_Value FROM KeyValue ORDER BY F_ID");
    // To a distant server the four, and the guard's reset before them, go in one round trip.
    SignInGuard guard(context.database(), context.clock());
    QList<ReadAhead::Statement> reads {{companyRead, {}},
                                       {roleRead, {typedCode.trimmed()}},
                                       {settingsRead, {}},
                                       grantedCodesRead(typedCode.trimmed())};
    if (resetGuard)
        reads.prepend(guard.successStatement(typedCode));
    const ReadAhead ahead(context.database().connection(), reads);
    if (resetGuard)
        guard.recordSuccess(typedCode);
    const auto company = data.GetFieldValue(companyRead);
    if (!company)
        return false;
    next.CompanyName = *company;

    QSqlQuery query(context.database().connection());
    query.setForwardOnly(true);
    if (!data.OpenQuery(query, roleRead, {typedCode.trimmed()}))
        return false;
    if (query.next()) {
        next.CurPartCode = query.value(0).toString();
        next.CurEmpFlag = query.value(1).toInt();
        next.CurEmpNames = Session::parseSalesmanList(query.value(2).toString());
        next.roleDisabled = !query.value(4).isNull() && query.value(3).toBool();
    }
    query.finish();

    if (!data.OpenQuery(query, settingsRead))
        return false;
    for (int n = 0; n < next.SysKeyValues.size() && query.next(); ++n)
        next.SysKeyValues[n] = query.value(0).toString();
    query.finish();
    // Read again when the window is built should this read fail.
    next.grantedCodes = grantedCodesOf(data, typedCode.trimmed());

    // A missing or broken decimals row means the default, as a new database has.
    next.makeNumberFormats();

    using namespace ConfigKeys;
    IniConfig &config = context.config();
    next.bZDcode = config.boolValue(AutoClientCode.sectionName(), AutoClientCode.keyName(), false);
    next.iPrintNum = config.intValue(PrintRows.sectionName(), PrintRows.keyName(), DefaultPrintRows);

    context.session() = next;
    // A run of the command line records its work itself and leaves the window's proposal alone.
    if (place == Place::CommandLine)
        return true;
    // The next start offers this operator; a config.ini that cannot be written is said once.
    if (!config.setValue(LastOperatorCode.sectionName(), LastOperatorCode.keyName(), typedCode)
        && config.takeUnreportedFailure())
        context.prompter().ShowMess(QStringLiteral("无法写入配置文件 %1：%2，下次启动时将不会记住本次登录的操作员。")
                                        .arg(QDir::toNativeSeparators(config.path()), config.lastError()),
                                    MessageKind::Warning);
    WriteLog(context.database(), context.session(), context.clock(), QStringLiteral("登录成功！"));
    return true;
}
