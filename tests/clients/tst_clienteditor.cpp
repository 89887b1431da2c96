/*
 * Exercises ClientEditor, ClientRecord and the client commands of MainWindow against a
 * TestDatabase. Its prompter records every message and replays queued answers, and its desktop
 * records the links and mails it is asked to open. The helpers insert clients by SQL and read rows
 * back by column name, so tests check what was written and not only what the widgets show. Most
 * tests prepare the editor in New or Change mode, set controls by object name, call confirm() or
 * press Ctrl+S, then check prompts, the dialog's state and the rows of t_client, t_linkman and
 * t_GooDrec. Some tests use a second connection or thread as another running copy.
 */
#include "clients/ClientEditor.h"
#include "clients/ClientListPanel.h"
#include "clients/ClientRecord.h"
#include "clients/MainWindow.h"
#include "core/Backup.h"
#include "core/BackupRestore.h"
#include "core/PickLists.h"
#include "core/RestoreStamp.h"
#include "core/Session.h"
#include "core/WebAddress.h"
#include "db/Database.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"
#include "support/ClientGenerator.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/ClosingKeyGuard.h"
#include "widgets/DataGrid.h"
#include "widgets/RowBuffer.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <thread>

namespace {

// Inserts a client with the given number (F_cltID), code, name and salesman, with the country
// fixed. It returns the highest F_ID, taken as the new row's id, or 0 if nothing comes back. The
// F_ID and the number are separate values, and several tests depend on telling them apart.
qint64 addClient(TestDatabase &db, qint64 number, const QString &code, const QString &name,
                 const QString &salesman = {})
{
    db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_empName, F_country) "
                                    "VALUES (?, ?, ?, ?, '中国')"),
                     {number, code, name, salesman});
    return db.data().GetIntValue(QStringLiteral("SELECT max(F_ID) FROM t_client")).value_or(0);
}

// Reads the row with that F_ID into a map keyed by lower-cased column names, so lookups work
// whatever case the engine reports. An unknown id or a failed query gives an empty map.
QVariantMap clientRow(TestDatabase &db, qint64 id)
{
    QSqlQuery query(db.database().connection());
    query.prepare(QStringLiteral("SELECT * FROM t_client WHERE F_ID = ?"));
    query.addBindValue(id);
    QVariantMap row;
    if (query.exec() && query.next()) {
        for (int i = 0; i < query.record().count(); ++i)
            row.insert(query.record().fieldName(i).toLower(), query.value(i));
    }
    return row;
}

// Returns the first column of the first row as an integer, or -1 when there is none, so a failed
// query can never pass for a count of 0.
qint64 count(TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    return db.data().GetIntValue(sql, params).value_or(-1);
}

// findChild that logs the missing control's name, so a null pointer used later comes with a
// readable cause.
template<typename T> T *child(QWidget &window, const QString &name)
{
    T *found = window.findChild<T *>(name);
    if (!found)
        qWarning("no control %s", qPrintable(name));
    return found;
}

// Sets the text of a line edit with that name, or otherwise the edit text of a combo box with that
// name. If there is neither, nothing happens.
void setText(ClientEditor &editor, const QString &control, const QString &text)
{
    if (auto *edit = editor.findChild<QLineEdit *>(control))
        edit->setText(text);
    else if (auto *box = editor.findChild<QComboBox *>(control))
        box->setEditText(text);
}

} // namespace

class TestClientEditor : public QObject
{
    Q_OBJECT
private slots:
    void controlsAndPages();
    void automaticCodes_data();
    void automaticCodes();
    void duplicateCode();
    void duplicateName();
    void emptyNameAndContinuousNew();
    void ownSalesmanAlwaysSaved();
    void listedSalesmenOnly();
    void textsWithinTheirColumns();
    void gridCellStopsAtItsColumn();
    void cancelledNewClientLeavesNothing();
    void unfinishedRowsDropped();
    void customDatesAndQq();
    void clientWithoutNumber();
    void failedSaveLosesNothing();
    void busyDatabaseIsSaid();
    void nameTakenByAnotherCopyMeanwhile();
    void productCodeFillsLine();
    void tickedContactIsTheMainContact();
    void navigatorFollowsList();
    void linksOpenOnlyAddresses_data();
    void linksOpenOnlyAddresses();
    void linkButtons();
    void twoCopiesSaveAtOnce();
    void editorOpenedBeforeARestoreSavesNothingAfterIt();
    void mainWindowCommands();
    void secondCtrlSDeletesNothing();
    void savedClientIsCurrentAndSelected_data();
    void savedClientIsCurrentAndSelected();
    void closingWithChangesAsks_data();
    void closingWithChangesAsks();
    void industryPickedWithKeys_data();
    void industryPickedWithKeys();
};

void TestClientEditor::controlsAndPages()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // SysKeyValues 0 and 8 give custom captions. The label checks below expect these two to
    // replace their defaults, while fields with no caption keep their default labels.
    db.context().session().SysKeyValues[0] = QStringLiteral("微信号");
    db.context().session().SysKeyValues[8] = QStringLiteral("成立日期");
    ClientEditor editor(db.context());
    // The checks below are of a new, empty client.
    QVERIFY(editor.prepare(EditMode::New));
    QCOMPARE(editor.windowTitle(), QStringLiteral("客户档案 - 新增"));
    // Every listed control must exist under its object name.
    for (const char *name :
         {"edtName",     "edtcode",     "cbbtype",      "edthangye",   "cbblaiyuan", "cbbcountry",  "cbbprovince",
          "edtcity",     "edtPostcode", "edtaddress",   "edtPhone",    "edtFax",     "edthomepage", "edtEmail",
          "edtEnrol",    "edtshuihao",  "edtkhbank",    "edtbankcode", "edtgood",    "cbbxuqiu",    "cbbEmpname",
          "dtpeditdate", "CheckBox2",   "Mem",          "edtLXRname",  "cbbLXRdept", "cbbLXRduty",  "edtLXRphone",
          "edtLXRemail", "edtLXRqq",    "edtZF1",       "edtZF5",      "rceSZ1",     "rceSZ3",      "dtpRQ1",
          "dtpRQ3",      "CheckBox1",   "DBNavigator1", "Button1",     "Button2"})
        QVERIFY2(editor.findChild<QWidget *>(QString::fromLatin1(name)), name);
    QStringList pages;
    for (int i = 0; i < editor.pages()->count(); ++i)
        pages << editor.pages()->tabText(i);
    // The tab texts are compared with their padding spaces.
    QCOMPARE(pages, (QStringList {" 备注信息 ", " 主联系人 ", " 联 系 人 ", " 客户产品 ", " 自定义项 "}));
    QCOMPARE(editor.pages()->currentIndex(), 0);
    // A new client starts with continuous new ticked and shown, and the navigator hidden.
    QVERIFY(editor.continuousBox()->isChecked());
    QVERIFY(!editor.continuousBox()->isHidden());
    QVERIFY(editor.navigator()->isHidden());
    // The edit date starts at today's date by the test database's clock.
    QCOMPARE(child<QDateEdit>(editor, "dtpeditdate")->date(), QDate(2026, 12, 11));

    // The line buttons belong to the two grids.
    auto *newLine = child<QPushButton>(editor, "btnNewLine");
    // Hidden while the first page is current, and shown once a grid page is.
    QVERIFY(newLine->isHidden());
    editor.pages()->setCurrentIndex(ClientEditor::ContactsPage);
    QVERIFY(!newLine->isHidden());
    newLine->click();
    // On the contacts page the new-line button adds a row to the contacts buffer, and the
    // delete-line button removes it again.
    QCOMPARE(editor.contacts().rowCount(), 1);
    editor.findChild<QPushButton *>(QStringLiteral("btnDeleteLine"))->click();
    QCOMPARE(editor.contacts().rowCount(), 0);

    // Custom captions replace the labels that have one.
    QStringList labels;
    for (QLabel *label : editor.pages()->widget(ClientEditor::CustomPage)->findChildren<QLabel *>())
        labels << label->text();
    QVERIFY(labels.contains(QStringLiteral("微信号：")));
    // A label with no custom caption keeps its default text.
    QVERIFY(labels.contains(QStringLiteral("字符项二：")));
    QVERIFY(labels.contains(QStringLiteral("成立日期：")));
    // The pick lists offer the code lists and refill on focus, keeping the typed text.
    auto *type = child<QComboBox>(editor, "cbbtype");
    QVERIFY(type->count() > 0);
    type->setEditText(QStringLiteral("自己打的"));
    {
        // As every writer of a code list does: in its transaction, raising the lists' stamp.
        Transaction transaction(db.database());
        QSqlQuery query(db.database().connection());
        QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES ('clttype', '新类型')")));
        // codeListsChanged raises the stamp inside the open transaction, so the new code and the
        // stamp commit together.
        QVERIFY(PickLists::codeListsChanged(transaction));
        QVERIFY(transaction.commit());
    }
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Focusing the box makes it compare the stamp and refill. QTRY waits for the new entry to
    // appear, and the typed edit text must survive the refill.
    type->setFocus();
    QTRY_VERIFY(type->findText(QStringLiteral("新类型")) >= 0);
    QCOMPARE(type->currentText(), QStringLiteral("自己打的"));
}

