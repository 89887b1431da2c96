/*
 * Qt Test cases check the shared widget helpers by driving real widgets and comparing what they
 * show: combo box refills and focus-triggered refills, the salesman box, enabling of navigation
 * commands, goods grid columns, and money formatting and parsing. Each `_data` slot feeds rows to
 * the test of the same name through `QFETCH`, so one test body runs once per row. The focus test
 * shows a real window and waits on focus, so it needs a display that can expose and activate
 * windows.
 */
#include "support/UserInput.h"
#include "widgets/DataGrid.h"
#include "widgets/EllipsisDelegate.h"
#include "widgets/GoodsColumns.h"
#include "widgets/MoneyEdit.h"
#include "widgets/PickListCombo.h"
#include "widgets/RowBuffer.h"
#include "widgets/RowBufferModel.h"
#include "widgets/WindowCommands.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

class TestSharedWidgets : public QObject
{
    Q_OBJECT
private slots:
    void fillKeepsWhatTheBoxShows();
    void choiceSurvivesTheRefill_data();
    void choiceSurvivesTheRefill();
    void salesmanBoxFixedForOwnScope();
    void navButtonsLeaveUnbuiltCommandsAlone();
    void goodsColumnsEditable();
    void moneyEditTextAndValue_data();
    void moneyEditTextAndValue();
};

void TestSharedWidgets::fillKeepsWhatTheBoxShows()
{
    QComboBox box;
    box.setEditable(true);
    box.addItems({"甲", "乙"});
    // The edit text is not one of the items, so the check below shows that a refill keeps typed
    // text that is not in the list.
    box.setEditText(QStringLiteral("丙类"));
    FillComboBox(&box, {"甲", "丁"});
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.itemText(1), QStringLiteral("丁"));
    // A typed text that is not (yet) in the list survives a refill.
    QCOMPARE(box.currentText(), QStringLiteral("丙类"));

    QComboBox fixed;
    fixed.addItems({"甲", "乙"});
    fixed.setCurrentIndex(1);
    // `乙` is shown before the refill and is in the new list, so the fixed box is expected to still
    // show `乙`.
    FillComboBox(&fixed, {"丁", "乙"});
    QCOMPARE(fixed.currentText(), QStringLiteral("乙"));
}

void TestSharedWidgets::choiceSurvivesTheRefill_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("how");
    // This makes six rows, such as "editable mouse" or "fixed typing", from two box kinds times
    // three ways of choosing.
    for (const bool editable : {true, false}) {
        for (const char *how : {"mouse", "keys", "typing"}) {
            QTest::addRow("%s %s", editable ? "editable" : "fixed", how) << editable << QString::fromLatin1(how);
        }
    }
}

