#include "db/BackgroundReader.h"
#include "db/SqlExec.h"
#include "support/ClientGenerator.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"
#include "widgets/ColumnChooserDialog.h"
#include "widgets/DataGrid.h"
#include "widgets/EllipsisDelegate.h"
#include "widgets/GridFooter.h"
#include "widgets/GridLayouts.h"
#include "widgets/RowBuffer.h"
#include "widgets/RowBufferModel.h"
#include "widgets/SortOrderDialog.h"
#include "widgets/SortOrderList.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

namespace {

QList<GridColumn> salesColumns()
{
    GridColumn code {QStringLiteral("F_code"), QStringLiteral("销售单号")};
    code.footerType = FooterType::Text;
    code.footerValue = QStringLiteral("合计");
    GridColumn total {QStringLiteral("F_totalPrice"), QStringLiteral("金额")};
    total.footerType = FooterType::Sum;
    total.displayFormat = QStringLiteral("￥,0.00");
    GridColumn memo {QStringLiteral("F_memo1"), QStringLiteral("备注")};
    GridColumn date {QStringLiteral("F_date"), QStringLiteral("日期")};
    return {code, total, memo, date};
}

bool addSales(DataServices &data, int count, qint64 client)
{
    for (int i = 1; i <= count; ++i) {
        if (!data.RunSQL(QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code, F_totalPrice, F_memo1, F_date) "
                                        "VALUES (?, ?, ?, ?, ?)"),
                         {client, QStringLiteral("XS%1-%2").arg(client).arg(i, 4, 10, QChar(u'0')), i * 1.25,
                          QStringLiteral("m%1").arg(1000 - i),
                          i % 2 ? QVariant(QDate(1900, 8, 14)) : QVariant(QDate(2026, 1, i % 28 + 1))}))
            return false;
    }
    return true;
}

QStringList firstCodes(const SqlListModel &model, int n)
{
    QStringList codes;
    for (int row = 0; row < n && row < model.rowCount(); ++row)
        codes.append(model.value(row, QStringLiteral("F_code")).toString());
    return codes;
}

// The F_IDs of the whole list in its order, read in one go.
QList<qint64> idsInOrder(Database &database, const SqlListModel &model)
{
    QList<qint64> ids;
    QSqlQuery query(database.connection());
    if (!execBound(query, model.orderedStatement(), model.parameters()))
        return ids;
    const int id = query.record().indexOf(QStringLiteral("F_ID"));
    while (query.next())
        ids.append(query.value(id).toLongLong());
    return ids;
}

} // namespace

class TestDataGrid : public QObject
{
    Q_OBJECT
private slots:
    void lazyListWithTotalsOverTheConditions();
    void totalsReadTheStatementTheirChoiceNames();
    void pagesInAnyOrderFollowTheList_data();
    void pagesInAnyOrderFollowTheList();
    void countStoppedWhileRunning();
    void lastRowsOfALargeList();
    void titleClickSorting_data();
    void titleClickSorting();
    void titleClickShowsTheTop();
    void sortTextKeepsOnlyFieldsOfTheList();
    void joinedListSortedBeforeItsFirstRun_data();
    void joinedListSortedBeforeItsFirstRun();
    void numbersAreNeverCut();
    void selectionKeptAcrossRefresh();
    void rowReadAgainInPlace();
    void layoutRoundTrip();
    void gridWithoutSavedLayoutKeepsDesignedColumns();
    void footerFollowsColumns();
    void sortOrderRows();
    void sortDialog();
    void emptyDates();
    void editableRows();
    void cellEditorsCloseCleanly();
    void columnChooser();
};

void TestDataGrid::lazyListWithTotalsOverTheConditions()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addSales(db.data(), 450, 7));
    QVERIFY(addSales(db.data(), 30, 8));

    SqlListModel model(db.database());
    model.setTable(QStringLiteral("t_XSrec"));
    model.setStatement(QStringLiteral("SELECT * FROM t_XSrec WHERE (1=1) AND F_cltID = ?"), {7});
    model.setGridColumns(salesColumns());
    QVERIFY2(model.refresh(), qPrintable(model.lastError()));
    QCOMPARE(model.rowCount(), SqlListModel::PageSize); // the rows read until the count comes
    QVERIFY(model.refreshTotals());
    QCOMPARE(model.rowCount(), 450);
    QCOMPARE(model.pagesHeld(), 1); // only the first page is read
    QCOMPARE(model.totalCount(), 450);
    const double sum
        = db.data()
              .GetFloatValue(QStringLiteral("SELECT sum(F_totalPrice) FROM t_XSrec WHERE F_cltID = ?"), {7})
              .value_or(-1);
    QCOMPARE(model.footerText(1), QStringLiteral("￥126,843.75"));
    QCOMPARE(sum, 126843.75);
    QCOMPARE(model.footerText(0), QStringLiteral("合计"));
    QCOMPARE(model.footerText(2), QString());

    QCOMPARE(model.value(449, QStringLiteral("F_code")).toString(), QStringLiteral("XS7-0450"));
    QCOMPARE(model.pagesHeld(), 2);
    QCOMPARE(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("￥1.25"));
}

