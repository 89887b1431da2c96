/*
 * Drives the main window over a small two-client database, checking the client list with its
 * search, filters, count and sorting, and the related-records panel with its deletion and keys.
 * Workspace owns the database and the window. open() fills the database, signs in operator 000,
 * then builds and shows the window; tests then reach widgets by object name or through clients()
 * and related(). Answers to confirmation prompts are queued on the prompter before the action that
 * asks, and the recorded messages are compared afterwards. Statement and signal counts are watched
 * with QSignalSpy to show how many queries one keystroke causes.
 */
#include "access/OperatorLogin.h"
#include "clients/ClientListPanel.h"
#include "clients/MainWindow.h"
#include "clients/RelatedKinds.h"
#include "clients/RelatedRecordsPanel.h"
#include "records/ClientSummary.h"
#include "support/ClientGenerator.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Two clients; the first has one record of every kind and a sales document with two lines.
bool addFixture(DataServices &data)
{
    const QStringList statements {
        "INSERT INTO t_client (F_cltID, F_code, F_name, F_empName, F_type, F_hangye) VALUES "
        "(1, 'K001', '华信科技', '张三', '重点客户', '\\\\制造业\\食品制造业')",
        "INSERT INTO t_client (F_cltID, F_code, F_name, F_empName, F_type, F_hangye) VALUES "
        "(2, 'K002', '恒泰贸易', '李四', '潜在客户', '\\\\批发和零售业')",
        "INSERT INTO t_LXrec (F_cltID, F_date, F_caption) VALUES (1, '2026-01-05', '拜访')",
        "INSERT INTO t_LXrec (F_cltID, F_date, F_caption) VALUES (2, '2026-02-05', '电话')",
        "INSERT INTO t_linkman (F_cltID, F_name) VALUES (1, '王五')",
        "INSERT INTO t_BJrec (F_cltID, F_date, F_GDname, F_totalPrice) VALUES (1, '2026-01-06', '螺丝', 12.5)",
        "INSERT INTO t_HTrec (F_cltID, F_date, F_HTname, F_HTprice) VALUES (1, '2026-01-07', '年度合同', 1000)",
        "INSERT INTO t_XSrec (F_cltID, F_code, F_totalPrice) VALUES (1, 'XS20260108001', 30)",
        "INSERT INTO t_XSdetail (F_code, F_GDname, F_totalPrice) VALUES ('XS20260108001', '螺母', 10)",
        "INSERT INTO t_XSdetail (F_code, F_GDname, F_totalPrice) VALUES ('XS20260108001', '垫片', 20)",
        "INSERT INTO t_HFrec (F_cltID, F_date) VALUES (1, '2026-01-09')",
        "INSERT INTO t_TSrec (F_cltID, F_date) VALUES (1, '2026-01-10')",
        "INSERT INTO t_GooDrec (F_cltID, F_GDname) VALUES (1, '钢材')",
        "INSERT INTO t_TXrec (F_cltID, F_editDate, F_Caption) VALUES (1, '2026-01-11 09:00:00', '回访')",
    };
    // Stops at the first failing statement and returns false; rows already inserted stay.
    for (const QString &sql : statements)
        if (!data.RunSQL(sql))
            return false;
    return true;
}

// The database is declared before the window, so members are destroyed in reverse order and the
// window goes first, while the database still exists.
struct Workspace
{
    TestDatabase db;
    std::unique_ptr<MainWindow> window;

