/*
 * Tests the goods picker dialog and the line values it builds for each pick mode, against a fresh
 * test database seeded with four goods. Each database test calls startAdding with a mode and a
 * target callback before listing or picking. It then drives the selection through the grid's view
 * and calls pick() or runQuery(). The picker leaves out of its list the codes it has handed to a
 * target, even after a new search. A new picker, or a pickCode call, shows the whole catalogue
 * again.
 */
#include "reference/GoodsPick.h"
#include "reference/GoodsPicker.h"
#include "support/TestDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/RowBuffer.h"
#include "widgets/RowBufferModel.h"
#include "widgets/SqlListModel.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// Inserts one goods row with a fixed spec and unit, and returns false when the insert fails so
// that callers can chain inserts with &&.
bool addGoods(TestDatabase &db, const QString &code, const QString &name, const QString &type, double price,
              const QString &memo = {})
{
    return db.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_price, "
                                           "F_memo1) VALUES (?, ?, ?, '10mm', '个', ?, ?)"),
                            {code, name, type, price, memo});
}

bool addFixture(TestDatabase &db)
{
    // The memos let the search tests show that remarks are not searched: 000001 carries "Steel"
    // and 000003 carries "螺", and both words match other goods' names.
    return addGoods(db, "000001", "螺丝", "五金/紧固件", 1.23456, "Steel") && addGoods(db, "000002", "螺母", "五金", 2)
        && addGoods(db, "000003", "电线", "电子", 3.5, "螺") && addGoods(db, "000004", "Steel 板", "金属", 4);
}

QStringList listed(GoodsPicker &picker)
{
    QStringList codes;
    // Returns the codes in the model's row order, which is the order the picker lists them in.
    for (int row = 0; row < picker.model()->rowCount(); ++row)
        codes.append(picker.model()->value(row, QStringLiteral("F_code")).toString());
    return codes;
}

void selectRow(GoodsPicker &picker, int row)
{
    // Sets only the current index, on column 0; severalSelectedArePickedTogether adds further rows
    // through the selection model.
    picker.grid()->view()->setCurrentIndex(picker.model()->index(row, 0));
}

} // namespace

class TestGoodsPicker : public QObject
{
    Q_OBJECT
private slots:
    void lineValues_data();
    void lineValues();
    void pickedItemsLeaveTheList();
    void filterAndSearch_data();
    void filterAndSearch();
    void severalSelectedArePickedTogether();
    void pickOneCode();
};

void TestGoodsPicker::lineValues_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("sale");
    // Expected price per mode: mode 1 keeps 1.23456, while modes 2 and 3 round to four places,
    // giving 1.2346; mode 3 adds no quantity, rate or total.
    QTest::newRow("client sales: price as stored") << 1 << 1.23456 << true;
    QTest::newRow("sales document: four places") << 2 << 1.2346 << true;
    QTest::newRow("client product: four places, no quantity") << 3 << 1.2346 << false;
}

void TestGoodsPicker::lineValues()
{
    QFETCH(int, mode);
    QFETCH(double, price);
    QFETCH(bool, sale);
    const QVariantMap goods {{"f_id", 9},      {"f_code", "000001"}, {"f_name", "螺丝"},  {"f_type", "五金"},
                             {"f_spec", "M8"}, {"f_unit", "个"},     {"f_price", 1.23456}};
    // The mode is cast from the integer column; the goods map uses lower-case keys, while the
    // resulting line uses F_GD and F_ prefixed keys.
    const QVariantMap line = GoodsPick::lineValues(GoodsPickMode(mode), goods);
    QCOMPARE(line.value("F_GDcode").toString(), QStringLiteral("000001"));
    QCOMPARE(line.value("F_GDname").toString(), QStringLiteral("螺丝"));
    QCOMPARE(line.value("F_spec").toString(), QStringLiteral("M8"));
    QCOMPARE(line.value("F_price").toDouble(), price);
    QCOMPARE(line.contains("F_amount"), sale);
    if (sale) {
        QCOMPARE(line.value("F_amount").toDouble(), 1.0);
        QCOMPARE(line.value("F_rate").toDouble(), 1.0);
        // Quantity and rate both default to 1, so the total equals the price: 1 × 1 × 1.2346 =
        // 1.2346 in mode 2.
        QCOMPARE(line.value("F_totalPrice").toDouble(), price);
    }
}

