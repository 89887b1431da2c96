/*
 * Drives a SalesDocumentWindow through browsing, editing, saving, deleting, printing, closing and
 * exporting, and checks what it shows, what it asks and what it stores. Each slot builds its own
 * TestDatabase, seeds it through addFixture, opens a window, and then works it through its tool
 * buttons, actions, key presses and typed cell edits. The results are read back from the window's
 * edit boxes and line model, from the queue of messages the prompter recorded, and from SQL
 * counts. Answers to questions must be queued on db.prompter() before the action that asks them.
 * whenShown handlers must be registered before the action that opens the dialog they act on.
 */
#include "clients/MainWindow.h"
#include "clients/RelatedKinds.h"
#include "clients/RelatedRecordsPanel.h"
#include "core/NumberFormat.h"
#include "core/ProgramHome.h"
#include "core/Session.h"
#include "db/Database.h"
#include "maintenance/XlsxReader.h"
#include "records/ClientPicker.h"
#include "reference/GoodsPicker.h"
#include "reports/Report.h"
#include "reports/ReportDesigner.h"
#include "reports/ReportPages.h"
#include "reports/ReportPreview.h"
#include "reports/ShowTemplate.h"
#include "sales/SalesDocumentPrint.h"
#include "sales/SalesDocumentWindow.h"
#include "sales/SalesLinesGrid.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"
#include "support/UserInput.h"
#include "support/XlsxReadBack.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/EllipsisDelegate.h"
#include "widgets/GridExporter.h"
#include "widgets/GridFooter.h"
#include "widgets/ModelGridSource.h"
#include "widgets/NumberCells.h"
#include "widgets/RowBufferModel.h"
#include "widgets/WriteWaitNotice.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSet>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Gives -1 when GetIntValue yields no value, so a failed query can never pass a comparison against
// an expected count such as 0 or 1.
qint64 count(TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    return db.data().GetIntValue(sql, params).value_or(-1);
}

// Looks the button up by object name and returns null if there is none, so every caller depends on
// the window using these exact names.
QToolButton *button(SalesDocumentWindow &window, const char *name)
{
    return window.findChild<QToolButton *>(QString::fromLatin1(name));
}

// Dereferences the findChild result without a check, so a QLineEdit with this object name must
// exist in the window.
QString shown(SalesDocumentWindow &window, const char *name)
{
    return window.findChild<QLineEdit *>(QString::fromLatin1(name))->text();
}

// Two documents of 2026-12-11 and the catalogue's one goods.
bool addFixture(TestDatabase &db)
{
    // Client ids 1 and 2, one goods '000001' priced 12.5. Because of &&, the first failed
    // statement stops the later inserts and leaves ok false.
    bool ok = db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_empName, F_country) "
                                              "VALUES (1, 'HX', '华信科技', '张三', '中国'), "
                                              "(2, 'HT', '恒泰贸易', '李四', '中国')"))
        && db.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_price) "
                                           "VALUES ('000001', '螺丝', '五金', 'M8', '个', 12.5)"));
    // For i = 1 the code is "XS2026121100" followed by "1", giving XS20261211001; i = 2 gives
    // XS20261211002. Document i belongs to client id i. Each document gets one line of price 1,
    // amount 2 and rate 1, whose total of 2 matches the header's F_totalPrice.
    for (int i = 1; i <= 2; ++i) {
        const QString code = QStringLiteral("XS2026121100%1").arg(i);
        ok = ok
            && db.data().RunSQL(
                QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code, F_FHemp, F_FHdate, F_SHdate, "
                               "F_operName, F_date, F_totalPrice) VALUES (?, ?, '李四', ?, ?, '甲', ?, 2)"),
                {i, code, QDate(2026, 12, 11), QDate(1900, 8, 14), QDate(2026, 12, 11)})
            && db.data().RunSQL(
                QStringLiteral("INSERT INTO t_XSdetail (F_code, F_GDcode, F_GDname, F_price, "
                               "F_amount, F_rate, F_totalPrice) VALUES (?, '000001', '螺丝', 1, 2, 1, 2)"),
                {code});
    }
    // False if any of the inserts failed.
    return ok;
}

// The display formats of a business that prices to four places: money with two decimals.
void useFourPlacePrices(TestDatabase &db)
{
    // Every caller runs this before constructing its SalesDocumentWindow, and the format arguments
    // are kept exactly as given here.
    Session &session = db.context().session();
    session.PriceFormat = NumberFormat::MakeNumberFormat(4, 2);
    session.AmountFormat = NumberFormat::MakeNumberFormat(2, 1);
    session.TotalFormat = NumberFormat::MakeNumberFormat(2, 3);
}

// The darkest grey of a widget as painted: its text's, when it has any.
int darkest(QWidget *widget)
{
    // Takes the smallest qGray over every grabbed pixel. A widget that grabs as an empty image
    // gives 255. Callers treat a result under 60 as dark text.
    const QImage image = widget->grab().toImage();
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            least = std::min(least, qGray(image.pixel(x, y)));
    return least;
}

