/*
 * Exercises the caller-record feature end to end: the list window's query and filters, the editor
 * in its add, edit and quick openings, turning a caller into a client, refused and failing saves,
 * deletion, and the main window's entry points. Helpers in the anonymous namespace seed LdCltRec
 * and t_code rows, set the session operator and read stored rows back as maps, so the assertions
 * check what reached the database and not only what the widgets show. Each dialog is driven by a
 * whenShown handler registered before the key or click that opens it, and the flag that handler
 * sets proves it ran. Prompter answers are queued before the action that asks, and the texts it
 * recorded are checked afterwards.
 */
#include "clients/MainWindow.h"
#include "core/Session.h"
#include "db/Database.h"
#include "db/RecordValues.h"
#include "db/SqlDialect.h"
#include "db/SqlExec.h"
#include "records/CallerBook.h"
#include "records/CallerEditor.h"
#include "records/CallerListWindow.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

const QDate Today(2026, 12, 11);

qint64 count(TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    // Yields -1 when the query gives no value, so a failed count never matches an expected count
    // of zero.
    return db.data().GetIntValue(sql, params).value_or(-1);
}

QVariantMap row(TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery query(db.database().connection());
    // Returns an empty map when the statement fails or finds no row, and only the first row is
    // read when several match.
    if (!execBound(query, sql, params) || !query.next())
        return {};
    return rowValues(query);
}

QString text(const QVariantMap &values, const char *field)
{
    // Field names are matched without regard to case, so the helper works whichever case the
    // engine reports for column names.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.key().compare(QString::fromLatin1(field), Qt::CaseInsensitive) == 0)
            return it.value().typeId() == QMetaType::QDate || QString::fromLatin1(field).endsWith("date")
                ? it.value().toString().left(10)
                : it.value().toString();
    // A missing column gives a marker instead of an empty string, so a misnamed field cannot pass
    // a comparison with QString().
    return QStringLiteral("<none>");
}

void addCaller(TestDatabase &db, const QString &name, const QString &content, const QString &type,
               const QString &handling, const QString &oper, const QString &memo)
{
    // The placeholders are bound in column order, so memo goes to F_mem before oper goes to
    // F_operName, which is not the order of the parameters. Each seeded row has F_cltID 0 and an
    // empty F_CLTcode, which means it is linked to no client. Both of its dates are set to one
    // fixed earlier day, so a restamp by the editor shows up.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO LdCltRec (F_cltID, F_date, F_CLTcode, F_CLTname, F_LDmem, "
                                            "F_LDtype, F_LDdate, F_CLtype, F_mem, F_operName) VALUES "
                                            "(0, '2026-11-01', '', ?, ?, ?, '2026-11-01', ?, ?, ?)"),
                             {name, content, type, handling, memo, oper}));
}

void addCodes(TestDatabase &db)
{
    // Old LDtype and CLtype codes are deleted first, so each combo box offers exactly the two
    // entries inserted next.
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_code WHERE F_type IN ('LDtype', 'CLtype')")));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES ('LDtype', '咨询'), "
                                            "('LDtype', '投诉'), ('CLtype', '电话回复'), ('CLtype', '上门')")));
}

void signIn(TestDatabase &db)
{
    // The editor stamps this name into F_operName on save, as addThroughEditor and
    // changeMakesClient check. It must be set before a window opens.
    db.context().session().CurOperName = QStringLiteral("王五");
    db.context().session().bZDcode = false;
}

// The list window shown, on its first row.
struct ListFixture
{
    // A reference to the slot's own database; the fixture must not outlive it.
    TestDatabase &db;
    // Built on the database's context when the fixture is built, so the seeded rows must already
    // be in place by then.
    CallerListWindow list {db.context()};

    bool open()
    {
        list.show();
        // False when the window never becomes active, and callers stop the test at once in that
        // case.
        return QTest::qWaitForWindowActive(&list);
    }
    int rowOf(const QString &name) const
    {
        // Returns the first row whose F_CLTname equals the name, or -1 when none does. It reads
        // the model as it is now, so callers wait for the row count first.
        for (int r = 0; r < list.model()->rowCount(); ++r)
            if (list.model()->value(r, QStringLiteral("F_CLTname")).toString() == name)
                return r;
        return -1;
    }
    void select(const QString &name) { list.grid()->view()->setCurrentIndex(list.model()->index(rowOf(name), 0)); }
};

} // namespace

