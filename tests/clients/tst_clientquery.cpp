/*
 * Qt Test suite for the statements ClientQuery::RefreshClientList builds from a Session and a
 * ClientFilter, run against a TestDatabase that may be SQLite or PostgreSQL. Most tests fill
 * t_client (and sometimes t_linkman and t_GooDrec), build an SqlCondition, and run it through
 * codes(), which orders the result by F_code so it can be compared with a fixed list. Other tests
 * run the statement through SqlListModel and planOf() to check that the engine's plan names a
 * given index instead of scanning or sorting every row. m_plans is one database shared by every
 * row of listStatementsReadIndexes and released in cleanupTestCase.
 */
#include "clients/ClientQuery.h"
#include "core/Session.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/TextSearchStats.h"
#include "support/TestDatabase.h"
#include "widgets/SqlListModel.h"

#include <QSqlError>
#include <QTest>

// Lets ClientFilter be a QTest data column, so the data functions can add it and QFETCH can read
// it.
Q_DECLARE_METATYPE(ClientFilter)

namespace {

// Small fixture: code, name, city, address, salesman, industry, type, disabled.
struct Client
{
    // Each pointer is written with QString::fromUtf8; none is null here, and C01's empty strings
    // are kept as empty text except its name, which narrowing() then sets to NULL.
    const char *code, *name, *city, *address, *salesman, *industry, *type;
    // Stored in F_useFlag; only B02 has it set, and the "enabled" expectations leave B02 out
    // unless includeDisabled is set.
    bool disabled;
};
// The rows are chosen for edge cases: apostrophes in A02's name and salesman, a percent sign in
// A02's address, a backslash in B01's address, and industry paths where A02 lies under A01's path
// but B01's path only shares its leading characters.
const Client Clients[] = {
    {"A01", "华信科技", "北京", "海淀区1号", "张三", "\\\\工业", "重点客户", false},
    {"A02", "张'三商行", "上海", "浦东50%大道", "O'Hara", "\\\\工业\\机械", "潜在客户", false},
    {"B01", "恒泰贸易", "北京", "路\\甲", "李四", "\\\\工业品", "重点客户", false},
    {"B02", "abc公司", "广州", "天河", "张三", "\\\\商业", "潜在客户", true},
    {"C01", "", "深圳", "", "李四", "", "", false},
};

// codes() appends "order by F_code" with no space of its own, so the statement text must already
// end in whitespace, as the plain LIKE statement in containsFindsWhatLikeFinds does with its
// trailing space.
QStringList codes(TestDatabase &db, const SqlCondition &statement)
{
    QSqlQuery query(db.database().connection());
    QStringList found;
    // On failure it returns the single entry "failed" rather than an empty list, so a broken
    // statement cannot pass a row whose expected result is empty.
    if (!db.data().OpenQuery(query, statement.sql + QStringLiteral("order by F_code"), statement.params))
        return {QStringLiteral("failed")};
    while (query.next())
        found.append(query.value(QStringLiteral("F_code")).toString());
    return found;
}

// Sets only the search field and text; every other filter member keeps its default.
ClientFilter searchFor(int field, const QString &text)
{
    ClientFilter filter;
    filter.searchField = field;
    filter.searchText = text;
    return filter;
}

// Texts for the contains-searches: what LIKE treats specially, letter case in and beyond ASCII.
struct Searched
{
    // A null member, as in every member of N13, becomes SQL NULL through textOrNull().
    const char *code, *name, *address, *goods;
};
// N06/N07 differ only in ASCII letter case and N08/N09 only in non-ASCII case; N10 holds a literal
// % and _ so a search for them cannot act as a wildcard; N12 is a three-character part of N01's
// name.
const Searched SearchFixture[] = {
    {"N01", "华信科技有限公司", "北京市海淀区中关村大街1号", "软件"},
    {"N02", "O'Brien & Co", "12 O'Connell St", "whisky"},
    {"N03", "100% 纯棉服饰", "上海市50%路", "纯棉T恤"},
    {"N04", "a_b 工作室", "路_甲", "a_b"},
    {"N05", "路\\甲\\乙 商行", "C:\\temp\\", "反斜杠\\"},
    {"N06", "MiXeD Case Ltd", "Mixed Road", "MIXED goods"},
    {"N07", "mixed case ltd", "mixed road", "mixed goods"},
    {"N08", "ÉCOLE Été", "Rue de l'École", "Café"},
    {"N09", "école été", "rue de l'école", "CAFÉ"},
    {"N10", "ab%cd", "ab_cd", "abXcd"},
    {"N11", "\"引号\"公司", "  ", ""},
    {"N12", "华信科", "信科", "华"},
    {"N13", nullptr, nullptr, nullptr},
};

// A null pointer gives a null QVariant typed as QString, so the column receives NULL rather than
// an empty string.
QVariant textOrNull(const char *text)
{
    return text ? QVariant(QString::fromUtf8(text)) : QVariant(QMetaType::fromType<QString>());
}

// Stops at the first failing insert and reports false; F_city and the other columns stay unset.
bool insertSearchFixture(TestDatabase &db)
{
    for (const Searched &c : SearchFixture) {
        if (!db.data().RunSQL(
                QStringLiteral("INSERT INTO t_client (F_code, F_name, F_address, F_good) VALUES (?, ?, ?, ?)"),
                {QString::fromUtf8(c.code), textOrNull(c.name), textOrNull(c.address), textOrNull(c.goods)}))
            return false;
    }
    return true;
}

// The plan the engine chooses, in its own words. PostgreSQL is told to avoid scans and sorts, so
// an index that can serve the statement shows even on a table of a few rows; it cannot prepare
// EXPLAIN, so the (fixed, quote-free) values are written in.
QString planOf(TestDatabase &db, const QString &sql, const QVariantList &params)
{
    // The query shares the test database's connection, so the SET statements below affect later
    // statements on it until reset.
    QSqlQuery query(db.database().connection());
    QStringList lines;
    // SQLite can prepare EXPLAIN QUERY PLAN, so the parameters stay bound; column 3 of each row is
    // the plan's detail text.
    if (db.database().engine() == Engine::Sqlite) {
        if (!execBound(query, QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params))
            return QStringLiteral("failed: ") + query.lastError().text();
        while (query.next())
            lines.append(query.value(3).toString());
        return lines.join(u'\n');
    }
    // Each '?' is replaced in order by the next parameter: a bool becomes true or false, anything
    // else is wrapped in single quotes without escaping, so "a = ? and b = ?" with {"x", true}
    // gives "a = 'x' and b = true".
    QString inlined;
    qsizetype next = 0;
    for (const QChar c : sql) {
        if (c != u'?') {
            inlined += c;
            continue;
        }
        const QVariant value = params.value(next++);
        inlined += value.metaType().id() == QMetaType::Bool
            ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
            : u'\'' + value.toString() + u'\'';
    }
    // Neither SET result is checked; if one fails, the plan simply reflects the planner's normal
    // choice.
    query.exec(QStringLiteral("SET enable_seqscan = off"));
    query.exec(QStringLiteral("SET enable_sort = off"));
    if (query.exec(QStringLiteral("EXPLAIN ") + inlined)) {
        while (query.next())
            lines.append(query.value(0).toString());
    } else {
        lines.append(QStringLiteral("failed: ") + query.lastError().text());
    }
    // Resetting matters because m_plans keeps one connection across many rows; a row left with
    // scans disabled would skew the next row's plan.
    query.exec(QStringLiteral("RESET enable_seqscan"));
    query.exec(QStringLiteral("RESET enable_sort"));
    return lines.join(u'\n');
}

} // namespace