// Counts the distinct pixel values. A single flat fill gives 1, so a result above 1 means
// something is drawn inside the area.
int coloursIn(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace

// Each private slot is one scenario run by QTest. A slot ending in _data supplies the rows for the
// slot of the same name without that suffix.
class TestSalesDocumentWindow : public QObject
{
    Q_OBJECT
private slots:
    void browseAndMove();
    void changeAndSave();
    void newDocumentWithPickedGoods();
    void deleteAndEmptyDay();
    void restrictedSalesmanSeesHisClients();
    void printAndDesignTheForms();
    void toolButtonOpensIt();
    void savedDocumentShowsInTheClientsSalesTab();
    void blankLinesAreNeverStored();
    void closingWithChangesAsks_data();
    void closingWithChangesAsks();
    void keysAndFormatsWithTheDayPicker();
    void busyDatabaseIsSaid();
    void hugeNumbersRefusedAtTheCell();
    void fixedFieldsAndNamesReadInBrowseMode();
    void figuresWordsFooterPrintAndExportAgree_data();
    void figuresWordsFooterPrintAndExportAgree();
    void moneyColumnsHoldLargeFiguresAndKeepAWidenedWidth();
};

void TestSalesDocumentWindow::browseAndMove()
{
    // Opens on 2026-12-11 with XS20261211001 located, which is the first of the fixture's two
    // documents, so tbFirst is disabled and tbNext is enabled.
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    SalesDocumentWindow window(db.context());
    window.setBrowseDate(QDate(2026, 12, 11));
    window.setDocumentToLocate(QStringLiteral("XS20261211001"));
    window.show();
    // Later lookups across the suite rely on these object names, not on the widgets' types.
    QCOMPARE(window.objectName(), QStringLiteral("FrmOutXiaoshouDeptGl"));
    QCOMPARE(window.windowTitle(), QStringLiteral("客户货品销售管理"));
    QCOMPARE(shown(window, "edtCode"), QStringLiteral("XS20261211001"));
    QCOMPARE(shown(window, "edtCLTname"), QStringLiteral("华信科技"));
    // For the fixture's stored F_SHdate, the date box comes up unchecked rather than showing a
    // date.
    QVERIFY(!window.findChild<CheckedDateEdit *>(QStringLiteral("dtpSHdate"))->isChecked());
    QVERIFY(!button(window, "tbSave")->isEnabled());
    QVERIFY(!button(window, "tbFirst")->isEnabled());
    QVERIFY(button(window, "tbNext")->isEnabled());
    QCOMPARE(window.document().lines().rowCount(), 1);

    // tbLast reaches XS20261211002, the last document, which disables tbNext. tbPrior then goes
    // back to 001.
    button(window, "tbLast")->click();
    QCOMPARE(shown(window, "edtCode"), QStringLiteral("XS20261211002"));
    QVERIFY(!button(window, "tbNext")->isEnabled());
    QVERIFY(button(window, "tbPrior")->isEnabled());
    button(window, "tbPrior")->click();
    QCOMPARE(shown(window, "edtCode"), QStringLiteral("XS20261211001"));
    // Lines are never changed while browsing.
    window.findChild<QAction *>(QStringLiteral("actDel"))->trigger();
    // In browse mode actDel leaves the single line in place and asks nothing, so the prompter has
    // recorded no message.
    QCOMPARE(window.document().lines().rowCount(), 1);
    QVERIFY(db.prompter().messages.isEmpty());
}

void TestSalesDocumentWindow::changeAndSave()
{
    // No document is located, so the window shows XS20261211002, as the check after the save
    // confirms.
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    SalesDocumentWindow window(db.context());
    window.setBrowseDate(QDate(2026, 12, 11));
    window.show();
    // Ctrl+E turns on edit mode. tbSave becomes enabled and tbNew is disabled while editing.
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(window.isEditing());
    QVERIFY(button(window, "tbSave")->isEnabled());
    QVERIFY(!button(window, "tbNew")->isEnabled());
    RowBufferModel *model = window.lines()->model();
    // The line amount is price × amount × rate: 12.5 × 3 × 0.9 = 33.75.
    QVERIFY(model->setData(model->index(0, window.lines()->columnOf(QStringLiteral("F_amount"))), 3));
    QVERIFY(model->setData(model->index(0, window.lines()->columnOf(QStringLiteral("F_price"))), 12.5));
    QVERIFY(model->setData(model->index(0, window.lines()->columnOf(QStringLiteral("F_rate"))), 0.9));
    QCOMPARE(window.document().lines().value(0, QStringLiteral("F_totalPrice")).toDouble(), 33.75);
    // A line taking goods back is drawn in red.
    const QModelIndex firstCell = model->index(0, 0);
    // A line with a positive amount has no foreground role set, so it draws in the view's default
    // colour.
    QCOMPARE(model->data(firstCell, Qt::ForegroundRole), QVariant());
    // An amount of -1 gives 12.5 × -1 × 0.9 = -11.25, and the whole row is reported in red.
    QVERIFY(model->setData(model->index(0, window.lines()->columnOf(QStringLiteral("F_amount"))), -1));
    QCOMPARE(model->data(firstCell, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QCOMPARE(window.document().lines().value(0, QStringLiteral("F_totalPrice")).toDouble(), -11.25);
    // Setting the amount back to 3 restores 33.75, the total the saved header is checked against
    // below.
    QVERIFY(model->setData(model->index(0, window.lines()->columnOf(QStringLiteral("F_amount"))), 3));
    // F9 adds a line at rate 1; F10 asks before removing it.
    QAction *addLine = window.findChild<QAction *>(QStringLiteral("actAdd"));
    QAction *deleteLine = window.findChild<QAction *>(QStringLiteral("actDel"));
    QCOMPARE(addLine->shortcut(), QKeySequence(Qt::Key_F9));
    QCOMPARE(deleteLine->shortcut(), QKeySequence(Qt::Key_F10));
    // The new line is row 1 and starts with rate 1.
    addLine->trigger();
    QCOMPARE(window.document().lines().rowCount(), 2);
    QCOMPARE(window.document().lines().value(1, QStringLiteral("F_rate")).toDouble(), 1.0);
    // Yes is queued before the delete so that the confirmation returns it. The new line has no
    // goods name, which is why the quoted name in the message is empty.
    db.prompter().answers.enqueue(Prompter::Yes);
    deleteLine->trigger();
    QCOMPARE(db.prompter().messageTexts().value(0), QStringLiteral("真的要删除当前商品 \"\" 吗？"));
    QCOMPARE(window.document().lines().rowCount(), 1);
    // Ctrl+S saves and leaves edit mode. The header keeps F_operName '甲' and client 2 from the
    // fixture and takes the new total of 33.75.
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!window.isEditing());
    QCOMPARE(shown(window, "edtCode"), QStringLiteral("XS20261211002"));
    QCOMPARE(count(db,
                   QStringLiteral("SELECT count(*) FROM t_XSrec WHERE F_code = 'XS20261211002' AND "
                                  "F_totalPrice = 33.75 AND F_operName = '甲' AND F_cltID = 2")),
             1);

    // An amount typed over is kept: entering and leaving edit mode computes nothing.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_XSdetail SET F_totalPrice = 30 WHERE F_code = 'XS20261211002'")));
    button(window, "tbEdit")->click();
    QCOMPARE(window.document().lines().value(0, QStringLiteral("F_totalPrice")).toDouble(), 30.0);
    QVERIFY(!window.document().lines().isModified());
    // Nothing was changed here, and no answer is queued before this Esc.
    QTest::keyClick(&window, Qt::Key_Escape);

    // Cancel drops what was typed.
    button(window, "tbEdit")->click();
    // An amount of 7 marks the document as changed, so this Esc asks to discard. Yes drops the
    // typed value, the amount falls back to 3, and the window stays open.
    QVERIFY(model->setData(model->index(0, window.lines()->columnOf(QStringLiteral("F_amount"))), 7));
    db.prompter().answers.enqueue(Prompter::Yes);
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(db.prompter().saw(QStringLiteral("当前记录已修改，要放弃修改吗？")));
    QVERIFY(!window.isEditing());
    QCOMPARE(window.document().lines().value(0, QStringLiteral("F_amount")).toDouble(), 3.0);
    QVERIFY(window.isVisible());
}

void TestSalesDocumentWindow::newDocumentWithPickedGoods()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    // The operator name is set before the window is built. A new document then shows it in
    // edtOperName.
    db.context().session().CurOperName = QStringLiteral("王五");
    SalesDocumentWindow window(db.context());
    window.show();
    // The two fixture documents fall on the opening day, so the next number handed out is
    // XS20261211003.
    QCOMPARE(window.day().size(), 2);
    button(window, "tbNew")->click();
    QVERIFY(window.isEditing());
    QCOMPARE(shown(window, "edtCode"), QStringLiteral("XS20261211003"));
    QCOMPARE(shown(window, "edtOperName"), QStringLiteral("王五"));
    QCOMPARE(window.document().lines().rowCount(), 1);
    // A new document has one empty line and no client. Saving is refused, with the missing-client
    // message.
    QVERIFY(!window.saveDocument());
    QCOMPARE(db.prompter().messageTexts().value(0), QStringLiteral("销售客户不能为空！"));

    // The client comes from the client picker: typing the code chooses nothing.
    window.findChild<QLineEdit *>(QStringLiteral("cbeCLTcode"))->setText(QStringLiteral("HX"));
    QVERIFY(shown(window, "edtCLTname").isEmpty());
    whenShown<ClientPicker>([](ClientPicker &picker) {
        picker.findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("华信"));
        QVERIFY(picker.choose());
    });
    window.findChild<QLineEdit *>(QStringLiteral("cbeCLTcode"))->parentWidget()->findChild<QToolButton *>()->click();
    QCOMPARE(shown(window, "edtCLTname"), QStringLiteral("华信科技"));
    QCOMPARE(shown(window, "cbeCLTcode"), QStringLiteral("HX"));
    // GoodsPicker picks the catalogue's single goods. Its line is row 1 with rate 1, giving 12.5 ×
    // 1 × 1 = 12.5.
    whenShown<GoodsPicker>([](GoodsPicker &picker) { QVERIFY(picker.pick()); });
    window.pickGoods();
    // The empty line being typed is dropped; the picked one is written at rate 1.
    QCOMPARE(window.document().lines().rowCount(), 2);
    QCOMPARE(window.document().lines().value(1, QStringLiteral("F_rate")).toDouble(), 1.0);
    QCOMPARE(window.document().lines().value(1, QStringLiteral("F_totalPrice")).toDouble(), 12.5);
    // The current cell is moved back to the empty row 0 before saving. Only one detail row is
    // stored afterwards, so the empty line is left out.
    window.lines()->grid()->view()->setCurrentIndex(window.lines()->model()->index(0, 0));
    QVERIFY(window.saveDocument());
    // The saved document is third in the day's list, after 001 and 002, so its zero-based position
    // is 2.
    QCOMPARE(window.position(), 2);
    QCOMPARE(shown(window, "edtCode"), QStringLiteral("XS20261211003"));
    QCOMPARE(count(db,
                   QStringLiteral("SELECT count(*) FROM t_XSrec WHERE F_code = 'XS20261211003' AND "
                                  "F_operName = '王五' AND F_cltID = 1 AND F_totalPrice = 12.5")),
             1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_code = 'XS20261211003'")), 1);
}

void TestSalesDocumentWindow::deleteAndEmptyDay()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    SalesDocumentWindow window(db.context());
    window.show();
    // The first answer is No, so both headers stay in the table.
    db.prompter().answers.enqueue(Prompter::No);
    button(window, "tbDel")->click();
    QCOMPARE(db.prompter().messageTexts().value(0), QStringLiteral("真的要删除当前销售出库单 XS20261211002吗？"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec")), 2);
    db.prompter().answers.enqueue(Prompter::Yes);
    // The Delete key asks the same question as tbDel. Yes removes XS20261211002 together with its
    // detail rows, and the window moves to 001.
    QTest::keyClick(&window, Qt::Key_Delete);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_code = 'XS20261211002'")), 0);
    QCOMPARE(shown(window, "edtCode"), QStringLiteral("XS20261211001"));

    // A day without documents: the next free number, nothing to change.
    db.prompter().clear();
    // The 2026-12-10 day holds no documents. The number shown keeps the 20261211 form, and it is
    // 002 again because that number was freed by the delete.
    window.findChild<QDateEdit *>(QStringLiteral("dtpXzDate"))->setDate(QDate(2026, 12, 10));
    QCOMPARE(window.day().size(), 0);
    QCOMPARE(shown(window, "edtCode"), QStringLiteral("XS20261211002"));
    QVERIFY(!window.isEditing());
    // tbEdit on an empty day only shows the message that there is nothing to change, and edit mode
    // stays off.
    button(window, "tbEdit")->click();
    QCOMPARE(db.prompter().messageTexts(), QStringList {QStringLiteral("此表为空，没有记录需要修改！")});
}

void TestSalesDocumentWindow::restrictedSalesmanSeesHisClients()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    Session &session = db.context().session();
    // With CurEmpFlag 1 and operator 张三, who is F_empName of client 1 only, the day shows just
    // that client's document.
    session.CurEmpFlag = 1;
    session.CurOperName = QStringLiteral("张三");
    SalesDocumentWindow window(db.context());
    window.show();
    QCOMPARE(window.day().size(), 1);
    QCOMPARE(shown(window, "edtCLTname"), QStringLiteral("华信科技"));
    // His shipper box is fixed to him.
    button(window, "tbNew")->click();
    // In a new document the shipper combo is disabled and preset to the operator.
    auto *shipper = window.findChild<QComboBox *>(QStringLiteral("cbbFHemp"));
    QVERIFY(!shipper->isEnabled());
    QCOMPARE(shipper->currentText(), QStringLiteral("张三"));
}

void TestSalesDocumentWindow::printAndDesignTheForms()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    // Copies the report templates into the program home so that printing and designing can open
    // them.
    QVERIFY(db.context().home().provideTemplates());
    db.context().session().CompanyName = QStringLiteral("瓦内尔商贸有限公司");
    SalesDocumentWindow window(db.context());
    window.show();
    // 打印: the shown document only, its lines and the company's name.
    QString printed;
    int pages = 0;
    // The preview handler is registered before tbPrint is clicked. It checks page 0 for the shown
    // document XS20261211002, for the absence of 001, and for the company name set on the session.
    whenShown<ReportPreview>([&](ReportPreview &preview) {
        printed = preview.report().fileName();
        const ReportPages &rendered = preview.report().pages();
        pages = rendered.pageCount();
        const QString texts = rendered.texts(0).join(u' ');
        QVERIFY(texts.contains(QStringLiteral("XS20261211002")));
        QVERIFY(!texts.contains(QStringLiteral("XS20261211001")));
        QVERIFY(texts.contains(QStringLiteral("瓦内尔商贸有限公司")));
    });
    button(window, "tbPrint")->click();
    QVERIFY(printed.endsWith(QStringLiteral("/frXiaoshouOutDept.fr3")));
    QCOMPARE(pages, 1);
    // 设置 and its menu: the chosen form in the designer.
    QString designed;
    whenShown<ReportDesigner>([&designed](ReportDesigner &designer) { designed = designer.model().fileName(); });
    // Action 1 of tbSet's menu opens frXiaoshouOutDept1.fr3 in the designer, while tbPrint itself
    // used frXiaoshouOutDept.fr3.
    button(window, "tbSet")->menu()->actions().at(1)->trigger();
    QVERIFY2(designed.endsWith(QStringLiteral("/frXiaoshouOutDept1.fr3")), qPrintable(designed));
    // Nothing is printed while a document is edited.
    button(window, "tbEdit")->click();
    QVERIFY(!button(window, "tbPrint")->isEnabled());
}

