/*
 * Tests ClientRecordEditor for every related-record kind, either through a full MainWindow or on
 * its own. Helpers write client rows and read a row back keyed by lower-cased column name. They
 * compare stored values with expected ones as the expected value's type, because the database
 * engines return dates, numbers and flags in different types. Workspace signs an operator in, adds
 * two clients and opens the main window on the second; whenShown runs a callback on an editor
 * opened modally by a command. The test database's prompter records messages and queued
 * file-dialog answers, its desktop records opened files, URLs and mails, and its clock can be set.
 */
#include "access/OperatorLogin.h"
#include "clients/ClientListPanel.h"
#include "clients/MainWindow.h"
#include "clients/RelatedKinds.h"
#include "clients/RelatedRecordsPanel.h"
#include "core/AttachedFile.h"
#include "core/Desktop.h"
#include "core/Session.h"
#include "records/ClientRecordEditor.h"
#include "records/RecordForms.h"
#include "reference/GoodsPicker.h"
#include "support/ModalDialogs.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/MoneyEdit.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <functional>

namespace {

// The operator name Workspace::open signs in with. Operator-stamp columns of new records are
// expected to hold it.
const QString Operator = QStringLiteral("系统管理员");

// Inserts a client with the given F_cltID and code "K" plus the number, then returns the largest
// F_ID. That is the new row's key, not its client number. For example, addClient(db, 2, …) stores
// F_cltID 2, which the SQL in the tests refers to, and returns the F_ID that row() and prepare()
// need. It returns 0 when no value comes back.
qint64 addClient(TestDatabase &db, qint64 number, const QString &name)
{
    db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_phone, F_mem) "
                                    "VALUES (?, ?, ?, '010-88886666', '老客户')"),
                     {number, QStringLiteral("K%1").arg(number), name});
    return db.data().GetIntValue(QStringLiteral("SELECT max(F_ID) FROM t_client")).value_or(0);
}

// Returns an empty map when no row has that F_ID. Keys are lower-cased because engines report
// column names in different cases, so callers look up columns in lower case.
QVariantMap row(TestDatabase &db, const QString &table, qint64 id)
{
    QSqlQuery query(db.database().connection());
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE F_ID = ?").arg(table));
    query.addBindValue(id);
    QVariantMap values;
    if (query.exec() && query.next()) {
        for (int i = 0; i < query.record().count(); ++i)
            values.insert(query.record().fieldName(i).toLower(), query.value(i));
    }
    return values;
}

// A missing value becomes -1, so a failed query is never taken for a count of zero.
qint64 count(TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    return db.data().GetIntValue(sql, params).value_or(-1);
}

// A stored value and an expected one compared as the expected one's type: dates, numbers, yes/no
// and texts come back from the engines in different types.
bool same(const QVariant &stored, const QVariant &expected)
{
    // Doubles are compared with 1.0 added to both sides because qFuzzyCompare fails for values at
    // zero. With the offset, 0.0 against 0.0 compares 1.0 with 1.0 and matches. Every other type
    // is compared as text.
    switch (expected.metaType().id()) {
    case QMetaType::QDate:
        return stored.toDate() == expected.toDate();
    case QMetaType::Double:
        return qFuzzyCompare(1.0 + stored.toDouble(), 1.0 + expected.toDouble());
    case QMetaType::Bool:
        return stored.toBool() == expected.toBool();
    default:
        return stored.toString() == expected.toString();
    }
}

// Walks only the expected keys, so extra stored columns are ignored. A column that is missing
// reads as an invalid QVariant and is listed as a difference. The empty result when all values
// match is what the QVERIFY2 calls test for.
QString differences(const QVariantMap &stored, const QVariantMap &expected)
{
    QStringList list;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant value = stored.value(it.key().toLower());
        if (!same(value, it.value()))
            list.append(QStringLiteral("%1: %2 instead of %3").arg(it.key(), value.toString(), it.value().toString()));
    }
    return list.join(QStringLiteral("; "));
}

// Types a value into a control as the user would leave it.
void enter(QWidget &window, const QString &name, const QVariant &value)
{
    // Finds the control by object name and sets its value through its own setter according to its
    // widget class. No key events are sent, so this fills a form without moving focus.
    QWidget *control = window.findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(value.toString());
    else if (auto *box = qobject_cast<QComboBox *>(control))
        box->setEditText(value.toString());
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        memo->setPlainText(value.toString());
    else if (auto *check = qobject_cast<QCheckBox *>(control))
        check->setChecked(value.toBool());
    else if (auto *number = qobject_cast<MoneyEdit *>(control))
        number->setValue(value.toDouble());
    else if (auto *date = qobject_cast<QDateEdit *>(control))
        date->setDate(value.toDate());
    else if (auto *checked = qobject_cast<CheckedDateEdit *>(control))
        checked->setValue(value);
    else
        QFAIL(qPrintable(QStringLiteral("cannot type into ") + name));
}

// The columns Enter walks through from the first control of a shown editor, as far as the walk comes
// back to it. A memo takes Enter as a new line and is left with Tab.
QStringList enterOrder(ClientRecordEditor &editor, const RecordForm &form)
{
    // Starts at the first column's control and presses Return, or Tab on a memo, at most five
    // times per field, so a walk that never returns still ends. A column is recorded when the
    // focus is in its control or in a child of it, such as a combo box's line edit. A column that
    // holds the focus for two presses is recorded once. The walk ends when the focus comes back to
    // the first column.
    QStringList order;
    editor.control(form.firstColumn())->setFocus();
    for (int step = 0; step < 5 * form.fields.size(); ++step) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            break;
        for (const RecordField &field : form.fields) {
            QWidget *control = editor.control(field.column);
            if ((control == focus || control->isAncestorOf(focus))
                && (order.isEmpty() || order.last() != field.column)) {
                if (field.column == form.firstColumn() && !order.isEmpty())
                    return order;
                order << field.column;
            }
        }
        QTest::keyClick(focus, qobject_cast<QPlainTextEdit *>(focus) ? Qt::Key_Tab : Qt::Key_Return);
    }
    return order;
}

// client holds the F_ID of the second client, which open() selects.
struct Workspace
{
    TestDatabase db;
    std::unique_ptr<MainWindow> window;
    qint64 client = 0;

    // The clients are added before the window is built, so its client list already holds them when
    // shown. The window must be exposed before selectClient can select in its grid.
    bool open()
    {
        if (!db.isReady()
            || !OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")))
            return false;
        addClient(db, 1, QStringLiteral("华信科技"));
        client = addClient(db, 2, QStringLiteral("恒泰贸易"));
        window = std::make_unique<MainWindow>(db.context());
        window->applySignIn();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        selectClient(client);
        return true;
    }
    // Selects the row in the client grid, then passes that client's number to the related-records
    // panel.
    void selectClient(qint64 id)
    {
        window->clients()->grid()->selectIds({id}, id);
        window->related()->setClient(window->clients()->currentClientNumber());
    }
    RelatedRecordsPanel &related() { return *window->related(); }
    // The F_ID of the current row in the grid of the given record kind.
    qint64 currentRecord(int kind) { return related().grid(kind)->currentId(); }
    // Triggers the main window's actions as the menu or toolbar would.
    void newRecord() { window->commands().newRecord->trigger(); }
    void editRecord() { window->commands().editRecord->trigger(); }
};

} // namespace

