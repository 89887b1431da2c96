/*
 * Tests that, once the server's rules are installed on a PostgreSQL team database, each operator's
 * own connection is limited by the server to the same clients and client records that the
 * program's salesman condition selects, whatever SQL he sends. Each test builds a fresh
 * TestDatabase, installs the rules and signs in as operator 000 through prepare, then adds roles
 * and operators through OperatorAdmin, which also keeps the server logins. Rows seen on an
 * operator's own connection from connectAs are compared with queries run on the owner's connection
 * under the program's condition. Tests that depend on passwords skip when the cluster trusts local
 * connections.
 */
#include "access/OperatorAdmin.h"
#include "access/OperatorLogin.h"
#include "clients/ClientCommands.h"
#include "core/Backup.h"
#include "core/BackupEngines.h"
#include "core/BackupRestore.h"
#include "core/PostgresRestore.h"
#include "core/SalesmanRestriction.h"
#include "core/ServerRoles.h"
#include "db/Migrations.h"
#include "db/SqlExec.h"
#include "maintenance/EmailExport.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// A team database whose server checks the operators: each operator's own connection (what psql
// would get with his password) reads and changes exactly the rows the program shows him.
class TestServerRoles : public QObject
{
    Q_OBJECT

private:
    // Installs the server's rules on a fresh test database, signed in as the built-in operator.
    bool prepare(TestDatabase &db)
    {
        // Without a ready database nothing can be installed, and the callers' QVERIFY fails.
        if (!db.isReady())
            return false;
        QString error;
        ServerRoles::InstallReport report;
        // The password given here becomes operator 000's server password; installIsRepeatable and
        // wholeDatabaseIsTheOwners later connect as 000 with it.
        if (!ServerRoles::install(db.database(), QStringLiteral("admin-pw"), &report, &error)) {
            qWarning() << error;
            return false;
        }
        db.context().expectOperatorSignIn();
        // Signs the program in as operator 000, so the OperatorAdmin calls that follow run as the
        // built-in operator.
        return OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员"));
    }

    // Whether the server asks operators for their passwords at all (a cluster trusting local
    // connections lets any password in).
    bool passwordsChecked(TestDatabase &db)
    {
        Database probe;
        // Opens with a deliberately wrong password for 000: if the server accepts it, passwords
        // are not checked and this returns false.
        return !probe.open(db.context().operatorSettings(QStringLiteral("000"), QStringLiteral("not-the-password")));
    }

    // Opens a connection separate from the program's, with an operator's own settings. It returns
    // null when the server refuses the sign-in, which the tests use to prove that a login is gone,
    // disabled or renamed.
    std::unique_ptr<Database> connectAs(TestDatabase &db, const QString &code, const QString &password)
    {
        auto own = std::make_unique<Database>();
        if (!own->open(db.context().operatorSettings(code, password)))
            return nullptr;
        return own;
    }

    // Runs a single-value query with bound parameters and returns the first column of the first
    // row. It returns -1 when the query fails or yields no row, so a refused query never matches a
    // real count.
    static qint64 count(Database &database, const QString &sql, const QVariantList &params = {})
    {
        QSqlQuery query(database.connection());
        if (!execBound(query, sql, params) || !query.next())
            return -1;
        return query.value(0).toLongLong();
    }

    // Creates a new role through the administrator's save path. The scope values are the ones the
    // data rows use (0 all clients, 1 own clients, 2 listed salesmen). The role name is built from
    // the code, so R1 becomes 角色R1.
    SaveOutcome addRole(TestDatabase &db, const QString &code, int scope, const QStringList &salesmen,
                        const QStringList &permissions = {})
    {
        RoleRecord role;
        role.code = code;
        role.name = QStringLiteral("角色") + code;
        role.scope = scope;
        role.salesmen = salesmen;
        role.permissions = permissions;
        return OperatorAdmin(db.context()).saveRole(EditMode::New, {}, role);
    }

    // Creates an operator through OperatorAdmin with this password; rolesFollowTheOperators shows
    // that an empty password is refused.
    SaveOutcome addOperator(TestDatabase &db, const QString &code, const QString &name, const QString &role,
                            const QString &password, bool disabled = false)
    {
        OperatorRecord op;
        op.code = code;
        op.name = name;
        op.roleCode = role;
        op.disabled = disabled;
        return OperatorAdmin(db.context()).saveOperator(EditMode::New, {}, op, password);
    }