// The slots run as separate test functions; each _data slot supplies rows to the slot of the same
// name, except that listStatementsReadIndexes reuses one database across its rows.
class TestClientQuery : public QObject
{
    Q_OBJECT
private slots:
    void narrowing_data();
    void narrowing();
    void recordsOfNoClient();
    void containsFindsWhatLikeFinds_data();
    void containsFindsWhatLikeFinds();
    void searchIndexFollowsChanges();
    void commonTextScans();
    void listSortsInPinyinOrder();
    void listStatementsReadIndexes_data();
    void listStatementsReadIndexes();
    void defaultListAndItsCount();
    void cleanupTestCase() { m_plans.reset(); }

private:
    // Created lazily by the first row of listStatementsReadIndexes, kept for the later rows, and
    // destroyed in cleanupTestCase.
    std::unique_ptr<TestDatabase> m_plans;
};

// scope is copied into Session::CurEmpFlag and salesmen is parsed by Session::parseSalesmanList;
// expected lists client codes in F_code order.
void TestClientQuery::narrowing_data()
{
    QTest::addColumn<ClientFilter>("filter");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("salesmen");
    QTest::addColumn<QStringList>("expected");
    // Same as searchFor(), kept local to the data function.
    auto f = [](int field, const QString &text) {
        ClientFilter filter;
        filter.searchField = field;
        filter.searchText = text;
        return filter;
    };
    // Every fixture client except B02, which has its disabled flag set.
    const QStringList enabled {"A01", "A02", "B01", "C01"};
    QTest::newRow("nothing chosen") << ClientFilter() << 0 << "" << enabled;
    QTest::newRow("text without a field") << f(ClientFilter::NoSearch, "华信") << 0 << "" << enabled;
    QTest::newRow("name contains") << f(ClientFilter::Name, "信") << 0 << "" << QStringList {"A01"};
    QTest::newRow("name with apostrophe") << f(ClientFilter::Name, "张'三") << 0 << "" << QStringList {"A02"};
    // "ABC" matches only B02's "abc公司", and B02 is disabled, so includeDisabled is needed for the
    // row to find anything.
    ClientFilter letterCase = f(ClientFilter::Name, "ABC");
    letterCase.includeDisabled = true;
    QTest::newRow("name, letter case") << letterCase << 0 << "" << QStringList {"B02"};
    // An empty text narrows nothing, whatever the field: not the null name, not the clients
    // without contacts or products.
    QTest::newRow("name, empty text") << f(ClientFilter::Name, "  ") << 0 << "" << enabled;
    // Code searches match at the start: "A" finds A01 and A02, while "01", which only occurs later
    // in a code, finds nothing.
    QTest::newRow("code starts with") << f(ClientFilter::Code, "A") << 0 << "" << QStringList {"A01", "A02"};
    QTest::newRow("code inside does not match") << f(ClientFilter::Code, "01") << 0 << "" << QStringList();
    QTest::newRow("code, letter case") << f(ClientFilter::Code, "a0") << 0 << "" << QStringList {"A01", "A02"};
    // No code begins with the two characters "A_", so a result here would mean _ was read as a
    // LIKE wildcard.
    QTest::newRow("code, underscore is no wildcard") << f(ClientFilter::Code, "A_") << 0 << "" << QStringList();
    QTest::newRow("name contains, three characters")
        << f(ClientFilter::Name, "华信科") << 0 << "" << QStringList {"A01"};
    QTest::newRow("city") << f(ClientFilter::City, "北") << 0 << "" << QStringList {"A01", "B01"};
    QTest::newRow("address percent") << f(ClientFilter::Address, "50%") << 0 << "" << QStringList {"A02"};
    // Only B01's address "路\甲" holds a backslash, so the backslash must be matched literally.
    QTest::newRow("address backslash") << f(ClientFilter::Address, "\\") << 0 << "" << QStringList {"B01"};
    // Contact and product rows are added in narrowing(): 王五 for A01, 赵六 and the product 不锈钢螺丝 for
    // B01.
    QTest::newRow("main contact") << f(ClientFilter::MainContact, "王") << 0 << "" << QStringList {"A01"};
    QTest::newRow("main contact, no text") << f(ClientFilter::MainContact, "") << 0 << "" << enabled;
    QTest::newRow("product name") << f(ClientFilter::ProductName, "螺丝") << 0 << "" << QStringList {"B01"};
    QTest::newRow("product name, no text") << f(ClientFilter::ProductName, " ") << 0 << "" << enabled;

    // The path "\\工业" takes A01 and A02, whose "\\工业\机械" lies below it, but not B01's "\\工业品",
    // which only shares the leading characters.
    ClientFilter tree;
    tree.industryPath = QStringLiteral("\\\\工业");
    QTest::newRow("industry subtree, not 工业品") << tree << 0 << "" << QStringList {"A01", "A02"};
    // The root path narrows nothing: C01, whose industry is empty, is still listed.
    tree.industryPath = QStringLiteral("\\\\");
    QTest::newRow("tree root") << tree << 0 << "" << enabled;

    ClientFilter disabled;
    disabled.includeDisabled = true;
    QTest::newRow("including disabled") << disabled << 0 << "" << QStringList {"A01", "A02", "B01", "B02", "C01"};

    ClientFilter list;
    list.listType = ClientFilter::ClientType;
    list.listValue = QStringLiteral("重点客户");
    QTest::newRow("list value") << list << 0 << "" << QStringList {"A01", "B01"};
    list.listType = ClientFilter::Salesman;
    list.listValue = QStringLiteral("O'Hara");
    QTest::newRow("list salesman with apostrophe") << list << 0 << "" << QStringList {"A02"};

    // With scope 1 only clients of CurOperName 张三 remain; B02 is also his but disabled, leaving
    // A01.
    QTest::newRow("own clients") << ClientFilter() << 1 << "" << QStringList {"A01"};
    // The salesman list is given as quoted SQL literals with the apostrophe doubled; O'Hara and 李四
    // own A02, B01 and C01.
    QTest::newRow("listed salesmen") << ClientFilter() << 2 << "'O''Hara','李四'" << QStringList {"A02", "B01", "C01"};
    // Scope 2 with an empty list yields no client rather than every client.
    QTest::newRow("listed, none") << ClientFilter() << 2 << "" << QStringList();
    ClientFilter combined = f(ClientFilter::City, "北京");
    combined.industryPath = QStringLiteral("\\\\工业");
    // Traced: salesmen 张三/李四 give A01, B01, C01 (B02 is disabled); the city 北京 keeps A01 and B01;
    // the 工业 subtree then keeps only A01.
    QTest::newRow("restriction, search and tree") << combined << 2 << "'张三','李四'" << QStringList {"A01"};
}

