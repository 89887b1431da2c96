/*
 * Checks the client statistics in two layers. counts_data and counts build each grouping's
 * statement from ClientStatistics against a fixture of nine clients with activity, quotation and
 * product rows, then compare the count per group; foldSmall is checked on its own. chartWindow and
 * the last test open the statistics window through the main window's Action401 and drive it with
 * the mouse inside a whenShown handler. They check the pie series, the result grid, failure
 * messages and the drill-down that hands a group's clients back to the main list as an advanced
 * search. Each test builds its own database.
 */
#include "clients/ClientListPanel.h"
#include "clients/ClientQuery.h"
#include "clients/ClientStatistics.h"
#include "clients/ClientStatisticsWindow.h"
#include "core/Session.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"
#include "support/TestDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/GridModel.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

using ClientStatistics::Filter;
using ClientStatistics::Grouping;

// Fixed day standing for today, so the date filters and the activity dates do not depend on the
// clock.
const QDate Today(2026, 12, 11);

// Clients of two salesmen, with and without a type, one disabled, one stored without a date, one
// edited long ago; activities, quotations and products of some of them, and one of a client gone.
void addFixture(TestDatabase &db)
{
    const QString insert = QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_type, F_HangYe, F_empName, "
                                          "F_useFlag, F_editdate) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // A null value of string type, stored as SQL NULL. It keeps client 4's missing type apart from
    // client 5's empty-string type.
    const QVariant none(QMetaType(QMetaType::QString));
    struct Row
    {
        int number;
        const char16_t *name;
        QVariant type;
        const char16_t *salesman;
        bool disabled;
        QDate edited;
    };
    // Clients numbered 1 to 9 with codes C1 to C9. F_cltID is set to the number so the activity
    // and quotation rows below can point at them.
    const Row rows[] = {
        {1, u"甲", QStringLiteral("代理商"), u"张三", false, QDate(2026, 12, 2)},
        {2, u"乙", QStringLiteral("代理商"), u"李四", false, QDate(2026, 12, 3)},
        {3, u"丙", QStringLiteral("直销"), u"张三", false, QDate(2026, 12, 4)},
        {4, u"丁", none, u"张三", false, QDate(2026, 12, 5)},
        {5, u"戊", QStringLiteral(""), u"李四", false, QDate(2026, 12, 6)},
        {6, u"己", QStringLiteral("代理商"), u"张三", true, QDate(2026, 12, 7)},
        {7, u"庚", QStringLiteral("直销"), u"张三", false, QDate(1900, 8, 14)},
        {8, u"辛", QStringLiteral("O'Neil"), u"李四", false, QDate(2025, 1, 1)},
        // A type only a disabled client has.
        {9, u"壬", QStringLiteral("经销商"), u"李四", true, QDate(2026, 12, 8)},
    };
    for (const Row &r : rows)
        QVERIFY(db.data().RunSQL(insert,
                                 {r.number, QStringLiteral("C%1").arg(r.number), QString::fromUtf16(r.name), r.type,
                                  QStringLiteral("制造"), QString::fromUtf16(r.salesman), r.disabled, r.edited}));
    // Client 1 gets two visits and client 99 has no client row, so the activity counts differ with
    // and without a client condition.
    for (auto [client, caption] : {std::pair {1, "拜访"}, {1, "拜访"}, {2, "电话"}, {3, "拜访"}, {99, "拜访"}})
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_caption, F_date) VALUES (?, ?, ?)"),
                                 {client, QString::fromUtf8(caption), Today}));
    for (auto [client, goods] : {std::pair {1, "螺丝"}, {2, "螺丝"}, {4, "齿轮"}})
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_BJrec (F_cltID, F_GDname) VALUES (?, ?)"),
                                 {client, QString::fromUtf8(goods)}));
}

// Runs a grouping statement with its parameters bound in order and maps the first column, the
// group, to the second, its count. A failed statement is printed and gives an empty map, which
// fails the comparison. A group key returned twice would keep only its last count.
QMap<QString, qint64> counted(TestDatabase &db, const SqlCondition &statement)
{
    QSqlQuery query(db.database().connection());
    query.prepare(statement.sql);
    for (const QVariant &value : statement.params)
        query.addBindValue(value);
    QMap<QString, qint64> groups;
    if (!query.exec())
        qWarning() << query.lastQuery();
    while (query.next())
        groups.insert(query.value(0).toString(), query.value(1).toLongLong());
    return groups;
}

