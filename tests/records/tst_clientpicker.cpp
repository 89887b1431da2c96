/*
 * Tests the client picker and the SQL that ClientPickQuery builds for it. A fixture of four
 * clients is written into a fresh TestDatabase, with rows whose names and addresses hold a quote,
 * a percent sign and an underscore, plus exactly two client-type codes. statement() runs the built
 * statement against the fixture for each filter and session scope and compares the codes it
 * returns in F_code order. The other slots build a ClientPicker directly, or open it through the
 * modal PickClient. They drive it through its value list, its search boxes, its buttons and its
 * keys. For the modal case a zero-delay timer reaches the dialog, since PickClient returns only
 * after the dialog has closed.
 */
#include "core/Session.h"
#include "records/ClientPickQuery.h"
#include "records/ClientPicker.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"
#include "widgets/ValueListPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Binds every value as a parameter and returns RunSQL's success, so that addFixture can chain the
// inserts with && and stop at the first failure.
bool addClient(TestDatabase &db, int number, const QString &code, const QString &name, const QString &address,
               const QString &type, const QString &salesman)
{
    return db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_address, F_type, "
                                           "F_empName) VALUES (?, ?, ?, ?, ?, ?)"),
                            {number, code, name, address, type, salesman});
}

bool addFixture(TestDatabase &db)
{
    // Rows go in with the codes out of order (C003 first), so any code order seen later comes from
    // sorting, not from insertion. Deleting the existing 'clttype' codes before inserting two
    // leaves exactly two client types. The value-list checks count on that: "全部" plus these two
    // makes three rows.
    return addClient(db, 1, "C003", "华东机械厂", "上海市浦东新区", "经销商", "张三")
        && addClient(db, 2, "C001", "O'Brien 贸易", "北京市朝阳区", "终端", "李四")
        && addClient(db, 3, "C002", "华南五金", "广州市天河区", "经销商", "O'Neil")
        && addClient(db, 4, "X100", "100%纯棉", "上海市_黄浦区", "终端", "张三")
        && db.data().RunSQL(QStringLiteral("DELETE FROM t_code WHERE F_type = 'clttype'"))
        && db.data().RunSQL(QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES ('clttype', '经销商'), "
                                           "('clttype', '终端')"));
}

// Runs a built statement with its bound parameters and collects F_code from each row. The ordering
// is appended, so results compare in code order whatever order the statement itself would give.
QStringList codesOf(TestDatabase &db, const SqlCondition &statement)
{
    QSqlQuery query(db.database().connection());
    QStringList codes;
    // A failed open returns a one-item marker list, so QCOMPARE shows a mismatch rather than an
    // empty list that could equal an expected empty result.
    if (!db.data().OpenQuery(query, statement.sql + QStringLiteral("order by F_code"), statement.params))
        return {QStringLiteral("<failed>")};
    while (query.next())
        codes.append(query.value(QStringLiteral("F_code")).toString());
    return codes;
}

// Reads F_code from the picker's model row by row, so comparisons check the order the picker
// actually shows.
QStringList listed(ClientPicker &picker)
{
    QStringList codes;
    for (int row = 0; row < picker.model()->rowCount(); ++row)
        codes.append(picker.model()->value(row, QStringLiteral("F_code")).toString());
    return codes;
}

} // namespace

// QTest runs each private slot in turn, and a slot with a _data partner runs once per row added
// there.
class TestClientPicker : public QObject
{
    Q_OBJECT
private slots:
    void statement_data();
    void statement();
    void listsEveryAllowedClientInCodeOrder();
    void chooseCopiesTheRow();
    void enterInTheListChooses();
    void closingChoosesNothing();
    void listNumbersShowInTheNarrowPanel();
};

