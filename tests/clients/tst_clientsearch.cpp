/*
 * Checks the SQL condition that ClientQuery::AdvancedSearch builds from a ClientSearch and the
 * operator's session. initTestCase fills one test database with four clients, deals and
 * activities, and every data row of conditions() reuses it, since the searches only read. Each row
 * sets the session's scope and salesman list, runs the condition with "order by F_code" appended,
 * and compares the returned codes with the expected list. The rows show that typed quotes, % and _
 * match literally, that code is a case-insensitive prefix match, that unticked date rows add
 * nothing, and that the text, date and scope conditions all have to hold.
 */
#include "clients/ClientQuery.h"
#include "core/Session.h"
#include "db/NoDate.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

// Lets ClientSearch be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(ClientSearch)

namespace {

// One client of the fixture: the columns the search reads.
struct Client
{
    // Raw UTF-8 values inserted as they stand; industry holds a backslash path, so "\\工业\机械" lies
    // under "\\工业" and "\\工业品" does not.
    const char *code, *name, *type, *industry, *city, *address, *salesman, *memo, *contact, *custom3;
    QDate custom1;
    bool disabled;
};

// Value the database layer uses for a missing date; rows marked "not the undated" check that such
// dates fall outside a bounded range.
const QDate Undated = noDate();

// AB_1 is the only disabled client, so it drops out of every InUseOnly search.
const Client Clients[] = {
    {"HX01", "华信'科技", "重点客户", "\\\\工业\\机械", "北京", "海淀区50%路", "张三", "老客户 a_b", "王五", "",
     QDate(2026, 3, 5), false},
    {"HT01", "恒泰%贸易", "潜在客户", "\\\\商业", "上海", "浦东", "O'Hara", "ab", "O'Neil", "x_y", Undated, false},
    {"AB_1", "abc_公司", "潜在客户", "\\\\工业品", "北京", "", "李四", "", "", "", QDate(2026, 5, 1), true},
    {"ZH01", "杂货铺", "", "", "广州", "天河", "张三", "", "", "", Undated, false},
};

QStringList codes(TestDatabase &db, const SqlCondition &statement)
{
    QSqlQuery query(db.database().connection());
    QStringList found;
    // On a failed query the list holds only "failed", which then fails the comparison instead of
    // looking like an empty result.
    if (!db.data().OpenQuery(query, statement.sql + QStringLiteral("order by F_code"), statement.params))
        return {QStringLiteral("failed")};
    while (query.next())
        found.append(query.value(QStringLiteral("F_code")).toString());
    return found;
}

// One typed text field, searched among clients in use unless told otherwise.
ClientSearch text(ClientSearch::Field field, const QString &value, ClientSearch::InUse inUse = ClientSearch::InUseOnly)
{
    ClientSearch search;
    search.texts[field] = value;
    search.inUse = inUse;
    return search;
}

// Ticks one date row; a null from or to leaves that end open, and both null means any record of
// that kind.
ClientSearch dates(ClientSearch::Dates row, const QDate &from, const QDate &to,
                   ClientSearch::InUse inUse = ClientSearch::InUseOnly)
{
    ClientSearch search;
    search.dates[row] = {true, from, to};
    search.inUse = inUse;
    return search;
}

} // namespace

class TestClientSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void conditions_data();
    void conditions();
    void cleanupTestCase() { m_db.reset(); }

private:
    // The searches only read: one fixture serves every row.
    std::unique_ptr<TestDatabase> m_db;
};