    bool open()
    {
        // The checks short-circuit in order, so when false is returned the window may not be built
        // yet; every test checks open() before touching widgets.
        if (!db.isReady() || !addFixture(db.data())
            || !OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")))
            return false;
        window = std::make_unique<MainWindow>(db.context());
        // Sign-in is applied after construction and before showing, as the windows test does for
        // the main window.
        window->applySignIn();
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    ClientListPanel &clients() { return *window->clients(); }
    RelatedRecordsPanel &related() { return *window->related(); }
    void selectClient(int row)
    {
        QTableView *view = clients().grid()->view();
        // Making a row current in the client list is what the tests use to switch the related
        // panel to that client.
        view->setCurrentIndex(clients().model()->index(row, 0));
    }
    // Rows of the related model for one kind, as currently loaded.
    int rows(int kind) { return related().model(kind)->rowCount(); }
};

} // namespace

class TestWorkspace : public QObject
{
    Q_OBJECT
private slots:
    void selectingAClientFillsTheTab();
    void salesKindShowsDocumentsAndLines();
    void deletingEachKind_data();
    void deletingEachKind();
    void deleteKeyInSearchTextDeletesNothing();
    void countFollowsTheList();
    void oneKeystrokeOneRefresh();
    void commonCharacterCountedFromTheIndexes();
    void changeOfOperatorNarrowsTheList();
    void clientSummary();
    void treeAndListNarrowTheList();
    void customCaptions();
    void relatedPageKeepsItsSort();
    void clientTitleClicksAlternate();
    void keysInARecordPage_data();
    void keysInARecordPage();
};

void TestWorkspace::selectingAClientFillsTheTab()
{
    Workspace w;
    QVERIFY2(w.open(), qPrintable(w.db.error()));
    // Nine kinds are listed, and kind 1 (activities) is current when the window opens.
    QCOMPARE(w.related().kinds().size(), 9);
    QCOMPARE(w.related().currentKind(), 1);
    w.selectClient(0);
    QCOMPARE(w.rows(1), 1);
    QCOMPARE(w.related().model(1)->value(0, QStringLiteral("F_caption")).toString(), QStringLiteral("拜访"));
    w.selectClient(1);
    QCOMPARE(w.related().model(1)->value(0, QStringLiteral("F_caption")).toString(), QStringLiteral("电话"));
    // Switching clients must not raise any prompt.
    QVERIFY(w.db.prompter().messages.isEmpty());
}

void TestWorkspace::salesKindShowsDocumentsAndLines()
{
    Workspace w;
    QVERIFY(w.open());
    w.selectClient(0);
    auto *list = w.window->findChild<QListWidget *>(QStringLiteral("lstKind"));
    // The kind is chosen through the list widget, by the position of Sales in kinds(), so the
    // list's signal path is exercised.
    list->setCurrentRow(w.related().kinds().indexOf(RelatedKinds::Sales));
    QCOMPARE(w.related().currentKind(), RelatedKinds::Sales);
    QCOMPARE(w.rows(RelatedKinds::Sales), 1);
    // Making the document current is what fills the lines grid below it.
    w.related().grid(RelatedKinds::Sales)->view()->setCurrentIndex(w.related().model(RelatedKinds::Sales)->index(0, 0));
    SqlListModel *lines = w.related().linesGrid()->listModel();
    QCOMPARE(lines->rowCount(), 2);
    QCOMPARE(lines->value(1, QStringLiteral("F_GDname")).toString(), QStringLiteral("垫片"));
}

// Kinds 1 to 9, each with the exact confirmation text expected for client 1's single record of
// that kind.
void TestWorkspace::deletingEachKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("question");
    QTest::newRow("activity") << 1 << "真的要删除当前2026-01-05日的业务联系记录吗？";
    QTest::newRow("contact") << 2 << "真的要删除当前联系人王五吗？";
    QTest::newRow("quotation") << 3 << "真的要删除当前商品螺丝的2026-01-06日报价记录吗？";
    QTest::newRow("contract") << 4 << "真的要删除当前合同 年度合同 吗？";
    QTest::newRow("sales") << 5 << "真的要删除销售单号为 XS20260108001 的销售记录吗？";
    QTest::newRow("follow-up") << 6 << "真的要删除当前2026-01-09日的售后回访记录吗？";
    QTest::newRow("complaint") << 7 << "真的要删除当前2026-01-10日的用户投诉记录吗？";
    QTest::newRow("product") << 8 << "真的要删除当前客户产品 钢材 吗？";
    QTest::newRow("reminder") << 9 << "真的要删除当前2026-01-11 09:00:00日的事务提醒记录吗？";
}

