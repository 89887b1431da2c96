/*
 * Tests the company information window and store, and the custom settings window and store,
 * through simulated mouse and keyboard input against a test database. Each save is checked in
 * three places: the SysInfo or KeyValue rows, the session values that reports and number formats
 * read, and the ini configuration. Later windows built from the same context must pick up saved
 * settings without a new session. Helpers read stored rows back and count the pages of a printed
 * sales document. Another helper installs triggers that refuse updates, so failed saves can be
 * tested on SQLite and PostgreSQL alike.
 */
#include "clients/ClientEditor.h"
#include "core/ConfigKeys.h"
#include "core/IniConfig.h"
#include "core/Prompter.h"
#include "core/SalesAmount.h"
#include "db/SqlExec.h"
#include "records/ManagerRecordEditor.h"
#include "records/RecordManagerKinds.h"
#include "records/RecordManagerWindow.h"
#include "reference/CompanyInfo.h"
#include "reference/CompanyInfoWindow.h"
#include "reference/CustomSettings.h"
#include "reference/CustomSettingsWindow.h"
#include "reports/Report.h"
#include "reports/ReportPages.h"
#include "reports/ShowTemplate.h"
#include "sales/SalesDocument.h"
#include "sales/SalesDocumentPrint.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"
#include "widgets/GridCursor.h"
#include "widgets/RowBuffer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

namespace {

template<typename T> T *child(QWidget &window, const char *name)
{
    // Looks the widget up by object name and type; the result is null when no such child exists.
    return window.findChild<T *>(QString::fromLatin1(name));
}

// Click into the box, select what it holds and type over it.
void retype(QWidget *box, const QString &text)
{
    QTest::mouseClick(box, Qt::LeftButton);
    // Ctrl+A selects the whole contents, so the typing that follows replaces them instead of
    // adding to them.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // An empty text would type nothing, so Delete is pressed to clear the selection.
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        typeText(box, text);
}

void click(QWidget &window, const char *button)
{
    QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
}

void showTab(QWidget &window, int index)
{
    auto *pages = child<QTabWidget>(window, "PageControl1");
    // Clicks the centre of the tab's rectangle, so the switch goes through the tab bar as a user's
    // click would rather than through setCurrentIndex.
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(index).center());
}

QStringList companyRow(TestDatabase &db)
{
    QSqlQuery query(db.database().connection());
    QStringList values;
    // Reads only the first row by F_ID; the nine values follow the select's column order. The list
    // comes back empty when the query fails or the table has no row.
    if (db.data().OpenQuery(query,
                            QStringLiteral("SELECT F_Code, F_Name, F_Manager, F_Phone, F_HandPhone, F_Homepage, "
                                           "F_Email, F_Enroler, F_Mem FROM SysInfo ORDER BY F_ID"))
        && query.next())
        for (int i = 0; i < 9; ++i)
            values.append(query.value(i).toString());
    return values;
}

QStringList keyValues(TestDatabase &db)
{
    QSqlQuery query(db.database().connection());
    QStringList values;
    // Returns one value per KeyValue row in F_ID order. Tests index into this list: 0 and 1 are
    // the first captions, and 11 to 13 are the quantity, price and total decimals.
    if (db.data().OpenQuery(query, QStringLiteral("SELECT F_Value FROM KeyValue ORDER BY F_ID")))
        while (query.next())
            values.append(query.value(0).toString());
    return values;
}

