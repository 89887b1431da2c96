/*
 * Drives the operator and role administration screens end to end by sending simulated mouse,
 * keyboard and input-method events to real windows. Each test runs against its own TestDatabase.
 * The helpers in the anonymous namespace find named controls, click tick boxes, tabs and combo
 * items where a user would, type text, seed employee and client rows with SQL, and read back
 * client names, log texts and role permissions. Each test signs in through a real LoginDialog,
 * opens a window, and scripts its modal editors with whenShown handlers that are set up before the
 * click that opens them. Outcomes are checked in the widgets, in the database, and in the messages
 * the prompter recorded.
 */
#include "access/LimitEditor.h"
#include "access/LoginDialog.h"
#include "access/OperatorAdmin.h"
#include "access/OperatorsWindow.h"
#include "access/PasswordDialog.h"
#include "access/SalesmanChooser.h"
#include "clients/ClientListPanel.h"
#include "clients/MainWindow.h"
#include "core/Passwords.h"
#include "support/ModalDialogs.h"
#include "support/TestDatabase.h"
#include "widgets/ButtonEdit.h"
#include "widgets/SqlListModel.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Looks up a descendant by object name. A missing control is warned about by name and returned as
// null, so the caller's QVERIFY fails with that name in the log.
template<typename T> T *child(QWidget &window, const QString &name)
{
    T *found = window.findChild<T *>(name);
    if (!found)
        qWarning() << "no control" << name;
    return found;
}

// Clicks any QAbstractButton (push, radio, tool button or check box) by name, at its centre. A
// failed QVERIFY here returns only from this helper, but the failure is still recorded for the
// test.
void click(QWidget &window, const QString &name)
{
    auto *button = child<QAbstractButton>(window, name);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks the tick box of the item `text` in a check list.
void clickCheck(QListWidget *list, const QString &text, int occurrence = 0)
{
    QVERIFY(list);
    // findItems lists exact matches in row order, so occurrence picks among items that share one
    // text. value() gives null past the end, and the next check catches that.
    QListWidgetItem *item = list->findItems(text, Qt::MatchExactly).value(occurrence);
    QVERIFY2(item, qPrintable(text));
    // Scrolling comes first so that visualItemRect is an on-screen rectangle the click can reach.
    list->scrollToItem(item);
    // The option mirrors what the view hands its style when painting, so the style reports the
    // same check-indicator rectangle the user sees. Clicking the item's centre would select it
    // rather than toggle it.
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = text;
    const QRect check = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, check.center());
}

// Clicks the tab's centre on the bar instead of calling setCurrentIndex, so the same signals fire
// as for a user. The final compare proves the click landed on the right tab.
void clickTab(QTabWidget *tabs, int index)
{
    QVERIFY(tabs);
    QTabBar *bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCOMPARE(tabs->currentIndex(), index);
}

// Opens the combo box's list and picks the item `text` in it.
void chooseInCombo(QComboBox *box, const QString &text)
{
    QVERIFY(box);
    // findText gives -1 when the text is absent, and the next check rejects that.
    const int row = box->findText(text);
    QVERIFY2(row >= 0, qPrintable(text));
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    // In the open list: to the item with the arrow keys, then Enter.
    QTest::keyClick(view, Qt::Key_Home);
    // Home makes row 0 current, so row presses of Down reach the target. For example, row 2 takes
    // two presses before Return.
    for (int i = 0; i < row; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    // QTRY_COMPARE waits, because the popup closes and commits the choice after the key event.
    QTRY_COMPARE(box->currentText(), text);
}

// Types as a user does: Latin letters on the keyboard, Chinese through the input method.
void typeText(QWidget *widget, const QString &text)
{
    QVERIFY(widget);
    for (const QChar c : text) {
        // Code points below 0x80 are sent as key clicks, because keyClick here takes a plain char.
        // Every other character is committed as its own QInputMethodEvent, the way an input method
        // delivers it.
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            QInputMethodEvent event;
            event.setCommitString(QString(c));
            QApplication::sendEvent(widget, &event);
        }
    }
}

// Clicks the control to focus it and selects any text in a line edit so that typing replaces it.
// It then types into whichever widget took focus, falling back to the named widget if nothing has
// focus.
void typeInto(QWidget &window, const QString &name, const QString &text)
{
    auto *widget = child<QWidget>(window, name);
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton);
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->selectAll();
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : widget;
    typeText(target, text);
}