void TestGoodsPicker::pickedItemsLeaveTheList()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    RowBuffer lines;
    QString error;
    QVERIFY2(lines.load(db.database(), QStringLiteral("t_XSdetail"),
                        QStringLiteral("SELECT * FROM t_XSdetail WHERE F_code = ?"), {QStringLiteral("XS1")}, &error),
             qPrintable(error));
    // The lines start empty, as the count of 1 after the first pick shows, and picks reach them
    // through appendTo on this model.
    RowBufferModel model(lines);

    GoodsPicker picker(db.context());
    picker.startAdding(GoodsPickMode::SalesDocument, GoodsPicker::appendTo(model));
    QCOMPARE(listed(picker).size(), 4);
    selectRow(picker, 1);
    QVERIFY(picker.pick());
    QCOMPARE(lines.rowCount(), 1);
    QCOMPARE(lines.value(0, QStringLiteral("F_GDname")).toString(), QStringLiteral("螺母"));
    // Row 1 is 000002 at price 2, so one piece totals 2.0.
    QCOMPARE(lines.value(0, QStringLiteral("F_totalPrice")).toDouble(), 2.0);
    QCOMPARE(listed(picker), (QStringList {"000001", "000003", "000004"}));
    // Also after a new search.
    picker.searchBox()->setText(QStringLiteral("螺"));
    QVERIFY(picker.runQuery());
    // "螺" matches 000001 and 000002 by name, but 000002 was already picked, so only 000001
    // remains.
    QCOMPARE(listed(picker), (QStringList {"000001"}));

    // Opened again for adding, the whole catalogue is offered again.
    GoodsPicker again(db.context());
    again.startAdding(GoodsPickMode::SalesDocument, GoodsPicker::appendTo(model));
    // A new picker has no picked codes, so all four goods are listed even though the shared lines
    // already hold 000002.
    QCOMPARE(listed(again).size(), 4);

    // A line the target refuses leaves the goods on offer and says so.
    again.startAdding(GoodsPickMode::SalesDocument, [](const QVariantMap &) { return false; });
    selectRow(again, 0);
    QVERIFY(!again.pick());
    QCOMPARE(db.prompter().messageTexts(), QStringList {"货品“螺丝”不能加入列表！"});
    QCOMPARE(listed(again).size(), 4);

    // An item without a code is left out by itself, never taking the rest of the list with it.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_name, F_price) VALUES ('无编号', 1)")));
    again.startAdding(GoodsPickMode::ClientProduct, [](const QVariantMap &) { return true; });
    for (int row = 0; row < again.model()->rowCount(); ++row)
        if (again.model()->value(row, QStringLiteral("F_name")).toString() == QStringLiteral("无编号"))
            selectRow(again, row);
    QVERIFY(again.pick());
    // With the code-less row added the list held five rows; picking that row leaves the four coded
    // goods.
    QCOMPARE(listed(again).size(), 4);

    // Picking from an empty list does nothing.
    again.searchBox()->setText(QStringLiteral("没有这种货"));
    QVERIFY(again.runQuery());
    // Nothing matches, so no row is selected and pick() reports failure.
    QVERIFY(!again.pick());
}

void TestGoodsPicker::filterAndSearch_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // "五金" matches both "五金" and "五金/紧固件", because the category is matched from its start.
    QTest::newRow("category by its start") << "五金"
                                           << "" << QStringList {"000001", "000002"};
    QTest::newRow("name, not remark") << ""
                                      << "螺" << QStringList {"000001", "000002"};
    QTest::newRow("name any case, not remark") << ""
                                               << "steel" << QStringList {"000004"};
    QTest::newRow("code") << ""
                          << "03" << QStringList {"000003"};
    // A percent sign is searched as itself, not as a wildcard, so no goods match.
    QTest::newRow("percent literal") << ""
                                     << "%" << QStringList();
}

void TestGoodsPicker::filterAndSearch()
{
    QFETCH(QString, category);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    GoodsPicker picker(db.context());
    picker.startAdding(GoodsPickMode::ClientProduct, [](const QVariantMap &) { return true; });
    picker.categoryBox()->setEditText(category);
    picker.searchBox()->setText(text);
    QVERIFY(picker.runQuery());
    QCOMPARE(listed(picker), expected);
}

void TestGoodsPicker::severalSelectedArePickedTogether()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    QList<QVariantMap> added;
    GoodsPicker picker(db.context());
    picker.startAdding(GoodsPickMode::ClientProduct, [&added](const QVariantMap &line) {
        added.append(line);
        return true;
    });
    QItemSelectionModel *selection = picker.grid()->view()->selectionModel();
    selectRow(picker, 3);
    // Rows 3 and 0 are added to the selection, in that order.
    selection->select(picker.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(picker.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(picker.pick());
    QCOMPARE(added.size(), 2);
    // Lines reach the target in list order, 000001 before 000004, whatever order the rows were
    // selected in.
    QCOMPARE(added.at(0).value("F_GDcode").toString(), QStringLiteral("000001"));
    QCOMPARE(added.at(1).value("F_GDcode").toString(), QStringLiteral("000004"));
    QCOMPARE(picker.pickedCodes(), (QStringList {"000001", "000004"}));
    QCOMPARE(listed(picker), (QStringList {"000002", "000003"}));
}

void TestGoodsPicker::pickOneCode()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    GoodsPicker picker(db.context());
    // The whole catalogue, whatever an adding opening picked before.
    picker.startAdding(GoodsPickMode::SalesDocument, [](const QVariantMap &) { return true; });
    selectRow(picker, 0);
    QVERIFY(picker.pick());
    // pickCode runs its own event loop until a button closes the dialog, so the clicks are queued
    // with a zero timer to run inside that loop.
    QTimer::singleShot(0, &picker, [&picker] {
        QCOMPARE(picker.model()->rowCount(), 4);
        selectRow(picker, 2);
        // BitBtn1 accepts, so pickCode returns the selected row's code; row 2 is 000003.
        picker.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    });
    QCOMPARE(picker.pickCode(QStringLiteral("旧")), QStringLiteral("000003"));
    // BitBtn2 closes without picking, and pickCode then returns the code it was given.
    QTimer::singleShot(0, &picker, [&picker] { picker.findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click(); });
    QCOMPARE(picker.pickCode(QStringLiteral("旧")), QStringLiteral("旧"));
}

QTEST_MAIN(TestGoodsPicker)
#include "tst_goodspicker.moc"
