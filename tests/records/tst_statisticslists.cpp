/*
 * Tests the statistics lists, covering the statements StatisticsListQuery builds for each list
 * kind against a small fixture. Those checks take in date bounds (undated rows excluded), search
 * boxes matching at the start or anywhere, quote and wildcard characters matched literally,
 * salesman scopes, and footers that sum what SQL sums. They then move on to grouped subtotals over
 * the same statement, a grouped printout, and the StatisticsListWindow's query, sort and grouping
 * controls, ending with the 统计 menu commands that open each list. insertFixture seeds three
 * clients with activities, quotations and sales lines; labelColumn names the column that tells
 * rows of a kind apart; sessionFor builds the scope. Every test builds its own TestDatabase, so
 * fixture rows are never shared.
 */
#include "core/ProgramHome.h"
#include "core/Session.h"
#include "db/SqlExec.h"
#include "records/StatisticsGroupPrint.h"
#include "records/StatisticsListQuery.h"
#include "records/StatisticsListWindow.h"
#include "reports/Report.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/GridFooter.h"
#include "widgets/SqlListModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Three clients of three salesmen; the third's type only contains "重点" further on.
bool insertFixture(TestDatabase &db)
{
    // Each statement is UTF-8 text with optional positional parameters; the && chain stops at the
    // first failing insert and returns false.
    auto run = [&db](const char *sql, const QVariantList &params = {}) {
        return db.data().RunSQL(QString::fromUtf8(sql), params);
    };
    // The date these rows treat as undated: expected results drop such rows under any upper bound
    // and group them under an empty month.
    const QDate none(1900, 8, 14);
    // Client 1's type starts with 重点, client 3's only contains it further on, and client 3's name
    // contains it in the middle; these split the start and anywhere matches.
    return run("INSERT INTO t_client (F_cltID, F_code, F_name, F_type, F_hangYe, F_province, F_empName) VALUES "
               "(1, 'C001', '华信科技', '重点客户', '制造/机械', '广东', '张三')")
        && run("INSERT INTO t_client (F_cltID, F_code, F_name, F_type, F_hangYe, F_province, F_empName) VALUES "
               "(2, 'C002', 'O''Hara 商行', '潜在客户', '贸易', '广西', '李四')")
        && run("INSERT INTO t_client (F_cltID, F_code, F_name, F_type, F_hangYe, F_province, F_empName) VALUES "
               "(3, 'C003', '大重点集团', '非重点客户', '制造/电子', '广东', '王五')")
        // Activities, told apart by F_caption.
        && run("INSERT INTO t_LXrec (F_cltID, F_date, F_caption, F_empName, F_mode, F_mem) VALUES "
               "(1, ?, 'a1', '张三', '拜访', '100% 满意'), (2, ?, 'a2', '李四', '电话', 'a_b'), "
               "(1, ?, 'a3', '张三丰', '拜访', 'axb'), (3, ?, 'a4', '王五', '邮件', 'O''Neil')",
               {QDate(2026, 12, 1), QDate(2026, 12, 11), none, QDate(2026, 11, 30)})
        // Quotations, told apart by F_billcode.
        && run("INSERT INTO t_BJrec (F_cltID, F_date, F_billcode, F_GDname, F_type, F_totalprice) VALUES "
               "(1, ?, 'q1', '螺丝', '五金', 100.5), (2, ?, 'q2', '螺母', '小五金', 200.25), "
               "(3, ?, 'q3', '螺丝钉', '五金', 50), (1, ?, 'q4', '垫片', '塑料', 1000)",
               {QDate(2026, 12, 2), QDate(2026, 12, 5), none, QDate(2026, 11, 15)})
        // Sales: three documents, their lines told apart by F_memo1.
        && run("INSERT INTO t_XSrec (F_code, F_cltID, F_date, F_FHdate, F_SHdate, F_FHemp, F_oldcode) VALUES "
               "('X1', 1, ?, ?, ?, '张三', 'OLD-1'), ('X2', 2, ?, ?, ?, '李四', 'OLD-2'), "
               "('X3', 3, ?, ?, ?, '', '')",
               {QDate(2026, 12, 1), QDate(2026, 12, 1), QDate(2026, 12, 3), QDate(2026, 12, 10), QDate(2026, 12, 10),
                none, none, none, none})
        && run("INSERT INTO t_XSdetail (F_code, F_GDcode, F_GDname, F_type, F_amount, F_totalPrice, F_memo1) VALUES "
               "('X1', 'G01', '螺丝', '五金', 2, 20, 'L1'), ('X1', 'G02', '螺母', '小五金', 3, 30.5, 'L2'), "
               "('X2', 'G01', '螺丝', '五金', 1, 10, 'L3'), ('X3', 'G03', '垫片', '塑料', 5, 55, 'L4')");
}

