/*
 * Automated Qt tests for the goods catalogue, checking each layer separately: the filter statement
 * from GoodsCatalogue, code allocation and validation in GoodsRecord, the GoodsEditor dialog, the
 * catalogue window's keys and buttons, and opening the window from the main window. Each test
 * builds its own TestDatabase, seeds rows through addGoods, drives the code or widgets, then reads
 * the table back through codes() and checks the prompter's recorded messages. A dialog that opens
 * modally is handled by an onModal callback registered before the click or key that opens it. A
 * prompter answer is queued before the action that asks the question.
 */
#include "access/OperatorLogin.h"
#include "clients/MainWindow.h"
#include "reference/GoodsCatalogue.h"
#include "reference/GoodsCatalogueWindow.h"
#include "reference/GoodsEditor.h"
#include "reports/Report.h"
#include "reports/ReportPreview.h"
#include "support/ModalDialogs.h"
#include "support/TestDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/MoneyEdit.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Inserts one goods row with bound parameters and returns RunSQL's result, so callers wrap it in
// QVERIFY. Type and memo default to empty strings and price defaults to 1.
bool addGoods(TestDatabase &db, const QString &code, const QString &name, const QString &type = {},
              const QString &memo = {}, double price = 1)
{
    return db.data().RunSQL(
        QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_type, F_memo1, F_price) VALUES (?, ?, ?, ?, ?)"),
        {code, name, type, memo, price});
}

// Runs any single-column query and returns that column as strings. Tests also use it to read names
// and flagged names, not only codes.
QStringList codes(TestDatabase &db, const QString &sql = QStringLiteral("SELECT F_code FROM t_goods ORDER BY F_code"),
                  const QVariantList &params = {})
{
    QStringList list;
    QSqlQuery query(db.database().connection());
    query.prepare(sql);
    // Values are bound by position, so their order must match the order of the ? placeholders in
    // sql.
    for (const QVariant &value : params)
        query.addBindValue(value);
    query.exec();
    // If prepare or exec failed, the query is inactive and next() returns false, so the result is
    // an empty list.
    while (query.next())
        list.append(query.value(0).toString());
    return list;
}

// Builds a GoodsItem with only name and price set; every other field keeps its default.
GoodsItem item(const QString &name, double price)
{
    GoodsItem goods;
    goods.name = name;
    goods.price = price;
    return goods;
}

// Finds a widget by objectName, searching all descendants of parent. Tests use it to reach the
// editor's controls by the names the dialog gives them.
template<typename T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

} // namespace

class TestGoods : public QObject
{
    Q_OBJECT
private slots:
    void catalogueStatement_data();
    void catalogueStatement();
    void codesTakenInTheSave();
    void refusedItems_data();
    void refusedItems();
    void changeOfADeletedItem();
    void emptyCatalogue();
    void continuousNewGivesConsecutiveCodes();
    void retailPriceFillsTheQuotedPrice();
    void navigatorAsksBeforeDroppingEdits();
    void deleteSearchAndEscape();
    void countOfALongList();
    void openedFromTheMainWindow();
};

// Each row gives a category filter, a search text and the codes expected in the result. The rows
// show the matching rules: surrounding spaces are ignored, so "  " returns all four and " 五金 "
// acts as 五金. The category must match from its start, so 五金 finds 五金/紧固件 and 五金 while 金 finds
// nothing. The text ignores case and also searches the remark, and % and _ are literal, so "e_"
// finds Cable_A but not Cable-B.
void TestGoods::catalogueStatement_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("everything") << ""
                                << "  " << QStringList {"000001", "000002", "000003", "000004"};
    QTest::newRow("category by its start") << "五金"
                                           << "" << QStringList {"000001", "000003"};
    QTest::newRow("category never inside") << "金"
                                           << "" << QStringList();
    QTest::newRow("remark, any case, apostrophe") << ""
                                                  << "o'neil" << QStringList {"000002"};
    QTest::newRow("percent is a character") << ""
                                            << "100%" << QStringList {"000002"};
    QTest::newRow("underscore is a character") << ""
                                               << "e_" << QStringList {"000003"};
    QTest::newRow("code") << ""
                          << "004" << QStringList {"000004"};
    QTest::newRow("both") << " 五金 "
                          << "cable" << QStringList {"000003"};
}