void TestClientEditor::automaticCodes_data()
{
    // Each row lists existing codes and the two codes two saves must produce. A code is the day's
    // prefix followed by three digits, and the next one is the highest of the day plus one: with
    // 017 and 005 present, the saves get 018 then 019. Codes of an earlier day, codes with letters
    // and codes of another length do not count, so those rows start again at 001.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first of the day, then the next")
        << QStringList {QStringLiteral("20261210999")} << QStringList {"20261211001", "20261211002"};
    QTest::newRow("after 017") << QStringList {QStringLiteral("20261211017"), QStringLiteral("20261211005")}
                               << QStringList {"20261211018", "20261211019"};
    QTest::newRow("other shapes ignored") << QStringList {QStringLiteral("20261211ABC"), QStringLiteral("202612110042")}
                                          << QStringList {"20261211001", "20261211002"};
}

void TestClientEditor::automaticCodes()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, expected);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Switches automatic codes on.
    db.context().session().bZDcode = true;
    // The existing clients are numbered from 1 upward.
    for (qsizetype i = 0; i < existing.size(); ++i)
        addClient(db, i + 1, existing.at(i), QStringLiteral("老客户%1").arg(i));

    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::New));
    auto *code = child<QLineEdit>(editor, "edtcode");
    // Under automatic codes the code box can neither be typed into nor focused.
    QVERIFY(code->isReadOnly());
    QCOMPARE(code->focusPolicy(), Qt::NoFocus);
    // The first code is shown as soon as the editor is prepared, before any save.
    QCOMPARE(code->text(), expected.at(0));
    QStringList saved;
    for (int i = 0; i < expected.size(); ++i) {
        setText(editor, QStringLiteral("edtName"), QStringLiteral("新客户%1").arg(i));
        // With continuous new ticked, confirm saves and stays in New mode with the next code, so
        // one editor saves every client in the loop.
        QVERIFY(editor.confirm());
        saved << clientRow(db, editor.savedId()).value(QStringLiteral("f_code")).toString();
    }
    QCOMPARE(saved, expected);
    // With 连续新增 the window stays in new mode with the next code.
    QCOMPARE(editor.mode(), EditMode::New);
    QVERIFY(child<QLineEdit>(editor, "edtName")->text().isEmpty());
}

void TestClientEditor::duplicateCode()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    addClient(db, 1, QStringLiteral("A001"), QStringLiteral("甲公司"));
    const qint64 second = addClient(db, 2, QStringLiteral("20261211004"), QStringLiteral("乙公司"));

    // Automatic codes off: the code of another client is refused and nothing is written.
    {
        ClientEditor editor(db.context());
        // Change mode is given only F_ID; prepare loads the rest of the client.
        QVERIFY(editor.prepare(EditMode::Change, {{QStringLiteral("F_ID"), second}}));
        setText(editor, QStringLiteral("edtcode"), QStringLiteral("A001"));
        QVERIFY(!editor.confirm());
        // The code check refuses the save before anything is written, so the stored code stays
        // unchanged.
        QCOMPARE(db.prompter().messageTexts(), QStringList {"客户助记码重复，请重新输入！"});
        QCOMPARE(clientRow(db, second).value(QStringLiteral("f_code")).toString(), QStringLiteral("20261211004"));
    }
    // Automatic codes on: the client gets the next code of the day without a word.
    db.prompter().clear();
    // With automatic codes on, a clashing code is replaced by the next code of the day. The
    // highest of the day is 004, so the client gets 005.
    db.context().session().bZDcode = true;
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::Change, {{QStringLiteral("F_ID"), second}}));
    setText(editor, QStringLiteral("edtcode"), QStringLiteral("A001"));
    QVERIFY(editor.confirm());
    QVERIFY(db.prompter().messages.isEmpty());
    QCOMPARE(clientRow(db, second).value(QStringLiteral("f_code")).toString(), QStringLiteral("20261211005"));
    // Its own code is no duplicate.
    ClientEditor again(db.context());
    QVERIFY(again.prepare(EditMode::Change, {{QStringLiteral("F_ID"), second}}));
    // Saving unchanged keeps 005, so the duplicate check leaves out the client's own row.
    QVERIFY(again.confirm());
    QCOMPARE(clientRow(db, second).value(QStringLiteral("f_code")).toString(), QStringLiteral("20261211005"));
}

void TestClientEditor::duplicateName()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    addClient(db, 1, QStringLiteral("A"), QStringLiteral("甲公司"));
    // The name holds an apostrophe, so the duplicate check must handle a quote inside the text.
    const qint64 second = addClient(db, 2, QStringLiteral("B"), QStringLiteral("O'Brien 贸易"));

    // Keeping its own name asks nothing, also with a quote in it.
    {
        ClientEditor editor(db.context());
        QVERIFY(editor.prepare(EditMode::Change, {{QStringLiteral("F_ID"), second}}));
        QVERIFY(editor.confirm());
        QVERIFY(db.prompter().messages.isEmpty());
    }
    // Another client's name: "重新输入吗？" yes goes back to the name, nothing written.
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::Change, {{QStringLiteral("F_ID"), second}}));
    // The padding spaces show the name is compared trimmed, and the check after No shows it is
    // stored trimmed too.
    setText(editor, QStringLiteral("edtName"), QStringLiteral(" 甲公司 "));
    // Yes to re-entering the name makes confirm return false and write nothing.
    db.prompter().answers.enqueue(Prompter::Yes);
    QVERIFY(!editor.confirm());
    QCOMPARE(db.prompter().messageTexts(), QStringList {"客户名称重复，重新输入吗？"});
    QCOMPARE(clientRow(db, second).value(QStringLiteral("f_name")).toString(), QStringLiteral("O'Brien 贸易"));
    // No: saved under the duplicate name.
    db.prompter().answers.enqueue(Prompter::No);
    // No saves anyway. The editor still holds the typed name, so the same confirm stores it
    // trimmed.
    QVERIFY(editor.confirm());
    QCOMPARE(clientRow(db, second).value(QStringLiteral("f_name")).toString(), QStringLiteral("甲公司"));
}

void TestClientEditor::emptyNameAndContinuousNew()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Gives the salesman box a name it can take.
    db.data().RunSQL(QStringLiteral("INSERT INTO t_employee (F_code, F_name) VALUES ('001', '张三')"));
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::New));
    // A name of only spaces counts as empty.
    setText(editor, QStringLiteral("edtName"), QStringLiteral("   "));
    QVERIFY(!editor.confirm());
    QCOMPARE(db.prompter().messageTexts(), QStringList {"当前客户名称不能为空！"});
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 0);

    setText(editor, QStringLiteral("edtName"), QStringLiteral("第一家"));
    setText(editor, QStringLiteral("cbbcountry"), QStringLiteral("新加坡"));
    setText(editor, QStringLiteral("cbbEmpname"), QStringLiteral("张三"));
    setText(editor, QStringLiteral("edtcity"), QStringLiteral("狮城"));
    QVERIFY(editor.confirm());
    const qint64 first = editor.savedId();
    // The next client starts empty but for the country and the salesman.
    QCOMPARE(child<QLineEdit>(editor, "edtcity")->text(), QString());
    // Continuous new keeps the country and the salesman for the next client and clears the other
    // fields.
    QCOMPARE(child<QComboBox>(editor, "cbbcountry")->currentText(), QStringLiteral("新加坡"));
    QCOMPARE(child<QComboBox>(editor, "cbbEmpname")->currentText(), QStringLiteral("张三"));
    setText(editor, QStringLiteral("edtName"), QStringLiteral("第二家"));
    QVERIFY(editor.confirm());
    const QVariantMap second = clientRow(db, editor.savedId());
    QCOMPARE(second.value(QStringLiteral("f_country")).toString(), QStringLiteral("新加坡"));
    QCOMPARE(second.value(QStringLiteral("f_empname")).toString(), QStringLiteral("张三"));
    QCOMPARE(second.value(QStringLiteral("f_city")).toString(), QString());
    // Numbers are given in order: the second client's F_cltID is the first's plus one.
    QCOMPARE(second.value(QStringLiteral("f_cltid")).toLongLong(),
             clientRow(db, first).value(QStringLiteral("f_cltid")).toLongLong() + 1);
    // The editor was never shown, so only its result means anything here: after a continuous save
    // it must not be Accepted.
    QVERIFY(editor.isVisible() || editor.result() != QDialog::Accepted);

    // Without 连续新增 the window closes with OK.
    editor.continuousBox()->setChecked(false);
    // Continuous new is off from here on.
    setText(editor, QStringLiteral("edtName"), QStringLiteral("第三家"));
    QVERIFY(editor.confirm());
    QCOMPARE(editor.result(), int(QDialog::Accepted));
}