// Pages of the standard sales document of `count` one-piece lines.
int salesDocumentPages(TestDatabase &db, int count)
{
    RowBuffer lines;
    // Loads the rows of t_XSdetail under code "-2" so the buffer takes that table's columns; no
    // error text is collected.
    lines.load(db.database(), QStringLiteral("t_XSdetail"),
               QStringLiteral("SELECT * FROM t_XSdetail WHERE F_code = ? ORDER BY F_ID"), {QStringLiteral("-2")},
               nullptr);
    for (int i = 0; i < count; ++i) {
        // Each line starts from the sales document's new-line defaults, then gets a numbered name
        // and one piece at 2.0.
        const int row = lines.appendRow(SalesDocument::newLineValues());
        lines.setValue(row, QStringLiteral("F_GDname"), QStringLiteral("货品%1").arg(i + 1));
        lines.setValue(row, QStringLiteral("F_amount"), 1.0);
        lines.setValue(row, QStringLiteral("F_price"), 2.0);
        lines.setValue(row, QStringLiteral("F_totalPrice"), 2.0);
    }
    SalesHeader header;
    header.id = 1;
    header.clientNumber = 1;
    header.clientName = QStringLiteral("华信科技");
    header.code = QStringLiteral("XS20261211001");
    header.shipDate = QDate(2026, 12, 11);
    Report report;
    // Renders the standard form with the session's current settings, so the page count follows the
    // rows-per-page setting.
    prepareTemplate(report, db.context(), SalesDocumentPrint::templateFile(SalesDocumentPrint::Form::Standard),
                    SalesDocumentPrint::inputs(db.context(), header, lines));
    return report.render().pageCount();
}

// DDL as it stands (PostgreSQL cannot prepare it).
bool runDdl(Database &database, const QString &sql)
{
    QSqlQuery query(database.connection());
    // Running the text through exec sends it unprepared; the result is true only when the
    // statement succeeds.
    return query.exec(sql);
}

// Makes the database refuse updates of `table` that write `value` into F_Value, or every update
// when `value` is empty, as a lost connection or a full disk would.
bool refuseUpdates(Database &database, const QString &table, const QString &value = {})
{
    // The value goes into the condition as a quoted literal; an empty value gives 1 = 1, which
    // matches every updated row.
    const QString when = value.isEmpty() ? QStringLiteral("1 = 1") : QStringLiteral("NEW.F_Value = '%1'").arg(value);
    // SQLite aborts inside the trigger body. PostgreSQL needs a trigger function first and then a
    // row-level trigger that calls it, and both statements must succeed.
    if (database.engine() == Engine::Sqlite)
        return runDdl(database,
                      QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON %1 WHEN %2 "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                          .arg(table, when));
    return runDdl(database,
                  QStringLiteral("CREATE OR REPLACE FUNCTION refuse_update() RETURNS trigger AS $$ "
                                 "BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"))
        && runDdl(database,
                  QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON %1 FOR EACH ROW "
                                 "WHEN (%2) EXECUTE FUNCTION refuse_update()")
                      .arg(table, when));
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void companyInformation();
    void companyRowMissingOrTextTooLong();
    void typingPastALimitKeepsTheForm();
    void homepageAndMail_data();
    void homepageAndMail();
    void mailAddressRule_data();
    void mailAddressRule();
    void settingsTakeEffectInTheNextWindow();
    void brokenDecimalsFallBackWithNotice();
    void missingSettingRowsAreAdded();
    void refusedWritesAreNotSuccess();
};