class TestRecordEditors : public QObject
{
    Q_OBJECT
private slots:
    void editors_data();
    void editors();
    void mainContactIsTheOnlyOne();
    void enterMovesOn();
    void enterLeavesADateAtOnce_data();
    void enterLeavesADateAtOnce();
    void memosTakeWhatIsTyped();
    void nameNotListedRefusedWhereTyped();
    void chosenFromListIsSaved_data();
    void chosenFromListIsSaved();
    void failedSaveLosesNothing();
    void clientOrRecordGone();
    void clientWithoutNumber();
    void ownSalesmanOnEveryRecord();
    void commandsOfThePages();
    void goodsButton_data();
    void goodsButton();
    void typedGoodsCode_data();
    void typedGoodsCode();
    void continuousQuotationKeepsItsNumber();
    void fileAndMailButtons();
    void attachedFiles_data();
    void attachedFiles();
};

// typed maps control object names to input, and written maps columns to the values expected in the
// first saved row. In the activity row the caption " 拜访 " is expected trimmed, while the memo
// keeps its trailing spaces. A complaint whose handling date is left empty is expected to be
// stored as noDate. In the quotation row the typed total of 30 gives way to 0.35 × 100 = 35.
void TestRecordEditors::editors_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("required"); // the control of the required field
    QTest::addColumn<QString>("message");
    QTest::addColumn<QVariantMap>("typed"); // by control
    QTest::addColumn<QVariantMap>("written"); // by column, as read back

    const QDate day(2026, 12, 1);
    const QDate noDate(1900, 8, 14);
    QTest::newRow("activity") << 1 << "业务联系"
                              << "cbbCaption"
                              << "跟进主题不能为空！"
                              << QVariantMap {{"dtpDate", day},    {"cbbCaption", " 拜访 "}, {"cbbEmpName", "张三"},
                                              {"cbbMode", "上门"}, {"Mem", "谈了价格  "},    {"memZJ", "满意"},
                                              {"cbIFgj", true}}
                              << QVariantMap {{"F_date", day},    {"F_caption", "拜访"},   {"F_empName", "张三"},
                                              {"F_mode", "上门"}, {"F_mem", "谈了价格  "}, {"F_ZJmem", "满意"},
                                              {"F_IFgj", true},   {"F_OperName", Operator}};
    QTest::newRow("contact") << 2 << "联系人档案"
                             << "edtName"
                             << "联系人姓名不能为空！"
                             << QVariantMap {{"edtName", " 李四 "},        {"cbbdept", "销售部"},
                                             {"cbbduty", "经理"},          {"edtofficephone", "010-1"},
                                             {"edthandphone", "139"},      {"edthomephone", "020"},
                                             {"edtEmail", "li@varnel.cn"}, {"edtfax", "021"},
                                             {"edtAddress", "北京"},       {"dtpBirthday", QDate(1980, 5, 6)},
                                             {"edtShihao", "钓鱼"},        {"Mem", "O'Brien"}}
                             << QVariantMap {{"F_name", "李四"},          {"F_dept", "销售部"},
                                             {"F_duty", "经理"},          {"F_officePhone", "010-1"},
                                             {"F_handPhone", "139"},      {"F_homePhone", "020"},
                                             {"F_Email", "li@varnel.cn"}, {"F_Fax", "021"},
                                             {"F_Address", "北京"},       {"F_birthday", QDate(1980, 5, 6)},
                                             {"F_shihao", "钓鱼"},        {"F_mem", "O'Brien"},
                                             {"F_IFkey", false},          {"F_cltID", 2}};
    QTest::newRow("quotation") << 3 << "商品报价记录"
                               << "edtGDname"
                               << "商品名称不能为空！"
                               << QVariantMap {{"dtpDate", day},
                                               {"edtbillcode", "BJ-1"},
                                               {"cbeGDcode", "000001"},
                                               {"edtGDname", "螺丝"},
                                               {"edtType", "五金"},
                                               {"edtSpec", "M8"},
                                               {"edtUnit", "个"},
                                               {"cePrice", 0.35},
                                               {"rceAmount", 100.0},
                                               {"ceTotalprice", 30.0},
                                               {"edtfilepath", "C:\\报价\\1.doc"},
                                               {"Mem", "含税"}}
                               << QVariantMap {{"F_date", day},
                                               {"F_billcode", "BJ-1"},
                                               {"F_GDcode", "000001"},
                                               {"F_GDname", "螺丝"},
                                               {"F_type", "五金"},
                                               {"F_spec", "M8"},
                                               {"F_unit", "个"},
                                               {"F_price", 0.35},
                                               {"F_amount", 100.0},
                                               // the quantity, entered after the typed total, sets it again
                                               {"F_totalPrice", 35.0},
                                               {"F_filepath", "C:\\报价\\1.doc"},
                                               {"F_mem", "含税"},
                                               {"F_OperName", Operator}};
    QTest::newRow("contract") << 4 << "客户合同记录"
                              << "edtHTname"
                              << "合同名称不能为空！"
                              << QVariantMap {{"dtpDate", day},          {"cbbEmpName", "张三"},
                                              {"edtHTcode", "HT-7"},     {"edtHTname", "年度合同"},
                                              {"ceHTprice", 12000.5},    {"ceYFprice", 3000.0},
                                              {"cbbHTstatus", "执行中"}, {"edtfilepath", "/tmp/合同.pdf"},
                                              {"memHT", "供货"},         {"mem", "分期"}}
                              << QVariantMap {
                                     {"F_date", day},          {"F_empName", "张三"},           {"F_HTcode", "HT-7"},
                                     {"F_HTname", "年度合同"}, {"F_HTprice", 12000.5},          {"F_YFprice", 3000.0},
                                     {"F_HTstatus", "执行中"}, {"F_filePath", "/tmp/合同.pdf"}, {"F_HTmem", "供货"},
                                     {"F_mem", "分期"},        {"F_operName", Operator}};
    QTest::newRow("follow-up")
        << 6 << "客户回访记录"
        << "cbbempname"
        << "回访人员名称不能为空！"
        << QVariantMap {{"dtpDate", day}, {"cbbempname", "李四"}, {"Mem1", "回访"}, {"mem2", "好评"}}
        << QVariantMap {{"F_date", day}, {"F_empName", "李四"}, {"F_mem1", "回访"}, {"F_mem2", "好评"}};
    QTest::newRow("complaint") << 7 << "客户投诉记录"
                               << "cbbempname"
                               << "接待人员名称不能为空！"
                               << QVariantMap {{"dtpDate", day},   {"cbbempname", "李四"},   {"Mem1", "送货晚"},
                                               {"mem2", "已道歉"}, {"cbbCLempname", "王五"}, {"dtpCLdate", QVariant()}}
                               << QVariantMap {{"F_date", day},      {"F_EmpName", "李四"},   {"F_mem1", "送货晚"},
                                               {"F_mem2", "已道歉"}, {"F_CLempName", "王五"}, {"F_CLdate", noDate}};
    QTest::newRow("product") << 8 << "客户产品记录"
                             << "edtGDname"
                             << "商品名称不能为空！"
                             << QVariantMap {{"dtpEditDate", day},        {"cbeGDcode", "000002"},
                                             {"edtGDname", "钢板"},       {"edtType", "金属"},
                                             {"edtSpec", "1.2mm"},        {"edtUnit", "张"},
                                             {"cePrice", 268.0},          {"edtBuildAmount", "1万吨"},
                                             {"edtEnterAmount", "500吨"}, {"Mem", "长期"}}
                             << QVariantMap {{"F_editdate", day},        {"F_GDcode", "000002"},
                                             {"F_GDname", "钢板"},       {"F_type", "金属"},
                                             {"F_spec", "1.2mm"},        {"F_unit", "张"},
                                             {"F_price", 268.0},         {"F_BuildAmount", "1万吨"},
                                             {"F_EnterAmount", "500吨"}, {"F_mem", "长期"}};
    QTest::newRow("reminder") << 9 << "事务提醒记录"
                              << "cbbCaption"
                              << "事务主题不能为空！"
                              << QVariantMap {{"dtpAwokeDate", day},
                                              {"cbbAwokeTime", "上午"},
                                              {"cbbCaption", "续签合同"},
                                              {"Mem1", "带上样品"}}
                              << QVariantMap {{"F_AwokeDate", day},      {"F_AwokeTime", "上午"},
                                              {"F_Caption", "续签合同"}, {"F_Mem1", "带上样品"},
                                              {"F_OperName", Operator},  {"F_editDate", "2026-12-11 09:30:00"}};
}