// scope is the session's CurEmpFlag. With 0 every client is allowed. With 1 only the operator's
// own clients are allowed, which in the fixture are C003 and X100. With 2 only the clients of the
// listed salesmen are allowed, which gives C001 and C002.
void TestClientPicker::statement_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("listValue");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("common"); // the name and the address read in code order, not by the index
    const QStringList all {"C001", "C002", "C003", "X100"};
    QTest::newRow("nothing narrows") << ""
                                     << ""
                                     << ""
                                     << "" << 0 << all << false;
    // Boxes holding only spaces count as empty, so all four codes come back, as with no filter at
    // all.
    QTest::newRow("blank boxes narrow nothing") << "  "
                                                << " "
                                                << ""
                                                << "" << 0 << all << false;
    QTest::newRow("name contained") << "华"
                                    << ""
                                    << ""
                                    << "" << 0 << QStringList {"C002", "C003"} << false;
    // Matching the name with a quote in it only works when the text is bound as a parameter rather
    // than spliced into the SQL.
    QTest::newRow("name with a quote is bound") << "O'Brien"
                                                << ""
                                                << ""
                                                << "" << 0 << QStringList {"C001"} << false;
    // "%" and "_" must match literally. Unescaped, "100%" would match any name starting with
    // "100". Likewise "市_" would match every address with a character after 市, which here is all
    // four, instead of only X100's.
    QTest::newRow("percent is a character") << "100%"
                                            << ""
                                            << ""
                                            << "" << 0 << QStringList {"X100"} << false;
    QTest::newRow("underscore is a character") << ""
                                               << ""
                                               << "市_"
                                               << "" << 0 << QStringList {"X100"} << false;
    // "c00" matches C001, C002 and C003 but not X100, which shows that code matching ignores case.
    QTest::newRow("code contained, any case") << ""
                                              << "c00"
                                              << ""
                                              << "" << 0 << QStringList {"C001", "C002", "C003"} << false;
    QTest::newRow("address and name together") << "华"
                                               << ""
                                               << "上海"
                                               << "" << 0 << QStringList {"C003"} << false;
    QTest::newRow("list value exact") << ""
                                      << ""
                                      << ""
                                      << "经销商" << 0 << QStringList {"C002", "C003"} << false;
    QTest::newRow("own clients only") << ""
                                      << ""
                                      << ""
                                      << "" << 1 << QStringList {"C003", "X100"} << false;
    QTest::newRow("own clients and a search") << "华"
                                              << ""
                                              << ""
                                              << "" << 1 << QStringList {"C003"} << false;
    // Sets commonName and commonAddress. The expected result is the same as in the "address and
    // name together" row, so the alternative way of reading the name and address must not change
    // what matches.
    QTest::newRow("name and address read in code order") << "华"
                                                         << ""
                                                         << "上海"
                                                         << "" << 0 << QStringList {"C003"} << true;
    QTest::newRow("listed salesmen, a quote in a name") << ""
                                                        << ""
                                                        << ""
                                                        << "" << 2 << QStringList {"C001", "C002"} << false;
}

// Builds a session from the row's scope, with a fixed operator name and a list of two salesmen,
// one of them containing a quote. It then compares the codes the built statement returns against
// the row's expected codes.
void TestClientPicker::statement()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, address);
    QFETCH(QString, listValue);
    QFETCH(int, scope);
    QFETCH(QStringList, codes);
    QFETCH(bool, common);
    TestDatabase db;
    QVERIFY(addFixture(db));
    Session session;
    session.CurOperName = QStringLiteral("张三");
    session.CurEmpFlag = scope;
    session.CurEmpNames = {QStringLiteral("李四"), QStringLiteral("O'Neil")};
    ClientPickFilter filter;
    filter.name = name;
    filter.code = code;
    filter.address = address;
    // listKind 0 selects client type as the value-list field, so listValue is compared with F_type
    // exactly.
    filter.listKind = 0;
    filter.listValue = listValue;
    filter.commonName = common;
    filter.commonAddress = common;
    QCOMPARE(codesOf(db, ClientPickQuery::statement(db.database().dialect(), session, filter)), codes);
}

// Value-list row 1 is the first client type, which narrows the list to C002 and C003. Typing one
// character and then a second narrows it further, from two clients to C003 alone. Going back to
// row 0, "全部", drops the type filter but keeps the typed name, so C003 stays the only client.
void TestClientPicker::listsEveryAllowedClientInCodeOrder()
{
    TestDatabase db;
    QVERIFY(addFixture(db));
    ClientPicker picker(db.context(), PickTarget::Activity);
    QCOMPARE(picker.windowTitle(), QStringLiteral("客户档案记录选择"));
    QCOMPARE(listed(picker), (QStringList {"C001", "C002", "C003", "X100"}));
    // The value list holds "全部" and the client types; choosing one narrows the list.
    QTableWidget *values = picker.valueList()->list();
    QCOMPARE(values->rowCount(), 3);
    QCOMPARE(values->item(0, 1)->text(), QStringLiteral("全部"));
    values->setCurrentCell(1, 1);
    QCOMPARE(listed(picker), (QStringList {"C002", "C003"}));
    // Typed as the user types, one character at a time: the index finds one or two characters too.
    auto *name = picker.findChild<QLineEdit *>(QStringLiteral("edtName"));
    typeText(name, QStringLiteral("华"));
    QCOMPARE(listed(picker), (QStringList {"C002", "C003"}));
    typeText(name, QStringLiteral("东"));
    QCOMPARE(listed(picker), (QStringList {"C003"}));
    values->setCurrentCell(0, 1);
    QCOMPARE(listed(picker), (QStringList {"C003"}));

    // A salesman limited to his own clients sees only those.
    db.context().session().CurEmpFlag = 1;
    db.context().session().CurOperName = QStringLiteral("张三");
    ClientPicker own(db.context(), PickTarget::SalesDocument);
    QCOMPARE(listed(own), (QStringList {"C003", "X100"}));
}