// Each slot except quickCallFromMainWindow builds its own TestDatabase, so no rows carry over
// between slots. Each _data slot feeds the slot of the same name, one row at a time.
class TestCallers : public QObject
{
    Q_OBJECT
private slots:
    void listQuery_data();
    void listQuery();
    void typingFilters();
    void addThroughEditor();
    void continuousAndNavigator();
    void changeMakesClient_data();
    void changeMakesClient();
    void failedSaveWritesNeither();
    void emptyNameIsRefused();
    void pastedTextIsStoredAlikeOnBothEngines();
    void deleteAsks();
    void quickCallFromMainWindow();
};

void TestCallers::listQuery_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");
    // Seeded by listQuery: 张三 has type 咨询 and operator 王五; 李四 has type 投诉, a quote in its content,
    // handling 上门 and a memo holding a percent sign; 王_五 has type 咨询类 and operator 王五; O'Neil has
    // memo "a note".
    const QStringList all {"O'Neil", "张三", "李四", "王_五"};
    QTest::newRow("nothing") << ""
                             << "" << all;
    // Texts made only of spaces filter nothing, so every row is returned.
    QTest::newRow("blank texts") << "  "
                                 << "   " << all;
    // The type matches at the start: 咨询 finds both 咨询 and 咨询类.
    QTest::newRow("type starts with") << "咨询"
                                      << "" << QStringList {"张三", "王_五"};
    // 询 occurs inside 咨询 but not at its start, so no row matches.
    QTest::newRow("type only at the start") << "询"
                                            << "" << QStringList {};
    // A lone quote must be bound as a value and not end the SQL string. It matches O'Neil's name
    // and the quote in 李四's content.
    QTest::newRow("quote") << ""
                           << "'" << QStringList {"O'Neil", "李四"};
    // If % acted as a wildcard, all four rows would match; only 李四's memo holds a literal percent.
    QTest::newRow("percent literally") << ""
                                       << "%" << QStringList {"李四"};
    // If _ acted as a wildcard, every non-empty field would match; only 王_五's name holds a literal
    // underscore.
    QTest::newRow("underscore literally") << ""
                                          << "_" << QStringList {"王_五"};
    // Found through F_operName: 王_五's own name is not 王五, but its operator is.
    QTest::newRow("operator") << ""
                              << "王五" << QStringList {"张三", "王_五"};
    QTest::newRow("handling") << ""
                              << "上门" << QStringList {"李四"};
    // Upper-case NOTE finds the lower-case memo "a note".
    QTest::newRow("remark, case ignored") << ""
                                          << "NOTE" << QStringList {"O'Neil"};
    // Type and text must both hold: 李四 has type 投诉 and 质量 in its content.
    QTest::newRow("type and text") << "投诉"
                                   << "质量" << QStringList {"李四"};
    // 张三 has the type 咨询 but not the text 质量, so the row is empty.
    QTest::newRow("type and text miss") << "咨询"
                                        << "质量" << QStringList {};
}

void TestCallers::listQuery()
{
    QFETCH(QString, type);
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    addCaller(db, QStringLiteral("张三"), QStringLiteral("询价"), QStringLiteral("咨询"), QStringLiteral("电话回复"),
              QStringLiteral("王五"), {});
    addCaller(db, QStringLiteral("李四"), QStringLiteral("投诉'质量"), QStringLiteral("投诉"), QStringLiteral("上门"),
              QStringLiteral("赵六"), QStringLiteral("100%满意"));
    addCaller(db, QStringLiteral("王_五"), QStringLiteral("ab"), QStringLiteral("咨询类"), {}, QStringLiteral("王五"),
              {});
    addCaller(db, QStringLiteral("O'Neil"), QStringLiteral("hello"), QStringLiteral("售后"), {}, {},
              QStringLiteral("a note"));
    // The list's own statement builder is run directly, which checks its filtering without a
    // window.
    const SqlCondition list = CallerLog::statement(db.database().dialect(), type, search);
    QSqlQuery query(db.database().connection());
    QVERIFY(execBound(query, list.sql + QStringLiteral("ORDER BY F_ID"), list.params));
    QStringList names;
    while (query.next())
        names << query.value(QStringLiteral("F_CLTname")).toString();
    // Both lists are sorted, so only which names are found is compared, not their order.
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
}