void TestClientQuery::narrowing()
{
    QFETCH(ClientFilter, filter);
    QFETCH(int, scope);
    QFETCH(QString, salesmen);
    QFETCH(QStringList, expected);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Each test row gets a fresh database, so the fixture is inserted anew every time.
    for (const Client &c : Clients)
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_code, F_name, F_city, F_address, F_empName, "
                                                "F_hangye, F_type, F_useFlag) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                 {QString::fromUtf8(c.code), QString::fromUtf8(c.name), QString::fromUtf8(c.city),
                                  QString::fromUtf8(c.address), QString::fromUtf8(c.salesman),
                                  QString::fromUtf8(c.industry), QString::fromUtf8(c.type), c.disabled}));
    // Client numbers are set from the row ids so the contact and product rows below can refer to
    // them.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_cltID = F_ID")));
    // C01's name becomes NULL so the empty-text rows prove a blank search does not drop clients
    // with a null name.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_name = NULL WHERE F_code = 'C01'")));
    const qint64 a01
        = db.data().GetIntValue(QStringLiteral("SELECT F_cltID FROM t_client WHERE F_code = 'A01'")).value_or(0);
    const qint64 b01
        = db.data().GetIntValue(QStringLiteral("SELECT F_cltID FROM t_client WHERE F_code = 'B01'")).value_or(0);
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name) VALUES (?, ?), (?, ?)"),
                             {a01, QStringLiteral("王五"), b01, QStringLiteral("赵六")}));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_GooDrec (F_cltID, F_GDname) VALUES (?, ?)"),
                             {b01, QStringLiteral("不锈钢螺丝")}));
    Session session;
    session.CurOperName = QStringLiteral("张三");
    session.CurEmpFlag = scope;
    session.CurEmpNames = Session::parseSalesmanList(salesmen);

    QCOMPARE(codes(db, ClientQuery::RefreshClientList(db.database().dialect(), session, filter)), expected);
    // No message may have been raised through the prompter while the statement was built and run.
    QVERIFY(db.prompter().messages.isEmpty());
}

