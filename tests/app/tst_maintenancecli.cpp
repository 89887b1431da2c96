/*
 * Runs the built program's maintenance options (backup, restore, email export and client import)
 * against a TestDatabase, whose home folder is passed with --home. The tests check the exit codes,
 * the printed messages, the files written and what changed in the data. The test seeds rows and
 * reads them back through its own connection to the same database. Most runs sign in with
 * --operator and a --password-file written by passwordFile(). The sign-in tests add roles,
 * permissions and operators with addOperator(), then check refusals, the wait after wrong
 * passwords and the log rows. Restores go through runWhileClosed(), which drops the test's
 * connection for the length of the run.
 */
#include "access/OperatorAdmin.h"
#include "access/OperatorLogin.h"
#include "access/SignInGuard.h"
#include "core/Backup.h"
#include "core/ConfigKeys.h"
#include "core/IniConfig.h"
#include "core/Passwords.h"
#include "core/ServerRoles.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The maintenance verbs of the program itself, on the database the home's config.ini names.
class TestMaintenanceCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void backupChangeRestore();
    void restoreAsksUnlessYes();
    void exportEmails();
    void importClients();
    void refusedWithoutSignIn_data();
    void refusedWithoutSignIn();
    void signedInOperatorsWork();
    void waitsAfterWrongPasswords();
    void securedDatabaseIsTheOwners();

