/*
 * Drives the code-list window against a test database through its commands, keys and cell editors,
 * then checks both what the grid shows and what t_code holds. Each case builds a Fixture, which
 * clears the 'laiyuan' and 'duty' rows, seeds one 'LaiYuan' row and opens the window. The helpers
 * type into a cell, list the shown names and read the stored rows back in insert order. The last
 * case has no window: it calls CodeListEditor on a second connection and checks when PickLists
 * answers from its kept lists and when a save or removal makes it reread them.
 */
#include "core/PickLists.h"
#include "reference/CodeListEditor.h"
#include "reference/CodeListWindow.h"
#include "support/TestDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/RowBufferModel.h"

#include <QAction>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

// Types into a cell as the user would: the cell's editor opened, text typed, left open.
bool typeInto(CodeListWindow &window, int row, const QString &text)
{
    // setCurrentIndex comes before edit so that the edited cell is also the current one, which the
    // Enter, Esc and Ctrl+S keys in the cases act on.
    QTableView *view = window.grid()->view();
    const QModelIndex cell = window.model()->index(row, 0);
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell));
    // If the view put no QLineEdit on the cell, this returns false, so the caller's QVERIFY fails
    // instead of dereferencing null.
    if (!editor)
        return false;
    // setText does not commit, so the editor stays open and the model gets the value only when a
    // key or a command closes the editor.
    editor->setText(text);
    return true;
}

// Returns each matching row as "type/name" in F_ID order. The type is compared lowercased, so a
// row written as 'LaiYuan' is found too, while F_type comes back as stored, which lets a case see
// how a save wrote the type.
QStringList stored(TestDatabase &db, const QString &type)
{
    QStringList rows;
    QSqlQuery query(db.database().connection());
    query.prepare(QStringLiteral("SELECT F_type, F_name FROM t_code WHERE lower(F_type) = ? ORDER BY F_ID"));
    query.addBindValue(type);
    query.exec();
    while (query.next())
        rows.append(query.value(0).toString() + u'/' + query.value(1).toString());
    return rows;
}

// Reads column 0 of every model row, including an empty trailing row that 新增 or Enter has
// appended.
QStringList shown(CodeListWindow &window)
{
    QStringList names;
    for (int row = 0; row < window.model()->rowCount(); ++row)
        names.append(window.model()->value(row, 0).toString());
    return names;
}

// One test database and the window on it. window stays null until open() succeeds, so every case
// checks open() first.
struct Fixture
{
    TestDatabase db;
    std::unique_ptr<CodeListWindow> window;

