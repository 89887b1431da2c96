/*
 * Qt Test cases that drive CategoryTreeWindow over the industry category rows of t_treecode, those
 * flagged 'hangyetype', in a TestDatabase. Fixture hooks the window's name asker to a queue of
 * scripted answers and records each caption it is asked with. Each test selects nodes, calls add,
 * rename, delete or pick, then checks the stored rows and the QTreeWidget. The database prompter
 * records every message shown and answers confirmations from its queue. The last cases cover
 * NameDialog's two forms and the main window reloading its own tree after the modal category
 * window closes.
 */
#include "access/OperatorLogin.h"
#include "clients/ClientListPanel.h"
#include "clients/MainWindow.h"
#include "reference/CategoryTreeWindow.h"
#include "reference/NameDialog.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// code -> name|path of the industry tree as stored.
QMap<QString, QString> storedTree(TestDatabase &db)
{
    QMap<QString, QString> rows;
    QSqlQuery query(db.database().connection());
    // Only industry rows are read, so other trees in t_treecode don't enter the comparison, and
    // QMap orders the result by code whatever the insertion order.
    query.exec(QStringLiteral("SELECT F_code, F_name, F_likecode FROM t_treecode WHERE F_flag = 'hangyetype'"));
    while (query.next())
        rows.insert(query.value(0).toString(), query.value(1).toString() + u'|' + query.value(2).toString());
    return rows;
}

QString industryOf(TestDatabase &db, const QString &client)
{
    QSqlQuery query(db.database().connection());
    query.prepare(QStringLiteral("SELECT F_hangye FROM t_client WHERE F_code = ?"));
    query.addBindValue(client);
    query.exec();
    return query.next() ? query.value(0).toString() : QStringLiteral("<none>");
}

// Members initialise in declaration order, so db exists before window takes its context.
struct Fixture
{
    TestDatabase db;
    CategoryTreeWindow window {db.context()};
    // The asker dequeues one entry per question. std::nullopt, or an empty queue, answers as a
    // cancel.
    QQueue<std::optional<QString>> names;
    // Every question is recorded, so tests can count how often a name was asked for as well as
    // read the last caption.
    QStringList captions;

    // The industry tree starts empty unless `seeded`.
    bool open(bool seeded = false)
    {
        // Unless seeded, the whole of t_treecode is wiped, leaving only the root in view. A
        // database that is not ready or a failed delete returns false, which the tests QVERIFY.
        if (!db.isReady() || (!seeded && !db.data().RunSQL(QStringLiteral("DELETE FROM t_treecode"))))
            return false;
        // The asker is installed before Prepare, so the window has it from the first command on.
        window.setNameAsker([this](const QString &caption, const QString &) {
            captions.append(caption);
            return names.isEmpty() ? std::optional<QString>() : names.dequeue();
        });
        window.Prepare(CategoryTreeWindow::Maintenance);
        return true;
    }
    bool select(const QString &path)
    {
        // Resetting to the root first means a node left selected by an earlier step cannot satisfy
        // the path check.
        window.tree()->setCurrentItem(window.tree()->topLevelItem(0));
        window.selectPath(path);
        return window.selectedNode() && window.selectedNode()->data.Path == path;
    }
    void selectRoot() { window.tree()->setCurrentItem(window.tree()->topLevelItem(0)); }
    bool addChild(const QString &name)
    {
        // The name is queued before addChild asks for it. Success means no prompter message was
        // raised, so earlier messages must be cleared before this is used.
        names.enqueue(name);
        window.addChild();
        return db.prompter().messages.isEmpty();
    }
};

} // namespace

class TestCategoryWindow : public QObject
{
    Q_OBJECT
private slots:
    void codesOfNewNodes();
    void siblingOfTheRootRefused();
    void badNamesRefused_data();
    void badNamesRefused();
    void renameCarriesPathsAndClients();
    void deleteTakesTheSubtree();
    void picking();
    void nameDialogForms();
    void mainWindowReloadsItsTree();
};