// Runs the advanced search that a drill-down produces under the given session and returns the
// matched names sorted; a failed query gives an empty list.
QStringList namesOf(TestDatabase &db, const ClientSearch &search, const Session &session)
{
    const SqlCondition list = ClientQuery::AdvancedSearch(db.database().dialect(), session, search);
    QSqlQuery query(db.database().connection());
    query.prepare(list.sql);
    for (const QVariant &value : list.params)
        query.addBindValue(value);
    QStringList names;
    if (query.exec())
        while (query.next())
            names.append(query.value(QStringLiteral("F_name")).toString());
    names.sort();
    return names;
}

// Looks up a grouping by its caption. An unknown caption aborts the whole run through qFatal, so
// no reference is ever returned without a match.
const Grouping &grouping(const QString &caption)
{
    for (const Grouping &g : ClientStatistics::groupings())
        if (g.caption == caption)
            return g;
    qFatal("no grouping");
}

} // namespace

class TestClientStatistics : public QObject
{
    Q_OBJECT
private slots:
    void counts_data();
    void counts();
    void smallGroupsFolded();
    void chartWindow();
    void thinSlicesNamedInTheLegendAndOthersListed();
};

using Groups = QMap<QString, qint64>;

void TestClientStatistics::counts_data()
{
    // Each row names a grouping by caption, the session's salesman scope, whether the date range
    // is ticked, whether disabled clients count, and the expected count of each group.
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<int>("scope");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<Groups>("expected");
    // This month, in use: 甲乙丙丁戊 (庚 has no date, 辛 is older, 己 is disabled).
    QTest::newRow("type") << "客户类型" << 0 << true << false << Groups {{"代理商", 2}, {"直销", 1}, {"", 2}};
    // Counting disabled clients adds client 6 to the agent type and brings in the type that only
    // client 9 has.
    QTest::newRow("type with disabled") << "客户类型" << 0 << true << true
                                        << Groups {{"代理商", 3}, {"直销", 1}, {"", 2}, {"经销商", 1}};
    // Without dates, clients 7 and 8 join: direct sales rises to 2 and the type containing a quote
    // appears.
    QTest::newRow("type, every date") << "客户类型" << 0 << false << true
                                      << Groups {{"代理商", 3}, {"直销", 2}, {"", 2}, {"O'Neil", 1}, {"经销商", 1}};
    QTest::newRow("type, every date, in use")
        << "客户类型" << 0 << false << false << Groups {{"代理商", 2}, {"直销", 2}, {"", 2}, {"O'Neil", 1}};
    // The month's five in-use clients split three to the salesman of clients 1, 3 and 4 and two to
    // the other salesman.
    QTest::newRow("salesman") << "业 务 员" << 0 << true << false << Groups {{"张三", 3}, {"李四", 2}};
    // Scope 1 keeps only the operator's own clients of the month, 1, 3 and 4, one per type; the
    // null type still counts under the empty key.
    QTest::newRow("own clients") << "客户类型" << 1 << true << false << Groups {{"代理商", 1}, {"直销", 1}, {"", 1}};
    // Client 1's two visits and client 3's visit make 3, and client 2's call makes 1.
    QTest::newRow("activities") << "联系主题" << 0 << true << false << Groups {{"拜访", 3}, {"电话", 1}};
    // Without any client condition the activity of a client gone counts too.
    QTest::newRow("activities, no condition") << "联系主题" << 0 << false << true << Groups {{"拜访", 4}, {"电话", 1}};
    // Quotation lines of clients 1, 2 and 4, grouped by product name.
    QTest::newRow("quotations") << "报价品名" << 0 << true << false << Groups {{"螺丝", 2}, {"齿轮", 1}};
}