void TestSettings::companyInformation()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    CompanyInfoWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // edtCode holds the company name, stored in F_Code, and edtName holds the address, stored in
    // F_Name, as the row compared below shows.
    retype(child<QLineEdit>(window, "edtCode"), QStringLiteral("瓦内尔商贸"));
    // Enter moves on to the next box.
    QTest::keyClick(child<QLineEdit>(window, "edtCode"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(window, "edtName"));
    typeText(child<QLineEdit>(window, "edtName"), QStringLiteral("杭州文三路"));
    retype(child<QLineEdit>(window, "edtHomepage"), QStringLiteral("www.varnel.cn"));
    retype(child<QLineEdit>(window, "edtEmail"), QStringLiteral("it@varnel.cn"));
    showTab(window, 1);
    // The apostrophe checks that quoted text is stored exactly as typed.
    retype(child<QLineEdit>(window, "edtEnroler"), QStringLiteral("O'Brien"));
    auto *profile = child<QPlainTextEdit>(window, "Mem");
    QTest::mouseClick(profile->viewport(), Qt::LeftButton);
    typeText(profile, QStringLiteral("第一行"));
    QTest::keyClick(profile, Qt::Key_Return); // a new line in the memo, not the next box
    typeText(profile, QStringLiteral("第二行"));
    click(window, "btnSave");
    QCOMPARE(db.prompter().messageTexts(), QStringList {"当前更改成功！"});
    QVERIFY(window.isVisible()); // the window stays open
    // Manager, phone and hand phone were never touched, so they are stored empty.
    QCOMPARE(companyRow(db),
             (QStringList {"瓦内尔商贸", "杭州文三路", "", "", "", "www.varnel.cn", "it@varnel.cn", "O'Brien",
                           "第一行\n第二行"}));
    // Reports print the name from now on.
    QCOMPARE(db.context().session().CompanyName, QStringLiteral("瓦内尔商贸"));
    RowBuffer noLines;
    // The saved company name reaches the sales document's print inputs as memo Memo34, even with
    // an empty header and no lines.
    QCOMPARE(SalesDocumentPrint::inputs(db.context(), SalesHeader {}, noLines).memos.value(QStringLiteral("Memo34")),
             QStringLiteral("瓦内尔商贸"));

    // "重填" only empties the boxes; "修改" reads the row again; "保存" after "重填" empties the row.
    click(window, "btnClear");
    QVERIFY(child<QLineEdit>(window, "edtCode")->text().isEmpty());
    QVERIFY(profile->toPlainText().isEmpty());
    QCOMPARE(companyRow(db).first(), QStringLiteral("瓦内尔商贸"));
    click(window, "btnModify");
    QCOMPARE(child<QLineEdit>(window, "edtEnroler")->text(), QStringLiteral("O'Brien"));
    click(window, "btnClear");
    click(window, "btnSave");
    // All nine columns are written empty rather than left as they were.
    QCOMPARE(companyRow(db), QStringList(9, QString()));
    QVERIFY(db.context().session().CompanyName.isEmpty());
}

void TestSettings::companyRowMissingOrTextTooLong()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // An address longer than its column is refused whole, on SQLite too, and nothing is written.
    CompanyInfoStore store(db.context());
    CompanyInfo info;
    info.company = QStringLiteral("瓦内尔");
    info.address = QStringLiteral("浙江省杭州市西湖区文三路");
    // The address has twelve characters against a limit of ten, so save fails with that field's
    // message.
    const SaveOutcome tooLong = store.save(info);
    QVERIFY(!tooLong.ok);
    QCOMPARE(tooLong.message, QStringLiteral("联系地址不能超过10个字！"));
    // The first column is still empty, so the company name, though within its limit, was not
    // written either.
    QCOMPARE(companyRow(db).first(), QString());

    // A table that lost its row gets it back instead of a save that wrote nothing.
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM SysInfo")));
    // The window opens after the delete, so it starts with no row to show.
    CompanyInfoWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    retype(child<QLineEdit>(window, "edtCode"), QStringLiteral("新公司"));
    click(window, "btnSave");
    QCOMPARE(db.prompter().messageTexts(), QStringList {"当前更改成功！"});
    // Exactly one row exists after the save, so the store inserted a row instead of updating none.
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM SysInfo")), 1);
    QCOMPARE(companyRow(db).first(), QStringLiteral("新公司"));
    // F_BakPath is not NULL but the home's folder, as a new database has it.
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM SysInfo WHERE F_BakPath = ''")), 1);
}