// Each keystroke in the search box and each call type chosen narrows the list at once.
void TestCallers::typingFilters()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    addCodes(db);
    addCaller(db, QStringLiteral("张三"), QStringLiteral("询价"), QStringLiteral("咨询"), {}, {}, {});
    addCaller(db, QStringLiteral("李四"), QStringLiteral("质量"), QStringLiteral("投诉"), {}, {}, {});
    ListFixture f {db};
    QVERIFY(f.open());
    QCOMPARE(f.list.windowTitle(), QStringLiteral("客户来电记录管理"));
    // QTRY polls, because the model may refresh after the event that changed the filter has
    // returned.
    QTRY_COMPARE(f.list.model()->rowCount(), 2);
    // One character is enough: 质 is in 李四's content and not in 张三's.
    typeText(f.list.searchBox(), QStringLiteral("质"));
    QTRY_COMPARE(f.list.model()->rowCount(), 1);
    QCOMPARE(f.list.model()->value(0, QStringLiteral("F_CLTname")).toString(), QStringLiteral("李四"));
    f.list.searchBox()->clear();
    QTRY_COMPARE(f.list.model()->rowCount(), 2);
    // Picking a type narrows the list with no text typed.
    QVERIFY(chooseWithMouse(f.list.typeFilter(), QStringLiteral("咨询")));
    QTRY_COMPARE(f.list.model()->rowCount(), 1);
    QCOMPARE(f.list.model()->value(0, QStringLiteral("F_CLTname")).toString(), QStringLiteral("张三"));
}

// 添加(F2), typed through with Enter, the call type chosen with the mouse, 确定: a record stamped
// today and with the signed-in operator, no client made, the list on the new row.
void TestCallers::addThroughEditor()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    addCodes(db);
    signIn(db);
    addCaller(db, QStringLiteral("老客户"), QStringLiteral("旧"), QStringLiteral("咨询"), {}, QStringLiteral("赵六"),
              {});
    ListFixture f {db};
    QVERIFY(f.open());
    QTRY_COMPARE(f.list.model()->rowCount(), 1);
    bool checked = false;
    // Registered before F2, because the editor is shown modally and the key press returns only
    // once the editor has closed.
    whenShown<CallerEditor>([&](CallerEditor &editor) {
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QTRY_COMPARE(QApplication::activeWindow(), &editor);
        QCOMPARE(editor.windowTitle(), QStringLiteral("快速来电 - 新增"));
        QVERIFY(editor.continuousBox()->isVisible());
        QVERIFY(!editor.continuousBox()->isChecked());
        QVERIFY(!editor.navigator()->isVisible());
        QVERIFY(!editor.makeClientBox()->isVisible());
        auto *content = editor.findChild<QPlainTextEdit *>(QStringLiteral("memLD"));
        // The editor opens with focus in the call content, memLD, and not in the name field.
        QCOMPARE(QApplication::focusWidget(), content);
        // The required mark stands by the field that is required: the caller's name.
        QStringList marked;
        // Only labels that have a buddy count, which ties each mark to the widget it labels.
        for (const QLabel *label : editor.findChildren<QLabel *>())
            if (label->text().contains(QStringLiteral("必填")) && label->buddy())
                marked.append(label->buddy()->objectName());
        QCOMPARE(marked, QStringList {QStringLiteral("edtCLTname")});
        typeIntoFocus(QStringLiteral("询问价格"));
        pressOnFocus(Qt::Key_Return);
        // Enter in the memo moved on and typed no line break.
        QCOMPARE(content->toPlainText(), QStringLiteral("询问价格"));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edtCLTname"));
        typeIntoFocus(QStringLiteral("张三"));
        pressOnFocus(Qt::Key_Return);
        auto *type = editor.findChild<QComboBox *>(QStringLiteral("cbbLDtype"));
        QCOMPARE(QApplication::focusWidget(), type);
        QVERIFY(chooseWithMouse(type, QStringLiteral("投诉")));
        // Enter after the type skips the date and the operator and moves straight to the handling
        // combo box.
        pressOnFocus(Qt::Key_Return);
        // The date and the operator are passed by.
        auto *handling = editor.findChild<QComboBox *>(QStringLiteral("cbbCLtype"));
        // The handling box can take typed text, so focus may sit in a child editor inside it and
        // not on the combo box itself.
        QVERIFY(handling->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == handling);
        typeIntoFocus(QStringLiteral("电话回复"));
        pressOnFocus(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Memo1"));
        typeIntoFocus(QStringLiteral("已回电"));
        pressOnFocus(Qt::Key_Return);
        QCOMPARE(editor.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText(), QStringLiteral("已回电"));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        checked = true;
    });
    QTest::keyClick(&f.list, Qt::Key_F2);
    QVERIFY(checked);
    // Two records: the one seeded and the one just added.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM LdCltRec")), 2);
    const QVariantMap saved = row(db, QStringLiteral("SELECT * FROM LdCltRec WHERE F_CLTname = ?"), {"张三"});
    QCOMPARE(text(saved, "F_LDmem"), QStringLiteral("询问价格"));
    QCOMPARE(text(saved, "F_LDtype"), QStringLiteral("投诉"));
    QCOMPARE(text(saved, "F_CLtype"), QStringLiteral("电话回复"));
    QCOMPARE(text(saved, "F_mem"), QStringLiteral("已回电"));
    QCOMPARE(text(saved, "F_operName"), QStringLiteral("王五"));
    QCOMPARE(text(saved, "F_date"), QStringLiteral("2026-12-11"));
    QCOMPARE(text(saved, "F_LDdate"), QStringLiteral("2026-12-11"));
    // Adding never makes a client, because the make-client box is hidden in this mode. The code
    // therefore stays empty and t_client stays empty.
    QCOMPARE(text(saved, "F_CLTcode"), QString());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 0);
    QTRY_COMPARE(f.list.model()->rowCount(), 2);
    QCOMPARE(f.list.grid()->view()->currentIndex().row(), 1);
}