// The row of `list` whose code column holds `code`, made current by a click.
void clickRow(QTreeWidget *list, const QString &code, bool doubleClick = false)
{
    QVERIFY(list);
    // Only column 1 is searched; these tests keep the code there. The first exact match is used.
    const QList<QTreeWidgetItem *> found = list->findItems(code, Qt::MatchExactly, 1);
    QVERIFY2(!found.isEmpty(), qPrintable(code));
    const QPoint at = list->visualItemRect(found.first()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // The single click selects the row first; the double-click at the same point then opens it for
    // editing.
    if (doubleClick)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The code is the first three characters of the name. For example, "AB" is shorter than three and
// is used whole, and names sharing a three-character prefix would get the same code.
bool addEmployee(DataServices &data, const QString &name)
{
    return data.RunSQL(QStringLiteral("INSERT INTO t_employee (F_code, F_name) VALUES (?, ?)"), {name.left(3), name});
}

// The number serves as the id and, prefixed with K, as the code: 2 gives K2. The salesman is
// stored by name, which is what the client-visibility checks depend on.
bool addClient(DataServices &data, int number, const QString &name, const QString &salesman)
{
    return data.RunSQL(
        QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_empName, F_country) VALUES (?, ?, ?, ?, ?)"),
        {number, QStringLiteral("K%1").arg(number), name, salesman, QStringLiteral("中国")});
}

// Signs in through the dialog as a user would.
OperatorLogin::Outcome signIn(AppContext &context, const QString &code, const QString &password)
{
    LoginDialog dialog(context, true);
    auto *codeEdit = dialog.findChild<QLineEdit *>(QStringLiteral("edtOperCode"));
    codeEdit->setText(code);
    // setText does not emit editingFinished, so the signal is raised by hand to trigger the
    // dialog's reaction to a finished code entry.
    emit codeEdit->editingFinished();
    dialog.findChild<QLineEdit *>(QStringLiteral("edtPassWord"))->setText(password);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    // The outcome is read after OK. A refused sign-in reports Stay, as the failing cases below
    // expect.
    return dialog.outcome();
}

QStringList clientNames(MainWindow &window)
{
    // The list is sorted so comparisons do not depend on the model's row order. The expected lists
    // are written in sorted order too.
    SqlListModel *model = window.clients()->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->value(row, QStringLiteral("F_name")).toString());
    names.sort();
    return names;
}

// Returns every LogRec operation text. If the query fails to open, the list is empty, so the
// failure shows up as missing entries.
QStringList logTexts(DataServices &data)
{
    QSqlQuery query(data.database().connection());
    QStringList texts;
    if (data.OpenQuery(query, QStringLiteral("SELECT F_OperType FROM LogRec")))
        while (query.next())
            texts.append(query.value(0).toString());
    return texts;
}

// Returns one role's permission codes in ascending order, for example {"209", "901"}. An unknown
// role gives an empty list.
QStringList limitsOf(DataServices &data, const QString &role)
{
    QSqlQuery query(data.database().connection());
    QStringList codes;
    if (data.OpenQuery(query, QStringLiteral("SELECT F_LmtCode FROM PartLimit WHERE F_PartCode = ? ORDER BY F_LmtCode"),
                       {role}))
        while (query.next())
            codes.append(query.value(0).toString());
    return codes;
}

} // namespace

// Each slot builds its own TestDatabase, so no test sees another test's rows.
class TestOperators : public QObject
{
    Q_OBJECT
private slots:
    void roleMadeHereRestrictsNextSignIn_data();
    void roleMadeHereRestrictsNextSignIn();
    void untickedPermissionHidesCommand();
    void passwordChangedHere();
    void deletingRolesAndOperators();
    void chooserTicksWholeNames();
    void operatorChecks();
    void signInHistoryShown();
};

void TestOperators::roleMadeHereRestrictsNextSignIn_data()
{
    // rule selects the role's radio button rbEmpFlag<rule>; visible is the sorted list of client
    // names the new operator must see.
    QTest::addColumn<int>("rule");
    QTest::addColumn<QStringList>("visible");
    // In both rows the third employee's client stays hidden: under rule 1 only the operator's own
    // client shows, and under rule 2 only the two salesmen ticked in the chooser.
    QTest::newRow("only own clients") << 1 << QStringList {"王五的客户"};
    QTest::newRow("listed salesmen") << 2 << QStringList {"O'Hara的客户", "王五的客户"};
}