// A key past the address's 10 characters is refused with a tip beside the box, not a message box
// that would swallow what the user types next: the rest of the form fills as typed.
void TestSettings::typingPastALimitKeepsTheForm()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    CompanyInfoWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *address = child<QLineEdit>(window, "edtName");
    retype(address, QString());
    // Twelve characters are typed, and only the first ten are kept.
    typeIntoFocus(QStringLiteral("浙江省杭州市西湖区文三路"));
    QCOMPARE(address->text(), QStringLiteral("浙江省杭州市西湖区文"));
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("联系地址不能超过10个字！"));
    // Pasting past the limit leaves the text as it was, with the same tip.
    QToolTip::hideText();
    QApplication::clipboard()->setText(QStringLiteral("路"));
    QTest::keyClick(address, Qt::Key_V, Qt::ControlModifier);
    // The one pasted character would make eleven, so the paste is refused whole.
    QCOMPARE(address->text(), QStringLiteral("浙江省杭州市西湖区文"));
    QCOMPARE(QToolTip::text(), QStringLiteral("联系地址不能超过10个字！"));
    const QList<std::pair<const char *, QString>> rest {{"edtManager", QStringLiteral("张三")},
                                                        {"edtPhone", QStringLiteral("0571-88886666")},
                                                        {"edtMovePhone", QStringLiteral("13900001111")},
                                                        {"edtHomepage", QStringLiteral("www.varnel.cn")},
                                                        {"edtEmail", QStringLiteral("it@varnel.cn")}};
    for (const auto &[box, text] : rest) {
        // Text goes to whatever box has focus, so the values land in the listed boxes only if Tab
        // walks them in this order.
        pressOnFocus(Qt::Key_Tab);
        typeIntoFocus(text);
    }
    for (const auto &[box, text] : rest)
        QCOMPARE(child<QLineEdit>(window, box)->text(), text);
    // The refused keys raised no message box.
    QVERIFY(db.prompter().messageTexts().isEmpty());
    click(window, "btnSave");
    QCOMPARE(db.prompter().messageTexts(), QStringList {"当前更改成功！"});
    // Columns 1 to 6 are address, manager, phone, hand phone, homepage and email.
    QCOMPARE(companyRow(db).mid(1, 6),
             (QStringList {"浙江省杭州市西湖区文", "张三", "0571-88886666", "13900001111", "www.varnel.cn",
                           "it@varnel.cn"}));

    // An address stored longer (SQLite keeps any length) may be shortened; the save that still
    // refuses it names the field and puts the cursor there.
    if (TestDatabase::engineUnderTest() != Engine::Sqlite)
        return;
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE SysInfo SET F_Name = '浙江省杭州市西湖区文三路'")));
    db.prompter().clear();
    click(window, "btnModify");
    QCOMPARE(address->text(), QStringLiteral("浙江省杭州市西湖区文三路"));
    QTest::mouseClick(address, Qt::LeftButton);
    QTest::keyClick(address, Qt::Key_End);
    QTest::keyClick(address, Qt::Key_Backspace);
    // Eleven characters remain, still one over the limit.
    QCOMPARE(address->text(), QStringLiteral("浙江省杭州市西湖区文三"));
    click(window, "btnSave");
    QCOMPARE(db.prompter().messageTexts(), QStringList {"联系地址不能超过10个字！"});
    // The refused save also moves focus to the offending box.
    QCOMPARE(QApplication::focusWidget(), address);
}

void TestSettings::homepageAndMail_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened"); // URL or mail address handed to the desktop, empty for none
    QTest::addColumn<bool>("warned");
    QTest::newRow("homepage without scheme") << "edtHomepage"
                                             << "www.varnel.cn"
                                             << "http://www.varnel.cn" << false;
    QTest::newRow("https kept") << "edtHomepage"
                                << "https://varnel.cn/a?b=1"
                                << "https://varnel.cn/a?b=1" << false;
    QTest::newRow("file refused") << "edtHomepage"
                                  << "file:///etc/passwd"
                                  << "" << true;
    QTest::newRow("program refused") << "edtHomepage"
                                     << "javascript:alert(1)"
                                     << "" << true;
    QTest::newRow("empty homepage") << "edtHomepage"
                                    << ""
                                    << "" << false;
    QTest::newRow("mail") << "edtEmail"
                          << "sales@varnel.com"
                          << "sales@varnel.com" << false;
    // A mail address that fails the address rule is neither opened nor warned about.
    QTest::newRow("mail too short") << "edtEmail"
                                    << "a@b.cn"
                                    << "" << false;
}

