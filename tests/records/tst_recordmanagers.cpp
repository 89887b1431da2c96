/*
 * Qt Test cases for the record manager windows and their record editors, driven through real
 * widgets, mouse clicks and keys. init builds a fresh TestDatabase with two clients for every test
 * row and cleanup destroys it, so no test sees another's rows. Each test inserts rows for one
 * manager kind, opens a RecordManagerWindow or a ManagerRecordEditor, and checks the grid model,
 * the status panel, the prompter's messages and the stored rows read back by SQL. Modal dialogs
 * are answered by onModal handlers set up before the click that opens them. Data-driven rows carry
 * the manager kind as an int and turn it back into ManagerKind.
 */
#include "core/Session.h"
#include "records/ManagerRecordEditor.h"
#include "records/RecordManagerWindow.h"
#include "reference/GoodsPicker.h"
#include "reports/Report.h"
#include "reports/ReportPreview.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/GridColumn.h"
#include "widgets/GridCursor.h"
#include "widgets/MoneyEdit.h"
#include "widgets/SqlListModel.h"
#include "widgets/ValueListPanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Two clients of two salesmen; client 2 is the one picked in the editors.
bool insertClients(TestDatabase &db)
{
    // Both inserts must succeed; && stops at the first failure, so a false result can leave client
    // 1 alone in the table. Client 2's salesman name is the one the salesman tests later log in
    // as.
    return db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_type, F_empName) "
                                           "VALUES (1, 'C001', '华信科技', '重点客户', '张三')"))
        && db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_type, F_empName) "
                                           "VALUES (2, 'C002', '恒泰贸易', '潜在客户', '李四')"));
}

// One record this month for client 1 and one of last month for client 2.
bool insertRecords(TestDatabase &db, const RecordManagerKind &kind)
{
    // The table comes from the kind, so the same two rows serve every manager. With the start date
    // on this month only client 1's row is listed, which is why opening expects one row and
    // unticking the start expects two.
    return db.data().RunSQL(QStringLiteral("INSERT INTO %1 (F_cltID, F_date) VALUES (1, ?)").arg(kind.table),
                            {QDate(2026, 12, 3)})
        && db.data().RunSQL(QStringLiteral("INSERT INTO %1 (F_cltID, F_date) VALUES (2, ?)").arg(kind.table),
                            {QDate(2026, 11, 20)});
}

// Reads one t_client row into a field-name map, the form setClient takes; an unknown id or a
// failed query gives an empty map, not an error.
QVariantMap clientRow(TestDatabase &db, int number)
{
    // Uses the test database's own connection, so the read sees the rows inserted through
    // db.data().
    QSqlQuery query(db.database().connection());
    query.prepare(QStringLiteral("SELECT * FROM t_client WHERE F_cltID = ?"));
    query.addBindValue(number);
    QVariantMap row;
    // Only the first matching row is read; each insert in this file gives F_cltID a distinct
    // value.
    if (query.exec() && query.next()) {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), query.value(i));
    }
    return row;
}

// Runs a single-value query; -1 stands in when GetIntValue yields nothing, so a failed query
// cannot pass a QCOMPARE against 0.
qint64 count(TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    return db.data().GetIntValue(sql, params).value_or(-1);
}

// Shows the window and waits until it is exposed; header clicks and key events need a mapped
// window, so every caller checks the result.
bool open(RecordManagerWindow &window)
{
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

} // namespace

// Each private slot is one test case; a slot with a _data partner runs once per data row, and init
// and cleanup run around every row.
class TestRecordManagers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensWithThisMonth_data();
    void opensWithThisMonth();
    void addChangeDelete_data();
    void addChangeDelete();
    void printPreviewShowsThePeriod();
    void sortingAndListKinds();
    void clientNameTitleSorts_data();
    void clientNameTitleSorts();
    void countingIsSaid();
    void salesmanSeesOwnClientsOnly();
    void footerSumsTheWholeList();
    void quotationTotalFollowsPriceAndQuantity();
    void sameGoodsInOtherLettersKeepsTheFields();
    void complaintWithoutHandlingDate();
    void changeOfADeletedRecord();
    void fixedSalesmanInTheEditor();
    void continuousNewClearsTheClient();
    void chosenSubjectIsSaved_data();
    void moneyKeepsItsDecimals();
    void chosenSubjectIsSaved();
    void editorTextsAndOrder_data();
    void editorTextsAndOrder();
    void mainWindowOpensTheManagers_data();
    void mainWindowOpensTheManagers();

private:
    // Rebuilt by init for each row; mainWindowOpensTheManagers resets it before building its own
    // MainWindowFixture.
    std::unique_ptr<TestDatabase> m_db;
};

// Runs before every test row; tests that need a salesman's view overwrite CurEmpFlag and
// CurOperName after this.
void TestRecordManagers::init()
{
    m_db = std::make_unique<TestDatabase>();
    VARNEL_REQUIRE(*m_db);
    m_db->context().session().CurOperName = QStringLiteral("系统管理员");
    QVERIFY(insertClients(*m_db));
}

void TestRecordManagers::cleanup()
{
    // Destroys the database, so the next row starts again from the two clients only.
    m_db.reset();
}

// One row per manager kind, named by its objectName; the kind goes in as an int because the column
// is declared int.
void TestRecordManagers::opensWithThisMonth_data()
{
    QTest::addColumn<int>("kind");
    for (const RecordManagerKind &kind : RecordManagerKinds::all())
        QTest::newRow(qPrintable(kind.objectName)) << int(kind.kind);
}

