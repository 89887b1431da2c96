/*
 * Finds out and checks who runs a command-line verb. The constructor adds --operator and
 * --password-file to the parser; once the arguments are processed, credentials() or
 * firstAdministratorPassword() takes the password from a file only its owner may read, or from the
 * terminal with echo off. When input is not a terminal, these refuse instead of prompting.
 * signIn() checks the password through OperatorLogin, loads the operator's state into the session
 * and then requires the permission, emptying the session again when it is missing. Each failure
 * returns nothing or false, with its message in *refusal.
 */
#include "CommandLineSignIn.h"

#include "ActionCatalogue.h"
#include "OperatorLogin.h"
#include "SignInGuard.h"
#include "core/AppContext.h"
#include "core/Permissions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Files larger than this are refused outright, and reading never takes more than this many bytes.
constexpr qint64 LongestPasswordFile = 64 * 1024;

// The settings before echo was hidden. They are global so the signal handler can put them back;
// echoHidden has the type a handler may read.
termios typedTerminal;
volatile std::sig_atomic_t echoHidden = 0;

// Interrupted while the password is typed: the terminal gets its echo back before the program
// ends as it would have.
void restoreEchoAndStop(int signal)
{
    // Restores the terminal only if echo was really turned off. Then the default action is reset
    // and the signal raised again, so the program ends just as it would have without the handler.
    if (echoHidden)
        tcsetattr(STDIN_FILENO, TCSANOW, &typedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// One line from the terminal, not shown while typed; nothing at the end of input.
std::optional<QString> askOnTerminal(const QString &prompt)
{
    std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
    std::fflush(stderr);
    // False when stdin is not a terminal or its settings cannot be read. The line is then read
    // plainly, with no handlers and no echo change.
    const bool quiet = tcgetattr(STDIN_FILENO, &typedTerminal) == 0;
    struct sigaction stop
    {
    };
    // The previous handlers are saved, so the change lasts only while the line is typed.
    struct sigaction previous[3] {};
    const int stopSignals[3] = {SIGINT, SIGTERM, SIGQUIT};
    if (quiet) {
        stop.sa_handler = restoreEchoAndStop;
        sigemptyset(&stop.sa_mask);
        for (int n = 0; n < 3; ++n)
            sigaction(stopSignals[n], &stop, &previous[n]);
        termios hidden = typedTerminal;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        hidden.c_lflag |= ECHONL; // the Enter still moves to the next line
        // TCSAFLUSH discards input typed before the change. echoHidden turns on only if hiding
        // succeeded, so the handler never restores settings that were not changed.
        echoHidden = tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden) == 0;
    }
    std::string line;
    // getline drops the newline and fails at end of input, as with Ctrl+D.
    const bool read = bool(std::getline(std::cin, line));
    if (quiet) {
        // Echo comes back before the old handlers do, so a signal in between still finds the
        // terminal restored.
        if (echoHidden)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &typedTerminal);
        echoHidden = 0;
        for (int n = 0; n < 3; ++n)
            sigaction(stopSignals[n], &previous[n], nullptr);
    }
    if (!read) {
        std::fprintf(stderr, "\n");
        return std::nullopt;
    }
    return QString::fromLocal8Bit(line);
}

// Whether the signed-in operator may do what the window of `permission` does; "000" may do all.
bool permitted(AppContext &context, const QString &permission)
{
    const Session &session = context.session();
    // The trimmed code "000" skips the role check entirely, even when the role is disabled.
    if (session.CurOperCode.trimmed() == QStringLiteral("000"))
        return true;
    return !session.roleDisabled && HasLimit(context.data(), session, permission);
}

QString permissionCaption(const QString &permission)
{
    const ActionInfo *info = ActionCatalogue::byCode(permission);
    // Messages fall back to the bare code when the catalogue does not know it.
    return info ? info->caption : permission;
}

} // namespace