void TestSettings::homepageAndMail()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, opened);
    QFETCH(bool, warned);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    CompanyInfoWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *edit = window.findChild<QLineEdit *>(box);
    retype(edit, text);
    // Double-clicking asks the desktop to open the box's contents; the test desktop records URLs
    // and mail addresses instead.
    QTest::mouseDClick(edit, Qt::LeftButton);
    const QStringList calls = db.desktop().urls + db.desktop().mails;
    QCOMPARE(calls, opened.isEmpty() ? QStringList() : QStringList {opened});
    // A message of any kind counts as the warning.
    QCOMPARE(!db.prompter().messages.empty(), warned);
}

void TestSettings::mailAddressRule_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "li.si_2@mail-box.com" << true;
    QTest::newRow("two after the dot") << "a@b.cn" << false;
    QTest::newRow("three after the dot") << "a@bc.com" << true;
    QTest::newRow("nothing before @") << "@varnel.com" << false;
    QTest::newRow("two dots") << "a..b@varnel.com" << false;
    QTest::newRow("space") << "a b@varnel.com" << false;
    QTest::newRow("two @") << "a@b@varnel.com" << false;
    QTest::newRow("Chinese") << "张@varnel.com" << false;
    QTest::newRow("no dot") << "a@varnelcom" << false;
}

void TestSettings::mailAddressRule()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(CompanyInfoStore::isMailAddress(address), valid);
}

void TestSettings::settingsTakeEffectInTheNextWindow()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // The print templates are put in place first, because the page counts render the sales
    // document.
    QVERIFY(db.context().home().provideTemplates());
    Session &session = db.context().session();
    // The session is loaded from KeyValue as signing in does, so formats and rows per page start
    // from the stored defaults.
    session.SysKeyValues = keyValues(db);
    session.makeNumberFormats();
    // 25 lines at ten a page take 3 pages; once the print rows drop to 8, the same lines take 4 (8
    // + 8 + 8 + 1).
    QCOMPARE(salesDocumentPages(db, 25), 3); // ten rows a page

    {
        CustomSettingsWindow window(db.context());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Price decimals start at 2 and rows per page at 10.
        QCOMPARE(child<QSpinBox>(window, "rsPrice")->value(), 2);
        QCOMPARE(child<QSpinBox>(window, "rsPrintNum")->value(), 10);
        // Spinners as a user sets them: up arrow presses and typed numbers.
        auto *price = child<QSpinBox>(window, "rsPrice");
        QTest::mouseClick(price, Qt::LeftButton);
        QTest::keyClick(price, Qt::Key_Up);
        // Two up presses raise the price decimals from 2 to 4.
        QTest::keyClick(price, Qt::Key_Up);
        retype(child<QSpinBox>(window, "rsPrintNum"), QStringLiteral("8"));
        auto *autoCode = child<QCheckBox>(window, "cbZDcode");
        QTest::mouseClick(autoCode, Qt::LeftButton, {}, QPoint(8, autoCode->height() / 2)); // on its box
        auto *reminders = child<QCheckBox>(window, "cbAwoke");
        // The reminder box starts unchecked, so one click turns it on.
        QVERIFY(!reminders->isChecked());
        QTest::mouseClick(reminders, Qt::LeftButton, {}, QPoint(8, reminders->height() / 2));
        showTab(window, 1);
        retype(child<QLineEdit>(window, "edtZF1"), QStringLiteral("微信号"));
        click(window, "btnOk");
        QCOMPARE(db.prompter().messageTexts(), QStringList {"当前软件设置更改成功！"});
        // A successful OK closes the window.
        QVERIFY(!window.isVisible());
    }
    const QStringList stored = keyValues(db);
    QCOMPARE(stored.at(0), QStringLiteral("微信号"));
    // The second caption keeps its stored default.
    QCOMPARE(stored.at(1), QStringLiteral("字符项二"));
    // These are the quantity, price and total decimals; only the price changed, from 2 to 4.
    QCOMPARE(stored.mid(11, 3), (QStringList {"2", "4", "2"}));
    using namespace ConfigKeys;
    // Rows per page and both check boxes go to the ini configuration rather than to KeyValue.
    QCOMPARE(db.context().config().intValue(PrintRows.sectionName(), PrintRows.keyName(), 0), 8);
    QVERIFY(db.context().config().boolValue(AutoClientCode.sectionName(), AutoClientCode.keyName(), false));
    QVERIFY(db.context().config().boolValue(ReminderAtStart.sectionName(), ReminderAtStart.keyName(), false));

    // Without signing in again: the next client editor shows the caption...
    ClientEditor clientEditor(db.context());
    // Preparing a new record builds the pages, including the custom page read below.
    QVERIFY(clientEditor.prepare(EditMode::New));
    QStringList labels;
    for (QLabel *label : clientEditor.pages()->widget(ClientEditor::CustomPage)->findChildren<QLabel *>())
        labels << label->text();
    // The custom page labels each caption with a full-width colon after it.
    QVERIFY(labels.contains(QStringLiteral("微信号：")));

    // ...the next quotation shows prices with four decimals...
    QVERIFY(
        db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name) VALUES (1, 'HX', '华信')")));
    RecordManagerWindow quotations(db.context(), ManagerKind::Quotations);
    quotations.show();
    QVERIFY(QTest::qWaitForWindowExposed(&quotations));
    // The editor works on the quotation window's cursor and takes that window as parent.
    ManagerRecordEditor editor(db.context(), RecordManagerKinds::of(ManagerKind::Quotations), quotations.cursor(),
                               &quotations);
    QVERIFY(editor.prepare(EditMode::New));
    QSqlQuery client(db.database().connection());
    QVERIFY(db.data().OpenQuery(client, QStringLiteral("SELECT * FROM t_client")) && client.next());
    // The client comes from the row just inserted.
    editor.setClient(rowValues(client));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QWidget *priceBox = editor.control(QStringLiteral("F_price"));
    retype(priceBox, QStringLiteral("16.3333"));
    QTest::keyClick(priceBox, Qt::Key_Return);
    // The price keeps all four decimals and gains the currency sign, as the new format requires.
    QCOMPARE(priceBox->findChild<QLineEdit *>()->text(), QStringLiteral("￥16.3333"));

    // ...and the next sales document prints eight rows a page.
    QCOMPARE(salesDocumentPages(db, 25), 4);
}