// New mode first confirms with the required field blank: this gives one message and writes
// nothing. A valid confirm with "连续新增" ticked saves and keeps the editor open, empties the
// required field, puts the focus back on the first control and moves the page below to the new
// row. A second record, saved with the box unticked, closes the editor.
void TestRecordEditors::editors()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QString, required);
    QFETCH(QString, message);
    QFETCH(QVariantMap, typed);
    QFETCH(QVariantMap, written);
    Workspace w;
    QVERIFY(w.open());
    w.related().chooseKind(kind);
    const QString table = RelatedKinds::kind(kind).table;
    const RecordForm *form = RecordForms::forKind(kind);
    QVERIFY(form);
    const QString requiredColumn = form->required;
    QList<qint64> saved;

    // New: the required field is asked for first; then a run of two records with "连续新增".
    whenShown<ClientRecordEditor>([&](ClientRecordEditor &editor) {
        QCOMPARE(editor.objectName(), form->objectName);
        QCOMPARE(editor.windowTitle(), caption + QStringLiteral(" - 新增"));
        QVERIFY(editor.summary()->toPlainText().contains(QStringLiteral("  客户名称:恒泰贸易")));
        QVERIFY(editor.continuousBox()->isChecked());
        QVERIFY(editor.navigator()->isHidden());
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            enter(editor, it.key(), it.value());
        enter(editor, required, QStringLiteral("  "));
        QVERIFY(!editor.confirm());
        QCOMPARE(w.db.prompter().messageTexts(), QStringList {message});
        QCOMPARE(count(w.db, QStringLiteral("SELECT count(*) FROM ") + table), 0);

        enter(editor, required, typed.value(required));
        QVERIFY(editor.confirm());
        saved << editor.savedId();
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.mode(), EditMode::New);
        QVERIFY(editor.values().value(requiredColumn).toString().isEmpty());
        QCOMPARE(editor.focusWidget(), editor.control(form->firstColumn()));
        // The page below already shows the record, positioned on it.
        QCOMPARE(w.currentRecord(kind), saved.last());

        enter(editor, required, QStringLiteral("第二条"));
        editor.continuousBox()->setChecked(false);
        QVERIFY(editor.confirm());
        saved << editor.savedId();
        QVERIFY(!editor.isVisible());
    });
    w.newRecord();
    QCOMPARE(saved.size(), 2);
    QCOMPARE(w.db.prompter().messageTexts(), QStringList {message});
    QCOMPARE(count(w.db, QStringLiteral("SELECT count(*) FROM ") + table), 2);
    const QString wrong = differences(row(w.db, table, saved.first()), written);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(w.related().model(kind)->rowCount(), 2);
    QCOMPARE(w.currentRecord(kind), saved.last());

    // Change: the navigator walks the page; another operator's change keeps who entered the row
    // and when.
    w.db.context().session().CurOperName = QStringLiteral("王五");
    w.db.clock().set(QDateTime(QDate(2026, 12, 12), QTime(8, 0)));
    w.related().grid(kind)->selectIds({saved.first()}, saved.first());
    whenShown<ClientRecordEditor>([&](ClientRecordEditor &editor) {
        QCOMPARE(editor.windowTitle(), caption + QStringLiteral(" - 修改"));
        QVERIFY(editor.continuousBox()->isHidden());
        QVERIFY(!editor.navigator()->isHidden());
        // The record comes back as it was written.
        const QVariantMap shown = editor.values();
        QVariantMap expected = written;
        // The client number is left out of the comparison with the values the editor shows.
        expected.remove(QStringLiteral("F_cltID"));
        QVariantMap lower;
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            lower.insert(it.key().toLower(), it.value());
        // For a complaint, the stored noDate is expected to come back as an invalid, unticked
        // date.
        if (kind == 7)
            expected.insert(QStringLiteral("F_CLdate"), QDate()); // unticked again
        const QString reopened = differences(lower, expected);
        QVERIFY2(reopened.isEmpty(), qPrintable(reopened));

        // Per the checks, navigate(3) reaches the second record and moves the grid to it, and
        // navigate(0) returns to the first, which is then changed.
        QVERIFY(editor.navigate(3));
        QCOMPARE(editor.values().value(requiredColumn).toString(), QStringLiteral("第二条"));
        QCOMPARE(w.currentRecord(kind), saved.last());
        QVERIFY(editor.navigate(0));
        enter(editor, required, QStringLiteral("改过的"));
        QVERIFY(editor.confirm());
        QVERIFY(!editor.isVisible());
    });
    w.editRecord();
    QVariantMap changed = written;
    changed.insert(requiredColumn, QStringLiteral("改过的"));
    const QString after = differences(row(w.db, table, saved.first()), changed);
    QVERIFY2(after.isEmpty(), qPrintable(after));
    // Only the first record was changed; the second keeps its required value, and the grid ends on
    // the first record.
    QCOMPARE(row(w.db, table, saved.last()).value(requiredColumn.toLower()).toString(), QStringLiteral("第二条"));
    QCOMPARE(w.currentRecord(kind), saved.first());
    // The message list still holds only the refusal from the blank required field, so the change
    // raised no message.
    QCOMPARE(w.db.prompter().messageTexts(), QStringList {message});
}

