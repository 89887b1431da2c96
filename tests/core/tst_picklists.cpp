/*
 * Tests PickLists against a fresh TestDatabase in each test: codeListNames reading one type of
 * t_code, salesmanChoices narrowing t_employee names by the session's scope, and readColumn
 * failing visibly. VARNEL_REQUIRE ends a test early when its database cannot be opened, and rows
 * go in through bound parameters so apostrophes reach the table unchanged.
 */
#include "core/PickLists.h"
#include "support/TestDatabase.h"

#include <QTest>

class TestPickLists : public QObject
{
    Q_OBJECT
private slots:
    void codeListIgnoresCaseBlanksAndRepeats();
    void salesmenByScope_data();
    void salesmenByScope();
    void failedReadIsReported();
};

void TestPickLists::codeListIgnoresCaseBlanksAndRepeats()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Clears existing empname rows, so only the five inserted below can appear in the result.
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_code WHERE F_type = 'empname'")));
    // Three spellings of the type, a blank name and a repeated name: the expected list shows the
    // type matched without regard to case, the blank dropped and the repeat kept once, in
    // first-seen order.
    for (const auto &[type, name] : QList<std::pair<QString, QString>> {{"empname", "电话"},
                                                                        {"empname", "  "},
                                                                        {"EmpName", "上门"},
                                                                        {"EMPNAME", "电话"},
                                                                        {"empname", "O'Brien's 传真"}})
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES (?, ?)"), {type, name}));
    const auto names = PickLists::codeListNames(db.data(), QStringLiteral("empName"));
    QVERIFY(names);
    QCOMPARE(*names, (QStringList {"电话", "上门", "O'Brien's 传真"}));
}

void TestPickLists::salesmenByScope_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("fixed");
    QTest::newRow("everyone") << 0 << QStringList() << QStringList {"O'Neil", "张三", "李四"} << false;
    // Scope 1 yields only the session's operator name, set below, and marks the choice as fixed.
    QTest::newRow("own name, fixed") << 1 << QStringList() << QStringList {"王五"} << true;
    QTest::newRow("listed, apostrophe bound")
        << 2 << QStringList {"O'Neil", "李四", "赵六"} << QStringList {"O'Neil", "李四"} << false;
    QTest::newRow("listed, none") << 2 << QStringList() << QStringList() << false;
}

void TestPickLists::salesmenByScope()
{
    QFETCH(int, scope);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, expected);
    QFETCH(bool, fixed);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // A repeated name and an empty one are stored; the expected lists hold each name once and
    // never the empty one.
    for (const char *name : {"张三", "李四", "O'Neil", "张三", ""})
        QVERIFY(
            db.data().RunSQL(QStringLiteral("INSERT INTO t_employee (F_name) VALUES (?)"), {QString::fromUtf8(name)}));
    Session &session = db.context().session();
    session.CurOperName = QStringLiteral("王五");
    session.CurEmpFlag = scope;
    session.CurEmpNames = listed;
    const auto choices = PickLists::salesmanChoices(db.data(), session);
    QVERIFY(choices);
    QStringList names = choices->names;
    // Both lists are sorted, so the check ignores whatever order salesmanChoices returns.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(names, expected);
    QCOMPARE(choices->fixed, fixed);
}

void TestPickLists::failedReadIsReported()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(!PickLists::readColumn(db.data(), QStringLiteral("SELECT F_name FROM no_such_table")));
    // The failure must also reach the user through the prompter, not only through the false
    // result.
    QVERIFY(db.prompter().saw(QStringLiteral("操作失败，请检查数据连接... ")));
}

QTEST_MAIN(TestPickLists)
#include "tst_picklists.moc"