private:
    // Holds every password file made by this test object. The files are numbered from a counter
    // that is static in passwordFile, so a name is never reused within one run.
    QTemporaryDir m_files;

    // A password file only its owner may read (or with other permissions, to be refused).
    QString passwordFile(const QByteArray &password,
                         QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
    {
        static int made = 0;
        QFile file(m_files.filePath(QStringLiteral("password%1").arg(++made)));
        // A failed open or a short write gives an empty path rather than a file with a partial
        // password.
        if (!file.open(QIODevice::WriteOnly) || file.write(password) != password.size())
            return {};
        file.close();
        // Permissions are set after the content is written and the file closed. The default gives
        // read and write to the owner only, and the "file others may read" case shows the program
        // refuses anything wider.
        file.setPermissions(permissions);
        return file.fileName();
    }
    // The built-in operator with its empty password: an empty file.
    QStringList asSuperUser(const QString &home) { return signedIn(home, QStringLiteral("000"), ""); }
    // Sign-in arguments for the operator with this code, with the password written to a fresh
    // file. Callers append the verb and its values.
    QStringList signedIn(const QString &home, const QString &code, const QByteArray &password)
    {
        return {QStringLiteral("--home"), home, QStringLiteral("--operator"), code, QStringLiteral("--password-file"),
                passwordFile(password)};
    }
    // Makes a role named R plus the code (for example R010 for 010) in PartList, with scope in
    // F_empFlag. It then grants each permission code in PartLimit and adds the operator in
    // OperList, storing the password as Passwords::SavePass returns it, or an empty string if it
    // returns none. Returns false at the first insert that fails, leaving the earlier rows in
    // place.
    static bool addOperator(TestDatabase &db, const QString &code, const QString &name, const QString &password,
                            const QStringList &permissions, int scope = 0)
    {
        const QString role = QStringLiteral("R") + code;
        if (!db.data().RunSQL(QStringLiteral("INSERT INTO PartList (F_Code, F_Name, F_empFlag) VALUES (?, ?, ?)"),
                              {role, role, scope}))
            return false;
        for (const QString &permission : permissions)
            if (!db.data().RunSQL(QStringLiteral("INSERT INTO PartLimit (F_PartCode, F_LmtCode) VALUES (?, ?)"),
                                  {role, permission}))
                return false;
        return db.data().RunSQL(
            QStringLiteral("INSERT INTO OperList (F_Code, F_Name, F_PassWord, F_PartCode) VALUES (?, ?, ?, ?)"),
            {code, name, Passwords::SavePass(password).value_or(QString()), role});
    }
    static qint64 count(TestDatabase &db, const QString &sql, const QVariantList &params = {})
    {
        // A query that yields no value gives -1, which no count(*) can equal, so the comparison
        // fails instead of passing by chance.
        return db.data().GetIntValue(sql, params).value_or(-1);
    }
    static int run(const QStringList &arguments, QByteArray *output = nullptr, const QByteArray &input = {})
    {
        QProcess process;
        // The channels are kept apart and joined as standard output then standard error. When
        // standard error is empty, a backup's output is only the path of the file it wrote, and
        // trimmed() gives that path.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(VARNEL_CRM_BINARY), arguments);
        if (!process.waitForStarted())
            return -1;
        // Writing the input and closing the channel lets a confirmation prompt read the answer and
        // then meet end of input, instead of waiting for more.
        process.write(input);
        process.closeWriteChannel();
        // Two minutes before a run counts as hung. As with a crash, the result is then -1.
        if (!process.waitForFinished(120000))
            return -1;
        if (output)
            *output = process.readAllStandardOutput() + process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // A restore refuses while any other copy is connected, this test's own connection too.
    static int runWhileClosed(TestDatabase &db, const QStringList &arguments, QByteArray *output,
                              const QByteArray &input = {})
    {
        // The settings are kept so the same connection can be opened again after the program has
        // finished.
        const ConnectionSettings settings = db.database().settings();
        db.database().close();
        const int code = run(arguments, output, input);
        // -2 marks a reopen that failed, apart from every exit code and from run()'s -1, so the
        // next check on the data is not read from a closed connection.
        return db.database().open(settings) ? code : -2;
    }
    // Client names ordered by F_ID, read through the test's own connection, so each check sees
    // what the program left in the shared database.
    static QStringList names(TestDatabase &db)
    {
        QStringList list;
        QSqlQuery query(db.database().connection());
        if (query.exec(QStringLiteral("SELECT F_name FROM t_client ORDER BY F_ID")))
            while (query.next())
                list.append(query.value(0).toString());
        return list;
    }
};

void TestMaintenanceCommandLine::backupChangeRestore()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("备份时")}));
    QTemporaryDir folder;
    const QString home = db.homeFolder();

    QByteArray output;
    QCOMPARE(run(asSuperUser(home) + QStringList {QStringLiteral("--backup"), folder.path()}, &output), 0);
    // The backup prints only the path of the file it wrote. That path must lie directly in the
    // folder given, with a .sha256 file beside it.
    const QString file = QString::fromLocal8Bit(output).trimmed();
    QVERIFY2(QFileInfo(file).absolutePath() == QFileInfo(folder.path()).absoluteFilePath(), output.constData());
    QVERIFY(QFileInfo::exists(file + QStringLiteral(".sha256")));

    // Two changes after the backup: one row added and the saved row renamed. The restore must undo
    // both, leaving only the name as it was when backed up.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("备份后")}));
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_name = ? WHERE F_name = ?"),
                             {QStringLiteral("改过"), QStringLiteral("备份时")}));

    QCOMPARE(
        runWhileClosed(db, asSuperUser(home) + QStringList {QStringLiteral("--restore"), file, QStringLiteral("--yes")},
                       &output),
        0);
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("数据恢复成功")), output.constData());
    QCOMPARE(names(db), QStringList {QStringLiteral("备份时")});
    // The data replaced went to a safety copy in the backup folder (the home's, none being set).
    const QStringList safety
        = QDir(home + QStringLiteral("/backup")).entryList({QStringLiteral("恢复前自动备份*.back")});
    QCOMPARE(safety.size(), 1);

    // A file that is no backup is refused and changes nothing.
    QFile text(folder.filePath(QStringLiteral("notes.back")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a database\n");
    text.close();
    QCOMPARE(
        run(asSuperUser(home) + QStringList {QStringLiteral("--restore"), text.fileName(), QStringLiteral("--yes")},
            &output),
        1);
    // The refusal must say the current data was not changed. The name check that follows confirms
    // it.
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("当前数据没有任何改动")), output.constData());
    QCOMPARE(names(db), QStringList {QStringLiteral("备份时")});

    // A second backup on the same day keeps the first: both files stay.
    QCOMPARE(run(asSuperUser(home) + QStringList {QStringLiteral("--backup"), folder.path()}, &output), 0);
    const QString second = QString::fromLocal8Bit(output).trimmed();
    QVERIFY2(second != file && QFileInfo::exists(second), output.constData());
    QVERIFY(QFileInfo::exists(file));
    // The first file's checksum still matches, so the second backup did not write over it.
    QVERIFY(Backup::checksumMatches(file).value_or(false));

    // A damaged backup is refused in a few Chinese lines, not the pages the check found damaged.
    if (db.database().engine() == Engine::Sqlite) {
        QFile damaged(second);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        // 8192 bytes from the middle of the file are overwritten. The .sha256 file is removed, so
        // the refusal has to come from checking the database inside the file, not from a checksum
        // mismatch.
        damaged.seek(damaged.size() / 2);
        damaged.write(QByteArray(8192, '\xa5'));
        damaged.close();
        QVERIFY(QFile::remove(Backup::checksumFileOf(second)));
        QCOMPARE(run(asSuperUser(home) + QStringList {QStringLiteral("--restore"), second, QStringLiteral("--yes")},
                     &output),
                 1);
        const QString said = QString::fromLocal8Bit(output);
        QVERIFY2(said.contains(QStringLiteral("不是有效的数据库备份文件")), output.constData());
        // Four line breaks at most, so the output stays a short message rather than a list of each
        // damaged page.
        QVERIFY2(said.count(u'\n') <= 4, output.constData());
        QCOMPARE(names(db), QStringList {QStringLiteral("备份时")});
    }
}