void TestRecordManagers::opensWithThisMonth()
{
    QFETCH(int, kind);
    const RecordManagerKind &k = RecordManagerKinds::of(ManagerKind(kind));
    QVERIFY(insertRecords(*m_db, k));
    RecordManagerWindow window(m_db->context(), ManagerKind(kind));
    QVERIFY(open(window));
    QCOMPARE(window.windowTitle(), k.caption);
    // Both bounds start ticked and editable, running from the month's first day to the session's
    // current day, the 11th.
    QVERIFY(window.fromDate()->isChecked() && window.toDate()->isChecked());
    QVERIFY(window.fromDate()->dateEdit()->isEnabled() && window.toDate()->dateEdit()->isEnabled());
    QCOMPARE(window.fromDate()->date(), QDate(2026, 12, 1));
    QCOMPARE(window.toDate()->date(), QDate(2026, 12, 11));
    // Opening runs the list exactly once, not once per control that gets its initial value.
    QCOMPARE(window.refreshCount(), 1);
    QCOMPARE(window.model()->rowCount(), 1);
    // The status text can be set after the list has run, so QTRY_COMPARE polls until it shows the
    // count.
    QTRY_COMPARE(window.statusPanel(2)->text(), QStringLiteral("记录数：1"));
    // Unticking the start lists last month's record too.
    window.fromDate()->setChecked(false);
    // No refresh call is made here: unticking the start alone reruns the list, now with last
    // month's row.
    QCOMPARE(window.model()->rowCount(), 2);
}

void TestRecordManagers::addChangeDelete_data()
{
    // Reuses the per-kind rows so adding, changing and deleting are tried on every manager.
    opensWithThisMonth_data();
}

void TestRecordManagers::addChangeDelete()
{
    QFETCH(int, kind);
    const RecordManagerKind &k = RecordManagerKinds::of(ManagerKind(kind));
    QVERIFY(insertRecords(*m_db, k));
    TestDatabase &db = *m_db;
    // Counts how often the client picker opens, so the test can prove the client button opened it
    // exactly once.
    int picks = 0;
    RecordManagerWindow window(db.context(), ManagerKind(kind));
    QVERIFY(open(window));

    // 新增: refused without a client, saved once one is picked; the new row becomes current.
    onModal(&window, [&](QWidget *dialog) {
        auto *editor = qobject_cast<ManagerRecordEditor *>(dialog);
        QVERIFY(editor);
        QCOMPARE(editor->objectName(), k.editorObjectName);
        QCOMPARE(editor->windowTitle(), k.editorCaption + QStringLiteral(" - 新增"));
        // First OK with no client: the prompter records the empty-client message and the editor
        // stays open.
        editor->okButton()->click();
        QVERIFY(db.prompter().saw(QStringLiteral("客户名称不能为空！")));
        QVERIFY(editor->isVisible());
        // The picker, narrowed to the client by its name.
        onModal(editor, [&](QWidget *picker) {
            QCOMPARE(picker->objectName(), QStringLiteral("DLGcltRecXZ"));
            ++picks;
            // Part of client 2's name narrows the picker's grid to one row, which is made current
            // before the confirm button is clicked.
            picker->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("恒泰"));
            auto *grid = picker->findChild<DataGrid *>(QStringLiteral("DBGridEh1"));
            QVERIFY(grid && grid->model()->rowCount() == 1);
            grid->view()->setCurrentIndex(grid->model()->index(0, 0));
            picker->findChild<QAbstractButton *>(QStringLiteral("BitBtn1"))->click();
        });
        // Opens the nested picker; once it closes, the name and salesman boxes must hold client
        // 2's values.
        editor->findChild<QToolButton *>(QStringLiteral("btnCLTcode"))->click();
        QCOMPARE(editor->clientBox(QStringLiteral("edtCLTname"))->text(), QStringLiteral("恒泰贸易"));
        QCOMPARE(editor->clientBox(QStringLiteral("edtEmpname"))->text(), QStringLiteral("李四"));
        // Second OK, now with a client, saves and closes the editor so the tbNew click can return.
        editor->okButton()->click();
    });
    window.button(QStringLiteral("tbNew"))->click();
    QCOMPARE(picks, 1);
    const QString table = k.table;
    // Client 2 now has two records: last month's from insertRecords and the new one inside the
    // ticked range, so the grid also grows from one to two.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE F_cltID = 2").arg(table)), 2);
    QCOMPARE(window.model()->rowCount(), 2);
    // The largest F_ID is taken as the record just added; the grid cursor must sit on it.
    const qint64 added = count(db, QStringLiteral("SELECT max(F_ID) FROM %1").arg(table));
    QCOMPARE(window.grid()->currentId(), added);

    // 修改: the record moves to another date and stays current.
    onModal(&window, [&](QWidget *dialog) {
        auto *editor = qobject_cast<ManagerRecordEditor *>(dialog);
        QVERIFY(editor);
        QCOMPARE(editor->clientBox(QStringLiteral("cbeCLTcode"))->text(), QStringLiteral("C002"));
        // The new date still lies in the ticked range, so the record stays listed and current.
        qobject_cast<QDateEdit *>(editor->control(QStringLiteral("F_date")))->setDate(QDate(2026, 12, 9));
        editor->okButton()->click();
        // A successful OK hides the editor while still inside the handler.
        QVERIFY(!editor->isVisible());
    });
    window.button(QStringLiteral("tbEdit"))->click();
    // Matches on both id and date, so the change is proved stored, not merely shown.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE F_ID = ? AND F_date = ?").arg(table),
                   {added, QDate(2026, 12, 9)}),
             1);
    QCOMPARE(window.grid()->currentId(), added);

    // 删除 asks its question; No keeps the record, Yes deletes it.
    db.prompter().clear();
    // With no answer queued the question is declined and the record survives.
    window.button(QStringLiteral("tbDel"))->click();
    QCOMPARE(db.prompter().messages.size(), 1);
    // The expected question text is built by the kind from the current row.
    QCOMPARE(db.prompter().messages.first().text, k.deleteQuestion(window.cursor()->current()));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE F_ID = ?").arg(table), {added}), 1);
    // Queues Yes for the second delete click only.
    db.prompter().answers.enqueue(Prompter::Yes);
    window.button(QStringLiteral("tbDel"))->click();
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE F_ID = ?").arg(table), {added}), 0);
    // The grid falls back to one row, client 1's record of this month.
    QCOMPARE(window.model()->rowCount(), 1);
}