// 连续新增 leaves the editor open on empty fields after each save; the navigator walks the list
// and a change saves the record it shows.
void TestCallers::continuousAndNavigator()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    signIn(db);
    addCaller(db, QStringLiteral("甲"), QStringLiteral("一"), {}, {}, {}, {});
    ListFixture f {db};
    QVERIFY(f.open());
    QTRY_COMPARE(f.list.model()->rowCount(), 1);
    bool added = false;
    whenShown<CallerEditor>([&](CallerEditor &editor) {
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QTRY_COMPARE(QApplication::activeWindow(), &editor);
        // Ticks 连续新增, then clicks into memLD so that typing starts in the content field.
        QTest::mouseClick(editor.continuousBox(), Qt::LeftButton);
        QTest::mouseClick(editor.findChild<QPlainTextEdit *>(QStringLiteral("memLD"))->viewport(), Qt::LeftButton);
        for (const QString &name : {QStringLiteral("乙"), QStringLiteral("丙")}) {
            typeIntoFocus(QStringLiteral("来电"));
            pressOnFocus(Qt::Key_Return);
            typeIntoFocus(name);
            QTest::mouseClick(editor.okButton(), Qt::LeftButton);
            // With the box ticked, a save keeps the editor open, clears the name, and puts focus
            // back on memLD ready for the next call.
            QVERIFY(editor.isVisible());
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("memLD"));
            QVERIFY(editor.findChild<QLineEdit *>(QStringLiteral("edtCLTname"))->text().isEmpty());
        }
        added = true;
    });
    QTest::keyClick(&f.list, Qt::Key_F2);
    QVERIFY(added);
    // The seeded 甲 plus 乙 and 丙 from the loop.
    QTRY_COMPARE(f.list.model()->rowCount(), 3);
    QCOMPARE(f.list.model()->value(f.list.grid()->view()->currentIndex().row(), QStringLiteral("F_CLTname")).toString(),
             QStringLiteral("丙"));

    // Back in the list, which the window system makes active again.
    f.list.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &f.list);
    // Selects the row that F3 then opens in the editor.
    f.select(QStringLiteral("甲"));
    bool walked = false;
    whenShown<CallerEditor>([&](CallerEditor &editor) {
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QTRY_COMPARE(QApplication::activeWindow(), &editor);
        auto *name = editor.findChild<QLineEdit *>(QStringLiteral("edtCLTname"));
        QCOMPARE(name->text(), QStringLiteral("甲"));
        // The test expects navigate(2) to succeed and to show 乙. The save below then goes to the
        // record shown, not to the one that was opened.
        QVERIFY(editor.navigate(2));
        QCOMPARE(name->text(), QStringLiteral("乙"));
        QTest::mouseClick(name, Qt::LeftButton);
        // The whole name is selected before typing, so the new text replaces 乙 instead of being
        // added to it.
        name->selectAll();
        typeIntoFocus(QStringLiteral("乙二"));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        walked = true;
    });
    QTest::keyClick(&f.list, Qt::Key_F3);
    QVERIFY(walked);
    // 乙 was renamed to 乙二, and 甲, which was opened first, is left unchanged.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM LdCltRec WHERE F_CLTname = '乙二'")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM LdCltRec WHERE F_CLTname = '甲'")), 1);
    QTRY_COMPARE(
        f.list.model()->value(f.list.grid()->view()->currentIndex().row(), QStringLiteral("F_CLTname")).toString(),
        QStringLiteral("乙二"));

    // Esc asks before the list closes.
    f.list.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &f.list);
    // Cleared so that the check below sees only the question Esc raises.
    db.prompter().clear();
    QTest::keyClick(&f.list, Qt::Key_Escape);
    QCOMPARE(db.prompter().messageTexts(), QStringList {"真的要退 \"客户来电记录管理\" 操作界面吗？"});
    // No answer is queued, and the test expects the list to stay open after the question.
    QVERIFY(f.list.isVisible());
}