// The totals read the other statement given for them when their choice's number is below its
// mark, the list's own otherwise; a new statement drops both. (The other statement here chooses
// other rows, so the count shows which was read; the list gives it the same rows.)
void TestDataGrid::totalsReadTheStatementTheirChoiceNames()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addSales(db.data(), 450, 7));
    QVERIFY(addSales(db.data(), 30, 8));
    SqlListModel model(db.database());
    model.setTable(QStringLiteral("t_XSrec"));
    model.setGridColumns(salesColumns());
    const QString list = QStringLiteral("SELECT * FROM t_XSrec WHERE (1=1) AND F_cltID = ?");
    const auto counted = [&](qint64 probe, bool inBackground, const QString &countSql = {}) -> qint64 {
        model.setStatement(list, {7});
        model.setTotalsStatement(list, {8},
                                 SqlListModel::TotalsChoice {QStringLiteral("SELECT ?"), {probe}, 5, countSql, {}});
        if (!model.refresh())
            return -1;
        if (!inBackground)
            return model.refreshTotals() ? model.totalCount() : -1;
        QSignalSpy done(&model, &SqlListModel::totalsChanged);
        model.requestTotals();
        return done.wait(5000) ? model.totalCount() : -1;
    };
    QCOMPARE(counted(3, false), 30);
    QCOMPARE(counted(9, false), 450);
    QCOMPARE(counted(3, true), 30);
    QCOMPARE(counted(9, true), 450);
    // A count given alone serves a list without sums; with a column summed, the rows are read.
    const QString countAlone = QStringLiteral("SELECT 77");
    QCOMPARE(counted(3, false, countAlone), 30);
    QCOMPARE(counted(9, true, countAlone), 450);
    model.setGridColumns({{QStringLiteral("F_code"), QStringLiteral("单号")}});
    QCOMPARE(counted(3, false, countAlone), 77);
    QCOMPARE(counted(9, true, countAlone), 77);
    model.setGridColumns(salesColumns());
    model.setStatement(list, {7});
    QVERIFY(model.refresh());
    QVERIFY(model.refreshTotals());
    QCOMPARE(model.totalCount(), 450);
}

void TestDataGrid::pagesInAnyOrderFollowTheList_data()
{
    QTest::addColumn<QString>("sort");
    QTest::newRow("row identity") << QString();
    QTest::newRow("text with nulls, ascending") << QStringLiteral("F_memo1 ASC");
    QTest::newRow("text with nulls, descending") << QStringLiteral("F_memo1 DESC");
    QTest::newRow("number then text") << QStringLiteral("F_totalPrice DESC,F_memo1 ASC");
    QTest::newRow("dates with empty ones") << QStringLiteral("F_date ASC,F_totalPrice ASC");
}

void TestDataGrid::pagesInAnyOrderFollowTheList()
{
    QFETCH(QString, sort);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Many equal sort values and empty ones, so the pages' edges fall inside runs of them.
    const int rows = 1000;
    for (int i = 0; i < rows; ++i) {
        QVERIFY(db.data().RunSQL(
            QStringLiteral(
                "INSERT INTO t_XSrec (F_cltID, F_code, F_totalPrice, F_memo1, F_date) VALUES (?, ?, ?, ?, ?)"),
            {1, QStringLiteral("XS%1").arg(i), (i * 7) % 13 * 1.5,
             i % 5 == 0 ? QVariant(QMetaType::fromType<QString>()) : QVariant(QStringLiteral("m%1").arg(i % 17)),
             i % 3 ? QVariant(QDate(1900, 8, 14)) : QVariant(QDate(2026, 1, 1).addDays(i % 40))}));
    }
    SqlListModel model(db.database());
    model.setTable(QStringLiteral("t_XSrec"));
    model.setStatement(QStringLiteral("SELECT * FROM t_XSrec WHERE (1=1) AND F_cltID = ?"), {1});
    model.setSortText(sort);
    QVERIFY2(model.refresh(), qPrintable(model.lastError()));
    const QList<qint64> expected = idsInOrder(db.database(), model);
    QCOMPARE(expected.size(), rows);

    QSignalSpy statements(&model, &SqlListModel::statementRun);
    // From the top down, each page on from the one above.
    while (model.canFetchMore({}))
        model.fetchMore({});
    QCOMPARE(model.rowCount(), rows);
    for (int row = 0; row < rows; ++row)
        QCOMPARE(model.idAt(row), expected.at(row));

    // From the bottom up: the last page from the end of the list, each one above back from the
    // one below.
    QVERIFY(model.refresh());
    QVERIFY(model.refreshTotals());
    for (int row = rows - 1; row >= 0; --row)
        QCOMPARE(model.idAt(row), expected.at(row));

    // Jumps into the middle, on both sides of it.
    QVERIFY(model.refresh());
    QVERIFY(model.refreshTotals());
    for (int row : {650, 310, 999, 401})
        QCOMPARE(model.idAt(row), expected.at(row));

    // A record's row in one look-up; a record outside the list has none.
    QVERIFY(model.refresh());
    QVERIFY(model.refreshTotals());
    statements.clear();
    for (int row : {0, 199, 200, 777, 999})
        QCOMPARE(model.rowOfId(expected.at(row)), row);
    QCOMPARE(model.rowOfId(expected.at(777), SqlListModel::RowLookup::Loaded), -1); // its page was not read
    QCOMPARE(model.rowOfId(-5), -1);
    QVERIFY(statements.size() <= 2 * 4 + 1); // two per record outside the first page, one for the missing
    QCOMPARE(model.pagesHeld(), 1);

    // The identities of a stretch of rows, partly in a page held: the others in one statement,
    // without keeping their pages.
    statements.clear();
    const auto ids = model.idsOfRows(150, 720);
    QVERIFY(ids);
    QCOMPARE(*ids, expected.mid(150, 571));
    QCOMPARE(statements.size(), 1);
    QCOMPARE(model.pagesHeld(), 1);
}