void TestSalesDocumentWindow::toolButtonOpensIt()
{
    // The main window built by MainWindowFixture opens the sales window through its tbXSgl action.
    MainWindowFixture f;
    QVERIFY(f.open());
    QAction *command = f.window->action(QStringLiteral("tbXSgl"));
    QVERIFY(command->isEnabled());
    bool ran = false;
    whenShown<SalesDocumentWindow>([&ran](SalesDocumentWindow &window) {
        ran = true;
        // The day picker opens on 2026-12-11, the date the fixture's documents were written for.
        QCOMPARE(window.findChild<QDateEdit *>(QStringLiteral("dtpXzDate"))->date(), QDate(2026, 12, 11));
    });
    command->trigger();
    QVERIFY(ran);
    f.close();
}

// The main window's lower tab of the client's sales documents shows a document saved in the sales
// window at once, while that window is still open.
void TestSalesDocumentWindow::savedDocumentShowsInTheClientsSalesTab()
{
    // The fixture rows are added after the main window has opened, so RefreshClientList must run
    // before 华信科技 can be selected.
    MainWindowFixture f;
    QVERIFY(f.open());
    QVERIFY(addFixture(f.db));
    f.window->clients()->RefreshClientList();
    QVERIFY(f.select(QStringLiteral("华信科技")));
    RelatedRecordsPanel *related = f.window->related();
    auto *kinds = f.window->findChild<QListWidget *>(QStringLiteral("lstKind"));
    const int salesRow = related->kinds().indexOf(RelatedKinds::Sales);
    QVERIFY(salesRow >= 0);
    // Clicks the sales entry of lstKind. QTRY_COMPARE waits until the tab's model has loaded
    // client 1's single document.
    QTest::mouseClick(kinds->viewport(), Qt::LeftButton, {}, kinds->visualItemRect(kinds->item(salesRow)).center());
    QCOMPARE(related->currentKind(), RelatedKinds::Sales);
    QTRY_COMPARE(related->model(RelatedKinds::Sales)->rowCount(), 1);

    int shownWhileOpen = -1;
    // The whole scenario runs inside the handler, while the sales window is showing. The row count
    // is read there, before the window closes, to prove the tab refreshes while the window is
    // still open.
    whenShown<SalesDocumentWindow>([&](SalesDocumentWindow &window) {
        QTest::mouseClick(button(window, "tbNew"), Qt::LeftButton);
        QVERIFY(window.isEditing());
        whenShown<ClientPicker>([](ClientPicker &picker) {
            // typeText enters the name through key events, and the picker's choose then selects
            // the matching client.
            typeText(picker.findChild<QLineEdit *>(QStringLiteral("edtName")), QStringLiteral("华信"));
            QVERIFY(picker.choose());
        });
        window.pickClient();
        QCOMPARE(shown(window, "edtCLTname"), QStringLiteral("华信科技"));
        whenShown<GoodsPicker>([](GoodsPicker &picker) { QVERIFY(picker.pick()); });
        window.pickGoods();
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!window.isEditing());
        shownWhileOpen = related->model(RelatedKinds::Sales)->rowCount();
    });
    f.window->action(QStringLiteral("tbXSgl"))->trigger();
    // 2 means the fixture's document plus the one just saved.
    QCOMPARE(shownWhileOpen, 2);
    QCOMPARE(related->model(RelatedKinds::Sales)->rowCount(), 2);
    f.close();
}