// Activities are told apart by caption, quotations by bill code; any other kind, here the sales
// lines, falls to F_memo1.
QString labelColumn(StatisticsKind kind)
{
    switch (kind) {
    case StatisticsKind::Activities:
        return QStringLiteral("F_caption");
    case StatisticsKind::Quotations:
        return QStringLiteral("F_billcode");
    default:
        return QStringLiteral("F_memo1");
    }
}

// Operator name is fixed, so flag 1 (own clients) always means client 1's rows; names matter only
// with flag 2.
Session sessionFor(int flag, const QStringList &names = {})
{
    Session session;
    session.CurEmpFlag = flag;
    session.CurOperName = QStringLiteral("张三");
    session.CurEmpNames = names;
    return session;
}

} // namespace

class TestStatisticsLists : public QObject
{
    Q_OBJECT
private slots:
    void statement_data();
    void statement();
    void everyKindRunsEveryBox_data();
    void everyKindRunsEveryBox();
    void queryFromTheWindow();
    void subtotals_data();
    void subtotals();
    void groupedPrintout();
    void groupingFromTheWindow();
    void menuCommandsOpenTheirLists();
};

void TestStatisticsLists::statement_data()
{
    QTest::addColumn<int>("kind");
    // An invalid QDate leaves that bound unticked; a two-date list sets only from and to.
    QTest::addColumn<QList<QDate>>("dates"); // from, to, from2, to2; invalid: unticked
    // The part before the first '=' is the box's object name, the rest its text.
    QTest::addColumn<QStringList>("texts"); // "box=text"
    QTest::addColumn<int>("empFlag");
    QTest::addColumn<QStringList>("empNames");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<double>("total"); // the summed money column; 0 for the activities
    const QDate n;
    const int lx = int(StatisticsKind::Activities);
    const int bj = int(StatisticsKind::Quotations);
    const int xs = int(StatisticsKind::SalesLines);
    const QStringList noNames;
    // With no bound set, every activity lists, the undated a3 included.
    QTest::newRow("lx: nothing asked") << lx << QList<QDate> {n, n} << QStringList() << 0 << noNames
                                       << QStringList {"a1", "a2", "a3", "a4"} << 0.0;
    // An upper bound alone drops the undated a3 as well as the later a2.
    QTest::newRow("lx: upper bound alone, no undated") << lx << QList<QDate> {n, QDate(2026, 12, 5)} << QStringList()
                                                       << 0 << noNames << QStringList {"a1", "a4"} << 0.0;
    QTest::newRow("lx: this month") << lx << QList<QDate> {QDate(2026, 12, 1), QDate(2026, 12, 31)} << QStringList()
                                    << 0 << noNames << QStringList {"a1", "a2"} << 0.0;
    QTest::newRow("lx: type at the start")
        << lx << QList<QDate> {n, n} << QStringList {"cbbtype=重点"} << 0 << noNames << QStringList {"a1", "a3"} << 0.0;
    // The spaces around the text are trimmed: only the name containing 重点 matches, not the types
    // containing it.
    QTest::newRow("lx: name anywhere") << lx << QList<QDate> {n, n} << QStringList {"edtName= 重点 "} << 0 << noNames
                                       << QStringList {"a4"} << 0.0;
    QTest::newRow("lx: apostrophe, any case")
        << lx << QList<QDate> {n, n} << QStringList {"edtName=o'hara"} << 0 << noNames << QStringList {"a2"} << 0.0;
    // The percent sign must match itself: a1's memo starts with 100%, and no other memo would
    // match if it did.
    QTest::newRow("lx: percent is a character")
        << lx << QList<QDate> {n, n} << QStringList {"edtMem=100%"} << 0 << noNames << QStringList {"a1"} << 0.0;
    QTest::newRow("lx: underscore is a character")
        << lx << QList<QDate> {n, n} << QStringList {"edtMem=a_b"} << 0 << noNames << QStringList {"a2"} << 0.0;
    QTest::newRow("lx: industry and person at the start")
        << lx << QList<QDate> {n, n} << QStringList {"edtHangye=制造", "cbbEmpname=张三"} << 0 << noNames
        << QStringList {"a1", "a3"} << 0.0;
    QTest::newRow("lx: own clients") << lx << QList<QDate> {n, n} << QStringList() << 1 << noNames
                                     << QStringList {"a1", "a3"} << 0.0;
    // A listed name containing a quote must still bind as plain text; a4's memo also contains that
    // name yet is not matched, as names select salesmen.
    QTest::newRow("lx: listed salesmen") << lx << QList<QDate> {n, n} << QStringList() << 2
                                         << QStringList {"李四", "O'Neil"} << QStringList {"a2"} << 0.0;
    // Matched anywhere: q2's type only ends with 五金; 100.5 + 200.25 + 50 gives 350.75.
    QTest::newRow("bj: goods type anywhere") << bj << QList<QDate> {n, n} << QStringList {"cbbGDtype=五金"} << 0
                                             << noNames << QStringList {"q1", "q2", "q3"} << 350.75;
    // The undated q3 drops: 100.5 + 200.25 + 1000 gives 1300.75.
    QTest::newRow("bj: upper bound alone") << bj << QList<QDate> {n, QDate(2026, 12, 31)} << QStringList() << 0
                                           << noNames << QStringList {"q1", "q2", "q4"} << 1300.75;
    QTest::newRow("bj: own clients") << bj << QList<QDate> {n, n} << QStringList() << 1 << noNames
                                     << QStringList {"q1", "q4"} << 1100.5;
    QTest::newRow("bj: salesman box") << bj << QList<QDate> {n, n} << QStringList {"cbbEmpname=李"} << 0 << noNames
                                      << QStringList {"q2"} << 200.25;
    QTest::newRow("xs: everything") << xs << QList<QDate> {n, n, n, n} << QStringList() << 0 << noNames
                                    << QStringList {"L1", "L2", "L3", "L4"} << 115.5;
    // The first bound pair keeps X1's and X2's lines, 20 + 30.5 + 10 = 60.5; X3's undated lines
    // drop.
    QTest::newRow("xs: sent this month") << xs << QList<QDate> {QDate(2026, 12, 1), QDate(2026, 12, 31), n, n}
                                         << QStringList() << 0 << noNames << QStringList {"L1", "L2", "L3"} << 60.5;
    // The second pair's upper bound alone keeps X1 only, whose lines sum to 50.5; X2 has no
    // receive date.
    QTest::newRow("xs: received up to, undated out")
        << xs << QList<QDate> {n, n, n, QDate(2026, 12, 31)} << QStringList() << 0 << noNames
        << QStringList {"L1", "L2"} << 50.5;
    QTest::newRow("xs: client type is the client's") << xs << QList<QDate> {n, n, n, n} << QStringList {"cbbtype=重点"}
                                                     << 0 << noNames << QStringList {"L1", "L2"} << 50.5;
    QTest::newRow("xs: goods type is the line's") << xs << QList<QDate> {n, n, n, n} << QStringList {"cbbGDtype=五金"}
                                                  << 0 << noNames << QStringList {"L1", "L2", "L3"} << 60.5;
    QTest::newRow("xs: client name, sender")
        << xs << QList<QDate> {n, n, n, n} << QStringList {"edtCLTname=商行", "cbbFHemp=李"} << 0 << noNames
        << QStringList {"L3"} << 10.0;
    // Flag 2 with the second client's salesman keeps only X2's line L3, worth 10.
    QTest::newRow("xs: own clients") << xs << QList<QDate> {n, n, n, n} << QStringList() << 2 << QStringList {"李四"}
                                     << QStringList {"L3"} << 10.0;
}

