/*
 * Qt Test cases that drive the sales entry dialog through the main window, the way a user would,
 * and check both what the dialog shows and what ends up in the sales tables. Each case opens a
 * MainWindowFixture, seeds a client (plus goods or existing sales documents) with raw SQL, and
 * refreshes the client list. It then selects that client and switches the related-records panel to
 * sales. The dialog is handled in a callback registered with whenShown before the new or edit
 * command is triggered, and the database and page are checked after that command returns. Messages
 * the dialog raises are read back in order from the test database's prompter.
 */
#include "clients/RelatedRecordsPanel.h"
#include "core/Session.h"
#include "db/RecordValues.h"
#include "sales/SalesEntryDialog.h"
#include "sales/SalesLinesGrid.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"
#include "support/UserInput.h"
#include "widgets/RowBufferModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace {

// Returns the first integer of a query, or -1 when the query gives no value, so a failed query can
// never pass a count check that expects 0.
qint64 count(TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    return db.data().GetIntValue(sql, params).value_or(-1);
}

// Writes straight through the lines grid's model, bypassing any editor, so whatever the dialog
// does on a changed cell still runs; a rejected write is recorded by QVERIFY.
void setCell(SalesEntryDialog &entry, int row, int column, const QVariant &value)
{
    RowBufferModel *model = entry.lines()->model();
    QVERIFY(model->setData(model->index(row, column), value));
}

// Reads from the dialog's document lines rather than the grid, so assertions see the values the
// dialog will save.
QVariant field(SalesEntryDialog &entry, int row, const QString &name)
{
    return entry.document().lines().value(row, name);
}

} // namespace

// Every slot builds its own fixture and data and closes the fixture at its end.
class TestSalesEntry : public QObject
{
    Q_OBJECT
private slots:
    void newDocumentsInARow();
    void changeKeepsNumberClientAndEntryPerson();
    void enterThroughTheLines();
    void savedLinesShowOnThePage();
    void receiverTypedAfterTheShipDate();
};