void TestClientQuery::recordsOfNoClient()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // An imported client still waiting for its number, and records that name no client.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code) VALUES (0, 'W01'), (5, 'N05')")));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name) VALUES (0, ?), (5, ?)"),
                             {QStringLiteral("王五"), QStringLiteral("王六")}));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_GooDrec (F_cltID, F_GDname) VALUES (0, ?), (5, ?)"),
                             {QStringLiteral("螺丝"), QStringLiteral("螺丝钉")}));
    // Both the contact search (王 matches 王五 and 王六) and the product search (螺丝 matches 螺丝 and 螺丝钉)
    // must return N05 alone.
    for (const int field : {int(ClientFilter::MainContact), int(ClientFilter::ProductName)}) {
        const QString text = field == ClientFilter::MainContact ? QStringLiteral("王") : QStringLiteral("螺丝");
        const SqlCondition statement
            = ClientQuery::RefreshClientList(db.database().dialect(), Session(), searchFor(field, text));
        QCOMPARE(codes(db, statement), QStringList {"N05"});
        // So the clients are read by their numbers, not by scanning them all (SQLite cannot tell
        // on its own that a number in the list is never 0).
        if (db.database().engine() == Engine::Sqlite) {
            // Only on SQLite; the plan must read t_client through ux_t_client_cltid.
            const QString plan = planOf(db, statement.sql, statement.params);
            QVERIFY2(plan.contains(QStringLiteral("ux_t_client_cltid")), qPrintable(plan));
        }
    }
}