void TestStatisticsLists::statement()
{
    QFETCH(int, kind);
    QFETCH(QList<QDate>, dates);
    QFETCH(QStringList, texts);
    QFETCH(int, empFlag);
    QFETCH(QStringList, empNames);
    QFETCH(QStringList, expected);
    QFETCH(double, total);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(insertFixture(db));
    StatisticsFilter filter;
    // Maps each position of the data row's date list onto the filter field it sets; only valid
    // dates are assigned, leaving the others unset.
    std::optional<QDate> *bounds[] = {&filter.from, &filter.to, &filter.from2, &filter.to2};
    for (qsizetype i = 0; i < dates.size(); ++i) {
        if (dates.at(i).isValid())
            *bounds[i] = dates.at(i);
    }
    for (const QString &text : texts)
        filter.texts.insert(text.section(u'=', 0, 0), text.section(u'=', 1));
    const StatisticsListKind &k = StatisticsListKinds::of(StatisticsKind(kind));
    const Session session = sessionFor(empFlag, empNames);
    const SqlCondition list = StatisticsListQuery::statement(db.database().dialect(), session, k, filter);

    QSqlQuery query(db.database().connection());
    // The statement's SQL is printed if it fails to run, as any box of a kind could break it.
    QVERIFY2(execBound(query, list.sql, list.params), qPrintable(list.sql));
    QStringList labels;
    while (query.next())
        labels.append(query.value(labelColumn(StatisticsKind(kind))).toString());
    labels.sort();
    QCOMPARE(labels, expected);

    // The window's footer sums what SQL sums over the same rows.
    if (kind == int(StatisticsKind::Activities))
        return;
    // The model runs the same statement with the kind's grid columns; refreshTotals computes the
    // count and footer sums over all its rows.
    SqlListModel model(db.database());
    model.setGridColumns(k.columns);
    model.setStatement(list.sql, list.params);
    QVERIFY(model.refresh());
    QVERIFY(model.refreshTotals());
    QCOMPARE(model.totalCount(), qint64(expected.size()));
    // The statement is wrapped as a subquery, so SQL's own sum over exactly these rows is compared
    // with the expected total and then with the footer.
    QVERIFY(execBound(query, QStringLiteral("SELECT sum(F_totalprice) FROM (%1) AS s").arg(list.sql), list.params));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toDouble(), total);
    int summed = -1;
    for (qsizetype i = 0; i < k.columns.size(); ++i) {
        if (k.columns.at(i).fieldName == QStringLiteral("F_totalprice"))
            summed = int(i);
    }
    QVERIFY(summed >= 0);
    // Thousands separators are removed before reading the footer, e.g. 1,300.75 becomes 1300.75.
    QCOMPARE(model.footerText(summed).remove(u',').toDouble(), total);
}