void TestMaintenanceCommandLine::restoreAsksUnlessYes()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir folder;
    QByteArray output;
    // The backup is taken before any client exists, so a restore from it leaves t_client empty.
    QCOMPARE(run(asSuperUser(db.homeFolder()) + QStringList {QStringLiteral("--backup"), folder.path()}, &output), 0);
    const QString file = QString::fromLocal8Bit(output).trimmed();
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("留下")}));

    // Without --yes the program asks on standard input. Answering n ends with 1 and keeps the row
    // added after the backup.
    QCOMPARE(run(asSuperUser(db.homeFolder()) + QStringList {QStringLiteral("--restore"), file}, &output, "n\n"), 1);
    QVERIFY(QString::fromLocal8Bit(output).contains(QStringLiteral("确定要恢复吗")));
    QCOMPARE(names(db), QStringList {QStringLiteral("留下")});

    // Answering y restores. This needs the test's connection closed, and the client added later is
    // gone afterwards.
    QCOMPARE(runWhileClosed(db, asSuperUser(db.homeFolder()) + QStringList {QStringLiteral("--restore"), file}, &output,
                            "y\n"),
             0);
    QCOMPARE(names(db), QStringList {});
}

void TestMaintenanceCommandLine::exportEmails()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Two clients, one with an empty email. Only the non-empty address is exported, as one line
    // ending in CR LF.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_email) VALUES (?), (?)"),
                             {QStringLiteral("a@example.com"), QStringLiteral("")}));
    QByteArray output;
    QCOMPARE(
        run(asSuperUser(db.homeFolder()) + QStringList {QStringLiteral("--export-emails"), QStringLiteral("名单.txt")},
            &output),
        0);
    // The name given is taken inside the home's exports folder.
    QFile file(db.homeFolder() + QStringLiteral("/exports/名单.txt"));
    QVERIFY2(file.open(QIODevice::ReadOnly), output.constData());
    QCOMPARE(file.readAll(), QByteArray("a@example.com\r\n"));

    // A name that climbs out of the exports folder is refused with 1, and nothing appears in the
    // home itself under that name with .txt added.
    QCOMPARE(
        run(asSuperUser(db.homeFolder()) + QStringList {QStringLiteral("--export-emails"), QStringLiteral("../名单")},
            &output),
        1);
    QVERIFY(!QFileInfo::exists(db.homeFolder() + QStringLiteral("/名单.txt")));
}