void TestGoods::catalogueStatement()
{
    QFETCH(QString, category);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addGoods(db, "000001", "螺丝 M8", "五金/紧固件", "镀锌"));
    QVERIFY(addGoods(db, "000002", "100% 纯棉布", "纺织", "O'Neil 进口"));
    QVERIFY(addGoods(db, "000003", "Cable_A", "五金"));
    QVERIFY(addGoods(db, "000004", "Cable-B", "电子", "5 pack"));
    // The statement is run as a derived table with its own params, so the check covers both its
    // SQL and its parameter list. Ordering by code gives a stable comparison.
    const SqlCondition list = GoodsCatalogue::statement(db.database().dialect(), category, text);
    QCOMPARE(codes(db, QStringLiteral("SELECT F_code FROM (%1) AS listed ORDER BY F_code").arg(list.sql), list.params),
             expected);
}

void TestGoods::codesTakenInTheSave()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    GoodsRecord record(db.database());
    // On an empty table the preview is the first code of the six-digit series.
    QCOMPARE(record.previewCode().code, QStringLiteral("000001"));
    auto saved = record.save(EditMode::New, 0, item(QStringLiteral("螺丝"), 1.5));
    QVERIFY(saved.outcome.ok);
    QCOMPARE(saved.code, QStringLiteral("000001"));

    QVERIFY(addGoods(db, "000123", "螺母"));
    // The editor showed 000124, but another copy of the program saved it first.
    GoodsItem shown = item(QStringLiteral("垫片"), 2);
    // After 000001 and 000123 exist, the preview is one above the highest code: 000124.
    shown.code = record.previewCode().code;
    QCOMPARE(shown.code, QStringLiteral("000124"));
    QVERIFY(addGoods(db, "000124", "别人的"));
    // The shown code 000124 is already taken by then, and the save is expected to return 000125.
    // The code is therefore settled when the row is saved, not taken from what the editor showed.
    saved = record.save(EditMode::Copy, 0, shown);
    QVERIFY(saved.outcome.ok);
    QCOMPARE(saved.code, QStringLiteral("000125"));

    // A full series is refused, never started again at 000000.
    QVERIFY(addGoods(db, "999999", "最后一个"));
    saved = record.save(EditMode::New, 0, item(QStringLiteral("多余"), 1));
    QVERIFY(!saved.outcome.ok);
    QCOMPARE(saved.outcome.message, QStringLiteral("编号已用完，不能再增加！"));
    // Five rows remain, 000001, 000123, 000124, 000125 and 999999, so the refused save wrote
    // nothing.
    QCOMPARE(codes(db).size(), 5);
}

// A name of only spaces counts as empty, zero and negative prices are refused alike, and 51
// characters is one over the 50 allowed. focus names the field the editor should move to.
void TestGoods::refusedItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no name") << "   " << 1.0 << "名称不能为空！"
                             << "F_name";
    QTest::newRow("no price") << "螺丝" << 0.0 << "预售单价必须大于0！"
                              << "F_price";
    QTest::newRow("negative price") << "螺丝" << -2.0 << "预售单价必须大于0！"
                                    << "F_price";
    QTest::newRow("long name") << QString(51, u'长') << 1.0 << "名称不能超过50个字！"
                               << "F_name";
}

void TestGoods::refusedItems()
{
    QFETCH(QString, name);
    QFETCH(double, price);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const auto saved = GoodsRecord(db.database()).save(EditMode::New, 0, item(name, price));
    QVERIFY(!saved.outcome.ok);
    QCOMPARE(saved.outcome.message, message);
    QCOMPARE(saved.outcome.focusField, focus);
    // Every refused save must leave the table empty.
    QVERIFY(codes(db).isEmpty());
}

void TestGoods::changeOfADeletedItem()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    GoodsRecord record(db.database());
    const auto first = record.save(EditMode::New, 0, item(QStringLiteral("螺丝"), 1));
    QVERIFY(first.outcome.ok);
    GoodsItem changed = item(QStringLiteral("螺丝 M8"), 2);
    changed.code = first.code;
    changed.flag = true;
    QVERIFY(record.save(EditMode::Change, first.id, changed).outcome.ok);
    // Reads back by flag to show that a Change save stores the flag as well as the new name.
    QCOMPARE(codes(db, QStringLiteral("SELECT F_name FROM t_goods WHERE F_Flag = ?"), {true}), QStringList {"螺丝 M8"});
    QVERIFY(db.data().DeleteRecord(QStringLiteral("t_goods"), first.id));
    // The row is gone, so a Change for the same id is refused with a message. The table stays
    // empty afterwards, so the item is not quietly inserted again.
    const auto lost = record.save(EditMode::Change, first.id, changed);
    QVERIFY(!lost.outcome.ok);
    QCOMPARE(lost.outcome.message, QStringLiteral("此货品资料已被删除，不能保存修改！"));
    QVERIFY(codes(db).isEmpty());
}

