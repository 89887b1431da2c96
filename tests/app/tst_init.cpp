/*
 * Runs the built program as a separate process with --home and --init, and checks what it leaves
 * on disk. A new home gets a database, and a second run leaves its rows unchanged. A folder in
 * config.ini that does not exist, a foreign file, a file that is not a database, a full disk, and
 * a damaged or read-only database each end in a non-zero exit code with a Chinese message, and the
 * file's bytes stay as they were where one existed. The helpers in the anonymous namespace build
 * and inspect SQLite files directly. run() starts the program and can change the child process
 * before it starts, for example to limit file size or switch user.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Exit code the child gives in readOnlyFileIsReported when it cannot switch user. This lets the
// test tell that case apart from the program's own exit code 1 and skip instead of failing.
constexpr int CouldNotDropPrivileges = 77;

// SHA-256 of the file's raw bytes, used to prove that a run left a file byte for byte as it was. A
// file that cannot be opened gives an empty array.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Runs statements on a SQLite file directly, as another program would.
bool runOn(const QString &file, const QStringList &statements)
{
    // ok stays false from the first failure on, so the result reports whether the open and every
    // statement all succeeded.
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(file);
        // An empty statement list makes the open alone decide the result, which the "not a
        // database" row relies on.
        ok = db.open();
        for (const QString &sql : statements) {
            QSqlQuery query(db);
            // Once ok is false, the && keeps query.exec from being called, so the statements after
            // a failed one are skipped rather than run.
            ok = ok && query.exec(sql);
        }
        // The QSqlDatabase and QSqlQuery objects live only inside the braces. By the time
        // removeDatabase runs, no handle to the connection is left, and the "fixture" name is free
        // for the next call.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}

// The files SQLite makes beside a database it writes to.
bool journalsBeside(const QString &file)
{
    // SQLite makes these files by adding a suffix to the database path: a rollback journal, a
    // write-ahead log and its shared-memory file. The function returns true as soon as any one of
    // them exists.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        if (QFile::exists(file + QString::fromLatin1(suffix)))
            return true;
    return false;
}

} // namespace

// The program itself: provisioning a home from the command line.
class TestInit : public QObject
{
    Q_OBJECT
private slots:
    void initCreatesHomeAndChangesNothingLater();
    void unreachableConfiguredFolderFails();
    void refusedFileIsLeftAsItWas_data();
    void refusedFileIsLeftAsItWas();
    void failedInitLeavesFileAsItWas();
    void damageIsReported_data();
    void damageIsReported();
    void readOnlyFileIsReported();
    void help();

private:
    // `inChild` runs in the new process before the program starts (limits, another user).
    static int run(const QStringList &arguments, QByteArray *output = nullptr,
                   const std::function<void()> &inChild = {})
    {
        QProcess process;
        // Standard output and error are merged, so a message is found whichever channel the
        // program writes it to.
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (inChild)
            process.setChildProcessModifier(inChild);
        process.start(QStringLiteral(VARNEL_CRM_BINARY), arguments);
        // A run that takes longer than a minute, or that ends by a signal, returns -1. That value
        // equals neither 0 nor 1 and is not > 0, so a hang or a crash fails every check made on
        // the code.
        if (!process.waitForFinished(60000))
            return -1;
        if (output)
            *output = process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // Digest of the database's contents rather than its bytes. For each table every row adds its
    // first 20 column values as text, each followed by '|', and the whole is hashed. Pages
    // rewritten with the same rows therefore compare equal. Columns past a table's last one read
    // as empty strings.
    static QByteArray tableDump(const QString &file)
    {
        QByteArray dump;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dump"));
            db.setDatabaseName(file);
            if (db.open()) {
                for (const QString &table : db.tables()) {
                    QSqlQuery query(db);
                    query.exec(QStringLiteral("SELECT * FROM ") + table);
                    while (query.next())
                        for (int i = 0; i < 20; ++i)
                            dump += query.value(i).toString().toUtf8() + '|';
                }
            }
            db.close();
        }
        // As in runOn, the handle is out of scope before the "dump" connection is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("dump"));
        return QCryptographicHash::hash(dump, QCryptographicHash::Sha256);
    }
};

void TestInit::initCreatesHomeAndChangesNothingLater()
{
    QTemporaryDir dir;
    // The home folder's name has non-ASCII characters and a space, so the path must reach the
    // program as one argument, unchanged.
    const QString home = dir.filePath(QStringLiteral("新的 家"));
    QByteArray output;
    QCOMPARE(run({QStringLiteral("--home"), home, QStringLiteral("--init")}, &output), 0);
    const QString database = home + QStringLiteral("/data/client.db");
    QVERIFY2(QFile::exists(database), output.constData());
    QVERIFY(!QFile::exists(home + QStringLiteral("/config.ini"))); // written only when a key is
    const QByteArray first = tableDump(database);
    QVERIFY(!first.isEmpty());

    // A second --init on a home that already exists must succeed and leave every row as the first
    // run made it.
    QCOMPARE(run({QStringLiteral("--home"), home, QStringLiteral("--init")}), 0);
    QCOMPARE(tableDump(database), first);
}

void TestInit::unreachableConfiguredFolderFails()
{
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // config.ini sets ds to a folder that does not exist. The program must fail with exit code 1
    // rather than create the folder and an empty database in it.
    config.write("[config]\nds=" + dir.filePath(QStringLiteral("elsewhere/")).toUtf8() + "\n");
    config.close();
    QByteArray output;
    QCOMPARE(run({QStringLiteral("--home"), dir.path(), QStringLiteral("--init")}, &output), 1);
    QVERIFY(!QDir(dir.filePath(QStringLiteral("elsewhere"))).exists()); // no empty database made there
    QVERIFY(QString::fromLocal8Bit(output).contains(QStringLiteral("不存在")));
}

void TestInit::refusedFileIsLeftAsItWas_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("reason");
    QTest::newRow("another program's tables")
        << QByteArray()
        << QStringList {"CREATE TABLE notes (F_ID integer, body text)", "INSERT INTO notes VALUES (1, 'x')"}
        << QStringLiteral("不是本程序的数据库");
    QTest::newRow("not a database") << QByteArray("客户名单\n").repeated(500) << QStringList {}
                                    << QStringLiteral("无法打开数据库");
}

void TestInit::refusedFileIsLeftAsItWas()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, statements);
    QFETCH(QString, reason);
    QTemporaryDir home;
    const QString database = home.filePath(QStringLiteral("data/client.db"));
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("data"))));
    QFile file(database);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // For the text row the list is empty, so runOn only opens and closes the file. The hash is
    // taken only after that connection is gone, so later reads compare against the file as it
    // stands.
    QVERIFY(runOn(database, statements));
    const QByteArray before = fileHash(database);

    QByteArray output;
    QCOMPARE(run({QStringLiteral("--home"), home.path(), QStringLiteral("--init")}, &output), 1);
    QVERIFY2(QString::fromLocal8Bit(output).contains(reason), output.constData());
    // Unchanged bytes and no journal beside the file show that the refusal came before anything
    // was written.
    QCOMPARE(fileHash(database), before);
    QVERIFY(!journalsBeside(database));
}

void TestInit::failedInitLeavesFileAsItWas()
{
#ifndef RLIMIT_FSIZE
    QSKIP("no file size limit to stand in for a full disk");
#else
    // An empty file left by an earlier attempt; the disk fills up long before the schema is written.
    QTemporaryDir home;
    const QString database = home.filePath(QStringLiteral("data/client.db"));
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("data"))));
    QFile file(database);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Runs in the child only. The 32 KiB limit makes writes past that size fail, and ignoring
    // SIGXFSZ turns the signal that would otherwise end the process into a failed write the
    // program must report.
    auto fullDisk = [] {
        const rlimit limit {32 * 1024, 32 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
    };
    QByteArray output;
    // Any positive code counts as the failure expected. The file that was empty must still be
    // empty, so no half-written schema is left for the next run to trip over.
    QVERIFY(run({QStringLiteral("--home"), home.path(), QStringLiteral("--init")}, &output, fullDisk) > 0);
    QCOMPARE(QFileInfo(database).size(), 0);
    QVERIFY(!journalsBeside(database));

    // Nothing half made stands in the way once there is room.
    QCOMPARE(run({QStringLiteral("--home"), home.path(), QStringLiteral("--init")}, &output), 0);
    QVERIFY(!tableDump(database).isEmpty());
#endif
}

void TestInit::damageIsReported_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("reported");
    QTest::newRow("dropped tables") << QStringLiteral("drop") << QStringList {"不完整", "t_client", "OperList"};
    QTest::newRow("corrupted page") << QStringLiteral("corrupt") << QStringList {"已损坏"};
}

void TestInit::damageIsReported()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, reported);
    QTemporaryDir home;
    QCOMPARE(run({QStringLiteral("--home"), home.path(), QStringLiteral("--init")}), 0);
    const QString database = home.filePath(QStringLiteral("data/client.db"));
    if (damage == QStringLiteral("drop")) {
        // Drops two tables through a direct connection. Both names must then appear in the
        // program's output.
        QVERIFY(runOn(database, {"DROP TABLE t_client", "DROP TABLE OperList"}));
    } else {
        // The root page of a table the start never reads; quick_check reads every page.
        qint64 page = 0;
        qint64 pageSize = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pages"));
            db.setDatabaseName(database);
            QVERIFY(db.open());
            QSqlQuery query(db);
            // sqlite_master gives the table's root page number, counted from 1, and page_size
            // gives its size in bytes, so the page starts at (page - 1) * pageSize. For example,
            // page 5 of 4096-byte pages starts at byte 16384.
            QVERIFY(query.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'cfg_Grid'")));
            QVERIFY(query.next());
            page = query.value(0).toLongLong();
            QVERIFY(query.exec(QStringLiteral("PRAGMA page_size")) && query.next());
            pageSize = query.value(0).toLongLong();
            // The statement is finished and the connection closed before removeDatabase, so
            // nothing still holds the file while it is overwritten.
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pages"));
        QFile file(database);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek((page - 1) * pageSize));
        // Overwrites that one page with a single repeated byte. The file keeps its size and the
        // other pages stay intact.
        file.write(QByteArray(int(pageSize), '\xa5'));
        file.close();
    }
    const QByteArray before = fileHash(database);

    QByteArray output;
    // Only a non-zero code is required here, since each kind of damage may give its own code.
    QVERIFY(run({QStringLiteral("--home"), home.path(), QStringLiteral("--init")}, &output) > 0);
    for (const QString &text : reported)
        QVERIFY2(QString::fromLocal8Bit(output).contains(text), output.constData());
    // The ready message must be absent on failure, even though other lines were printed.
    QVERIFY(!output.contains("程序目录已就绪"));
    QCOMPARE(fileHash(database), before);
}

void TestInit::readOnlyFileIsReported()
{
    QTemporaryDir home;
    QCOMPARE(run({QStringLiteral("--home"), home.path(), QStringLiteral("--init")}), 0);
    const QString database = home.filePath(QStringLiteral("data/client.db"));
    // Read bits only, for owner, group and others, so only a process that ignores permissions
    // could write the file.
    QVERIFY(QFile::setPermissions(database, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray before = fileHash(database);

    // Permissions do not stop root, so as root the program runs as "nobody", for whom the folders
    // are open and only the file is read-only.
    std::function<void()> asNobody;
    if (::geteuid() == 0) {
        // Home and data get full access for owner and others, so the other user can enter the
        // folders and create files there. Only the database file's own bits then stand in its way.
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther
            | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(home.path(), open));
        QVERIFY(QFile::setPermissions(home.filePath(QStringLiteral("data")), open));
        asNobody = [] {
            // Runs in the child while it is still root. The groups and the group id are set before
            // setuid because, once the user id is dropped, the process can no longer change them.
            // Any failure ends the child with CouldNotDropPrivileges before the program starts.
            const gid_t group = 65534;
            if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(65534) != 0)
                ::_exit(CouldNotDropPrivileges);
        };
    }
    QByteArray output;
    const int code = run({QStringLiteral("--home"), home.path(), QStringLiteral("--init")}, &output, asNobody);
    // This code can only come from the child modifier, since the program itself is expected to
    // give 1.
    if (code == CouldNotDropPrivileges)
        QSKIP("running as root and unable to run the program as another user, for whom a file can be read-only");
    QCOMPARE(code, 1);
    const QString text = QString::fromLocal8Bit(output);
    QVERIFY2(text.contains(QStringLiteral("数据库文件是只读的")), output.constData());
    // The message must name the file by its absolute path, written with the platform's own
    // separators.
    QVERIFY2(text.contains(QDir::toNativeSeparators(QFileInfo(database).absoluteFilePath())), output.constData());
    QCOMPARE(fileHash(database), before);
}

void TestInit::help()
{
    QByteArray output;
    QCOMPARE(run({QStringLiteral("--help")}, &output), 0);
    QVERIFY(output.contains("--home"));
    QVERIFY(output.contains("--init"));
    // Every line in Chinese: Qt's own headings and option texts never show.
    const QString text = QString::fromUtf8(output);
    for (const QString &chinese :
         {QStringLiteral("用法："), QStringLiteral("[选项]"), QStringLiteral("选项："), QStringLiteral("参数："),
          QStringLiteral("显示本帮助后退出。"), QStringLiteral("显示版本号后退出。")})
        QVERIFY2(text.contains(chinese), qPrintable(chinese));
    for (const char *english : {"Usage", "Options", "Arguments", "Displays", "help-all", "information"})
        QVERIFY2(!output.contains(english), english);

    // The version project() names in CMakeLists.txt.
    QCOMPARE(run({QStringLiteral("--version")}, &output), 0);
    QCOMPARE(QString::fromUtf8(output).trimmed(), QStringLiteral("Varnel客户管理软件(企业版) " VARNEL_PROJECT_VERSION));
    // An unknown option and an option with its value missing each end with exit code 1, and a
    // Chinese message opens the output.
    QCOMPARE(run({QStringLiteral("--nonsense")}, &output), 1);
    QVERIFY2(QString::fromUtf8(output).startsWith(QStringLiteral("未知的选项“nonsense”。")), output.constData());
    QCOMPARE(run({QStringLiteral("--home")}, &output), 1);
    QVERIFY2(QString::fromUtf8(output).startsWith(QStringLiteral("“--home”后缺少值。")), output.constData());
}

QTEST_GUILESS_MAIN(TestInit)
#include "tst_init.moc"