// --import with the stored pairing: the counts printed, a dry run and a refusal write nothing.
void TestMaintenanceCommandLine::importClients()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const QString home = db.homeFolder();
    const QString ids = QStringLiteral(VARNEL_IMPORT_FIXTURES "/ids.xlsx");
    // Super-user arguments for --import of the given file, with any extra options appended.
    const auto importing = [&](const QString &file, const QStringList &more = {}) {
        return asSuperUser(home) + QStringList {QStringLiteral("--import"), file} + more;
    };
    QByteArray output;

    // A sheet the workbook does not have.
    QCOMPARE(run(importing(ids, {QStringLiteral("--sheet"), QStringLiteral("Sheet9")}), &output), 1);
    // The refusal names the missing sheet and lists the sheets the workbook does have.
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("文件中没有工作表“Sheet9”；工作表有：证件")),
             output.constData());

    // --dry-run reports what it would do with the three rows and must leave t_client empty.
    QCOMPARE(
        run(importing(ids, {QStringLiteral("--sheet"), QStringLiteral("证件"), QStringLiteral("--dry-run")}), &output),
        0);
    QString said = QString::fromLocal8Bit(output);
    QVERIFY2(
        said.contains(QStringLiteral("读入3行，可新增3个客户，已有客户0个（跳过），文件中重复0行，空行0行，拒绝0行")),
        output.constData());
    QVERIFY(said.contains(QStringLiteral("试运行：没有写入任何资料。")));
    QCOMPARE(names(db), QStringList {});

    // The real import adds the three clients in the file's order, each under the code it carries
    // in the sheet.
    QCOMPARE(run(importing(ids, {QStringLiteral("--sheet"), QStringLiteral("证件")}), &output), 0);
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("读入3行，新增3个客户")), output.constData());
    QCOMPARE(names(db), (QStringList {"成都天府软件", "西安古城文化", "南京钟山化工"}));
    QSqlQuery codes(db.database().connection());
    QVERIFY(codes.exec(QStringLiteral("SELECT F_code FROM t_client ORDER BY F_ID")));
    QStringList kept;
    while (codes.next())
        kept.append(codes.value(0).toString());
    QCOMPARE(kept, (QStringList {"000123", "000456", "000007"})); // leading zeros kept

    // One good row and one too long for its column: refused with its row and field, nothing written.
    QTemporaryDir folder;
    QFile csv(folder.filePath(QStringLiteral("新客户.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    // The header is row 1, so the good row is row 2 and the 101-character name is on row 3. The
    // refusal must give that row and its column, and no row is written, not even the good one.
    csv.write(
        QStringLiteral("客户编号,客户名称\r\n000900,杭州西湖茶业\r\n000901,%1\r\n").arg(QString(101, u'名')).toUtf8());
    csv.close();
    QCOMPARE(run(importing(csv.fileName()), &output), 1);
    said = QString::fromLocal8Bit(output);
    QVERIFY2(said.contains(QStringLiteral("拒绝：第3行 客户名称")), output.constData());
    // Nothing written, said as such; the counts are what would have been.
    QVERIFY2(said.contains(QStringLiteral("有1行被拒绝，没有写入任何资料")), output.constData());
    QVERIFY(
        said.contains(QStringLiteral("读入2行，可新增1个客户，已有客户0个（跳过），文件中重复0行，空行0行，拒绝1行")));
    QCOMPARE(names(db).size(), 3);

    // The same file again: the three clients there are matched by name and skipped.
    QCOMPARE(run(importing(ids), &output), 0);
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("新增0个客户，已有客户3个（跳过）")),
             output.constData());
    QCOMPARE(names(db).size(), 3);

    // --match: the key that finds a client. By mobile a renamed client is found; by name (the
    // default) a name that differs only in its legal form is a new client, named as a possible
    // duplicate; a key that is none of the four is refused before anything is read.
    QVERIFY(
        db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_movephone = '13800138000' WHERE F_code = '000123'")));
    QFile renamed(folder.filePath(QStringLiteral("改名.csv")));
    QVERIFY(renamed.open(QIODevice::WriteOnly));
    renamed.write(QStringLiteral("客户名称,手机\r\n成都天府软件股份有限公司,138 0013 8000\r\n").toUtf8());
    renamed.close();
    QCOMPARE(run(importing(renamed.fileName(), {QStringLiteral("--match"), QStringLiteral("mobile")}), &output), 0);
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("新增0个客户，已有客户1个（跳过）")),
             output.constData());
    // An unknown key is refused with 1 before any row is read, and the count of clients stays at
    // three.
    QCOMPARE(run(importing(renamed.fileName(), {QStringLiteral("--match"), QStringLiteral("phone")}), &output), 1);
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("--match 只能是")), output.constData());
    QCOMPARE(names(db).size(), 3);
    // Without --match the name decides. The longer name adds a fourth client, and the output names
    // it on row 2 as a possible duplicate of the existing client.
    QCOMPARE(run(importing(renamed.fileName()), &output), 0);
    said = QString::fromLocal8Bit(output);
    QVERIFY2(said.contains(QStringLiteral("新增1个客户，已有客户0个（跳过）")), output.constData());
    QVERIFY2(said.contains(QStringLiteral("第2行“成都天府软件股份有限公司”与已有客户“成都天府软件”可能重复")),
             output.constData());
    QCOMPARE(names(db).size(), 4);
}