void TestDataGrid::countStoppedWhileRunning()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // A list whose rows never end: its first page is read at once, its count never finishes.
    SqlListModel model(db.database());
    model.setStatement(QStringLiteral("SELECT * FROM (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                                      "SELECT n AS endless FROM r) AS endless_rows WHERE (1=1) "));
    QVERIFY2(model.refresh(), qPrintable(model.lastError()));
    QCOMPARE(model.rowCount(), SqlListModel::PageSize);
    QSignalSpy totals(&model, &SqlListModel::totalsChanged);
    BackgroundReader &reader = db.database().background();
    model.requestTotals();
    QVERIFY(model.totalsPending());
    QTRY_VERIFY(reader.isRunning(&model));
    if (db.database().engine() == Engine::Postgres) {
        // A cancel request reaches only a statement the server has begun.
        QTRY_COMPARE(db.data()
                         .GetIntValue(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' "
                                                     "AND query LIKE '%endless_rows%' AND pid <> pg_backend_pid()"))
                         .value_or(0),
                     1);
    }

    // The next refresh (a keystroke) stops it.
    QVERIFY(model.refresh());
    QVERIFY(!model.totalsPending());
    QTRY_VERIFY(!reader.isRunning(&model));
    QCOMPARE(reader.interrupted(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(totals.size(), 0);
    QVERIFY(!model.totalsKnown());

    // The reader goes on with the next list.
    QVERIFY(addSales(db.data(), 3, 1));
    model.setStatement(QStringLiteral("SELECT * FROM t_XSrec WHERE (1=1) "));
    model.setGridColumns(salesColumns());
    QVERIFY(model.refresh());
    model.requestTotals();
    QTRY_VERIFY(model.totalsKnown());
    QCOMPARE(model.footerText(1), QStringLiteral("￥7.50"));
}

void TestDataGrid::lastRowsOfALargeList()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const int clients = 200000;
    QString error;
    QVERIFY2(generatePlainClients(db.database(), clients, &error), qPrintable(error));
    SqlListModel model(db.database());
    model.setTable(QStringLiteral("t_client"));
    model.setStatement(QStringLiteral("SELECT * FROM t_client WHERE (1=1) "));
    model.setSort({{QStringLiteral("F_name"), false}}); // names repeat: the row identity decides
    DataGrid grid;
    grid.resize(600, 400);
    grid.setModel(&model);
    grid.setColumns({{QStringLiteral("F_code"), QStringLiteral("客户编号")},
                     {QStringLiteral("F_name"), QStringLiteral("客户名称")}});
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(grid.refresh());
    QTRY_COMPARE(model.rowCount(), clients); // once the background count has come
    auto codeAt = [&](qint64 position) {
        QSqlQuery query(db.database().connection());
        return execBound(query, model.orderedStatement() + QStringLiteral(" LIMIT 1 OFFSET ?"), {position})
                && query.next()
            ? query.value(query.record().indexOf(QStringLiteral("F_code"))).toString()
            : QString();
    };

    // Ctrl+End: the last client of the list's order, painted.
    QTableView *view = grid.view();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->currentIndex().row(), clients - 1);
    QCOMPARE(model.value(clients - 1, QStringLiteral("F_code")).toString(), codeAt(clients - 1));
    view->viewport()->grab();
    QCOMPARE(view->rowAt(view->viewport()->height() - 2), clients - 1);

    // The thumb dragged to the bottom, then to the middle, then Page Down there.
    view->scrollToTop();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->viewport()->grab();
    const int bottom = view->rowAt(view->viewport()->height() - 2);
    QCOMPARE(bottom, clients - 1);
    QCOMPARE(model.data(model.index(bottom - 3, 0), Qt::DisplayRole).toString(), codeAt(bottom - 3));
    // While the thumb is dragged nothing is read; the rows under it come when it is let go.
    QScrollBar *thumb = view->verticalScrollBar();
    const int held = model.pagesHeld();
    thumb->setSliderDown(true);
    thumb->setValue(thumb->maximum() / 2);
    view->viewport()->grab();
    QCOMPARE(model.pagesHeld(), held);
    QCOMPARE(model.data(model.index(view->rowAt(0), 0), Qt::DisplayRole).toString(), QString());
    thumb->setSliderDown(false);
    view->viewport()->grab();
    const int top = view->rowAt(0);
    QVERIFY(top > clients / 3 && top < clients * 2 / 3);
    QCOMPARE(model.data(model.index(top, 0), Qt::DisplayRole).toString(), codeAt(top));
    view->setCurrentIndex(model.index(top, 0));
    QTest::keyClick(view, Qt::Key_PageDown);
    QVERIFY(view->currentIndex().row() > top);
    QCOMPARE(model.data(model.index(view->currentIndex().row(), 0), Qt::DisplayRole).toString(),
             codeAt(view->currentIndex().row()));
    QVERIFY(model.pagesHeld() <= SqlListModel::MaxPages);

    // The current client deep in the list stays current when the same list is read again after
    // a client above it went away, one row higher.
    const int deep = clients - 50;
    view->setCurrentIndex(model.index(deep, 0));
    const qint64 id = grid.currentId();
    const QString code = model.value(deep, QStringLiteral("F_code")).toString();
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_client WHERE F_code = ?"), {codeAt(10)}));
    QSignalSpy statements(&model, &SqlListModel::statementRun);
    QVERIFY(grid.refresh());
    QCOMPARE(grid.currentId(), id);
    QCOMPARE(view->currentIndex().row(), deep - 1);
    QCOMPARE(model.value(deep - 1, QStringLiteral("F_code")).toString(), code);
    // The first page, the client's sort values, its place, its page: no paging through the list.
    QCOMPARE(statements.size(), 4);
    QTRY_COMPARE(model.rowCount(), clients - 1);
}