void TestStatisticsLists::everyKindRunsEveryBox_data()
{
    QTest::addColumn<int>("kind");
    // One data row per list kind, named after its object name, so a failure shows which list
    // broke.
    for (const StatisticsListKind &kind : StatisticsListKinds::all())
        QTest::newRow(qPrintable(kind.objectName)) << int(kind.kind);
}

void TestStatisticsLists::everyKindRunsEveryBox()
{
    QFETCH(int, kind);
    const StatisticsListKind &k = StatisticsListKinds::of(StatisticsKind(kind));
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(insertFixture(db));
    // Kinds backed by a record table get one dated row each for clients 1 and 2 there, so every
    // list has rows for the scope check.
    if (k.records) {
        const QString table = RecordManagerKinds::of(*k.records).table;
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO %1 (F_cltID, F_date) VALUES (1, ?), (2, ?)").arg(table),
                                 {QDate(2026, 12, 4), QDate(2026, 12, 4)}));
    }
    const SqlDialect &dialect = db.database().dialect();
    StatisticsFilter filter;
    QSqlQuery query(db.database().connection());
    // Every column the grid shows is one of the list's; the restriction holds in every list.
    SqlCondition list = StatisticsListQuery::statement(dialect, sessionFor(1), k, filter);
    QVERIFY2(execBound(query, list.sql, list.params), qPrintable(list.sql));
    QVERIFY(query.next());
    for (const GridColumn &column : k.columns)
        QVERIFY2(query.record().indexOf(column.fieldName) >= 0, qPrintable(column.fieldName));
    // Every row belongs to client 1; record-backed kinds carry F_cltID, the others the client
    // code.
    do {
        QCOMPARE(query.value(k.records ? QStringLiteral("F_cltID") : QStringLiteral("F_cltcode")).toString(),
                 k.records ? QStringLiteral("1") : QStringLiteral("C001"));
    } while (query.next());
    // Every box runs, and a quote, percent, underscore and backslash are only text.
    for (const StatisticsSearchField &field : k.fields) {
        // Each box gets a quote, percent, underscore and backslash together; the statement must
        // run and find no row, as no fixture text contains them.
        filter.texts = {{field.objectName, QStringLiteral("'%_\\")}};
        list = StatisticsListQuery::statement(dialect, sessionFor(0), k, filter);
        QVERIFY2(execBound(query, list.sql, list.params), qPrintable(field.objectName));
        QVERIFY2(!query.next(), qPrintable(field.objectName));
    }
}