void TestMaintenanceCommandLine::refusedWithoutSignIn_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("said");
    const QList<std::pair<QString, QString>> verbs {
        {QStringLiteral("backup"), QStringLiteral("数据备份恢复")},
        {QStringLiteral("restore"), QStringLiteral("数据备份恢复")},
        {QStringLiteral("export-emails"), QStringLiteral("导出客户电子信箱")},
        {QStringLiteral("import"), QStringLiteral("导入客户资料")},
    };
    for (const auto &[verb, caption] : verbs) {
        const QList<std::pair<QString, QString>> ways {
            {QStringLiteral("no operator"), QStringLiteral("此操作需要登录：请用 --operator 指定操作员编号")},
            {QStringLiteral("no terminal, no file"), QStringLiteral("没有终端可以输入操作员 010 的密码")},
            {QStringLiteral("wrong password"), QStringLiteral("用户名或密码不正确！")},
            {QStringLiteral("file others may read"), QStringLiteral("其他用户也能读取，为安全起见不使用它")},
            {QStringLiteral("new password not yet set"),
             QStringLiteral("操作员 010 必须先设置新密码：请先在程序窗口中登录并按提示设置新密码")},
            {QStringLiteral("no permission"),
             QStringLiteral("对不起，操作员 010 没有“%1”的权限，没有做任何操作。").arg(caption)},
        };
        for (const auto &[way, said] : ways)
            QTest::addRow("%s, %s", qPrintable(verb), qPrintable(way)) << verb << way << said;
    }
}