// Client 2 starts with a main contact whose department is also stored on the client row, together
// with a QQ number. Client 1 has a main contact of its own, which must stay untouched.
void TestRecordEditors::mainContactIsTheOnlyOne()
{
    Workspace w;
    QVERIFY(w.open());
    w.db.data().RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name, F_dept, F_IFkey) VALUES (2, '王五', "
                                      "'财务部', ?)"),
                       {true});
    w.db.data().RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name, F_IFkey) VALUES (1, '别家', ?)"),
                       {true});
    w.db.data().RunSQL(
        QStringLiteral("UPDATE t_client SET F_LXRname = '王五', F_LXRdept = '财务部', F_LXRqq = '888' WHERE F_ID = ?"),
        {w.client});
    w.related().chooseKind(2);

    // A second main contact without a department: the first is main no more, the client row names
    // the new one and keeps the department it had.
    whenShown<ClientRecordEditor>([&](ClientRecordEditor &editor) {
        enter(editor, QStringLiteral("edtName"), QStringLiteral("O'Neil 李"));
        enter(editor, QStringLiteral("edtofficephone"), QStringLiteral("010-1"));
        enter(editor, QStringLiteral("CheckBox2"), true);
        editor.continuousBox()->setChecked(false);
        QVERIFY(editor.confirm());
    });
    w.newRecord();
    // Lists the names of a client's contacts flagged as main, by F_ID, with the flag bound as a
    // parameter so each engine stores it its own way.
    const auto mains = [&w](qint64 number) {
        QStringList names;
        QSqlQuery query(w.db.database().connection());
        query.prepare(QStringLiteral("SELECT F_name FROM t_linkman WHERE F_cltID = ? AND F_IFkey = ? ORDER BY F_ID"));
        query.addBindValue(number);
        query.addBindValue(true);
        query.exec();
        while (query.next())
            names << query.value(0).toString();
        return names;
    };
    QCOMPARE(mains(2), QStringList {"O'Neil 李"});
    QCOMPARE(mains(1), QStringList {"别家"});
    QVariantMap client = row(w.db, QStringLiteral("t_client"), w.client);
    QCOMPARE(client.value("f_lxrname").toString(), QStringLiteral("O'Neil 李"));
    QCOMPARE(client.value("f_lxrdept").toString(), QStringLiteral("财务部"));
    QCOMPARE(client.value("f_lxrphone").toString(), QStringLiteral("010-1"));
    QCOMPARE(client.value("f_lxrqq").toString(), QStringLiteral("888"));

    // Unticked, a contact is saved as no main contact and the client row is left alone; its QQ
    // number, which the editor does not show, is kept.
    const qint64 first = w.db.data().GetIntValue(QStringLiteral("SELECT min(F_ID) FROM t_linkman")).value_or(0);
    w.db.data().RunSQL(QStringLiteral("UPDATE t_linkman SET F_QQ = '12345' WHERE F_ID = ?"), {first});
    w.related().grid(2)->selectIds({first}, first);
    whenShown<ClientRecordEditor>([&](ClientRecordEditor &editor) {
        QCOMPARE(editor.values().value(QStringLiteral("F_name")).toString(), QStringLiteral("王五"));
        QVERIFY(!editor.values().value(QStringLiteral("F_IFkey")).toBool());
        enter(editor, QStringLiteral("cbbduty"), QStringLiteral("会计"));
        QVERIFY(editor.confirm());
    });
    w.editRecord();
    QCOMPARE(row(w.db, QStringLiteral("t_linkman"), first).value("f_qq").toString(), QStringLiteral("12345"));
    QCOMPARE(row(w.db, QStringLiteral("t_linkman"), first).value("f_duty").toString(), QStringLiteral("会计"));
    QCOMPARE(mains(2), QStringList {"O'Neil 李"});
    QCOMPARE(row(w.db, QStringLiteral("t_client"), w.client).value("f_lxrname").toString(),
             QStringLiteral("O'Neil 李"));
}

// Runs for every form: each editor is shown on its own and walked with enterOrder. Operator and
// entry-time stamps are filled by the editor, so Enter must skip them.
void TestRecordEditors::enterMovesOn()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 client = addClient(db, 2, QStringLiteral("恒泰贸易"));
    for (const RecordForm &form : RecordForms::all()) {
        ClientRecordEditor editor(db.context(), form);
        QVERIFY(editor.prepare(EditMode::New, client));
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // Every field but the entry stamps, in the order shown: memos and dates too.
        QStringList reached;
        for (const RecordField &field : form.fields)
            if (field.kind != FieldKind::Operator && field.kind != FieldKind::EntryTime)
                reached << field.column;
        QCOMPARE(enterOrder(editor, form), reached);
    }
}

// inDate lists the keys pressed in the date before Enter. "Up" steps the date from 2026 to 2027,
// so the year is the section stepped. "2025" replaces only the year, and "20250305" fills the
// whole date as 2025-03-05.
void TestRecordEditors::enterLeavesADateAtOnce_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("inDate"); // keys pressed in the date first: "Up", or text typed
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("column"); // the field typed into after Enter
    QTest::addColumn<QString>("typed");
    const QDate stored(2026, 11, 20);
    QTest::newRow("quotation, Enter at once") << 3 << QStringList() << stored << "F_billcode"
                                              << "BJ-T1";
    QTest::newRow("quotation, year typed") << 3 << QStringList {"2025"} << QDate(2025, 11, 20) << "F_billcode"
                                           << "BJ-T1";
    QTest::newRow("quotation, whole date typed") << 3 << QStringList {"20250305"} << QDate(2025, 3, 5) << "F_billcode"
                                                 << "BJ-T1";
    QTest::newRow("quotation, a year up by arrow") << 3 << QStringList {"Up"} << QDate(2027, 11, 20) << "F_billcode"
                                                   << "BJ-T1";
    QTest::newRow("activity, Enter at once") << 1 << QStringList() << stored << "F_caption"
                                             << "上门拜访";
    QTest::newRow("reminder, Enter at once") << 9 << QStringList() << stored << "F_AwokeTime"
                                             << "下午3点";
}

// Enter leaves a date as it leaves every other field: what is typed next lands in the next field,
// not in the date's month or day.
void TestRecordEditors::enterLeavesADateAtOnce()
{
    QFETCH(int, kind);
    QFETCH(QStringList, inDate);
    QFETCH(QDate, date);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 client = addClient(db, 2, QStringLiteral("恒泰贸易"));
    const RecordForm &form = *RecordForms::forKind(kind);
    const QString table = RelatedKinds::kind(kind).table;
    const QString dated = form.firstColumn();
    QVERIFY(db.data().RunSQL(
        QStringLiteral("INSERT INTO %1 (F_cltID, %2, %3) VALUES (2, ?, '旧的')").arg(table, dated, form.required),
        {QDate(2026, 11, 20)}));
    const qint64 id = db.data().GetIntValue(QStringLiteral("SELECT max(F_ID) FROM ") + table).value_or(0);

    ClientRecordEditor editor(db.context(), form);
    QVERIFY(editor.prepare(EditMode::Change, client, {{QStringLiteral("F_ID"), id}}));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto *day = qobject_cast<QDateEdit *>(editor.control(dated));
    QVERIFY(day);
    day->setFocus(Qt::TabFocusReason);
    for (const QString &keys : inDate) {
        if (keys == QStringLiteral("Up"))
            QTest::keyClick(day, Qt::Key_Up);
        else
            QTest::keyClicks(day, keys);
    }
    pressOnFocus(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), editor.control(column));
    typeIntoFocus(typed);
    pressOnFocus(Qt::Key_Return);
    pressOnFocus(Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!editor.isVisible());
    QCOMPARE(db.prompter().messageTexts(), QStringList());
    const QVariantMap stored = row(db, table, id);
    QCOMPARE(stored.value(dated.toLower()).toDate(), date);
    QCOMPARE(stored.value(column.toLower()).toString(), typed);
}

