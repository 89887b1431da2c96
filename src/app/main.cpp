/*
 * Runs the program in one of two modes. A console-only pass first parses the command line under a
 * plain QCoreApplication. That pass is enough for help, version, a legacy-database migration,
 * --init or --import provisioning and maintenance, and each of these ends the process with its own
 * exit code. Only when none of them is asked for is the probe destroyed and a QApplication built.
 * Startup then shows the splash, connects and signs the operator in before the main window runs
 * the event loop.
 */
#include "access/CommandLineSignIn.h"
#include "app/ConsolePrompter.h"
#include "app/Startup.h"
#include "app/SystemDesktop.h"
#include "clients/MainWindow.h"
#include "core/AppContext.h"
#include "core/AppInfo.h"
#include "core/ServerRoles.h"
#include "core/Session.h"
#include "maintenance/ImportCommandLine.h"
#include "maintenance/LegacyCommandLine.h"
#include "maintenance/MaintenanceCommandLine.h"
#include "widgets/ApplicationSetup.h"
#include "widgets/MessageBox.h"
#include "widgets/WriteWaitNotice.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QHash>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// What the first pass chose; import is set only when --import is given, and migrateMdb stays empty
// unless --migrate-mdb names a file.
struct Options
{
    QString home;
    bool init = false;
    std::optional<ImportCommandLine::Request> import;
    bool maintenance = false;
    QString migrateMdb; // --migrate-mdb FILE
    bool dryRun = false;
};

// The parser's own words (the usage line, headings, errors) in Chinese, whether or not Qt's
// catalogue is installed.
class CommandLineTexts : public QTranslator
{
public:
    // Declared non-empty so that it is not passed over as an empty catalogue when texts are looked
    // up.
    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // Other contexts get an empty string, and the lookup falls back to another translator or
        // to the source text.
        if (qstrcmp(context, "QCommandLineParser") != 0)
            return {};
        static const QHash<QByteArray, QString> texts {
            {"Usage: %1", QStringLiteral("用法：%1")},
            {"[options]", QStringLiteral("[选项]")},
            {"Options:", QStringLiteral("选项：")},
            {"Arguments:", QStringLiteral("参数：")},
            {"Unknown option '%1'.", QStringLiteral("未知的选项“%1”。")},
            {"Unknown options: %1.", QStringLiteral("未知的选项：%1。")},
            {"Missing value after '%1'.", QStringLiteral("“%1”后缺少值。")},
            {"Unexpected value after '%1'.", QStringLiteral("“%1”后不应有值。")},
        };
        // A text missing from the table, such as a parser message not listed, comes back empty and
        // so stays in English.
        return texts.value(QByteArray(sourceText));
    }
};