void TestClientEditor::ownSalesmanAlwaysSaved()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // With CurEmpFlag 1 and an operator name, the operator is the salesman, whatever the stored
    // row says.
    Session &session = db.context().session();
    session.CurOperName = QStringLiteral("王五");
    session.CurEmpFlag = 1;
    const qint64 id = addClient(db, 1, QStringLiteral("A"), QStringLiteral("甲公司"), QStringLiteral("赵六"));
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::Change, {{QStringLiteral("F_ID"), id}}));
    auto *salesman = child<QComboBox>(editor, "cbbEmpname");
    // The stored salesman is replaced by the operator's name when the client loads, and the box is
    // locked.
    QCOMPARE(salesman->currentText(), QStringLiteral("王五"));
    QVERIFY(!salesman->isEnabled());
    QVERIFY(editor.confirm());
    QCOMPARE(clientRow(db, id).value(QStringLiteral("f_empname")).toString(), QStringLiteral("王五"));
}

// Under a role's list of salesmen the box takes only the listed names, typed or saved.
void TestClientEditor::listedSalesmenOnly()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_employee (F_code, F_name) VALUES ('001', '张三'), "
                                            "('002', '李四'), ('003', '王五')")));
    Session &session = db.context().session();
    session.CurOperName = QStringLiteral("张三");
    // CurEmpFlag 2 limits salesmen to CurEmpNames. The third employee exists but is not in the
    // list.
    session.CurEmpFlag = 2;
    session.CurEmpNames = {QStringLiteral("张三"), QStringLiteral("李四")};
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::New));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto *name = child<QLineEdit>(editor, "edtName");
    // Real clicks and key presses are used, because the refusal happens in the box's own key and
    // focus handling.
    QTest::mouseClick(name, Qt::LeftButton);
    typeText(name, QStringLiteral("甲公司"));
    auto *salesman = child<QComboBox>(editor, "cbbEmpname");
    QTest::mouseClick(salesman->lineEdit(), Qt::LeftButton);
    salesman->lineEdit()->selectAll();
    typeText(salesman->lineEdit(), QStringLiteral("王五"));
    // The typed name stays in sight; leaving the box with it by Enter, or saving it, is refused.
    QCOMPARE(salesman->currentText(), QStringLiteral("王五"));
    // Enter would move on to the next control. With an unlisted name, focus stays in the box.
    pressOnFocus(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), salesman);
    // confirm refuses with a message naming the typed salesman, and no row is written.
    QVERIFY(!editor.confirm());
    QCOMPARE(db.prompter().messageTexts(), QStringList {"业务员\"王五\"不在可选的名单中，请从列表中选择！"});
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 0);
    // Picking from the drop-down list with the mouse gives a listed name.
    QVERIFY(chooseWithMouse(salesman, QStringLiteral("李四")));
    QCOMPARE(salesman->currentText(), QStringLiteral("李四"));
    QVERIFY(editor.confirm());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client WHERE F_empName = '李四'")), 1);

    // The save refuses another name whatever put it there.
    ClientRecord record(db.database(), session);
    RowBuffer contacts, products;
    // ClientRecord::save is called directly with an unlisted salesman, bypassing the widget. It
    // refuses with the allowed names joined into one message, and the count stays at the one
    // client saved above.
    const auto saved = record.save(
        EditMode::New, 0,
        {{QStringLiteral("F_name"), QStringLiteral("乙公司")}, {QStringLiteral("F_empName"), QStringLiteral("王五")}},
        contacts, products, QDate(2026, 12, 11));
    QVERIFY(!saved.outcome.ok);
    QCOMPARE(saved.outcome.message, QStringLiteral("业务员只能是：张三、李四"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 1);
}

// A pasted text longer than its column is refused with a tip; a stored longer text stays whole
// through a save that does not change it; both engines refuse a long or NUL text alike.
void TestClientEditor::textsWithinTheirColumns()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::New));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto *name = child<QLineEdit>(editor, "edtName");
    // A paste of 10000 characters into a 100-character column is dropped whole. A tooltip explains
    // the refusal instead of a message box.
    pasteInto(name, QString(10000, u'名'));
    QCOMPARE(QToolTip::text(), QStringLiteral("客户名称不能超过100个字！"));
    QVERIFY(db.prompter().messages.isEmpty());
    QCOMPARE(name->text(), QString());
    pasteInto(name, QStringLiteral("甲公司"));
    QCOMPARE(name->text(), QStringLiteral("甲公司"));
    // 97 typed characters on top of the 3 already there make exactly 100. The one typed after them
    // is not accepted.
    typeText(name, QString(97, u'长'));
    QCOMPARE(name->text().size(), 100);
    typeText(name, QStringLiteral("多"));
    QCOMPARE(name->text().size(), 100);
    // The dialog is rejected so the next part runs on the same database without it.
    editor.done(QDialog::Rejected);

    // A name stored longer than the column (imported into SQLite, which keeps any length)
    // survives a save that does not touch it.
    if (TestDatabase::engineUnderTest() == Engine::Sqlite) {
        // 150 characters, past the 100 limit, inserted directly by SQL.
        const QString longName(150, u'久');
        const qint64 id = addClient(db, 1, QStringLiteral("A"), longName);
        ClientEditor change(db.context());
        QVERIFY(change.prepare(EditMode::Change, {{QStringLiteral("F_ID"), id}}));
        QCOMPARE(child<QLineEdit>(change, "edtName")->text(), longName);
        // A save that does not touch the name keeps all 150 characters, so the length check
        // applies only to text that changed.
        QVERIFY(change.confirm());
        QCOMPARE(clientRow(db, id).value(QStringLiteral("f_name")).toString(), longName);
    }
    const qint64 before = count(db, QStringLiteral("SELECT count(*) FROM t_client"));

    // The save itself refuses on both engines, with the same message, before anything is written.
    db.prompter().clear();
    ClientRecord record(db.database(), db.context().session());
    RowBuffer contacts, products;
    // The labels give the field names used in the refusal messages.
    record.setFieldLabels({{QStringLiteral("F_name"), QStringLiteral("客户名称")},
                           {QStringLiteral("F_address"), QStringLiteral("地址")}});
    const auto tooLong = record.save(EditMode::New, 0, {{QStringLiteral("F_name"), QString(10000, u'名')}}, contacts,
                                     products, QDate(2026, 12, 11));
    QVERIFY(!tooLong.outcome.ok);
    QCOMPARE(tooLong.outcome.message, QStringLiteral("客户名称不能超过100个字！"));
    // A NUL inside a text gets its own refusal message, and it comes before anything is written.
    const auto nul = record.save(
        EditMode::New, 0,
        {{QStringLiteral("F_name"), QStringLiteral("丙公司")},
         {QStringLiteral("F_address"), QString(QStringLiteral("北京") + QChar(0) + QStringLiteral("路"))}},
        contacts, products, QDate(2026, 12, 11));
    QVERIFY(!nul.outcome.ok);
    QCOMPARE(nul.outcome.message, QStringLiteral("地址不能含有空字符！"));
    // Neither refused save added a row.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), before);
}

// A contact's 部门 cell stops at its column's 50 characters and says so beside the cell; what was
// typed up to there is kept on Tab, never put back to the old value.
void TestClientEditor::gridCellStopsAtItsColumn()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Client number 3 with one stored contact in the department column.
    const qint64 id = addClient(db, 3, QStringLiteral("C"), QStringLiteral("丙公司"));
    db.data().RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name, F_dept) VALUES (3, '王五', '销售部')"));
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::Change, {{QStringLiteral("F_ID"), id}}));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QTabBar *tabs = editor.pages()->tabBar();
    // Clicking the tab and then the cell puts focus on the grid view itself, not on a cell editor.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(ClientEditor::ContactsPage).center());
    QTableView *view = editor.contactGrid()->view();
    // columnOf gives F_dept's model column, so the click does not depend on the column order.
    const int dept = editor.contactGrid()->model()->columnOf(QStringLiteral("F_dept"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, dept)).center());
    QCOMPARE(QApplication::focusWidget(), view);

    // F2 opens the cell; Ctrl+A and the keys typed replace what it held.
    pressOnFocus(Qt::Key_F2);
    auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(cell);
    // Ctrl+A selects the cell's old text, so the typed keys replace it.
    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
    // Exactly 50 characters, the column's limit. The extra one typed after them is refused.
    const QString typed = QString(25, u'部') + QString(25, u'门');
    typeText(cell, typed + QStringLiteral("多"));
    QCOMPARE(cell->text(), typed);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("部门不能超过50个字！"));
    // A paste past the limit changes nothing in the cell either.
    QToolTip::hideText();
    // The tooltip was hidden first, so seeing it again shows the paste was refused as well.
    QApplication::clipboard()->setText(QStringLiteral("还有"));
    QTest::keyClick(cell, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(cell->text(), typed);
    QCOMPARE(QToolTip::text(), QStringLiteral("部门不能超过50个字！"));
    // Tab commits the cell: the buffer gets the 50 typed characters, not the old department.
    pressOnFocus(Qt::Key_Tab);
    QCOMPARE(editor.contacts().value(0, QStringLiteral("F_dept")).toString(), typed);
    QVERIFY(db.prompter().messages.isEmpty());

    QVERIFY(editor.confirm());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman WHERE F_dept = ?"), {typed}), 1);
}