// Every verb that reads or changes data wants an operator who may do the same in the window; a
// refusal is said, ends non-zero and writes nothing.
void TestMaintenanceCommandLine::refusedWithoutSignIn()
{
    QFETCH(QString, verb);
    QFETCH(QString, way);
    QFETCH(QString, said);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const QString home = db.homeFolder();
    // The permission code each verb needs, as this test grants it. backup and restore share one
    // code.
    const QHash<QString, QString> permissionOf {{QStringLiteral("backup"), QStringLiteral("503")},
                                                {QStringLiteral("restore"), QStringLiteral("503")},
                                                {QStringLiteral("export-emails"), QStringLiteral("313")},
                                                {QStringLiteral("import"), QStringLiteral("501")}};
    // The operator always gets the two other codes. He also gets the verb's own code, except in
    // the no-permission case, so that case lacks exactly the one code the verb needs.
    QStringList others {QStringLiteral("313"), QStringLiteral("501"), QStringLiteral("503")};
    others.removeAll(permissionOf.value(verb));
    QVERIFY(addOperator(db, QStringLiteral("010"), QStringLiteral("王五"), QStringLiteral("pw10"),
                        way == QStringLiteral("no permission") ? others : others + QStringList {permissionOf[verb]}));
    QByteArray output;
    QTemporaryDir backups;
    QString backup;
    // A restore needs a backup to work from. The super user takes it before the client row is
    // added, so a restore that went through would remove that row.
    if (verb == QStringLiteral("restore")) {
        QCOMPARE(run(asSuperUser(home) + QStringList {QStringLiteral("--backup"), backups.path()}, &output), 0);
        backup = QString::fromLocal8Bit(output).trimmed();
    }
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name, F_email) VALUES (?, ?)"),
                             {QStringLiteral("留下"), QStringLiteral("a@example.com")}));
    // As the migration from the old program leaves its operators.
    if (way == QStringLiteral("new password not yet set"))
        QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE OperList SET F_mustChange = ? WHERE F_Code = '010'"), {true}));
    // Log rows before the attempt. Of all the ways to fail, only a wrong password may add a row.
    const qint64 logRows = count(db, QStringLiteral("SELECT count(*) FROM LogRec"));

    QStringList arguments;
    if (way == QStringLiteral("no operator"))
        arguments = {QStringLiteral("--home"), home};
    else if (way == QStringLiteral("no terminal, no file"))
        arguments = {QStringLiteral("--home"), home, QStringLiteral("--operator"), QStringLiteral("010")};
    else if (way == QStringLiteral("wrong password"))
        arguments = signedIn(home, QStringLiteral("010"), "guess");
    else if (way == QStringLiteral("file others may read"))
        arguments = {QStringLiteral("--home"),
                     home,
                     QStringLiteral("--operator"),
                     QStringLiteral("010"),
                     QStringLiteral("--password-file"),
                     passwordFile("pw10",
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ReadOther)};
    else
        arguments = signedIn(home, QStringLiteral("010"), "pw10");
    // Every verb writes either into target or into the exports folder, so both are checked
    // afterwards to be untouched.
    QTemporaryDir target;
    if (verb == QStringLiteral("backup"))
        arguments += {QStringLiteral("--backup"), target.path()};
    else if (verb == QStringLiteral("restore"))
        arguments += {QStringLiteral("--restore"), backup, QStringLiteral("--yes")};
    else if (verb == QStringLiteral("export-emails"))
        arguments += {QStringLiteral("--export-emails"), QStringLiteral("名单")};
    else
        arguments += {QStringLiteral("--import"), QStringLiteral(VARNEL_IMPORT_FIXTURES "/ids.xlsx")};

    QCOMPARE(run(arguments, &output), 1);
    QVERIFY2(QString::fromLocal8Bit(output).contains(said), output.constData());
    QCOMPARE(names(db), QStringList {QStringLiteral("留下")});
    QVERIFY(QDir(target.path()).isEmpty());
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/exports/名单.txt")));
    // A wrong password counts towards the wait and its burst is logged, as in the login window.
    const bool wrong = way == QStringLiteral("wrong password");
    // The failures recorded for operator 010, read through the test's connection: one after the
    // wrong password, none after any other way.
    QCOMPARE(SignInGuard(db.database(), db.clock()).failures(QStringLiteral("010")), wrong ? 1 : 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM LogRec")), logRows + (wrong ? 1 : 0));
}