// A click on a column title as the user makes it: on the header, at the section's centre.
static void clickTitleWithMouse(DataGrid &grid, int column)
{
    QHeaderView *header = grid.view()->horizontalHeader();
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

void TestDataGrid::titleClickSorting_data()
{
    QTest::addColumn<bool>("firstDescending");
    QTest::newRow("ascending first") << false;
    QTest::newRow("descending first") << true;
}

void TestDataGrid::titleClickSorting()
{
    QFETCH(bool, firstDescending);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addSales(db.data(), 5, 1));
    SqlListModel model(db.database());
    model.setStatement(QStringLiteral("SELECT * FROM t_XSrec WHERE (1=1) "));
    DataGrid grid;
    grid.setFirstTitleSortDescending(firstDescending);
    grid.setModel(&model);
    grid.setColumns(salesColumns());
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(grid.refresh());
    const QStringList ascending {"XS1-0001", "XS1-0002", "XS1-0003"};
    QCOMPARE(firstCodes(model, 3), ascending);
    QHeaderView *header = grid.view()->horizontalHeader();

    // Three clicks on 金额: the first direction, the other one, the first again.
    bool up = !firstDescending;
    for (int click = 0; click < 3; ++click, up = !up) {
        clickTitleWithMouse(grid, 1);
        QTRY_COMPARE(firstCodes(model, 1), QStringList {up ? "XS1-0001" : "XS1-0005"});
        QCOMPARE(header->sortIndicatorSection(), 1);
        QCOMPARE(header->sortIndicatorOrder(), up ? Qt::AscendingOrder : Qt::DescendingOrder);
    }

    // A memo column only changes its mark; the rows keep the last order.
    clickTitleWithMouse(grid, 2);
    QCOMPARE(firstCodes(model, 1), QStringList {firstDescending ? "XS1-0005" : "XS1-0001"});
    QCOMPARE(header->sortIndicatorSection(), 2);
    // Back on 金额, its own mark turns round.
    clickTitleWithMouse(grid, 1);
    QTRY_COMPARE(firstCodes(model, 1), QStringList {firstDescending ? "XS1-0001" : "XS1-0005"});
}

// A title click shows the new order from its top: a current record on the rows at hand stays
// current; one deep in the list is not looked for (that would count the rows before it).
void TestDataGrid::titleClickShowsTheTop()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addSales(db.data(), 600, 1));
    SqlListModel model(db.database());
    model.setStatement(QStringLiteral("SELECT * FROM t_XSrec WHERE (1=1) "));
    DataGrid grid;
    grid.setModel(&model);
    grid.setColumns(salesColumns());
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(grid.refresh());
    QTableView *view = grid.view();

    // The third row clicked, then 金额 sorted upwards: the row stays current.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model.index(2, 0)).center());
    QCOMPARE(model.value(view->currentIndex().row(), QStringLiteral("F_code")).toString(), QStringLiteral("XS1-0003"));
    clickTitleWithMouse(grid, 1);
    QTRY_COMPARE(firstCodes(model, 1), QStringList {"XS1-0001"});
    QCOMPARE(model.value(view->currentIndex().row(), QStringLiteral("F_code")).toString(), QStringLiteral("XS1-0003"));

    // Ctrl+End to the last row, then a click on 单据编号: the top of the new order, its first row
    // current, and no statement counted the rows before the old current one.
    QTRY_COMPARE(model.rowCount(), 600); // the count has come
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTRY_COMPARE(model.value(view->currentIndex().row(), QStringLiteral("F_code")).toString(),
                 QStringLiteral("XS1-0600"));
    QStringList counted;
    connect(&model, &SqlListModel::statementRun, this, [&counted](const QString &sql) {
        if (sql.startsWith(QStringLiteral("SELECT count(*)")) && sql.contains(QStringLiteral(" WHERE ")))
            counted.append(sql);
    });
    clickTitleWithMouse(grid, 0);
    QTRY_COMPARE(model.value(view->currentIndex().row(), QStringLiteral("F_code")).toString(),
                 QStringLiteral("XS1-0001"));
    QCOMPARE(view->currentIndex().row(), 0);
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    QVERIFY2(counted.isEmpty(), qPrintable(counted.join(u'\n')));
}

void TestDataGrid::joinedListSortedBeforeItsFirstRun_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("a field of the list") << QStringLiteral("F_code DESC") << QStringList {"3", "2", "1"};
    QTest::newRow("a field it lacks") << QStringLiteral("F_phone DESC") << QStringList {"1", "2", "3"};
    QTest::newRow("not a name") << QStringLiteral("F_code; DELETE FROM t_client DESC") << QStringList {"1", "2", "3"};
    QTest::newRow("a field of the list, then one it lacks")
        << QStringLiteral("F_name ASC,F_phone DESC") << QStringList {"2", "1", "3"};
}

// A list of its own fields (a join) is sorted before it first runs, as a window's saved order is:
// whatever the order names, the list reads its rows in the order of its own fields, and a distant
// server's first page, asked for together with the fields, is the page the list shows.
void TestDataGrid::joinedListSortedBeforeItsFirstRun()
{
    QFETCH(QString, sort);
    QFETCH(QStringList, codes);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    for (const auto &[code, name] : QList<std::pair<QString, QString>> {{"1", "甲"}, {"2", "丙"}, {"3", "乙"}})
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_code, F_name) VALUES (?, ?)"), {code, name}));
    SqlListModel model(db.database());
    model.setTable(QStringLiteral("t_LXrec"));
    model.setStatement(QStringLiteral("SELECT c.F_ID AS F_ID, c.F_code AS F_code, c.F_name AS F_name "
                                      "FROM t_client AS c WHERE c.F_ID > ?"),
                       {0});
    model.setSortText(sort);
    QVERIFY2(model.refresh(), qPrintable(model.lastError()));
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(model.value(row, QStringLiteral("F_code")).toString());
    QCOMPARE(shown, codes);
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")), 3);
    // The connection serves on: a write and a read after it.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_phone = ? WHERE F_code = ?"),
                             {QStringLiteral("0571"), QStringLiteral("1")}));
    QCOMPARE(db.data()
                 .GetFieldValue(QStringLiteral("SELECT F_phone FROM t_client WHERE F_code = ?"), {QStringLiteral("1")})
                 .value_or(QString()),
             QStringLiteral("0571"));
}