void TestGoods::emptyCatalogue()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    GoodsCatalogueWindow window(db.context());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F3);
    // F3 (change) on an empty table reports an error through the prompter instead of opening the
    // editor.
    QCOMPARE(db.prompter().messageTexts(), QStringList {"此表为空，没有记录需要修改！"});
    QCOMPARE(db.prompter().messages.front().kind, MessageKind::Error);
    QTest::keyClick(&window, Qt::Key_F4);
    // F4 (delete) on the empty table adds no second message.
    QCOMPARE(db.prompter().messages.size(), 1);
    QVERIFY(!window.printList()); // an empty catalogue prints nothing
    // 设置 opens the printout's template in the designer, also for an empty catalogue.
    QString designer;
    onModal(&window, [&designer](QWidget *dialog) {
        designer = dialog->objectName() + u' ' + dialog->windowTitle();
        dialog->close();
    });
    // The callback is registered before the click because the designer opens modally and the click
    // returns only after it closes.
    window.button(QStringLiteral("sbSet"))->click();
    QVERIFY2(designer.startsWith(QStringLiteral("frmReportDesigner")), qPrintable(designer));
    QVERIFY2(designer.contains(QStringLiteral("frGoodSet.fr3")), qPrintable(designer));
    // The modal dialog took activation, so the window is activated again before later key clicks
    // are sent to it.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QString caption;
    QString code;
    onModal(&window, [&](QWidget *editor) {
        caption = editor->windowTitle();
        code = child<QLineEdit>(editor, "edtcode")->text();
        child<QPushButton>(editor, "Button2")->click();
    });
    // F5 opens the editor in copy-new mode. With nothing to copy, it still proposes the first
    // code.
    QTest::keyClick(&window, Qt::Key_F5);
    QCOMPARE(caption, QStringLiteral("货品资料 - 复制新增"));
    QCOMPARE(code, QStringLiteral("000001"));
}

void TestGoods::continuousNewGivesConsecutiveCodes()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addGoods(db, "000007", "样品", "五金"));
    GoodsCatalogueWindow window(db.context());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QStringList shownCodes;
    bool stayedOpen = true;
    QString category;
    // In New mode the editor shows CheckBox1 and hides the record navigator. The category is
    // preset from the existing item, 五金. With CheckBox1 checked, each Button1 saves and the editor
    // stays open with the next code.
    onModal(&window, [&](QWidget *editor) {
        QVERIFY(child<QCheckBox>(editor, "CheckBox1")->isVisible());
        QVERIFY(!child<QWidget>(editor, "DBNavigator1")->isVisible());
        category = child<QComboBox>(editor, "cbbtype")->currentText();
        child<QCheckBox>(editor, "CheckBox1")->setChecked(true);
        for (int i = 1; i <= 3; ++i) {
            shownCodes.append(child<QLineEdit>(editor, "edtcode")->text());
            child<QLineEdit>(editor, "edtname")->setText(QStringLiteral("货品%1").arg(i));
            child<MoneyEdit>(editor, "cePrice")->setValue(i);
            child<QPushButton>(editor, "Button1")->click();
            // Accumulated over all three rounds, so one close in any round fails the check.
            stayedOpen = stayedOpen && editor->isVisible();
        }
        child<QPushButton>(editor, "Button2")->click();
    });
    QTest::keyClick(window.grid()->view(), Qt::Key_F2);
    QVERIFY(db.prompter().messages.isEmpty());
    QVERIFY(stayedOpen);
    QCOMPARE(category, QStringLiteral("五金"));
    // The codes run on from 000007 as 000008, 000009 and 000010, one per save.
    QCOMPARE(shownCodes, (QStringList {"000008", "000009", "000010"}));
    QCOMPARE(codes(db), (QStringList {"000007", "000008", "000009", "000010"}));
    // The list shows the new items, positioned on the last one saved, and their number.
    QCOMPARE(window.model()->rowCount(), 4);
    // The grid's current row must be the last item saved, and status panel 2 shows the new row
    // count.
    QCOMPARE(window.model()->value(window.grid()->view()->currentIndex().row(), QStringLiteral("F_code")).toString(),
             QStringLiteral("000010"));
    QCOMPARE(window.statusPanel(2)->text(), QStringLiteral("记录数：4"));
}