void TestClientSearch::conditions_data()
{
    QTest::addColumn<ClientSearch>("search");
    // Scope goes into the session's CurEmpFlag: 0 adds no salesman condition, 1 keeps the
    // operator's own clients, 2 keeps the clients of the listed salesmen.
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("salesmen");
    QTest::addColumn<QStringList>("expected");
    using S = ClientSearch;
    const QStringList inUse {"HT01", "HX01", "ZH01"};
    const QDate none;

    QTest::newRow("nothing: the clients in use") << S() << 0 << "" << inUse;
    QTest::newRow("all") << text(S::Name, "", S::All) << 0 << "" << QStringList {"AB_1", "HT01", "HX01", "ZH01"};
    QTest::newRow("not in use") << text(S::Name, "", S::NotInUse) << 0 << "" << QStringList {"AB_1"};
    QTest::newRow("name with a quote") << text(S::Name, "'") << 0 << "" << QStringList {"HX01"};
    QTest::newRow("name with %") << text(S::Name, "%") << 0 << "" << QStringList {"HT01"};
    QTest::newRow("name with _") << text(S::Name, "_", S::All) << 0 << "" << QStringList {"AB_1"};
    QTest::newRow("name, trimmed") << text(S::Name, "  信'科 ") << 0 << "" << QStringList {"HX01"};
    // "h" finds HT01 and HX01, so the prefix match ignores case.
    QTest::newRow("code starts with") << text(S::Code, "h") << 0 << "" << QStringList {"HT01", "HX01"};
    // "X0" occurs inside HX01 but not at its start, so nothing matches.
    QTest::newRow("code inside does not match") << text(S::Code, "X0") << 0 << "" << QStringList();
    QTest::newRow("code with _") << text(S::Code, "AB_", S::All) << 0 << "" << QStringList {"AB_1"};
    // If _ were a wildcard, "H_" would match both H codes; it must match none.
    QTest::newRow("code, _ is no wildcard") << text(S::Code, "H_", S::All) << 0 << "" << QStringList();
    QTest::newRow("type") << text(S::Type, "潜在客户", S::All) << 0 << "" << QStringList {"AB_1", "HT01"};
    // Only HX01, since AB_1's "\\工业品" is not under "\\工业" and AB_1 is disabled anyway.
    QTest::newRow("industry and its subtree") << text(S::Industry, "\\\\工业") << 0 << "" << QStringList {"HX01"};
    QTest::newRow("city contains") << text(S::City, "京", S::All) << 0 << "" << QStringList {"AB_1", "HX01"};
    QTest::newRow("address with %") << text(S::Address, "50%") << 0 << "" << QStringList {"HX01"};
    // "海淀区50%路" contains "区50%路" but not "区%路"; a wildcard % would have matched it.
    QTest::newRow("address, % is no wildcard") << text(S::Address, "区%路") << 0 << "" << QStringList();
    QTest::newRow("salesman with a quote") << text(S::Salesman, "O'Hara") << 0 << "" << QStringList {"HT01"};
    QTest::newRow("memo with _") << text(S::Memo, "a_b") << 0 << "" << QStringList {"HX01"};
    // Only HX01's memo holds an underscore; a wildcard _ would also match HT01's "ab".
    QTest::newRow("memo, _ is no wildcard") << text(S::Memo, "_") << 0 << "" << QStringList {"HX01"};
    QTest::newRow("main contact with a quote") << text(S::ContactName, "O'") << 0 << "" << QStringList {"HT01"};
    QTest::newRow("custom text 3 with _") << text(S::Custom3, "_") << 0 << "" << QStringList {"HT01"};

    // Deals: HX01 on 2026-03-10, HT01 one without a date, ZH01 on 2026-06-01.
    QTest::newRow("deals, any") << dates(S::Deals, none, none) << 0 << "" << inUse;
    // HT01's deal has no date, so an upper bound leaves it out; HX01's 2026-03-10 is in.
    QTest::newRow("deals up to a day: not the undated")
        << dates(S::Deals, none, QDate(2026, 4, 30)) << 0 << "" << QStringList {"HX01"};
    QTest::newRow("deals from a day") << dates(S::Deals, QDate(2026, 4, 1), none) << 0 << "" << QStringList {"ZH01"};
    QTest::newRow("deals in a range") << dates(S::Deals, QDate(2026, 3, 10), QDate(2026, 3, 10)) << 0 << ""
                                      << QStringList {"HX01"};
    QTest::newRow("deals, row unticked") << ClientSearch() << 0 << "" << inUse;
    // Activities: HT01 on 2026-04-01, ZH01 one without a date.
    QTest::newRow("activities up to a day")
        << dates(S::Activities, none, QDate(2026, 12, 31)) << 0 << "" << QStringList {"HT01"};
    // With both ends open the undated activity of ZH01 counts; the activity for client 0 brings in
    // no client.
    QTest::newRow("activities, any") << dates(S::Activities, none, none) << 0 << "" << QStringList {"HT01", "ZH01"};
    QTest::newRow("custom date 1 up to a day: not the undated")
        << dates(S::CustomDate1, none, QDate(2026, 12, 31), S::All) << 0 << "" << QStringList {"AB_1", "HX01"};
    QTest::newRow("custom date 1 from a day")
        << dates(S::CustomDate1, QDate(2026, 4, 1), none, S::All) << 0 << "" << QStringList {"AB_1"};
    // Only HX01's 2026-03-05 lies in range; the undated clients stay out even with a 1900 lower
    // bound.
    QTest::newRow("custom date 1, before the empty date")
        << dates(S::CustomDate1, QDate(1900, 1, 1), QDate(2026, 4, 1), S::All) << 0 << "" << QStringList {"HX01"};

    // The operator set in conditions() is salesman of HX01 and ZH01.
    QTest::newRow("own clients") << S() << 1 << "" << QStringList {"HX01", "ZH01"};
    // Own scope and a typed salesman must both hold; no client of the operator has that salesman.
    QTest::newRow("own clients, another salesman typed") << text(S::Salesman, "O'Hara") << 1 << "" << QStringList();
    // The list string is parsed by Session::parseSalesmanList; its doubled quote stands for one,
    // so O'Hara's HT01 and the other salesman's AB_1 are found.
    QTest::newRow("listed salesmen with a quote")
        << text(S::Name, "", S::All) << 2 << "'O''Hara','李四'" << QStringList {"AB_1", "HT01"};
    // An empty salesman list in scope 2 yields no client at all.
    QTest::newRow("listed, none") << S() << 2 << "" << QStringList();
    // Name, city, deals up to 2026-12-31 and own scope must all hold: only HX01 does.
    ClientSearch combined = text(S::Name, "华");
    combined.texts[S::City] = QStringLiteral("北京");
    combined.dates[S::Deals] = {true, QDate(), QDate(2026, 12, 31)};
    QTest::newRow("name, city and deals, own clients") << combined << 1 << "" << QStringList {"HX01"};
}