void TestWorkspace::deletingEachKind()
{
    QFETCH(int, kind);
    QFETCH(QString, question);
    Workspace w;
    QVERIFY(w.open());
    w.selectClient(0);
    w.related().chooseKind(kind);
    QCOMPARE(w.rows(kind), 1);
    // Rows are counted straight from the kind's table, so the deletion is seen in the database and
    // not only in the model.
    const QString table = RelatedKinds::kind(kind).table;
    const auto count = [&] {
        // Returns -1 if the count cannot be read.
        return w.db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM ") + table).value_or(-1);
    };
    const qint64 before = count();

    // Esc or the close box answer 2: nothing is deleted.
    w.db.prompter().answers.enqueue(Prompter::No);
    // Deletion through the window action; it must ask exactly once, with the expected text, and
    // delete nothing on No.
    w.window->action(QStringLiteral("Action903"))->trigger();
    QCOMPARE(w.db.prompter().messageTexts(), QStringList {question});
    QCOMPARE(count(), before);

    w.db.prompter().answers.enqueue(Prompter::Yes);
    // The Delete key in the kind's grid is a second route to the same deletion, answered Yes this
    // time.
    QTest::keyClick(w.related().grid(kind)->view(), Qt::Key_Delete);
    QCOMPARE(count(), before - 1);
    QCOMPARE(w.rows(kind), 0);
    // Deleting a sales document also removes both of its detail lines, from the table and from the
    // lines grid.
    if (kind == RelatedKinds::Sales) {
        QCOMPARE(w.db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_XSdetail")), 0);
        QCOMPARE(w.related().linesGrid()->listModel()->rowCount(), 0);
    }
    // The other client's records are untouched.
    QCOMPARE(w.db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_LXrec WHERE F_cltID = 2")), 1);
}

void TestWorkspace::deleteKeyInSearchTextDeletesNothing()
{
    Workspace w;
    QVERIFY(w.open());
    w.selectClient(0);
    auto *search = w.window->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    search->setFocus();
    search->setText(QStringLiteral("abc"));
    search->setCursorPosition(0);
    // A Yes is queued so that a stray confirmation would go through and show up in the counts; the
    // empty message list proves none was asked.
    w.db.prompter().answers.enqueue(Prompter::Yes);
    QTest::keyClick(search, Qt::Key_Delete);
    QCOMPARE(search->text(), QStringLiteral("bc"));
    QVERIFY(w.db.prompter().messages.isEmpty());
    // Both activity rows, one per client, remain.
    QCOMPARE(w.db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_LXrec")), 2);
}

void TestWorkspace::countFollowsTheList()
{
    Workspace w;
    QVERIFY(w.open());
    auto *count = w.window->findChild<QLabel *>(QStringLiteral("lblCLTnum"));
    QTRY_COMPARE(count->text(), QStringLiteral("客户总数： 2 个"));
    auto *field = w.window->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    auto *search = w.window->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    // No search field is chosen at first, so typed text does not filter.
    QCOMPARE(field->currentIndex(), -1);
    search->setText(QStringLiteral("华信")); // no field chosen yet: no effect
    QCOMPARE(w.clients().model()->rowCount(), 2);
    field->setCurrentIndex(0); // clears the text, which refreshes
    QCOMPARE(search->text(), QString());
    // The quote goes into the search unchanged: it matches nothing, and raises no error message.
    search->setText(QStringLiteral("华'"));
    QCOMPARE(w.clients().model()->rowCount(), 0);
    // The count label updates after the list, so it is polled.
    QTRY_COMPARE(count->text(), QStringLiteral("客户总数： 0 个"));
    QVERIFY(w.db.prompter().messages.isEmpty()); // a quote is just text
    search->setText(QStringLiteral("华信"));
    QTRY_COMPARE(count->text(), QStringLiteral("客户总数： 1 个"));
    QCOMPARE(w.clients().model()->value(0, QStringLiteral("F_code")).toString(), QStringLiteral("K001"));
}

void TestWorkspace::oneKeystrokeOneRefresh()
{
    Workspace w;
    QVERIFY(w.db.isReady());
    QString error;
    // Client numbers start at 3, so code C2 is client number 4, which gets the one activity record
    // inserted next.
    QVERIFY2(generatePlainClients(w.db.database(), 3000, &error, 3), qPrintable(error)); // C1..C3000, numbers 3..
    QVERIFY(w.db.data().RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_date, F_caption) VALUES (?, ?, ?)"),
                               {4, QDate(2026, 3, 1), QStringLiteral("C2 的记录")}));
    QVERIFY(w.open());
    auto *count = w.window->findChild<QLabel *>(QStringLiteral("lblCLTnum"));
    w.window->findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentIndex(ClientFilter::Code);
    auto *search = w.window->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    search->setFocus();
    // With the Code field chosen, the first 'C' matches all 3000 clients, and the first row, C1
    // (number 3), becomes current.
    QTest::keyClick(search, 'C'); // the statement gains its search condition
    QTRY_COMPARE(count->text(), QStringLiteral("客户总数： 3000 个"));
    QCOMPARE(w.clients().currentClientNumber(), 3); // C1

    SqlListModel *clients = w.clients().model();
    SqlListModel *related = w.related().model(w.related().currentKind());
    QSignalSpy listStatements(clients, &SqlListModel::statementRun);
    QSignalSpy relatedStatements(related, &SqlListModel::statementRun);
    QSignalSpy currentChanged(&w.clients(), &ClientListPanel::currentClientChanged);
    // The expected count is 1 + 10 + 100 + 1000 = 1111 codes.
    QTest::keyClick(search, '2'); // C2, C20..C29, C200..C299, C2000..C2999
    // The first screen once, no paging to find the client that was current, no count yet; the
    // related page once, for the client that is current now.
    QCOMPARE(listStatements.size(), 1);
    QCOMPARE(currentChanged.size(), 1);
    QCOMPARE(w.clients().currentClientNumber(), 4);
    QCOMPARE(relatedStatements.size(), 1);
    QCOMPARE(w.related().client(), 4);
    QCOMPARE(w.rows(1), 1);
    QTRY_COMPARE(count->text(), QStringLiteral("客户总数： 1111 个"));
    // Still one statement on the list model after the count arrives, because the count did not go
    // through it.
    QCOMPARE(listStatements.size(), 1); // the count was read on the background connection

    // A count still on its way when the next key comes is cancelled: only the newest list's
    // count ever shows.
    QList<qint64> shown;
    connect(clients, &SqlListModel::totalsChanged, this, [&] { shown.append(clients->totalCount()); });
    // Asks for totals directly, leaving a count pending when the next key arrives.
    clients->requestTotals(); // as the pause after the last key would
    QVERIFY(clients->totalsPending());
    QTest::keyClick(search, '0'); // C20, C200..C209, C2000..C2099
    // The keystroke cancels the pending count before its result can be shown.
    QVERIFY(!clients->totalsPending());
    // The last list's count is not shown as this one's while it is counted.
    QCOMPARE(count->text(), QStringLiteral("客户总数：统计中…"));
    // 1 + 10 + 100 = 111 codes. The spy list shows that the cancelled count never reached
    // totalsChanged.
    QTRY_COMPARE(count->text(), QStringLiteral("客户总数： 111 个"));
    QCOMPARE(shown, QList<qint64> {111});
    // C20 is the first match, and its client number is 20 + 2 = 22.
    QCOMPARE(w.clients().currentClientNumber(), 22); // C20
    QVERIFY(w.db.prompter().messages.isEmpty());
}

// One character in most clients: the count comes from the search indexes alone, less the clients
// no longer in use, and with them once 包含已停用 is ticked; the same number reading every client
// gives.
void TestWorkspace::commonCharacterCountedFromTheIndexes()
{
    Workspace w;
    QVERIFY(w.db.isReady());
    QString error;
    QVERIFY2(generatePlainClients(w.db.database(), 6000, &error, 3), qPrintable(error)); // names N0..N996
    QVERIFY(w.db.data().RunSQL(
        QStringLiteral("UPDATE t_client SET F_useFlag = ? WHERE F_cltID IN (5, 600, 3000, 5999)"), {true}));
    QVERIFY(w.open());
    // As the list decides, by the name or its pinyin, letters in either case.
    const auto expected = [&](bool disabledToo) {
        const SqlDialect &dialect = w.db.database().dialect();
        QVariantList params {QStringLiteral("%n%"), QStringLiteral("%n%")};
        if (!disabledToo)
            params.append(false);
        return w.db.data()
            .GetIntValue(QStringLiteral("SELECT count(*) FROM t_client WHERE (%1 OR %2)")
                                 .arg(dialect.likeIgnoreCase(QStringLiteral("F_name")),
                                      dialect.likeIgnoreCase(QStringLiteral("F_pinyin")))
                             + (disabledToo ? QString() : QStringLiteral(" AND F_useFlag = ?")),
                         params)
            .value_or(-1);
    };
    // Every generated name contains N, so at least all 6000 match.
    QVERIFY(expected(true) >= 6000);
    auto *count = w.window->findChild<QLabel *>(QStringLiteral("lblCLTnum"));
    auto *search = w.window->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    // The field is chosen with the mouse, the way a user would pick it.
    QVERIFY(chooseWithMouse(w.window->findChild<QComboBox *>(QStringLiteral("ComboBox1")), QStringLiteral("客户名称")));
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClick(search, 'N');
    QTRY_COMPARE(count->text(), QStringLiteral("客户总数： %1 个").arg(expected(false)));
    // The gap is exactly the four clients whose flag was set above.
    QCOMPARE(expected(true) - expected(false), 4);

    QTest::mouseClick(w.window->findChild<QCheckBox *>(QStringLiteral("cbUseFlag")), Qt::LeftButton);
    QTRY_COMPARE(count->text(), QStringLiteral("客户总数： %1 个").arg(expected(true)));
    QVERIFY(w.db.prompter().messages.isEmpty());
}

void TestWorkspace::changeOfOperatorNarrowsTheList()
{
    Workspace w;
    QVERIFY(w.open());
    // A new department 009 with F_empFlag set, and an operator 009 in it with an empty password.
    QVERIFY(w.db.data().RunSQL(
        QStringLiteral("INSERT INTO PartList (F_Code, F_Name, F_empFlag) VALUES ('009', '业务员', 1)")));
    QVERIFY(w.db.data().RunSQL(QStringLiteral(
        "INSERT INTO OperList (F_Code, F_Name, F_PassWord, F_PartCode) VALUES ('009', '李四', '', '009')")));
    QVERIFY(OperatorLogin::LoadOperatorState(w.db.context(), QStringLiteral("009"), QStringLiteral("李四")));
    w.window->applySignIn();
    // After the new operator signs in and the list is refreshed, only K002 remains: the one client
    // whose F_empName equals the new operator's name.
    QVERIFY(w.clients().RefreshClientList());
    QCOMPARE(w.clients().model()->rowCount(), 1);
    QCOMPARE(w.clients().model()->value(0, QStringLiteral("F_code")).toString(), QStringLiteral("K002"));
    QTRY_COMPARE(w.window->findChild<QLabel *>(QStringLiteral("lblCLTnum"))->text(), QStringLiteral("客户总数： 1 个"));
}

void TestWorkspace::clientSummary()
{
    Workspace w;
    QVERIFY(w.open());
    w.selectClient(0);
    // The summary has 20 lines. The first is empty, and each field line is indented by two spaces.
    const QStringList lines = ShowClientSummary(w.clients().currentClient()).split(u'\n');
    QCOMPARE(lines.size(), 20);
    QCOMPARE(lines.at(0), QString());
    QCOMPARE(lines.at(1), QStringLiteral("  客户编号:K001"));
    QCOMPARE(lines.at(2), QStringLiteral("  客户名称:华信科技"));
    QCOMPARE(lines.at(18), QStringLiteral("  业 务 员:张三"));
}

void TestWorkspace::treeAndListNarrowTheList()
{
    Workspace w;
    QVERIFY(w.open());
    auto *tree = w.window->findChild<QTreeWidget *>(QStringLiteral("tvTree"));
    QTreeWidgetItem *manufacturing = nullptr;
    // The search is recursive and the last match is kept; the test requires at least one.
    for (QTreeWidgetItem *item : tree->findItems(QStringLiteral("制造业"), Qt::MatchExactly | Qt::MatchRecursive))
        manufacturing = item;
    QVERIFY(manufacturing);
    tree->setCurrentItem(manufacturing);
    QCOMPARE(w.clients().model()->rowCount(), 1);
    QCOMPARE(w.clients().model()->value(0, QStringLiteral("F_code")).toString(), QStringLiteral("K001"));
    tree->setCurrentItem(tree->topLevelItem(0)); // the root: every client
    QCOMPARE(w.clients().model()->rowCount(), 2);

    auto *list = w.window->findChild<QTableWidget *>(QStringLiteral("vleList"));
    // Row 0 of the type list is the 全部 entry, which shows every client again when chosen (checked
    // below).
    QCOMPARE(list->item(0, 1)->text(), QStringLiteral("全部"));
    const auto found = list->findItems(QStringLiteral("潜在客户"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    list->setCurrentCell(found.front()->row(), 1);
    QCOMPARE(w.clients().model()->rowCount(), 1);
    QCOMPARE(w.clients().model()->value(0, QStringLiteral("F_code")).toString(), QStringLiteral("K002"));
    list->setCurrentCell(0, 1);
    QCOMPARE(w.clients().model()->rowCount(), 2);
}

void TestWorkspace::customCaptions()
{
    Workspace w;
    QVERIFY(w.db.isReady());
    // Row 1 of KeyValue supplies the caption for the F_ZF1 column. It is set before open() so the
    // grid is built with it.
    QVERIFY(w.db.data().RunSQL(QStringLiteral("UPDATE KeyValue SET F_Value = ? WHERE F_ID = 1"),
                               {QStringLiteral("微信号")}));
    QVERIFY(w.open());
    QString caption;
    for (const GridColumn &column : w.clients().grid()->columns())
        if (column.fieldName.compare(QStringLiteral("F_ZF1"), Qt::CaseInsensitive) == 0)
            caption = column.caption;
    QCOMPARE(caption, QStringLiteral("微信号"));
}

void TestWorkspace::relatedPageKeepsItsSort()
{
    Workspace w;
    QVERIFY2(w.open(), qPrintable(w.db.error()));
    // Three more activity records for client 2, inserted out of order.
    for (const char *caption : {"B1", "C1", "A1"})
        QVERIFY(w.db.data().RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_date, F_caption) VALUES (?, ?, ?)"),
                                   {2, QDate(2026, 3, 1), QString::fromUtf8(caption)}));
    w.selectClient(0);
    DataGrid *grid = w.related().grid(1);
    // The sort is set while client 1 is shown; switching to client 2 must keep it.
    grid->setSortText(QStringLiteral("f_caption DESC"));
    w.selectClient(1);
    // The next client's records come in the order chosen, and the mark says so.
    QStringList captions;
    for (int row = 0; row < w.rows(1); ++row)
        captions.append(w.related().model(1)->value(row, QStringLiteral("F_caption")).toString());
    QCOMPARE(captions, (QStringList {"C1", "B1", "A1", "电话"})); // Chinese order: Han before Latin
    QHeaderView *header = grid->view()->horizontalHeader();
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), w.related().model(1)->columnOf(QStringLiteral("F_caption")));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