void TestOperators::roleMadeHereRestrictsNextSignIn()
{
    QFETCH(int, rule);
    QFETCH(QStringList, visible);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    DataServices &data = db.data();
    // Three employees, one per client. The third is never picked, so its client must be hidden in
    // every row.
    for (const QString &name : {QStringLiteral("王五"), QStringLiteral("O'Hara"), QStringLiteral("赵六")})
        QVERIFY(addEmployee(data, name));
    QVERIFY(addClient(data, 1, QStringLiteral("王五的客户"), QStringLiteral("王五")));
    QVERIFY(addClient(data, 2, QStringLiteral("O'Hara的客户"), QStringLiteral("O'Hara")));
    QVERIFY(addClient(data, 3, QStringLiteral("赵六的客户"), QStringLiteral("赵六")));
    // Signs in as the built-in operator with an empty password so the administration window can be
    // opened.
    QCOMPARE(signIn(db.context(), QStringLiteral("000"), {}), OperatorLogin::Outcome::SignedIn);

    OperatorsWindow window(db.context());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Tab 1 is the role page, so btnAdd below opens the editor titled for roles.
    clickTab(child<QTabWidget>(window, QStringLiteral("pcOperGl")), 1);
    // The role: typed through with Enter, the rule by its radio button, the salesmen in the chooser.
    whenShown<LimitEditor>([rule](LimitEditor &editor) {
        editor.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &editor);
        QCOMPARE(editor.windowTitle(), QStringLiteral("角色权限"));
        typeInto(editor, QStringLiteral("edtPartCode"), QStringLiteral("010"));
        // Enter moves focus to the name field, as the next check pins down.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edtPartName"));
        typeText(QApplication::focusWidget(), QStringLiteral("业务员"));
        auto *salesmen = child<ButtonEdit>(editor, QStringLiteral("cbeEmpName"));
        // The salesman box stays hidden until rule 2 is chosen.
        QVERIFY(!salesmen->isVisible());
        click(editor, QStringLiteral("rbEmpFlag%1").arg(rule));
        QCOMPARE(salesmen->isVisible(), rule == 2);
        if (rule == 2) {
            whenShown<SalesmanChooser>([](SalesmanChooser &chooser) {
                chooser.activateWindow();
                QTRY_COMPARE(QApplication::activeWindow(), &chooser);
                auto *list = child<QListWidget>(chooser, QStringLiteral("clbEmp"));
                clickCheck(list, QStringLiteral("王五"));
                clickCheck(list, QStringLiteral("O'Hara"));
                click(chooser, QStringLiteral("btnOk"));
            });
            // The box's button opens the chooser handled just above. The result is a
            // comma-separated list of single-quoted names, with the apostrophe doubled.
            QTest::mouseClick(salesmen->button(), Qt::LeftButton);
            QCOMPARE(salesmen->text(), QStringLiteral("'王五','O''Hara'"));
        }
        clickTab(child<QTabWidget>(editor, QStringLiteral("pcLimit")), 1);
        auto *permissions = child<QListWidget>(editor, QStringLiteral("clbPartLimit"));
        // Every permission's name reads whole in its cell, and whole on hover.
        QVERIFY(permissions->count() > 40);
        for (int i = 0; i < permissions->count(); ++i) {
            const QListWidgetItem *item = permissions->item(i);
            // Each cell's width minus the text's advance must leave at least a check indicator's
            // width, so no name is cut short.
            QVERIFY2(permissions->gridSize().width() - permissions->fontMetrics().horizontalAdvance(item->text())
                         >= permissions->style()->pixelMetric(QStyle::PM_IndicatorWidth),
                     qPrintable(item->text()));
            QCOMPARE(item->toolTip(), item->text());
        }
        // This is the only permission ticked; the check after the click expects it stored as code
        // 201 for role 010.
        clickCheck(permissions, QStringLiteral("客户-新增"));
        click(editor, QStringLiteral("btnSave"));
        QVERIFY(editor.isVisible()); // cleared for the next role
        QCOMPARE(child<QLineEdit>(editor, QStringLiteral("edtPartCode"))->text(), QString());
        QCOMPARE(child<QLabel>(editor, QStringLiteral("lblSaved"))->text(), QStringLiteral("角色“010”已保存。"));
        click(editor, QStringLiteral("btnExit"));
    });
    // The editor handler runs inside this click. When the click returns, the status label repeats
    // the saved message and no prompt has been raised.
    click(window, QStringLiteral("btnAdd"));
    QCOMPARE(child<QLabel>(window, QStringLiteral("lblStatus"))->text(), QStringLiteral("角色“010”已保存。"));
    QCOMPARE(db.prompter().messageTexts(), QStringList());
    QCOMPARE(limitsOf(data, QStringLiteral("010")), QStringList {"201"});

    // Tab 0 is the operator page, so the same editor class now opens for a new operator.
    clickTab(child<QTabWidget>(window, QStringLiteral("pcOperGl")), 0);
    whenShown<LimitEditor>([](LimitEditor &editor) {
        editor.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &editor);
        QCOMPARE(editor.windowTitle(), QStringLiteral("用户权限"));
        typeInto(editor, QStringLiteral("edtCode"), QStringLiteral("050"));
        typeInto(editor, QStringLiteral("cbbName"), QStringLiteral("王五"));
        typeInto(editor, QStringLiteral("edtPassWord"), QStringLiteral("wu5"));
        // Picks the role just saved, by its name, from the role combo.
        chooseInCombo(child<QComboBox>(editor, QStringLiteral("cbbPart")), QStringLiteral("业务员"));
        click(editor, QStringLiteral("btnSave"));
        click(editor, QStringLiteral("btnExit"));
    });
    click(window, QStringLiteral("btnAdd"));
    QCOMPARE(db.prompter().messageTexts(), QStringList());
    QVERIFY(!window.operatorList()->findItems(QStringLiteral("050"), Qt::MatchExactly, 1).isEmpty());
    window.close();

    // Signing in as the new operator applies its role: the client list and the menu actions follow
    // that role.
    QCOMPARE(signIn(db.context(), QStringLiteral("050"), QStringLiteral("wu5")), OperatorLogin::Outcome::SignedIn);
    MainWindow main(db.context());
    main.applySignIn();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTRY_COMPARE(clientNames(main), visible);
    // Action201 matches the one ticked permission. Action203 was not ticked, so it is hidden.
    QVERIFY(main.findChild<QAction *>(QStringLiteral("Action201"))->isVisible());
    QVERIFY(!main.findChild<QAction *>(QStringLiteral("Action203"))->isVisible());

    const QStringList log = logTexts(data);
    // Exactly one log entry for each creation, and the password text never appears in any entry.
    QVERIFY(log.filter(QStringLiteral("新增角色 010")).size() == 1);
    QVERIFY(log.filter(QStringLiteral("新增操作员 050")).size() == 1);
    QVERIFY(log.filter(QStringLiteral("wu5")).isEmpty());
    // Queues a Yes so that any confirmation raised by closing the main window is answered.
    db.prompter().answers.enqueue(Prompter::Yes);
    main.close();
}