// An activity typed from its date to its tick box with the keyboard alone: Enter reaches the
// memos, makes a new line inside them, Tab leaves them, and what was typed is saved.
void TestRecordEditors::memosTakeWhatIsTyped()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 client = addClient(db, 2, QStringLiteral("恒泰贸易"));
    ClientRecordEditor editor(db.context(), *RecordForms::forKind(1));
    QVERIFY(editor.prepare(EditMode::New, client));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QCOMPARE(QApplication::focusWidget(), editor.control(QStringLiteral("F_date")));
    pressOnFocus(Qt::Key_Return);
    for (const char16_t *text : {u"拜访", u"张三", u"上门"}) {
        typeIntoFocus(QString::fromUtf16(text));
        pressOnFocus(Qt::Key_Return);
    }
    QCOMPARE(QApplication::focusWidget(), editor.control(QStringLiteral("F_mem")));
    typeIntoFocus(QStringLiteral("谈了价格"));
    pressOnFocus(Qt::Key_Return);
    typeIntoFocus(QStringLiteral("下周报价"));
    pressOnFocus(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), editor.control(QStringLiteral("F_ZJmem")));
    typeIntoFocus(QStringLiteral("满意"));
    pressOnFocus(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), editor.control(QStringLiteral("F_IFgj")));
    // Text typed on the tick box would go nowhere: a tip there says so.
    typeIntoFocus(QStringLiteral("再"));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("此处不能输入文字，请按Tab键移到要输入的地方！"));
    pressOnFocus(Qt::Key_Space);
    pressOnFocus(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(db.prompter().messageTexts(), QStringList());
    const qint64 id = db.data().GetIntValue(QStringLiteral("SELECT max(F_ID) FROM t_LXrec")).value_or(0);
    const QString saved = differences(row(db, QStringLiteral("t_LXrec"), id),
                                      {{"F_caption", "拜访"},
                                       {"F_empName", "张三"},
                                       {"F_mode", "上门"},
                                       {"F_mem", "谈了价格\n下周报价"},
                                       {"F_ZJmem", "满意"},
                                       {"F_IFgj", true}});
    QVERIFY2(saved.isEmpty(), qPrintable(saved));
}

// An operator limited to some salesmen types a name that is not among them: the box keeps what was
// typed, says so where it was typed and keeps the focus; the record is not saved under any name
// until one of the names offered is there.
void TestRecordEditors::nameNotListedRefusedWhereTyped()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 client = addClient(db, 2, QStringLiteral("恒泰贸易"));
    db.data().RunSQL(QStringLiteral(
        "INSERT INTO t_employee (F_code, F_name) VALUES ('001', '刘洋'), ('002', '王磊'), ('003', '张三')"));
    Session &session = db.context().session();
    session.CurEmpFlag = 2;
    session.CurEmpNames = {QStringLiteral("刘洋"), QStringLiteral("张三")};
    ClientRecordEditor editor(db.context(), *RecordForms::forKind(1));
    QVERIFY(editor.prepare(EditMode::New, client));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto *box = qobject_cast<QComboBox *>(editor.control(QStringLiteral("F_empName")));
    QCOMPARE(box->count(), 2);
    editor.control(QStringLiteral("F_caption"))->setFocus(Qt::TabFocusReason);
    typeIntoFocus(QStringLiteral("拜访"));
    pressOnFocus(Qt::Key_Return);
    QVERIFY(chooseWithMouse(box, QStringLiteral("刘洋")));
    QCOMPARE(box->currentText(), QStringLiteral("刘洋"));

    const QString refused = QStringLiteral("跟进人\"王磊\"不在可选的名单中，请从列表中选择！");
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    typeText(box, QStringLiteral("王磊"));
    QCOMPARE(box->currentText(), QStringLiteral("王磊"));
    pressOnFocus(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), box);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), refused);
    pressOnFocus(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box);

    // 确定 with the mouse or Ctrl+S saves nothing either.
    QTest::mouseClick(editor.okButton(), Qt::LeftButton);
    pressOnFocus(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(db.prompter().messageTexts(), (QStringList {refused, refused}));
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_LXrec")), 0);

    // A name offered, typed, moves on and is saved.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    typeText(box, QStringLiteral("张三"));
    pressOnFocus(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), editor.control(QStringLiteral("F_mode")));
    pressOnFocus(Qt::Key_S, Qt::ControlModifier);
    // Still only the two earlier messages: typing an offered name and saving added none.
    QCOMPARE(db.prompter().messageTexts().size(), 2);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_LXrec WHERE F_empName = '张三' AND F_caption = '拜访'")),
             1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_LXrec")), 1);
}

// Adds a mouse row and a keyboard row for each pick-list column, named after the column.
void TestRecordEditors::chosenFromListIsSaved_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("mouse");
    const std::pair<int, const char *> boxes[] = {{1, "F_caption"}, {2, "F_dept"}, {9, "F_Caption"}};
    for (const auto &[kind, column] : boxes) {
        QTest::addRow("%s mouse", column) << kind << QString::fromLatin1(column) << true;
        QTest::addRow("%s keys", column) << kind << QString::fromLatin1(column) << false;
    }
}

// A row chosen from a pick list with the mouse or Alt+Down is what the record keeps.
void TestRecordEditors::chosenFromListIsSaved()
{
    QFETCH(int, kind);
    QFETCH(QString, column);
    QFETCH(bool, mouse);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 client = addClient(db, 2, QStringLiteral("恒泰贸易"));
    const RecordForm &form = *RecordForms::forKind(kind);
    ClientRecordEditor editor(db.context(), form);
    QVERIFY(editor.prepare(EditMode::New, client));
    if (kind == 2)
        enter(editor, QStringLiteral("edtName"), QStringLiteral("李四"));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto *box = qobject_cast<QComboBox *>(editor.control(column));
    QVERIFY(box);
    QVERIFY(box->count() > 1);
    const QString chosen = box->itemText(1);
    QVERIFY(mouse ? chooseWithMouse(box, chosen) : chooseWithKeys(box, chosen));
    QCOMPARE(box->currentText(), chosen);
    QTest::mouseClick(editor.continuousBox(), Qt::LeftButton);
    QVERIFY(!editor.continuousBox()->isChecked());
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!editor.isVisible());
    QCOMPARE(db.prompter().messageTexts(), QStringList());
    const QString table = RelatedKinds::kind(kind).table;
    QCOMPARE(db.data().GetFieldValue(QStringLiteral("SELECT %1 FROM %2").arg(column, table)).value_or(QString()),
             chosen);
}

// Saving a main contact writes both the contact and the client row. A trigger that aborts every
// update to t_client must therefore roll back the new contact as well. SQLite raises the error
// inside the trigger body; PostgreSQL needs a plpgsql function to raise it.
void TestRecordEditors::failedSaveLosesNothing()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 client = addClient(db, 2, QStringLiteral("恒泰贸易"));
    db.data().RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name, F_IFkey) VALUES (2, '王五', ?)"), {true});
    // The client row cannot be written: the contact must not be either, and the old main contact
    // stays the main one.
    const bool sqlite = TestDatabase::engineUnderTest() == Engine::Sqlite;
    const QStringList block = sqlite
        ? QStringList {"CREATE TRIGGER no_client_update BEFORE UPDATE ON t_client BEGIN SELECT RAISE(ABORT, 'no'); END"}
        : QStringList {"CREATE FUNCTION no_update() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'no'; END $$ LANGUAGE "
                       "plpgsql",
                       "CREATE TRIGGER no_client_update BEFORE UPDATE ON t_client FOR EACH ROW EXECUTE FUNCTION "
                       "no_update()"};
    for (const QString &sql : block)
        QVERIFY(db.data().RunSQL(sql));

    ClientRecordEditor editor(db.context(), *RecordForms::forKind(2));
    QVERIFY(editor.prepare(EditMode::New, client));
    enter(editor, QStringLiteral("edtName"), QStringLiteral("李四"));
    enter(editor, QStringLiteral("CheckBox2"), true);
    // After the failure the editor keeps everything typed, so the same editor can confirm again
    // once the block is gone.
    QVERIFY(!editor.confirm());
    QCOMPARE(db.prompter().messageTexts(), QStringList {"保存失败，请检测数据库连接！"});
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman WHERE F_IFkey = ?"), {true}), 1);
    QCOMPARE(editor.values().value(QStringLiteral("F_name")).toString(), QStringLiteral("李四"));
    QVERIFY(editor.values().value(QStringLiteral("F_IFkey")).toBool());

    // Once the client row can be written again, the same input saves.
    QVERIFY(db.data().RunSQL(QStringLiteral("DROP TRIGGER no_client_update") + (sqlite ? "" : " ON t_client")));
    QVERIFY(editor.confirm());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman WHERE F_IFkey = ?"), {true}), 1);
    QCOMPARE(row(db, QStringLiteral("t_client"), client).value("f_lxrname").toString(), QStringLiteral("李四"));

    // A text too long for its column is said before anything is written.
    db.prompter().clear();
    ClientRecordEditor activity(db.context(), *RecordForms::forKind(1));
    QVERIFY(activity.prepare(EditMode::New, client));
    enter(activity, QStringLiteral("cbbCaption"), QStringLiteral("拜访"));
    enter(activity, QStringLiteral("memZJ"), QString(51, u'好'));
    QVERIFY(!activity.confirm());
    QCOMPARE(db.prompter().messageTexts(), QStringList {"活动总结不能超过50个字！"});
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_LXrec")), 0);
}