void TestDataGrid::numbersAreNeverCut()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code, F_totalPrice) VALUES "
                                            "(1, 'XS1', 100000000), (1, 'XS2', 12543044.65)")));
    SqlListModel model(db.database());
    model.setStatement(QStringLiteral("SELECT * FROM t_XSrec WHERE (1=1) "));
    DataGrid grid;
    grid.setModel(&model);
    grid.setColumns(salesColumns()); // 金额 80 pixels wide, as designed
    grid.resize(700, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(grid.refresh(DataGrid::Totals::Now));
    GridFooter *footer = grid.footer();
    const QString total = QStringLiteral("￥112,543,044.65");
    QTRY_COMPARE(footer->cellText(1), total);

    // Without a stored width the column widens to its total and to its widest cell.
    QHeaderView *header = grid.view()->horizontalHeader();
    QTRY_VERIFY(header->sectionSize(1) >= footer->neededWidth(1));
    QCOMPARE(footer->shownText(1), total);
    QVERIFY(header->sectionSize(1) > 80);
    const QModelIndex largest = model.index(0, 1);
    QCOMPARE(largest.data().toString(), QStringLiteral("￥100,000,000.00"));
    QVERIFY(header->sectionSize(1) >= grid.view()->fontMetrics().horizontalAdvance(largest.data().toString()));

    // A stored width too narrow for the money a business has (up to 999,999,999.99) is widened to
    // it; a column narrowed by hand shows "####" and gives the whole value as tooltip.
    QList<GridColumn> stored = salesColumns();
    stored[1].storedWidth = true;
    stored[1].width = 60;
    grid.setColumns(stored);
    QVERIFY(header->sectionSize(1) > 60);
    QCOMPARE(footer->shownText(1), total);
    QCOMPARE(largest.data().toString(), QStringLiteral("￥100,000,000.00"));
    header->resizeSection(1, 60);
    QCOMPARE(footer->shownText(1), QStringLiteral("####"));
    const QPoint inFooter = footer->cellRect(1).center();
    QHelpEvent footerHelp(QEvent::ToolTip, inFooter, footer->mapToGlobal(inFooter));
    QApplication::sendEvent(footer, &footerHelp);
    QTRY_COMPARE(QToolTip::text(), total);
    QToolTip::hideText();
    const QPoint inCell = grid.view()->visualRect(largest).center();
    QHelpEvent cellHelp(QEvent::ToolTip, inCell, grid.view()->viewport()->mapToGlobal(inCell));
    QApplication::sendEvent(grid.view()->viewport(), &cellHelp);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("￥100,000,000.00"));
    QToolTip::hideText();
}

void TestDataGrid::sortTextKeepsOnlyFieldsOfTheList()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    for (const auto &[code, name] :
         QList<std::pair<QString, QString>> {{"2", "乙"}, {"1", "乙"}, {"1", "甲"}, {"3", "甲"}})
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_code, F_name) VALUES (?, ?)"), {code, name}));
    SqlListModel model(db.database());
    model.setStatement(QStringLiteral("SELECT * FROM t_client WHERE (1=1) "));
    DataGrid grid;
    grid.setModel(&model);
    grid.setColumns({{QStringLiteral("F_code"), QStringLiteral("客户编号")},
                     {QStringLiteral("F_name"), QStringLiteral("客户名称")}});
    QVERIFY(grid.refresh());

    grid.setSortText(QStringLiteral("f_name DESC,f_code ASC"));
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(model.value(row, 1).toString() + model.value(row, 0).toString());
    // Names descending by the engine's collation, codes ascending within a name.
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown.at(0).left(1), shown.at(1).left(1));
    QVERIFY(shown.at(0) < shown.at(1));
    QVERIFY(shown.at(2) < shown.at(3));
    QCOMPARE(model.sort().size(), 2);
    // PostgreSQL reports its field names in lower case; text sorts in the Chinese collation.
    const SqlDialect &dialect = db.database().dialect();
    const QString expected
        = QStringLiteral("order by %1 desc, %2 asc, f_id asc")
              .arg(dialect.orderByText(QStringLiteral("f_name")), dialect.orderByText(QStringLiteral("f_code")));
    QVERIFY2(model.orderedStatement().toLower().endsWith(expected.toLower()), qPrintable(model.orderedStatement()));

    // Anything that is not a field of the list never reaches the statement.
    grid.setSortText(QStringLiteral("F_name; DELETE FROM t_client ASC,nosuch DESC,F_code DESC"));
    QCOMPARE(model.sort().size(), 1);
    QCOMPARE(model.value(0, 0).toString(), QStringLiteral("3"));
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")), 4);
    grid.setSortText(QString());
    QVERIFY(model.sort().isEmpty());
    QVERIFY(!grid.view()->horizontalHeader()->isSortIndicatorShown());
}

void TestDataGrid::selectionKeptAcrossRefresh()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addSales(db.data(), 300, 1));
    SqlListModel model(db.database());
    model.setStatement(QStringLiteral("SELECT * FROM t_XSrec WHERE (1=1) "));
    DataGrid grid;
    grid.setModel(&model);
    grid.setColumns(salesColumns());
    QVERIFY(grid.refresh());
    while (model.canFetchMore({}))
        model.fetchMore({});
    const qint64 a = model.idAt(5);
    const qint64 b = model.idAt(250);
    grid.selectIds({a, b}, b);
    QCOMPARE(grid.selectedIds().size(), 2);

    // A row added before them moves them down; they stay selected, the current row too.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_XSrec (F_ID, F_code) VALUES (?, ?)"),
                             {-1, QStringLiteral("XS0")}));
    QVERIFY(grid.refresh());
    QCOMPARE(model.idAt(0), -1);
    QList<qint64> selected = grid.selectedIds();
    std::sort(selected.begin(), selected.end());
    QCOMPARE(selected, (QList<qint64> {a, b}));
    QCOMPARE(grid.currentId(), b);
}