void TestRecordManagers::printPreviewShowsThePeriod()
{
    const RecordManagerKind &k = RecordManagerKinds::of(ManagerKind::Activities);
    QVERIFY(insertRecords(*m_db, k));
    RecordManagerWindow window(m_db->context(), k.kind);
    QVERIFY(open(window));
    // With the end unticked the period is open-ended, which the date memo must say instead of
    // giving an end date.
    window.toDate()->setChecked(false);
    QStringList period;
    QString file;
    // The preview runs modally; the handler copies the report file name and the MemoDate texts,
    // then rejects it.
    onModal(&window, [&](QWidget *dialog) {
        auto *preview = qobject_cast<ReportPreview *>(dialog);
        QVERIFY(preview);
        file = preview->report().fileName();
        period = preview->report().pages().textsOf(QStringLiteral("MemoDate"));
        preview->reject();
    });
    // printList must still report success although the preview was rejected.
    QVERIFY(window.printList());
    // The file's tail ties the Activities manager to its own report layout.
    QVERIFY(file.endsWith(QStringLiteral("/Qr/frActivityMan.fr3")));
    QVERIFY(!period.isEmpty());
    // The first MemoDate text names the month's first day as the start and the last booking day as
    // the end.
    QCOMPARE(period.first(), QStringLiteral("统计日期：自 2026年12月01日 至 记帐最后一天"));
}