void TestCategoryWindow::codesOfNewNodes()
{
    Fixture f;
    QVERIFY(f.open());
    f.selectRoot();
    QVERIFY(f.addChild(QStringLiteral("工业")));
    // The caption carries the selected node's code and name. The root shows as 000.
    QCOMPARE(f.captions.back(), QStringLiteral("添加 000 客户行业类别 子类"));
    f.selectRoot();
    QVERIFY(f.addChild(QStringLiteral("Women's")));
    QVERIFY(f.select(QStringLiteral("\\\\工业")));
    // 工业 has code 001, so its first child gets 001 plus a three-digit suffix, 001001.
    QVERIFY(f.addChild(QStringLiteral("机械")));
    f.names.enqueue(QStringLiteral("  电子  "));
    f.window.addSibling(); // beside 机械, which the new child selected
    // A sibling of 001001 takes the next suffix, 001002, and the stored name is trimmed of the
    // spaces given here.
    QCOMPARE(f.captions.back(), QStringLiteral("添加 001001 机械 同类"));
    // Paths start with a double backslash under the root and use one backslash per level below it.
    QCOMPARE(storedTree(f.db),
             (QMap<QString, QString> {{"001", "工业|\\\\工业"},
                                      {"002", "Women's|\\\\Women's"},
                                      {"001001", "机械|\\\\工业\\机械"},
                                      {"001002", "电子|\\\\工业\\电子"}}));
    // The view shows what is stored.
    QTreeWidgetItem *industry = f.window.tree()->topLevelItem(0)->child(0);
    QCOMPARE(industry->text(0), QStringLiteral("工业"));
    QCOMPARE(industry->childCount(), 2);
    // A cancelled or blank name changes nothing.
    f.names.enqueue(std::nullopt);
    f.names.enqueue(QStringLiteral("   "));
    f.window.addChild();
    f.window.addChild();
    QCOMPARE(storedTree(f.db).size(), 4);
}

void TestCategoryWindow::siblingOfTheRootRefused()
{
    Fixture f;
    QVERIFY(f.open());
    f.selectRoot();
    // The refusal comes before any question, so no caption is recorded.
    f.window.addSibling();
    QVERIFY(f.captions.isEmpty());
    QCOMPARE(f.db.prompter().messageTexts(), QStringList {"不能增加根节点的同类节点，该节点只能增加子节点！"});
    f.window.deleteNode();
    QCOMPARE(f.db.prompter().messages.back().text, QStringLiteral("不能删除根节点！"));
    QCOMPARE(f.window.tree()->topLevelItemCount(), 1);
}

void TestCategoryWindow::badNamesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("backslash") << QStringLiteral("机械\\电子") << QStringLiteral("类别名称不能包含“\\”！");
    // 51 characters is one over the 50-character limit.
    QTest::newRow("too long") << QString(51, u'名') << QStringLiteral("类别名称不能超过50个字！");
    QTest::newRow("sibling of the same name") << QStringLiteral("工业") << QStringLiteral("同一级中已有类别“工业”！");
}

void TestCategoryWindow::badNamesRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    Fixture f;
    QVERIFY(f.open());
    f.selectRoot();
    QVERIFY(f.addChild(QStringLiteral("工业")));
    f.selectRoot();
    f.names.enqueue(name);
    f.window.addChild();
    QCOMPARE(f.db.prompter().messageTexts(), QStringList {message});
    // Each refusal leaves the single 工业 row stored and shown.
    QCOMPARE(storedTree(f.db).size(), 1);
    QCOMPARE(f.window.tree()->topLevelItem(0)->childCount(), 1);
}

