/*
 * Tests the SQL that RecordManagerQuery builds for the record manager window, using a TestDatabase
 * filled with two clients and five activity records. Each test builds a Session from an employee
 * flag and names, asks RecordManagerQuery for a SqlCondition of SQL text plus bound params, runs
 * it with execBound, and compares one column of the rows it returns. The expected lists follow the
 * order that listed imposes, which is by date and then by row id. Every test creates its own
 * database through VARNEL_REQUIRE and inserts its rows before it builds any query, so no state is
 * shared between tests.
 */
#include "core/Session.h"
#include "db/SqlExec.h"
#include "records/RecordManagerQuery.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

// Clients: number, name, type, salesman.
struct Client
{
    // The number is stored as F_cltID and also yields the code, so client 1 gets code "C1".
    int number;
    const char *name, *type, *salesman;
};
const Client Clients[] = {
    {1, "华信科技", "重点客户", "张三"},
    {2, "O'Hara 商行", "潜在客户", "李四"},
};

// Activities, told apart by F_mode; client 99 is gone.
struct Activity
{
    // The label is stored in F_mode, so the tests can name each record by reading that column
    // back.
    const char *label;
    // Client 99 has no row in Clients, so the record that uses it belongs to no client.
    int client;
    // The 1900 date of r3 sorts it before every other record.
    QDate date;
    const char *caption, *memo;
};
const Activity Activities[] = {
    {"r1", 1, QDate(2026, 12, 1), "拜访", "100% 满意"}, {"r2", 2, QDate(2026, 12, 11), "电话", "a_b"},
    {"r3", 1, QDate(1900, 8, 14), "拜访", "axb"},       {"r4", 99, QDate(2026, 12, 5), "邮件", ""},
    {"r5", 2, QDate(2026, 11, 30), "拜访", "O'Neil"},
};

// Stops at the first insert that fails and returns false, and any rows already inserted stay in
// the database. Clients go in before the activities that point at them.
bool insertFixture(TestDatabase &db)
{
    for (const Client &c : Clients) {
        if (!db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_type, F_empName) "
                                             "VALUES (?, ?, ?, ?, ?)"),
                              {c.number, QStringLiteral("C%1").arg(c.number), QString::fromUtf8(c.name),
                               QString::fromUtf8(c.type), QString::fromUtf8(c.salesman)}))
            return false;
    }
    for (const Activity &a : Activities) {
        if (!db.data().RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_date, F_caption, F_mode, F_mem) "
                                             "VALUES (?, ?, ?, ?, ?)"),
                              {a.client, a.date, QString::fromUtf8(a.caption), QString::fromUtf8(a.label),
                               QString::fromUtf8(a.memo)}))
            return false;
    }
    return true;
}

// The flag and names are copied into the Session as given. The rows below show what each flag
// does: 0 lists every client, 1 limits the list to CurOperName's clients, and 2 limits it to the
// salesmen in CurEmpNames.
Session sessionFor(int flag, const QString &name = {}, const QStringList &names = {})
{
    Session session;
    session.CurEmpFlag = flag;
    session.CurOperName = name;
    session.CurEmpNames = names;
    return session;
}

// The values of `column` in the list, in its own order (date, then the row).
QStringList listed(TestDatabase &db, const SqlCondition &list, const QString &column)
{
    QSqlQuery query(db.database().connection());
    // The ordering is appended here, so the expected lists run by date and then by insertion id.
    // If the SQL fails, the result is a single "failed: " entry holding the SQL, so the comparison
    // prints it.
    if (!execBound(query, list.sql + QStringLiteral(" ORDER BY F_date, F_ID"), list.params))
        return {QStringLiteral("failed: ") + list.sql};
    QStringList values;
    while (query.next())
        values.append(query.value(column).toString());
    return values;
}

} // namespace

class TestRecordManagerQuery : public QObject
{
    Q_OBJECT
private slots:
    void activityList_data();
    void activityList();
    void strayRecordsAreFound();
    void everyKindRunsAndIsRestricted_data();
    void everyKindRunsAndIsRestricted();
    void valueLists();
    void numberlessClientsOwnNothing();
};