void TestWorkspace::clientTitleClicksAlternate()
{
    Workspace w;
    QVERIFY2(w.open(), qPrintable(w.db.error()));
    DataGrid *grid = w.clients().grid();
    QHeaderView *header = grid->view()->horizontalHeader();
    const int code = w.clients().model()->columnOf(QStringLiteral("F_code"));
    QVERIFY(code >= 0 && !header->isSectionHidden(code));
    const auto firstCode = [&] {
        return w.clients().model()->value(0, QStringLiteral("F_code")).toString();
    };
    // 客户编号 clicked three times with the mouse: ascending, descending, ascending.
    for (const char *expected : {"K001", "K002", "K001"}) {
        // The list is scrolled to the code column first, so its header section is on screen where
        // the click lands.
        grid->view()->scrollTo(w.clients().model()->index(0, code));
        const QPoint centre(header->sectionViewportPosition(code) + header->sectionSize(code) / 2,
                            header->height() / 2);
        // Clicks the centre of the code section in the header's viewport coordinates.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        // Ascending order puts K001 first and descending puts K002 first, so three clicks must
        // give K001, K002, K001.
        QTRY_COMPARE(firstCode(), QString::fromLatin1(expected));
        QCOMPARE(header->sortIndicatorSection(), code);
    }
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

void TestWorkspace::keysInARecordPage_data()
{
    // Four kinds, each with the title expected on its new-record dialog.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("newCaption");
    QTest::newRow("activities") << 1 << "业务联系 - 新增";
    QTest::newRow("contacts") << 2 << "联系人档案 - 新增";
    QTest::newRow("sales documents") << int(RelatedKinds::Sales) << "销售管理 - 新增";
    QTest::newRow("reminders") << 9 << "事务提醒记录 - 新增";
}

// With the focus in a page's grid, Insert adds a record of the page and Ctrl+E still changes the
// client, as it does everywhere in the window.
void TestWorkspace::keysInARecordPage()
{
    QFETCH(int, kind);
    QFETCH(QString, newCaption);
    Workspace w;
    QVERIFY(w.open());
    w.selectClient(0);
    w.related().chooseKind(kind);
    QTableView *view = w.related().grid(kind)->view();
    // Clicking the first row's cell is what gives the grid focus.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(w.related().model(kind)->index(0, 0)).center());
    QTRY_VERIFY(view->hasFocus());

    // The caption of the window a key opens; the window is closed again unchanged.
    const auto opened = [&w](QWidget *target, int key, Qt::KeyboardModifiers modifiers) {
        QString caption;
        w.window->activateWindow();
        // If the window is not active or the target has lost focus, the key would go elsewhere, so
        // a marker caption is returned instead.
        if (!QTest::qWaitForWindowActive(w.window.get()) || QApplication::focusWidget() != target)
            return QStringLiteral("(focus lost)");
        // Queued before the key, this callback runs inside the modal dialog's event loop once it
        // opens. It reads the dialog's title and rejects it; with no modal dialog the caption
        // stays empty.
        QTimer::singleShot(0, [&caption] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                caption = dialog->windowTitle();
                dialog->done(QDialog::Rejected);
            }
        });
        QTest::keyClick(target, Qt::Key(key), modifiers);
        // Lets the queued callback run even when the key opened no dialog.
        QCoreApplication::processEvents();
        return caption;
    };
    QCOMPARE(opened(view, Qt::Key_E, Qt::ControlModifier), QStringLiteral("客户档案 - 修改"));
    QCOMPARE(opened(view, Qt::Key_Insert, {}), newCaption);
    // For sales, the same two keys must also work with the focus in the lines grid.
    if (kind == RelatedKinds::Sales) {
        QTableView *lines = w.related().linesGrid()->view();
        QCOMPARE(w.related().linesGrid()->listModel()->rowCount(), 2);
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QTest::mouseClick(lines->viewport(), Qt::LeftButton, {},
                          lines->visualRect(w.related().linesGrid()->listModel()->index(0, 0)).center());
        QTRY_VERIFY(lines->hasFocus());
        QCOMPARE(opened(lines, Qt::Key_E, Qt::ControlModifier), QStringLiteral("客户档案 - 修改"));
        QCOMPARE(opened(lines, Qt::Key_Insert, {}), newCaption);
    }
    // None of the keys may raise a message.
    QCOMPARE(w.db.prompter().messageTexts(), QStringList());
}

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