void TestClientEditor::cancelledNewClientLeavesNothing()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    {
        ClientEditor editor(db.context());
        QVERIFY(editor.prepare(EditMode::New));
        setText(editor, QStringLiteral("edtName"), QStringLiteral("未保存"));
        editor.pages()->setCurrentIndex(ClientEditor::ContactsPage);
        // A contact line sits in the buffer when Cancel is clicked, and none of the editor's
        // buffers reaches the database.
        editor.addLine();
        editor.contacts().setValue(0, QStringLiteral("F_name"), QStringLiteral("李四"));
        editor.cancelButton()->click();
        QCOMPARE(editor.result(), int(QDialog::Rejected));
    }
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 0);
}

void TestClientEditor::unfinishedRowsDropped()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 id = addClient(db, 7, QStringLiteral("A"), QStringLiteral("甲公司"));
    // A stored contact with an empty name.
    db.data().RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name) VALUES (7, '')"));
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::Change, {{QStringLiteral("F_ID"), id}}));
    // The stored row without a name is loaded like any other.
    QCOMPARE(editor.contacts().rowCount(), 1);
    RowBuffer &contacts = editor.contacts();
    // New rows are added: a contact with a name and one with only a department, a product with
    // both code and name, and one with only a name.
    contacts.setValue(contacts.appendRow(), QStringLiteral("F_name"), QStringLiteral("李四"));
    contacts.setValue(contacts.appendRow(), QStringLiteral("F_dept"), QStringLiteral("没有姓名"));
    RowBuffer &products = editor.products();
    int row = products.appendRow();
    products.setValue(row, QStringLiteral("F_GDcode"), QStringLiteral("000001"));
    products.setValue(row, QStringLiteral("F_GDname"), QStringLiteral("螺丝"));
    products.setValue(products.appendRow(), QStringLiteral("F_GDname"), QStringLiteral("没有编号"));
    QVERIFY(editor.confirm());
    // The row stored without a name stays; of the new ones only the finished are written, with
    // the client's number.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman WHERE F_cltID = 7")), 2);
    // Of the two new contacts only the named one was written.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman WHERE F_name = '李四' AND F_cltID = 7")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_GooDrec")), 1);
    // The one product kept carries the client's number 7; count() reads that single value.
    QCOMPARE(count(db, QStringLiteral("SELECT F_cltID FROM t_GooDrec")), 7);

    // A code left without its name is looked up at save; one the catalogue lacks is refused with
    // its line named, and nothing is written.
    ClientEditor again(db.context());
    QVERIFY(again.prepare(EditMode::Change, {{QStringLiteral("F_ID"), id}}));
    // A code with no name is looked up at save. No goods were inserted, so the lookup fails and
    // the save is refused with that code in the message.
    again.products().setValue(again.products().appendRow(), QStringLiteral("F_GDcode"), QStringLiteral("000002"));
    QVERIFY(!again.confirm());
    QVERIFY2(db.prompter().messageTexts().join(QString()).contains(QStringLiteral("000002")),
             qPrintable(db.prompter().messageTexts().join(u'|')));
    // Still one product row, so the refused save wrote no part of its lines.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_GooDrec")), 1);
}

void TestClientEditor::customDatesAndQq()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 id = addClient(db, 1, QStringLiteral("A"), QStringLiteral("甲公司"));
    // F_QQ and the second custom date are set by SQL; the first custom date is left unset.
    db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_QQ = '12345', F_RQ2 = ? WHERE F_ID = ?"),
                     {QDate(2020, 5, 6), id});
    {
        ClientEditor editor(db.context());
        QVERIFY(editor.prepare(EditMode::Change, {{QStringLiteral("F_ID"), id}}));
        auto *first = child<CheckedDateEdit>(editor, "dtpRQ1");
        auto *second = child<CheckedDateEdit>(editor, "dtpRQ2");
        // An unset date shows unticked with today's date, and a set one shows ticked with its
        // stored value.
        QVERIFY(!first->isChecked());
        QCOMPARE(first->date(), QDate(2026, 12, 11));
        QVERIFY(second->isChecked());
        QCOMPARE(second->date(), QDate(2020, 5, 6));
        // The set date is unticked and the unset one ticked with a new value.
        second->setChecked(false);
        first->setChecked(true);
        first->setDate(QDate(2027, 1, 2));
        QVERIFY(editor.confirm());
    }
    const QVariantMap row = clientRow(db, id);
    QCOMPARE(row.value(QStringLiteral("f_rq1")).toDate(), QDate(2027, 1, 2));
    // The unticked date is stored as the same fixed value the never-set third date holds, not as
    // NULL.
    QCOMPARE(row.value(QStringLiteral("f_rq2")).toDate(), QDate(1900, 8, 14));
    QCOMPARE(row.value(QStringLiteral("f_rq3")).toDate(), QDate(1900, 8, 14));
    // The client's QQ has no control and stays as it was.
    QCOMPARE(row.value(QStringLiteral("f_qq")).toString(), QStringLiteral("12345"));
    // When loaded again, that fixed value reads as unset and shows unticked with today's date.
    ClientEditor again(db.context());
    QVERIFY(again.prepare(EditMode::Change, {{QStringLiteral("F_ID"), id}}));
    QVERIFY(!child<CheckedDateEdit>(again, "dtpRQ2")->isChecked());
    QCOMPARE(child<CheckedDateEdit>(again, "dtpRQ2")->date(), QDate(2026, 12, 11));

    // A new client has no QQ.
    ClientEditor fresh(db.context());
    QVERIFY(fresh.prepare(EditMode::New));
    setText(fresh, QStringLiteral("edtName"), QStringLiteral("乙公司"));
    QVERIFY(fresh.confirm());
    // A client saved new leaves F_QQ NULL.
    QVERIFY(clientRow(db, fresh.savedId()).value(QStringLiteral("f_qq")).isNull());
}

void TestClientEditor::clientWithoutNumber()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Rows stored without a number; the F_ID of the changed one equals another client's number.
    addClient(db, 0, QStringLiteral("X"), QStringLiteral("无编号甲"));
    // id is this second row's F_ID, and the third client takes that same value as its number. A
    // client's F_ID and another client's number are therefore equal here, and only the right one
    // may be used.
    const qint64 id = addClient(db, 0, QStringLiteral("Y"), QStringLiteral("无编号乙"));
    addClient(db, id, QStringLiteral("Z"), QStringLiteral("编号等于行号"));
    // A contact with number 0, which must stay unowned.
    db.data().RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name) VALUES (0, '无主联系人')"));

    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::Change, {{QStringLiteral("F_ID"), id}}));
    // Rows without a number belong to nobody: they are not this client's.
    QCOMPARE(editor.contacts().rowCount(), 0);
    // The new contact must end up under the client's new number.
    editor.contacts().setValue(editor.contacts().appendRow(), QStringLiteral("F_name"), QStringLiteral("李四"));
    QVERIFY(editor.confirm());
    const qint64 number = clientRow(db, id).value(QStringLiteral("f_cltid")).toLongLong();
    // On save the client without a number gets the next one. The highest number is id, so it
    // becomes id + 1, and its new contact carries that number.
    QCOMPARE(number, id + 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman WHERE F_cltID = ?"), {number}), 1);
    // The contact with number 0 is still there, untouched.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman WHERE F_cltID = 0")), 1);
}