void TestGoods::retailPriceFillsTheQuotedPrice()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    GoodsEditor editor(db.context(), EditMode::New, {});
    auto *retail = child<MoneyEdit>(&editor, "cePrice1");
    auto *quoted = child<MoneyEdit>(&editor, "cePrice");
    // Setting the retail price copies it into the quoted price: 12.5 gives 12.5.
    retail->setValue(12.5);
    QCOMPARE(quoted->value(), 12.5);
    quoted->setValue(10);
    // Once the quoted price has been set to 10, changing cePrice2 to 11 leaves it at 10.
    child<MoneyEdit>(&editor, "cePrice2")->setValue(11);
    QCOMPARE(quoted->value(), 10.0);

    // Showing an item keeps its own quoted price.
    const QVariantMap stored {
        {"F_ID", 5}, {"F_code", "000005"}, {"F_name", "螺丝"}, {"F_price1", 12.0}, {"F_price", 9.5}};
    // Loading a stored item keeps its quoted price of 9.5 rather than taking the retail price of
    // 12.0, and loading alone does not mark the editor modified.
    GoodsEditor change(db.context(), EditMode::Change, stored);
    QCOMPARE(change.windowTitle(), QStringLiteral("货品资料 - 修改"));
    QCOMPARE(child<MoneyEdit>(&change, "cePrice")->value(), 9.5);
    QVERIFY(!change.isModified());
}

void TestGoods::navigatorAsksBeforeDroppingEdits()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addGoods(db, "000001", "甲"));
    QVERIFY(addGoods(db, "000002", "乙"));
    QVERIFY(addGoods(db, "000003", "丙"));
    GoodsCatalogueWindow window(db.context());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QStringList seen;
    // The editor opens on the first row, so navPrior is disabled. navNext shows 乙 without a
    // question because nothing was edited yet. After 乙 is edited, navLast asks whether to drop the
    // edits. The queued No keeps the edit and stays on 乙, so Button1 saves 乙改 onto the second
    // item.
    onModal(&window, [&](QWidget *dialog) {
        auto *editor = static_cast<GoodsEditor *>(dialog);
        auto *name = child<QLineEdit>(editor, "edtname");
        seen.append(name->text());
        QVERIFY(!child<QWidget>(editor, "navPrior")->isEnabled());
        child<QToolButton>(editor, "navNext")->click();
        seen.append(name->text());
        name->setText(QStringLiteral("乙改"));
        // The answer is queued before the click because the question is asked during it.
        db.prompter().answers.enqueue(Prompter::No);
        child<QToolButton>(editor, "navLast")->click();
        seen.append(name->text());
        child<MoneyEdit>(editor, "cePrice")->setValue(3);
        child<QPushButton>(editor, "Button1")->click();
    });
    window.grid()->view()->setCurrentIndex(window.model()->index(0, 0));
    QTest::keyClick(window.grid()->view(), Qt::Key_F3);
    QCOMPARE(seen, (QStringList {"甲", "乙", "乙改"}));
    QCOMPARE(db.prompter().messageTexts(), QStringList {"当前记录已修改，要放弃修改吗？"});
    // The item the navigator landed on is the one changed.
    QCOMPARE(codes(db, QStringLiteral("SELECT F_name FROM t_goods ORDER BY F_code")),
             (QStringList {"甲", "乙改", "丙"}));
}