void TestSettings::brokenDecimalsFallBackWithNotice()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QSqlQuery ids(db.database().connection());
    QVERIFY(db.data().OpenQuery(ids, QStringLiteral("SELECT F_ID FROM KeyValue ORDER BY F_ID")));
    QList<qint64> rows;
    while (ids.next())
        rows.append(ids.value(0).toLongLong());
    // At least fourteen rows are needed, because the test writes to the 12th and the 14th.
    QVERIFY(rows.size() >= 14);
    // Row 11 holds the quantity decimals and row 13 the total decimals, as the notice below names
    // them; "abc" is no number, and "12" is rejected as well.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE KeyValue SET F_Value = 'abc' WHERE F_ID = ?"), {rows.at(11)}));
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE KeyValue SET F_Value = '12' WHERE F_ID = ?"), {rows.at(13)}));

    // Signing in falls back to two decimals rather than a broken format.
    Session session;
    session.SysKeyValues = keyValues(db);
    session.makeNumberFormats();
    // The quantity format falls back to two optional decimals, and the total to two fixed ones
    // with the currency sign.
    QCOMPARE(session.AmountFormat, QStringLiteral("0.##"));
    QCOMPARE(session.TotalFormat, QStringLiteral("￥,0.00"));

    CustomSettingsWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The notice may arrive after the window is shown, so the count is polled.
    QTRY_COMPARE(db.prompter().messages.size(), size_t(1));
    const QString notice = db.prompter().messages.front().text;
    QVERIFY2(notice.contains(QStringLiteral("数量的小数位数“abc”"))
                 && notice.contains(QStringLiteral("金额的小数位数“12”")),
             qPrintable(notice));
    QCOMPARE(db.prompter().messages.front().kind, MessageKind::Warning);
    // Both broken settings show the fallback 2 in their spinners.
    QCOMPARE(child<QSpinBox>(window, "rsAmount")->value(), 2);
    QCOMPARE(child<QSpinBox>(window, "rsTotal")->value(), 2);
    click(window, "btnOk");
    // OK writes the fallback 2 over both broken values, and the price stays at 2.
    QCOMPARE(keyValues(db).mid(11, 3), (QStringList {"2", "2", "2"}));
}