void TestClientEditor::failedSaveLosesNothing()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::New));
    setText(editor, QStringLiteral("edtName"), QStringLiteral("甲公司"));
    editor.contacts().setValue(editor.contacts().appendRow(), QStringLiteral("F_name"), QStringLiteral("李四"));
    const int product = editor.products().appendRow();
    editor.products().setValue(product, QStringLiteral("F_GDcode"), QStringLiteral("000001"));
    editor.products().setValue(product, QStringLiteral("F_GDname"), QStringLiteral("螺丝"));
    // Renaming t_GooDrec makes the product write fail. The checks below show that the client and
    // contact writes are not kept either.
    QVERIFY(db.data().RunSQL(QStringLiteral("ALTER TABLE t_GooDrec RENAME TO t_goodrec_away")));
    QVERIFY(!editor.confirm());
    QCOMPARE(db.prompter().messageTexts(), QStringList {"保存失败，请检测数据库连接！"});
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman")), 0);
    // The editor keeps what was typed after a failed save.
    QCOMPARE(child<QLineEdit>(editor, "edtName")->text(), QStringLiteral("甲公司"));

    // With the table back, the same editor saves on the next confirm and closes, since continuous
    // new is off.
    QVERIFY(db.data().RunSQL(QStringLiteral("ALTER TABLE t_goodrec_away RENAME TO t_GooDrec")));
    editor.continuousBox()->setChecked(false);
    QVERIFY(editor.confirm());
    const qint64 number = clientRow(db, editor.savedId()).value(QStringLiteral("f_cltid")).toLongLong();
    // The contact and the product are each written once under the client's number.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman WHERE F_cltID = ?"), {number}), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_GooDrec WHERE F_cltID = ?"), {number}), 1);
}

// Another copy holding the database past the wait: the save says the database is busy (not a
// lost connection), the typed change stays, and the next Ctrl+S saves it.
// Another copy is writing: on SQLite the whole file, on PostgreSQL this very client's row, which
// the save reads and holds with its begin. The save waits a while, says the database is busy, keeps
// what was typed and writes nothing; once the other is done it saves.
void TestClientEditor::busyDatabaseIsSaid()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 id = addClient(db, 1, QStringLiteral("A"), QStringLiteral("甲公司"));
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::Change, clientRow(db, id)));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto *phone = child<QLineEdit>(editor, "edtPhone");
    phone->setFocus();
    QTest::keyClicks(phone, QStringLiteral("8888"));

    // openSecond gives a second connection, standing for another copy.
    const auto other = db.openSecond();
    QVERIFY(other);
    std::optional<Transaction> holder;
    QSqlQuery hold(other->connection());
    // On SQLite the other copy takes the write lock on the whole file. On PostgreSQL it has an
    // open transaction that updated this client's row.
    if (db.database().engine() == Engine::Sqlite) {
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
    } else {
        holder.emplace(*other);
        QVERIFY(holder->isActive());
        QVERIFY(execBound(hold, QStringLiteral("UPDATE t_client SET F_fax = ? WHERE F_ID = ?"),
                          {QStringLiteral("传真"), id}));
    }
    // Both waits are cut to 300 ms so the save gives up quickly. The hold stays in place
    // throughout the key press.
    db.database().setWritePatience(std::chrono::milliseconds(300));
    db.database().setLockTimeout(std::chrono::milliseconds(300));
    // The save runs within the key event, so the message is already recorded when keyClick
    // returns.
    QTest::keyClick(phone, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(db.prompter().messageTexts(), QStringList {QStringLiteral("数据库正忙，请稍后再试")});
    QVERIFY(editor.isVisible());
    QCOMPARE(phone->text(), QStringLiteral("8888"));
    QCOMPARE(clientRow(db, id).value(QStringLiteral("f_phone")).toString(), QString());

    // Releases the hold: the PostgreSQL transaction commits, or the SQLite one rolls back.
    if (holder)
        QVERIFY(holder->commit());
    else
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    // The same Ctrl+S now saves and closes. QTRY allows for the close coming after the key event.
    QTest::keyClick(phone, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!editor.isVisible());
    QCOMPARE(clientRow(db, id).value(QStringLiteral("f_phone")).toString(), QStringLiteral("8888"));
}

// The name is checked with the save's begin, not when the editor opened: a name another copy gave
// its client meanwhile still asks "重新输入吗？", and yes writes nothing.
void TestClientEditor::nameTakenByAnotherCopyMeanwhile()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 id = addClient(db, 1, QStringLiteral("A"), QStringLiteral("甲公司"));
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::Change, clientRow(db, id)));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto *name = child<QLineEdit>(editor, "edtName");
    name->setFocus();
    name->selectAll();
    // The editor's name is changed to one no client has yet.
    typeText(name, QStringLiteral("丙公司"));

    const auto other = db.openSecond();
    QVERIFY(other);
    Session otherSession;
    // A ClientRecord on the second connection with a fresh Session saves a new client under that
    // same name before this editor saves.
    ClientRecord otherRecord(*other, otherSession);
    RowBuffer contacts;
    RowBuffer products;
    // The buffers are loaded for number 0, which gives empty lists, before they are passed to
    // save.
    QVERIFY(otherRecord.loadContacts(contacts, 0) && otherRecord.loadProducts(products, 0));
    QVERIFY(otherRecord
                .save(EditMode::New, 0, {{QStringLiteral("F_name"), QStringLiteral("丙公司")}}, contacts, products,
                      QDate(2026, 12, 11))
                .outcome.ok);

    // Yes goes back to the name, because the check at the save's begin finds the other copy's row.
    db.prompter().answers.enqueue(Prompter::Yes);
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(db.prompter().messageTexts(), QStringList {QStringLiteral("客户名称重复，重新输入吗？")});
    QVERIFY(editor.isVisible());
    QCOMPARE(name->text(), QStringLiteral("丙公司"));
    // Focus returns to the name box with the typed text.
    QCOMPARE(QApplication::focusWidget(), name);
    QCOMPARE(clientRow(db, id).value(QStringLiteral("f_name")).toString(), QStringLiteral("甲公司"));

    // No: saved under that name, once, beside the other copy's client.
    db.prompter().answers.enqueue(Prompter::No);
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!editor.isVisible());
    QCOMPARE(clientRow(db, id).value(QStringLiteral("f_name")).toString(), QStringLiteral("丙公司"));
    // Two clients now share the name: the other copy's and this one.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client WHERE F_name = ?"), {QStringLiteral("丙公司")}),
             2);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 2);
}

void TestClientEditor::productCodeFillsLine()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // A goods row whose code the product line will type.
    db.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_price) "
                                    "VALUES ('000123', '齿轮', '配件', 'M8', '个', 12.5)"));
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::New));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.pages()->setCurrentIndex(ClientEditor::ProductsPage);
    editor.addLine();
    QTableView *view = editor.productGrid()->view();
    // addLine puts an editor into the new line's current cell. QTRY waits until that index widget
    // exists.
    QTRY_VERIFY(view->indexWidget(view->currentIndex()));
    auto *cell = qobject_cast<QLineEdit *>(view->indexWidget(view->currentIndex()));
    QVERIFY(cell);
    QTest::keyClicks(cell, QStringLiteral("000123"));
    // Enter in the code cell looks the code up and fills the name, unit and price.
    QTest::keyClick(cell, Qt::Key_Return);
    QTRY_COMPARE(editor.products().value(0, QStringLiteral("F_GDname")).toString(), QStringLiteral("齿轮"));
    QCOMPARE(editor.products().value(0, QStringLiteral("F_unit")).toString(), QStringLiteral("个"));
    QCOMPARE(editor.products().value(0, QStringLiteral("F_price")).toDouble(), 12.5);
    // One Enter is one step: from the code to the price, not past it.
    QTRY_COMPARE(view->currentIndex(), view->model()->index(0, ClientEditor::ProductPriceColumn));
    // A short wait and the same check again, so a second, late move past the price column would
    // show up.
    QTest::qWait(50);
    QCOMPARE(view->currentIndex(), view->model()->index(0, ClientEditor::ProductPriceColumn));

    // An unknown code is said and the code column is selected again.
    editor.addLine();
    // The second line gets its own cell editor.
    QTRY_VERIFY(view->indexWidget(view->currentIndex()));
    cell = qobject_cast<QLineEdit *>(view->indexWidget(view->currentIndex()));
    QTest::keyClicks(cell, QStringLiteral("999"));
    QTest::keyClick(cell, Qt::Key_Return);
    // The unknown code is named in the message, and the current cell returns to column 0 of the
    // new row.
    QTRY_COMPARE(db.prompter().messageTexts(), QStringList {"商品\"999\"不存在，请检查输入？"});
    QTRY_COMPARE(view->currentIndex(), view->model()->index(1, 0));
}