void TestStatisticsLists::queryFromTheWindow()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(insertFixture(db));
    // Before 查询 the window holds no rows and typing into a box does not run anything.
    StatisticsListWindow window(db.context(), StatisticsKind::Quotations);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Nothing runs before 查询; nothing to print or export yet.
    QCOMPARE(window.model()->rowCount(), 0);
    QVERIFY(!window.button(QStringLiteral("tbPrint"))->isEnabled());
    auto *goods = window.findChild<QLineEdit *>(QStringLiteral("edtGDname"));
    QVERIFY(goods);
    typeText(goods, QStringLiteral("螺"));
    QCOMPARE(window.model()->rowCount(), 0);
    // This month up to today (the 11th): q1 and q2; q3 is undated.
    QTest::mouseClick(window.button(QStringLiteral("tbQuery")), Qt::LeftButton);
    QVERIFY(window.button(QStringLiteral("tbPrint"))->isEnabled());
    const auto bills = [&window] {
        QStringList list;
        for (int row = 0; row < window.model()->rowCount(); ++row)
            list.append(window.model()->value(row, QStringLiteral("F_billcode")).toString());
        return list;
    };
    QCOMPARE(bills(), (QStringList {"q1", "q2"}));
    QTRY_COMPARE(window.statusPanel(2)->text(), QStringLiteral("记录数/2"));

    // With the start date unticked the upper bound alone still leaves out the undated quotation.
    QTest::mouseClick(window.findChild<CheckedDateEdit *>(QStringLiteral("dtpFromDate"))->checkBox(), Qt::LeftButton);
    QTest::mouseClick(window.button(QStringLiteral("tbQuery")), Qt::LeftButton);
    QCOMPARE(bills(), (QStringList {"q1", "q2"}));

    // A title clicked twice: up, then down; the footer sum stays that of every row.
    QHeaderView *header = window.grid()->view()->horizontalHeader();
    int total = -1;
    // The money column is found by field name in the kind's columns.
    for (qsizetype i = 0; i < window.kind().columns.size(); ++i) {
        if (window.kind().columns.at(i).fieldName == QStringLiteral("F_totalprice"))
            total = int(i);
    }
    QVERIFY(total >= 0);
    // Where the title is now: number columns widen to what they show after each reading.
    const auto clickTitle = [&] {
        window.grid()->view()->scrollTo(window.model()->index(0, total));
        const QPoint title(header->sectionViewportPosition(total) + header->sectionSize(total) / 2,
                           header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    };
    // First click sorts ascending by money: 100.5 before 200.25; the second reverses it.
    clickTitle();
    QCOMPARE(bills(), (QStringList {"q1", "q2"}));
    clickTitle();
    QCOMPARE(bills(), (QStringList {"q2", "q1"}));
    QTRY_VERIFY(window.model()->totalsKnown());
    // The footer sums all rows whatever the order: 100.5 + 200.25 = 300.75.
    QCOMPARE(window.model()->footerText(total), QStringLiteral("300.75"));
}