void TestSettings::missingSettingRowsAreAdded()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Keeps the first ten KeyValue rows by F_ID and removes the rest, as the count below confirms.
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM KeyValue WHERE F_ID > (SELECT min(F_ID) + 9 FROM KeyValue)")));
    QCOMPARE(keyValues(db).size(), 10);
    CustomSettingsStore store(db.context());
    auto settings = store.load();
    QVERIFY(settings);
    settings->captions[10] = QStringLiteral("到期日");
    settings->priceDecimals = 3;
    // Saving with four rows missing adds them instead of updating nothing.
    QVERIFY(store.save(*settings).ok);
    const QStringList stored = keyValues(db);
    QCOMPARE(stored.size(), 14);
    // Row 9 was kept and holds its default; rows 10 to 13 were added with the given caption and
    // decimals.
    QCOMPARE(stored.at(9), QStringLiteral("日期项二"));
    QCOMPARE(stored.at(10), QStringLiteral("到期日"));
    QCOMPARE(stored.mid(11), (QStringList {"2", "3", "2"}));
    // The save also rebuilds the session formats: three price decimals give two fixed places and
    // one optional.
    QCOMPARE(db.context().session().PriceFormat, QStringLiteral("￥,0.00#"));
}

void TestSettings::refusedWritesAreNotSuccess()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    Session &session = db.context().session();
    // The session starts from the stored values, so the checks after the failed save can show they
    // are unchanged.
    session.SysKeyValues = keyValues(db);
    session.makeNumberFormats();
    // The price decimals are refused after the captions before them were written: nothing stays.
    QVERIFY(refuseUpdates(db.database(), QStringLiteral("KeyValue"), QStringLiteral("4")));
    {
        CustomSettingsWindow window(db.context());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        retype(child<QSpinBox>(window, "rsPrice"), QStringLiteral("4"));
        retype(child<QSpinBox>(window, "rsPrintNum"), QStringLiteral("8"));
        showTab(window, 1);
        retype(child<QLineEdit>(window, "edtZF1"), QStringLiteral("微信号"));
        click(window, "btnOk");
        QCOMPARE(db.prompter().messageTexts(), QStringList {"保存失败，请检测数据库连接！"});
        QCOMPARE(db.prompter().messages.front().kind, MessageKind::Error);
        QVERIFY(window.isVisible()); // what was typed stays for another try
        QCOMPARE(child<QLineEdit>(window, "edtZF1")->text(), QStringLiteral("微信号"));
    }
    // The caption written before the refused row is back at its default, and the session keeps its
    // old formats. The ini file returns the default 0, so rows per page were never written.
    QCOMPARE(keyValues(db).first(), QStringLiteral("字符项一"));
    QCOMPARE(session.keyValue(1), QStringLiteral("字符项一"));
    QCOMPARE(session.PriceFormat, QStringLiteral("￥,0.00"));
    using ConfigKeys::PrintRows;
    QCOMPARE(db.context().config().intValue(PrintRows.sectionName(), PrintRows.keyName(), 0), 0);

    db.prompter().clear();
    // With no value given, every SysInfo update is refused.
    QVERIFY(refuseUpdates(db.database(), QStringLiteral("SysInfo")));
    session.CompanyName = QStringLiteral("原公司");
    CompanyInfoWindow company(db.context());
    company.show();
    QVERIFY(QTest::qWaitForWindowActive(&company));
    retype(child<QLineEdit>(company, "edtCode"), QStringLiteral("新公司"));
    click(company, "btnSave");
    QCOMPARE(db.prompter().messageTexts(), QStringList {"保存失败，请检测数据库连接！"});
    // The session's company name changes only after a successful write.
    QCOMPARE(session.CompanyName, QStringLiteral("原公司"));
    // The typed text stays in the box for another try.
    QCOMPARE(child<QLineEdit>(company, "edtCode")->text(), QStringLiteral("新公司"));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