void TestOperators::untickedPermissionHidesCommand()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    DataServices &data = db.data();
    // Two catalogue entries with one name: only the code tells them apart.
    QVERIFY(data.RunSQL(QStringLiteral("UPDATE Limits SET F_Name = ? WHERE F_Code IN ('201', '901')"),
                        {QStringLiteral("新增")}));
    // Role 020 is granted 201 and 209. Permission 901 now shares 201's name but is not granted.
    QVERIFY(data.RunSQL(QStringLiteral("INSERT INTO PartList (F_Code, F_Name, F_empFlag) VALUES ('020', '文员', 0)")));
    for (const char *code : {"201", "209"})
        QVERIFY(data.RunSQL(QStringLiteral("INSERT INTO PartLimit (F_PartCode, F_LmtCode) VALUES ('020', ?)"),
                            {QString::fromLatin1(code)}));
    QVERIFY(data.RunSQL(QStringLiteral("INSERT INTO OperList (F_Code, F_Name, F_PassWord, F_PartCode) "
                                       "VALUES ('021', '文员甲', '', '020')")));
    QCOMPARE(signIn(db.context(), QStringLiteral("000"), {}), OperatorLogin::Outcome::SignedIn);

    OperatorsWindow window(db.context());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    clickTab(child<QTabWidget>(window, QStringLiteral("pcOperGl")), 1);
    // Handles the editor opened by the double-click on role 020 further down, which must come up
    // in change mode.
    whenShown<LimitEditor>([](LimitEditor &editor) {
        editor.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &editor);
        QCOMPARE(editor.mode(), EditMode::Change);
        clickTab(child<QTabWidget>(editor, QStringLiteral("pcLimit")), 1);
        auto *list = child<QListWidget>(editor, QStringLiteral("clbPartLimit"));
        // Four columns: the fifth permission starts the second row.
        QList<QRect> cells;
        for (int i = 0; i < 5; ++i)
            cells.append(list->visualItemRect(list->item(i)));
        // Items 1 to 3 sit level with item 0, each to the right of the one before. Item 4 wraps
        // below, back at the left edge.
        for (int i = 1; i < 4; ++i)
            QVERIFY2(cells.at(i).top() == cells.at(0).top() && cells.at(i).left() > cells.at(i - 1).left(),
                     qPrintable(QStringLiteral("item %1").arg(i)));
        QVERIFY(cells.at(4).top() > cells.at(0).top());
        QCOMPARE(cells.at(4).left(), cells.at(0).left());
        // The fourth cell ends inside the viewport, so the row needs no horizontal scrolling.
        QVERIFY(cells.at(3).right() <= list->viewport()->width());
        const QList<QListWidgetItem *> same = list->findItems(QStringLiteral("新增"), Qt::MatchExactly);
        QCOMPARE(same.size(), 2);
        // Row order puts 201 before 901, so index 0 of the two same-named items is the granted
        // one.
        QCOMPARE(same.at(0)->checkState(), Qt::Checked); // 201
        QCOMPARE(same.at(1)->checkState(), Qt::Unchecked); // 901
        // Clicking both toggles them, turning 201 off and 901 on. That leaves {209, 901}, as
        // checked after the double-click.
        clickCheck(list, QStringLiteral("新增"), 0);
        clickCheck(list, QStringLiteral("新增"), 1);
        click(editor, QStringLiteral("btnSave"));
        // Saving in change mode closes the editor, unlike the new-role save above, which clears it
        // for the next role.
        QVERIFY(!editor.isVisible());
    });
    clickRow(window.roleList(), QStringLiteral("020"), true);
    QCOMPARE(limitsOf(data, QStringLiteral("020")), (QStringList {"209", "901"}));
    // The change entry in the log names the removed permission by its code.
    QVERIFY(logTexts(data).filter(QStringLiteral("修改角色 020")).value(0).contains(QStringLiteral("取消权限 201")));
    window.close();

    // Operator 021's role no longer has 201, so Action201 is hidden after applySignIn, while 209
    // and 901 are shown.
    QCOMPARE(signIn(db.context(), QStringLiteral("021"), {}), OperatorLogin::Outcome::SignedIn);
    MainWindow main(db.context());
    main.applySignIn();
    QVERIFY(!main.findChild<QAction *>(QStringLiteral("Action201"))->isVisible());
    QVERIFY(main.findChild<QAction *>(QStringLiteral("Action209"))->isVisible());
    QVERIFY(main.findChild<QAction *>(QStringLiteral("Action901"))->isVisible());
}