// Both editors are prepared before their data is deleted, so the checks happen at confirm time.
// The Change editor refuses a row that is gone, and the New editor refuses a client that is gone.
// Each refusal gives its own message, in the order the confirms ran, and nothing is written back.
void TestRecordEditors::clientOrRecordGone()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 client = addClient(db, 2, QStringLiteral("恒泰贸易"));
    db.data().RunSQL(QStringLiteral("INSERT INTO t_HFrec (F_cltID, F_empName) VALUES (2, '李四')"));
    const qint64 visit = db.data().GetIntValue(QStringLiteral("SELECT max(F_ID) FROM t_HFrec")).value_or(0);
    const RecordForm &form = *RecordForms::forKind(6);

    ClientRecordEditor changing(db.context(), form);
    QVERIFY(changing.prepare(EditMode::Change, client, {{QStringLiteral("F_ID"), visit}}));
    ClientRecordEditor adding(db.context(), form);
    QVERIFY(adding.prepare(EditMode::New, client));
    enter(adding, QStringLiteral("cbbempname"), QStringLiteral("李四"));

    // Another copy of the program deletes the visit, then the client.
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_HFrec")));
    QVERIFY(!changing.confirm());
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_client")));
    QVERIFY(!adding.confirm());
    QCOMPARE(db.prompter().messageTexts(),
             (QStringList {"此记录已被删除，不能保存修改！", "此客户资料已被删除，不能保存！"}));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_HFrec")), 0);
}

// The client's number is set to 0, and a record with F_cltID 0 already exists. After the first
// save the client has number 2 and the grid shows it as current. Only the new record carries that
// number, so the existing number-0 record is not attached to the client.
void TestRecordEditors::clientWithoutNumber()
{
    Workspace w;
    QVERIFY(w.open());
    // An imported client still waiting for its number gets one with its first record.
    w.db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_cltID = 0 WHERE F_ID = ?"), {w.client});
    w.db.data().RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_caption) VALUES (0, '无主')"));
    w.window->clients()->RefreshClientList();
    w.selectClient(w.client);
    w.related().chooseKind(1);
    whenShown<ClientRecordEditor>([&](ClientRecordEditor &editor) {
        enter(editor, QStringLiteral("cbbCaption"), QStringLiteral("拜访"));
        editor.continuousBox()->setChecked(false);
        QVERIFY(editor.confirm());
    });
    w.newRecord();
    const qint64 number = row(w.db, QStringLiteral("t_client"), w.client).value("f_cltid").toLongLong();
    QCOMPARE(number, 2);
    QCOMPARE(w.window->clients()->currentClientNumber(), number);
    QCOMPARE(count(w.db, QStringLiteral("SELECT count(*) FROM t_LXrec WHERE F_cltID = 2")), 1);
    QCOMPARE(w.related().model(1)->rowCount(), 1);
    QCOMPARE(w.related().model(1)->value(0, QStringLiteral("F_caption")).toString(), QStringLiteral("拜访"));
}

// With CurEmpFlag 1 the salesman box is disabled and holds the operator's name. Because "连续新增" is
// ticked in New mode, one editor saves three visits in a row, each under that name.
void TestRecordEditors::ownSalesmanOnEveryRecord()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 client = addClient(db, 2, QStringLiteral("恒泰贸易"));
    db.data().RunSQL(QStringLiteral("INSERT INTO t_employee (F_code, F_name) VALUES ('001', '张三'), ('002', '李四')"));
    db.data().RunSQL(QStringLiteral("INSERT INTO t_HFrec (F_cltID, F_empName) VALUES (2, '李四')"));
    Session &session = db.context().session();
    session.CurOperName = QStringLiteral("张三");
    session.CurEmpFlag = 1;

    // A run of visits: each under the operator's own name, which cannot be changed.
    ClientRecordEditor editor(db.context(), *RecordForms::forKind(6));
    QVERIFY(editor.prepare(EditMode::New, client));
    auto *box = editor.findChild<QComboBox *>(QStringLiteral("cbbempname"));
    QVERIFY(!box->isEnabled());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(box->currentText(), QStringLiteral("张三"));
        enter(editor, QStringLiteral("Mem1"), QStringLiteral("第%1次").arg(i + 1));
        QVERIFY(editor.confirm());
    }
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_HFrec WHERE F_empName = '张三'")), 3);
    // Another salesman's visit shows, and is saved with, the operator's name.
    const qint64 theirs = db.data().GetIntValue(QStringLiteral("SELECT min(F_ID) FROM t_HFrec")).value_or(0);
    ClientRecordEditor changing(db.context(), *RecordForms::forKind(6));
    QVERIFY(changing.prepare(EditMode::Change, client, {{QStringLiteral("F_ID"), theirs}}));
    QCOMPARE(changing.findChild<QComboBox *>(QStringLiteral("cbbempname"))->currentText(), QStringLiteral("张三"));
    QVERIFY(changing.confirm());
    QCOMPARE(row(db, QStringLiteral("t_HFrec"), theirs).value("f_empname").toString(), QStringLiteral("张三"));

    // Unrestricted, the box offers every employee and keeps what is typed.
    session.CurEmpFlag = 0;
    ClientRecordEditor free(db.context(), *RecordForms::forKind(4));
    QVERIFY(free.prepare(EditMode::New, client));
    auto *handler = free.findChild<QComboBox *>(QStringLiteral("cbbEmpName"));
    QVERIFY(handler->isEnabled());
    QCOMPARE(handler->count(), 2);
    QVERIFY(handler->currentText().isEmpty());
}