void TestClientQuery::containsFindsWhatLikeFinds_data()
{
    // The row name is the search text itself; the two counts are how many fixture names contain it
    // on each engine.
    QTest::addColumn<QString>("text");
    // Clients whose name holds the text; LIKE folds letter case only in ASCII on SQLite, PostgreSQL's
    // ILIKE folds É too.
    QTest::addColumn<int>("sqliteNames");
    QTest::addColumn<int>("postgresNames");
    auto row = [](const char *text, int sqlite, int postgres) {
        QTest::newRow(text) << QString::fromUtf8(text) << sqlite << postgres;
    };
    row("华信科", 2, 2);
    row("华信科技有限公司", 1, 1);
    row("信科", 2, 2);
    row("O'Bri", 1, 1);
    row("'", 1, 1);
    row("100%", 1, 1);
    row("0% 纯", 1, 1);
    row("%", 2, 2);
    row("a_b", 1, 1);
    row("_b ", 1, 1);
    row("_", 1, 1);
    row("b%c", 1, 1);
    row("ab%", 1, 1);
    row("b_c", 0, 0);
    row("\\甲\\", 1, 1);
    row("\\", 1, 1);
    row("mixed CASE", 2, 2);
    row("MIXED", 2, 2);
    row("ixe", 2, 2);
    row("cole", 2, 2);
    // N09's lowercase "école" matches only itself on SQLite, while ILIKE on PostgreSQL also folds
    // N08's "ÉCOLE".
    row("école", 1, 2);
    row("ÉCOLE", 1, 2);
    row("\"引号\"", 1, 1);
    row("\"", 1, 1);
    row("不存在的文本", 0, 0);
}

void TestClientQuery::containsFindsWhatLikeFinds()
{
    QFETCH(QString, text);
    QFETCH(int, sqliteNames);
    QFETCH(int, postgresNames);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(insertSearchFixture(db));
    const bool postgres = db.database().engine() == Engine::Postgres;
    const SqlDialect &dialect = db.database().dialect();

    Session session;
    for (const auto &[field, column] :
         {std::pair {ClientFilter::Name, "F_name"}, std::pair {ClientFilter::Address, "F_address"},
          std::pair {ClientFilter::MainProducts, "F_good"}}) {
        // The expectation comes from a plain LIKE-contains on the same column with the trimmed
        // text, so the search must find exactly what that finds, outer spaces ignored.
        const SqlCondition plain {QStringLiteral("select * from t_client where ")
                                      + dialect.likeIgnoreCase(QString::fromLatin1(column)) + u' ',
                                  {SqlDialect::likeContains(text.trimmed())}};
        const QStringList expected = codes(db, plain);
        // The count check applies to names only; addresses and goods are compared with the plain
        // LIKE result alone.
        if (field == ClientFilter::Name)
            QCOMPARE(expected.size(), postgres ? postgresNames : sqliteNames);

        // On PostgreSQL the same ILIKE, read through the trigram index.
        QSqlQuery settings(db.database().connection());
        // With sequential scans off, PostgreSQL must answer through an index when one can serve
        // the search, so a faulty index shows as a different result.
        if (postgres)
            QVERIFY(settings.exec(QStringLiteral("SET enable_seqscan = off")));
        const SqlCondition indexed = ClientQuery::RefreshClientList(dialect, session, searchFor(field, text));
        QCOMPARE(codes(db, indexed), expected);
        // Reset so the next field's plain LIKE runs with normal settings on the same connection.
        if (postgres)
            QVERIFY(settings.exec(QStringLiteral("RESET enable_seqscan")));
    }
}