// Each grouping counts what count(*) ... group by counts, under the edit dates, the in-use flag
// and the salesman restriction; the clients behind a group are exactly those it counted.
void TestClientStatistics::counts()
{
    QFETCH(QString, grouping);
    QFETCH(int, scope);
    QFETCH(bool, ticked);
    QFETCH(bool, disabled);
    QFETCH(Groups, expected);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    addFixture(db);
    Session session;
    // Scope and operator name give the salesman restriction each row asks for. The operator is the
    // salesman of clients 1, 3, 4, 6 and 7.
    session.CurEmpFlag = scope;
    session.CurOperName = QStringLiteral("张三");
    Filter filter;
    // A ticked range runs from the first of the month to the fixed today; unticked, the filter has
    // no dates.
    if (ticked) {
        filter.from = QDate(2026, 12, 1);
        filter.to = Today;
    }
    filter.includeDisabled = disabled;
    const Grouping &g = ::grouping(grouping);
    const Groups groups = counted(db, ClientStatistics::statement(db.database().dialect(), session, g, filter));
    QCOMPARE(groups, expected);

    // An empty table means the grouping reads the client table itself, and only those groupings
    // have their clientsOf search run against each count.
    if (g.table.isEmpty()) {
        // The drill-down lists as many clients as the group counted.
        for (auto it = groups.cbegin(); it != groups.cend(); ++it)
            QCOMPARE(namesOf(db, ClientStatistics::clientsOf(g, filter, it.key()), session).size(), it.value());
    }
}

void TestClientStatistics::smallGroupsFolded()
{
    QList<ClientStatistics::Slice> slices;
    // Fifteen slices counting down from 100 to 86.
    for (int i = 0; i < 15; ++i)
        slices.append({QStringLiteral("组%1").arg(i), 100 - i});
    const QList<ClientStatistics::Slice> pie = ClientStatistics::foldSmall(slices);
    // The first twelve slices are kept and the last three, 88, 87 and 86, fold into one slice of
    // 261, which makes 13 slices.
    QCOMPARE(pie.size(), 13);
    QCOMPARE(pie.last().label, QStringLiteral("其他"));
    QCOMPARE(pie.last().count, (100 - 12) + (100 - 13) + (100 - 14));
    // Thirteen slices are already within the limit and come back unfolded.
    QCOMPARE(ClientStatistics::foldSmall(slices.mid(0, 13)).size(), 13);
}

// Through the window: nothing counted on opening, a grouping chosen with the mouse counts, the
// in-use tick counts again, and a double-click on a row lists its clients in the main window.
void TestClientStatistics::chartWindow()
{
    MainWindowFixture f;
    addFixture(f.db);
    QVERIFY(f.open());
    bool ran = false;
    // The window is modal, so this handler runs while it is shown; ran proves it did before the
    // trigger returned.
    whenShown<ClientStatisticsWindow>([&](ClientStatisticsWindow &window) {
        ran = true;
        QCOMPARE(window.windowTitle(), QStringLiteral("客户统计分析"));
        QVERIFY(window.result().isEmpty());
        QCOMPARE(window.series()->count(), 0);

        QListWidget *list = window.groupings();
        QListWidgetItem *industry = list->findItems(QStringLiteral("客户类型"), Qt::MatchExactly).value(0);
        QVERIFY(industry);
        // A click in the viewport at the item's centre chooses the grouping as the mouse would.
        // The result may arrive after the click, so QTRY polls for it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(industry).center());
        QTRY_COMPARE(window.result().size(), 3);
        QCOMPARE(window.series()->count(), 3);
        QVERIFY(window.chart()->title().startsWith(QStringLiteral("客户类型/")));
        // The group without a value is named, never a blank slice.
        bool emptyNamed = false;
        for (QPieSlice *slice : window.series()->slices())
            emptyNamed = emptyNamed || slice->label().startsWith(QStringLiteral("（空）"));
        QVERIFY(emptyNamed);

        // A grouping without rows leaves no stale slice or row behind.
        QListWidgetItem *products = list->findItems(QStringLiteral("客户产品"), Qt::MatchExactly).value(0);
        // This fixture has no product rows, so the grouping yields none and the three earlier
        // slices and rows must be cleared.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(products).center());
        QTRY_COMPARE(window.series()->count(), 0);
        QCOMPARE(window.grid()->model()->rowCount(), 0);
        // The list's first column is named after the grouping now shown.
        QCOMPARE(window.grid()->view()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("客户产品"));
        // A grouping that fails says so and shows nothing.
        QVERIFY(f.db.data().RunSQL(QStringLiteral("ALTER TABLE t_GooDrec RENAME TO t_goodrec_away")));
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnCX")), Qt::LeftButton);
        QTRY_COMPARE(f.db.prompter().messageTexts().size(), 1);
        QCOMPARE(window.grid()->model()->rowCount(), 0);
        QVERIFY(f.db.data().RunSQL(QStringLiteral("ALTER TABLE t_goodrec_away RENAME TO t_GooDrec")));
        f.db.prompter().messages.clear();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(industry).center());
        QTRY_COMPARE(window.result().size(), 3);

        // CheckBox1 counts again with disabled clients, so row 0, the agent type, now counts
        // clients 1, 2 and 6 in column 1.
        QTest::mouseClick(window.findChild<QCheckBox *>(QStringLiteral("CheckBox1")), Qt::LeftButton);
        QTRY_COMPARE(window.grid()->model()->value(0, 1).toLongLong(), 3); // 代理商 with 己

        // The list page: a double-click on 代理商 lists those clients.
        window.pages()->setCurrentIndex(1);
        QTableView *view = window.grid()->view();
        QTRY_VERIFY(view->isVisible());
        QCOMPARE(window.grid()->model()->value(0, 0).toString(), QStringLiteral("代理商"));
        const QPoint cell = view->visualRect(view->model()->index(0, 0)).center();
        // A single click selects the cell first; the double click then lists the group's clients
        // and closes the window.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
        QTRY_VERIFY(!window.isVisible());
    });
    f.window->action(QStringLiteral("Action401"))->trigger();
    QVERIFY(ran);
    QStringList names;
    for (int row = 0; row < f.model()->rowCount(); ++row)
        names.append(f.model()->value(row, QStringLiteral("F_name")).toString());
    names.sort();
    // These are the agent clients including the disabled one, so the drill-down kept the tick for
    // disabled clients.
    QCOMPARE(names, (QStringList {"乙", "己", "甲"}));
    // The main list presents them as an advanced search result.
    QVERIFY(f.window->clients()->isAdvancedSearch());
    f.close();
}