// No client is selected, so on each page "新增" gives that kind's no-client message and "修改" its
// empty-page message, in that order. The first is information and the second an error.
void TestRecordEditors::commandsOfThePages()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")));
    MainWindow window(db.context());
    window.applySignIn();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    RelatedRecordsPanel &related = *window.related();
    QAction *newRecord = window.commands().newRecord;
    QAction *editRecord = window.commands().editRecord;

    // Without a client each page says so; on an empty page "修改" says there is nothing.
    QStringList expected;
    for (const RelatedKind &kind : RelatedKinds::all()) {
        related.chooseKind(kind.number);
        QVERIFY(newRecord->isEnabled());
        newRecord->trigger();
        editRecord->trigger();
        expected << kind.noClientMessage << kind.emptyMessage;
    }
    QCOMPARE(db.prompter().messageTexts(), expected);
    QCOMPARE(db.prompter().messages.at(0).kind, MessageKind::Information);
    QCOMPARE(db.prompter().messages.at(1).kind, MessageKind::Error);

    // A double click on a row runs "修改".
    addClient(db, 1, QStringLiteral("华信科技"));
    db.data().RunSQL(QStringLiteral("INSERT INTO t_TSrec (F_cltID, F_EmpName) VALUES (1, '李四')"));
    window.clients()->RefreshClientList();
    window.clients()->grid()->view()->setCurrentIndex(window.clients()->model()->index(0, 0));
    related.chooseKind(7);
    QCOMPARE(related.model(7)->rowCount(), 1);
    bool opened = false;
    whenShown<ClientRecordEditor>([&opened](ClientRecordEditor &editor) {
        opened = editor.windowTitle() == QStringLiteral("客户投诉记录 - 修改");
    });
    QTableView *view = related.grid(7)->view();
    view->setCurrentIndex(related.model(7)->index(0, 0));
    // A double click is a click followed by the second press (QTest's alone sends no first click).
    const QPoint cell = view->visualRect(view->currentIndex()).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
    QVERIFY(opened);
}

// When the picked item is deleted before it is taken, a quotation keeps the name typed before,
// while a product record empties its goods fields.
void TestRecordEditors::goodsButton_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("goneMeanwhile");
    QTest::addColumn<QString>("name"); // after the pick
    QTest::newRow("quotation") << 3 << false << "齿轮";
    QTest::newRow("product") << 8 << false << "齿轮";
    QTest::newRow("quotation, item deleted meanwhile: kept") << 3 << true << "旧名";
    QTest::newRow("product, item deleted meanwhile: emptied") << 8 << true << "";
}

// The first picker is closed with no pick, so nothing changes. The second takes the only item. A
// price stored as 12.34567 is expected back as 12.3457, four decimals.
void TestRecordEditors::goodsButton()
{
    QFETCH(int, kind);
    QFETCH(bool, goneMeanwhile);
    QFETCH(QString, name);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 client = addClient(db, 2, QStringLiteral("恒泰贸易"));
    db.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_price) VALUES "
                                    "('000123', '齿轮', '配件', 'M8', '个', 12.34567)"));
    ClientRecordEditor editor(db.context(), *RecordForms::forKind(kind));
    QVERIFY(editor.prepare(EditMode::New, client));
    enter(editor, QStringLiteral("cbeGDcode"), QStringLiteral("0001"));
    enter(editor, QStringLiteral("edtGDname"), QStringLiteral("旧名"));

    // Closing the picker without a pick changes nothing.
    whenShown<GoodsPicker>([](GoodsPicker &) {});
    editor.findChild<QToolButton *>(QStringLiteral("btnGDcode"))->click();
    QCOMPARE(editor.values().value(QStringLiteral("F_GDname")).toString(), QStringLiteral("旧名"));

    whenShown<GoodsPicker>([&db, goneMeanwhile](GoodsPicker &picker) {
        QCOMPARE(picker.model()->rowCount(), 1);
        if (goneMeanwhile)
            db.data().RunSQL(QStringLiteral("DELETE FROM t_goods"));
        QVERIFY(picker.pick());
    });
    editor.findChild<QToolButton *>(QStringLiteral("btnGDcode"))->click();
    const QVariantMap shown = editor.values();
    QCOMPARE(shown.value(QStringLiteral("F_GDname")).toString(), name);
    if (!goneMeanwhile) {
        QCOMPARE(shown.value(QStringLiteral("F_GDcode")).toString(), QStringLiteral("000123"));
        QCOMPARE(shown.value(QStringLiteral("F_unit")).toString(), QStringLiteral("个"));
        QCOMPARE(shown.value(QStringLiteral("F_price")).toDouble(), 12.3457);
    } else if (kind == 8) {
        QVERIFY(shown.value(QStringLiteral("F_GDcode")).toString().isEmpty());
        QCOMPARE(shown.value(QStringLiteral("F_price")).toDouble(), 0.0);
    }
    QVERIFY(db.prompter().messages.isEmpty());
}

// A code typed into the quotation's goods code box is used: leaving it with the code of one item
// fills the goods fields; any other code opens the picker on what was typed, the focus in its
// list, where Enter takes the item; the button does the same, also for the code already typed.
void TestRecordEditors::typedGoodsCode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("leave"); // the key that leaves the box; 0: the "..." button instead
    QTest::addColumn<int>("listed"); // in the picker; -1: no picker
    QTest::newRow("exact code, Enter") << "000123" << int(Qt::Key_Return) << -1;
    QTest::newRow("exact code, Tab") << "000123" << int(Qt::Key_Tab) << -1;
    QTest::newRow("part of a code, Enter: picker") << "00012" << int(Qt::Key_Return) << 2;
    QTest::newRow("exact code, button: picker") << "000123" << 0 << 1;
    QTest::newRow("other letters, button: picker") << "abc-7" << 0 << 1;
}

// The picker opens as a modal loop after the key or click, so a timer polling every 20 ms handles
// it from inside that loop. pickerShown limits the handling to the first picker seen.
void TestRecordEditors::typedGoodsCode()
{
    QFETCH(QString, typed);
    QFETCH(int, leave);
    QFETCH(int, listed);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 client = addClient(db, 2, QStringLiteral("恒泰贸易"));
    QVERIFY(db.data().RunSQL(
        QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_price) VALUES "
                       "('000123', '齿轮', '配件', 'M8', '个', 12.34567), ('000124', '齿轮垫', '配件', 'M8', '个', 1), "
                       "('ABC-7', '轴承', '配件', '', '套', 7)")));
    ClientRecordEditor editor(db.context(), *RecordForms::forKind(3));
    QVERIFY(editor.prepare(EditMode::New, client));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto *code = editor.findChild<QLineEdit *>(QStringLiteral("cbeGDcode"));
    code->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(code, typed);

    bool pickerShown = false;
    // The picker comes up after the focus has left the box; one that should not is closed at
    // once, and the check below says so.
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, &editor, [&] {
        auto *picker = qobject_cast<GoodsPicker *>(QApplication::activeModalWidget());
        if (!picker || pickerShown)
            return;
        pickerShown = true;
        // Closed however the checks end, so a failed one never leaves the test waiting.
        const auto close = qScopeGuard([picker] {
            if (picker->isVisible())
                picker->reject();
        });
        // A picker that should not have opened is only closed, by the guard; pickerShown then
        // fails the final comparison.
        if (listed < 0)
            return;
        QCOMPARE(picker->searchBox()->text(), typed);
        QCOMPARE(picker->model()->rowCount(), listed);
        // Typing goes to the list, not to the category filter.
        QTRY_COMPARE(QApplication::focusWidget(), picker->grid()->view());
        QTest::keyClick(picker->grid()->view(), Qt::Key_Return);
    });
    watch.start();
    if (leave != 0)
        QTest::keyClick(code, Qt::Key(leave));
    else
        QTest::mouseClick(editor.findChild<QToolButton *>(QStringLiteral("btnGDcode")), Qt::LeftButton);
    // The expected item comes from the typed prefix: "abc" is the ABC-7 item, and any other text
    // is 000123.
    const QString name = typed.startsWith(QStringLiteral("abc")) ? QStringLiteral("轴承") : QStringLiteral("齿轮");
    QTRY_COMPARE(editor.values().value(QStringLiteral("F_GDname")).toString(), name);
    QTest::qWait(60); // a picker coming up after the fields were filled would be seen now
    QCOMPARE(pickerShown, listed >= 0);
    const QVariantMap shown = editor.values();
    if (name == QStringLiteral("齿轮")) {
        QCOMPARE(shown.value(QStringLiteral("F_GDcode")).toString(), QStringLiteral("000123"));
        QCOMPARE(shown.value(QStringLiteral("F_unit")).toString(), QStringLiteral("个"));
        QCOMPARE(shown.value(QStringLiteral("F_price")).toDouble(), 12.3457);
    } else {
        QCOMPARE(shown.value(QStringLiteral("F_GDcode")).toString(), QStringLiteral("ABC-7"));
    }
    QVERIFY(db.prompter().messages.isEmpty());
}