// 新增 starts with an empty line; goods picked into other lines, or a line started and left, never
// leave an empty line in the stored document.
void TestSalesDocumentWindow::blankLinesAreNeverStored()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    SalesDocumentWindow window(db.context());
    window.setBrowseDate(QDate(2026, 12, 11));
    window.show();
    // Waits for activation because the shortcuts below are sent as key events to the window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Ctrl+A starts a new document with one empty line.
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(window.isEditing());
    QCOMPARE(window.document().lines().rowCount(), 1);
    // setClient takes the client record as field name to value pairs and fills the header without
    // the picker.
    window.setClient({{QStringLiteral("F_cltID"), 1},
                      {QStringLiteral("F_code"), QStringLiteral("HX")},
                      {QStringLiteral("F_name"), QStringLiteral("华信科技")}});
    // A second line, typed with a code through the grid.
    QTest::keyClick(&window, Qt::Key_F9);
    QTableView *view = window.lines()->grid()->view();
    QCOMPARE(view->currentIndex().row(), 1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("000001"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // A third one started and left empty, still being edited at 保存.
    QTest::keyClick(&window, Qt::Key_F9);
    QCOMPARE(window.document().lines().rowCount(), 3);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(!window.isEditing(), qPrintable(db.prompter().messageTexts().join(u'|')));
    const QString code = shown(window, "edtCode");
    // Only the row with goods 000001 is stored. The initial empty row 0 and the unfinished row 2
    // are both dropped.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_code = ?"), {code}), 1);
    QCOMPARE(count(db,
                   QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE coalesce(F_GDcode, '') = '' "
                                  "AND coalesce(F_GDname, '') = ''")),
             0);
    // After the save the window's lines hold only the stored row.
    QCOMPARE(window.document().lines().rowCount(), 1);
}