    // Clients of three salesmen (one with an apostrophe), one without a salesman, each with a
    // record in every table of a client's records and a sales document with a line.
    void addClients(TestDatabase &db)
    {
        // The null QString variant is the client without a salesman and is inserted as SQL NULL.
        // The name with an apostrophe checks quoting in both the program's condition and the
        // server's rules.
        const QList<QVariant> salesmen {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王'五"),
                                        QVariant(QMetaType(QMetaType::QString))};
        // Client ids run 1 to 8, two per entry: 1–2 belong to the first salesman, 3–4 to the
        // second, 5–6 to the third, and 7–8 have none. Their codes are C1 to C8.
        int number = 1;
        for (const QVariant &salesman : salesmen) {
            for (int n = 0; n < 2; ++n, ++number) {
                QVERIFY(db.data().RunSQL(
                    QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_empName) VALUES (?, ?, ?, ?)"),
                    {number, QStringLiteral("C%1").arg(number), QStringLiteral("客户%1").arg(number), salesman}));
                // One child row per client in each table keyed by F_cltID, so the count a
                // connection sees in a table equals the number of clients it sees.
                for (const char *table : {"t_linkman", "t_LXrec", "t_BJrec", "t_HTrec", "t_HFrec", "t_TSrec",
                                          "t_GooDrec", "t_TXrec", "t_CJrec"})
                    QVERIFY(db.data().RunSQL(
                        QStringLiteral("INSERT INTO %1 (F_cltID) VALUES (?)").arg(QLatin1String(table)), {number}));
                // Sales document lines reach their client only through the document's code; the
                // detail check at the end of operatorSeesWhatTheProgramShows follows that link.
                QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code) VALUES (?, ?)"),
                                         {number, QStringLiteral("XS%1").arg(number)}));
                QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_XSdetail (F_code, F_GDname) VALUES (?, ?)"),
                                         {QStringLiteral("XS%1").arg(number), QStringLiteral("货品")}));
            }
        }
    }