// After renames, a delete and an insert, name searches must see the new contents, not the ones
// indexed when the rows were first written.
void TestClientQuery::searchIndexFollowsChanges()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(insertSearchFixture(db));
    Session session;
    auto found = [&](const char *text) {
        return codes(db,
                     ClientQuery::RefreshClientList(db.database().dialect(), session,
                                                    searchFor(ClientFilter::Name, QString::fromUtf8(text))));
    };
    QCOMPARE(found("华信科技"), QStringList {"N01"});
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_name = ? WHERE F_code = ?"),
                             {QStringLiteral("恒泰贸易有限公司"), QStringLiteral("N01")}));
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_name = ? WHERE F_code = ?"),
                             {QStringLiteral("新的华信科技"), QStringLiteral("N13")}));
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_client WHERE F_code = ?"), {QStringLiteral("N12")}));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_code, F_name) VALUES (?, ?)"),
                             {QStringLiteral("N14"), QStringLiteral("恒泰贸易分公司")}));
    // N01 was renamed and N12 deleted, so only N13's new "新的华信科技" still holds 华信科.
    QCOMPARE(found("华信科"), QStringList {"N13"});
    QCOMPARE(found("恒泰贸易"), (QStringList {"N01", "N14"}));
    QCOMPARE(found("泰贸易有限"), QStringList {"N01"});
    QCOMPARE(found("分"), QStringList {"N14"});
    QCOMPARE(found("新的"), QStringList {"N13"});
    if (db.database().engine() == Engine::Sqlite) {
        // The search index holds exactly what the rows hold.
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client_fts (t_client_fts) VALUES ('integrity-check')")));
    }
}

void TestClientQuery::listSortsInPinyinOrder()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Han in pinyin order, then Latin; both engines sort by ICU's rules for zh.
    const QStringList pinyin {"北京", "成都", "广州", "杭州", "南京", "上海", "深圳", "天津", "武汉", "西安"};
    // Reversing and rotating by five stores the twelve cities as 深圳, 上海, 南京, 杭州, 广州, 成都, 北京, Abc,
    // abc, 西安, 武汉, 天津, so insertion order matches neither tested order.
    QStringList stored = pinyin;
    stored << QStringLiteral("abc") << QStringLiteral("Abc");
    std::reverse(stored.begin(), stored.end());
    std::rotate(stored.begin(), stored.begin() + 5, stored.end());
    for (qsizetype i = 0; i < stored.size(); ++i)
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_code, F_name, F_city) VALUES (?, ?, ?)"),
                                 {QString::number(i), QString(stored.at(i) + QStringLiteral("公司")), stored.at(i)}));
    const SqlCondition statement = ClientQuery::RefreshClientList(db.database().dialect(), Session(), ClientFilter());
    SqlListModel model(db.database());
    model.setTable(QStringLiteral("t_client"));
    model.setStatement(statement.sql, statement.params);
    // Sets the sort, reloads, and returns the field's values in row order, or the model's error as
    // the only entry.
    auto shown = [&model](const QString &field, bool ascending) {
        model.setSort({{field, ascending}});
        QStringList values;
        if (!model.refresh())
            return QStringList {model.lastError()};
        for (int row = 0; row < model.rowCount(); ++row)
            values.append(model.value(row, field).toString());
        return values;
    };
    // Ascending city order: the ten Han names in pinyin order, then "abc" before "Abc".
    QStringList expected = pinyin;
    expected << QStringLiteral("abc") << QStringLiteral("Abc");
    QCOMPARE(shown(QStringLiteral("F_city"), true), expected);
    QStringList names;
    for (const QString &city : expected)
        names.append(city + QStringLiteral("公司"));
    // Descending names are the ascending city order reversed, each with 公司 appended.
    std::reverse(names.begin(), names.end());
    QCOMPARE(shown(QStringLiteral("F_name"), false), names);
}