// Esc (取消), the close box and 退出 after a change ask "当前记录已修改，要放弃修改吗？"; 否 keeps the
// document being typed, 是 drops it.
void TestSalesDocumentWindow::closingWithChangesAsks_data()
{
    // Each row names one of three routes to leaving an edit: the Esc key, closing the window, or
    // the tbCancel button.
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close box") << "close";
    QTest::newRow("取消") << "cancel";
}

void TestSalesDocumentWindow::closingWithChangesAsks()
{
    QFETCH(QString, how);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    SalesDocumentWindow window(db.context());
    window.setBrowseDate(QDate(2026, 12, 11));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Esc goes to the focused widget, the edtSHemp box, rather than to the window.
    const auto close = [&] {
        if (how == QStringLiteral("Esc"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == QStringLiteral("close"))
            window.close();
        else
            QTest::mouseClick(button(window, "tbCancel"), Qt::LeftButton);
    };
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(window.isEditing());
    auto *receiver = window.findChild<QLineEdit *>(QStringLiteral("edtSHemp"));
    receiver->setFocus();
    // Typing a receiver into edtSHemp marks the document as changed.
    typeText(receiver, QStringLiteral("赵六"));
    // No keeps the window open, still editing, with the typed text. Exactly one message is
    // recorded.
    db.prompter().answers.enqueue(Prompter::No);
    close();
    QCOMPARE(db.prompter().messageTexts(), QStringList {QStringLiteral("当前记录已修改，要放弃修改吗？")});
    QVERIFY(window.isVisible());
    QVERIFY(window.isEditing());
    QCOMPARE(receiver->text(), QStringLiteral("赵六"));

    // Yes leaves edit mode, and nothing with receiver 赵六 reaches t_XSrec.
    db.prompter().answers.enqueue(Prompter::Yes);
    close();
    QVERIFY(!window.isEditing());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec WHERE F_SHemp = ?"), {QStringLiteral("赵六")}), 0);
}

// The lines show the operator's number formats, also with the stored layout; Ctrl+E and Delete
// reach the window while the day picker has the focus.
void TestSalesDocumentWindow::keysAndFormatsWithTheDayPicker()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    // Every fixture line is set to price 3478.4997, which the two-place format shows as ￥3,478.50,
    // so the test sees rounding and the thousands separator.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_XSdetail SET F_price = 3478.4997, F_amount = 1, "
                                            "F_totalPrice = 3478.4997")));
    db.context().session().PriceFormat = QStringLiteral("￥,0.00");
    db.context().session().TotalFormat = QStringLiteral("￥,0.00");
    SalesDocumentWindow window(db.context());
    window.setBrowseDate(QDate(2026, 12, 11));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    RowBufferModel *model = window.lines()->model();
    QCOMPARE(
        model->data(model->index(0, window.lines()->columnOf(QStringLiteral("F_price"))), Qt::DisplayRole).toString(),
        QStringLiteral("￥3,478.50"));
    QCOMPARE(model->data(model->index(0, window.lines()->columnOf(QStringLiteral("F_totalPrice"))), Qt::DisplayRole)
                 .toString(),
             QStringLiteral("￥3,478.50"));

    auto *day = window.findChild<QDateEdit *>(QStringLiteral("dtpXzDate"));
    day->setFocus();
    // The date edit may pass the focus to its inner line edit, so either widget counts.
    QCOMPARE(QApplication::focusWidget() == day || day->isAncestorOf(QApplication::focusWidget()), true);
    // Ctrl+E sent from the day picker still reaches the window and turns on edit mode.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(window.isEditing());
    QTest::mouseClick(button(window, "tbCancel"), Qt::LeftButton);
    QVERIFY(!window.isEditing());
    day->setFocus();
    const QString shownCode = shown(window, "edtCode");
    // Delete from the picker asks the confirmation for the shown document and leaves the picker's
    // date unchanged. No answer is queued, and the checks below only read the question and the
    // date.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QCOMPARE(db.prompter().messageTexts(),
             QStringList {QStringLiteral("真的要删除当前销售出库单 ") + shownCode + QStringLiteral("吗？")});
    QCOMPARE(db.prompter().messages.front().kind, MessageKind::Confirm);
    QCOMPARE(day->date(), QDate(2026, 12, 11));
}