void TestClientSearch::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    TestDatabase &db = *m_db;
    VARNEL_REQUIRE(db);
    for (const Client &c : Clients)
        QVERIFY(db.data().RunSQL(
            QStringLiteral("INSERT INTO t_client (F_code, F_name, F_type, F_hangye, F_city, F_address, F_empName, "
                           "F_mem, F_LXRname, F_ZF3, F_RQ1, F_useFlag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {QString::fromUtf8(c.code), QString::fromUtf8(c.name), QString::fromUtf8(c.type),
             QString::fromUtf8(c.industry), QString::fromUtf8(c.city), QString::fromUtf8(c.address),
             QString::fromUtf8(c.salesman), QString::fromUtf8(c.memo), QString::fromUtf8(c.contact),
             QString::fromUtf8(c.custom3), c.custom1, c.disabled}));
    // Copies each row's F_ID into F_cltID, the number that deal and activity records point to.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_cltID = F_ID")));
    // Looks up a client's number by code; -1 if it is missing, which no record matches.
    auto number = [&db](const char *code) {
        return db.data()
            .GetIntValue(QStringLiteral("SELECT F_cltID FROM t_client WHERE F_code = ?"), {QString::fromLatin1(code)})
            .value_or(-1);
    };
    QVERIFY(db.data().RunSQL(
        QStringLiteral("INSERT INTO t_CJrec (F_cltID, F_date) VALUES (?, ?), (?, ?), (?, ?)"),
        {number("HX01"), QDate(2026, 3, 10), number("HT01"), Undated, number("ZH01"), QDate(2026, 6, 1)}));
    // The third activity points to client 0, which no client has.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_date) VALUES (?, ?), (?, ?), (0, ?)"),
                             {number("HT01"), QDate(2026, 4, 1), number("ZH01"), Undated, QDate(2026, 4, 1)}));
}

void TestClientSearch::conditions()
{
    QFETCH(ClientSearch, search);
    QFETCH(int, scope);
    QFETCH(QString, salesmen);
    QFETCH(QStringList, expected);
    TestDatabase &db = *m_db;
    // A fresh session per row, so scope and salesman list never carry over between rows.
    Session session;
    session.CurOperName = QStringLiteral("张三");
    session.CurEmpFlag = scope;
    session.CurEmpNames = Session::parseSalesmanList(salesmen);

    QCOMPARE(codes(db, ClientQuery::AdvancedSearch(db.database().dialect(), session, search)), expected);
    // The search must not have raised any message through the prompter.
    QVERIFY(db.prompter().messages.isEmpty());
}

QTEST_GUILESS_MAIN(TestClientSearch)
#include "tst_clientsearch.moc"