void TestGoods::deleteSearchAndEscape()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addGoods(db, "000001", "螺丝", "五金", "镀锌"));
    QVERIFY(addGoods(db, "000002", "螺母", "五金"));
    QVERIFY(addGoods(db, "000003", "电线", "电子"));
    GoodsCatalogueWindow window(db.context());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.model()->rowCount(), 3);
    // Every keystroke narrows the list; the remark is searched too.
    window.searchBox()->insert(QStringLiteral("镀"));
    QCOMPARE(window.model()->rowCount(), 1);
    window.searchBox()->clear();
    // The category filter matches from its start, so 五 keeps both 五金 items.
    window.categoryBox()->setEditText(QStringLiteral("五"));
    QCOMPARE(window.model()->rowCount(), 2);
    // "打印" previews the list as it is narrowed, through the home's frGoodSet.fr3.
    QStringList printed;
    QString printedFile;
    // Report page 0 must hold only the rows still in the narrowed list, 螺丝 and 螺母, not 电线.
    onModal(&window, [&](QWidget *dialog) {
        auto *preview = qobject_cast<ReportPreview *>(dialog);
        QVERIFY(preview);
        printedFile = preview->report().fileName();
        printed = preview->report().pages().texts(0);
        preview->reject();
    });
    window.button(QStringLiteral("sbPrint"))->click();
    QVERIFY(printedFile.endsWith(QStringLiteral("/Qr/frGoodSet.fr3")));
    QVERIFY(printed.contains(QStringLiteral("螺丝")) && printed.contains(QStringLiteral("螺母")));
    QVERIFY(!printed.contains(QStringLiteral("电线")));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.categoryBox()->setEditText(QString());
    // Another copy adds an item; "查询(F8)" shows it.
    QVERIFY(addGoods(db, "000004", "插座", "电子"));
    // F8 queries again and picks up the row added outside the window. The second F8 after the
    // external delete brings the list back to three rows.
    QTest::keyClick(&window, Qt::Key_F8);
    QCOMPARE(window.model()->rowCount(), 4);
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_goods WHERE F_code = '000004'")));
    QTest::keyClick(&window, Qt::Key_F8);

    // Row 1 is 螺母, as the delete question confirms. F4 answered No deletes nothing, while the
    // Delete key answered Yes removes 000002 from both the table and the list.
    window.grid()->view()->setCurrentIndex(window.model()->index(1, 0));
    window.grid()->view()->setFocus();
    db.prompter().answers.enqueue(Prompter::No);
    QTest::keyClick(window.grid()->view(), Qt::Key_F4);
    QCOMPARE(db.prompter().messageTexts(), QStringList {"真的要删除当前货品资料 \"螺母\" 的记录？"});
    QCOMPARE(codes(db).size(), 3);
    db.prompter().answers.enqueue(Prompter::Yes);
    QTest::keyClick(window.grid()->view(), Qt::Key_Delete);
    QCOMPARE(codes(db), (QStringList {"000001", "000003"}));
    QCOMPARE(window.model()->rowCount(), 2);

    // Cleared so that only the exit question is recorded for the check below.
    db.prompter().clear();
    // No answer is queued for the exit question, and the window is expected to stay visible.
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(db.prompter().messageTexts(), QStringList {"真的要退 \"货品资料设置\" 操作界面吗？"});
    QVERIFY(window.isVisible());
}

void TestGoods::countOfALongList()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // More items than the list reads at once, so the count comes after the first rows.
    for (int first = 1; first <= 300; first += 100) {
        QStringList rows;
        QVariantList values;
        for (int i = first; i < first + 100; ++i) {
            rows.append(QStringLiteral("(?, ?, '五金', 1)"));
            values << QStringLiteral("%1").arg(i, 6, 10, QChar(u'0')) << QStringLiteral("货品%1").arg(i);
        }
        QVERIFY(db.data().RunSQL(
            QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_type, F_price) VALUES ") + rows.join(u','), values));
    }
    GoodsCatalogueWindow window(db.context());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // QTRY_COMPARE polls because the count is expected to arrive only after the first rows are
    // shown.
    QTRY_COMPARE(window.statusPanel(2)->text(), QStringLiteral("记录数：300"));

    // Each change shows the new count, not the one before it.
    window.grid()->view()->setCurrentIndex(window.model()->index(0, 0));
    window.grid()->view()->setFocus();
    db.prompter().answers.enqueue(Prompter::Yes);
    // Deleting the first row with Yes drops the count to 299. After 000300 is deleted outside the
    // window, F8 must show 298.
    QTest::keyClick(window.grid()->view(), Qt::Key_Delete);
    QCOMPARE(codes(db).size(), 299);
    QTRY_COMPARE(window.statusPanel(2)->text(), QStringLiteral("记录数：299"));
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_goods WHERE F_code = '000300'")));
    QTest::keyClick(&window, Qt::Key_F8);
    QTRY_COMPARE(window.statusPanel(2)->text(), QStringLiteral("记录数：298"));
}

void TestGoods::openedFromTheMainWindow()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Operator 000 is loaded before applySignIn, so the goods command is enabled and visible.
    QVERIFY(OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")));
    MainWindow main(db.context());
    main.applySignIn();
    QAction *goods = main.commands().goods;
    QVERIFY(goods->isEnabled() && goods->isVisible());
    QString opened;
    // The callback catches the catalogue window that the command opens modally, records its object
    // name and title, then closes it.
    onModal(&main, [&opened](QWidget *window) {
        opened = window->objectName() + u' ' + window->windowTitle();
        window->close();
    });
    goods->trigger();
    QCOMPARE(opened, QStringLiteral("frmGoodGL 货品资料设置"));
}

// QTEST_MAIN creates the application object and runs each private slot as a test. The moc include
// is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestGoods)
#include "tst_goods.moc"
