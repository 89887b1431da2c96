/*
 * Tests the sales query in two ways. First, SalesQuery::statement is run against a small fixture
 * for each way a SalesQueryFilter or the session's salesman scope narrows the documents. Second,
 * SalesQueryWindow is driven through its buttons, keys and column titles. addFixture writes three
 * clients, four documents and their lines, and codesOf runs a built statement ordered by number,
 * reducing each number to the day it carries. The window tests catch the modal preview and
 * document window from a zero-delay timer queued before the click that opens them.
 */
#include "core/Session.h"
#include "reports/Report.h"
#include "reports/ReportPreview.h"
#include "sales/SalesDocumentWindow.h"
#include "sales/SalesQuery.h"
#include "sales/SalesQueryWindow.h"
#include "support/TestDatabase.h"
#include "widgets/ButtonEdit.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Received date given to the two fixture documents that the filter rows treat as never received.
const QDate NoDate(1900, 8, 14);

bool addDocument(TestDatabase &db, const QString &code, int client, const QString &shipper, const QDate &shipped,
                 const QString &receiver, const QDate &received, const QString &phone, const QString &address,
                 const QString &source)
{
    // F_date takes the shipping date as well; every document totals 10 and is entered by admin.
    return db.data().RunSQL(
        QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code, F_OLDcode, F_FHemp, F_FHdate, F_SHemp, F_SHdate, "
                       "F_SHphone, F_SHaddress, F_totalPrice, F_date, F_operName) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 10, ?, 'admin')"),
        {client, code, source, shipper, shipped, receiver, received, phone, address, shipped});
}

bool addLine(TestDatabase &db, const QString &document, const QString &code, const QString &name, const QString &type)
{
    // Every line is one piece at 10 with rate 1, totalling 10; only the goods fields vary.
    return db.data().RunSQL(QStringLiteral("INSERT INTO t_XSdetail (F_code, F_GDcode, F_GDname, F_type, F_amount, "
                                           "F_price, F_rate, F_totalPrice) VALUES (?, ?, ?, ?, 1, 10, 1, 10)"),
                            {document, code, name, type});
}

bool addFixture(TestDatabase &db)
{
    // Client 1 owns two documents, one shipped the month before the others; clients 2 and 3 own
    // one each, and the second and fourth documents carry NoDate as received date.
    const QDate d1(2026, 12, 1), d10(2026, 12, 10), d11(2026, 12, 11), nov(2026, 11, 20);
    // Apostrophes inside client and salesman names are doubled in the SQL literals so the stored
    // names contain them; the && chain stops at the first failed insert.
    return db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_empName) VALUES "
                                           "(1, 'C1', '华东机械厂', '张三'), (2, 'C2', 'O''Brien 贸易', '李四'), "
                                           "(3, 'C3', '东华五金', 'O''Neil')"))
        && addDocument(db, "XS20261201001", 1, "王五", d1, "赵六", d10, "021-555", "上海市浦东新区", "PO-100%")
        && addDocument(db, "XS20261210001", 2, "王小五", d10, "钱七", NoDate, "010-777", "北京市朝阳区", "PO-200")
        && addDocument(db, "XS20261211001", 3, "孙八", d11, "赵六六", d11, "021-999", "上海市_黄浦区", "Q-300")
        && addDocument(db, "XS20261120001", 1, "王五", nov, "李九", NoDate, "0755", "深圳市", "PO-400")
        && addLine(db, "XS20261201001", "000101", "螺丝", "五金/紧固件")
        && addLine(db, "XS20261201001", "000202", "电线", "电子")
        && addLine(db, "XS20261210001", "000101", "电线", "电子")
        && addLine(db, "XS20261211001", "000303", "螺丝刀", "工具");
}