CommandLineSignIn::CommandLineSignIn(QCommandLineParser &parser)
    : m_parser(parser)
    , m_operator(
          QStringLiteral("operator"),
          QStringLiteral("以操作员 CODE 的身份运行 --backup、--restore、--export-emails、--import 或 --migrate-mdb："
                         "需要该操作员的密码和窗口中相同操作的权限。"),
          QStringLiteral("CODE"))
    , m_passwordFile(QStringLiteral("password-file"),
                     QStringLiteral("从文件 FILE 读取 --operator 的密码（用于 cron 等没有终端的场合；"
                                    "文件只能由其所有者读取，空文件即空密码）。省略时在终端输入密码。"),
                     QStringLiteral("FILE"))
{
    parser.addOption(m_operator);
    parser.addOption(m_passwordFile);
}

std::optional<CommandLineSignIn::Credentials> CommandLineSignIn::credentials(QString *refusal) const
{
    const QString code = m_parser.value(m_operator).trimmed();
    if (code.isEmpty()) {
        *refusal = QStringLiteral("此操作需要登录：请用 --operator 指定操作员编号，密码在终端输入或用 "
                                  "--password-file 指定密码文件。没有做任何操作。");
        return std::nullopt;
    }
    // A password file takes precedence, so nothing is asked on the terminal.
    if (m_parser.isSet(m_passwordFile)) {
        const auto password = readPasswordFile(m_parser.value(m_passwordFile), refusal);
        if (!password)
            return std::nullopt;
        return Credentials {code, *password};
    }
    // Without a terminal (cron, a pipe), this refuses rather than read the password from
    // redirected input.
    if (!isatty(STDIN_FILENO)) {
        *refusal = QStringLiteral("没有终端可以输入操作员 %1 的密码：请用 --password-file 指定只有所有者可读的"
                                  "密码文件。没有做任何操作。")
                       .arg(code);
        return std::nullopt;
    }
    const auto typed = askOnTerminal(QStringLiteral("操作员 %1 的密码：").arg(code));
    if (!typed) {
        *refusal = QStringLiteral("没有输入密码，没有做任何操作。");
        return std::nullopt;
    }
    return Credentials {code, *typed};
}

bool CommandLineSignIn::operatorGiven() const
{
    return m_parser.isSet(m_operator);
}

bool CommandLineSignIn::hasPasswordFile() const
{
    return m_parser.isSet(m_passwordFile);
}

std::optional<QString> CommandLineSignIn::firstAdministratorPassword(QString *refusal) const
{
    if (m_parser.isSet(m_passwordFile)) {
        const auto password = readPasswordFile(m_parser.value(m_passwordFile), refusal);
        // A file that is empty or only blanks is refused here. When reading failed,
        // readPasswordFile has already set *refusal and the empty optional is returned. The file's
        // content is otherwise returned untrimmed.
        if (password && password->trimmed().isEmpty()) {
            *refusal = QStringLiteral("密码文件是空的：数据库服务器不接受空密码。");
            return std::nullopt;
        }
        return password;
    }
    if (!isatty(STDIN_FILENO)) {
        *refusal = QStringLiteral("没有终端可以输入密码，也没有用 --password-file 指定密码文件。");
        return std::nullopt;
    }
    const auto typed = askOnTerminal(QStringLiteral("操作员 000（系统管理员）的新密码："));
    // Asks a second time only if the first line arrived. A mismatch after trimming, an empty
    // password or end of input all give the same refusal; " abc " and "abc" match and yield "abc".
    const auto again = typed ? askOnTerminal(QStringLiteral("再输一遍：")) : std::nullopt;
    if (!typed || !again || typed->trimmed() != again->trimmed() || typed->trimmed().isEmpty()) {
        *refusal = QStringLiteral("两次输入的密码不一致或为空。");
        return std::nullopt;
    }
    return typed->trimmed();
}