void TestRecordManagerQuery::activityList_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("textField");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("listKind");
    QTest::addColumn<QString>("listValue");
    QTest::addColumn<int>("empFlag");
    QTest::addColumn<QStringList>("empNames");
    QTest::addColumn<QStringList>("expected");
    const QDate none;
    // These are all five records in date order: r3 (1900-08-14), r5 (11-30), r1 (12-01), r4
    // (12-05) and r2 (12-11).
    const QStringList all {"r3", "r5", "r1", "r4", "r2"};
    QTest::newRow("no bounds, no filter") << none << none << -1 << "" << 0 << "" << 0 << QStringList() << all;
    // Both bounds are inclusive, so r1 on the 1st and r2 on the 11th are both listed.
    QTest::newRow("this month") << QDate(2026, 12, 1) << QDate(2026, 12, 11) << -1 << "" << 0 << "" << 0
                                << QStringList() << QStringList {"r1", "r4", "r2"};
    QTest::newRow("first day only") << QDate(2026, 12, 1) << QDate(2026, 12, 1) << -1 << "" << 0 << "" << 0
                                    << QStringList() << QStringList {"r1"};
    // With only the upper bound of 12-05, r4 is kept on the bound, while r3 and its 1900 date is
    // not listed.
    QTest::newRow("upper bound alone leaves out no date")
        << none << QDate(2026, 12, 5) << -1 << "" << 0 << "" << 0 << QStringList() << QStringList {"r5", "r1", "r4"};
    QTest::newRow("lower bound alone") << QDate(2026, 12, 1) << none << -1 << "" << 0 << "" << 0 << QStringList()
                                       << QStringList {"r1", "r4", "r2"};
    // Text of spaces only trims to nothing and adds no pattern. Choosing the client name field
    // still drops r4, whose client 99 does not exist.
    QTest::newRow("client name chosen, empty text: gone client out")
        << none << none << 0 << "  " << 0 << "" << 0 << QStringList() << QStringList {"r3", "r5", "r1", "r2"};
    // "o'hara" matches "O'Hara 商行" despite the letter case and the quote. The result is client 2's
    // records, r5 before r2 by date.
    QTest::newRow("apostrophe, any case")
        << none << none << 0 << "o'hara" << 0 << "" << 0 << QStringList() << QStringList {"r5", "r2"};
    QTest::newRow("percent is a character")
        << none << none << 6 << "100%" << 0 << "" << 0 << QStringList() << QStringList {"r1"};
    // If "_" matched any character, "axb" on r3 would match as well. Only r2 is expected.
    QTest::newRow("underscore is a character")
        << none << none << 6 << "a_b" << 0 << "" << 0 << QStringList() << QStringList {"r2"};
    // List kind 0 filters on client type. 重点客户 belongs to client 1, which gives r3 and r1.
    QTest::newRow("client type") << none << none << -1 << "" << 0 << "重点客户" << 0 << QStringList()
                                 << QStringList {"r3", "r1"};
    QTest::newRow("record's own list") << none << none << -1 << "" << 6 << "拜访" << 0 << QStringList()
                                       << QStringList {"r3", "r5", "r1"};
    QTest::newRow("own clients only") << none << none << -1 << "" << 0 << "" << 1 << QStringList()
                                      << QStringList {"r3", "r1"};
    // O'Neil is nobody's salesman, but its quote must still bind cleanly. 李四 alone brings in
    // client 2.
    QTest::newRow("listed salesmen") << none << none << -1 << "" << 0 << "" << 2 << QStringList {"李四", "O'Neil"}
                                     << QStringList {"r5", "r2"};
    // Flag 2 with no names lists nothing rather than everything.
    QTest::newRow("listed, none named") << none << none << -1 << "" << 0 << "" << 2 << QStringList() << QStringList();
    // All the filters combine: December dates, a client name containing 商行, caption 电话 and
    // salesman 李四. Only r2 meets all of them.
    QTest::newRow("restriction with the other filters") << QDate(2026, 12, 1) << QDate(2026, 12, 31) << 0 << "商行" << 6
                                                        << "电话" << 2 << QStringList {"李四"} << QStringList {"r2"};
}