    bool open()
    {
        // Clears both types the cases edit and seeds one mixed-case 'LaiYuan' row, so each case
        // starts from the same rows whatever an earlier run left. If any step fails, open()
        // returns false before a window is built.
        if (!db.isReady()
            || !db.data().RunSQL(QStringLiteral("DELETE FROM t_code WHERE lower(F_type) IN ('laiyuan', 'duty')"))
            || !db.data().RunSQL(
                QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES ('LaiYuan', '测试来源甲')")))
            return false;
        window = std::make_unique<CodeListWindow>(db.context());
        window->show();
        window->activateWindow();
        // Waits until the window is active so that key clicks reach it; returns false on timeout.
        return QTest::qWaitForWindowActive(window.get());
    }
    // Looks up one of the window's actions by object name, such as "tbSave".
    QAction *command(const char *name) { return window->command(QString::fromLatin1(name)); }
};

} // namespace

class TestCodeLists : public QObject
{
    Q_OBJECT
private slots:
    void opensOnClientTypes();
    void savedRowsJoinTheTabsList();
    void cancelAndRefresh();
    void editingLocksTheTabs();
    void emptyList();
    void deleteAsksAndWritesAtOnce();
    void failedSaveKeepsTheTypedRows();
    void anotherCopysChangeReachesTheKeptLists();
};

void TestCodeLists::opensOnClientTypes()
{
    Fixture f;
    QVERIFY(f.open());
    QCOMPARE(f.window->windowTitle(), QStringLiteral("选项设置..."));
    // The window opens on the 'clttype' tab, not on the seeded type, and with nothing edited both
    // Save and Cancel are off.
    QCOMPARE(f.window->currentType(), QStringLiteral("clttype"));
    QCOMPARE(f.window->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("客户类型"));
    QVERIFY(shown(*f.window).contains(QStringLiteral("重点客户")));
    QVERIFY(!f.command("tbSave")->isEnabled());
    QVERIFY(!f.command("tbCancel")->isEnabled());
}

void TestCodeLists::savedRowsJoinTheTabsList()
{
    Fixture f;
    QVERIFY(f.open());
    // chooseType reports whether the tab switch happened; editingLocksTheTabs shows it refused
    // while editing.
    QVERIFY(f.window->chooseType(QStringLiteral("laiyuan")));
    // The header keeps the spaces around its title, and the delete prompt in
    // deleteAsksAndWritesAtOnce repeats them.
    QCOMPARE(f.window->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral(" 客户来源 "));
    // 新增 appends row 1 after the seeded row 0, so the typed name goes to row 1.
    f.command("tbNew")->trigger();
    QVERIFY(typeInto(*f.window, 1, QStringLiteral("老客户's 介绍")));
    // The row "新增" appends and leaves empty is not stored.
    f.command("tbNew")->trigger();
    // Save takes the text from the still-open editor. An empty prompter shows that no error was
    // reported.
    f.command("tbSave")->trigger();
    QVERIFY(f.db.prompter().messages.isEmpty());
    // Every row of the list is stored under the tab's type as it writes it.
    QCOMPARE(stored(f.db, QStringLiteral("laiyuan")), (QStringList {"laiyuan/测试来源甲", "laiyuan/老客户's 介绍"}));
    // PickLists returns the new name right after the save, so the save refreshed the kept list.
    const auto offered = PickLists::codeListNames(f.db.data(), QStringLiteral("laiyuan"));
    QVERIFY(offered && offered->contains(QStringLiteral("老客户's 介绍")));
    QVERIFY(f.command("tbNew")->isEnabled());
    QVERIFY(!f.command("tbSave")->isEnabled());

    // "修改" (Ctrl+E) changes names in place; Ctrl+S saves, also from the cell being typed in.
    QTest::keyClick(f.window->grid()->view(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(f.command("tbSave")->isEnabled());
    QVERIFY(typeInto(*f.window, 0, QStringLiteral("展销会")));
    // Ctrl+S is sent to the open cell editor, not to the grid, so the shortcut must work while a
    // QLineEdit has focus. Row 0 is renamed in place: the count stays two and F_ID order is
    // unchanged.
    QTest::keyClick(f.window->grid()->view()->indexWidget(f.window->model()->index(0, 0)), Qt::Key_S,
                    Qt::ControlModifier);
    QCOMPARE(stored(f.db, QStringLiteral("laiyuan")), (QStringList {"laiyuan/展销会", "laiyuan/老客户's 介绍"}));
}

void TestCodeLists::cancelAndRefresh()
{
    Fixture f;
    QVERIFY(f.open());
    QVERIFY(f.window->chooseType(QStringLiteral("duty")));
    f.command("tbNew")->trigger();
    QTableView *view = f.window->grid()->view();
    // Enter takes the typed name and, on the last row, starts the next one.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(typeInto(*f.window, i, QStringLiteral("职务%1").arg(i)));
        // Each Return commits row i, and on the last row it also appends row i+1, so three names
        // leave four rows, the last one empty.
        QTest::keyClick(view->indexWidget(view->currentIndex()), Qt::Key_Return);
    }
    QCOMPARE(shown(*f.window), (QStringList {"职务0", "职务1", "职务2", ""}));
    // The first Esc only closes the editor; the second one, on the grid, runs 取消.
    QTest::keyClick(view->indexWidget(view->currentIndex()), Qt::Key_Escape); // closes the cell's editor
    QTest::keyClick(view, Qt::Key_Escape); // "取消"
    // Cancel drops all three typed rows without closing the window, and nothing reaches t_code.
    QVERIFY(f.window->isVisible());
    QVERIFY(stored(f.db, QStringLiteral("duty")).isEmpty());
    QVERIFY(shown(*f.window).isEmpty());

    // Another copy of the program adds a row; "刷新" shows it.
    QVERIFY(f.db.data().RunSQL(QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES ('duty', '经理')")));
    // Refresh rereads t_code, so a row written outside the window shows up.
    f.command("tbRefresh")->trigger();
    QCOMPARE(shown(*f.window), QStringList {"经理"});
}

void TestCodeLists::editingLocksTheTabs()
{
    Fixture f;
    QVERIFY(f.open());
    // 修改 on clttype locks the tab control and every listed command, so the tab stays on clttype
    // until the edit ends.
    f.command("tbEdit")->trigger();
    QVERIFY(!f.window->chooseType(QStringLiteral("laiyuan")));
    QCOMPARE(f.window->currentType(), QStringLiteral("clttype"));
    QVERIFY(!f.window->findChild<QWidget *>(QStringLiteral("PageControl1"))->isEnabled());
    for (const char *name : {"tbNew", "tbEdit", "tbDel", "tbExit", "tbRefresh", "tbPrint"})
        QVERIFY2(!f.command(name)->isEnabled(), name);
    // Closing while editing asks first; "no" keeps the window and the edits.
    f.window->reject();
    QVERIFY(f.window->isVisible());
    QVERIFY(f.db.prompter().saw(QStringLiteral("修改的内容尚未保存，真的要放弃吗？")));
}

void TestCodeLists::emptyList()
{
    Fixture f;
    QVERIFY(f.open());
    QVERIFY(f.window->chooseType(QStringLiteral("duty")));
    // 修改 on an empty list reports an error instead of entering edit mode, so tbEdit stays enabled;
    // 删除 refuses with its own text.
    f.command("tbEdit")->trigger();
    QCOMPARE(f.db.prompter().messages.size(), 1);
    QCOMPARE(f.db.prompter().messages.front().text, QStringLiteral("此表为空，没有记录需要修改！"));
    QCOMPARE(f.db.prompter().messages.front().kind, MessageKind::Error);
    QVERIFY(f.command("tbEdit")->isEnabled());
    f.command("tbDel")->trigger();
    QCOMPARE(f.db.prompter().messages.back().text, QStringLiteral("此表是空表，不需要删除！"));
}

void TestCodeLists::deleteAsksAndWritesAtOnce()
{
    Fixture f;
    QVERIFY(f.open());
    QVERIFY(f.window->chooseType(QStringLiteral("laiyuan")));
    // The queued No answers the confirmation that the Delete key raises, so the seeded row stays.
    f.db.prompter().answers.enqueue(Prompter::No);
    QTest::keyClick(f.window->grid()->view(), Qt::Key_Delete);
    // The prompt quotes the header title, spaces included, followed by the row's name.
    QCOMPARE(f.db.prompter().messages.back().text, QStringLiteral("真的要删除 \" 客户来源 \"测试来源甲吗？"));
    QCOMPARE(stored(f.db, QStringLiteral("laiyuan")).size(), 1);
    f.db.prompter().answers.enqueue(Prompter::Yes);
    // After Yes, the row leaves t_code at once, with no separate save, and leaves the grid.
    f.command("tbDel")->trigger();
    QVERIFY(stored(f.db, QStringLiteral("laiyuan")).isEmpty());
    QVERIFY(shown(*f.window).isEmpty());
}

void TestCodeLists::failedSaveKeepsTheTypedRows()
{
    Fixture f;
    QVERIFY(f.open());
    QVERIFY(f.window->chooseType(QStringLiteral("duty")));
    f.command("tbNew")->trigger();
    QVERIFY(typeInto(*f.window, 0, QStringLiteral("主管")));
    // Closing the connection after the row is typed makes the save fail.
    f.db.database().close();
    f.command("tbSave")->trigger();
    QVERIFY(f.db.prompter().saw(QStringLiteral("保存失败，请检测数据库连接！")));
    // Nothing lost: still editing, the typed row still there to save again.
    QVERIFY(f.command("tbSave")->isEnabled());
    QCOMPARE(shown(*f.window), QStringList {"主管"});
}

// A copy of the program keeps the code lists it read; another copy's save or removal through the
// code-list window reaches it at its next use, and a change that bypassed the window (which never
// happens in the program) shows that the kept lists are what it uses meanwhile.
void TestCodeLists::anotherCopysChangeReachesTheKeptLists()
{
    // No window here: PickLists and CodeListEditor are called directly on the databases.
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const QString type = QStringLiteral("laiyuan");
    // before is read first, so the kept list for 'laiyuan' exists from here on; the check shows
    // the seeded name is not in it.
    const auto before = PickLists::codeListNames(db.data(), type);
    QVERIFY(before);
    QVERIFY(!before->contains(QStringLiteral("测试来源甲")));

    // This row is written around the window, and PickLists still returns before, so it answers
    // from its kept copy instead of rereading t_code.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES (?, '绕过')"), {type}));
    QCOMPARE(PickLists::codeListNames(db.data(), type), before);

    // A second connection stands for another copy of the program.
    std::unique_ptr<Database> other = db.openSecond();
    QVERIFY(other);
    CodeListEditor editor(*other);
    QVERIFY(editor.open(type));
    // add() returns the new row's index, and that row is then filled through rows() by field name.
    const int row = editor.add();
    editor.rows().setValue(row, QStringLiteral("F_name"), QStringLiteral("测试来源甲"));
    QString error;
    QVERIFY2(editor.save(&error), qPrintable(error));
    const auto added = PickLists::codeListNames(db.data(), type);
    QVERIFY(added);
    // After the other copy's save, the list holds both the bypassing row and the saved one in
    // insert order, so the save made it reread the table rather than append one name.
    QCOMPARE(*added, *before + QStringList({QStringLiteral("绕过"), QStringLiteral("测试来源甲")}));

    // Removes the last row, the one just saved. The removal writes at once, and the reread list
    // loses only that name.
    QVERIFY2(editor.remove(editor.rows().rowCount() - 1, &error), qPrintable(error));
    const auto removed = PickLists::codeListNames(db.data(), type);
    QVERIFY(removed);
    QCOMPARE(*removed, *before + QStringList({QStringLiteral("绕过")}));
}

QTEST_MAIN(TestCodeLists)
#include "tst_codelists.moc"