void TestRecordManagers::sortingAndListKinds()
{
    TestDatabase &db = *m_db;
    // Three activities on days 2, 5 and 9, client 1 twice; the memos b, c, a do not follow date
    // order, so a memo sort would be visible.
    for (const auto &[client, day, memo] : {std::tuple {1, 2, "b"}, std::tuple {2, 5, "c"}, std::tuple {1, 9, "a"}})
        QVERIFY(db.data().RunSQL(
            QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_date, F_mem, F_caption) VALUES (?, ?, ?, '拜访')"),
            {client, QDate(2026, 12, day), QString::fromLatin1(memo)}));
    // Adds a client type code so that the client type list can offer the value.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES ('clttype', '重点客户')")));
    RecordManagerWindow window(db.context(), ManagerKind::Activities);
    QVERIFY(open(window));
    // Reads the day number of each grid row in its current order.
    const auto days = [&window] {
        QList<int> list;
        for (int row = 0; row < window.model()->rowCount(); ++row)
            list.append(window.model()->value(row, QStringLiteral("F_date")).toDate().day());
        return list;
    };
    const auto columnOf = [&window](const QString &field) {
        return window.model()->columnOf(field);
    };
    // The list opens in ascending date order.
    QCOMPARE(days(), (QList<int> {2, 5, 9}));
    QHeaderView *header = window.grid()->view()->horizontalHeader();
    const int date = columnOf(QStringLiteral("F_date"));
    QVERIFY(date >= 0);
    // Titles clicked with the mouse, as the user does: the header turns its own mark first.
    const auto clickTitle = [&](int column) {
        window.grid()->view()->scrollTo(window.model()->index(0, column));
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    };
    // The first day of each expected list tells which mark the header must show: 2 means
    // ascending, 9 descending; after the third click the list is ascending again.
    for (const QList<int> &expected : {QList<int> {2, 5, 9}, QList<int> {9, 5, 2}, QList<int> {2, 5, 9}}) {
        clickTitle(date);
        QCOMPARE(days(), expected);
        QCOMPARE(header->sortIndicatorOrder(), expected.first() == 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    // A fourth date click leaves the list descending, 9, 5, 2.
    clickTitle(date);
    // A memo title only changes its mark.
    clickTitle(columnOf(QStringLiteral("F_mem")));
    // A memo sort would give 9, 2, 5 going up or 5, 2, 9 going down; 9, 5, 2 proves the rows did
    // not move.
    QCOMPARE(days(), (QList<int> {9, 5, 2}));
    QCOMPARE(header->sortIndicatorSection(), columnOf(QStringLiteral("F_mem")));

    // Another list kind shows everything under it, running the list once; a value narrows it.
    ValueListPanel *panel = window.valuePanel();
    // Run count before the list kind changes, to prove the change runs the list exactly once.
    const int before = window.refreshCount();
    panel->kindBox()->setCurrentIndex(6); // 联系主题
    // With no value chosen under the new kind, all three records are listed.
    QCOMPARE(window.refreshCount(), before + 1);
    QCOMPARE(window.model()->rowCount(), 3);
    panel->kindBox()->setCurrentIndex(0); // 客户类型
    const QList<QTableWidgetItem *> found = panel->list()->findItems(QStringLiteral("重点客户"), Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    // Choosing the client type value keeps only client 1's records, days 2 and 9; client 2 has
    // another type.
    panel->list()->setCurrentCell(found.first()->row(), 1);
    QCOMPARE(days(), (QList<int> {2, 9}));

    // A field kind with an empty text waits for the next run; a typed apostrophe is only text.
    const int runs = window.refreshCount();
    window.fieldBox()->setCurrentIndex(0);
    QCOMPARE(window.refreshCount(), runs);
    // The apostrophe matches nothing and raises no prompter message, so it reaches the query as
    // part of a value.
    window.textBox()->setText(QStringLiteral("华'信"));
    QCOMPARE(window.model()->rowCount(), 0);
    QVERIFY(db.prompter().messages.isEmpty());
    window.textBox()->setText(QStringLiteral("华信"));
    // Part of client 1's name matches its two records.
    QCOMPARE(window.model()->rowCount(), 2);
}

void TestRecordManagers::clientNameTitleSorts_data()
{
    // Either every record has a client, or one record points at client 99, which is not in
    // t_client.
    QTest::addColumn<bool>("strayRecord");
    QTest::newRow("every record has its client") << false;
    QTest::newRow("a record of a client gone") << true;
}

// The 客户名称 title clicked twice: the records in the clients' pinyin order and back, whether
// the list joins the clients first or keeps a record whose client is gone.
void TestRecordManagers::clientNameTitleSorts()
{
    QFETCH(bool, strayRecord);
    TestDatabase &db = *m_db;
    // Client 3's name comes first in pinyin order, so the expected order differs from id order.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_empName) "
                                            "VALUES (3, 'C003', '安达物流', '张三')")));
    // Client 1 has two records, days 2 and 11, so the order of equal names can be checked as well.
    for (const auto &[client, day] : {std::pair {1, 2}, std::pair {2, 5}, std::pair {3, 9}, std::pair {1, 11}})
        QVERIFY(
            db.data().RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_date, F_caption) VALUES (?, ?, '拜访')"),
                             {client, QDate(2026, 12, day)}));
    if (strayRecord)
        QVERIFY(
            db.data().RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_date, F_caption) VALUES (99, ?, '拜访')"),
                             {QDate(2026, 12, 7)}));
    RecordManagerWindow window(db.context(), ManagerKind::Activities);
    QVERIFY(open(window));
    // The reader has looked for records of clients gone: the list joins the clients first or not.
    QTRY_COMPARE(window.model()->statement().contains(QStringLiteral("LEFT JOIN")), strayRecord);
    // Builds "name/day" strings; the stray record has no name, so it reads "/7".
    const auto names = [&window] {
        QStringList list;
        for (int row = 0; row < window.model()->rowCount(); ++row)
            list.append(window.model()->value(row, QStringLiteral("F_name")).toString() + u'/'
                        + QString::number(window.model()->value(row, QStringLiteral("F_date")).toDate().day()));
        return list;
    };
    QHeaderView *header = window.grid()->view()->horizontalHeader();
    const int column = window.model()->columnOf(QStringLiteral("F_name"));
    QVERIFY(column >= 0);
    window.grid()->view()->scrollTo(window.model()->index(0, column));
    // The title point is worked out once after scrolling and used for both clicks.
    const QPoint title(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);

    // Equal names follow the same direction as the names: day 2 before 11 going up, 11 before 2
    // going down.
    QStringList ascending {"安达物流/9", "恒泰贸易/5", "华信科技/2", "华信科技/11"};
    QStringList descending {"华信科技/11", "华信科技/2", "恒泰贸易/5", "安达物流/9"};
    if (strayRecord) {
        // The record without a client has no name: first going up on SQLite, last on PostgreSQL.
        const bool nullsFirst = db.database().engine() == Engine::Sqlite;
        (nullsFirst ? ascending.prepend(QStringLiteral("/7")) : ascending.append(QStringLiteral("/7")));
        (nullsFirst ? descending.append(QStringLiteral("/7")) : descending.prepend(QStringLiteral("/7")));
    }
    // The first click sorts ascending, the second descending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(names(), ascending);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(names(), descending);
}

// Counting every record takes a while at a million: until the count comes the status bar and the
// footer say it is being counted, never the count of the list before.
void TestRecordManagers::countingIsSaid()
{
    TestDatabase &db = *m_db;
    // Three contracts for client 1: two this month, 100.5 + 200.0 = 300.5, and last month's 7.0,
    // outside the opening range.
    for (const auto &[day, price] : {std::pair {2, 100.5}, std::pair {5, 200.0}, std::pair {30, 7.0}})
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_HTrec (F_cltID, F_date, F_HTprice) VALUES (1, ?, ?)"),
                                 {QDate(2026, day == 30 ? 11 : 12, day), price}));
    RecordManagerWindow window(db.context(), ManagerKind::Contracts);
    QVERIFY(open(window));
    const int column = window.model()->columnOf(QStringLiteral("F_HTprice"));
    // The footer shows a total only once the totals arrive, so QTRY_COMPARE polls.
    QTRY_COMPARE(window.model()->footerText(column), QStringLiteral("300.50"));
    QLabel *status = window.statusPanel(2);
    QTRY_COMPARE(status->text(), QStringLiteral("记录数：2"));

    // Right after the click the count is on the reader, and the bar and the footer say so.
    QTest::mouseClick(window.fromDate()->checkBox(), Qt::LeftButton);
    QVERIFY(window.model()->totalsPending());
    QCOMPARE(status->text(), QStringLiteral("记录数：统计中…"));
    QCOMPARE(window.model()->footerText(column), QStringLiteral("统计中…"));
    // After the count the list has three rows and the footer 300.5 + 7.0 = 307.50.
    QTRY_COMPARE(status->text(), QStringLiteral("记录数：3"));
    QCOMPARE(window.model()->footerText(column), QStringLiteral("307.50"));
}