void TestClientEditor::tickedContactIsTheMainContact()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 id = addClient(db, 7, QStringLiteral("A"), QStringLiteral("甲公司"));
    // The client's main contact fields hold the first contact's name and a duty.
    db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_LXRname = '张三', F_LXRduty = '经理' WHERE F_ID = ?"), {id});
    // The first contact is ticked as main. The second is not, and has a department and a phone but
    // no duty.
    db.data().RunSQL(
        QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name, F_IFkey, F_duty) VALUES (7, '张三', ?, '经理')"),
        {true});
    db.data().RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name, F_IFkey, F_dept, F_officePhone) "
                                    "VALUES (7, '李四', ?, '销售部', '010-1234')"),
                     {false});
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::Change, {{QStringLiteral("F_ID"), id}}));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QTabBar *tabs = editor.pages()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(ClientEditor::ContactsPage).center());
    QTableView *view = editor.contactGrid()->view();
    QTRY_VERIFY(view->isVisible());

    // The tick box of 李四's 主联系人, clicked where the grid draws it.
    const QModelIndex flag = view->model()->index(1, 1);
    // The check indicator's rectangle is worked out the way the style lays it out in that cell, so
    // the click lands on the box and not on the cell's text.
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(flag);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    // Ticking the second contact takes the tick off the first, and the main-contact page shows the
    // second contact at once.
    QTRY_VERIFY(editor.contacts().value(1, QStringLiteral("F_IFkey")).toBool());
    // One main contact: 张三 is no longer it, and the page shows 李四 before anything is saved.
    QVERIFY(!editor.contacts().value(0, QStringLiteral("F_IFkey")).toBool());
    // The page shows the second contact's name and phone before anything is saved.
    QCOMPARE(child<QLineEdit>(editor, "edtLXRname")->text(), QStringLiteral("李四"));
    QCOMPARE(child<QLineEdit>(editor, "edtLXRphone")->text(), QStringLiteral("010-1234"));
    QVERIFY(editor.confirm());

    const QVariantMap row = clientRow(db, id);
    QCOMPARE(row.value(QStringLiteral("f_lxrname")).toString(), QStringLiteral("李四"));
    QCOMPARE(row.value(QStringLiteral("f_lxrdept")).toString(), QStringLiteral("销售部"));
    QCOMPARE(row.value(QStringLiteral("f_lxrphone")).toString(), QStringLiteral("010-1234"));
    // 李四 has no duty: the client's stays as it was.
    QCOMPARE(row.value(QStringLiteral("f_lxrduty")).toString(), QStringLiteral("经理"));
    // After the save exactly one t_linkman row is ticked, and it is the second contact's.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman WHERE F_IFkey = ?"), {true}), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman WHERE F_IFkey = ? AND F_name = '李四'"), {true}),
             1);
}

void TestClientEditor::navigatorFollowsList()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 first = addClient(db, 1, QStringLiteral("A"), QStringLiteral("甲公司"));
    const qint64 second = addClient(db, 2, QStringLiteral("B"), QStringLiteral("乙公司"));
    db.data().RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name) VALUES (2, '乙的联系人')"));

    // A cursor over a fixed list of F_ID maps. The editor moves it and loads the client of
    // whichever map is current.
    class ListCursor final : public RecordCursor
    {
    public:
        QList<QVariantMap> rows;
        int at = 0;
        int count() const override { return int(rows.size()); }
        int position() const override { return at; }
        bool moveTo(int position) override
        {
            at = position;
            return true;
        }
        QVariantMap current() const override { return rows.at(at); }
    } cursor;
    cursor.rows = {{{QStringLiteral("F_ID"), first}}, {{QStringLiteral("F_ID"), second}}};

    // With a cursor, the editor shows the navigator and hides continuous new.
    ClientEditor editor(db.context(), &cursor);
    QVERIFY(editor.prepare(EditMode::Change, cursor.current()));
    QVERIFY(!editor.navigator()->isHidden());
    QVERIFY(editor.continuousBox()->isHidden());
    QCOMPARE(editor.windowTitle(), QStringLiteral("客户档案 - 修改"));
    // navigate(3) brings the second client, as its name and its one contact show.
    QVERIFY(editor.navigate(3));
    QCOMPARE(child<QLineEdit>(editor, "edtName")->text(), QStringLiteral("乙公司"));
    QCOMPARE(editor.contacts().rowCount(), 1);
    // Saving changes the client the navigator shows.
    setText(editor, QStringLiteral("edtPhone"), QStringLiteral("010-1234"));
    // The save goes to the client the navigator moved to; the first stays without a phone.
    QVERIFY(editor.confirm());
    QCOMPARE(clientRow(db, second).value(QStringLiteral("f_phone")).toString(), QStringLiteral("010-1234"));
    QVERIFY(clientRow(db, first).value(QStringLiteral("f_phone")).toString().isEmpty());
}

void TestClientEditor::linksOpenOnlyAddresses_data()
{
    // Each row pairs the typed text with the URL homepage() must give, or an empty string where it
    // must refuse. A bare host is trimmed and gets http, and https passes unchanged. A path, a
    // file URL, another scheme and blank text give nothing.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened");
    QTest::newRow("bare host") << " www.varnel.cn "
                               << "http://www.varnel.cn";
    QTest::newRow("https") << "https://a.example.com/x?y=1"
                           << "https://a.example.com/x?y=1";
    QTest::newRow("a program") << "/usr/bin/xterm"
                               << "";
    QTest::newRow("a file url") << "file:///etc/passwd"
                                << "";
    QTest::newRow("another scheme") << "javascript:alert(1)"
                                    << "";
    QTest::newRow("empty") << "  "
                           << "";
}

void TestClientEditor::linksOpenOnlyAddresses()
{
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    // homepage returns an optional URL; the empty string compared here means it gave none.
    const auto page = WebAddress::homepage(typed);
    QCOMPARE(page ? page->toString() : QString(), opened);

    // Mail addresses are percent-encoded; anything without "@" is refused.
    QCOMPARE(WebAddress::mail(QStringLiteral(" 张三@例子.中国 "))->toString(QUrl::FullyEncoded),
             QStringLiteral("mailto:%E5%BC%A0%E4%B8%89@%E4%BE%8B%E5%AD%90.%E4%B8%AD%E5%9B%BD?subject"));
    // An address with a query part carrying a second address is refused as well.
    QVERIFY(!WebAddress::mail(QStringLiteral("no-at-sign")));
    QVERIFY(!WebAddress::mail(QStringLiteral("a@b.cn?cc=c@d.cn")));
}

void TestClientEditor::linkButtons()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::New));
    // A homepage with a non-ASCII path is opened percent-encoded, while a Windows program path is
    // refused. Both mail buttons pass their addresses on, and an address without @ is refused.
    setText(editor, QStringLiteral("edthomepage"), QStringLiteral("www.varnel.cn/关于"));
    editor.findChild<QPushButton *>(QStringLiteral("btnOpenHomepage"))->click();
    setText(editor, QStringLiteral("edthomepage"), QStringLiteral("C:\\Windows\\notepad.exe"));
    editor.findChild<QPushButton *>(QStringLiteral("btnOpenHomepage"))->click();
    setText(editor, QStringLiteral("edtEmail"), QStringLiteral("sales@varnel.cn"));
    setText(editor, QStringLiteral("edtLXRemail"), QStringLiteral("lisi@varnel.cn"));
    editor.findChild<QPushButton *>(QStringLiteral("btnSendMail"))->click();
    editor.findChild<QPushButton *>(QStringLiteral("btnSendLXRMail"))->click();
    setText(editor, QStringLiteral("edtEmail"), QStringLiteral("没有at"));
    editor.findChild<QPushButton *>(QStringLiteral("btnSendMail"))->click();
    // The test desktop records instead of opening: one URL, two mails, and the two refusal
    // messages in order.
    QCOMPARE(db.desktop().urls, QStringList {"http://www.varnel.cn/%E5%85%B3%E4%BA%8E"});
    QCOMPARE(db.desktop().mails, (QStringList {"sales@varnel.cn", "lisi@varnel.cn"}));
    QCOMPARE(db.prompter().messageTexts(), (QStringList {"非法网址！", "非法电子邮箱！"}));
}

void TestClientEditor::twoCopiesSaveAtOnce()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const ConnectionSettings settings = db.database().settings();
    constexpr int Clients = 15;
    // Each thread opens its own Database with the same settings and saves 15 clients with two
    // contacts each, with automatic codes on. The first failure goes into that thread's string and
    // stops it.
    auto saveClients = [&settings](const QString &who, QString *failure) {
        Database database;
        if (!database.open(settings)) {
            *failure = database.lastError();
            return;
        }
        Session session;
        session.bZDcode = true;
        ClientRecord record(database, session);
        for (int i = 0; i < Clients; ++i) {
            RowBuffer contacts;
            RowBuffer products;
            // Fresh buffers are loaded for number 0 before each client, and the two contacts go
            // into them.
            if (!record.loadContacts(contacts, 0, failure) || !record.loadProducts(products, 0, failure))
                return;
            for (int c = 0; c < 2; ++c)
                contacts.setValue(contacts.appendRow(), QStringLiteral("F_name"), QString(who + QString::number(i)));
            const QVariantMap fields {{QStringLiteral("F_name"), QString(who + QStringLiteral("公司%1").arg(i))}};
            const auto saved = record.save(EditMode::New, 0, fields, contacts, products, QDate(2026, 12, 11));
            if (!saved.outcome.ok) {
                *failure = saved.outcome.message;
                return;
            }
        }
        database.close();
    };
    QString failureA;
    QString failureB;
    std::thread a(saveClients, QStringLiteral("甲"), &failureA);
    std::thread b(saveClients, QStringLiteral("乙"), &failureB);
    a.join();
    b.join();
    QVERIFY2(failureA.isEmpty(), qPrintable(failureA));
    QVERIFY2(failureB.isEmpty(), qPrintable(failureB));
    // 30 distinct numbers and 30 distinct codes, so the two concurrent copies never hand out the
    // same number or code.
    QCOMPARE(count(db, QStringLiteral("SELECT count(DISTINCT F_cltID) FROM t_client")), 2 * Clients);
    QCOMPARE(count(db, QStringLiteral("SELECT count(DISTINCT F_code) FROM t_client")), 2 * Clients);
    // Every client has exactly its own two contacts.
    QCOMPARE(count(db,
                   QStringLiteral("SELECT count(*) FROM t_client c WHERE 2 = (SELECT count(*) FROM t_linkman l "
                                  "WHERE l.F_cltID = c.F_cltID AND l.F_name = substr(c.F_name, 1, 1) || "
                                  "substr(c.F_name, 4))")),
             2 * Clients);
}