// A box refilled each time it gets the focus keeps the row chosen from its list, however chosen.
void TestSharedWidgets::choiceSurvivesTheRefill()
{
    QFETCH(bool, editable);
    QFETCH(QString, how);
    QWidget window;
    auto *before = new QLineEdit(&window);
    auto *box = new QComboBox(&window);
    box->setEditable(editable);
    box->move(0, 40);
    const QStringList items {QStringLiteral("电话沟通"), QStringLiteral("上门拜访"), QStringLiteral("客户来访")};
    // Each refill appends a new unique item at the end, so the list differs on every focus-in. The
    // first refill adds `新主题1` at index 3 and leaves the three fixed items at 0 to 2.
    int refills = 0;
    // Someone adds a row meanwhile: the list grows while the user works.
    refillOnFocus(box, [box, &items, &refills] {
        QStringList now = items;
        now.append(QStringLiteral("新主题%1").arg(++refills));
        FillComboBox(box, now);
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // Focus has to start outside the box so that moving into it is a focus-in that runs a refill.
    // `QTRY_VERIFY` waits because focus arrives asynchronously.
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());

    if (how == QStringLiteral("mouse")) {
        QVERIFY(chooseWithMouse(box, QStringLiteral("上门拜访")));
    } else if (how == QStringLiteral("keys")) {
        QVERIFY(chooseWithKeys(box, QStringLiteral("上门拜访")));
    } else {
        // Tab moves focus from the line edit to the box, which is next in the tab order because it
        // was created after it.
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(box->hasFocus());
        if (editable)
            typeText(box->lineEdit(), QStringLiteral("上门拜访"));
        else
            typeText(box, QStringLiteral("上"));
    }
    QCOMPARE(box->currentText(), QStringLiteral("上门拜访"));
    // Every way of choosing passes through a focus-in, so at least one refill has run by the time
    // the choice is checked.
    QVERIFY(refills >= 1);
    // Leaving and coming back keeps it as well.
    before->setFocus();
    // Refocusing with a tab reason runs another refill. The added items go to the end, so the
    // chosen row must keep both its text and index 1.
    box->setFocus(Qt::TabFocusReason);
    QCOMPARE(box->currentText(), QStringLiteral("上门拜访"));
    QCOMPARE(box->findText(QStringLiteral("上门拜访")), 1);
}

void TestSharedWidgets::salesmanBoxFixedForOwnScope()
{
    QComboBox box;
    box.setEditable(true);
    // With true, the single name is expected to be shown and the box disabled. With false, the box
    // is enabled again and lists every name.
    showSalesmen(&box, {QStringLiteral("张三")}, true);
    QCOMPARE(box.currentText(), QStringLiteral("张三"));
    QVERIFY(!box.isEnabled());
    showSalesmen(&box, {QStringLiteral("张三"), QStringLiteral("李四")}, false);
    QVERIFY(box.isEnabled());
    QCOMPARE(box.count(), 2);
}

void TestSharedWidgets::navButtonsLeaveUnbuiltCommandsAlone()
{
    QWidget window;
    // The object name appears in the warning expected later, when a command is missing.
    window.setObjectName(QStringLiteral("frmStats"));
    QHash<QString, QObject *> commands;
    // The buttons are kept by name for later lookup. `tbPrint` is a `QAction` rather than a
    // button, so actions are covered as well as widgets.
    for (const char *name : {"tbFirst", "tbPrior", "tbNext", "tbLast", "tbSet", "tbExpert"}) {
        auto *button = new QToolButton(&window);
        button->setObjectName(QString::fromLatin1(name));
        commands.insert(button->objectName(), button);
    }
    auto *print = new QAction(&window);
    print->setObjectName(QStringLiteral("tbPrint"));
    window.addAction(print);
    // This command must stay disabled with the tooltip `尚未提供` even when the call below enables the
    // others.
    markNotBuilt(commands.value(QStringLiteral("tbSet")));

    QVERIFY(EnableNavButtons(&window, false));
    QVERIFY(!static_cast<QWidget *>(commands.value(QStringLiteral("tbFirst")))->isEnabled());
    QVERIFY(!print->isEnabled());
    QVERIFY(EnableNavButtons(&window, true));
    QVERIFY(static_cast<QWidget *>(commands.value(QStringLiteral("tbLast")))->isEnabled());
    QVERIFY(print->isEnabled());
    // A command that is not built stays disabled and says why.
    auto *set = static_cast<QWidget *>(commands.value(QStringLiteral("tbSet")));
    QVERIFY(!set->isEnabled());
    QCOMPARE(set->toolTip(), QStringLiteral("尚未提供"));

    // A missing command is reported, not a crash; the others are still set.
    delete commands.value(QStringLiteral("tbExpert"));
    // The expected warning must be registered before the call that emits it, or the test fails on
    // an unexpected message.
    QTest::ignoreMessage(QtWarningMsg, "EnableNavButtons: frmStats has no tbExpert");
    // The call returns false because `tbExpert` is gone, yet `tbNext` is still disabled, so the
    // remaining commands are set anyway.
    QVERIFY(!EnableNavButtons(&window, false));
    QVERIFY(!static_cast<QWidget *>(commands.value(QStringLiteral("tbNext")))->isEnabled());
}

void TestSharedWidgets::goodsColumnsEditable()
{
    RowBuffer buffer;
    RowBufferModel model(buffer);
    DataGrid grid;
    // Each pair is a field name and a caption. Column 1 is `F_GDname`, where the ellipsis delegate
    // is expected.
    grid.setDesignedColumns({{QStringLiteral("F_GDcode"), QStringLiteral("编号")},
                             {QStringLiteral("F_GDname"), QStringLiteral("名称")},
                             {QStringLiteral("F_type"), QStringLiteral("类型")},
                             {QStringLiteral("F_spec"), QStringLiteral("规格")},
                             {QStringLiteral("F_unit"), QStringLiteral("单位")},
                             {QStringLiteral("F_amount"), QStringLiteral("数量")},
                             {QStringLiteral("F_price"), QStringLiteral("单价")}});
    grid.setModel(&model);
    EllipsisDelegate *button = SetGoodsColumnsEditable(grid);
    QVERIFY(button);
    QVERIFY(grid.isEditable());
    QCOMPARE(grid.view()->itemDelegateForColumn(1), button);
    QStringList readOnly;
    for (const GridColumn &column : model.gridColumns())
        if (column.readOnly)
            readOnly.append(column.fieldName);
    // Only code, amount and price stay editable; the four fields that describe the goods are
    // expected to be read-only.
    QCOMPARE(readOnly, (QStringList {"F_GDname", "F_type", "F_spec", "F_unit"}));
}

void TestSharedWidgets::moneyEditTextAndValue_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("two decimals at least") << 1234.5 << QStringLiteral("￥1,234.50");
    // The value is rounded to four decimals, so 0.12345 shows as 0.1235. Row 181 shows the padding
    // to at least two decimals.
    QTest::newRow("four at most") << 0.12345 << QStringLiteral("￥0.1235");
    QTest::newRow("zero") << 0.0 << QStringLiteral("￥0.00");
    // The minus sign goes before the currency sign.
    QTest::newRow("negative") << -12.0 << QStringLiteral("-￥12.00");
}

void TestSharedWidgets::moneyEditTextAndValue()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    MoneyEdit edit;
    edit.setValue(value);
    QCOMPARE(edit.text(), text);
    // Parsing the shown text must give back exactly the stored value.
    QCOMPARE(edit.valueFromText(text), edit.value());

    // Typing takes the sign and separators or plain digits.
    auto *typed = edit.findChild<QLineEdit *>();
    typed->clear();
    QTest::keyClicks(typed, QStringLiteral("2,500.75"));
    // This call turns the typed text into the value, so the comma separator in `2,500.75` is
    // accepted and gives 2500.75.
    edit.interpretText();
    QCOMPARE(edit.value(), 2500.75);
    // A trailing unit character makes parsing fail. Surrounding spaces, the currency sign and
    // separators are accepted.
    QVERIFY(!MoneyEdit::parse(QStringLiteral("12元")));
    QCOMPARE(*MoneyEdit::parse(QStringLiteral(" ￥1,000 ")), 1000.0);
}

QTEST_MAIN(TestSharedWidgets)
#include "tst_sharedwidgets.moc"