void TestDataGrid::layoutRoundTrip()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    SqlListModel model(db.database());
    model.setTable(QStringLiteral("t_client"));
    model.setStatement(QStringLiteral("SELECT * FROM t_client WHERE (1=1) "));
    DataGrid grid;
    grid.setModel(&model);
    QVERIFY(grid.loadLayout(db.data(), QStringLiteral("ClientMain"))); // names match without regard to case
    QList<GridColumn> loaded = grid.columns();
    QVERIFY(loaded.size() > 10);
    QCOMPARE(loaded.at(0).fieldName, QStringLiteral("F_code"));
    const int nameIndex = 1;
    QCOMPARE(loaded.at(nameIndex).fieldName, QStringLiteral("F_name"));

    // The user drags 城市 to the front, widens it, hides 地址 and renames a title with a quote.
    QHeaderView *header = grid.view()->horizontalHeader();
    const int city = model.columnOf(QStringLiteral("F_city"));
    header->moveSection(header->visualIndex(city), 0);
    header->resizeSection(city, 133);
    GridColumn address = model.gridColumns().at(model.columnOf(QStringLiteral("F_address")));
    address.visible = false;
    model.updateGridColumn(model.columnOf(QStringLiteral("F_address")), address);
    QVERIFY(header->isSectionHidden(model.columnOf(QStringLiteral("F_address"))));
    GridColumn name = model.gridColumns().at(model.columnOf(QStringLiteral("F_name")));
    name.caption = QStringLiteral("客户's 名称");
    model.updateGridColumn(model.columnOf(QStringLiteral("F_name")), name);
    QVERIFY(grid.saveLayout(db.data(), QStringLiteral("CLIENTMAIN")));
    QVERIFY(db.prompter().messages.isEmpty());

    SqlListModel again(db.database());
    again.setStatement(model.statement());
    DataGrid reloaded;
    reloaded.setModel(&again);
    QVERIFY(reloaded.loadLayout(db.data(), QStringLiteral("clientmain")));
    const QList<GridColumn> columns = reloaded.columns();
    QCOMPARE(columns.at(0).fieldName, QStringLiteral("F_city"));
    QCOMPARE(columns.at(0).width, 133);
    QCOMPARE(columns.at(1).fieldName, QStringLiteral("F_code"));
    QCOMPARE(columns.at(2).caption, QStringLiteral("客户's 名称"));
    const auto hidden = std::find_if(columns.cbegin(), columns.cend(),
                                     [](const GridColumn &c) { return c.fieldName == QStringLiteral("F_address"); });
    QVERIFY(hidden != columns.cend() && !hidden->visible);
    QCOMPARE(columns.size(), loaded.size()); // rows were updated, none inserted
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM cfg_Grid WHERE F_name = 'clientmain'")),
             loaded.size());
}

void TestDataGrid::gridWithoutSavedLayoutKeepsDesignedColumns()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    SqlListModel model(db.database());
    model.setStatement(QStringLiteral("SELECT * FROM t_XSrec WHERE (1=1) "));
    DataGrid grid;
    grid.setModel(&model);
    grid.setDesignedColumns(salesColumns());
    QVERIFY(grid.loadLayout(db.data(), QStringLiteral("nosuchgrid")));
    QCOMPARE(grid.columns().size(), 4);
    QCOMPARE(grid.columns().at(0).caption, QStringLiteral("销售单号"));
    // Saving a layout that has no rows stores nothing.
    QVERIFY(grid.saveLayout(db.data(), QStringLiteral("nosuchgrid")));
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM cfg_Grid WHERE F_name = 'nosuchgrid'")), 0);

    // A layout that cannot be read says so with the read failure's words, and the grid keeps
    // its columns.
    QVERIFY(db.data().RunSQL(QStringLiteral("DROP TABLE cfg_Grid")));
    QVERIFY(!grid.loadLayout(db.data(), QStringLiteral("nosuchgrid")));
    QCOMPARE(db.prompter().messageTexts(), QStringList {"操作失败，请检查数据连接... "});
    QCOMPARE(grid.columns().size(), 4);
}

void TestDataGrid::footerFollowsColumns()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addSales(db.data(), 3, 1));
    SqlListModel model(db.database());
    model.setStatement(QStringLiteral("SELECT * FROM t_XSrec WHERE (1=1) "));
    DataGrid grid;
    grid.resize(500, 300);
    grid.setModel(&model);
    grid.setColumns(salesColumns());
    QVERIFY(grid.refresh());
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QHeaderView *header = grid.view()->horizontalHeader();
    auto footerX = [&](int column) {
        return grid.footer()->cellRect(column).x();
    };
    auto headerX = [&](int column) {
        return grid.footer()
            ->mapFromGlobal(header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(column), 0)))
            .x();
    };
    QCOMPARE(footerX(1), headerX(1));
    header->resizeSection(0, 200);
    header->moveSection(header->visualIndex(1), 0);
    QCOMPARE(footerX(1), headerX(1));
    QCOMPARE(footerX(0), headerX(0));
    grid.view()->horizontalScrollBar()->setValue(60);
    QCOMPARE(footerX(0), headerX(0));
    QTRY_COMPARE(grid.footer()->cellText(1), QStringLiteral("￥7.50"));
    header->setSectionHidden(2, true);
    QVERIFY(grid.footer()->cellRect(2).isEmpty());
}

void TestDataGrid::sortOrderRows()
{
    SortOrderList list;
    list.addColumn(QStringLiteral("F_name"), QStringLiteral("客户名称"));
    list.addColumn(QStringLiteral("F_code"), QStringLiteral("客户编号"));
    list.addColumn(QStringLiteral("F_LXRname"), QStringLiteral("客户名称")); // same title, own field
    list.cycle(0);
    list.cycle(1);
    list.cycle(2);
    list.cycle(2);
    QCOMPARE(list.sortText(), QStringLiteral("f_name ASC,f_code ASC,f_lxrname DESC"));
    QCOMPARE(list.moveUp(1), 0); // 客户编号 above 客户名称: sorts by code first
    QCOMPARE(list.sortText(), QStringLiteral("f_code ASC,f_name ASC,f_lxrname DESC"));
    QCOMPARE(list.moveUp(0), 0);
    QCOMPARE(list.moveDown(2), 2);
    list.cycle(0);
    list.cycle(0); // back to no direction
    QCOMPARE(list.sortText(), QStringLiteral("f_name ASC,f_lxrname DESC"));
}