void TestStatisticsLists::subtotals_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("grouping");
    QTest::addColumn<int>("empFlag");
    // Groups come in the order the subtotal statement gives them, checked as listed.
    QTest::addColumn<QStringList>("expected"); // "group=count/sum of the money column", groups in order
    const int lx = int(StatisticsKind::Activities);
    const int bj = int(StatisticsKind::Quotations);
    const int xs = int(StatisticsKind::SalesLines);
    const int salesman = int(StatisticsGrouping::Salesman);
    const int type = int(StatisticsGrouping::ClientType);
    const int month = int(StatisticsGrouping::Month);
    // Salesmen in pinyin order: 李, 王, 张.
    QTest::newRow("bj by salesman") << bj << salesman << 0
                                    << QStringList {"李四=1/200.25", "王五=1/50", "张三=2/1100.5"};
    // Undated q3 forms the empty-named group, first; q1 + q2 give 300.75.
    QTest::newRow("bj by month, undated apart")
        << bj << month << 0 << QStringList {"=1/50", "2026-11=1/1000", "2026-12=2/300.75"};
    QTest::newRow("bj by client type, own clients") << bj << type << 1 << QStringList {"重点客户=2/1100.5"};
    QTest::newRow("xs by client type") << xs << type << 0
                                       << QStringList {"非重点客户=1/55", "潜在客户=1/10", "重点客户=2/50.5"};
    // Grouped by ship month: X3's line is undated, X1's and X2's three lines sum to 60.5.
    QTest::newRow("xs by shipping month") << xs << month << 0 << QStringList {"=1/55", "2026-12=3/60.5"};
    QTest::newRow("xs by salesman, listed salesmen") << xs << salesman << 2 << QStringList {"李四=1/10"};
    // Activities sum nothing, so each group's first sum reads as 0.
    QTest::newRow("lx by month") << lx << month << 0 << QStringList {"=1/0", "2026-11=1/0", "2026-12=2/0"};
    QTest::newRow("lx by salesman, own clients") << lx << salesman << 1 << QStringList {"张三=2/0"};
}

// The subtotals are one grouped statement over the list's own statement (its restriction included):
// per group the rows and the sums SQL gives, together the list's count and footer.
void TestStatisticsLists::subtotals()
{
    QFETCH(int, kind);
    QFETCH(int, grouping);
    QFETCH(int, empFlag);
    QFETCH(QStringList, expected);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(insertFixture(db));
    const StatisticsListKind &k = StatisticsListKinds::of(StatisticsKind(kind));
    const SqlDialect &dialect = db.database().dialect();
    // The second salesman's name is given for every row but counts only where empFlag is 2.
    const SqlCondition list
        = StatisticsListQuery::statement(dialect, sessionFor(empFlag, {QStringLiteral("李四")}), k, {});
    const QStringList summed
        = kind == int(StatisticsKind::Activities) ? QStringList() : QStringList {QStringLiteral("F_totalprice")};
    // The subtotals wrap the list's own statement, so its scope and filter hold for the groups
    // too.
    const SqlCondition groups = StatisticsGroups::subtotals(dialect, k, StatisticsGrouping(grouping), list, summed);
    QSqlQuery query(db.database().connection());
    QVERIFY2(execBound(query, groups.sql, groups.params), qPrintable(query.lastError().text()));
    // Each result row is copied whole so read can split it into group, count and the given number
    // of sums.
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row.append(query.value(i));
        rows.append(row);
    }
    const QList<StatisticsGroups::Subtotal> subtotals = StatisticsGroups::read(rows, summed.size());
    QStringList shown;
    for (const StatisticsGroups::Subtotal &group : subtotals)
        shown.append(QStringLiteral("%1=%2/%3").arg(group.group).arg(group.count).arg(group.sums.value(0)));
    QCOMPARE(shown, expected);

    // Together they are what the list counts and its footer sums.
    SqlListModel model(db.database());
    model.setGridColumns(k.columns);
    model.setStatement(list.sql, list.params);
    QVERIFY(model.refresh());
    QVERIFY(model.refreshTotals());
    // The grand total adds the groups; its count must equal the list's count and its sum the money
    // footer.
    const StatisticsGroups::Subtotal total = StatisticsGroups::grandTotal(subtotals, summed.size());
    QCOMPARE(total.count, model.totalCount());
    for (qsizetype c = 0; c < k.columns.size(); ++c) {
        if (k.columns.at(c).fieldName == QStringLiteral("F_totalprice") && !summed.isEmpty())
            QCOMPARE(total.sums.value(0), model.footerText(int(c)).remove(u',').toDouble());
    }
}