void TestOperators::passwordChangedHere()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    DataServices &data = db.data();
    // The hash comes from Passwords::SavePass, so the stored value is what a real save would
    // produce.
    QVERIFY(data.RunSQL(QStringLiteral("INSERT INTO OperList (F_Code, F_Name, F_PassWord, F_PartCode) "
                                       "VALUES ('030', '李四', ?, '001')"),
                        {*Passwords::SavePass(QStringLiteral("old1"))}));
    QCOMPARE(signIn(db.context(), QStringLiteral("000"), {}), OperatorLogin::Outcome::SignedIn);

    // The administrator changes the description only: the password box is empty and keeps it.
    OperatorsWindow window(db.context());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    whenShown<LimitEditor>([](LimitEditor &editor) {
        editor.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &editor);
        auto *password = child<QLineEdit>(editor, QStringLiteral("edtPassWord"));
        QCOMPARE(password->text(), QString());
        // In edit mode the code field is disabled.
        QVERIFY(!child<QLineEdit>(editor, QStringLiteral("edtCode"))->isEnabled());
        typeInto(editor, QStringLiteral("Mem1"), QStringLiteral("销售部"));
        click(editor, QStringLiteral("btnSave"));
    });
    // Selecting the row and then clicking btnEdit opens the editor handled above.
    clickRow(window.operatorList(), QStringLiteral("030"));
    click(window, QStringLiteral("btnEdit"));
    QCOMPARE(db.prompter().messageTexts(), QStringList());
    // Column 4 of the operator list shows the description.
    QCOMPARE(window.operatorList()->findItems(QStringLiteral("030"), Qt::MatchExactly, 1).value(0)->text(4),
             QStringLiteral("销售部"));
    window.close();
    // The old password still signs in, proving that the empty box left it unchanged.
    QCOMPARE(signIn(db.context(), QStringLiteral("030"), QStringLiteral("old1")), OperatorLogin::Outcome::SignedIn);

    // 李四 changes his own password: a wrong old one, then a mistyped repetition, then for real.
    PasswordDialog dialog(db.context());
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Types the old password, presses Enter, types the new one, presses Enter, types the
    // repetition, then clicks OK. The focus check proves that Enter moves to the next field.
    auto fill = [&dialog](const QString &old, const QString &next, const QString &again) {
        typeInto(dialog, QStringLiteral("edtOldPass"), old);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edtNewPass"));
        typeText(QApplication::focusWidget(), next);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        typeText(QApplication::focusWidget(), again);
        click(dialog, QStringLiteral("btnOk"));
    };
    fill(QStringLiteral("wrong"), QStringLiteral("new2"), QStringLiteral("new2"));
    // A wrong old password produces the first refusal message.
    QCOMPARE(db.prompter().messageTexts(), QStringList {"旧口令输入错误，不能更改！"});
    fill(QStringLiteral("old1"), QStringLiteral("new2"), QStringLiteral("new3"));
    // A repetition that does not match is refused. The dialog stays open, and the next sign-in
    // proves the password is unchanged.
    QCOMPARE(db.prompter().messageTexts().last(), QStringLiteral("新口令错误，不能更改！"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(signIn(db.context(), QStringLiteral("030"), QStringLiteral("old1")), OperatorLogin::Outcome::SignedIn);
    // Clears the recorded messages so the success check sees only one message.
    db.prompter().clear();
    fill(QStringLiteral("old1"), QStringLiteral("new2"), QStringLiteral("new2"));
    QCOMPARE(db.prompter().messageTexts(), QStringList {"更改口令成功！"});
    QVERIFY(!dialog.isVisible());

    // After the change, the old password gives Stay and the new one signs in.
    QCOMPARE(signIn(db.context(), QStringLiteral("030"), QStringLiteral("old1")), OperatorLogin::Outcome::Stay);
    QCOMPARE(signIn(db.context(), QStringLiteral("030"), QStringLiteral("new2")), OperatorLogin::Outcome::SignedIn);
    const QStringList log = logTexts(data);
    // The log has exactly one entry for the change, and it contains neither password text.
    QVERIFY(log.filter(QStringLiteral("更改密码 030")).size() == 1);
    QVERIFY(log.filter(QStringLiteral("new2")).isEmpty());
    QVERIFY(log.filter(QStringLiteral("old1")).isEmpty());
}

void TestOperators::deletingRolesAndOperators()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    DataServices &data = db.data();
    // Role 040 has operator 043, role 041 has no operator, and role 042 belongs to 044 with
    // permission 103.
    QVERIFY(data.RunSQL(QStringLiteral("INSERT INTO PartList (F_Code, F_Name, F_empFlag) VALUES "
                                       "('040', '有人', 0), ('041', '无人', 0), ('042', '管理员', 0)")));
    QVERIFY(data.RunSQL(QStringLiteral("INSERT INTO PartLimit (F_PartCode, F_LmtCode) VALUES "
                                       "('040', '201'), ('041', '201'), ('042', '103')")));
    QVERIFY(data.RunSQL(QStringLiteral("INSERT INTO OperList (F_Code, F_Name, F_PassWord, F_PartCode) VALUES "
                                       "('043', '甲', '', '040'), ('044', '乙', '', '042')")));

    // An operator who may open the window but not delete: no button, the key does nothing.
    QVERIFY(data.RunSQL(QStringLiteral("DELETE FROM PartLimit WHERE F_PartCode = '042'")));
    QCOMPARE(signIn(db.context(), QStringLiteral("044"), {}), OperatorLogin::Outcome::SignedIn);
    {
        OperatorsWindow window(db.context());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!child<QPushButton>(window, QStringLiteral("btnDel"))->isVisible());
        clickRow(window.operatorList(), QStringLiteral("043"));
        QTest::keyClick(window.operatorList(), Qt::Key_Delete);
        QCOMPARE(db.prompter().messageTexts(), QStringList());
        // Operator 043 still exists after the Delete key.
        QCOMPARE(data.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM OperList WHERE F_Code = '043'")), 1);
    }

    // Granting 103 again and signing in again makes btnDel visible.
    QVERIFY(data.RunSQL(QStringLiteral("INSERT INTO PartLimit (F_PartCode, F_LmtCode) VALUES ('042', '103')")));
    QCOMPARE(signIn(db.context(), QStringLiteral("044"), {}), OperatorLogin::Outcome::SignedIn);
    OperatorsWindow window(db.context());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(child<QPushButton>(window, QStringLiteral("btnDel"))->isVisible());
    // The built-in operator: neither changed (double-click) nor deleted (Delete key).
    clickRow(window.operatorList(), QStringLiteral("000"), true);
    QTest::keyClick(window.operatorList(), Qt::Key_Delete);
    // The double-click and the Delete key are each refused with one message, in that order.
    QCOMPARE(db.prompter().messageTexts(),
             (QStringList {"此用户为系统专用用户，不能被编辑！", "此用户为系统专用用户，不能被删除！"}));
    db.prompter().clear();

    clickTab(child<QTabWidget>(window, QStringLiteral("pcOperGl")), 1);
    clickRow(window.roleList(), QStringLiteral("040"));
    // The Yes answers the confirmation. The check for remaining operators then refuses the delete
    // anyway.
    db.prompter().answers.enqueue(Prompter::Yes);
    QTest::keyClick(window.roleList(), Qt::Key_Delete);
    QCOMPARE(db.prompter().messageTexts(),
             (QStringList {"真的要删除当前角色有人吗？", "该角色下还有操作员，不能删除！"}));
    // The role's permissions and its list row survive the refused delete.
    QCOMPARE(limitsOf(data, QStringLiteral("040")), QStringList {"201"});
    QVERIFY(!window.roleList()->findItems(QStringLiteral("040"), Qt::MatchExactly, 1).isEmpty());

    clickRow(window.roleList(), QStringLiteral("041"));
    db.prompter().answers.enqueue(Prompter::Yes);
    // Deleting through the button removes the role row, its permissions and its list row, and
    // writes one log entry.
    click(window, QStringLiteral("btnDel"));
    QCOMPARE(data.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM PartList WHERE F_Code = '041'")), 0);
    QCOMPARE(limitsOf(data, QStringLiteral("041")), QStringList());
    QVERIFY(window.roleList()->findItems(QStringLiteral("041"), Qt::MatchExactly, 1).isEmpty());
    QCOMPARE(logTexts(data).filter(QStringLiteral("删除角色 041")).size(), 1);
}

void TestOperators::chooserTicksWholeNames()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("AB"), QStringLiteral("O'Hara")})
        QVERIFY(addEmployee(db.data(), name));
    // The initial list separates its entries with a full-width comma and names X, which no
    // employee has. Only whole names are ticked, so A stays unticked even though AB starts with
    // it.
    SalesmanChooser chooser(db.context(), QStringLiteral("'AB'，'X'"));
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    auto *list = child<QListWidget>(chooser, QStringLiteral("clbEmp"));
    QCOMPARE(list->findItems(QStringLiteral("A"), Qt::MatchExactly).value(0)->checkState(), Qt::Unchecked);
    QCOMPARE(list->findItems(QStringLiteral("AB"), Qt::MatchExactly).value(0)->checkState(), Qt::Checked);
    clickCheck(list, QStringLiteral("O'Hara"));
    // X is dropped because no item carries it. AB and O'Hara are written quoted, with the
    // apostrophe doubled.
    QCOMPARE(chooser.listText(), QStringLiteral("'AB','O''Hara'"));
    // Session::parseSalesmanList undoes that quoting and returns the plain names.
    QCOMPARE(Session::parseSalesmanList(chooser.listText()), (QStringList {"AB", "O'Hara"}));

    // A stored list with an apostrophe is ticked again when the chooser opens on it.
    SalesmanChooser again(db.context(), chooser.listText());
    auto *second = child<QListWidget>(again, QStringLiteral("clbEmp"));
    QCOMPARE(second->findItems(QStringLiteral("O'Hara"), Qt::MatchExactly).value(0)->checkState(), Qt::Checked);
}