void TestRecordManagers::salesmanSeesOwnClientsOnly()
{
    const RecordManagerKind &k = RecordManagerKinds::of(ManagerKind::Contracts);
    QVERIFY(insertRecords(*m_db, k));
    Session &session = m_db->context().session();
    // A salesman whose operator name is client 2's salesman.
    session.CurEmpFlag = 1;
    session.CurOperName = QStringLiteral("李四");
    RecordManagerWindow window(m_db->context(), k.kind);
    QVERIFY(open(window));
    // Both months are listed, yet only client 2's record remains; client 1 belongs to another
    // salesman.
    window.fromDate()->setChecked(false);
    QCOMPARE(window.model()->rowCount(), 1);
    QCOMPARE(window.model()->value(0, QStringLiteral("F_name")).toString(), QStringLiteral("恒泰贸易"));
}

void TestRecordManagers::footerSumsTheWholeList()
{
    TestDatabase &db = *m_db;
    // Same three contracts as in countingIsSaid: the footer must sum the listed rows, 100.5 +
    // 200.0, not last month's 7.0.
    for (const auto &[day, price] : {std::pair {2, 100.5}, std::pair {5, 200.0}, std::pair {30, 7.0}})
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_HTrec (F_cltID, F_date, F_HTprice) VALUES (1, ?, ?)"),
                                 {QDate(2026, day == 30 ? 11 : 12, day), price}));
    RecordManagerWindow window(db.context(), ManagerKind::Contracts);
    QVERIFY(open(window));
    const int column = window.model()->columnOf(QStringLiteral("F_HTprice"));
    QVERIFY(column >= 0);
    // Polls until the totals have arrived before reading the footer.
    QTRY_VERIFY(window.model()->totalsKnown());
    QCOMPARE(window.model()->footerText(column), QStringLiteral("300.50"));
}

void TestRecordManagers::quotationTotalFollowsPriceAndQuantity()
{
    // An editor with no window or cursor; prepare builds its controls for a new record.
    ManagerRecordEditor editor(m_db->context(), RecordManagerKinds::of(ManagerKind::Quotations));
    QVERIFY(editor.prepare(EditMode::New));
    auto money = [&editor](const char *column) {
        return qobject_cast<MoneyEdit *>(editor.control(QString::fromLatin1(column)));
    };
    // Price 2.5 times quantity 4 fills the total with 10.
    money("F_price")->setValue(2.5);
    money("F_amount")->setValue(4);
    QCOMPARE(money("F_totalPrice")->value(), 10.0);
    // A total typed by hand stays until price or quantity change again.
    money("F_totalPrice")->setValue(9);
    QCOMPARE(money("F_totalPrice")->value(), 9.0);
    // A new quantity recomputes 2.5 × 2 = 5, replacing the hand-typed 9.
    money("F_amount")->setValue(2);
    QCOMPARE(money("F_totalPrice")->value(), 5.0);
}

void TestRecordManagers::sameGoodsInOtherLettersKeepsTheFields()
{
    TestDatabase &db = *m_db;
    // Two goods; the code is stored in capitals as AB01.
    QVERIFY(db.data().RunSQL(QStringLiteral(
        "INSERT INTO t_goods (F_code, F_name, F_price) VALUES ('AB01', '新名称', 3), ('CD02', '轴承', 8)")));
    ManagerRecordEditor editor(db.context(), RecordManagerKinds::of(ManagerKind::Quotations));
    QVERIFY(editor.prepare(EditMode::New));
    // A lower-case code is typed; the picker opens on it.
    editor.setFieldValue(QStringLiteral("F_GDcode"), QStringLiteral("ab01"));
    auto *price = qobject_cast<MoneyEdit *>(editor.control(QStringLiteral("F_price")));
    const auto pick = [&editor](int row) {
        onModal(&editor, [row](QWidget *dialog) {
            auto *picker = qobject_cast<GoodsPicker *>(dialog);
            QVERIFY(picker);
            // The row index is a row of the picker's own model.
            picker->grid()->view()->setCurrentIndex(picker->model()->index(row, 0));
            picker->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        });
        editor.findChild<QToolButton *>(QStringLiteral("btnGDcode"))->click();
    };
    // The picker opens on the typed code; its item fills the fields.
    pick(0); // AB01
    QCOMPARE(editor.values().value(QStringLiteral("F_GDname")).toString(), QStringLiteral("新名称"));
    // The same item again, in other letters, keeps a price typed since.
    price->setValue(2.5);
    editor.setFieldValue(QStringLiteral("F_GDcode"), QStringLiteral("ab01"));
    pick(0); // AB01
    QCOMPARE(price->value(), 2.5);
    // An empty code makes the picker list every item, so row 1 is the second item.
    editor.setFieldValue(QStringLiteral("F_GDcode"), QString());
    pick(1); // CD02
    QCOMPARE(editor.values().value(QStringLiteral("F_GDname")).toString(), QStringLiteral("轴承"));
    // Picking a different item leaves the total at zero.
    QCOMPARE(qobject_cast<MoneyEdit *>(editor.control(QStringLiteral("F_totalPrice")))->value(), 0.0);
}