std::optional<QString> CommandLineSignIn::readPasswordFile(const QString &path, QString *refusal)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Opened first and then looked at, so the file checked is the file read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *refusal = QStringLiteral("无法读取密码文件 %1：%2").arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    struct stat info
    {
    };
    QByteArray content;
    bool ok = fstat(fd, &info) == 0;
    if (!ok)
        *refusal = QStringLiteral("无法读取密码文件 %1：%2").arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    else if (!S_ISREG(info.st_mode)) {
        *refusal = QStringLiteral("密码文件 %1 不是普通文件。").arg(shown);
        ok = false;
    } else if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        *refusal = QStringLiteral("密码文件 %1 其他用户也能读取，为安全起见不使用它：请执行 chmod 600 %1 "
                                  "使它只有所有者可读。")
                       .arg(shown);
        ok = false;
    } else if (info.st_size > LongestPasswordFile) {
        *refusal = QStringLiteral("密码文件 %1 太大，不像是密码文件。").arg(shown);
        ok = false;
    } else {
        QFile file;
        // Opening the descriptor with QFile's default handle flags does not take ownership, so
        // ::close below closes it exactly once.
        ok = file.open(fd, QIODevice::ReadOnly);
        if (ok)
            content = file.read(LongestPasswordFile);
        if (!ok || file.error() != QFileDevice::NoError) {
            *refusal = QStringLiteral("无法读取密码文件 %1：%2").arg(shown, file.errorString());
            ok = false;
        }
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    // Decoded as UTF-8 untrimmed, so a trailing newline stays in the result. An empty file gives
    // the empty string.
    return QString::fromUtf8(content);
}

bool CommandLineSignIn::signIn(AppContext &context, const Credentials &credentials, const QString &permission,
                               QString *refusal)
{
    OperatorLogin login(context, false);
    const QString &code = credentials.code;
    const OperatorLogin::Check result = login.check(code, credentials.password);
    switch (result.verdict) {
    case OperatorLogin::Verdict::Accepted:
        // The new password is set in the sign-in window, which asks for it twice.
        if (result.mustChange) {
            *refusal = QStringLiteral("操作员 %1 必须先设置新密码：请先在程序窗口中登录并按提示设置新密码，"
                                      "然后再使用命令行。没有做任何操作。")
                           .arg(code);
            return false;
        }
        break;
    case OperatorLogin::Verdict::UnknownOperator:
        *refusal = QStringLiteral("操作员 %1 并不存在！").arg(code);
        return false;
    case OperatorLogin::Verdict::OperatorDisabled:
    case OperatorLogin::Verdict::RoleUnusable:
        *refusal = OperatorLogin::refusalText(result.verdict);
        return false;
    case OperatorLogin::Verdict::MustWait:
        *refusal = SignInGuard::waitMessage(result.seconds);
        return false;
    case OperatorLogin::Verdict::WrongPassword:
        *refusal = result.seconds > 0 ? OperatorLogin::wrongPasswordText(result.seconds)
                                      : QStringLiteral("用户名或密码不正确！");
        return false;
    case OperatorLogin::Verdict::Unavailable:
        *refusal = result.error;
        return false;
    }
    const QString name = login.lookupName(code);
    // The name is looked up only after the password is accepted. A blank name, or a failure to
    // load the operator's state, refuses the sign-in.
    if (name.trimmed().isEmpty()
        || !OperatorLogin::LoadOperatorState(context, code, name, OperatorLogin::Place::CommandLine)) {
        *refusal = QStringLiteral("无法读取操作员 %1 的资料，没有做任何操作。").arg(code);
        return false;
    }
    // permitted() reads the session, so it runs only after the state is loaded. On refusal the
    // session is reset, so no signed-in state remains.
    if (!permitted(context, permission)) {
        *refusal = QStringLiteral("对不起，操作员 %1 没有“%2”的权限，没有做任何操作。")
                       .arg(code, permissionCaption(permission));
        context.session() = Session {};
        return false;
    }
    return true;
}
