/*
 * Opens each list window, and the sales document window, over three seeded rows. It clicks one
 * column title twice and checks that the rows are ordered one way and then the other. addRows
 * seeds rows whose clicked column holds 1, 3 and 2 as numbers, postcodes or days, and open builds
 * and prepares the window. column reads the clicked column back as integers, and clickTitle clicks
 * the title's centre. The first click's direction isn't fixed: it is read from the sort indicator,
 * and only the reversal on the second click is required.
 */
#include "records/CallerListWindow.h"
#include "records/ClientPicker.h"
#include "reference/EmployeeListWindow.h"
#include "reference/GoodsCatalogueWindow.h"
#include "reference/GoodsPicker.h"
#include "sales/SalesDocumentWindow.h"
#include "support/TestDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/GridModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <memory>

// A click on a column title orders the rows by it, a second click the other way round, in every
// list window and in the lines of a sales document (rows held in memory).
class TestTitleSort : public QObject
{
    Q_OBJECT
private slots:
    void twoClicksOrderBothWays_data();
    void twoClicksOrderBothWays();
};

namespace {

// One enumerator per window under test; the data rows pass it as an int.
enum class Window { SalesDocument, GoodsCatalogue, GoodsPicker, EmployeeList, CallerList, ClientPicker };

// Three rows whose values in the clicked column are 1, 3 and 2, or those days of December.
bool addRows(TestDatabase &db, Window window)
{
    DataServices &data = db.data();
    switch (window) {
    // The client and document header let the window, browsing the document day, find XS1; its
    // lines carry prices 1, 3 and 2 under codes A, C and B.
    case Window::SalesDocument:
        return data.RunSQL(
                   QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name) VALUES (1, 'HX', '华信科技')"))
            && data.RunSQL(
                QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code, F_FHemp, F_FHdate, F_SHdate, "
                               "F_operName, F_date, F_totalPrice) VALUES (1, 'XS1', '李四', ?, ?, '甲', ?, 6)"),
                {QDate(2026, 12, 11), QDate(1900, 8, 14), QDate(2026, 12, 11)})
            && data.RunSQL(QStringLiteral("INSERT INTO t_XSdetail (F_code, F_GDcode, F_GDname, F_price, F_amount, "
                                          "F_rate, F_totalPrice) VALUES ('XS1', 'A', '甲', 1, 1, 1, 1), "
                                          "('XS1', 'C', '丙', 3, 1, 1, 3), ('XS1', 'B', '乙', 2, 1, 1, 2)"));
    // The goods catalogue and the goods picker both list t_goods, so they share the same rows.
    case Window::GoodsCatalogue:
    case Window::GoodsPicker:
        return data.RunSQL(QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_price) VALUES "
                                          "('G1', '甲', 1), ('G2', '丙', 3), ('G3', '乙', 2)"));
    case Window::EmployeeList:
        return data.RunSQL(QStringLiteral("INSERT INTO t_employee (F_code, F_name, F_birthday) VALUES "
                                          "('E1', '甲', ?), ('E2', '丙', ?), ('E3', '乙', ?)"),
                           {QDate(2026, 12, 1), QDate(2026, 12, 3), QDate(2026, 12, 2)});
    case Window::CallerList:
        return data.RunSQL(QStringLiteral("INSERT INTO LdCltRec (F_CLTname, F_LDdate) VALUES "
                                          "('甲', ?), ('丙', ?), ('乙', ?)"),
                           {QDate(2026, 12, 1), QDate(2026, 12, 3), QDate(2026, 12, 2)});
    case Window::ClientPicker:
        // Postcodes are stored as strings; column() reads them back through toInt.
        return data.RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_postcode) VALUES "
                                          "(1, 'C1', '甲', '1'), (2, 'C2', '丙', '3'), (3, 'C3', '乙', '2')"));
    }
    // Reached only for a value outside the enumerators, which then fails the QVERIFY on the
    // caller's side.
    return false;
}

std::unique_ptr<QWidget> open(TestDatabase &db, Window window)
{
    switch (window) {
    case Window::SalesDocument: {
        auto document = std::make_unique<SalesDocumentWindow>(db.context());
        // The window browses the documents of that day and is positioned on XS1, whose lines fill
        // its grid.
        document->setBrowseDate(QDate(2026, 12, 11));
        document->setDocumentToLocate(QStringLiteral("XS1"));
        return document;
    }
    case Window::GoodsCatalogue:
        return std::make_unique<GoodsCatalogueWindow>(db.context());
    case Window::GoodsPicker: {
        auto picker = std::make_unique<GoodsPicker>(db.context());
        // The picker is put into code-picking mode before it is shown.
        picker->startPickingCode();
        return picker;
    }
    case Window::EmployeeList:
        return std::make_unique<EmployeeListWindow>(db.context());
    case Window::CallerList:
        return std::make_unique<CallerListWindow>(db.context());
    case Window::ClientPicker:
        return std::make_unique<ClientPicker>(db.context(), PickTarget::SalesQuery);
    }
    // An empty pointer for a value outside the enumerators.
    return {};
}

// The clicked column's values, as days or numbers, top to bottom.
QList<int> column(const DataGrid &grid, int column)
{
    QList<int> values;
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
        const QVariant value = grid.model()->value(row, column);
        // A valid date is reduced to its day of the month, so days 1, 3 and 2 compare like the
        // numeric columns; any other value goes through toInt.
        values.append(value.toDate().isValid() ? value.toDate().day() : value.toInt());
    }
    return values;
}

void clickTitle(DataGrid &grid, int column)
{
    QHeaderView *header = grid.view()->horizontalHeader();
    // Scrolling the column into view first keeps the computed centre inside the header's viewport.
    grid.view()->scrollTo(grid.model()->index(0, column));
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

} // namespace

void TestTitleSort::twoClicksOrderBothWays_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("field");
    QTest::newRow("sales document lines") << int(Window::SalesDocument) << "F_price";
    QTest::newRow("goods catalogue") << int(Window::GoodsCatalogue) << "F_price";
    QTest::newRow("goods picker") << int(Window::GoodsPicker) << "F_price";
    QTest::newRow("employee list") << int(Window::EmployeeList) << "F_birthday";
    QTest::newRow("caller list") << int(Window::CallerList) << "F_LDdate";
    QTest::newRow("client picker") << int(Window::ClientPicker) << "F_postcode";
}

void TestTitleSort::twoClicksOrderBothWays()
{
    QFETCH(int, kind);
    const auto window = Window(kind);
    QFETCH(QString, field);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addRows(db, window));
    // The window is owned by a unique_ptr, so it is destroyed when the test function returns.
    const std::unique_ptr<QWidget> shown = open(db, window);
    shown->resize(1000, 600);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    auto *grid = shown->findChild<DataGrid *>();
    QVERIFY(grid);
    // QTRY polls, because some windows fill their grid only after being shown.
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    const int clicked = grid->model()->columnOf(field);
    QVERIFY(clicked >= 0);
    QHeaderView *header = grid->view()->horizontalHeader();

    const QList<int> up {1, 2, 3};
    const QList<int> down {3, 2, 1};
    clickTitle(*grid, clicked);
    // Whichever way the first click sorts, the values read back must agree with the indicator.
    const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
    QTRY_COMPARE(column(*grid, clicked), ascending ? up : down);
    clickTitle(*grid, clicked);
    // The second click must flip both the indicator and the order of the rows.
    QCOMPARE(header->sortIndicatorOrder(), ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QTRY_COMPARE(column(*grid, clicked), ascending ? down : up);
}

QTEST_MAIN(TestTitleSort)
#include "tst_titlesort.moc"