// PickClient runs the dialog modally. The zero-delay timer fires inside its event loop, narrows by
// code and clicks BitBtn1 to choose. `closed` proves the callback ran before PickClient returned.
// The returned row carries every column of the client, including ones the test never typed.
void TestClientPicker::chooseCopiesTheRow()
{
    TestDatabase db;
    QVERIFY(addFixture(db));
    QVariantMap chosen;
    bool closed = false;
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<ClientPicker *>(QApplication::activeModalWidget());
        QVERIFY(picker);
        picker->findChild<QLineEdit *>(QStringLiteral("edtCode"))->setText(QStringLiteral("C002"));
        QCOMPARE(listed(*picker), QStringList {"C002"});
        picker->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        closed = true;
    });
    const auto row = ClientPicker::PickClient(db.context(), PickTarget::Quotation, nullptr);
    QVERIFY(closed);
    QVERIFY(row.has_value());
    QCOMPARE(row->value(QStringLiteral("F_name")).toString(), QStringLiteral("华南五金"));
    QCOMPARE(row->value(QStringLiteral("F_cltID")).toInt(), 3);
    QCOMPARE(row->value(QStringLiteral("F_empName")).toString(), QStringLiteral("O'Neil"));
}

// Typed into the code box, then down into the list and Enter: the client is chosen.
void TestClientPicker::enterInTheListChooses()
{
    TestDatabase db;
    QVERIFY(addFixture(db));
    QTimer::singleShot(0, [] {
        auto *picker = qobject_cast<ClientPicker *>(QApplication::activeModalWidget());
        QVERIFY(picker);
        auto *code = picker->findChild<QLineEdit *>(QStringLiteral("edtCode"));
        code->setFocus();
        QTest::keyClicks(code, QStringLiteral("C002"));
        QTableView *view = picker->grid()->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(picker->model()->index(0, 1)).center());
        QTest::keyClick(view, Qt::Key_Return);
        if (picker->isVisible())
            picker->reject();
    });
    const auto row = ClientPicker::PickClient(db.context(), PickTarget::SalesDocument, nullptr);
    QVERIFY(row.has_value());
    QCOMPARE(row->value(QStringLiteral("F_name")).toString(), QStringLiteral("华南五金"));
}

// Escape rejects the dialog, so PickClient returns no value.
void TestClientPicker::closingChoosesNothing()
{
    TestDatabase db;
    QVERIFY(addFixture(db));
    QTimer::singleShot(0, [] {
        auto *picker = qobject_cast<ClientPicker *>(QApplication::activeModalWidget());
        QVERIFY(picker);
        QTest::keyClick(picker, Qt::Key_Escape);
    });
    QVERIFY(!ClientPicker::PickClient(db.context(), PickTarget::SalesQuery, nullptr).has_value());

    // An empty list has nothing to choose: 确定 keeps the dialog open.
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_client")));
    // With t_client emptied, choose() returns false and leaves chosen() empty instead of closing
    // the dialog with no row.
    ClientPicker empty(db.context(), PickTarget::SalesDocument);
    QVERIFY(!empty.choose());
    QVERIFY(empty.chosen().isEmpty());
}

// The list of client types beside the clients shows its row numbers: its narrow panel never
// scrolls them out of sight, whichever row is chosen.
void TestClientPicker::listNumbersShowInTheNarrowPanel()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addFixture(db));
    ClientPicker picker(db.context(), PickTarget::Activity);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QTableWidget *list = picker.findChild<QTableWidget *>(QStringLiteral("vleList"));
    QVERIFY(list);
    // QTRY_COMPARE polls the row count until it reaches three or the wait runs out.
    QTRY_COMPARE(list->rowCount(), 3);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2, 1)).center());
    QCOMPARE(list->currentRow(), 2);
    for (int row = 0; row < list->rowCount(); ++row) {
        const QRect number = list->visualItemRect(list->item(row, 0));
        QCOMPARE(list->item(row, 0)->text(), QString::number(row));
        QVERIFY(number.left() >= 0 && number.right() < list->viewport()->width());
        QVERIFY(number.width() > list->fontMetrics().horizontalAdvance(list->item(row, 0)->text()));
    }
    const QRect name = list->visualItemRect(list->item(1, 1));
    QVERIFY(name.right() < list->viewport()->width() + 1);
}

QTEST_MAIN(TestClientPicker)
#include "tst_clientpicker.moc"
