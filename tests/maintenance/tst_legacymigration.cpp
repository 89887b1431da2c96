/*
 * Tests the import of a legacy Access file through LegacyMigration::migrate, which takes the
 * target database, a file path, a dry-run flag and an optional progress callback, and returns a
 * Result with ok, refusal, cancelled, problems and operators. Each test starts from a fresh
 * TestDatabase and runs migrate once or more. It then reads back through row() and count(), which
 * use the same connection as the migration. Refused, dry, cancelled and blocked runs must leave
 * every table in DataTables empty and OperList as it was. A successful run must bring each field
 * over unchanged.
 */
#include "db/Pinyin.h"
#include "db/SqlExec.h"
#include "maintenance/LegacyMigration.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QSqlQuery>
#include <QTest>

using namespace LegacyMigration;

namespace {

// The name is read as Latin-1, so only ASCII fixture names can be passed; the folder comes from a
// build-time definition.
QString fixture(const char *name)
{
    return QStringLiteral(VARNEL_LEGACY_FIXTURES "/") + QString::fromLatin1(name);
}

// Keys are lowercased so the tests read "f_cltid" whatever case the engine reports for column
// names. A failed query or an empty result gives an empty map, so any value() read from it is
// invalid and the comparison fails.
QVariantMap row(TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery query(db.database().connection());
    if (!execBound(query, sql, params) || !query.next())
        return {};
    QVariantMap values;
    for (const auto &[key, value] : rowValues(query).asKeyValueRange())
        values.insert(key.toLower(), value);
    return values;
}

// -1 when the count cannot be read, for example for a missing table, so a comparison with 0 or
// with an expected count cannot pass by accident.
qint64 count(TestDatabase &db, const QString &table)
{
    return db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM %1").arg(table)).value_or(-1);
}

// The data tables that a refused or cancelled migration must leave empty; OperList is checked
// separately because a fresh database already holds operators.
const QStringList DataTables {"t_client", "t_linkman",  "t_LXrec",  "t_BJrec", "t_HTrec",
                              "t_XSrec",  "t_XSdetail", "t_HFrec",  "t_TSrec", "t_GooDrec",
                              "t_TXrec",  "t_CJrec",    "LdCltRec", "t_goods", "t_employee"};

// The first page of a picture the fixture wraps: a 2x2 bitmap.
bool isTheBitmap(const QByteArray &bytes)
{
    // Both the "BM" signature and the exact length must match, so a picture that still carries
    // wrapper bytes before or after it fails.
    return bytes.startsWith("BM") && bytes.size() == 70;
}

// 399 lines, i running from 1 to 399, each ending in CRLF and holding a character outside the
// basic plane, so the whole long memo must survive byte for byte.
QString longMemo()
{
    QString text;
    for (int i = 1; i < 400; ++i)
        text += QStringLiteral("第%1次拜访：客户对报价满意，约定下周签合同。𠀋\r\n").arg(i);
    return text;
}

} // namespace

class TestLegacyMigration : public QObject
{
    Q_OBJECT
private slots:
    void theFixtureArrivesFieldByField();
    void numberingContinuesAfterTheHighest();
    void aDryRunWritesNothing();
    void refusedFilesWriteNothing_data();
    void refusedFilesWriteNothing();
    void aDatabaseWithClientsIsRefused();
    void cancelLeavesNothingWritten();
};

