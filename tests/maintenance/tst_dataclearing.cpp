/*
 * Tests the data-clearing maintenance routines against a scratch database. Each slot builds its
 * own TestDatabase, seeds clients and records through the helpers in the anonymous namespace,
 * calls DataClearing::clear, duplicateCount or removeDuplicates, and then counts rows with plain
 * SQL. The seeding and checking helpers both loop over RecordTables, so they always touch the same
 * ten tables. The slots check four things: clearing the client box also empties its record tables
 * and sales details; a box limited to one tree flag leaves rows with other flags; a failing
 * statement leaves every table as it was; and merging duplicates keeps all their records.
 */
#include "db/SqlExec.h"
#include "maintenance/DataClearing.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QTest>

namespace {

// The nine kinds of client records, and the table of client numbers without a box.
const QStringList RecordTables {"t_LXrec", "t_linkman", "t_BJrec",   "t_HTrec", "t_XSrec",
                                "t_HFrec", "t_TSrec",   "t_GooDrec", "t_TXrec", "t_CJrec"};

qint64 count(TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    // A failed query gives -1 instead of a count, so it can never pass a comparison against an
    // expected 0.
    return db.data().GetIntValue(sql, params).value_or(-1);
}

bool addClient(TestDatabase &db, qint64 number, const QString &code, const QString &name)
{
    // The client number is set explicitly, so the tests decide which numbers collide or are
    // reused.
    return db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name) VALUES (?, ?, ?)"),
                            {number, code, name});
}

bool addRecords(TestDatabase &db, qint64 number)
{
    // Stops at the first insert that fails, so a false result means seeding is incomplete.
    for (const QString &table : RecordTables)
        if (!db.data().RunSQL(QStringLiteral("INSERT INTO %1 (F_cltID) VALUES (?)").arg(table), {number}))
            return false;
    // The client number is appended to a fixed prefix, so each client gets its own sales document
    // code. The detail row below is linked only by that code, not by client number, so clearing or
    // merging has to follow the code to reach it.
    const QString document = QStringLiteral("XS2026121100%1").arg(number);
    return db.data().RunSQL(QStringLiteral("UPDATE t_XSrec SET F_code = ? WHERE F_cltID = ?"), {document, number})
        && db.data().RunSQL(QStringLiteral("INSERT INTO t_XSdetail (F_code, F_GDname) VALUES (?, ?)"),
                            {document, QStringLiteral("货品")});
}

qint64 recordsOf(TestDatabase &db, qint64 number)
{
    qint64 total = 0;
    // After one addRecords call a client has exactly one row per table, which gives
    // RecordTables.size(), that is 10.
    for (const QString &table : RecordTables)
        total += count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE F_cltID = ?").arg(table), {number});
    return total;
}

} // namespace

// Each slot opens a fresh TestDatabase, so no slot depends on rows left behind by another.
class TestDataClearing : public QObject
{
    Q_OBJECT
private slots:
    void clientsGoWithAllTheirRecords();
    void industryBoxClearsOnlyTheIndustryTree();
    void aFailureClearsNothing();
    void duplicatesHandTheirRecordsToTheClientThatStays();
};

void TestDataClearing::clientsGoWithAllTheirRecords()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db, 1, QStringLiteral("C1"), QStringLiteral("甲")));
    QVERIFY(addClient(db, 2, QStringLiteral("C2"), QStringLiteral("乙")));
    QVERIFY(addRecords(db, 1));
    QVERIFY(addRecords(db, 2));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_code, F_name) VALUES ('000001', '货')")));
    // The schema may already hold rows in these tables, so the counts are taken now and compared
    // after clearing instead of being assumed.
    const qint64 codes = count(db, QStringLiteral("SELECT count(*) FROM t_code"));
    const qint64 treeRows = count(db, QStringLiteral("SELECT count(*) FROM t_treecode"));

    // Only the client box is passed: its nine record boxes come with it.
    QString error;
    QCOMPARE(DataClearing::clear(db.database(), {DataClearing::ClientBox}, &error), DataClearing::Result::Done);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 0);
    for (const QString &table : RecordTables)
        QVERIFY2(count(db, QStringLiteral("SELECT count(*) FROM ") + table) == 0, qPrintable(table));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail")), 0);
    // A client made now takes number 1 again and has no records.
    QVERIFY(addClient(db, 1, QStringLiteral("C9"), QStringLiteral("新客户")));
    // Zero here shows that no orphan rows survived. Orphans would be inherited by a client that
    // reuses number 1.
    QCOMPARE(recordsOf(db, 1), 0);
    // Other boxes' tables stay.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_goods")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_code")), codes);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_treecode")), treeRows);
}