void TestClientQuery::listStatementsReadIndexes_data()
{
    QTest::addColumn<ClientFilter>("filter");
    QTest::addColumn<QString>("sortField");
    QTest::addColumn<QString>("index"); // as the plan names it
    // Each field searched by prefix with "Ab1" must use the prefix index named after its column,
    // as the plan writes it.
    const QList<QPair<int, QString>> prefix {
        {ClientFilter::Code, "f_code"},         {ClientFilter::City, "f_city"},
        {ClientFilter::Phone, "f_phone"},       {ClientFilter::Fax, "f_fax"},
        {ClientFilter::PostCode, "f_postcode"}, {ClientFilter::LegalPerson, "f_enrol"},
        {ClientFilter::TaxNumber, "f_shuihao"},
    };
    for (const auto &[field, column] : prefix)
        QTest::addRow("%s starts with", qPrintable(column)) << searchFor(field, QStringLiteral("Ab1")) << QString()
                                                            << QStringLiteral("ix_t_client_%1_prefix").arg(column);
    QTest::newRow("main contact starts with") << searchFor(ClientFilter::MainContact, QStringLiteral("王")) << QString()
                                              << QStringLiteral("ix_t_linkman_f_name_prefix");
    QTest::newRow("name contains") << searchFor(ClientFilter::Name, QStringLiteral("华信科")) << QString()
                                   << QStringLiteral("t_client_fts");
    QTest::newRow("address contains") << searchFor(ClientFilter::Address, QStringLiteral("中关村")) << QString()
                                      << QStringLiteral("t_client_fts");
    // One row for each ix_t_client_sort_ index in the schema, sorting the default list by its
    // first column.
    for (const IndexDef &index : Schema::indexes()) {
        if (index.name.startsWith(QStringLiteral("ix_t_client_sort_")))
            QTest::addRow("sorted by %s", qPrintable(index.columns.front()))
                << ClientFilter() << index.columns.front() << index.name;
    }
}

void TestClientQuery::listStatementsReadIndexes()
{
    QFETCH(ClientFilter, filter);
    QFETCH(QString, sortField);
    QFETCH(QString, index);
    // Plans need no rows: one database serves every row of the table.
    if (!m_plans)
        m_plans = std::make_unique<TestDatabase>();
    TestDatabase &db = *m_plans;
    // One database serves every row, so the SET/RESET pairs in planOf() keep each row's plan
    // independent of the row before.
    VARNEL_REQUIRE(db);
    const bool sqlite = db.database().engine() == Engine::Sqlite;
    const SqlCondition statement = ClientQuery::RefreshClientList(db.database().dialect(), Session(), filter);
    SqlListModel model(db.database());
    model.setTable(QStringLiteral("t_client"));
    model.setStatement(statement.sql, statement.params);
    if (!sortField.isEmpty())
        model.setSort({{sortField, true}});
    // The model must load first; orderedStatement() then gives the statement with its sort order
    // applied.
    QVERIFY2(model.refresh(), qPrintable(model.lastError()));
    // The plan is taken for the first page of 200 rows, as the list would show it.
    const QString page = planOf(db, model.orderedStatement() + QStringLiteral(" LIMIT 200 OFFSET 0"), statement.params);
    if (sortField.isEmpty()) {
        // The search's index finds the count; on SQLite, which has no statistics, the first screen
        // too (PostgreSQL weighs it against reading in F_ID order by what it knows of the rows).
        const QString count
            = planOf(db, QStringLiteral("SELECT count(*) FROM (%1) AS list_rows").arg(statement.sql), statement.params);
        QVERIFY2(count.contains(index, Qt::CaseInsensitive), qPrintable(count));
        if (sqlite)
            QVERIFY2(page.contains(index, Qt::CaseInsensitive), qPrintable(page));
    } else {
        // A sorted first screen reads the index in list order instead of sorting every row.
        QVERIFY2(page.contains(index, Qt::CaseInsensitive), qPrintable(page));
        // "TEMP B-TREE" marks an explicit sort step in SQLite's plan text.
        if (sqlite)
            QVERIFY2(!page.contains(QStringLiteral("TEMP B-TREE")), qPrintable(page));
    }
}