void TestCategoryWindow::renameCarriesPathsAndClients()
{
    Fixture f;
    QVERIFY(f.open());
    f.selectRoot();
    QVERIFY(f.addChild(QStringLiteral("工业")));
    QVERIFY(f.addChild(QStringLiteral("机械")));
    // Each successful addChild leaves the new child selected, so 机床 nests under 机械, which nests
    // under 工业.
    QVERIFY(f.addChild(QStringLiteral("机床")));
    // K3's path only starts with the same characters as 机械's path. It has no separator after them,
    // so a rename of 机械 must leave it alone.
    for (const auto &[code, industry] : QList<std::pair<QString, QString>> {{"K1", "\\\\工业\\机械"},
                                                                            {"K2", "\\\\工业\\机械\\机床"},
                                                                            {"K3", "\\\\工业\\机械设备"},
                                                                            {"K4", "\\\\工业"}})
        QVERIFY(f.db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_code, F_hangye) VALUES (?, ?)"),
                                   {code, industry}));

    QVERIFY(f.select(QStringLiteral("\\\\工业\\机械")));
    f.names.enqueue(QStringLiteral("装备"));
    f.window.renameNode();
    QCOMPARE(f.captions.back(), QStringLiteral("修改类别 001001 机械 子类"));
    QVERIFY(f.db.prompter().messages.isEmpty());
    // Codes are kept on rename. Only the names and the paths of the node and its descendants
    // change.
    QCOMPARE(storedTree(f.db),
             (QMap<QString, QString> {{"001", "工业|\\\\工业"},
                                      {"001001", "装备|\\\\工业\\装备"},
                                      {"001001001", "机床|\\\\工业\\装备\\机床"}}));
    // Clients filed under the node or below follow; a neighbour whose name merely starts alike does not.
    QCOMPARE(industryOf(f.db, QStringLiteral("K1")), QStringLiteral("\\\\工业\\装备"));
    QCOMPARE(industryOf(f.db, QStringLiteral("K2")), QStringLiteral("\\\\工业\\装备\\机床"));
    QCOMPARE(industryOf(f.db, QStringLiteral("K3")), QStringLiteral("\\\\工业\\机械设备"));
    QCOMPARE(industryOf(f.db, QStringLiteral("K4")), QStringLiteral("\\\\工业"));
    QCOMPARE(f.window.tree()->currentItem()->text(0), QStringLiteral("装备"));
    QCOMPARE(f.window.selectedNode()->children.front()->data.Path, QStringLiteral("\\\\工业\\装备\\机床"));

    // Nothing on the root.
    f.selectRoot();
    f.window.renameNode();
    // Four questions were asked: three adds and the rename of 机械. Renaming the root asks nothing.
    QCOMPARE(f.captions.size(), 4);
}

void TestCategoryWindow::deleteTakesTheSubtree()
{
    Fixture f;
    QVERIFY(f.open());
    f.selectRoot();
    QVERIFY(f.addChild(QStringLiteral("工业")));
    QVERIFY(f.addChild(QStringLiteral("机械")));
    f.selectRoot();
    QVERIFY(f.addChild(QStringLiteral("商业")));

    QVERIFY(f.select(QStringLiteral("\\\\工业")));
    // Answering No keeps the subtree. The question counts its one child.
    f.db.prompter().answers.enqueue(Prompter::No);
    f.window.deleteNode();
    QCOMPARE(f.db.prompter().messages.back().text,
             QStringLiteral("此节点包含有 1 个子节点，真的要删除所有的子节点吗？"));
    QCOMPARE(storedTree(f.db).size(), 3);

    f.db.prompter().answers.enqueue(Prompter::Yes);
    f.window.deleteNode();
    // Confirming removes 001 together with its child 001001.
    QCOMPARE(storedTree(f.db).keys(), QStringList {"002"});
    QCOMPARE(f.window.tree()->topLevelItem(0)->childCount(), 1);

    QVERIFY(f.select(QStringLiteral("\\\\商业")));
    f.db.prompter().answers.enqueue(Prompter::Yes);
    f.window.deleteNode();
    // A leaf gets a simpler confirmation naming its code and name.
    QCOMPARE(f.db.prompter().messages.back().text, QStringLiteral("真的要删除当前节点 “002商业” 吗？"));
    QVERIFY(storedTree(f.db).isEmpty());

    // A failed delete leaves the node in the view.
    f.db.prompter().clear();
    f.selectRoot();
    QVERIFY(f.addChild(QStringLiteral("农业")));
    // With the connection closed the delete fails, and the view must keep the node.
    f.db.database().close();
    f.db.prompter().answers.enqueue(Prompter::Yes);
    f.window.deleteNode();
    QVERIFY(f.db.prompter().saw(QStringLiteral("操作失败，请检查数据连接... ")));
    QCOMPARE(f.window.tree()->topLevelItem(0)->childCount(), 1);
}