// The command line is read before any window system is touched, so --help and --init work on a
// machine without a display. Help and version are options of our own: Qt's describe themselves in
// English.
Options parseOptions(QCommandLineParser &parser, const MaintenanceCommandLine &maintenance,
                     const QStringList &arguments)
{
    parser.setApplicationDescription(AppInfo::ApplicationTitle);
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("显示本帮助后退出。"));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("显示版本号后退出。"));
    parser.addOption(helpOption);
    parser.addOption(versionOption);
    const QCommandLineOption homeOption(QStringLiteral("home"),
                                        QStringLiteral("程序目录（config.ini、data/client.db 所在的目录）。"),
                                        QStringLiteral("DIR"));
    const QCommandLineOption initOption(QStringLiteral("init"),
                                        QStringLiteral("建立程序目录和数据库（含全部基础数据）后退出，不打开窗口；"
                                                       "已有的程序目录保持不变。"));
    const QCommandLineOption importOption(QStringLiteral("import"),
                                          QStringLiteral("按保存的字段对应导入客户资料（.xlsx、.xls、.csv）后退出。"
                                                         "需要 --operator 登录，并有“导入客户资料”的权限。"),
                                          QStringLiteral("FILE"));
    const QCommandLineOption sheetOption(QStringLiteral("sheet"), QStringLiteral("导入的工作表（默认第一个）。"),
                                         QStringLiteral("NAME"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"), QStringLiteral("只试运行导入，不写入任何资料。"));
    const QCommandLineOption matchOption(
        QStringLiteral("match"),
        QStringLiteral("导入时按什么认出已有客户（已有的保持不变）：name 客户名称（默认）、"
                       "mobile 手机、code 客户编号、taxno 税号。"),
        QStringLiteral("KEY"), QStringLiteral("name"));
    parser.addOption(homeOption);
    parser.addOption(initOption);
    const QCommandLineOption skipRefusedOption(
        QStringLiteral("skip-refused"),
        QStringLiteral("有被拒绝的行时，只导入正确的行，被拒绝的行导出到程序目录的 exports 中（默认全部不导入）。"));
    const QCommandLineOption migrateOption(
        QStringLiteral("migrate-mdb"),
        QStringLiteral(
            "把旧版程序的数据库 client.mdb 导入到新的或没有客户的数据库后退出（与 --dry-run 一起使用时只试运行）。"
            "需要 --operator 登录，并有“数据备份恢复”的权限。"),
        QStringLiteral("FILE"));
    parser.addOptions({importOption, sheetOption, dryRunOption, matchOption, skipRefusedOption, migrateOption});
    // A bad option prints the error and the full help to standard error and ends the process with
    // 1 before any window exists.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n\n%s", parser.errorText().toLocal8Bit().constData(),
                     parser.helpText().toLocal8Bit().constData());
        std::exit(1);
    }
    // Help and version end the process here with 0, so no later option is acted on.
    if (parser.isSet(helpOption)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        std::exit(0);
    }
    if (parser.isSet(versionOption)) {
        std::printf("%s %s\n", AppInfo::ApplicationTitle.toLocal8Bit().constData(),
                    QCoreApplication::applicationVersion().toLocal8Bit().constData());
        std::exit(0);
    }
    // Aggregate order is home, init, import, maintenance, migrateMdb, dryRun; the last two are
    // filled in just below.
    Options options {
        parser.value(homeOption), parser.isSet(initOption), std::nullopt, maintenance.requested(), {}, false};
    options.migrateMdb = parser.value(migrateOption);
    options.dryRun = parser.isSet(dryRunOption);
    // The same --dry-run flag goes both into the request and into options.dryRun for
    // --migrate-mdb; the credentials are left empty for provision() to fill.
    if (parser.isSet(importOption))
        options.import = ImportCommandLine::Request {parser.value(importOption), parser.value(sheetOption),
                                                     parser.isSet(dryRunOption), {},
                                                     parser.value(matchOption),  parser.isSet(skipRefusedOption)};
    return options;
}

void say(const QString &text)
{
    // Progress goes to standard output, while errors in this file go to standard error.
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
}

// A team database: the owner's --init makes (or brings up to date) a login role per operator,
// the row-level rules and the grants, and says what it made.
bool secureTeamDatabase(AppContext &context, const CommandLineSignIn &signIn)
{
    QString why;
    const bool installed = ServerRoles::isInstalled(context.database());
    std::optional<QString> password;
    // A password is taken only for a first install or when a password file is given; otherwise
    // install() receives no password.
    if (!installed || signIn.hasPasswordFile()) {
        password = signIn.firstAdministratorPassword(&why);
        // A missing password is reported but is not fatal: the install still runs.
        if (!password)
            say(QStringLiteral("没有设置操作员 000 的密码（%1），它暂时不能登录。").arg(why));
    }
    ServerRoles::InstallReport report;
    QString error;
    if (!ServerRoles::install(context.database(), password, &report, &error)) {
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("无法建立服务器端的操作员角色和行级安全：%1").arg(error).toLocal8Bit().constData());
        return false;
    }
    for (const QString &line : std::as_const(report.changes))
        say(line);
    if (!report.withoutPassword.isEmpty())
        say(QStringLiteral("以下操作员还没有密码，不能登录，请系统管理员在“操作员管理”中为他们设置初始密码：%1")
                .arg(report.withoutPassword.join(QStringLiteral("、"))));
    // Tells the owner whether the server itself also slows down failed logins, and how to turn
    // that on if it does not.
    say(report.authDelayLoaded
            ? QStringLiteral("服务器已加载 auth_delay：登录失败时服务器也会延迟应答。")
            : QStringLiteral("服务器没有加载 auth_delay。要让服务器也减慢猜测密码，请在 postgresql.conf 中设置 "
                             "shared_preload_libraries = 'auth_delay' 和 auth_delay.milliseconds = 1000，"
                             "然后重新启动 PostgreSQL。"));
    say(QStringLiteral("各工作站的 config.ini 只需 [db] 的 driver、host、port 和 name，不要再写 user，"
                       "也不要再保存共用的数据库密码：每个操作员以自己的编号和密码登录。"));
    return true;
}