QStringList codesOf(TestDatabase &db, const SqlCondition &statement)
{
    QSqlQuery query(db.database().connection());
    // On failure a single marker entry is returned, so the comparison fails visibly instead of
    // against an empty list.
    if (!db.data().OpenQuery(query, statement.sql + QStringLiteral(" order by F_code"), statement.params))
        return {QStringLiteral("<failed>")};
    QStringList codes;
    while (query.next())
        codes.append(query.value(QStringLiteral("F_code")).toString().mid(2, 8));
    return codes;
}

} // namespace

class TestSalesQuery : public QObject
{
    Q_OBJECT
private slots:
    void statement_data();
    void statement();
    void windowQueriesPrintsAndOpens();
    void titleClicksAlternateUntilTheNextQuery();
};

using Filter = std::function<void(SalesQueryFilter &)>;
// Registering the std::function type lets it travel as a QTest data column.
Q_DECLARE_METATYPE(Filter)

void TestSalesQuery::statement_data()
{
    QTest::addColumn<Filter>("narrow");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QStringList>("days"); // the documents' days, which name them here
    const QStringList all {"20261120", "20261201", "20261210", "20261211"};
    QTest::newRow("nothing narrows") << Filter([](SalesQueryFilter &) {}) << 0 << all;
    // The upper bound is inclusive, so the document shipped on the bound's own day stays, while
    // the one shipped the previous month drops out.
    QTest::newRow("shipped this month, up to today inclusive") << Filter([](SalesQueryFilter &f) {
        f.shippedFrom = QDate(2026, 12, 1);
        f.shippedTo = QDate(2026, 12, 11);
    }) << 0 << QStringList {"20261201", "20261210", "20261211"};
    // The two documents with NoDate as received date drop out.
    QTest::newRow("received from: never received is out")
        << Filter([](SalesQueryFilter &f) { f.receivedFrom = QDate(2026, 1, 1); }) << 0
        << QStringList {"20261201", "20261211"};
    // Only the document received on the 10th stays; the one received on the 11th is past the
    // bound, and the NoDate documents stay out even though their date lies before it.
    QTest::newRow("received up to: never received is out too")
        << Filter([](SalesQueryFilter &f) { f.receivedTo = QDate(2026, 12, 10); }) << 0 << QStringList {"20261201"};
    // Surrounding spaces are trimmed and the rest is matched anywhere in the shipper name, which
    // catches three of the four shippers.
    QTest::newRow("shipper contained") << Filter([](SalesQueryFilter &f) { f.shipper = QStringLiteral(" 五 "); }) << 0
                                       << QStringList {"20261120", "20261201", "20261210"};
    QTest::newRow("source number contained, % is a character")
        << Filter([](SalesQueryFilter &f) { f.sourceNumber = QStringLiteral("100%"); }) << 0
        << QStringList {"20261201"};
    // The client name is matched from its start and passed as a bound value, so the apostrophe
    // needs no escaping.
    QTest::newRow("client name starts with, quote bound")
        << Filter([](SalesQueryFilter &f) { f.client = QStringLiteral("O'Brien"); }) << 0 << QStringList {"20261210"};
    // Client 1's name starts with 华 and keeps its two documents; client 3's name only contains it
    // further in and is left out.
    QTest::newRow("client name is not searched inside")
        << Filter([](SalesQueryFilter &f) { f.client = QStringLiteral("华"); }) << 0
        << QStringList {"20261120", "20261201"};
    // Both receivers that start with 赵六 match, the longer name included.
    QTest::newRow("receiver starts with") << Filter([](SalesQueryFilter &f) { f.receiver = QStringLiteral("赵六"); })
                                          << 0 << QStringList {"20261201", "20261211"};
    QTest::newRow("phone starts with") << Filter([](SalesQueryFilter &f) { f.receiverPhone = QStringLiteral("021"); })
                                       << 0 << QStringList {"20261201", "20261211"};
    // If _ matched any single character, addresses with anything after 市 would match too; only the
    // address holding a literal underscore does here.
    QTest::newRow("address contained, _ is a character")
        << Filter([](SalesQueryFilter &f) { f.address = QStringLiteral("市_"); }) << 0 << QStringList {"20261211"};
    // The first document has code 000101 and a name with 电, but on different lines, so it is left
    // out; both conditions must hold on one line.
    QTest::newRow("goods code and name on one and the same line") << Filter([](SalesQueryFilter &f) {
        f.goodsCode = QStringLiteral("000101");
        f.goodsName = QStringLiteral("电");
    }) << 0 << QStringList {"20261210"};
    // 螺丝刀 contains 螺丝, so both documents with screw lines match.
    QTest::newRow("goods name contained") << Filter([](SalesQueryFilter &f) { f.goodsName = QStringLiteral("螺丝"); })
                                          << 0 << QStringList {"20261201", "20261211"};
    QTest::newRow("goods type starts with")
        << Filter([](SalesQueryFilter &f) { f.goodsType = QStringLiteral("五金"); }) << 0 << QStringList {"20261201"};
    // Scope 1 keeps clients whose salesman is the signed-in operator, which is only client 1 in
    // the fixture.
    QTest::newRow("own clients only") << Filter([](SalesQueryFilter &) {}) << 1 << QStringList {"20261120", "20261201"};
    // Scope 2 keeps clients whose salesman is listed in CurEmpNames; the two listed names belong
    // to clients 2 and 3, one of them holding an apostrophe.
    QTest::newRow("listed salesmen, a quote in a name")
        << Filter([](SalesQueryFilter &) {}) << 2 << QStringList {"20261210", "20261211"};
}