void TestSalesEntry::newDocumentsInARow()
{
    MainWindowFixture f;
    QVERIFY(f.open());
    TestDatabase &db = f.db;
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_country) "
                                            "VALUES (1, 'HX', '华信科技', '中国')")));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_price) "
                                            "VALUES ('000001', '螺丝', '五金', 'M8', '个', 12.5)")));
    f.window->clients()->RefreshClientList();
    QVERIFY(f.select(QStringLiteral("华信科技")));
    f.window->related()->chooseKind(RelatedKinds::Sales);
    QVERIFY(f.window->commands().newRecord->isEnabled());
    // The session's operator name set here is expected in the dialog's entry-person field and in
    // all three saved records.
    db.context().session().CurOperName = QStringLiteral("王五");

    // Checked after the trigger, so a dialog that never opened fails the test instead of silently
    // skipping every check inside the callback.
    bool ran = false;
    whenShown<SalesEntryDialog>([&](SalesEntryDialog &entry) {
        ran = true;
        QCOMPARE(entry.objectName(), QStringLiteral("frmXiaoShouEdit"));
        QCOMPARE(entry.windowTitle(), QStringLiteral("销售管理 - 新增"));
        QVERIFY(entry.summary()->toPlainText().contains(QStringLiteral("华信科技")));
        QCOMPARE(entry.findChild<QLineEdit *>(QStringLiteral("edtOperName"))->text(), QStringLiteral("王五"));
        // The first new document expects code XS20261211001; the three saves below must yield 001,
        // 002 and 003.
        QCOMPARE(entry.findChild<QLineEdit *>(QStringLiteral("edtCode"))->text(), QStringLiteral("XS20261211001"));

        // A code typed into a new line fills it from the catalogue with one of the goods.
        entry.findChild<QPushButton *>(QStringLiteral("Button5"))->click();
        // A line added by the button named Button5 starts with rate 1.
        QCOMPARE(field(entry, 0, QStringLiteral("F_rate")).toDouble(), 1.0);
        setCell(entry, 0, SalesEntryDialog::CodeColumn, QStringLiteral("000001"));
        entry.lineEnter(entry.lines()->model()->index(0, SalesEntryDialog::CodeColumn));
        QCOMPARE(field(entry, 0, QStringLiteral("F_GDname")).toString(), QStringLiteral("螺丝"));
        // With quantity 1 and rate 1 the line total equals the catalogue price of 12.5.
        QCOMPARE(field(entry, 0, QStringLiteral("F_totalPrice")).toDouble(), 12.5);
        setCell(entry, 0, SalesEntryDialog::QuantityColumn, 3);
        setCell(entry, 0, entry.lines()->columnOf(QStringLiteral("F_rate")), 0.9);
        // Worked total: price 12.5 × quantity 3 × rate 0.9 = 33.75.
        QCOMPARE(field(entry, 0, QStringLiteral("F_totalPrice")).toDouble(), 33.75);
        // Enter on the price starts the next line; an unknown code is said and left as typed.
        entry.lineEnter(entry.lines()->model()->index(0, SalesEntryDialog::PriceColumn));
        QCOMPARE(entry.document().lines().rowCount(), 2);
        setCell(entry, 1, SalesEntryDialog::CodeColumn, QStringLiteral("999"));
        entry.lineEnter(entry.lines()->model()->index(1, SalesEntryDialog::CodeColumn));
        // The prompter keeps messages in order; this is the first one of the test.
        QCOMPARE(db.prompter().messageTexts().value(0), QStringLiteral("商品\"999\"不存在，请检查输入？"));
        // The unknown line is removed so the save below fails only on the missing shipper.
        entry.lines()->model()->removeRows(1, 1);

        // The shipper is required.
        QVERIFY(!entry.confirm());
        QCOMPARE(db.prompter().messageTexts().value(1), QStringLiteral("发货人不能为空！"));
        auto *shipper = entry.findChild<QComboBox *>(QStringLiteral("cbbFHemp"));
        // Each pass sets the shipper again and saves one document; the dialog must stay open in
        // add mode with its lines cleared, ready for the next. Three passes produce the three
        // codes counted after the command returns.
        for (int i = 0; i < 3; ++i) {
            shipper->setEditText(QStringLiteral("李四"));
            QVERIFY(entry.confirm());
            QVERIFY(entry.isVisible());
            QCOMPARE(entry.windowTitle(), QStringLiteral("销售管理 - 新增"));
            QCOMPARE(entry.document().lines().rowCount(), 0);
        }
    });
    f.window->commands().newRecord->trigger();
    QVERIFY(ran);
    QCOMPARE(count(db,
                   QStringLiteral("SELECT count(*) FROM t_XSrec WHERE F_cltID = 1 AND F_operName = ? AND "
                                  "F_code IN ('XS20261211001', 'XS20261211002', 'XS20261211003')"),
                   {QStringLiteral("王五")}),
             3);
    // The header total of the first document equals its single line's 33.75; the other two saved
    // with no lines.
    QCOMPARE(db.data()
                 .GetFloatValue(QStringLiteral("SELECT F_totalPrice FROM t_XSrec WHERE F_code = ?"),
                                {QStringLiteral("XS20261211001")})
                 .value_or(-1),
             33.75);
    // The page shows the documents, on the last one saved.
    QCOMPARE(f.window->related()->model(RelatedKinds::Sales)->rowCount(), 3);
    // After the runs the panel's current record is the last document saved.
    QCOMPARE(recordValue(f.window->related()->currentRecord(), QStringLiteral("F_code")).toString(),
             QStringLiteral("XS20261211003"));
    f.close();
}