void TestCallers::changeMakesClient_data()
{
    QTest::addColumn<bool>("nameExists");
    // An int rather than Prompter's own type, so it can hold -1.
    QTest::addColumn<int>("answer"); // to "客户名称重复..."; -1 when not asked
    QTest::addColumn<bool>("made");
    QTest::addColumn<bool>("operatorIsEmployee");
    QTest::newRow("new name") << false << -1 << true << true;
    // 是 keeps the duplicate name and still makes the client.
    QTest::newRow("existing name, 是") << true << int(Prompter::Yes) << true << true;
    QTest::newRow("existing name, 否") << true << int(Prompter::No) << false << true;
    // An operator who is no employee (系统管理员) is nobody's salesman: the client gets none.
    QTest::newRow("operator no employee") << false << -1 << true << false;
}

// 修改 with "更新当前来电客户记录到客户档案中": one client with the next number and today's next
// code (automatic codes off), linked from the caller record; the record restamped.
void TestCallers::changeMakesClient()
{
    QFETCH(bool, nameExists);
    QFETCH(int, answer);
    QFETCH(bool, made);
    QFETCH(bool, operatorIsEmployee);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    addCodes(db);
    signIn(db);
    // Employee 02 is the signed-in operator only when operatorIsEmployee holds. Otherwise the
    // operator is nobody's employee, and F_empName stays empty.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_employee (F_code, F_name) VALUES ('01', '赵六'), ('02', ?)"),
                             {operatorIsEmployee ? QStringLiteral("王五") : QStringLiteral("孙七")}));
    // Client 5's code ends in 001 under the day the editor stamps, and client 6's code ends in 009
    // under another day. The next code must count only the matching day: 001 becomes 002, not 010.
    // Client 5 takes the name 张三 only when nameExists holds, so the duplicate question is asked
    // only then.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name) VALUES "
                                            "(5, '20261211001', ?), (6, '20261210009', '别家')"),
                             {nameExists ? QStringLiteral("张三") : QStringLiteral("甲公司")}));
    // A caller record of a deleted client still holds number 8: the new client takes 9.
    QVERIFY(
        db.data().RunSQL(QStringLiteral("INSERT INTO LdCltRec (F_cltID, F_CLTname, F_LDtype) VALUES (8, '旧', '')")));
    // The record being edited, still linked to no client (F_cltID 0).
    addCaller(db, QStringLiteral("张三"), QStringLiteral("询价"), QStringLiteral("咨询"), QStringLiteral("上门"),
              QStringLiteral("赵六"), {});
    const qint64 clientsBefore = count(db, QStringLiteral("SELECT count(*) FROM t_client"));
    ListFixture f {db};
    QVERIFY(f.open());
    // Two rows: 旧 and 张三.
    QTRY_COMPARE(f.list.model()->rowCount(), 2);
    f.select(QStringLiteral("张三"));
    // An answer is queued only when the duplicate question is expected, so an unexpected question
    // has no answer waiting.
    if (answer >= 0)
        db.prompter().answers.enqueue(answer);
    bool checked = false;
    whenShown<CallerEditor>([&](CallerEditor &editor) {
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QTRY_COMPARE(QApplication::activeWindow(), &editor);
        QCOMPARE(editor.windowTitle(), QStringLiteral("快速来电 - 修改"));
        QVERIFY(editor.navigator()->isVisible());
        QVERIFY(!editor.continuousBox()->isVisible());
        QCOMPARE(editor.findChild<QLineEdit *>(QStringLiteral("edtOperName"))->text(), QStringLiteral("赵六"));
        QTest::mouseClick(editor.makeClientBox(), Qt::LeftButton);
        QVERIFY(editor.makeClientBox()->isChecked());
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        checked = true;
    });
    QTest::keyClick(&f.list, Qt::Key_F3);
    QVERIFY(checked);
    // The question must be asked exactly when the name already exists in t_client.
    QCOMPARE(db.prompter().saw(QStringLiteral("客户名称重复，真的要更新到客户资料中吗？")), nameExists);

    const QVariantMap caller = row(db, QStringLiteral("SELECT * FROM LdCltRec WHERE F_LDmem = ?"), {"询价"});
    QCOMPARE(text(caller, "F_date"), QStringLiteral("2026-12-11"));
    QCOMPARE(text(caller, "F_operName"), QStringLiteral("王五"));
    // Exactly one client is added, and only when one is made.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), clientsBefore + (made ? 1 : 0));
    if (!made) {
        QCOMPARE(text(caller, "F_cltID"), QStringLiteral("0"));
        return;
    }
    // The new number is one more than the highest in use in either table: max(6 in t_client, 8 in
    // LdCltRec) + 1 = 9.
    const QVariantMap client = row(db, QStringLiteral("SELECT * FROM t_client WHERE F_cltID = 9"));
    QCOMPARE(text(client, "F_code"), QStringLiteral("20261211002"));
    QCOMPARE(text(client, "F_name"), QStringLiteral("张三"));
    // The client's type comes from the call type, and its source comes from the handling chosen
    // (上门).
    QCOMPARE(text(client, "F_type"), QStringLiteral("咨询"));
    QCOMPARE(text(client, "F_laiyuan"), QStringLiteral("上门"));
    QCOMPARE(text(client, "F_empName"), operatorIsEmployee ? QStringLiteral("王五") : QString());
    QCOMPARE(text(client, "F_mem"), QStringLiteral("询价"));
    // The client's edit date is the caller record's own date as addCaller seeded it, not the day
    // of the save.
    QCOMPARE(text(client, "F_editdate"), QStringLiteral("2026-11-01"));
    QVERIFY(!recordValue(client, QStringLiteral("F_useFlag")).toBool());
    // The caller record is linked both ways: by the new number and by the new code.
    QCOMPARE(text(caller, "F_cltID"), QStringLiteral("9"));
    QCOMPARE(text(caller, "F_CLTcode"), QStringLiteral("20261211002"));
}