void TestRecordManagers::complaintWithoutHandlingDate()
{
    TestDatabase &db = *m_db;
    const RecordManagerKind &k = RecordManagerKinds::of(ManagerKind::Complaints);
    RecordManagerWindow window(db.context(), k.kind);
    QVERIFY(open(window));
    // Built on the window's cursor with the window as parent; recordSaved is wired to RefreshList
    // so the saved record reaches the grid, as no tbNew click is involved.
    ManagerRecordEditor editor(db.context(), k, window.cursor(), &window);
    connect(&editor, &ClientRecordEditor::recordSaved, &window, [&window] { window.RefreshList(); });
    QVERIFY(editor.prepare(EditMode::New));
    editor.setClient(clientRow(db, 1));
    auto *handled = qobject_cast<CheckedDateEdit *>(editor.control(QStringLiteral("F_CLdate")));
    // The handling date starts unticked for a new complaint.
    QVERIFY(handled && !handled->isChecked());
    QVERIFY(editor.confirm());
    // With the date unticked the saved row holds this fixed value in F_CLdate, while the grid cell
    // below shows empty text.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_TSrec WHERE F_CLdate = ?"), {QDate(1900, 8, 14)}), 1);
    QCOMPARE(window.model()->rowCount(), 1);
    const QList<GridColumn> columns = window.model()->gridColumns();
    // Finds the F_CLdate grid column by field name, since its position depends on the kind's
    // layout.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.at(i).fieldName == QStringLiteral("F_CLdate"))
            QCOMPARE(window.model()->data(window.model()->index(0, int(i)), Qt::DisplayRole).toString(), QString());
    }
}

void TestRecordManagers::changeOfADeletedRecord()
{
    TestDatabase &db = *m_db;
    const RecordManagerKind &k = RecordManagerKinds::of(ManagerKind::Activities);
    QVERIFY(insertRecords(db, k));
    RecordManagerWindow window(db.context(), k.kind);
    QVERIFY(open(window));
    // Makes the first row current, so the cursor has a record for the change editor.
    window.grid()->view()->setCurrentIndex(window.model()->index(0, 0));
    ManagerRecordEditor editor(db.context(), k, window.cursor(), &window);
    QVERIFY(editor.prepare(EditMode::Change, window.cursor()->current()));
    // Another copy of the program deletes it meanwhile: the save says so and keeps the input.
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_LXrec")));
    // The edit that must survive the refused save.
    qobject_cast<QComboBox *>(editor.control(QStringLiteral("F_caption")))->setEditText(QStringLiteral("回访"));
    QVERIFY(!editor.confirm());
    QVERIFY(db.prompter().saw(QStringLiteral("此记录已被删除，不能保存修改！")));
    QCOMPARE(qobject_cast<QComboBox *>(editor.control(QStringLiteral("F_caption")))->currentText(),
             QStringLiteral("回访"));
    // The refused save does not put the deleted record back.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_LXrec")), 0);
}

void TestRecordManagers::fixedSalesmanInTheEditor()
{
    TestDatabase &db = *m_db;
    const RecordManagerKind &k = RecordManagerKinds::of(ManagerKind::Contracts);
    // A contract for client 2 stored under another salesman's name.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_HTrec (F_cltID, F_date, F_empName) VALUES (2, ?, '王五')"),
                             {QDate(2026, 12, 3)}));
    // Logged in as a salesman; the editor must show the operator's own name, locked, and save it.
    db.context().session().CurEmpFlag = 1;
    db.context().session().CurOperName = QStringLiteral("李四");
    RecordManagerWindow window(db.context(), k.kind);
    QVERIFY(open(window));
    window.grid()->view()->setCurrentIndex(window.model()->index(0, 0));
    ManagerRecordEditor editor(db.context(), k, window.cursor(), &window);
    QVERIFY(editor.prepare(EditMode::Change, window.cursor()->current()));
    auto *person = qobject_cast<QComboBox *>(editor.control(QStringLiteral("F_empName")));
    QCOMPARE(person->currentText(), QStringLiteral("李四"));
    QVERIFY(!person->isEnabled());
    QVERIFY(editor.confirm());
    // Saving replaced the stored salesman name with the operator's.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_HTrec WHERE F_empName = '李四'")), 1);
}

void TestRecordManagers::continuousNewClearsTheClient()
{
    TestDatabase &db = *m_db;
    const RecordManagerKind &k = RecordManagerKinds::of(ManagerKind::Visits);
    ManagerRecordEditor editor(db.context(), k);
    QVERIFY(editor.prepare(EditMode::New));
    // Continuous mode keeps the editor open after a save and clears it for the next record.
    editor.continuousBox()->setChecked(true);
    editor.setClient(clientRow(db, 1));
    QVERIFY(editor.confirm());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_HFrec WHERE F_cltID = 1")), 1);
    // Cleared for the next record, its client too: saving again is refused.
    QVERIFY(editor.clientBox(QStringLiteral("edtCLTname"))->text().isEmpty());
    // The date is reset to the session's current day.
    QCOMPARE(qobject_cast<QDateEdit *>(editor.control(QStringLiteral("F_date")))->date(), QDate(2026, 12, 11));
    // Without a client the second save is refused and nothing more is stored.
    QVERIFY(!editor.confirm());
    QVERIFY(db.prompter().saw(QStringLiteral("客户名称不能为空！")));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_HFrec")), 1);
}

void TestRecordManagers::chosenSubjectIsSaved_data()
{
    // Three ways to fill the subject and mode boxes: mouse, arrow keys and typing.
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse") << QStringLiteral("mouse");
    QTest::newRow("keys") << QStringLiteral("keys");
    QTest::newRow("typing") << QStringLiteral("typing");
}