void TestSalesEntry::changeKeepsNumberClientAndEntryPerson()
{
    MainWindowFixture f;
    QVERIFY(f.open());
    TestDatabase &db = f.db;
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_country) "
                                            "VALUES (1, 'HX', '华信科技', '中国')")));
    // Two existing documents of client 1, each with one line of price 1, quantity 2, rate 1, total
    // 2, entered by 原录入人.
    for (const char *code : {"XS20261201001", "XS20261201002"}) {
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code, F_FHemp, F_operName, F_date, "
                                                "F_totalPrice) VALUES (1, ?, '李四', '原录入人', ?, 2)"),
                                 {QString::fromLatin1(code), QDate(2026, 12, 1)}));
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_XSdetail (F_code, F_GDname, F_price, F_amount, "
                                                "F_rate, F_totalPrice) VALUES (?, '螺丝', 1, 2, 1, 2)"),
                                 {QString::fromLatin1(code)}));
    }
    f.window->clients()->RefreshClientList();
    QVERIFY(f.select(QStringLiteral("华信科技")));
    RelatedRecordsPanel &related = *f.window->related();
    related.chooseKind(RelatedKinds::Sales);
    QCOMPARE(related.model(RelatedKinds::Sales)->rowCount(), 2);
    // Makes the first document current so the edit command opens XS20261201001.
    related.grid(RelatedKinds::Sales)->view()->setCurrentIndex(related.model(RelatedKinds::Sales)->index(0, 0));

    bool ran = false;
    whenShown<SalesEntryDialog>([&](SalesEntryDialog &entry) {
        ran = true;
        QCOMPARE(entry.windowTitle(), QStringLiteral("销售管理 - 修改"));
        QCOMPARE(entry.findChild<QLineEdit *>(QStringLiteral("edtCode"))->text(), QStringLiteral("XS20261201001"));
        // The navigator walks the client's documents.
        QVERIFY(entry.navigate(2));
        QCOMPARE(entry.findChild<QLineEdit *>(QStringLiteral("edtCode"))->text(), QStringLiteral("XS20261201002"));
        QCOMPARE(entry.document().lines().rowCount(), 1);
        // Quantity 5 × price 1 × rate 1 gives the header total of 5 checked below.
        setCell(entry, 0, SalesEntryDialog::QuantityColumn, 5);
        QVERIFY(entry.confirm());
        // In edit mode a confirm closes the dialog, unlike the add mode in newDocumentsInARow.
        QVERIFY(!entry.isVisible());
    });
    f.window->commands().editRecord->trigger();
    QVERIFY(ran);
    // The edit keeps the record's client and its original entry person, and rewrites its total.
    QCOMPARE(count(db,
                   QStringLiteral("SELECT count(*) FROM t_XSrec WHERE F_code = 'XS20261201002' AND F_cltID = 1 "
                                  "AND F_operName = '原录入人' AND F_totalPrice = 5")),
             1);
    // The line is replaced, not appended: still one line for the code.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_code = 'XS20261201002'")), 1);
    // No new record was inserted by the edit.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec")), 2);
    f.close();
}

// Typed as a user types: a code and Enter fill the line and go to 数量; the quantity and Enter go to
// 单价, which keeps the catalogue's price; Enter there starts a line at its first column. A code
// left without Enter is looked up at the save; one not in the catalogue stops it at its line.
void TestSalesEntry::enterThroughTheLines()
{
    MainWindowFixture f;
    QVERIFY(f.open());
    TestDatabase &db = f.db;
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_country) "
                                            "VALUES (1, 'HX', '华信科技', '中国')")));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_price) "
                                            "VALUES ('000001', '螺丝', '五金', 'M8', '个', 16.3333)")));
    f.window->clients()->RefreshClientList();
    QVERIFY(f.select(QStringLiteral("华信科技")));
    f.window->related()->chooseKind(RelatedKinds::Sales);
    bool ran = false;
    whenShown<SalesEntryDialog>([&](SalesEntryDialog &entry) {
        ran = true;
        // The offscreen screen has no window manager to make the new dialog the active window.
        entry.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &entry);
        QTableView *view = entry.lines()->grid()->view();
        QTest::mouseClick(entry.findChild<QPushButton *>(QStringLiteral("Button5")), Qt::LeftButton);
        // Adding a line puts the current cell on its code column.
        QTRY_COMPARE(view->currentIndex(), entry.lines()->model()->index(0, SalesEntryDialog::CodeColumn));
        view->setFocus(Qt::MouseFocusReason);
        typeIntoFocus(QStringLiteral("000001"));
        pressOnFocus(Qt::Key_Return);
        QTRY_COMPARE(field(entry, 0, QStringLiteral("F_GDname")).toString(), QStringLiteral("螺丝"));
        QTRY_COMPARE(view->currentIndex().column(), int(SalesEntryDialog::QuantityColumn));
        // One Enter is one step: nothing queued moves on past the quantity a moment later.
        QTest::qWait(50);
        QCOMPARE(view->currentIndex(), entry.lines()->model()->index(0, SalesEntryDialog::QuantityColumn));
        typeIntoFocus(QStringLiteral("2"));
        pressOnFocus(Qt::Key_Return);
        QTRY_COMPARE(field(entry, 0, QStringLiteral("F_amount")).toDouble(), 2.0);
        QTRY_COMPARE(view->currentIndex().column(), int(SalesEntryDialog::PriceColumn));
        // The price filled from the catalogue is not changed by entering the quantity.
        QCOMPARE(field(entry, 0, QStringLiteral("F_price")).toDouble(), 16.3333);
        pressOnFocus(Qt::Key_Return);
        QTRY_COMPARE(entry.document().lines().rowCount(), 2);
        QTRY_COMPARE(view->currentIndex(), entry.lines()->model()->index(1, SalesEntryDialog::CodeColumn));
        // Starting the next line leaves the first line's price as it was.
        QCOMPARE(field(entry, 0, QStringLiteral("F_price")).toDouble(), 16.3333);
        QVERIFY(entry.isVisible());
        // Typed and left without Enter: a code not in the catalogue stops the save at its line.
        typeIntoFocus(QStringLiteral("999"));
        auto *shipper = entry.findChild<QComboBox *>(QStringLiteral("cbbFHemp"));
        shipper->setFocus(Qt::MouseFocusReason);
        typeText(shipper, QStringLiteral("李四"));
        // Ctrl+S saves from the shipper combo; the save checks the pending code and reports it by
        // its row number shown from 1, hence the second row for index 1.
        QTest::keyClick(shipper, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(db.prompter().messageTexts(),
                     QStringList {QStringLiteral("第2行：商品\"999\"不存在，请检查输入？")});
        QVERIFY(entry.isVisible());
        // The failed save puts the current cell back on the bad code.
        QCOMPARE(view->currentIndex(), entry.lines()->model()->index(1, SalesEntryDialog::CodeColumn));
        // Corrected, still without Enter: looked up at the save, one of the goods.
        view->setFocus(Qt::MouseFocusReason);
        typeIntoFocus(QStringLiteral("000001"));
        // Unchecking the continuous box makes the save close the dialog rather than stay open for
        // another document.
        QTest::mouseClick(entry.continuousBox(), Qt::LeftButton);
        QVERIFY(!entry.continuousBox()->isChecked());
        pressOnFocus(Qt::Key_S, Qt::ControlModifier);
        // On failure the collected messages are printed to show why the dialog stayed open.
        QTRY_VERIFY2(!entry.isVisible(), qPrintable(db.prompter().messageTexts().join(u'|')));
    });
    f.window->commands().newRecord->trigger();
    QVERIFY(ran);
    // Both lines were filled with the catalogue goods, one by Enter and one at the save.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_GDname = '螺丝'")), 2);
    // The first line has the typed quantity 2, the second the quantity 1 a line is filled with;
    // both keep the price 16.3333.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_amount = 2 AND F_price = 16.3333")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_amount = 1 AND F_price = 16.3333")), 1);
    f.close();
}