// An operator with the permissions, signed in from a file as cron would: the work is done as the
// window does it for that operator, and logged under the operator's name.
void TestMaintenanceCommandLine::signedInOperatorsWork()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const QString home = db.homeFolder();
    // Scope 1, stored as the role's F_empFlag, limits the operator to clients whose F_empName is
    // his own name, as the export below shows.
    constexpr int OwnClients = 1;
    QVERIFY(addOperator(db, QStringLiteral("011"), QStringLiteral("赵六"), QStringLiteral("pw11"),
                        {QStringLiteral("313"), QStringLiteral("501"), QStringLiteral("503")}, OwnClients));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name, F_email, F_empName) VALUES (?, ?, ?), "
                                            "(?, ?, ?)"),
                             {QStringLiteral("自己的"), QStringLiteral("own@example.com"), QStringLiteral("赵六"),
                              QStringLiteral("别人的"), QStringLiteral("other@example.com"), QStringLiteral("孙七")}));
    // As `echo pw11 > file` writes it: the line's end is no part of the password.
    const QStringList operator11 = signedIn(home, QStringLiteral("011"), "pw11\n");
    QByteArray output;

    QCOMPARE(run(operator11 + QStringList {QStringLiteral("--export-emails"), QStringLiteral("名单")}, &output), 0);
    QFile file(home + QStringLiteral("/exports/名单.txt"));
    QVERIFY2(file.open(QIODevice::ReadOnly), output.constData());
    // Each verb runs signed in with the same file. The trailing newline in the password file must
    // not stop any of them.
    QCOMPARE(file.readAll(), QByteArray("own@example.com\r\n")); // only the clients the operator sees

    QTemporaryDir folder;
    QCOMPARE(run(operator11 + QStringList {QStringLiteral("--backup"), folder.path()}, &output), 0);
    QVERIFY2(QFileInfo::exists(QString::fromLocal8Bit(output).trimmed()), output.constData());

    QCOMPARE(
        run(operator11 + QStringList {QStringLiteral("--import"), QStringLiteral(VARNEL_IMPORT_FIXTURES "/ids.xlsx")},
            &output),
        0);
    // The import is recorded in t_import under the signed-in operator's name, not the super
    // user's.
    QCOMPARE(db.data().GetFieldValue(QStringLiteral("SELECT F_OperName FROM t_import")), QStringLiteral("赵六"));

    const QStringList logged = {QStringLiteral("命令行导出客户电子信箱："), QStringLiteral("命令行数据备份："),
                                QStringLiteral("命令行导入客户资料：")};
    // Each verb must leave exactly one log row under the operator's name that begins with its
    // prefix.
    for (const QString &operation : logged)
        QVERIFY2(count(db, QStringLiteral("SELECT count(*) FROM LogRec WHERE F_EmpName = ? AND F_OperType LIKE ?"),
                       {QStringLiteral("赵六"), QString(operation + u'%')})
                     == 1,
                 qPrintable(operation));
    // The window's next start still proposes whoever signed in there.
    using namespace ConfigKeys;
    QVERIFY(IniConfig(home + QStringLiteral("/config.ini"))
                .value(LastOperatorCode.sectionName(), LastOperatorCode.keyName())
                .isEmpty());
}

// The command line waits after wrong passwords as the login window does: within the wait even the
// right password is not checked, and nothing is done.
void TestMaintenanceCommandLine::waitsAfterWrongPasswords()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addOperator(db, QStringLiteral("012"), QStringLiteral("钱八"), QStringLiteral("pw12"),
                        {QStringLiteral("503")}));
    const SystemClock now; // the program's own clock: the longest wait lies ahead of it
    SignInGuard guard(db.database(), now);
    // Records FreeFailures + 5 failures for 012 directly through the guard, past the count that
    // costs no wait.
    for (int i = 0; i < SignInGuard::FreeFailures + 5; ++i)
        guard.recordFailure(QStringLiteral("012"), true);
    QTemporaryDir folder;
    QByteArray output;
    // The right password, tried within the wait, is still refused with 1 and the wait message, and
    // the backup folder stays empty.
    QCOMPARE(run(signedIn(db.homeFolder(), QStringLiteral("012"), "pw12")
                     + QStringList {QStringLiteral("--backup"), folder.path()},
                 &output),
             1);
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("密码错误次数过多，请等待")), output.constData());
    QVERIFY(QDir(folder.path()).isEmpty());
    // The refused attempt is not counted as another failure, so the count stays where the loop
    // left it.
    QCOMPARE(guard.failures(QStringLiteral("012")), SignInGuard::FreeFailures + 5);
}