void TestRecordManagerQuery::activityList()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, textField);
    QFETCH(QString, text);
    QFETCH(int, listKind);
    QFETCH(QString, listValue);
    QFETCH(int, empFlag);
    QFETCH(QStringList, empNames);
    QFETCH(QStringList, expected);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(insertFixture(db));
    RecordManagerFilter filter;
    // Only valid dates are assigned, so a null QDate leaves the bound at the filter's default.
    if (from.isValid())
        filter.from = from;
    if (to.isValid())
        filter.to = to;
    filter.textField = textField;
    filter.text = text;
    filter.listKind = listKind;
    filter.listValue = listValue;
    // The operator name is always 张三, and it only matters for the rows that use flag 1.
    const Session session = sessionFor(empFlag, QStringLiteral("张三"), empNames);
    const RecordManagerKind &kind = RecordManagerKinds::of(ManagerKind::Activities);
    const SqlCondition list = RecordManagerQuery::RefreshList(db.database().dialect(), session, kind, filter);
    QCOMPARE(listed(db, list, QStringLiteral("F_mode")), expected);
    // An empty box matches no pattern against every record.
    if (text.trimmed().isEmpty())
        QVERIFY2(!list.sql.contains(QStringLiteral("LIKE"), Qt::CaseInsensitive), qPrintable(list.sql));
    // The count and sums read the records alone where they can, and count the same records.
    const auto countedSize = [&db, &session, &kind](const RecordManagerFilter &chosen) -> qint64 {
        // An empty result means this filter has no counted form and gives -2. A failed count query
        // gives -1, which can never equal a list size.
        const auto counted = RecordManagerQuery::countedList(db.database().dialect(), session, kind, chosen);
        if (!counted)
            return -2;
        return db.data()
            .GetIntValue(QStringLiteral("SELECT count(*) FROM (%1) AS counted").arg(counted->sql), counted->params)
            .value_or(-1);
    };
    const qint64 counted = countedSize(filter);
    // Either no counted form exists, or it counts exactly the records the list shows.
    QVERIFY(counted == -2 || counted == expected.size());
    // The unfiltered row must have a counted form.
    if (QByteArray(QTest::currentDataTag()) == "no bounds, no filter")
        QCOMPARE(counted, qint64(expected.size()));

    // Without the record of the client gone, the list joined to its clients as an inner join (as
    // the window runs it then) lists the same records.
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_LXrec WHERE F_cltID = 99")));
    // r4 is deleted with its gone client, so the inner-join list should match the left-join list
    // minus r4, with every other filter unchanged.
    expected.removeAll(QStringLiteral("r4"));
    filter.everyRecordHasClient = true;
    const SqlCondition inner = RecordManagerQuery::RefreshList(db.database().dialect(), session, kind, filter);
    QCOMPARE(listed(db, inner, QStringLiteral("F_mode")), expected);
    const qint64 countedInner = countedSize(filter);
    QVERIFY(countedInner == -2 || countedInner == expected.size());
}

// The check the window runs before it lets the list join the clients first.
void TestRecordManagerQuery::strayRecordsAreFound()
{
    // The check returns a count of stray records: 1 while client 99's record exists, 0 once it is
    // deleted, and 1 again after a record with client number 0 is inserted.
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(insertFixture(db));
    const QString check = RecordManagerQuery::strayRecordCheck(RecordManagerKinds::of(ManagerKind::Activities));
    QCOMPARE(db.data().GetIntValue(check), 1); // client 99 is gone
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_LXrec WHERE F_cltID = 99")));
    QCOMPARE(db.data().GetIntValue(check), 0);
    // A record of a client still without a number belongs to nobody.
    QVERIFY(
        db.data().RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_date) VALUES (0, ?)"), {QDate(2026, 12, 1)}));
    QCOMPARE(db.data().GetIntValue(check), 1);
}

void TestRecordManagerQuery::everyKindRunsAndIsRestricted_data()
{
    QTest::addColumn<int>("kind");
    // Adds one data row per manager kind, named after its table, so a failure shows which table it
    // concerns.
    for (const RecordManagerKind &kind : RecordManagerKinds::all())
        QTest::newRow(qPrintable(kind.table)) << int(kind.kind);
}