// 修改, a new quantity typed into the line, 确定: the page's lines pane shows the saved line at
// once, without another document being chosen first.
void TestSalesEntry::savedLinesShowOnThePage()
{
    MainWindowFixture f;
    QVERIFY(f.open());
    TestDatabase &db = f.db;
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_country) "
                                            "VALUES (1, 'HX', '华信科技', '中国')")));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code, F_FHemp, F_operName, F_date, "
                                            "F_totalPrice) VALUES (1, 'XS20261201001', '李四', '王五', ?, 3)"),
                             {QDate(2026, 12, 1)}));
    // Seeded line: price 1.5 × quantity 2 = 3, which is also the document's total.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_XSdetail (F_code, F_GDname, F_price, F_amount, F_rate, "
                                            "F_totalPrice) VALUES ('XS20261201001', '螺丝', 1.5, 2, 1, 3)")));
    f.window->clients()->RefreshClientList();
    QVERIFY(f.select(QStringLiteral("华信科技")));
    RelatedRecordsPanel &related = *f.window->related();
    related.chooseKind(RelatedKinds::Sales);
    QTableView *documents = related.grid(RelatedKinds::Sales)->view();
    // Clicking the document row, as a user does, loads its lines into the page's lines pane.
    QTest::mouseClick(documents->viewport(), Qt::LeftButton, {},
                      documents->visualRect(related.model(RelatedKinds::Sales)->index(0, 1)).center());
    // This pane's model is kept and read again after the save, so the later checks show that the
    // same pane was refreshed.
    SqlListModel *lines = related.linesGrid()->listModel();
    QCOMPARE(lines->rowCount(), 1);
    QCOMPARE(lines->value(0, QStringLiteral("F_amount")).toDouble(), 2.0);

    bool ran = false;
    whenShown<SalesEntryDialog>([&](SalesEntryDialog &entry) {
        ran = true;
        QVERIFY(QTest::qWaitForWindowActive(&entry));
        QTableView *view = entry.lines()->grid()->view();
        const QModelIndex quantity = entry.lines()->model()->index(0, SalesEntryDialog::QuantityColumn);
        view->setFocus();
        // A click on the quantity cell makes it current before typing.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(quantity).center());
        QCOMPARE(view->currentIndex(), quantity);
        // Typing on the cell opens its editor with what is typed; Enter keeps it.
        QTest::keyClicks(view, QStringLiteral("7"));
        // Waits until focus is on an editor inside the grid's viewport, meaning typing opened the
        // cell's editor.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->parentWidget() == view->viewport());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Worked total: price 1.5 × new quantity 7 = 10.5.
        QTRY_COMPARE(entry.document().lines().value(0, QStringLiteral("F_totalPrice")).toDouble(), 10.5);
        auto *ok = entry.findChild<QPushButton *>(QStringLiteral("Button1"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(!entry.isVisible());
    });
    // Finds the toolbar button for the edit command, so the dialog is opened by a click as a user
    // would.
    QToolButton *change = nullptr;
    for (QToolBar *bar : f.window->findChildren<QToolBar *>())
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(f.window->commands().editRecord)))
            change = button;
    QVERIFY(change);
    QTest::mouseClick(change, Qt::LeftButton);
    // Waits for the callback to have run before the saved results are checked.
    QTRY_VERIFY(ran);

    QCOMPARE(db.data()
                 .GetFloatValue(QStringLiteral("SELECT F_totalPrice FROM t_XSdetail WHERE F_code = 'XS20261201001'"))
                 .value_or(-1),
             10.5);
    // The documents list shows the new total without another document being chosen.
    QCOMPARE(related.model(RelatedKinds::Sales)->value(0, QStringLiteral("F_totalPrice")).toDouble(), 10.5);
    // The lines pane still holds one line, now with quantity 7 and total 10.5.
    QCOMPARE(lines->rowCount(), 1);
    QCOMPARE(lines->value(0, QStringLiteral("F_amount")).toDouble(), 7.0);
    QCOMPARE(lines->value(0, QStringLiteral("F_totalPrice")).toDouble(), 10.5);
    f.close();
}