// A team database whose server checks the operators: a salesman whose role may back up, restore
// and export in the program is refused the whole file by the server; its owner runs the verbs
// without an operator.
void TestMaintenanceCommandLine::securedDatabaseIsTheOwners()
{
    if (TestDatabase::engineUnderTest() != Engine::Postgres)
        QSKIP("the server's own checks are PostgreSQL's");
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QString error;
    ServerRoles::InstallReport report;
    // Installs the server's roles using the admin password. error receives the reason if the
    // install fails.
    QVERIFY2(ServerRoles::install(db.database(), QStringLiteral("admin-pw"), &report, &error), qPrintable(error));
    // Signs the test's own context in as operator 000, so OperatorAdmin can create a role and an
    // operator the way the program's administrator would.
    db.context().expectOperatorSignIn();
    QVERIFY(OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")));
    OperatorAdmin admin(db.context());
    RoleRecord role;
    role.code = QStringLiteral("R1");
    role.name = QStringLiteral("业务员");
    role.scope = 1; // his own clients
    // The role holds the export permission and the backup-and-restore permission, so any refusal
    // below comes from the server, not from the program's own check.
    role.permissions = {QStringLiteral("313"), QStringLiteral("503")};
    QVERIFY(admin.saveRole(EditMode::New, {}, role).ok);
    OperatorRecord salesman;
    salesman.code = QStringLiteral("011");
    salesman.name = QStringLiteral("赵六");
    salesman.roleCode = QStringLiteral("R1");
    QVERIFY(admin.saveOperator(EditMode::New, {}, salesman, QStringLiteral("pw11")).ok);
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name, F_email, F_empName) VALUES (?, ?, ?), "
                                            "(?, ?, ?)"),
                             {QStringLiteral("自己的"), QStringLiteral("own@example.com"), QStringLiteral("赵六"),
                              QStringLiteral("别人的"), QStringLiteral("other@example.com"), QStringLiteral("孙七")}));
    const QString home = db.homeFolder();
    const QStringList operator11 = signedIn(home, QStringLiteral("011"), "pw11");
    QTemporaryDir folder;
    QByteArray output;

    // Despite the role, the backup is refused with the message about the database owner, and
    // nothing is written.
    QCOMPARE(run(operator11 + QStringList {QStringLiteral("--backup"), folder.path()}, &output), 1);
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("只有数据库所有者")), output.constData());
    QVERIFY(QDir(folder.path()).isEmpty());

    // The owner (this test's login) needs no operator.
    const QStringList owner {QStringLiteral("--home"), home};
    // Run with only --home, the backup is made under the test's own login as owner, and the
    // program prints its path.
    QCOMPARE(run(owner + QStringList {QStringLiteral("--backup"), folder.path()}, &output), 0);
    const QString file = QString::fromLocal8Bit(output).trimmed();
    QVERIFY2(QFileInfo::exists(file), output.constData());

    // Every name is changed, so a refused restore shows as both rows still carrying the new name.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_name = ?"), {QStringLiteral("改过")}));
    QCOMPARE(runWhileClosed(db, operator11 + QStringList {QStringLiteral("--restore"), file, QStringLiteral("--yes")},
                            &output),
             1);
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("只有数据库所有者")), output.constData());
    QCOMPARE(names(db), (QStringList {QStringLiteral("改过"), QStringLiteral("改过")}));

    // Export is allowed for the salesman and, with scope 1, yields only his own client's address.
    QCOMPARE(run(operator11 + QStringList {QStringLiteral("--export-emails"), QStringLiteral("名单")}, &output), 0);
    QFile emails(home + QStringLiteral("/exports/名单.txt"));
    QVERIFY2(emails.open(QIODevice::ReadOnly), output.constData());
    QCOMPARE(emails.readAll(), QByteArray("own@example.com\r\n"));

    // The owner's restore brings back both original names. It is logged once under the owner label
    // with the command-line restore prefix.
    QCOMPARE(
        runWhileClosed(db, owner + QStringList {QStringLiteral("--restore"), file, QStringLiteral("--yes")}, &output),
        0);
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("数据恢复成功")), output.constData());
    QCOMPARE(names(db), (QStringList {QStringLiteral("自己的"), QStringLiteral("别人的")}));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM LogRec WHERE F_EmpName = ? AND F_OperType LIKE ?"),
                   {QStringLiteral("数据库所有者"), QStringLiteral("命令行数据恢复：%")}),
             qint64(1));
}

QTEST_GUILESS_MAIN(TestMaintenanceCommandLine)
#include "tst_maintenancecli.moc"