void TestCategoryWindow::picking()
{
    Fixture f;
    // Seeded rows are kept, giving a real tree to pick from.
    QVERIFY(f.open(true));
    f.window.Prepare(CategoryTreeWindow::Picking);
    QVERIFY(f.window.findChild<QWidget *>(QStringLiteral("Panel4"))->isVisibleTo(&f.window));
    const QString start = QStringLiteral("\\\\农、林、牧、渔业\\林业");
    f.window.selectPath(start);
    QCOMPARE(f.window.selectedNode()->data.Path, start);
    // Selecting by path expands the ancestors so the node is visible.
    QVERIFY(f.window.tree()->currentItem()->parent()->isExpanded());

    // The root cannot be chosen; another node closes the window with its path.
    f.selectRoot();
    // Picking the root fails and raises a message.
    QVERIFY(!f.window.pick());
    QCOMPARE(f.db.prompter().messageTexts(), QStringList {"不能选择根节点！"});
    f.window.selectPath(start);
    QVERIFY(f.window.pick());
    QCOMPARE(f.window.chosenPath(), start);

    // Cancelled, the caller's text comes back unchanged.
    CategoryTreeWindow picker(f.db.context());
    picker.Prepare(CategoryTreeWindow::Picking);
    QTimer::singleShot(0, &picker, [&picker] { QTest::keyClick(picker.tree(), Qt::Key_Escape); });
    // Escape cancels, so the starting path is returned unchanged.
    QCOMPARE(picker.PickNode(QStringLiteral("\\\\自定义")), QStringLiteral("\\\\自定义"));
    // Enter in the tree picks.
    QTimer::singleShot(0, &picker, [&picker] {
        picker.tree()->setCurrentItem(picker.tree()->topLevelItem(0)->child(0));
        QTest::keyClick(picker.tree(), Qt::Key_Return);
    });
    // Return on the root's first child picks it, even when the starting path is empty.
    QCOMPARE(picker.PickNode(QString()), QStringLiteral("\\\\农、林、牧、渔业"));
}

void TestCategoryWindow::nameDialogForms()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    NameDialog text(db.context(), NameDialog::Form::Text);
    text.prepare(QStringLiteral("行业类型名称"));
    text.setText(QStringLiteral("   "));
    // A name of only spaces is refused.
    QVERIFY(!text.tryAccept());
    QCOMPARE(db.prompter().messageTexts(), QStringList {"行业类别名称不能为空！"});
    text.setText(QStringLiteral(" 机械 "));
    QVERIFY(text.tryAccept());
    // The accepted text keeps its spaces. Trimming happens in the tree window, as codesOfNewNodes
    // shows.
    QCOMPARE(text.text(), QStringLiteral(" 机械 "));

    // With CurEmpFlag set to 1, the salesman form hides the text edit and fixes the combo to the
    // signed-in operator's name, disabled.
    db.context().session().CurEmpFlag = 1;
    db.context().session().CurOperName = QStringLiteral("王五");
    NameDialog salesman(db.context(), NameDialog::Form::Salesman);
    salesman.prepare(QStringLiteral("业务员名称"));
    QVERIFY(!salesman.edit()->isVisibleTo(&salesman));
    QCOMPARE(salesman.salesmen()->currentText(), QStringLiteral("王五"));
    QVERIFY(!salesman.salesmen()->isEnabled());
    QVERIFY(salesman.tryAccept());
}

void TestCategoryWindow::mainWindowReloadsItsTree()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // The operator state must be loaded before applySignIn so the industry and code-list commands
    // are enabled.
    QVERIFY(OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")));
    MainWindow window(db.context());
    window.applySignIn();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAction *industries = window.commands().industries;
    QVERIFY(industries->isEnabled() && industries->isVisible());
    QVERIFY(window.commands().codeLists->isEnabled());

    // While the tree window is open another copy adds a category; closing it reloads the main tree.
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_treecode")));
    // This runs once the triggered category window is in its modal loop. It inserts a row the way
    // another copy of the program would, then closes that window.
    QTimer::singleShot(0, &window, [&db] {
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_treecode (F_code, F_name, F_likecode, F_flag) VALUES "
                                                "('001', '新类别', '\\\\新类别', 'hangyetype')")));
        if (QWidget *tree = QApplication::activeModalWidget())
            tree->close();
    });
    industries->trigger();
    // tvTree is the main window's own tree. It shows the new row only if closing the category
    // window reloaded it.
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("tvTree"));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("新类别"));
}

QTEST_MAIN(TestCategoryWindow)
#include "tst_categorywindow.moc"