// Another copy holding the database past our patience: the save says so as the record editors
// do, keeps the document on screen, and goes through once the other copy is done.
void TestSalesDocumentWindow::busyDatabaseIsSaid()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Only SQLite is tested, because the busy case needs a file lock held by another connection.
    if (db.database().engine() != Engine::Sqlite)
        QSKIP("PostgreSQL writers wait for the rows they touch; there is no busy file to meet");
    QVERIFY(addFixture(db));
    SalesDocumentWindow window(db.context());
    window.setBrowseDate(QDate(2026, 12, 11));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    auto *receiver = window.findChild<QLineEdit *>(QStringLiteral("edtSHemp"));
    receiver->setFocus();
    typeText(receiver, QStringLiteral("赵六"));

    // The second connection's BEGIN IMMEDIATE holds the write lock. Our writes then give up after
    // the 300 ms of patience set below.
    const auto other = db.openSecond();
    QVERIFY(other);
    QSqlQuery hold(other->connection());
    QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
    db.database().setWritePatience(std::chrono::milliseconds(300));
    // While the save waits, the user sees a busy cursor and what it waits for.
    WriteWaitNotice notice;
    notice.watch(db.database());
    bool busyCursor = false;
    QString said;
    // When the notice appears, the handler records whether the override cursor is the wait cursor
    // and what text the visible top-level label shows.
    connect(&notice, &WriteWaitNotice::shown, this, [&] {
        busyCursor = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *label = qobject_cast<QLabel *>(top); label && label->isVisible())
                said = label->text();
    });
    // Ctrl+S is sent to the focused receiver box. The save fails with the busy message, the notice
    // and the cursor are gone afterwards, and the typed receiver is still being edited.
    QTest::keyClick(receiver, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(db.prompter().messageTexts(), QStringList {QStringLiteral("数据库正忙，请稍后再试")});
    QVERIFY(busyCursor);
    QCOMPARE(said, QStringLiteral("正在等待其他用户完成保存…"));
    QVERIFY(!notice.isShown());
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(window.isEditing());
    QCOMPARE(receiver->text(), QStringLiteral("赵六"));

    // ROLLBACK releases the lock, and the same Ctrl+S then stores the receiver.
    QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    QTest::keyClick(receiver, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!window.isEditing());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec WHERE F_SHemp = ?"), {QStringLiteral("赵六")}), 1);
}

// A quantity whose line amount the money arithmetic cannot hold is refused at the cell with a
// message; the line keeps its quantity and amount.
void TestSalesDocumentWindow::hugeNumbersRefusedAtTheCell()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    SalesDocumentWindow window(db.context());
    window.setBrowseDate(QDate(2026, 12, 11));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(window.isEditing());
    QTableView *view = window.lines()->grid()->view();
    // Clicks the cell, opens its editor with F2, selects all the old text, types the new text and
    // commits with Return.
    const auto typeInto = [view](const QModelIndex &cell, const QString &text) {
        view->setFocus();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::keyClick(view, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && editor != view);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    };
    RowBufferModel *model = window.lines()->model();
    // A price of 99999 with the fixture amount of 2 and rate of 1 gives a line total of 199998, so
    // before is not zero.
    typeInto(model->index(0, window.lines()->columnOf(QStringLiteral("F_price"))), QStringLiteral("99999"));
    const double before = window.document().lines().value(0, QStringLiteral("F_totalPrice")).toDouble();
    const QVariant quantity = window.document().lines().value(0, QStringLiteral("F_amount"));
    // 99999 × 999999999999 is about 1e17. The check waits for the refusal message and then expects
    // the quantity and line total as they were.
    typeInto(model->index(0, window.lines()->columnOf(QStringLiteral("F_amount"))), QStringLiteral("999999999999"));
    QTRY_VERIFY(db.prompter().saw(QStringLiteral("数值太大，金额超出范围，请检查数量和单价！")));
    QCOMPARE(window.document().lines().value(0, QStringLiteral("F_amount")), quantity);
    QCOMPARE(window.document().lines().value(0, QStringLiteral("F_totalPrice")).toDouble(), before);
    QVERIFY(before != 0.0);
}

// Browsing, the aqua boxes (number, client, a fixed shipper) keep dark text on their aqua, and the
// goods names show without the picker's button, which comes with editing.
void TestSalesDocumentWindow::fixedFieldsAndNamesReadInBrowseMode()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    Session &session = db.context().session();
    // Operator 李四 is F_empName of client 2 and also the fixture's shipper, so the shipper combo is
    // fixed and its text is 李四.
    session.CurEmpFlag = 1;
    session.CurOperName = QStringLiteral("李四");
    SalesDocumentWindow window(db.context());
    window.setBrowseDate(QDate(2026, 12, 11));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.isEditing());
    for (const char *name : {"edtCode", "edtCLTname"}) {
        auto *box = window.findChild<QLineEdit *>(QString::fromLatin1(name));
        QVERIFY2(!box->isEnabled() && !box->text().isEmpty(), name);
        // Each box must be disabled and must hold text. Its darkest pixel under 60 means the text
        // is drawn dark. The pixel 6 px in from the right edge, at mid height, must be pure aqua.
        QVERIFY2(darkest(box) < 60, name);
        QCOMPARE(box->grab().toImage().pixelColor(box->width() - 6, box->height() / 2), QColor(0, 255, 255));
    }
    auto *shipper = window.findChild<QComboBox *>(QStringLiteral("cbbFHemp"));
    QVERIFY(!shipper->isEnabled());
    QVERIFY(darkest(shipper) < 60);

    QTableView *view = window.lines()->grid()->view();
    const QModelIndex name = view->model()->index(0, window.lines()->columnOf(QStringLiteral("F_GDname")));
    // The button area of a goods-name cell grabs as one colour while browsing. After Ctrl+E it
    // must show more than one colour, and QTRY waits for the repaint.
    const QRect buttonArea = EllipsisDelegate::buttonRect(view->visualRect(name));
    QCOMPARE(coloursIn(view->viewport()->grab(buttonArea).toImage()), 1);
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(window.isEditing());
    QTRY_VERIFY(coloursIn(view->viewport()->grab(buttonArea).toImage()) > 1);
}