private slots:
    void initTestCase()
    {
        // Row-level security and server logins exist only on PostgreSQL, so the whole class skips
        // on other engines.
        if (TestDatabase::engineUnderTest() != Engine::Postgres)
            QSKIP("the server's own checks are PostgreSQL's");
    }

    // A second install passes no new password for 000. It must succeed, still report changes and
    // leave no operator without a password, and the password set by prepare must keep working.
    void installIsRepeatable()
    {
        TestDatabase db;
        QVERIFY(prepare(db));
        QVERIFY(ServerRoles::isInstalled(db.database()));
        // An existing team database upgrades with the same step; run again it keeps what is there.
        QString error;
        ServerRoles::InstallReport report;
        QVERIFY2(ServerRoles::install(db.database(), std::nullopt, &report, &error), qPrintable(error));
        QVERIFY(!report.changes.isEmpty());
        QVERIFY(report.withoutPassword.isEmpty());
        if (passwordsChecked(db))
            QVERIFY(connectAs(db, QStringLiteral("000"), QStringLiteral("admin-pw")));
    }

    // Each row gives the role's scope, its listed salesmen and the operator's name. Scope 1
    // matches the name against the clients' salesman. Listing only 李 must not match 李四, and a name
    // that owns no clients must see none of them.
    void operatorSeesWhatTheProgramShows_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QStringList>("salesmen");
        QTest::addColumn<QString>("name");
        QTest::newRow("all clients") << 0 << QStringList() << QStringLiteral("赵六");
        QTest::newRow("own clients") << 1 << QStringList() << QStringLiteral("张三");
        QTest::newRow("own, none of them") << 1 << QStringList() << QStringLiteral("赵六");
        QTest::newRow("listed salesmen") << 2 << QStringList {QStringLiteral("李四"), QStringLiteral("王'五")}
                                         << QStringLiteral("赵六");
        QTest::newRow("listed, a prefix is no name")
            << 2 << QStringList {QStringLiteral("李")} << QStringLiteral("赵六");
        QTest::newRow("listed, nobody") << 2 << QStringList() << QStringLiteral("赵六");
    }

    void operatorSeesWhatTheProgramShows()
    {
        QFETCH(int, scope);
        QFETCH(QStringList, salesmen);
        QFETCH(QString, name);
        TestDatabase db;
        VARNEL_REQUIRE(db);
        QVERIFY(prepare(db));
        addClients(db);
        QVERIFY(addRole(db, QStringLiteral("R1"), scope, salesmen).ok);
        const SaveOutcome saved
            = addOperator(db, QStringLiteral("101"), name, QStringLiteral("R1"), QStringLiteral("pw-101"));
        QVERIFY2(saved.ok, qPrintable(saved.message));
        auto own = connectAs(db, QStringLiteral("101"), QStringLiteral("pw-101"));
        QVERIFY(own);

        // What the program shows this operator: its own condition on the owner's connection.
        Session session;
        // A session built by hand with the same name, scope and salesmen, so salesmanRestriction
        // returns the condition the program would add for this operator.
        session.CurOperName = name;
        session.CurEmpFlag = scope;
        session.CurEmpNames = salesmen;
        // The condition is appended straight after WHERE (1=1) and straight before ORDER BY. So it
        // must either be empty or bring its own leading operator and trailing space. Its params
        // bind in order.
        const SqlCondition shown = salesmanRestriction(session, QStringLiteral("c.F_empName"));

        // Runs on the owner's connection, which the server does not restrict, so only the
        // program's condition filters these rows.
        QSqlQuery program(db.database().connection());
        QVERIFY(execBound(program,
                          QStringLiteral("SELECT c.F_code FROM t_client c WHERE (1=1) ") + shown.sql
                              + QStringLiteral("ORDER BY c.F_code"),
                          shown.params));
        QStringList expected;
        while (program.next())
            expected << program.value(0).toString();
        QSqlQuery server(own->connection());
        // No condition here: only the server's rules decide which rows this connection returns.
        QVERIFY(server.exec(QStringLiteral("SELECT F_code FROM t_client ORDER BY F_code")));
        QStringList seen;
        while (server.next())
            seen << server.value(0).toString();
        QCOMPARE(seen, expected);
        // Under every restriction at least one of the eight clients must be hidden. This catches a
        // pass caused by the server hiding nothing when the program's condition is also empty.
        if (scope != 0)
            QVERIFY(seen.size() < 8);

        // Each client record table is checked twice. First its visible count is compared, then a
        // no-op update must report the same number of affected rows, so the server filters writes
        // as well as reads.
        for (const char *table : {"t_linkman", "t_LXrec", "t_BJrec", "t_HTrec", "t_XSrec", "t_HFrec", "t_TSrec",
                                  "t_GooDrec", "t_TXrec", "t_CJrec"}) {
            const QString t = QLatin1String(table);
            const qint64 programRows = count(
                db.database(),
                QStringLiteral("SELECT count(*) FROM %1 r JOIN t_client c ON c.F_cltID = r.F_cltID WHERE (1=1) ").arg(t)
                    + shown.sql,
                shown.params);
            QCOMPARE(count(*own, QStringLiteral("SELECT count(*) FROM %1").arg(t)), programRows);
            // Changes reach the same rows, and no others.
            QSqlQuery change(own->connection());
            QVERIFY2(change.exec(QStringLiteral("UPDATE %1 SET F_cltID = F_cltID").arg(t)),
                     qPrintable(change.lastError().text()));
            // numRowsAffected returns int; the cast makes both QCOMPARE arguments qint64.
            QCOMPARE(qint64(change.numRowsAffected()), programRows);
        }
        // Sales document lines reach the client through t_XSrec's code, so the program's count
        // needs two joins.
        const qint64 programLines = count(db.database(),
                                          QStringLiteral("SELECT count(*) FROM t_XSdetail d JOIN t_XSrec x ON "
                                                         "x.F_code = d.F_code JOIN t_client c ON c.F_cltID = x.F_cltID "
                                                         "WHERE (1=1) ")
                                              + shown.sql,
                                          shown.params);
        QCOMPARE(count(*own, QStringLiteral("SELECT count(*) FROM t_XSdetail")), programLines);
        QSqlQuery change(own->connection());
        // A real change to t_client. Afterwards the owner must find exactly as many changed rows
        // as the operator could see, proving no hidden client was touched.
        QVERIFY(change.exec(QStringLiteral("UPDATE t_client SET F_mem = 'x'")));
        QCOMPARE(change.numRowsAffected(), int(expected.size()));
        QCOMPARE(count(db.database(), QStringLiteral("SELECT count(*) FROM t_client WHERE F_mem = 'x'")),
                 qint64(expected.size()));
    }

    // An own-clients operator who sees two clients tries to change his role, his operator row and
    // the permission table, to empty the client table and to switch off the rules. Each attempt is
    // refused or matches no row, and neither his count nor the owner's changes.
    void operatorCannotWidenHisRule()
    {
        TestDatabase db;
        VARNEL_REQUIRE(db);
        QVERIFY(prepare(db));
        addClients(db);
        QVERIFY(addRole(db, QStringLiteral("R1"), 1, {}).ok);
        QVERIFY(
            addOperator(db, QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("R1"), QStringLiteral("pw"))
                .ok);
        auto own = connectAs(db, QStringLiteral("101"), QStringLiteral("pw"));
        QVERIFY(own);
        QCOMPARE(count(*own, QStringLiteral("SELECT count(*) FROM t_client")), qint64(2));
        QSqlQuery query(own->connection());
        // His role, his row and the permission table are the administrators'.
        QVERIFY(query.exec(QStringLiteral("UPDATE PartList SET F_empFlag = 0")));
        QCOMPARE(query.numRowsAffected(), 0);
        QVERIFY(query.exec(QStringLiteral("UPDATE OperList SET F_PartCode = '' WHERE F_Code = '101'")));
        QCOMPARE(query.numRowsAffected(), 0);
        QVERIFY(!query.exec(QStringLiteral("INSERT INTO PartLimit (F_PartCode, F_LmtCode) VALUES ('R1', '203')")));
        // Nor can he remove every client in one statement, or manage roles.
        QVERIFY(!query.exec(QStringLiteral("TRUNCATE t_client")));
        QVERIFY(query.exec(QStringLiteral("DELETE FROM t_client")));
        QCOMPARE(query.numRowsAffected(), 0);
        // Calling the server's role-setting function directly is refused on his connection.
        QVERIFY(!query.exec(QStringLiteral("SELECT varnel_set_operator_role('101', '101', true, false, '')")));
        QVERIFY(!query.exec(QStringLiteral("ALTER TABLE t_client DISABLE ROW LEVEL SECURITY")));
        QCOMPARE(count(*own, QStringLiteral("SELECT count(*) FROM t_client")), qint64(2));
        QCOMPARE(count(db.database(), QStringLiteral("SELECT count(*) FROM t_client")), qint64(8));
    }

    // The server login follows the operator's record. It needs a password, checks that password,
    // is blocked while he is disabled, follows a change of code and disappears when he is deleted.
    void rolesFollowTheOperators()
    {
        TestDatabase db;
        VARNEL_REQUIRE(db);
        QVERIFY(prepare(db));
        if (!passwordsChecked(db))
            QSKIP("the test server trusts local connections: passwords are not asked");
        QVERIFY(addRole(db, QStringLiteral("R1"), 0, {}).ok);
        // Without a password the server could never sign him in.
        QCOMPARE(addOperator(db, QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("R1"), {}).ok, false);
        QVERIFY(
            addOperator(db, QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("R1"), QStringLiteral("pw-1"))
                .ok);
        QVERIFY(connectAs(db, QStringLiteral("101"), QStringLiteral("pw-1")));
        QVERIFY(!connectAs(db, QStringLiteral("101"), QStringLiteral("pw-2")));

        OperatorAdmin admin(db.context());
        // The final true is the disabled flag, which op.disabled resets further down; the two
        // empty fields keep their defaults.
        OperatorRecord op {QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("R1"), {}, {}, true};
        // std::nullopt keeps the stored password; saving him as disabled must block his server
        // sign-in.
        QVERIFY(admin.saveOperator(EditMode::Change, QStringLiteral("101"), op, std::nullopt).ok);
        QVERIFY(!connectAs(db, QStringLiteral("101"), QStringLiteral("pw-1")));

        op.disabled = false;
        op.code = QStringLiteral("102");
        // Saving record 101 with code 102 renames the login: the old code no longer connects, and
        // the new one connects with the same password.
        QVERIFY(admin.saveOperator(EditMode::Change, QStringLiteral("101"), op, std::nullopt).ok);
        QVERIFY(!connectAs(db, QStringLiteral("101"), QStringLiteral("pw-1")));
        QVERIFY(connectAs(db, QStringLiteral("102"), QStringLiteral("pw-1")));

        QVERIFY(admin.deleteOperator(QStringLiteral("102")).ok);
        QVERIFY(!connectAs(db, QStringLiteral("102"), QStringLiteral("pw-1")));
        // ServerRoles::roleName builds the login's name from the database name and the operator
        // code, so this finds no leftover role in pg_roles.
        QCOMPARE(
            count(db.database(), QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?"),
                  {ServerRoles::roleName(db.context().operatorSettings({}, {}).databaseName, QStringLiteral("102"))}),
            qint64(0));
    }

    // 更改所选客户业务人员 by a salesman limited to his own clients: his clients go to another
    // salesman and leave his sight; a client he cannot see is not touched, even by its id.
    void limitedOperatorHandsHisClientsOver()
    {
        TestDatabase db;
        VARNEL_REQUIRE(db);
        QVERIFY(prepare(db));
        addClients(db);
        QVERIFY(addRole(db, QStringLiteral("R1"), 1, {}, {QStringLiteral("218")}).ok);
        QVERIFY(addOperator(db, QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("R1"),
                            QStringLiteral("pw-101"))
                    .ok);
        // Signing in through the program puts it on his own connection, so the query on
        // db.database() below returns only his two clients.
        OperatorLogin login(db.context(), false);
        QCOMPARE(login.confirm(QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("pw-101")),
                 OperatorLogin::Outcome::SignedIn);
        QList<qint64> ids;
        QSqlQuery query(db.database().connection());
        QVERIFY(query.exec(QStringLiteral("SELECT F_ID FROM t_client ORDER BY F_ID")));
        while (query.next())
            ids << query.value(0).toLongLong();
        QCOMPARE(ids.size(), 2);
        // The id of a client of 李四, which he does not see.
        auto owner = connectAs(db, QStringLiteral("000"), QStringLiteral("admin-pw"));
        QVERIFY(owner);
        const qint64 other = count(*owner, QStringLiteral("SELECT min(F_ID) FROM t_client WHERE F_empName = '李四'"));
        QVERIFY(other > 0);

        // The command gets his visible ids plus the hidden one and still reports Done, with no
        // message to the user, although the server leaves the hidden row untouched.
        QCOMPARE(ClientCommands::changeClients(db.context(), ClientCommands::Field::Salesman, QStringLiteral("王'五"),
                                               ids + QList<qint64> {other}),
                 ClientCommands::Outcome::Done);
        // Once his clients belong to another salesman they leave his own view, so his connection
        // counts zero.
        QCOMPARE(count(db.database(), QStringLiteral("SELECT count(*) FROM t_client")), qint64(0));
        QCOMPARE(count(*owner, QStringLiteral("SELECT count(*) FROM t_client WHERE F_empName = '张三'")), qint64(0));
        // The third salesman already had two clients; adding the two handed over gives four, and
        // the second salesman keeps both of his, including the hidden id.
        QCOMPARE(count(*owner, QStringLiteral("SELECT count(*) FROM t_client WHERE F_empName = '王''五'")), qint64(4));
        QCOMPARE(count(*owner, QStringLiteral("SELECT count(*) FROM t_client WHERE F_empName = '李四'")), qint64(2));
        QVERIFY(db.prompter().messages.isEmpty());
    }

    // A salesman whose role may back up, restore and export in the program, but who sees only his
    // own clients: the server refuses him the whole file whatever the program would let through.
    // The owner's backup and restore work, and the restore keeps the server's rules.
    void wholeDatabaseIsTheOwners()
    {
        TestDatabase db;
        VARNEL_REQUIRE(db);
        addClients(db);
        // Addresses derived from the client code let the export be checked byte for byte further
        // down.
        QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_email = F_code || '@example.com'")));
        // A copy from before the team database was secured.
        QTemporaryDir folder;
        const QString older = folder.filePath(QStringLiteral("older.back"));
        QString error;
        // Written before prepare, so this archive carries neither the server's rules nor any
        // operator logins.
        QVERIFY2(Backup::writeCopy(db.database(), older, &error), qPrintable(error));
        QVERIFY(prepare(db));
        QVERIFY(addRole(db, QStringLiteral("R1"), 1, {}, {QStringLiteral("503"), QStringLiteral("313")}).ok);
        QVERIFY(addOperator(db, QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("R1"),
                            QStringLiteral("pw-101"))
                    .ok);
        // Saved so the owner can reconnect after the program's own connection has become the
        // operator's.
        const ConnectionSettings ownerSettings = db.database().settings();
        // Before his sign-in the program's connection holds the whole database, so its backup is
        // allowed.
        QVERIFY(ServerRoles::holdsWholeDatabase(db.database()));
        const QString archive = folder.filePath(QStringLiteral("owner.back"));
        QVERIFY2(Backup::writeCopy(db.database(), archive, &error), qPrintable(error));

        OperatorLogin login(db.context(), false);
        QCOMPARE(login.confirm(QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("pw-101")),
                 OperatorLogin::Outcome::SignedIn);
        // After the sign-in the same connection is his and no longer holds the whole database.
        QVERIFY(!ServerRoles::holdsWholeDatabase(db.database()));
        const ConnectionSettings his = db.database().settings();
        QVERIFY(!his.password.isEmpty());

        // His tools, given his password, as psql and pg_dump at his desk would run.
        QVERIFY(!PostgresBackup::dump(his, folder.filePath(QStringLiteral("his.back")), &error));
        QVERIFY2(error.contains(QStringLiteral("row-level security")) || error.contains(QStringLiteral("denied")),
                 qPrintable(error));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("his.back"))));
        PostgresBackup::Replacement replacement;
        replacement.archive = archive;
        replacement.stamp = QStringLiteral("his");
        replacement.restoredAt = QStringLiteral("2026-12-14 09:00:00");
        // Replacing the database with his settings must not end in Done.
        QVERIFY(PostgresBackup::replace(his, replacement, &error) != PostgresBackup::Replaced::Done);

        // The program says why before it asks the server.
        QVERIFY(!Backup::writeCopy(db.database(), folder.filePath(QStringLiteral("his2.back")), &error));
        QCOMPARE(error, ServerRoles::wholeDatabaseMessage());
        const Backup::RestoreResult refused
            = Backup::restore(db.database(), archive, folder.path(), QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        QCOMPARE(refused.kind, Backup::RestoreResult::Kind::Refused);
        QVERIFY2(refused.message.startsWith(ServerRoles::wholeDatabaseMessage()), qPrintable(refused.message));

        // His export, from a program that forgot his rule, still holds only his clients' addresses.
        Session everyone = db.context().session();
        everyone.CurEmpFlag = 0;
        everyone.CurEmpNames.clear();
        const QString exported = folder.filePath(QStringLiteral("emails.txt"));
        int lines = 0;
        QVERIFY2(EmailExport::write(db.database(), everyone, EmailExport::allClients(), exported, {}, &lines, &error),
                 qPrintable(error));
        QCOMPARE(lines, 2);
        QFile emails(exported);
        QVERIFY(emails.open(QIODevice::ReadOnly));
        QCOMPARE(emails.readAll(), QByteArray("C1@example.com\r\nC2@example.com\r\n"));

        // The owner puts the archive back: the clients return, and 张三 is still held to his own.
        db.database().close();
        Database owner;
        QVERIFY(owner.open(ownerSettings));
        QSqlQuery removal(owner.connection());
        // Two clients are removed so the restore shows its effect as six rows going back to eight.
        QVERIFY(removal.exec(QStringLiteral("DELETE FROM t_client WHERE F_code IN ('C3', 'C4')")));
        QCOMPARE(count(owner, QStringLiteral("SELECT count(*) FROM t_client")), qint64(6));
        const Backup::RestoreResult restored
            = Backup::restore(owner, archive, folder.path(), QDateTime(QDate(2026, 12, 14), QTime(9, 5)));
        QVERIFY2(restored.ok(), qPrintable(restored.message));
        // The restore's message must not tell the user to run --init.
        QVERIFY2(!restored.message.contains(QStringLiteral("--init")), qPrintable(restored.message));
        QCOMPARE(count(owner, QStringLiteral("SELECT count(*) FROM t_client")), qint64(8));
        // His login survives the owner's restore: he still sees only his two clients and their
        // records, and TRUNCATE is still refused.
        auto own = connectAs(db, QStringLiteral("101"), QStringLiteral("pw-101"));
        QVERIFY(own);
        QCOMPARE(count(*own, QStringLiteral("SELECT count(*) FROM t_client")), qint64(2));
        QCOMPARE(count(*own, QStringLiteral("SELECT count(*) FROM t_LXrec")), qint64(2));
        QSqlQuery truncate(own->connection());
        QVERIFY(!truncate.exec(QStringLiteral("TRUNCATE t_client")));
        // His connection is closed before the next restore runs.
        own.reset();

        // The older copy comes back under the server's rules too, and knows no 张三: his role goes.
        const Backup::RestoreResult again
            = Backup::restore(owner, older, folder.path(), QDateTime(QDate(2026, 12, 14), QTime(9, 10)));
        QVERIFY2(again.ok(), qPrintable(again.message));
        QCOMPARE(count(owner, QStringLiteral("SELECT count(*) FROM t_client")), qint64(8));
        QCOMPARE(
            count(owner, QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = 't_client' AND relrowsecurity")),
            qint64(1));
        QVERIFY(!connectAs(db, QStringLiteral("101"), QStringLiteral("pw-101")));
    }

    // A new program on a team database its owner has not upgraded yet: the operator is told who
    // upgrades it.
    void operatorDoesNotUpgradeTheSchema()
    {
        TestDatabase db;
        VARNEL_REQUIRE(db);
        QVERIFY(prepare(db));
        QVERIFY(addRole(db, QStringLiteral("R1"), 0, {}).ok);
        QVERIFY(
            addOperator(db, QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("R1"), QStringLiteral("pw"))
                .ok);
        // As if the last step were new: its work undone, its row gone.
        const int latest = Migrations::latestVersion();
        QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM SchemaInfo WHERE F_Version = ?"), {latest}));
        QVERIFY(db.data().RunSQL(QStringLiteral("ALTER TABLE SysInfo DROP COLUMN F_codeStamp")));
        OperatorLogin login(db.context(), false);
        // On a database the owner has not upgraded, the operator's check gives Unavailable, and
        // its error names the init command that upgrades it.
        const OperatorLogin::Check result = login.check(QStringLiteral("101"), QStringLiteral("pw"));
        QCOMPARE(result.verdict, OperatorLogin::Verdict::Unavailable);
        QVERIFY2(result.error.contains(QStringLiteral("varnel-crm --init")), qPrintable(result.error));
    }

    void signInAndPasswordChange()
    {
        TestDatabase db;
        VARNEL_REQUIRE(db);
        QVERIFY(prepare(db));
        if (!passwordsChecked(db))
            QSKIP("the test server trusts local connections: passwords are not asked");
        addClients(db);
        QVERIFY(addRole(db, QStringLiteral("R1"), 1, {}).ok);
        QVERIFY(addOperator(db, QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("R1"),
                            QStringLiteral("old-pw"))
                    .ok);

        OperatorLogin wrong(db.context(), false);
        // A wrong password is reported as WrongPassword, not as Unavailable.
        QCOMPARE(wrong.check(QStringLiteral("101"), QStringLiteral("bad")).verdict,
                 OperatorLogin::Verdict::WrongPassword);

        OperatorLogin login(db.context(), false);
        QCOMPARE(login.confirm(QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("old-pw")),
                 OperatorLogin::Outcome::SignedIn);
        // The program's own connection is now his: the server limits it.
        QCOMPARE(count(db.database(), QStringLiteral("SELECT count(*) FROM t_client")), qint64(2));
        QCOMPARE(db.context().session().CurOperName, QStringLiteral("张三"));

        OperatorAdmin admin(db.context());
        // A wrong current password is refused.
        QCOMPARE(admin.changePassword(QStringLiteral("nope"), QStringLiteral("new-pw"), QStringLiteral("new-pw")).ok,
                 false);
        const SaveOutcome changed
            = admin.changePassword(QStringLiteral("old-pw"), QStringLiteral("new-pw"), QStringLiteral("new-pw"));
        QVERIFY2(changed.ok, qPrintable(changed.message));
        // The server login's password changes together with his, so the old password no longer
        // connects and the new one does.
        QVERIFY(!connectAs(db, QStringLiteral("101"), QStringLiteral("old-pw")));
        QVERIFY(connectAs(db, QStringLiteral("101"), QStringLiteral("new-pw")));
        OperatorLogin next(db.context(), true);
        QCOMPARE(next.confirm(QStringLiteral("101"), QStringLiteral("张三"), QStringLiteral("new-pw")),
                 OperatorLogin::Outcome::SignedIn);
    }
};

QTEST_GUILESS_MAIN(TestServerRoles)
#include "tst_serverroles.moc"