void TestOperators::operatorChecks()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    DataServices &data = db.data();
    // Role 060 is stored with F_Flag true; the checks below treat it as disabled.
    QVERIFY(data.RunSQL(QStringLiteral("INSERT INTO PartList (F_Code, F_Name, F_Flag, F_empFlag) VALUES "
                                       "('060', '停用角色', ?, 0)"),
                        {true}));
    QCOMPARE(signIn(db.context(), QStringLiteral("000"), {}), OperatorLogin::Outcome::SignedIn);
    OperatorAdmin admin(db.context());
    OperatorRecord first {QStringLiteral("061"), QStringLiteral("丙"), QStringLiteral("001"), {}, {}, false};
    QVERIFY(admin.saveOperator(EditMode::New, {}, first, QStringLiteral("p")).ok);
    // Saving the same record again in New mode fails on the duplicate code.
    QCOMPARE(admin.saveOperator(EditMode::New, {}, first, QStringLiteral("p")).message,
             QStringLiteral("操作员编号重复!"));
    OperatorRecord sameName = first;
    sameName.code = QStringLiteral("062");
    // A new code with the same name fails on the name instead.
    QCOMPARE(admin.saveOperator(EditMode::New, {}, sameName, {}).message, QStringLiteral("操作员姓名重复，请修改!"));
    // Changing without a new password keeps the hash; the name may stay as it is.
    const QString hash = *data.GetFieldValue(QStringLiteral("SELECT F_PassWord FROM OperList WHERE F_Code = '061'"));
    first.mem = QStringLiteral("说明");
    // In change mode under the same code, std::nullopt as the password lets the save succeed and
    // leaves the stored hash byte-for-byte the same.
    QVERIFY(admin.saveOperator(EditMode::Change, QStringLiteral("061"), first, std::nullopt).ok);
    QCOMPARE(*data.GetFieldValue(QStringLiteral("SELECT F_PassWord FROM OperList WHERE F_Code = '061'")), hash);

    // A disabled role is not offered, except to the operator who has it.
    auto codes = [](const QList<CodeName> &roles) {
        QStringList list;
        for (const CodeName &role : roles)
            list.append(role.code);
        return list;
    };
    // With no argument, only role 001 is offered. Passing 060 as the current role adds it back.
    QCOMPARE(codes(*admin.roleChoices()), QStringList {"001"});
    QCOMPARE(codes(*admin.roleChoices(QStringLiteral("060"))), (QStringList {"001", "060"}));

    // An operator of a disabled or a deleted role is refused at sign-in.
    first.roleCode = QStringLiteral("060");
    QVERIFY(data.RunSQL(QStringLiteral("UPDATE OperList SET F_PartCode = '060' WHERE F_Code = '061'")));
    db.prompter().clear();
    // Both a disabled role and the nonexistent role 099 give Stay, with the same message recorded
    // twice.
    QCOMPARE(signIn(db.context(), QStringLiteral("061"), QStringLiteral("p")), OperatorLogin::Outcome::Stay);
    QVERIFY(data.RunSQL(QStringLiteral("UPDATE OperList SET F_PartCode = '099' WHERE F_Code = '061'")));
    QCOMPARE(signIn(db.context(), QStringLiteral("061"), QStringLiteral("p")), OperatorLogin::Outcome::Stay);
    QCOMPARE(db.prompter().messageTexts(),
             QStringList(2, QStringLiteral("此操作员所属的角色已被禁用或不存在，请与系统管理员联系！")));
    // The refused attempts leave the administrator's session in place.
    QCOMPARE(db.context().session().CurOperCode, QStringLiteral("000"));
}