void TestDataClearing::industryBoxClearsOnlyTheIndustryTree()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Two rows share code 001 but differ in F_flag. Only the flag can tell clearing which one to
    // remove.
    QVERIFY(db.data().RunSQL(
        QStringLiteral("INSERT INTO t_treecode (F_code, F_name, F_likecode, F_flag) VALUES (?, ?, ?, ?), (?, ?, ?, ?)"),
        {QStringLiteral("001"), QStringLiteral("制造业"), QStringLiteral("001"), QStringLiteral("hangyetype"),
         QStringLiteral("001"), QStringLiteral("华东"), QStringLiteral("001"), QStringLiteral("areatype")}));
    const qint64 others = count(db, QStringLiteral("SELECT count(*) FROM t_treecode WHERE F_flag <> 'hangyetype'"));
    // Guarantees that the later check on non-industry rows is not passing on an empty set.
    QVERIFY(others > 0);
    const int industryBox = 13;
    // Checking the caption makes a reordered box list fail here instead of clearing a different
    // table.
    QCOMPARE(DataClearing::boxes().at(industryBox).caption, QStringLiteral("行业类别"));
    QCOMPARE(DataClearing::clear(db.database(), {industryBox}), DataClearing::Result::Done);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_treecode WHERE F_flag = 'hangyetype'")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_treecode WHERE F_flag <> 'hangyetype'")), others);
}

void TestDataClearing::aFailureClearsNothing()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db, 1, QStringLiteral("C1"), QStringLiteral("甲")));
    QVERIFY(addRecords(db, 1));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_employee (F_code, F_name) VALUES ('001', '张三')")));
    // The last table of the run is gone, so its statement fails after all the others ran.
    QVERIFY(db.data().RunSQL(QStringLiteral("DROP TABLE t_code")));
    QString error;
    // The error pointer is passed so the failure message can be checked. Boxes 11 and 14 widen the
    // run beyond the client tables.
    QCOMPARE(DataClearing::clear(db.database(), {DataClearing::ClientBox, 11, 14}, &error),
             DataClearing::Result::Failed);
    QVERIFY(!error.isEmpty());
    // Client, records and employee rows are all still present. This shows the statements that did
    // run were undone along with the one that failed.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 1);
    QCOMPARE(recordsOf(db, 1), RecordTables.size());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_employee")), 1);
}

void TestDataClearing::duplicatesHandTheirRecordsToTheClientThatStays()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db, 1, QStringLiteral("C1"), QStringLiteral("甲公司"))); // stays
    QVERIFY(addClient(db, 2, QStringLiteral("C1"), QStringLiteral("甲公司")));
    QVERIFY(addClient(db, 3, QStringLiteral("C1"), QStringLiteral("甲公司")));
    QVERIFY(addClient(db, 4, QStringLiteral("C2"), QStringLiteral("甲公司"))); // another code: stays
    QVERIFY(addClient(db, 5, QStringLiteral("C1"), QStringLiteral("乙公司"))); // another name: stays
    QVERIFY(addClient(db, 0, QStringLiteral("C9"), QStringLiteral("丙公司"))); // stays, has no number yet
    QVERIFY(addClient(db, 7, QStringLiteral("C9"), QStringLiteral("丙公司")));
    for (qint64 number : {1, 2, 3, 4, 5, 7})
        QVERIFY(addRecords(db, number));
    // Six clients received records; client 0 has none. This count must survive the merge
    // unchanged.
    const qint64 allRecords = count(db, QStringLiteral("SELECT count(*) FROM t_LXrec"));

    QString error;
    // Expected value 3: clients 2 and 3 duplicate client 1, and client 7 duplicates client 0.
    // Clients 4 and 5 differ in code or name.
    QCOMPARE(DataClearing::duplicateCount(db.database(), &error), std::optional<int>(3));
    int removed = 0;
    QCOMPARE(DataClearing::removeDuplicates(db.database(), &removed, &error), DataClearing::Result::Done);
    QCOMPARE(removed, 3);
    // 7 clients minus the 3 removed leaves 4.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 4);
    // Every record kept, now under the clients that stay.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_LXrec")), allRecords);
    // Client 1 now holds its own records plus those of 2 and 3: 3 × 10 = 30.
    QCOMPARE(recordsOf(db, 1), 3 * RecordTables.size());
    QCOMPARE(recordsOf(db, 2) + recordsOf(db, 3), 0);
    QCOMPARE(recordsOf(db, 4), RecordTables.size());
    // Details are keyed by document code, so all six survive even though their clients were
    // merged.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail")), 6);
    // The older 丙公司 took the number its duplicate's records carry.
    QCOMPARE(count(db, QStringLiteral("SELECT F_cltID FROM t_client WHERE F_name = ?"), {QStringLiteral("丙公司")}), 7);
    QCOMPARE(recordsOf(db, 7), RecordTables.size());
    // A second count after removal finds nothing, so one pass is enough.
    QCOMPARE(DataClearing::duplicateCount(db.database()), std::optional<int>(0));
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDataClearing)
#include "tst_dataclearing.moc"