// Lines typed into the document window: every figure of the document agrees to the fen. Each line
// shows its amount rounded half away from zero; the footer, the stored total (which the client's
// 销售管理 tab shows), the printed total and the total in words are the sum of those figures, and
// the exported cells hold them.
void TestSalesDocumentWindow::figuresWordsFooterPrintAndExportAgree_data()
{
    // Each line is written as price*quantity*rate. For example, 16.3333 × 50 = 816.665 shows as
    // ￥816.67. Three lines of 0.105 show ￥0.11 each and add to 0.33, where the unrounded 0.315
    // would give 0.32. 1.035 and 0.625 round to 1.04 and 0.63, giving 1.67. -816.665 becomes
    // -816.67, and with 1633.33 the total is 816.66. 12196.44 × 3 = 36589.32 plus 46549.905
    // rounded to 46549.91 gives 83139.23.
    QTest::addColumn<QStringList>("lines"); // price*quantity*rate
    QTest::addColumn<QString>("footer");
    QTest::addColumn<QString>("words");
    QTest::newRow("16.3333 × 50 at the half fen")
        << QStringList {"16.3333*50*1"} << QStringLiteral("￥816.67") << QStringLiteral("捌佰壹拾陆元陆角柒分");
    QTest::newRow("three lines each at the half fen") << QStringList {"0.105*1*1", "0.105*1*1", "0.105*1*1"}
                                                      << QStringLiteral("￥0.33") << QStringLiteral("零元叁角叁分");
    QTest::newRow("rates that make the ties")
        << QStringList {"1.15*1*0.9", "2.5*0.5*0.5"} << QStringLiteral("￥1.67") << QStringLiteral("壹元陆角柒分");
    QTest::newRow("a goods return rounds away from zero")
        << QStringList {"16.3333*-50*1", "16.3333*100*1"} << QStringLiteral("￥816.66")
        << QStringLiteral("捌佰壹拾陆元陆角陆分");
    QTest::newRow("long document of half fens")
        << QStringList(25, QStringLiteral("0.01*0.5*1")) << QStringLiteral("￥0.25") << QStringLiteral("零元贰角伍分");
    QTest::newRow("thousands") << QStringList {"12196.44*3*1", "16.3333*3000*0.95"} << QStringLiteral("￥83,139.23")
                               << QStringLiteral("捌万叁千壹佰叁拾玖元贰角叁分");
}