// A client shown before another copy restored a backup is not written over the row that now holds
// a different client: the save is refused with what the user typed still there.
void TestClientEditor::editorOpenedBeforeARestoreSavesNothingAfterIt()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // In the backup, the row the editor will show holds another client.
    const qint64 id = addClient(db, 13, QStringLiteral("P13"), QStringLiteral("P-客户13"));
    QTemporaryDir folder;
    const QString backup = folder.filePath(QStringLiteral("dp20261211.back"));
    QString error;
    // The backup is written while the row holds client 13. Afterwards the same row becomes client
    // 21, which the editor then shows.
    QVERIFY2(Backup::writeCopy(db.database(), backup, &error), qPrintable(error));
    QVERIFY(
        db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_cltID = 21, F_code = 'L21', F_name = ? WHERE F_ID = ?"),
                         {QStringLiteral("L-客户21"), id}));

    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::Change, clientRow(db, id)));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto *phone = child<QLineEdit>(editor, "edtPhone");
    phone->setFocus();
    QTest::keyClicks(phone, QStringLiteral("8888"));

    // This copy's link drops for a while; meanwhile another copy restores the backup.
    const ConnectionSettings settings = db.database().settings();
    // This connection is closed before another AppContext on the same home connects and restores
    // the backup over the database.
    db.database().close();
    {
        ScriptedPrompter otherPrompter;
        AppContext other(db.homeFolder(), otherPrompter, db.clock());
        QVERIFY2(other.connect(&error), qPrintable(error));
        const Backup::RestoreResult restored
            = Backup::restore(other.database(), backup, folder.path(), db.clock().now());
        QVERIFY2(restored.ok(), qPrintable(restored.message));
    }
    // Reopened with the same settings; the editor still holds what it loaded before the restore.
    QVERIFY(db.database().open(settings));

    QTest::keyClick(phone, Qt::Key_S, Qt::ControlModifier);
    // The save sees the restore and asks for a restart instead of writing.
    QCOMPARE(db.prompter().messageTexts(), QStringList {RestoreStamp::restartMessage()});
    QVERIFY(editor.isVisible());
    QCOMPARE(phone->text(), QStringLiteral("8888"));
    const QVariantMap row = clientRow(db, id);
    // The row keeps the restored client, and the typed phone is not in it.
    QCOMPARE(row.value(QStringLiteral("f_name")).toString(), QStringLiteral("P-客户13"));
    QVERIFY(row.value(QStringLiteral("f_phone")).toString() != QStringLiteral("8888"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 1);
}

void TestClientEditor::mainWindowCommands()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    db.context().session().CurOperCode = QStringLiteral("000");
    MainWindow window(db.context());
    window.applySignIn();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The edit command on an empty list says so instead of opening the editor.
    window.commands().editClient->trigger();
    QCOMPARE(db.prompter().messageTexts(), QStringList {"此表为空，没有客户记录需要修改！"});

    // Whatever the editor runs as, the window works on it while it is shown modally.
    auto whenShown = [](std::function<void(ClientEditor &)> act) {
        // Queued for the next event loop pass, which runs inside the modal editor the command
        // opens. After act, an editor still shown is rejected so the command returns.
        QTimer::singleShot(0, [act] {
            auto *editor = qobject_cast<ClientEditor *>(QApplication::activeModalWidget());
            QVERIFY(editor);
            act(*editor);
            if (editor->isVisible())
                editor->done(QDialog::Rejected);
        });
    };
    whenShown([](ClientEditor &editor) {
        editor.continuousBox()->setChecked(false);
        setText(editor, QStringLiteral("edtName"), QStringLiteral("甲公司"));
        setText(editor, QStringLiteral("edtcode"), QStringLiteral("A"));
        QVERIFY(editor.confirm());
    });
    window.commands().newClient->trigger();
    // The saved client appears in the list.
    QCOMPARE(window.clients()->model()->rowCount(), 1);

    // Two clients with one code: a change stays on the client changed.
    const qint64 twin = addClient(db, 9, QStringLiteral("A"), QStringLiteral("乙公司"));
    window.clients()->RefreshClientList();
    // selectIds makes twin current and selected while the other client with the same code stays in
    // the list.
    window.clients()->grid()->selectIds({twin}, twin);
    QCOMPARE(window.clients()->grid()->currentId(), twin);
    whenShown([](ClientEditor &editor) {
        QCOMPARE(editor.windowTitle(), QStringLiteral("客户档案 - 修改"));
        QCOMPARE(editor.findChild<QLineEdit *>(QStringLiteral("edtName"))->text(), QStringLiteral("乙公司"));
        setText(editor, QStringLiteral("edtPhone"), QStringLiteral("8888"));
        QVERIFY(editor.confirm());
    });
    window.commands().editClient->trigger();
    // After the change the list keeps the changed client current and shows its new phone in its
    // row.
    QCOMPARE(window.clients()->grid()->currentId(), twin);
    const int twinRow = window.clients()->grid()->view()->currentIndex().row();
    QCOMPARE(window.clients()->model()->value(twinRow, QStringLiteral("F_phone")).toString(), QStringLiteral("8888"));
    QCOMPARE(clientRow(db, twin).value(QStringLiteral("f_phone")).toString(), QStringLiteral("8888"));

    // A copy is a new client with the fields of the current one.
    whenShown([](ClientEditor &editor) {
        // The copy opens in New mode with the current client's phone and an empty code.
        QCOMPARE(editor.findChild<QLineEdit *>(QStringLiteral("edtPhone"))->text(), QStringLiteral("8888"));
        QVERIFY(editor.findChild<QLineEdit *>(QStringLiteral("edtcode"))->text().isEmpty());
        editor.continuousBox()->setChecked(false);
        setText(editor, QStringLiteral("edtName"), QStringLiteral("丙公司"));
        QVERIFY(editor.confirm());
    });
    // Numbers 1 and 9 exist, so the copy gets 10.
    window.commands().copyClient->trigger();
    QCOMPARE(window.clients()->model()->rowCount(), 3);
    const qint64 copy = window.clients()->grid()->currentId();
    QCOMPARE(clientRow(db, copy).value(QStringLiteral("f_name")).toString(), QStringLiteral("丙公司"));
    QCOMPARE(clientRow(db, copy).value(QStringLiteral("f_cltid")).toLongLong(), 10);
    // Yes is queued for the question that closing the window asks.
    db.prompter().answers.enqueue(Prompter::Yes);
    QVERIFY(window.close());
}