// Enter leaves the ship date at once: the receiver typed next is the receiver, and the date stays.
void TestSalesEntry::receiverTypedAfterTheShipDate()
{
    MainWindowFixture f;
    QVERIFY(f.open());
    TestDatabase &db = f.db;
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_country) "
                                            "VALUES (1, 'HX', '华信科技', '中国')")));
    // The document has a ship date but no receiver, so the saved receiver can only come from
    // typing.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code, F_FHemp, F_FHdate, F_date) "
                                            "VALUES (1, 'XS20261201001', '李四', ?, ?)"),
                             {QDate(2026, 12, 1), QDate(2026, 12, 1)}));
    f.window->clients()->RefreshClientList();
    QVERIFY(f.select(QStringLiteral("华信科技")));
    RelatedRecordsPanel &related = *f.window->related();
    related.chooseKind(RelatedKinds::Sales);
    related.grid(RelatedKinds::Sales)->view()->setCurrentIndex(related.model(RelatedKinds::Sales)->index(0, 0));

    bool closed = false;
    whenShown<SalesEntryDialog>([&](SalesEntryDialog &entry) {
        entry.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &entry);
        // Focus starts on the ship date field, as if reached with Tab.
        entry.findChild<QWidget *>(QStringLiteral("dtpFHdate"))->setFocus(Qt::TabFocusReason);
        pressOnFocus(Qt::Key_Return);
        // One Enter on the date puts focus directly on the receiver field.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edtSHemp"));
        typeIntoFocus(QStringLiteral("赵六"));
        pressOnFocus(Qt::Key_Return);
        pressOnFocus(Qt::Key_S, Qt::ControlModifier);
        // Recorded inside the callback and checked after the command returns.
        closed = !entry.isVisible();
    });
    f.window->commands().editRecord->trigger();
    QVERIFY(closed);
    // No message at all was raised by the save.
    QCOMPARE(db.prompter().messageTexts(), QStringList());
    // The receiver is saved as typed and the ship date keeps its original value.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec WHERE F_SHemp = ? AND F_FHdate = ?"),
                   {QStringLiteral("赵六"), QDate(2026, 12, 1)}),
             1);
    f.close();
}

// Creates the application object and runs each private slot as a test case.
QTEST_MAIN(TestSalesEntry)
#include "tst_salesentry.moc"
