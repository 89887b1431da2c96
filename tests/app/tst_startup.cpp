/*
 * Drives Startup end to end against a temporary home folder. A ScriptedPrompter records every
 * message and hands out queued answers and files, and a posted timer answers the login dialog from
 * inside its modal loop. Each test then checks what start() returned, its exit code, the messages
 * shown, and what ended up on disk and in config.ini. The cases are a first start that creates the
 * database and signs in, a cancelled login, recovery from a configured folder without a database,
 * a file that is not this program's database, and an unreachable PostgreSQL server that is offered
 * only retries.
 */
#include "app/Startup.h"
#include "clients/MainWindow.h"
#include "core/AppContext.h"
#include "support/ScriptedPrompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Answers the login dialog once it is up: signs in as `code`, or cancels when `code` is empty.
void answerLogin(const QString &code)
{
    // Posted with zero delay, so the lambda runs on a later pass of whatever event loop is
    // spinning, such as the one the modal login dialog runs inside start(). It must therefore be
    // queued before start() is called.
    QTimer::singleShot(0, [code] {
        QWidget *dialog = QApplication::activeModalWidget();
        // Until the active modal widget is the login dialog, the helper posts itself again and
        // returns. It keeps polling this way, without blocking, for as long as the dialog has not
        // come up.
        if (!dialog || dialog->objectName() != QStringLiteral("frmOperLogin")) {
            answerLogin(code);
            return;
        }
        if (code.isEmpty()) {
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
            return;
        }
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("edtOperCode"));
        edit->setText(code);
        // setText does not emit editingFinished, so the signal is emitted by hand. That lets the
        // dialog react to the code, as it would after typing, before OK is clicked.
        emit edit->editingFinished();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
}

// A home with a database, as --init makes it.
bool provisionHome(const QString &folder)
{
    // The prompter has no queued answers and connect gets a null error pointer. Later tests read
    // data/client.db under the same folder, so that is the file this makes.
    ScriptedPrompter prompter;
    SystemClock clock;
    AppContext context(folder, prompter, clock);
    return context.connect(nullptr);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void firstStartSignsIn();
    void cancelledLoginEndsWithoutMainWindow();
    void recoveryFindsAnotherDatabase();
    void refusedFileIsExplainedBeforeTheChoice();
    void serverOutageOffersRetryNeverAFile();
};

void TestStartup::firstStartSignsIn()
{
    QTemporaryDir home;
    ScriptedPrompter prompter;
    // A fixed clock keeps anything the first start stamps with the time the same on every run.
    FixedClock clock(QDateTime(QDate(2026, 12, 11), QTime(9, 0)));
    AppContext context(home.path(), prompter, clock);
    Startup startup(context);
    // Queued before start() so the answer is pending when the login dialog's loop runs. On a fresh
    // database the operator code 000 is expected to sign in.
    answerLogin(QStringLiteral("000"));
    QVERIFY(startup.start());
    QVERIFY(startup.mainWindow());
    QVERIFY(QFile::exists(home.filePath(QStringLiteral("data/client.db"))));
    // The visible Action101 entry is the check that sign-in reached the main window's commands.
    QVERIFY(startup.mainWindow()->action(QStringLiteral("Action101"))->isVisible());
    QCOMPARE(context.session().CurOperCode, QStringLiteral("000"));
}

void TestStartup::cancelledLoginEndsWithoutMainWindow()
{
    QTemporaryDir home;
    ScriptedPrompter prompter;
    SystemClock clock;
    AppContext context(home.path(), prompter, clock);
    Startup startup(context);
    // An empty code makes the helper click Cancel instead of signing in.
    answerLogin(QString());
    QVERIFY(!startup.start());
    QVERIFY(!startup.mainWindow());
    // Other top-level widgets may remain, so the check only looks for the main window's object
    // name, FrmMain.
    QVERIFY(QApplication::topLevelWidgets().isEmpty()
            || std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                            [](QWidget *w) { return w->objectName() == QStringLiteral("FrmMain"); }));
    // A cancelled login ends quietly, with exit code 0 and no message. The failing starts below
    // end with 1.
    QCOMPARE(startup.exitCode(), 0);
    QVERIFY(prompter.messages.isEmpty());
}

void TestStartup::recoveryFindsAnotherDatabase()
{
    QTemporaryDir home;
    QTemporaryDir shared;
    // The provisioned folder stands for a shared folder that holds a database.
    QVERIFY(provisionHome(shared.path()));
    {
        IniConfig config(home.filePath(QStringLiteral("config.ini")));
        // config.ini names a folder that does not exist, so the configured database cannot be
        // opened and start() has to ask for a file.
        config.setValue(QStringLiteral("config"), QStringLiteral("ds"), home.filePath(QStringLiteral("missing/")));
    }
    ScriptedPrompter prompter;
    SystemClock clock;
    AppContext context(home.path(), prompter, clock);
    // First a file in a folder without a database, then any file of the folder that holds one.
    QFile stray(home.filePath(QStringLiteral("notes.txt")));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();
    // Files are handed out in queue order. Both picks must be used up, as checked below, so
    // refusing the first one does not end recovery: it asks again.
    prompter.files.enqueue(stray.fileName());
    prompter.files.enqueue(shared.filePath(QStringLiteral("data/client.db")));
    Startup startup(context);
    // The login is cancelled after recovery, because only the database and config state matter
    // here.
    answerLogin(QString());
    startup.start();
    QVERIFY(prompter.files.isEmpty());
    QVERIFY(context.database().isOpen());
    // The settings now name the picked file, and config.ini's data source holds that file's folder
    // with a trailing separator.
    QCOMPARE(context.database().settings().sqliteFile, shared.filePath(QStringLiteral("data/client.db")));
    QCOMPARE(
        IniConfig(home.filePath(QStringLiteral("config.ini"))).value(QStringLiteral("Config"), QStringLiteral("DS")),
        shared.filePath(QStringLiteral("data/")));
    // Recovery must not create an empty database either in the missing folder or in the home
    // folder.
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("missing/client.db"))));
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("client.db"))));
}