void TestLegacyMigration::theFixtureArrivesFieldByField()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // dryRun is false: the fixture is written into the database.
    const Result result = migrate(db.database(), fixture("client.mdb"), false);
    QVERIFY2(result.ok, qPrintable(result.refusal));
    QCOMPARE(count(db, "t_client"), 3);
    QCOMPARE(count(db, "t_linkman"), 2);
    QCOMPARE(count(db, "t_XSdetail"), 2);
    QCOMPARE(count(db, "t_employee"), 3);
    QCOMPARE(count(db, "t_CJrec"), 1);

    QVariantMap client = row(db, "SELECT * FROM t_client WHERE F_ID = 1");
    QCOMPARE(client.value("f_cltid").toLongLong(), 1001);
    QCOMPARE(client.value("f_name").toString(), QStringLiteral("北京华夏贸易有限公司"));
    // The C++ literal holds two backslashes, 商业, one backslash, 批发; the leading backslashes must
    // come over untouched.
    QCOMPARE(client.value("f_hangye").toString(), QStringLiteral("\\\\商业\\批发"));
    QCOMPARE(client.value("f_zf1").toString(), QStringLiteral("堃镕"));
    QCOMPARE(client.value("f_mem").toString(), longMemo());
    QCOMPARE(client.value("f_useflag").toBool(), false);
    QCOMPARE(client.value("f_editdate").toDate(), QDate(2009, 3, 15));
    QCOMPARE(client.value("f_date").toDate(), QDate(2006, 5, 1));
    // A date this far in the past comes over as that date and does not become null, in this column
    // and in the quote's reminder date below.
    QCOMPARE(client.value("f_rq1").toDate(), QDate(1900, 8, 14));
    // An empty date stays null rather than becoming a default date.
    QVERIFY(client.value("f_rq3").isNull());
    QCOMPARE(client.value("f_sz1").toDouble(), 1234.5678);
    QCOMPARE(client.value("f_sz2").toDouble(), 0.1);
    QVERIFY(client.value("f_sz3").isNull());

    client = row(db, "SELECT * FROM t_client WHERE F_ID = 2");
    QCOMPARE(client.value("f_useflag").toBool(), true);
    QCOMPARE(client.value("f_editdate").toDate(), QDate(1900, 8, 14));
    // Small values and signs keep their exact value: -0.0001 here, 1e-7 in f_sz3.
    QCOMPARE(client.value("f_sz1").toDouble(), -0.0001);
    QCOMPARE(client.value("f_sz3").toDouble(), 1e-7);
    // Every name comes with its pinyin, as the program's own writes keep it, so it is found by sound.
    for (const char *table : {"t_client", "t_linkman", "t_goods", "t_employee"}) {
        // For every row of each named table, the stored F_pinyin must equal Pinyin::keyOf of its
        // F_name.
        QSqlQuery names(db.database().connection());
        QVERIFY(names.exec(QStringLiteral("SELECT F_name, F_pinyin FROM %1").arg(QLatin1String(table))));
        while (names.next())
            QCOMPARE(names.value(1).toString(), Pinyin::keyOf(names.value(0).toString()));
    }
    // Outside the basic plane, in a text column and a name.
    client = row(db, "SELECT * FROM t_client WHERE F_ID = 5");
    QCOMPARE(client.value("f_name").toString(), QStringLiteral("广州𠀋记茶行"));
    QCOMPARE(client.value("f_code").toString(), QStringLiteral("GZ𠀋"));
    QVERIFY(client.value("f_mem").isNull());

    const QVariantMap quote = row(db, "SELECT * FROM t_BJrec WHERE F_ID = 1");
    // Only the first eight characters are compared, so the price matches however many further
    // digits the engine's string form carries.
    QCOMPARE(quote.value("f_price").toString().left(8), QStringLiteral("123.4567"));
    QCOMPARE(quote.value("f_totalprice").toDouble(), 370.3701);
    QCOMPARE(quote.value("f_awokedate").toDate(), QDate(1900, 8, 14));
    QCOMPARE(row(db, "SELECT F_IFkey FROM t_linkman WHERE F_ID = 1").value("f_ifkey").toBool(), true);
    QCOMPARE(row(db, "SELECT F_Flag FROM t_goods WHERE F_ID = 2").value("f_flag").toBool(), true);
    QCOMPARE(row(db, "SELECT F_code FROM t_XSrec WHERE F_ID = 7").value("f_code").toString(),
             QStringLiteral("XS20090405001"));

    // The photo without its OLE wrapping; one that cannot be unwrapped kept and named.
    QVERIFY(isTheBitmap(row(db, "SELECT F_empImage FROM t_employee WHERE F_ID = 1").value("f_empimage").toByteArray()));
    // The bytes that are not a wrapped picture are kept exactly as they were.
    QCOMPARE(row(db, "SELECT F_empImage FROM t_employee WHERE F_ID = 2").value("f_empimage").toByteArray(),
             QByteArray("\x15\x1c not a picture at all"));
    // The row must also be listed as a problem, with exactly this table, row key and column; the
    // full report is printed if it is not.
    bool named = false;
    for (const Problem &problem : result.problems)
        named
            = named || (problem.table == "t_employee" && problem.rowKey == "F_ID=2" && problem.column == "F_empImage");
    QVERIFY2(named, qPrintable(reportText(result)));

    // The firm's operators replace the starting ones, each to set a password at the first sign-in.
    QCOMPARE(count(db, "OperList"), 2);
    // The operator comes over with an empty password and the must-change flag set, so a new
    // password is required at the first sign-in.
    const QVariantMap admin = row(db, "SELECT * FROM OperList WHERE F_Code = '000'");
    QCOMPARE(admin.value("f_password").toString(), QString());
    QCOMPARE(admin.value("f_mustchange").toBool(), true);
    // The migrated operator codes, in this order, are what the report lists.
    QCOMPARE(result.operators, QStringList({"000", "001"}));
    QVERIFY(reportText(result).contains(QStringLiteral("第一次登录时须设置新密码")));
    QCOMPARE(row(db, "SELECT F_Code FROM SysInfo").value("f_code").toString(), QStringLiteral("华夏商贸"));
    QCOMPARE(count(db, "t_code"), 2);
}