// The client's row failing after the caller record was written: neither is kept, the editor
// stays open with what was typed.
void TestCallers::failedSaveWritesNeither()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    signIn(db);
    addCaller(db, QStringLiteral("张三"), QStringLiteral("询价"), QStringLiteral("咨询"), {}, QStringLiteral("赵六"),
              {});
    QSqlQuery query(db.database().connection());
    // The trigger is built for each engine: a plpgsql function raising an exception for
    // PostgreSQL, and RAISE(ABORT) otherwise. Either way every insert into t_client fails while
    // updates to LdCltRec still go through.
    if (TestDatabase::engineUnderTest() == Engine::Postgres) {
        QVERIFY(query.exec(QStringLiteral("CREATE FUNCTION refuse_client() RETURNS trigger AS $$ BEGIN RAISE "
                                          "EXCEPTION 'refused'; END $$ LANGUAGE plpgsql")));
        QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON t_client FOR EACH ROW "
                                          "EXECUTE FUNCTION refuse_client()")));
    } else {
        QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON t_client BEGIN "
                                          "SELECT RAISE(ABORT, 'refused'); END")));
    }
    ListFixture f {db};
    QVERIFY(f.open());
    QTRY_COMPARE(f.list.model()->rowCount(), 1);
    f.select(QStringLiteral("张三"));
    bool checked = false;
    whenShown<CallerEditor>([&](CallerEditor &editor) {
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QTRY_COMPARE(QApplication::activeWindow(), &editor);
        auto *memo = editor.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
        QTest::mouseClick(memo->viewport(), Qt::LeftButton);
        typeIntoFocus(QStringLiteral("改了"));
        // Ticking the box makes the save write the caller record first and then the client row,
        // which fails.
        QTest::mouseClick(editor.makeClientBox(), Qt::LeftButton);
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        // The failed save leaves the editor open, reports the failure, and keeps the memo text
        // that was typed.
        QVERIFY(editor.isVisible());
        QCOMPARE(db.prompter().messageTexts(), QStringList {"保存失败，请检测数据库连接！"});
        QCOMPARE(memo->toPlainText(), QStringLiteral("改了"));
        checked = true;
    });
    QTest::keyClick(&f.list, Qt::Key_F3);
    QVERIFY(checked);
    const QVariantMap caller = row(db, QStringLiteral("SELECT * FROM LdCltRec"));
    // The caller record's memo, operator and date are all unchanged, so its update was undone
    // together with the refused client insert.
    QCOMPARE(text(caller, "F_mem"), QString());
    QCOMPARE(text(caller, "F_operName"), QStringLiteral("赵六"));
    QCOMPARE(text(caller, "F_date"), QStringLiteral("2026-11-01"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 0);
}