void TestStartup::refusedFileIsExplainedBeforeTheChoice()
{
    QTemporaryDir home;
    // The data folder is made first, because SQLite does not create missing folders for a new
    // file.
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("data"))));
    const QString file = home.filePath(QStringLiteral("data/client.db"));
    {
        // A valid SQLite file holding an unrelated table. It is made through a separately named
        // connection so it never touches the application's default connection.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(file);
        QVERIFY(other.open());
        QSqlQuery query(other);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE orders (id integer)")));
        other.close();
    }
    // The connection is removed only after its QSqlDatabase handle has gone out of scope. Removing
    // it while a handle is alive makes Qt warn that the connection is still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    // The size is kept to show afterwards that the refused file was never written to.
    const qint64 size = QFileInfo(file).size();

    ScriptedPrompter prompter;
    SystemClock clock;
    AppContext context(home.path(), prompter, clock);
    Startup startup(context);
    // Startup logs this warning when the database is not opened. ignoreMessage makes QTest expect
    // the warning instead of printing it, and the test fails if it never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("database not opened.*")));
    QVERIFY(!startup.start()); // the choice of another file is cancelled
    QCOMPARE(startup.exitCode(), 1);
    QCOMPARE(prompter.messages.size(), 1);
    QCOMPARE(prompter.messages.front().kind, MessageKind::Error);
    QVERIFY(prompter.messages.front().text.contains(QStringLiteral("不是本程序的数据库")));
    // Same size as before, so refusing the file changed nothing in it.
    QCOMPARE(QFileInfo(file).size(), size);
}

void TestStartup::serverOutageOffersRetryNeverAFile()
{
    QTemporaryDir home;
    QTemporaryDir shared;
    QVERIFY(provisionHome(shared.path()));
    {
        IniConfig config(home.filePath(QStringLiteral("config.ini")));
        // A PostgreSQL setup pointing at port 1 of the local host, where the test counts on no
        // server answering.
        config.setValue(QStringLiteral("db"), QStringLiteral("driver"), QStringLiteral("postgres"));
        config.setValue(QStringLiteral("db"), QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        config.setValue(QStringLiteral("db"), QStringLiteral("port"), QStringLiteral("1"));
        config.setValue(QStringLiteral("db"), QStringLiteral("name"), QStringLiteral("varnel"));
    }
    ScriptedPrompter prompter;
    prompter.answers.enqueue(Prompter::Yes); // try again once, then quit
    prompter.answers.enqueue(Prompter::No);
    // A file at hand, which the old recovery would have switched the team member to for good.
    prompter.files.enqueue(shared.filePath(QStringLiteral("data/client.db")));
    SystemClock clock;
    AppContext context(home.path(), prompter, clock);
    Startup startup(context);
    // One expected warning per connection attempt: the first try and the single retry.
    for (int attempt = 0; attempt < 2; ++attempt)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("database not opened.*")));
    QVERIFY(!startup.start());
    QCOMPARE(startup.exitCode(), 1);
    QVERIFY(!startup.mainWindow());
    // Two questions, one after each failed attempt, and no other message.
    QCOMPARE(prompter.messages.size(), 2);
    for (const ScriptedPrompter::Message &message : std::as_const(prompter.messages)) {
        QCOMPARE(message.kind, MessageKind::Question);
        // Which server failed, and why.
        QVERIFY(message.text.contains(QStringLiteral("127.0.0.1:1/varnel")));
        QVERIFY(message.text.contains(QStringLiteral("是否重试")));
        // The text must be longer than the bare question with an empty reason, which shows the
        // driver's reason was put after the colon.
        QVERIFY(message.text.size()
                > QStringLiteral("无法连接网络数据库 PostgreSQL 127.0.0.1:1/varnel：\n\n是否重试？").size());
    }
    // The queued file is never asked for.
    QCOMPARE(prompter.files.size(), 1);
    const IniConfig config(home.filePath(QStringLiteral("config.ini")));
    QCOMPARE(config.value(QStringLiteral("db"), QStringLiteral("driver")), QStringLiteral("postgres"));
    // config.ini keeps the PostgreSQL driver and gains no data source folder, so the next start
    // still tries the server.
    QVERIFY(config.value(QStringLiteral("config"), QStringLiteral("ds")).isEmpty());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