// "连续新增" starts the next line of the same quotation: its number and date stay, the goods go.
void TestRecordEditors::continuousQuotationKeepsItsNumber()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 client = addClient(db, 2, QStringLiteral("恒泰贸易"));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_price) VALUES "
                                            "('000123', '齿轮', 12), ('000124', '齿轮垫', 1)")));
    ClientRecordEditor editor(db.context(), *RecordForms::forKind(3));
    QVERIFY(editor.prepare(EditMode::New, client));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QVERIFY(editor.continuousBox()->isChecked());
    auto *number = editor.findChild<QLineEdit *>(QStringLiteral("edtbillcode"));
    auto *code = editor.findChild<QLineEdit *>(QStringLiteral("cbeGDcode"));
    const QDate day = editor.values().value(QStringLiteral("F_date")).toDate();
    number->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(number, QStringLiteral("BJ-T1"));
    for (const char *goods : {"000123", "000124"}) {
        code->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(code, QString::fromLatin1(goods));
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_VERIFY(!editor.values().value(QStringLiteral("F_GDname")).toString().isEmpty());
        // The quantity typed: the amount follows it (price × quantity).
        auto *quantity = editor.findChild<QDoubleSpinBox *>(QStringLiteral("rceAmount"));
        QTest::mouseClick(quantity, Qt::LeftButton);
        QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(quantity, QStringLiteral("3"));
        QTRY_COMPARE(editor.values().value(QStringLiteral("F_totalPrice")).toDouble(),
                     editor.values().value(QStringLiteral("F_price")).toDouble() * 3);
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(db.prompter().messageTexts(), QStringList());
        QVERIFY(editor.isVisible());
        QCOMPARE(number->text(), QStringLiteral("BJ-T1"));
        QCOMPARE(editor.values().value(QStringLiteral("F_date")).toDate(), day);
        QVERIFY(code->text().isEmpty());
        QVERIFY(editor.values().value(QStringLiteral("F_GDname")).toString().isEmpty());
    }
    QCOMPARE(
        db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_BJrec WHERE F_billcode = 'BJ-T1'")).value_or(-1),
        2);
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT sum(F_totalPrice) FROM t_BJrec")).value_or(-1), 39);
}

// Answers queued on the prompter stand in for the file dialog, and an empty answer means it was
// cancelled. An existing file opens as a file. A missing Windows path gives a message instead. A
// bare host opens as an http URL with its path percent-encoded. An e-mail is trimmed before it is
// sent, and one without "@" is refused as an error.
void TestRecordEditors::fileAndMailButtons()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const qint64 client = addClient(db, 2, QStringLiteral("恒泰贸易"));
    QTemporaryDir folder;
    const QString document = folder.filePath(QStringLiteral("合同.txt"));
    QFile file(document);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    ClientRecordEditor contract(db.context(), *RecordForms::forKind(4));
    QVERIFY(contract.prepare(EditMode::New, client));
    auto *path = contract.findChild<QLineEdit *>(QStringLiteral("edtfilepath"));
    auto click = [&contract](const char *button) {
        contract.findChild<QAbstractButton *>(QString::fromLatin1(button))->click();
    };
    db.prompter().files.enqueue(document);
    click("btnFilePath");
    QCOMPARE(path->text(), QDir::toNativeSeparators(document));
    click("btnOpenFile");
    path->setText(QStringLiteral("C:\\合同\\2019.doc"));
    click("btnOpenFile");
    path->setText(QStringLiteral("www.varnel.cn/合同"));
    click("btnOpenFile");
    db.prompter().files.enqueue(QString()); // cancelled: the path stays
    click("btnFilePath");
    QCOMPARE(path->text(), QStringLiteral("www.varnel.cn/合同"));

    ClientRecordEditor contact(db.context(), *RecordForms::forKind(2));
    QVERIFY(contact.prepare(EditMode::New, client));
    enter(contact, QStringLiteral("edtEmail"), QStringLiteral(" li@varnel.cn "));
    contact.findChild<QAbstractButton *>(QStringLiteral("btnSendMail"))->click();
    enter(contact, QStringLiteral("edtEmail"), QStringLiteral("没有at"));
    contact.findChild<QAbstractButton *>(QStringLiteral("btnSendMail"))->click();

    QCOMPARE(db.desktop().files, QStringList {document});
    QCOMPARE(db.desktop().urls, QStringList {"http://www.varnel.cn/%E5%90%88%E5%90%8C"});
    QCOMPARE(db.desktop().mails, QStringList {"li@varnel.cn"});
    QCOMPARE(db.prompter().messageTexts(), (QStringList {"文件不存在：C:\\合同\\2019.doc", "非法电子邮箱！"}));
    QCOMPARE(db.prompter().messages.last().kind, MessageKind::Error);
}

// The placeholders "@document" and "@launcher" stand for files made in a temporary folder at run
// time. The kind a text resolves to depends on its form: blank text, a web address or bare host,
// an existing document, a launcher or program, or anything else, which counts as missing.
void TestRecordEditors::attachedFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::newRow("empty") << "  " << int(AttachedFile::Kind::Empty);
    QTest::newRow("web page") << "https://varnel.cn/a.pdf" << int(AttachedFile::Kind::WebPage);
    QTest::newRow("bare host") << "www.varnel.cn" << int(AttachedFile::Kind::WebPage);
    QTest::newRow("a file name is no host") << "报价单.doc" << int(AttachedFile::Kind::Missing);
    QTest::newRow("path of an old database") << "C:\\报价\\1.doc" << int(AttachedFile::Kind::Missing);
    QTest::newRow("another scheme") << "javascript:alert(1)" << int(AttachedFile::Kind::Missing);
    QTest::newRow("a folder") << "/tmp" << int(AttachedFile::Kind::Missing);
    QTest::newRow("a program") << "/bin/sh" << int(AttachedFile::Kind::Program);
    QTest::newRow("a document") << "@document" << int(AttachedFile::Kind::LocalFile);
    QTest::newRow("a launcher") << "@launcher" << int(AttachedFile::Kind::Program);
}

// Creates the two empty files, swaps a placeholder for its real path and compares the kind
// resolve() gives.
void TestRecordEditors::attachedFiles()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QTemporaryDir folder;
    for (const char *name : {"document.pdf", "x.desktop"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (text == QStringLiteral("@document"))
        text = folder.filePath(QStringLiteral("document.pdf"));
    else if (text == QStringLiteral("@launcher"))
        text = folder.filePath(QStringLiteral("x.desktop"));
    QCOMPARE(int(AttachedFile::resolve(text).kind), kind);
}

QTEST_MAIN(TestRecordEditors)
#include "tst_recordeditors.moc"