// The printout groups by the same key: each group footer counts and sums what the subtotals do.
void TestStatisticsLists::groupedPrintout()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(insertFixture(db));
    // Report templates are put in the program's home first, as preparing the printout relies on
    // them.
    QVERIFY(db.context().home().provideTemplates());
    const StatisticsListKind &k = StatisticsListKinds::of(StatisticsKind::Quotations);
    const SqlCondition list = StatisticsListQuery::statement(db.database().dialect(), sessionFor(0), k, {});
    SqlListModel model(db.database());
    model.setGridColumns(k.columns);
    model.setStatement(list.sql, list.params);
    // The list's own order (by date) interleaves the salesmen: the printout must not.
    model.setSort({{QStringLiteral("F_date"), true}});
    QVERIFY(model.refresh());
    Report report;
    QVERIFY(StatisticsGroupPrint::prepare(report, db.context(), k, StatisticsGrouping::Salesman, model,
                                          QStringLiteral("统计日期：")));
    const ReportPages &pages = report.render();
    QVERIFY(pages.errors.isEmpty());
    QStringList titles, counts, sums;
    for (const ReportPage &page : pages.pages) {
        for (const Primitive &primitive : page.primitives) {
            if (primitive.objectName == QStringLiteral("GroupTitle"))
                titles.append(primitive.text);
            else if (primitive.objectName == QStringLiteral("GroupTotalLabel"))
                counts.append(primitive.text);
            else if (primitive.objectName == QStringLiteral("GroupTotal8"))
                sums.append(QString::number(QString(primitive.text).remove(u',').toDouble()));
        }
    }
    // The group titles, counts and sums match the quotation subtotals grouped by salesman, in the
    // same order.
    QCOMPARE(titles, (QStringList {"业务员：李四", "业务员：王五", "业务员：张三"}));
    QCOMPARE(counts, (QStringList {"小计：共 1 条", "小计：共 1 条", "小计：共 2 条"}));
    QCOMPARE(sums, (QStringList {"200.25", "50", "1100.5"}));
}