// The subject chosen from the list (refilled on focus) is the one saved.
void TestRecordManagers::chosenSubjectIsSaved()
{
    QFETCH(QString, how);
    TestDatabase &db = *m_db;
    ManagerRecordEditor editor(db.context(), RecordManagerKinds::of(ManagerKind::Activities));
    QVERIFY(editor.prepare(EditMode::New));
    editor.setClient(clientRow(db, 1));
    // Shown and activated so mouse and key events reach the combo boxes.
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.activateWindow();
    auto *subject = qobject_cast<QComboBox *>(editor.control(QStringLiteral("F_caption")));
    auto *mode = qobject_cast<QComboBox *>(editor.control(QStringLiteral("F_mode")));
    QVERIFY(subject && mode);
    if (how == QStringLiteral("mouse")) {
        QVERIFY(chooseWithMouse(subject, QStringLiteral("上门拜访")));
        // The mode's second item is used whatever it reads; the test only needs the saved text to
        // match it.
        QVERIFY(chooseWithMouse(mode, mode->itemText(1)));
    } else if (how == QStringLiteral("keys")) {
        QVERIFY(chooseWithKeys(subject, QStringLiteral("上门拜访")));
        QVERIFY(chooseWithKeys(mode, mode->itemText(1)));
    } else {
        // Typing path: click into the combo's line edit, then type the text.
        QTest::mouseClick(subject->lineEdit(), Qt::LeftButton);
        typeText(subject->lineEdit(), QStringLiteral("上门拜访"));
        QTest::mouseClick(mode->lineEdit(), Qt::LeftButton);
        typeText(mode->lineEdit(), mode->itemText(1));
    }
    const QString chosenMode = mode->itemText(1);
    QVERIFY(!chosenMode.isEmpty());
    // Ctrl+S saves and closes; QTRY_VERIFY waits for the editor to hide.
    QTest::keyClick(&editor, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!editor.isVisible());
    // value_or gives an empty text if no row is found, so a missing record fails the comparison.
    QCOMPARE(
        db.data().GetFieldValue(QStringLiteral("SELECT F_caption FROM t_LXrec WHERE F_cltID = 1")).value_or(QString()),
        QStringLiteral("上门拜访"));
    QCOMPARE(
        db.data().GetFieldValue(QStringLiteral("SELECT F_mode FROM t_LXrec WHERE F_cltID = 1")).value_or(QString()),
        chosenMode);
}

// Types into a money box as a user does: click, select all, type, Enter.
static void typeMoney(QWidget *box, const QString &text)
{
    QTest::mouseClick(box, Qt::LeftButton);
    // Ctrl+A selects the current text so the typed text replaces it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    typeText(box, text);
    // Return commits the typed text to the box's value.
    QTest::keyClick(box, Qt::Key_Return);
}

// Prices and amounts keep four decimals, whatever the display formats show; walking through the
// boxes changes nothing.
void TestRecordManagers::moneyKeepsItsDecimals()
{
    TestDatabase &db = *m_db;
    Session &session = db.context().session();
    // Two-decimal display formats, while the stored values carry four decimals.
    session.PriceFormat = QStringLiteral("￥,0.00");
    session.AmountFormat = QStringLiteral("0.##");
    session.TotalFormat = QStringLiteral("￥,0.00");
    const RecordManagerKind &k = RecordManagerKinds::of(ManagerKind::Quotations);
    // Price 16.3333 × amount 4 = 65.3332, stored exactly.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_BJrec (F_cltID, F_date, F_GDname, F_price, F_amount, "
                                            "F_totalPrice) VALUES (1, ?, '螺丝', 16.3333, 4, 65.3332)"),
                             {QDate(2026, 12, 3)}));
    // Reads one float column of t_BJrec under a WHERE text; -1 when nothing comes back.
    const auto stored = [&db](const char *column, const QString &where) {
        return db.data()
            .GetFloatValue(QStringLiteral("SELECT %1 FROM t_BJrec WHERE %2").arg(QString::fromLatin1(column), where))
            .value_or(-1);
    };
    RecordManagerWindow window(db.context(), k.kind);
    QVERIFY(open(window));
    window.grid()->view()->setCurrentIndex(window.model()->index(0, 0));
    {
        ManagerRecordEditor editor(db.context(), k, window.cursor(), &window);
        QVERIFY(editor.prepare(EditMode::Change, window.cursor()->current()));
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // The box shows 16.33 under the price format while its value stays 16.3333.
        QCOMPARE(editor.control(QStringLiteral("F_price"))->findChild<QLineEdit *>()->text(),
                 QStringLiteral("￥16.33"));
        // Clicking and pressing Return in each box must not write the rounded displayed text back
        // into the value.
        for (const char *column : {"F_price", "F_amount", "F_totalPrice"}) {
            QWidget *box = editor.control(QString::fromLatin1(column));
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_Return);
        }
        // Button1 saves and closes; if the editor stays open, QTRY_VERIFY2 prints the prompter's
        // messages.
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
        QTRY_VERIFY2(!editor.isVisible(), qPrintable(db.prompter().messageTexts().join(u'|')));
    }
    const QString first = QStringLiteral("F_amount = 4");
    // The record still holds 16.3333 and 65.3332, not 16.33 and 65.33.
    QCOMPARE(stored("F_price", first), 16.3333);
    QCOMPARE(stored("F_totalPrice", first), 65.3332);

    // A new quotation: 16.3333 × 3 is stored as 48.9999 and shown in the total format.
    ManagerRecordEditor editor(db.context(), k, window.cursor(), &window);
    QVERIFY(editor.prepare(EditMode::New));
    editor.setClient(clientRow(db, 2));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    typeMoney(editor.control(QStringLiteral("F_price")), QStringLiteral("16.3333"));
    typeMoney(editor.control(QStringLiteral("F_amount")), QStringLiteral("3"));
    auto *total = qobject_cast<MoneyEdit *>(editor.control(QStringLiteral("F_totalPrice")));
    // The total keeps all four decimals while the display rounds it to 49.00.
    QCOMPARE(total->value(), 48.9999);
    QCOMPARE(total->findChild<QLineEdit *>()->text(), QStringLiteral("￥49.00"));
    // Walking through the total box must not turn 48.9999 into 49.
    QTest::mouseClick(total, Qt::LeftButton);
    QTest::keyClick(total, Qt::Key_Return);
    QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    QTRY_VERIFY(!editor.isVisible());
    const QString second = QStringLiteral("F_amount = 3");
    QCOMPARE(stored("F_price", second), 16.3333);
    QCOMPARE(stored("F_totalPrice", second), 48.9999);

    // A contract amount keeps its four decimals too.
    const RecordManagerKind &contracts = RecordManagerKinds::of(ManagerKind::Contracts);
    // A contract editor with no window or cursor behind it.
    ManagerRecordEditor contract(db.context(), contracts);
    QVERIFY(contract.prepare(EditMode::New));
    contract.setClient(clientRow(db, 2));
    contract.show();
    QVERIFY(QTest::qWaitForWindowActive(&contract));
    typeMoney(contract.control(QStringLiteral("F_HTprice")), QStringLiteral("12345.6789"));
    // Shown rounded with a thousands separator; the stored value below must stay 12345.6789.
    QCOMPARE(contract.control(QStringLiteral("F_HTprice"))->findChild<QLineEdit *>()->text(),
             QStringLiteral("￥12,345.68"));
    QTest::keyClick(&contract, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!contract.isVisible());
    QCOMPARE(db.data().GetFloatValue(QStringLiteral("SELECT F_HTprice FROM t_HTrec")).value_or(-1), 12345.6789);
}