void TestRecordManagerQuery::everyKindRunsAndIsRestricted()
{
    QFETCH(int, kind);
    const RecordManagerKind &k = RecordManagerKinds::of(ManagerKind(kind));
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(insertFixture(db));
    // Client 1 gets a record on 2027-01-01 and client 2 one on 2027-01-02. Both fall inside the
    // January 2027 bounds, and the fixture activities fall outside them.
    for (int client : {1, 2})
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO %1 (F_cltID, F_date) VALUES (?, ?)").arg(k.table),
                                 {client, QDate(2027, 1, client)}));

    RecordManagerFilter filter;
    filter.from = QDate(2027, 1, 1);
    filter.to = QDate(2027, 1, 31);
    const SqlDialect &dialect = db.database().dialect();
    QCOMPARE(listed(db, RecordManagerQuery::RefreshList(dialect, sessionFor(0), k, filter), QStringLiteral("F_cltID")),
             (QStringList {"1", "2"}));
    // Flag 1 with 李四 limits the list to client 2.
    QCOMPARE(listed(db, RecordManagerQuery::RefreshList(dialect, sessionFor(1, QStringLiteral("李四")), k, filter),
                    QStringLiteral("F_cltID")),
             QStringList {"2"});
    // Every column the grid shows is one of the list's, and every text field and list kind runs.
    QSqlQuery query(db.database().connection());
    const SqlCondition list = RecordManagerQuery::RefreshList(dialect, sessionFor(0), k, filter);
    QVERIFY(execBound(query, list.sql, list.params));
    // The list must return at least one row before its columns are checked against the grid
    // columns.
    QVERIFY(query.next());
    for (const GridColumn &column : k.columns)
        QVERIFY2(query.record().indexOf(column.fieldName) >= 0, qPrintable(column.fieldName));
    for (int field = 0; field < k.textFields.size(); ++field) {
        filter.textField = field;
        // The quote, percent, underscore and backslash have to be bound as plain text. The query
        // must still run and match nothing, because a failure would show up as a "failed:" entry.
        filter.text = QStringLiteral("'%_\\");
        QCOMPARE(
            listed(db, RecordManagerQuery::RefreshList(dialect, sessionFor(0), k, filter), QStringLiteral("F_cltID")),
            QStringList());
    }
    filter.textField = -1;
    // The text filter is switched off so that each list kind is tested on its own.
    for (int listKind = 0; listKind < k.listKinds.size(); ++listKind) {
        filter.listKind = listKind;
        filter.listValue = QStringLiteral("O'Neil");
        QCOMPARE(
            listed(db, RecordManagerQuery::RefreshList(dialect, sessionFor(0), k, filter), QStringLiteral("F_cltID")),
            QStringList());
    }
}

void TestRecordManagerQuery::valueLists()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(insertFixture(db));
    // Client 1 quotes 螺丝. Client 2 quotes 螺母 twice and once with an empty name, which tests
    // duplicates and blanks.
    for (const auto &[client, goods] :
         {std::pair {1, "螺丝"}, std::pair {2, "螺母"}, std::pair {2, ""}, std::pair {2, "螺母"}})
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_BJrec (F_cltID, F_date, F_GDname) VALUES (?, ?, ?)"),
                                 {client, QDate(2026, 12, 1), QString::fromUtf8(goods)}));
    const RecordManagerKind &quotations = RecordManagerKinds::of(ManagerKind::Quotations);
    // The goods list is the last of the quotation list kinds.
    const int goodsKind = int(quotations.listKinds.size()) - 1;
    const auto values = [&db, &quotations](const Session &session, int listKind) {
        const SqlCondition source = RecordManagerQuery::valueListSource(session, quotations, listKind);
        QSqlQuery query(db.database().connection());
        QStringList names;
        if (!execBound(query, source.sql, source.params))
            return QStringList {QStringLiteral("failed")};
        while (query.next())
            names.append(query.value(0).toString());
        return names;
    };
    const QStringList all = values(sessionFor(0), goodsKind);
    // Two names remain out of four rows, so the duplicate 螺母 and the empty name are left out.
    QCOMPARE(all.size(), 2);
    QVERIFY(all.contains(QStringLiteral("螺丝")) && all.contains(QStringLiteral("螺母")));
    // A salesman restricted to his own clients sees only their goods.
    QCOMPARE(values(sessionFor(1, QStringLiteral("李四")), goodsKind), QStringList {QStringLiteral("螺母")});
    // Code-list kinds read their code list, whatever the letter case of its type.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES ('CltType', ?)"),
                             {QStringLiteral("测试类型")}));
    // List kind 0 reads the t_code rows whose type is CltType, so the newly inserted name must
    // appear.
    QVERIFY(values(sessionFor(0), 0).contains(QStringLiteral("测试类型")));
}

void TestRecordManagerQuery::numberlessClientsOwnNothing()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Two imported clients still without their number, and a record without a client number.
    for (const char *name : {"导入一", "导入二"})
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_name) VALUES (0, ?)"),
                                 {QString::fromUtf8(name)}));
    // The visit record uses client number 0, the same number that both imported clients carry.
    QVERIFY(
        db.data().RunSQL(QStringLiteral("INSERT INTO t_HFrec (F_cltID, F_date) VALUES (0, ?)"), {QDate(2026, 12, 1)}));
    const SqlCondition list = RecordManagerQuery::RefreshList(
        db.database().dialect(), sessionFor(0), RecordManagerKinds::of(ManagerKind::Visits), RecordManagerFilter());
    // Exactly one row comes back with no client name, so the record is neither joined to both
    // numberless clients nor dropped.
    QCOMPARE(listed(db, list, QStringLiteral("F_name")), QStringList {QString()});
}

// The test runs without a GUI. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(TestRecordManagerQuery)
#include "tst_recordmanagerquery.moc"