void TestCallers::emptyNameIsRefused()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    signIn(db);
    // Opened directly in Quick mode without the list. Focus starts in the content field, so the
    // first text typed goes there.
    CallerEditor editor(db.context(), CallerEditor::Opening::Quick);
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QTRY_COMPARE(QApplication::activeWindow(), &editor);
    typeIntoFocus(QStringLiteral("没留名字"));
    editor.findChild<QLineEdit *>(QStringLiteral("edtCLTname"))->setFocus();
    // A name made only of spaces counts as empty.
    typeIntoFocus(QStringLiteral("   "));
    QTest::mouseClick(editor.okButton(), Qt::LeftButton);
    QCOMPARE(db.prompter().messageTexts(), QStringList {"来电客户名称不能为空！"});
    // Focus goes back to the name field, where the user has to correct it.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edtCLTname"));
    QVERIFY(editor.isVisible());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM LdCltRec")), 0);
}

// A pasted NUL is refused, naming the field, before anything is written (PostgreSQL cannot hold
// it); half of a UTF-16 pair becomes U+FFFD and the character after it stays (SQLite took it).
void TestCallers::pastedTextIsStoredAlikeOnBothEngines()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    signIn(db);
    CallerEditor editor(db.context(), CallerEditor::Opening::Quick);
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QTRY_COMPARE(QApplication::activeWindow(), &editor);
    typeIntoFocus(QStringLiteral("询问"));
    auto *name = editor.findChild<QLineEdit *>(QStringLiteral("edtCLTname"));
    auto *memo = editor.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    // Ctrl+A selects the whole field before Ctrl+V, so each paste replaces what the field held
    // instead of adding to it.
    const auto paste = [](QWidget *box, const QString &text) {
        QApplication::clipboard()->setText(text);
        box->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    };
    paste(name, QStringLiteral("张三"));
    paste(memo, QStringLiteral("甲") + QChar(0) + QStringLiteral("乙"));
    // The widget itself accepts the NUL, so refusing it is the save's job.
    QVERIFY(memo->toPlainText().contains(QChar(0)));
    QTest::mouseClick(editor.okButton(), Qt::LeftButton);
    QCOMPARE(db.prompter().messageTexts(), QStringList {"备注不能含有空字符！"});
    // Focus moves to the field that was named, and nothing is written.
    QCOMPARE(QApplication::focusWidget(), memo);
    QVERIFY(editor.isVisible());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM LdCltRec")), 0);

    const QString high = QStringLiteral("李") + QChar(0xD800) + QStringLiteral("四");
    const QString low = QStringLiteral("甲") + QChar(0xDC00) + QStringLiteral("乙");
    paste(name, high);
    // The name gets a lone high surrogate and the memo a lone low one, and each paste replaces the
    // earlier text, including the NUL.
    paste(memo, low);
    // The widget keeps the raw surrogate, so the replacement with U+FFFD happens when the record
    // is saved.
    QCOMPARE(name->text(), high);
    QTest::mouseClick(editor.okButton(), Qt::LeftButton);
    QVERIFY(!editor.isVisible());
    const QVariantMap saved = row(db, QStringLiteral("SELECT * FROM LdCltRec"));
    QCOMPARE(text(saved, "F_CLTname"), QStringLiteral("李\uFFFD四"));
    QCOMPARE(text(saved, "F_mem"), QStringLiteral("甲\uFFFD乙"));
    // The content typed at the start survives the refused save and goes out with this one.
    QCOMPARE(text(saved, "F_LDmem"), QStringLiteral("询问"));
}