void TestRecordManagers::editorTextsAndOrder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("labels"); // in the order a reader meets them
    // Each row holds two label texts in the order a reader meets them.
    QTest::newRow("contract") << int(ManagerKind::Contracts) << QStringList {"合同状态：", "录入人员："};
    QTest::newRow("complaint") << int(ManagerKind::Complaints) << QStringList {"处理日期：", "处理人员："};
    QTest::newRow("quotation") << int(ManagerKind::Quotations) << QStringList {"金    额：", "登记人员："};
}

// The manager's editors word and order their fields as designed, read left to right and top to
// bottom (the order Tab takes too, as the fields are laid out in it).
void TestRecordManagers::editorTextsAndOrder()
{
    QFETCH(int, kind);
    QFETCH(QStringList, labels);
    ManagerRecordEditor editor(m_db->context(), RecordManagerKinds::of(ManagerKind(kind)));
    QVERIFY(editor.prepare(EditMode::New));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QList<QLabel *> found;
    for (const QString &text : labels) {
        QLabel *label = nullptr;
        // The last visible label with the text wins; hidden labels with the same text are skipped.
        for (QLabel *candidate : editor.findChildren<QLabel *>())
            if (candidate->text() == text && candidate->isVisible())
                label = candidate;
        QVERIFY2(label, qPrintable(text));
        found.append(label);
    }
    const auto place = [&](QWidget *w) {
        // Maps to editor coordinates so labels inside different containers can be compared.
        return w->mapTo(&editor, QPoint(0, 0));
    };
    const QPoint first = place(found.at(0)), second = place(found.at(1));
    // Reading order: the first label is higher, or on the same row and further left.
    QVERIFY(first.y() < second.y() || (first.y() == second.y() && first.x() < second.x()));
}

void TestRecordManagers::mainWindowOpensTheManagers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("kind");
    QTest::newRow("业务活动") << "Action211" << int(ManagerKind::Activities);
    QTest::newRow("商品报价") << "Action212" << int(ManagerKind::Quotations);
    QTest::newRow("合同管理") << "Action213" << int(ManagerKind::Contracts);
    QTest::newRow("售后回访") << "Action215" << int(ManagerKind::Visits);
    QTest::newRow("投诉反馈") << "Action216" << int(ManagerKind::Complaints);
}

void TestRecordManagers::mainWindowOpensTheManagers()
{
    QFETCH(QString, action);
    QFETCH(int, kind);
    // The database is dropped before the fixture opens the main window.
    m_db.reset();
    MainWindowFixture main;
    QVERIFY(main.open());
    QAction *command = main.window->action(action);
    // The action must be enabled and not carry the not-built tooltip.
    QVERIFY(command && command->isEnabled() && command->toolTip() != MainWindow::notBuiltTip());
    QString opened;
    // The manager opens modally; the handler records its objectName and closes it so trigger
    // returns.
    onModal(main.window.get(), [&](QWidget *dialog) {
        opened = dialog->objectName();
        dialog->close();
    });
    command->trigger();
    // The opened dialog must be the manager of the row's kind.
    QCOMPARE(opened, RecordManagerKinds::of(ManagerKind(kind)).objectName);
    main.close();
}

// Creates the application object and runs every private slot; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRecordManagers)
#include "tst_recordmanagers.moc"