void TestDataGrid::sortDialog()
{
    SortOrderDialog dialog({{QStringLiteral("F_name"), QStringLiteral("名称")},
                            {QStringLiteral("F_code"), QStringLiteral("编号")},
                            {QStringLiteral("F_code2"), QStringLiteral("名称")}});
    QCOMPARE(dialog.objectName(), QStringLiteral("TfrmRowArrangeGl"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("排序对话框"));
    QCOMPARE(dialog.sortText(), QString());
    dialog.cycle(1);
    dialog.cycle(2);
    dialog.cycle(2);
    dialog.list()->setCurrentItem(dialog.list()->topLevelItem(1));
    dialog.moveCurrent(-1);
    QCOMPARE(dialog.list()->topLevelItem(0)->text(0), QStringLiteral("编号"));
    QCOMPARE(dialog.sortText(), QStringLiteral("f_code ASC,f_code2 DESC"));

    // A row dragged to the top (the list takes the item out and puts it back, as a drop does).
    QTreeWidget *list = dialog.list();
    list->insertTopLevelItem(0, list->takeTopLevelItem(2));
    QCoreApplication::processEvents();
    QCOMPARE(dialog.sortText(), QStringLiteral("f_code2 DESC,f_code ASC"));
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("降序"));
    // And a direction picked in the list counts too.
    list->topLevelItem(1)->setText(1, QStringLiteral("降序"));
    QCOMPARE(dialog.sortText(), QStringLiteral("f_code2 DESC,f_code DESC"));
}

void TestDataGrid::emptyDates()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addSales(db.data(), 2, 1));
    SqlListModel model(db.database());
    model.setTable(QStringLiteral("t_XSrec"));
    model.setStatement(QStringLiteral("SELECT * FROM t_XSrec WHERE (1=1) "));
    model.setGridColumns(salesColumns());
    QVERIFY(model.refresh());
    QCOMPARE(model.data(model.index(0, 3), Qt::DisplayRole).toString(), QString()); // 1900-08-14
    QCOMPARE(model.data(model.index(1, 3), Qt::DisplayRole).toString(), QStringLiteral("2026-01-03"));

    GridColumn date {QStringLiteral("F_date"), QStringLiteral("日期")};
    date.kind = ColumnKind::Date;
    QCOMPARE(GridFormat::displayText(date, QStringLiteral("1901-08-13")), QString());
    QCOMPARE(GridFormat::displayText(date, QStringLiteral("1901-08-14")), QStringLiteral("1901-08-14"));
    QCOMPARE(GridFormat::displayText(date, QDateTime(QDate(2026, 5, 1), QTime(8, 0))), QStringLiteral("2026-05-01"));
    GridColumn flag {QStringLiteral("F_useFlag"), QStringLiteral("停用")};
    flag.kind = ColumnKind::YesNo;
    QCOMPARE(GridFormat::displayText(flag, true), QStringLiteral("✓"));
}

void TestDataGrid::editableRows()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    RowBuffer buffer;
    QString error;
    QVERIFY2(buffer.load(db.database(), QStringLiteral("t_XSdetail"),
                         QStringLiteral("SELECT * FROM t_XSdetail WHERE F_code = ?"), {QStringLiteral("XS1")}, &error),
             qPrintable(error));
    RowBufferModel model(buffer);
    GridColumn name {QStringLiteral("F_GDname"), QStringLiteral("货品名称")};
    GridColumn unit {QStringLiteral("F_unit"), QStringLiteral("单位")};
    GridColumn amount {QStringLiteral("F_amount"), QStringLiteral("数量")};
    amount.readOnly = false;
    amount.kind = ColumnKind::Number;
    GridColumn price {QStringLiteral("F_price"), QStringLiteral("单价")};
    price.readOnly = false;
    price.kind = ColumnKind::Number;
    DataGrid grid;
    grid.setModel(&model);
    grid.setColumns({name, unit, amount, price});
    grid.setEditable(true);
    EllipsisDelegate *picker = grid.setButtonColumn(0);
    QVERIFY(picker);
    QVERIFY(model.insertRows(0, 2));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // Enter skips the read-only unit column and wraps to the next row.
    grid.view()->setCurrentIndex(model.index(0, 0));
    QSignalSpy entered(&grid, &DataGrid::enterPressed);
    QTest::keyClick(grid.view(), Qt::Key_Return);
    QCOMPARE(grid.view()->currentIndex(), model.index(0, 2));
    QTest::keyClick(grid.view(), Qt::Key_Return);
    QCOMPARE(grid.view()->currentIndex(), model.index(0, 3));
    QTest::keyClick(grid.view(), Qt::Key_Return);
    QCOMPARE(grid.view()->currentIndex(), model.index(1, 2));
    QCOMPARE(entered.size(), 3);
    QVERIFY(model.setData(model.index(1, 2), QStringLiteral("3")));
    QVERIFY(!model.setData(model.index(1, 1), QStringLiteral("箱"))); // read-only
    QCOMPARE(buffer.value(1, QStringLiteral("F_amount")).toDouble(), 3.0);
}