// 修改 by Ctrl+E, a change, Ctrl+S saves and closes; a second Ctrl+S typed at once belongs to the
// editor, not to the main window, where Ctrl+S is 删除.
void TestClientEditor::secondCtrlSDeletesNothing()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    db.context().session().CurOperCode = QStringLiteral("000");
    addClient(db, 1, QStringLiteral("A"), QStringLiteral("甲公司"));
    addClient(db, 2, QStringLiteral("B"), QStringLiteral("乙公司"));
    MainWindow window(db.context());
    window.applySignIn();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTableView *view = window.clients()->grid()->view();
    QVERIFY(window.clients()->model()->rowCount() == 2);
    // Clicking a cell of the first row makes it current for Ctrl+E.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(window.clients()->model()->index(0, 1)).center());
    const QString name = window.clients()->model()->value(0, QStringLiteral("F_name")).toString();

    bool closedBySave = false;
    // Runs inside the editor's modal loop that Ctrl+E opens.
    QTimer::singleShot(0, [&closedBySave] {
        auto *editor = qobject_cast<ClientEditor *>(QApplication::activeModalWidget());
        QVERIFY(editor);
        // The offscreen screen has no window manager to make the new dialog the active window.
        editor->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), editor);
        auto *phone = editor->findChild<QLineEdit *>(QStringLiteral("edtPhone"));
        phone->setFocus();
        QTest::keyClicks(phone, QStringLiteral("8888"));
        QTest::keyClick(phone, Qt::Key_S, Qt::ControlModifier);
        // Records whether Ctrl+S both saved and closed the editor.
        closedBySave = !editor->isVisible();
        if (editor->isVisible())
            editor->done(QDialog::Rejected);
    });
    QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(closedBySave);
    // As the window manager does when the editor closes: the main window is active again.
    window.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    // Within the quiet time after the editor closed, Ctrl+S on the main window asks nothing and
    // deletes nothing, so both clients stay.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(db.prompter().messages.isEmpty(), qPrintable(db.prompter().messageTexts().join(u'|')));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 2);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client WHERE F_name = ? AND F_phone = '8888'"), {name}),
             1);

    // Later, 删除 by Ctrl+S is the main window's again, and its question defaults to 否.
    QTest::qWait(ClosingKeyGuard::QuietMs + 50);
    // Once ClosingKeyGuard::QuietMs has passed, Ctrl+S asks one Confirm question. No answer is
    // queued, so it is answered 否 and both clients stay.
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(db.prompter().messages.size(), 1);
    QCOMPARE(db.prompter().messages.front().kind, MessageKind::Confirm);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 2);
    db.prompter().answers.enqueue(Prompter::Yes);
    QVERIFY(window.close());
}

// 新增 with 连续新增, a save by Ctrl+S, Esc: the list's current row is the row shown selected, and it
// is the client saved, also when the list holds more rows than it has read.
void TestClientEditor::savedClientIsCurrentAndSelected_data()
{
    QTest::addColumn<int>("clients");
    // 2000 rows are more than the list reads at first, so the saved client may lie beyond the rows
    // already loaded.
    QTest::newRow("a few") << 3;
    QTest::newRow("more than a page") << 2000;
}

void TestClientEditor::savedClientIsCurrentAndSelected()
{
    QFETCH(int, clients);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    db.context().session().CurOperCode = QStringLiteral("000");
    QString error;
    QVERIFY2(generatePlainClients(db.database(), clients, &error), qPrintable(error));
    MainWindow window(db.context());
    window.applySignIn();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTableView *view = window.clients()->grid()->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(window.clients()->model()->index(0, 1)).center());
    QCOMPARE(view->currentIndex().row(), 0);

    // Inside the editor Ctrl+A opens: a name is typed, Ctrl+S saves and clears the editor for the
    // next client, and Esc closes it.
    QTimer::singleShot(0, [] {
        auto *editor = qobject_cast<ClientEditor *>(QApplication::activeModalWidget());
        QVERIFY(editor);
        // The offscreen screen has no window manager to make the new dialog the active window.
        editor->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), editor);
        QVERIFY(editor->continuousBox()->isChecked());
        auto *name = editor->findChild<QLineEdit *>(QStringLiteral("edtName"));
        name->setFocus();
        typeText(name, QStringLiteral("新建客户"));
        QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(editor->isVisible()); // 连续新增: cleared for the next one
        // Esc with nothing typed since the save closes without a question.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        if (editor->isVisible())
            editor->done(QDialog::Rejected);
    });
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    // Lets the list's update after the editor closes run before the checks.
    QTest::qWait(50);
    QCoreApplication::processEvents();

    const qint64 saved
        = count(db, QStringLiteral("SELECT F_ID FROM t_client WHERE F_name = ?"), {QStringLiteral("新建客户")});
    QVERIFY(saved > 0);
    // The saved client is current, it is the only selected row, and the list reports its number.
    QCOMPARE(window.clients()->grid()->currentId(), saved);
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.front().row(), view->currentIndex().row());
    QCOMPARE(window.clients()->currentClientNumber(),
             count(db, QStringLiteral("SELECT F_cltID FROM t_client WHERE F_ID = ?"), {saved}));
    db.prompter().answers.enqueue(Prompter::Yes);
    QVERIFY(window.close());
}

// Esc, the close box and 取消 all ask before typed changes are dropped; 否 keeps the editor open
// with the text, 是 closes it and nothing is written.
void TestClientEditor::closingWithChangesAsks_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close box") << "close";
    QTest::newRow("取消") << "cancel";
}

void TestClientEditor::closingWithChangesAsks()
{
    QFETCH(QString, how);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 id = addClient(db, 1, QStringLiteral("A"), QStringLiteral("甲公司"));
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::Change, clientRow(db, id)));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    // One of the three ways to close the dialog, chosen by the data row.
    const auto close = [&] {
        if (how == QStringLiteral("Esc"))
            QTest::keyClick(editor.findChild<QLineEdit *>(QStringLiteral("edtPhone")), Qt::Key_Escape);
        else if (how == QStringLiteral("close"))
            editor.close();
        else
            QTest::mouseClick(editor.cancelButton(), Qt::LeftButton);
    };
    // Nothing typed: it closes without a word.
    close();
    // With nothing typed, the editor closes without a question.
    QVERIFY(!editor.isVisible());
    QVERIFY(db.prompter().messages.isEmpty());

    // The same dialog is shown again for the case with changes.
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto *phone = editor.findChild<QLineEdit *>(QStringLiteral("edtPhone"));
    phone->setFocus();
    QTest::keyClicks(phone, QStringLiteral("8888"));
    // No to the discard question keeps the editor open with the text.
    db.prompter().answers.enqueue(Prompter::No);
    close();
    QCOMPARE(db.prompter().messageTexts(), QStringList {QStringLiteral("当前记录已修改，要放弃修改吗？")});
    QCOMPARE(db.prompter().messages.front().kind, MessageKind::Confirm);
    QVERIFY(editor.isVisible());
    QCOMPARE(phone->text(), QStringLiteral("8888"));

    // Yes discards: the dialog closes and the phone stays empty in the database.
    db.prompter().answers.enqueue(Prompter::Yes);
    close();
    QVERIFY(!editor.isVisible());
    QVERIFY(clientRow(db, id).value(QStringLiteral("f_phone")).toString().isEmpty());
}

void TestClientEditor::industryPickedWithKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// Enter stops on the "..." beside 行业类别; Enter or Space there opens the industry picker, where
// the keys choose an industry, and the client is saved with it.
void TestClientEditor::industryPickedWithKeys()
{
    QFETCH(int, key);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    ClientEditor editor(db.context());
    QVERIFY(editor.prepare(EditMode::New));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto *industry = child<QLineEdit>(editor, "edthangye");
    auto *button = child<QToolButton>(editor, "btnHangye");
    child<QLineEdit>(editor, "edtName")->setFocus(Qt::TabFocusReason);
    typeIntoFocus(QStringLiteral("键盘客户"));
    // Enter moves focus from control to control; up to five presses bring it from the name to the
    // industry box.
    for (int i = 0; i < 5 && QApplication::focusWidget() != industry; ++i)
        pressOnFocus(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), industry);
    // One more Enter stops on the button instead of skipping past it.
    pressOnFocus(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), button);

    bool picked = false;
    // Runs in the picker's modal loop: Down makes the first industry current, and Enter picks it
    // and closes the picker.
    QTimer::singleShot(0, [&picked] {
        QWidget *picker = QApplication::activeModalWidget();
        QVERIFY(picker);
        QCOMPARE(picker->objectName(), QStringLiteral("FrmTreeCodeMan"));
        picker->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), picker);
        auto *tree = picker->findChild<QTreeWidget *>(QStringLiteral("tvTree"));
        QTRY_COMPARE(QApplication::focusWidget(), tree);
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("农、林、牧、渔业"));
        QTest::keyClick(tree, Qt::Key_Return);
        picked = !picker->isVisible();
    });
    // Enter or Space on the button opens the picker.
    pressOnFocus(Qt::Key(key));
    QVERIFY(picked);
    // The industry is stored with two backslashes in front of its name.
    const QString chosen = QStringLiteral("\\\\农、林、牧、渔业");
    QCOMPARE(industry->text(), chosen);
    // Once the editor is active again, focus is back in the industry box.
    editor.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &editor);
    // The keys then go on from the industry: past the button to 客户来源.
    QCOMPARE(QApplication::focusWidget(), industry);
    // Two Tabs: the first moves past the button, the second lands on the source box.
    pressOnFocus(Qt::Key_Tab);
    pressOnFocus(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cbblaiyuan"));
    // Ctrl+S saves without any message, with the picked industry in the row.
    pressOnFocus(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(db.prompter().messageTexts(), QStringList());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client WHERE F_name = ? AND F_hangye = ?"),
                   {QStringLiteral("键盘客户"), chosen}),
             1);
}

QTEST_MAIN(TestClientEditor)
#include "tst_clienteditor.moc"