void TestSalesDocumentWindow::figuresWordsFooterPrintAndExportAgree()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, footer);
    QFETCH(QString, words);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    QVERIFY(db.context().home().provideTemplates());
    // The session formats are set before the window is built, and the window is made wide enough
    // for the line columns.
    useFourPlacePrices(db);
    SalesDocumentWindow window(db.context());
    window.setBrowseDate(QDate(2026, 12, 11));
    window.resize(1200, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(window.isEditing());
    window.setClient({{QStringLiteral("F_cltID"), 1},
                      {QStringLiteral("F_code"), QStringLiteral("HX")},
                      {QStringLiteral("F_name"), QStringLiteral("华信科技")}});
    QTableView *view = window.lines()->grid()->view();
    RowBufferModel *model = window.lines()->model();
    const auto typeInto = [view](const QModelIndex &cell, const QString &text) {
        view->setFocus();
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::keyClick(view, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && editor != view);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    };
    const int price = window.lines()->columnOf(QStringLiteral("F_price"));
    const int quantity = window.lines()->columnOf(QStringLiteral("F_amount"));
    const int rate = window.lines()->columnOf(QStringLiteral("F_rate"));
    const int amount = window.lines()->columnOf(QStringLiteral("F_totalPrice"));
    // Row 0 is the new document's own empty line and is filled through the focused view. Each
    // later row is added with F9. Each row gets code 000001 and then its three factors typed into
    // their cells.
    for (int row = 0; row < lines.size(); ++row) {
        {
            if (row > 0)
                QTest::keyClick(&window, Qt::Key_F9);
            else
                view->setFocus();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("000001"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        const QStringList factors = lines.at(row).split(u'*');
        typeInto(model->index(row, price), factors.at(0));
        typeInto(model->index(row, quantity), factors.at(1));
        typeInto(model->index(row, rate), factors.at(2));
    }
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(!window.isEditing(), qPrintable(db.prompter().messageTexts().join(u'|')));
    // Every typed line is kept, so there is no extra blank row.
    QCOMPARE(model->rowCount(), int(lines.size()));

    // The figure a text shows, in fen.
    const auto fenOf = [](QString text) {
        text.remove(u'￥').remove(u',');
        const bool negative = text.startsWith(u'-');
        const QStringList parts = text.remove(u'-').split(u'.');
        const qint64 fen = parts.at(0).toLongLong() * 100 + parts.value(1).leftJustified(2, u'0').toLongLong();
        return negative ? -fen : fen;
    };
    qint64 linesFen = 0;
    QStringList shownAmounts;
    // Adds up the amounts as each line displays them, not their unrounded products.
    for (int row = 0; row < model->rowCount(); ++row) {
        shownAmounts.append(model->index(row, amount).data().toString());
        linesFen += fenOf(shownAmounts.constLast());
    }
    const qint64 totalFen = fenOf(footer);
    // The footer text must match exactly, and the sum of the shown line amounts must equal its
    // value in fen.
    QVERIFY2(window.lines()->grid()->footer()->cellText(amount) == footer, qPrintable(shownAmounts.join(u'|')));
    QCOMPARE(linesFen, totalFen);
    // Stored as the client's 销售管理 tab reads it.
    QSqlQuery query(db.database().connection());
    query.prepare(QStringLiteral("SELECT F_totalPrice FROM t_XSrec WHERE F_code = ?"));
    query.addBindValue(shown(window, "edtCode"));
    QVERIFY(query.exec() && query.next());
    // The stored header total equals the footer figure: 8313923 fen read back as 83139.23.
    QCOMPARE(query.value(0).toDouble(), double(totalFen) / 100);

    // The delivery note: its total in figures and in words.
    Report report;
    // The standard form is rendered offline from the document's header and lines. The printed
    // texts must include the total in words after its label, and the footer figure without ￥.
    prepareTemplate(report, db.context(), SalesDocumentPrint::templateFile(SalesDocumentPrint::Form::Standard),
                    SalesDocumentPrint::inputs(db.context(), window.document().header(), window.document().lines()));
    const ReportPages &pages = report.render();
    QVERIFY(pages.errors.isEmpty());
    QStringList printed;
    for (int page = 0; page < pages.pageCount(); ++page)
        printed += pages.texts(page);
    QVERIFY2(printed.contains(QStringLiteral("合计（大写）：") + words), qPrintable(printed.join(u'|')));
    QString figure = footer;
    QVERIFY2(printed.contains(figure.remove(u'￥')), qPrintable(printed.join(u'|')));

    // The exported lines hold the figures shown.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lines.xlsx"));
    // The identity column order exports every model column in its own position.
    QList<int> order;
    for (int c = 0; c < model->columnCount(); ++c)
        order.append(c);
    ModelGridSource source(*model, order);
    GridExporter exporter;
    QString error;
    QVERIFY2(exporter.write(source, QStringLiteral("销售明细"), file, {}, &error), qPrintable(error));
    XlsxReader reader;
    QVERIFY2(reader.open(file, &error), qPrintable(error));
    const QList<QStringList> cells = readBackSheet(reader, 0, model->columnCount());
    // The sheet has a title row and then one row per line.
    QCOMPARE(cells.size(), model->rowCount() + 1);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString cell = cells.at(row + 1).at(amount);
        QVERIFY2(cell.startsWith(QStringLiteral("number:")), qPrintable(cell));
        // A numeric cell reads back as "number:" followed by the value. mid(7) skips those seven
        // characters, and the value before '|' must equal the shown, rounded amount.
        const double exported = cell.mid(7).section(u'|', 0, 0).toDouble();
        QCOMPARE(exported, double(fenOf(shownAmounts.at(row))) / 100);
    }
}

// A price of 12,196.44 and amounts up to 999,999,999.99 show whole at the default widths, never
// "####"; a column the user widens by dragging its header edge is as wide when the window opens
// again.
void TestSalesDocumentWindow::moneyColumnsHoldLargeFiguresAndKeepAWidenedWidth()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    // Writes a price of 12196.44 and a total of 999999999.99 into the lines of document 001.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_XSdetail SET F_price = 12196.44, F_amount = 81993, "
                                            "F_totalPrice = 999999999.99 WHERE F_code = 'XS20261211001'")));
    useFourPlacePrices(db);
    int widened = 0;
    // The memo column is expected at index 9, and that index is reused to read the width in the
    // second window.
    const int memo = 9;
    {
        SalesDocumentWindow window(db.context());
        window.setBrowseDate(QDate(2026, 12, 11));
        window.resize(1200, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView *view = window.lines()->grid()->view();
        RowBufferModel *model = window.lines()->model();
        for (const char *field : {"F_price", "F_totalPrice"}) {
            const int column = window.lines()->columnOf(QString::fromLatin1(field));
            const QModelIndex cell = model->index(0, column);
            const QString text = cell.data().toString();
            QVERIFY(!text.isEmpty());
            // NumberCells::shownText gives the text as it fits the cell's width. Equality means
            // the figure shows whole, neither cut nor replaced.
            QVERIFY2(
                NumberCells::shownText(view->fontMetrics(), view->style(), view, text, view->visualRect(cell).width())
                    == text,
                qPrintable(text));
        }
        const int total = window.lines()->columnOf(QStringLiteral("F_totalPrice"));
        GridFooter *footer = window.lines()->grid()->footer();
        QCOMPARE(footer->shownText(total), footer->cellText(total));
        // Drag the right edge of the memo column's title 60 pixels to the right.
        QHeaderView *header = view->horizontalHeader();
        const int column = window.lines()->columnOf(QStringLiteral("F_memo1"));
        QVERIFY(column == memo);
        const int before = header->sectionSize(column);
        // The press point is the last pixel of the memo section, its right edge. Two moves drag it
        // 60 px, and the section must grow by exactly 60.
        const int edge = header->sectionViewportPosition(column) + before - 1;
        const int middle = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, middle));
        QTest::mouseMove(header->viewport(), QPoint(edge + 30, middle));
        QTest::mouseMove(header->viewport(), QPoint(edge + 60, middle));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 60, middle));
        widened = header->sectionSize(column);
        QCOMPARE(widened, before + 60);
        // The inner scope closes and destroys the first window before the second one is built.
        window.close();
    }
    SalesDocumentWindow again(db.context());
    again.setBrowseDate(QDate(2026, 12, 11));
    again.resize(1200, 700);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    // The reopened window shows the memo column at the widened width.
    QCOMPARE(again.lines()->grid()->view()->horizontalHeader()->sectionSize(memo), widened);
}

// QTEST_MAIN supplies main, creates the application and runs each private slot. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSalesDocumentWindow)
#include "tst_salesdocumentwindow.moc"