void TestSalesQuery::statement()
{
    QFETCH(Filter, narrow);
    QFETCH(int, scope);
    QFETCH(QStringList, days);
    TestDatabase db;
    QVERIFY(addFixture(db));
    Session session;
    // The operator name equals client 1's salesman and the listed names equal those of clients 2
    // and 3, so scopes 1 and 2 select disjoint documents.
    session.CurOperName = QStringLiteral("张三");
    session.CurEmpFlag = scope;
    session.CurEmpNames = {QStringLiteral("李四"), QStringLiteral("O'Neil")};
    SalesQueryFilter filter;
    narrow(filter);
    // statement takes the database dialect, the session for the salesman scope and the filter;
    // codesOf appends the ordering and runs it.
    QCOMPARE(codesOf(db, SalesQuery::statement(db.database().dialect(), session, filter)), days);
}

void TestSalesQuery::windowQueriesPrintsAndOpens()
{
    TestDatabase db;
    QVERIFY(addFixture(db));
    SalesQueryWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("客户商品销售查询"));
    // Nothing listed before the first query; only 编辑, 查询 and 退出 work.
    QCOMPARE(window.model()->rowCount(), 0);
    // Navigation, print and the two setting buttons stay disabled until a query yields rows.
    for (const char *name : {"tbFirst", "tbPrior", "tbNext", "tbLast", "tbPrint", "tbSet", "tbexpert"})
        QVERIFY2(!window.button(QString::fromLatin1(name))->isEnabled(), name);
    auto *from = window.findChild<CheckedDateEdit *>(QStringLiteral("dtpFromDate"));
    auto *to = window.findChild<CheckedDateEdit *>(QStringLiteral("dtpToDate"));
    QVERIFY(from->isChecked() && to->isChecked());
    QCOMPARE(from->date(), QDate(2026, 12, 1));
    QCOMPARE(to->date(), QDate(2026, 12, 11));
    // Only the shipping bounds start ticked; the received-from bound starts unticked.
    QVERIFY(!window.findChild<CheckedDateEdit *>(QStringLiteral("dtpFromDate1"))->isChecked());

    // Ctrl+Q runs the query; the document of the previous month lies outside the default shipping
    // period, leaving three rows.
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(window.model()->rowCount(), 3);
    QVERIFY(window.button(QStringLiteral("tbPrint"))->isEnabled());
    // QTRY polls, because the record count in status panel 2 may be written after the rows arrive.
    QTRY_COMPARE(window.statusPanel(2)->text(), QStringLiteral("记录数/3"));
    // Narrowing by goods name to 螺丝 leaves the two documents with screw lines.
    window.findChild<QLineEdit *>(QStringLiteral("edtGDname"))->setText(QStringLiteral("螺丝"));
    window.button(QStringLiteral("tbQuery"))->click();
    QCOMPARE(window.model()->rowCount(), 2);

    // 打印: the result through frOutXiaoShouDeptCX.fr3 with the shipping period.
    QString file;
    QStringList texts;
    // The preview is modal, so the click below doesn't return until it closes. A zero-delay timer
    // queued first runs inside the preview's event loop, reads the report's file and first-page
    // texts, and then rejects it.
    QTimer::singleShot(0, &window, [&] {
        auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
        QVERIFY(preview);
        file = preview->report().fileName();
        texts = preview->report().pages().texts(0);
        preview->reject();
    });
    window.button(QStringLiteral("tbPrint"))->click();
    QVERIFY(file.endsWith(QStringLiteral("/Qr/frOutXiaoShouDeptCX.fr3")));
    // The memo carries the shipping period taken from the two date edits.
    QVERIFY2(texts.contains(QStringLiteral("统计日期：自 2026年12月01日 至 2026年12月11日")),
             qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(QStringLiteral("XS20261211001")));

    // A double click opens the document window on that document's day, at that document.
    QString shownCode;
    QDate shownDay;
    // The same technique catches the modal document window, which is closed with Escape once its
    // code and day are read.
    QTimer::singleShot(0, &window, [&] {
        auto *documents = qobject_cast<SalesDocumentWindow *>(QApplication::activeModalWidget());
        QVERIFY(documents);
        shownCode = documents->findChild<QLineEdit *>(QStringLiteral("edtCode"))->text();
        shownDay = documents->findChild<QDateEdit *>(QStringLiteral("dtpXzDate"))->date();
        QTest::keyClick(documents, Qt::Key_Escape);
    });
    QTableView *view = window.grid()->view();
    view->setCurrentIndex(window.model()->index(0, 0));
    // Emitting rowActivated stands in for the double click; row 0 is the lower number of the two
    // rows left.
    emit window.grid()->rowActivated(0);
    QCOMPARE(shownCode, QStringLiteral("XS20261201001"));
    QCOMPARE(shownDay, QDate(2026, 12, 1));
}