void TestClientQuery::defaultListAndItsCount()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // The default list with an empty filter, on an empty table.
    const SqlCondition statement = ClientQuery::RefreshClientList(db.database().dialect(), Session(), ClientFilter());
    SqlListModel model(db.database());
    model.setTable(QStringLiteral("t_client"));
    model.setStatement(statement.sql, statement.params);
    QVERIFY2(model.refresh(), qPrintable(model.lastError()));
    // Nearly every client is enabled: SQLite, which has no statistics, must not read the first
    // screen through the flag's index and sort everything it finds.
    if (db.database().engine() == Engine::Sqlite) {
        const QString first
            = planOf(db, model.orderedStatement() + QStringLiteral(" LIMIT 200 OFFSET 0"), statement.params);
        QVERIFY2(!first.contains(QStringLiteral("TEMP B-TREE")) && !first.contains(QStringLiteral("f_useflag")),
                 qPrintable(first));
    }
    // The count reads only that index.
    const QString count
        = planOf(db, QStringLiteral("SELECT count(*) FROM (%1) AS list_rows").arg(statement.sql), statement.params);
    // Checked on both engines, case-insensitively, since the index name's letter case can differ
    // between plan texts.
    QVERIFY2(count.contains(QStringLiteral("ix_t_client_f_useflag"), Qt::CaseInsensitive), qPrintable(count));
}

void TestClientQuery::commonTextScans()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Twelve names hold 有限公司 (codes C00 to C11, zero-padded to two digits); one more client holds
    // 华信科技.
    for (int i = 0; i < 12; ++i)
        QVERIFY(db.data().RunSQL(
            QStringLiteral("INSERT INTO t_client (F_code, F_name) VALUES (?, ?)"),
            {QStringLiteral("C%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("第%1有限公司").arg(i)}));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_code, F_name) VALUES ('H01', '华信科技')")));
    const bool sqlite = db.database().engine() == Engine::Sqlite;
    // Only SQLite needs telling; PostgreSQL's planner judges from its statistics.
    QCOMPARE(TextSearchStats::isCommon(db.database(), QStringLiteral("t_client"), QStringLiteral("F_name"),
                                       QStringLiteral("有限公"), 10),
             sqlite);
    // 华信科 occurs in one name only, so it is not common on either engine.
    QVERIFY(!TextSearchStats::isCommon(db.database(), QStringLiteral("t_client"), QStringLiteral("F_name"),
                                       QStringLiteral("华信科"), 10));
    // One or two characters are counted through the index too.
    QCOMPARE(TextSearchStats::isCommon(db.database(), QStringLiteral("t_client"), QStringLiteral("F_name"),
                                       QStringLiteral("有限"), 10),
             sqlite);
    QVERIFY(!TextSearchStats::isCommon(db.database(), QStringLiteral("t_client"), QStringLiteral("F_name"),
                                       QStringLiteral("华"), 10));

    // Scanning finds exactly what the index finds.
    ClientFilter filter;
    filter.searchField = ClientFilter::Name;
    filter.searchText = QStringLiteral("有限公");
    const Session session;
    const QStringList indexed = codes(db, ClientQuery::RefreshClientList(db.database().dialect(), session, filter));
    // commonText switches the search to a scan; it must find the same twelve clients the indexed
    // search found.
    filter.commonText = true;
    QCOMPARE(codes(db, ClientQuery::RefreshClientList(db.database().dialect(), session, filter)), indexed);
    QCOMPARE(indexed.size(), 12);
}

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestClientQuery)
#include "tst_clientquery.moc"