int provision(const QString &home, std::optional<ImportCommandLine::Request> import, const CommandLineSignIn &signIn)
{
    // Without a sign-in nothing is opened, so not even a new database is made.
    if (import) {
        QString refusal;
        const auto credentials = signIn.credentials(&refusal);
        if (!credentials) {
            std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
            return 1;
        }
        import->credentials = *credentials;
    }
    ConsolePrompter prompter;
    SystemClock clock;
    AppContext context(home, prompter, clock);
    QString error;
    // An existing database is read page by page here, so damage shows before anyone works on it.
    if (!context.connect(&error, AppContext::Verification::SchemaAndPages)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // An import ends here with its own exit code, so securing the team database runs only for a
    // plain --init.
    if (import)
        return ImportCommandLine::run(context, *import);
    // Only a PostgreSQL database gets roles and row-level rules; other engines are ready once
    // connected.
    if (context.database().engine() == Engine::Postgres && !secureTeamDatabase(context, signIn))
        return 1;
    std::fprintf(stdout, "%s\n",
                 QStringLiteral("程序目录已就绪：%1")
                     .arg(QDir::toNativeSeparators(context.home().folder()))
                     .toLocal8Bit()
                     .constData());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    QString home;
    {
        // The probe lives only in this block: the early modes finish inside it, and it is gone
        // before the QApplication below is made.
        QCoreApplication probe(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("varnel-crm"));
        QCoreApplication::setApplicationVersion(AppInfo::Version);
        CommandLineTexts texts;
        QCoreApplication::installTranslator(&texts);
        QCommandLineParser parser;
        const MaintenanceCommandLine maintenance(parser);
        const CommandLineSignIn signIn(parser);
        options = parseOptions(parser, maintenance, QCoreApplication::arguments());
        // The program home is resolved from --home, the VARNEL_HOME variable and the program's
        // folder.
        home = ProgramHome::resolve(options.home, qEnvironmentVariable("VARNEL_HOME"),
                                    QCoreApplication::applicationDirPath());
        // Order of precedence: --migrate-mdb, then --init or --import, then maintenance; only the
        // first that applies runs.
        if (!options.migrateMdb.isEmpty()) {
            ConsolePrompter prompter;
            return LegacyCommandLine::run(home, prompter, options.migrateMdb, options.dryRun, signIn);
        }
        if (options.init || options.import)
            return provision(home, options.import, signIn);
        if (options.maintenance) {
            ConsolePrompter prompter;
            return maintenance.run(home, prompter, signIn);
        }
    }

    useChineseDatesInQtDialogs();
    QApplication app(argc, argv);
    // A missing Qt translation is only logged; start-up goes on.
    if (!setUpApplication(app))
        qWarning("Qt's Chinese translation (qt6-translations-l10n) is not installed");
    // The splash and login windows close before the main window opens, so closing the last window
    // must not end the program at that point.
    QApplication::setQuitOnLastWindowClosed(false);

    MessageBoxPrompter prompter;
    SystemClock clock;
    SystemDesktop desktop;
    AppContext context(home, prompter, clock, &desktop);
    WriteWaitNotice waitNotice;
    // The notice watches the same database the context uses, starting before the first connection
    // is made.
    waitNotice.watch(context.database());
    Startup startup(context);
    if (!startup.start())
        return startup.exitCode();

    MainWindow *window = startup.mainWindow();
    // Startup keeps ownership of the window, so it is not deleted on close; quitting follows
    // either its destruction or the closing of the last window.
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    QObject::connect(qApp, &QApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    return app.exec();
}