QTEST_MAIN(TestClientStatistics)
// Many thin groups: their labels would lie on one another, so only the legend names them; the
// slice that folds the smallest names them on a double click.
void TestClientStatistics::thinSlicesNamedInTheLegendAndOthersListed()
{
    MainWindowFixture f;
    const QString insert = QStringLiteral(
        "INSERT INTO t_client (F_cltID, F_name, F_type, F_useFlag, F_editdate) VALUES (?, ?, ?, ?, ?)");
    // Two hundred clients share one type, which makes one large group.
    for (int i = 0; i < 200; ++i)
        QVERIFY(f.db.data().RunSQL(
            insert, {i + 1, QStringLiteral("大%1").arg(i), QStringLiteral("大客户"), false, QDate(2026, 12, 2)}));
    // Fourteen more types with one client each. The numbers are zero-padded, 00 to 13, so the type
    // names sort in numeric order.
    for (int i = 0; i < 14; ++i)
        QVERIFY(f.db.data().RunSQL(insert,
                                   {i + 201, QStringLiteral("小%1").arg(i),
                                    QStringLiteral("类%1").arg(i, 2, 10, QChar(u'0')), false, QDate(2026, 12, 2)}));
    QVERIFY(f.open());
    bool ran = false;
    whenShown<ClientStatisticsWindow>([&](ClientStatisticsWindow &window) {
        ran = true;
        QListWidget *list = window.groupings();
        QListWidgetItem *type = list->findItems(QStringLiteral("客户类型"), Qt::MatchExactly).value(0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(type).center());
        // Fifteen groups reach the result; in the pie the three smallest are folded into one
        // slice.
        QTRY_COMPARE(window.result().size(), 15);
        QPieSlice *big = nullptr;
        QPieSlice *others = nullptr;
        int labelled = 0;
        for (QPieSlice *slice : window.series()->slices()) {
            if (slice->label().startsWith(QStringLiteral("大客户")))
                big = slice;
            if (slice->label().startsWith(QStringLiteral("其他")))
                others = slice;
            // Counts the slices whose label is drawn on the chart; only the large group's slice
            // should be.
            labelled += slice->isLabelVisible() ? 1 : 0;
        }
        QVERIFY(big && others);
        QVERIFY(big->isLabelVisible());
        QCOMPARE(labelled, 1);
        // The double click is emitted on the folded slice directly. The window answers with one
        // message naming each group folded into it, with its count.
        emit others->doubleClicked();
        const QString told = f.db.prompter().messageTexts().value(0);
        QVERIFY2(told.startsWith(QStringLiteral("“其他”包含3个分组：")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("类13（1）")), qPrintable(told));
    });
    f.window->action(QStringLiteral("Action401"))->trigger();
    QVERIFY(ran);
    f.close();
}

#include "tst_clientstatistics.moc"