// 分组 chosen with the mouse turns the footer into subtotals per group with their total; 无 turns it back.
void TestStatisticsLists::groupingFromTheWindow()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(insertFixture(db));
    StatisticsListWindow window(db.context(), StatisticsKind::SalesLines);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Both bounds unticked, so all four sales lines list, the undated ones included.
    QTest::mouseClick(window.findChild<CheckedDateEdit *>(QStringLiteral("dtpFromDate"))->checkBox(), Qt::LeftButton);
    QTest::mouseClick(window.findChild<CheckedDateEdit *>(QStringLiteral("dtpToDate"))->checkBox(), Qt::LeftButton);
    QTest::mouseClick(window.button(QStringLiteral("tbQuery")), Qt::LeftButton);
    QCOMPARE(window.model()->rowCount(), 4);
    QTableWidget *groups = window.subtotalTable();
    // Before any grouping the subtotal table is hidden and the plain footer shows.
    QVERIFY(!groups->isVisible());
    QVERIFY(window.grid()->footer()->isVisible());

    auto *box = window.findChild<QComboBox *>(QStringLiteral("cbbGroup"));
    QVERIFY(box);
    QVERIFY(chooseWithMouse(box, QStringLiteral("业务员")));
    QVERIFY(groups->isVisible());
    QVERIFY(!window.grid()->footer()->isVisible());
    // Three salesmen plus the total row make four rows.
    QTRY_COMPARE(groups->rowCount(), 4);
    const auto row = [groups](int r) {
        QStringList cells;
        for (int c = 0; c < groups->columnCount(); ++c)
            cells.append(groups->item(r, c) ? groups->item(r, c)->text() : QString());
        return cells;
    };
    QCOMPARE(groups->horizontalHeaderItem(0)->text(), QStringLiteral("业务员"));
    QCOMPARE(groups->horizontalHeaderItem(2)->text(), QStringLiteral("数量"));
    // Each sum in its column's display format: amounts "#,##0.##", money "#,##0.00".
    QCOMPARE(row(0), (QStringList {"李四", "1", "1", "10.00"}));
    QCOMPARE(row(1), (QStringList {"王五", "1", "5", "55.00"}));
    // Two lines of 2 and 3 make an amount of 5; money 20 + 30.5 shown as 50.50.
    QCOMPARE(row(2), (QStringList {"张三", "2", "5", "50.50"}));
    // The total row adds the groups: 4 lines, amount 1 + 5 + 5 = 11, money 115.50.
    QCOMPARE(row(3), (QStringList {"合  计", "4", "11", "115.50"}));

    // A new 查询 with a narrower search gives new subtotals, counted on the statement, not the screen.
    typeText(window.findChild<QLineEdit *>(QStringLiteral("edtCLTname")), QStringLiteral("华信"));
    QTest::mouseClick(window.button(QStringLiteral("tbQuery")), Qt::LeftButton);
    QTRY_COMPARE(groups->rowCount(), 2);
    QCOMPARE(row(0), (QStringList {"张三", "2", "5", "50.50"}));

    // Choosing 无 hides the table and brings the footer back.
    QVERIFY(chooseWithMouse(box, QStringLiteral("无")));
    QVERIFY(!groups->isVisible());
    QVERIFY(window.grid()->footer()->isVisible());
}

// Each item of the 统计 menu opens the list it names.
void TestStatisticsLists::menuCommandsOpenTheirLists()
{
    MainWindowFixture f;
    QVERIFY(f.open());
    // Each action's name is paired with the window title its list must show.
    const QList<std::pair<const char *, QString>> commands {
        {"Action403", QStringLiteral("客户联系活动统计列表")}, {"Action404", QStringLiteral("客户商品报价统计列表")},
        {"Action405", QStringLiteral("客户合同查询统计列表")}, {"Action406", QStringLiteral("客户销售查询统计列表")},
        {"Action407", QStringLiteral("客户回访记录统计列表")}, {"Action408", QStringLiteral("客户投诉反馈统计列表")}};
    QMenu *menu = f.window->menu(QStringLiteral("统计"));
    QVERIFY(menu);
    for (const auto &[name, caption] : commands) {
        QAction *command = f.window->action(QString::fromLatin1(name));
        // Each command must be enabled and be an item of the 统计 menu.
        QVERIFY2(command && command->isEnabled() && menu->actions().contains(command), name);
        QString shown;
        // onModal handles the next modal opened over the main window, recording its title and
        // closing it with Escape so trigger returns.
        onModal(f.window.get(), [&shown](QWidget *list) {
            shown = list->windowTitle();
            QTest::keyClick(list, Qt::Key_Escape);
        });
        command->trigger();
        QCOMPARE(shown, caption);
    }
}

// Generates main(), creating the QApplication the window tests need before the slots run.
QTEST_MAIN(TestStatisticsLists)
#include "tst_statisticslists.moc"