void TestCallers::deleteAsks()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    addCaller(db, QStringLiteral("张三"), QStringLiteral("a"), {}, {}, {}, {});
    addCaller(db, QStringLiteral("李四"), QStringLiteral("b"), {}, {}, {}, {});
    ListFixture f {db};
    QVERIFY(f.open());
    QTRY_COMPARE(f.list.model()->rowCount(), 2);
    f.select(QStringLiteral("李四"));
    const QString question = QStringLiteral("真的要删除当前来电客户名为 \"李四\" 的来电记录吗？");
    // 否 is queued first: the question is asked and both rows remain.
    db.prompter().answers.enqueue(Prompter::No);
    QTest::keyClick(&f.list, Qt::Key_F4);
    QVERIFY(db.prompter().saw(question));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM LdCltRec")), 2);
    db.prompter().answers.enqueue(Prompter::Yes);
    // The toolbar button asks the same question as F4 and, with 是, deletes the selected row.
    QTest::mouseClick(f.list.button(QStringLiteral("sbDel")), Qt::LeftButton);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM LdCltRec WHERE F_CLTname = '李四'")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM LdCltRec")), 1);
    QTRY_COMPARE(f.list.model()->rowCount(), 1);
    // An empty list has nothing to change.
    db.prompter().answers.enqueue(Prompter::Yes);
    // Deletes the one row left, so the list is empty for the check below.
    QTest::keyClick(&f.list, Qt::Key_F4);
    QTRY_COMPARE(f.list.model()->rowCount(), 0);
    // Cleared so that only the message from F3 is compared.
    db.prompter().clear();
    QTest::keyClick(&f.list, Qt::Key_F3);
    // With no rows, F3 shows a message and opens no editor, which is why no whenShown handler was
    // registered.
    QCOMPARE(db.prompter().messageTexts(), QStringList {"此表为空，没有记录需要修改！"});
}

// 来电速记 on the tool button takes a note alone; 来电管理 opens the list.
void TestCallers::quickCallFromMainWindow()
{
    // The fixture brings its own database, f.db, which the checks below read.
    MainWindowFixture f;
    QVERIFY(f.open());
    auto *button = f.window->findChild<QToolButton *>(QStringLiteral("tbLDsj"));
    QVERIFY(button && button->isEnabled());
    bool quick = false;
    whenShown<CallerEditor>([&](CallerEditor &editor) {
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QTRY_COMPARE(QApplication::activeWindow(), &editor);
        QCOMPARE(editor.opening(), CallerEditor::Opening::Quick);
        QCOMPARE(editor.windowTitle(), QStringLiteral("快速来电 - 新增"));
        // Quick mode hides all three of 连续新增, the navigator and the make-client box.
        QVERIFY(!editor.continuousBox()->isVisible());
        QVERIFY(!editor.navigator()->isVisible());
        QVERIFY(!editor.makeClientBox()->isVisible());
        typeIntoFocus(QStringLiteral("问路"));
        pressOnFocus(Qt::Key_Return);
        typeIntoFocus(QStringLiteral("路人"));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        quick = true;
    });
    // The click lands at a third of the button's width, not at its centre.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 3, button->height() / 2));
    QVERIFY(quick);
    // The quick note is stored like any other record: the content typed first, then the name after
    // Enter.
    QCOMPARE(count(f.db, QStringLiteral("SELECT count(*) FROM LdCltRec WHERE F_CLTname = '路人' AND F_LDmem = '问路'")),
             1);
    bool listed = false;
    whenShown<CallerListWindow>([&](CallerListWindow &list) {
        // The list opened from the menu action shows the one record just taken.
        QTRY_COMPARE(list.model()->rowCount(), 1);
        listed = true;
    });
    f.window->action(QStringLiteral("Action217"))->trigger();
    QVERIFY(listed);
    f.close();
}

// Expands to a main that creates the application object and runs each private slot in declared
// order.
QTEST_MAIN(TestCallers)
#include "tst_callers.moc"