void TestSalesQuery::titleClicksAlternateUntilTheNextQuery()
{
    TestDatabase db;
    QVERIFY(addFixture(db));
    SalesQueryWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The default shipping period gives three rows, listed by number ascending.
    window.button(QStringLiteral("tbQuery"))->click();
    QCOMPARE(window.model()->rowCount(), 3);
    const auto firstCode = [&] {
        return window.model()->value(0, QStringLiteral("F_code")).toString();
    };
    QCOMPARE(firstCode(), QStringLiteral("XS20261201001"));

    // 销售单号 clicked three times: descending, ascending, descending.
    QHeaderView *header = window.grid()->view()->horizontalHeader();
    const int column = window.model()->columnOf(QStringLiteral("F_code"));
    QVERIFY(column >= 0 && !header->isSectionHidden(column));
    // Scrolling the column into view keeps the computed centre inside the header's viewport.
    window.grid()->view()->scrollTo(window.model()->index(0, column));
    // The rows already ascend by number, so the first click sorts descending and later clicks
    // alternate; QTRY waits for the reordered rows.
    for (const char *expected : {"XS20261211001", "XS20261201001", "XS20261211001"}) {
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(firstCode(), QString::fromLatin1(expected));
    }
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // A new query lists by number again.
    window.button(QStringLiteral("tbQuery"))->click();
    QCOMPARE(firstCode(), QStringLiteral("XS20261201001"));
    QCOMPARE(header->sortIndicatorSection(), column);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

QTEST_MAIN(TestSalesQuery)
#include "tst_salesquery.moc"