// New rows continue after the highest migrated F_ID, not after the row count. t_client holds 3
// rows whose ids reach 5 (row 5 is read above), so the next insert gets 6; t_XSdetail holds 2 rows
// and its next id is 13.
void TestLegacyMigration::numberingContinuesAfterTheHighest()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(migrate(db.database(), fixture("client.mdb"), false).ok);
    QSqlQuery query(db.database().connection());
    qint64 id = 0;
    QVERIFY(insertReturningId(query, "t_client", {"F_cltID", "F_name"}, {1010, QStringLiteral("新客户")}, &id));
    QCOMPARE(id, 6);
    QVERIFY(insertReturningId(query, "t_XSdetail", {"F_code"}, {QStringLiteral("XS1")}, &id));
    QCOMPARE(id, 13);
}

void TestLegacyMigration::aDryRunWritesNothing()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Taken before the run, because a fresh database already has its own operators.
    const qint64 operators = count(db, "OperList");
    const Result result = migrate(db.database(), fixture("client.mdb"), true);
    QVERIFY2(result.ok, qPrintable(result.refusal));
    QCOMPARE(count(db, "t_client"), 0);
    QCOMPARE(count(db, "OperList"), operators);
    const QString text = reportText(result);
    QVERIFY(text.contains(QStringLiteral("没有写入任何数据")));
    // Tab-separated report row: table, rows read, rows that would be written, rows refused. Here 3
    // read, 3 to write, 0 refused.
    QVERIFY2(text.contains(QStringLiteral("t_client\t3\t3\t0")), qPrintable(text));
    // The Limits table is read but none of its rows are written, and the note says why.
    QVERIFY2(text.contains(QStringLiteral("Limits\t1\t0\t0\t权限目录以本程序的为准")), qPrintable(text));
}

// Each row gives a fixture file and a part of the refusal text that it must produce.
void TestLegacyMigration::refusedFilesWriteNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("damaged") << "damaged.mdb"
                             << QStringLiteral("表 t_linkman 记录的行数是 5，但从它的数据页只读出 2 行");
    QTest::newRow("jet3") << "jet3.mdb" << QStringLiteral("Access 97（Jet 3）格式");
    QTest::newRow("accdb") << "accdb.accdb" << QStringLiteral("ACCDB 格式");
    QTest::newRow("not access") << "notaccess.mdb" << QStringLiteral("不是 Access 数据库文件");
    QTest::newRow("missing") << "nothere.mdb" << QStringLiteral("找不到文件");
}

// Both a dry run and a real run are refused on the same database; afterwards every data table is
// still empty and OperList is unchanged.
void TestLegacyMigration::refusedFilesWriteNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 operators = count(db, "OperList");
    for (const bool dryRun : {true, false}) {
        const Result result = migrate(db.database(), fixture(file.toLatin1().constData()), dryRun);
        QVERIFY(!result.ok);
        QVERIFY2(result.refusal.contains(message), qPrintable(result.refusal));
    }
    for (const QString &table : DataTables)
        QCOMPARE(count(db, table), 0);
    QCOMPARE(count(db, "OperList"), operators);
}

// A database that already holds a client is refused outright, with the exact message giving the
// client count; the existing row stays and nothing else is written.
void TestLegacyMigration::aDatabaseWithClientsIsRefused()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_name) VALUES (1, '甲')")));
    const Result result = migrate(db.database(), fixture("client.mdb"), false);
    QVERIFY(!result.ok);
    QCOMPARE(result.refusal,
             QStringLiteral("当前数据库已有 1 个客户，不能导入旧版数据库（不合并数据）。"
                            "请在新建的空数据库中导入。"));
    QCOMPARE(count(db, "t_client"), 1);
    QCOMPARE(count(db, "t_goods"), 0);
}

// The callback returns false once progress reaches t_goods, which cancels the run. told > 1 proves
// it was called earlier, after clients were already written; all of that must be rolled back.
void TestLegacyMigration::cancelLeavesNothingWritten()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 operators = count(db, "OperList");
    int told = 0;
    // Cancelled after the clients were written, while later tables are read.
    const Result result = migrate(db.database(), fixture("client.mdb"), false, [&told](const Progress &progress) {
        ++told;
        return progress.table != QLatin1String("t_goods");
    });
    QVERIFY(result.cancelled);
    QVERIFY(told > 1);
    QCOMPARE(result.refusal, QStringLiteral("已取消，没有导入任何数据。"));
    for (const QString &table : DataTables)
        QCOMPARE(count(db, table), 0);
    QCOMPARE(count(db, "OperList"), operators);
}

// The migration needs no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestLegacyMigration)
#include "tst_legacymigration.moc"