// The administrator sees when each operator last signed in and the wrong passwords since then.
void TestOperators::signInHistoryShown()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    OperatorAdmin admin(db.context());
    QCOMPARE(signIn(db.context(), QStringLiteral("000"), {}), OperatorLogin::Outcome::SignedIn);
    // Operator 061 will sign in; 062 never does.
    for (const char *code : {"061", "062"}) {
        const OperatorRecord record {QString::fromLatin1(code),
                                     QStringLiteral("丙") + QString::fromLatin1(code),
                                     QStringLiteral("001"),
                                     {},
                                     {},
                                     false};
        QVERIFY(admin.saveOperator(EditMode::New, {}, record, QStringLiteral("p")).ok);
    }
    // The fixed clock makes the stored sign-in time exact, so the list text can be compared as a
    // string.
    db.clock().set(QDateTime(QDate(2026, 12, 12), QTime(8, 5, 0)));
    QCOMPARE(signIn(db.context(), QStringLiteral("061"), QStringLiteral("p")), OperatorLogin::Outcome::SignedIn);
    db.clock().set(QDateTime(QDate(2026, 12, 12), QTime(9, 0, 0)));
    // Two wrong passwords after the last success are counted as 2 in column 6.
    QCOMPARE(signIn(db.context(), QStringLiteral("061"), QStringLiteral("x")), OperatorLogin::Outcome::Stay);
    QCOMPARE(signIn(db.context(), QStringLiteral("061"), QStringLiteral("y")), OperatorLogin::Outcome::Stay);
    // The administrator signs in at the later clock setting, which becomes 000's last sign-in with
    // no failures.
    QCOMPARE(signIn(db.context(), QStringLiteral("000"), {}), OperatorLogin::Outcome::SignedIn);

    OperatorsWindow window(db.context());
    QTreeWidget *list = window.operatorList();
    QCOMPARE(list->headerItem()->text(5), QStringLiteral("最后登录"));
    QCOMPARE(list->headerItem()->text(6), QStringLiteral("密码错误次数"));
    QHash<QString, QStringList> rows;
    // Rows are keyed by the code in column 1 and hold columns 5 and 6, last sign-in and failure
    // count.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.insert(list->topLevelItem(i)->text(1), {list->topLevelItem(i)->text(5), list->topLevelItem(i)->text(6)});
    QCOMPARE(rows.value(QStringLiteral("061")), (QStringList {"2026-12-12 08:05:00", "2"}));
    // An operator who never signed in shows empty cells, and so does a zero failure count, as
    // 000's row shows.
    QCOMPARE(rows.value(QStringLiteral("062")), (QStringList {"", ""}));
    QCOMPARE(rows.value(QStringLiteral("000")), (QStringList {"2026-12-12 09:00:00", ""}));
}

// QTEST_MAIN supplies main with an application object, which these widget tests need.
QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