// Cells typed in and left by Enter, Tab or a click on another row, and a window closed with a cell
// still open: every commit reaches the view while the editor is its own (no "does not belong to
// this view"), and a window whose buffer goes before its grid does not write into it.
void TestDataGrid::cellEditorsCloseCleanly()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
    TestDatabase db;
    VARNEL_REQUIRE(db);
    struct Window : QWidget
    {
        RowBuffer buffer; // a member, so it goes before the grid, a child
    };
    auto window = std::make_unique<Window>();
    QString error;
    QVERIFY2(window->buffer.load(db.database(), QStringLiteral("t_XSdetail"),
                                 QStringLiteral("SELECT * FROM t_XSdetail WHERE F_code = ?"), {QStringLiteral("XS1")},
                                 &error),
             qPrintable(error));
    auto *model = new RowBufferModel(window->buffer, window.get());
    GridColumn name {QStringLiteral("F_GDname"), QStringLiteral("货品名称")};
    name.readOnly = false;
    GridColumn unit {QStringLiteral("F_unit"), QStringLiteral("单位")};
    unit.readOnly = false;
    auto *grid = new DataGrid(window.get());
    grid->setModel(model);
    grid->setColumns({name, unit});
    grid->setEditable(true);
    QVERIFY(model->insertRows(0, 3));
    window->resize(400, 300);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTableView *view = grid->view();

    const auto openCell = [view](int row, int column) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, column)).center());
        QTest::keyClick(view, Qt::Key_F2);
        return qobject_cast<QLineEdit *>(QApplication::focusWidget());
    };
    // Enter keeps the cell and moves on at once, so the next keys land in the next cell.
    QLineEdit *cell = openCell(0, 0);
    QVERIFY(cell);
    typeText(cell, QStringLiteral("齿轮"));
    QTest::keyClick(cell, Qt::Key_Return);
    QCOMPARE(view->currentIndex(), model->index(0, 1));
    QTest::keyClick(view, Qt::Key_F2);
    typeIntoFocus(QStringLiteral("个"));
    pressOnFocus(Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(view->currentIndex(), model->index(1, 0));
    // Tab, and a click on another row.
    cell = openCell(1, 0);
    typeText(cell, QStringLiteral("螺母"));
    QTest::keyClick(cell, Qt::Key_Tab);
    cell = openCell(1, 1);
    typeText(cell, QStringLiteral("盒"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(2, 0)).center());
    QTest::qWait(50); // what the view queues runs
    QCOMPARE(window->buffer.value(0, QStringLiteral("F_GDname")).toString(), QStringLiteral("齿轮"));
    QCOMPARE(window->buffer.value(0, QStringLiteral("F_unit")).toString(), QStringLiteral("个"));
    QCOMPARE(window->buffer.value(1, QStringLiteral("F_GDname")).toString(), QStringLiteral("螺母"));
    QCOMPARE(window->buffer.value(1, QStringLiteral("F_unit")).toString(), QStringLiteral("盒"));

    // Closing with a cell open: the editor's last commit finds the buffer gone and is dropped.
    cell = openCell(2, 1);
    QVERIFY(cell);
    typeText(cell, QStringLiteral("箱"));
    window.reset();
    QTest::qWait(50);
}

void TestDataGrid::columnChooser()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    SqlListModel model(db.database());
    model.setStatement(QStringLiteral("SELECT * FROM t_XSrec WHERE (1=1) "));
    DataGrid grid;
    grid.setModel(&model);
    grid.setColumns(salesColumns());
    QHeaderView *header = grid.view()->horizontalHeader();
    header->moveSection(3, 0); // the dialog lists the columns as the grid shows them
    GridColumn second = model.gridColumns().at(1);
    second.visible = false;
    model.updateGridColumn(1, second);

    ColumnChooserDialog dialog(grid.columns());
    QCOMPARE(dialog.objectName(), QStringLiteral("TFrmDispFieldXZ"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("字段列表"));
    QCOMPARE(dialog.list()->item(0)->text(), QStringLiteral("日期"));
    QCOMPARE(dialog.visibility(), (QList<bool> {true, true, false, true}));
    for (int i = 0; i < dialog.list()->count(); ++i)
        dialog.list()->item(i)->setCheckState(Qt::Unchecked);
    grid.applyVisibility(dialog.visibility());
    for (int c = 0; c < 4; ++c)
        QVERIFY(header->isSectionHidden(c));
    grid.applyVisibility({false, true, true, false});
    QVERIFY(!header->isSectionHidden(0)); // 销售单号, second on screen
    QVERIFY(header->sectionSize(0) >= 16);
    QVERIFY(header->isSectionHidden(3));
}

void TestDataGrid::rowReadAgainInPlace()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addSales(db.data(), 300, 7));
    SqlListModel model(db.database());
    model.setTable(QStringLiteral("t_XSrec"));
    model.setStatement(QStringLiteral("SELECT * FROM t_XSrec WHERE (1=1) AND F_cltID = ?"), {7});
    model.setGridColumns(salesColumns());
    model.setSortText(QStringLiteral("F_code ASC"));
    QVERIFY(model.refresh());
    QVERIFY(model.refreshTotals());
    const int row = 250; // on a page read by itself
    const qint64 id = model.idAt(row);
    QVERIFY(model.holdsRow(row));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // A field outside the sort: the row is read again where it stands, long texts included.
    const QString memo = QString(3000, u'长');
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_XSrec SET F_memo1 = ? WHERE F_ID = ?"), {memo, id}));
    QVERIFY(model.refreshRow(row));
    QCOMPARE(model.value(row, QStringLiteral("F_memo1")).toString(), memo);
    QCOMPARE(model.idAt(row), id);
    QCOMPARE(model.value(row - 1, QStringLiteral("F_code")).toString(), QStringLiteral("XS7-0250"));
    QCOMPARE(model.value(row + 1, QStringLiteral("F_code")).toString(), QStringLiteral("XS7-0252"));
    QCOMPARE(changed.size(), 1);
    // A sort value changed, or the row left the list: its place must be found anew.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_XSrec SET F_code = 'A' WHERE F_ID = ?"), {id}));
    QVERIFY(!model.refreshRow(row));
    QVERIFY(
        db.data().RunSQL(QStringLiteral("UPDATE t_XSrec SET F_code = 'XS7-0251', F_cltID = 8 WHERE F_ID = ?"), {id}));
    QVERIFY(!model.refreshRow(row));
    QCOMPARE(model.value(row, QStringLiteral("F_memo1")).toString(), memo);
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
