/*
 * Exercises the sales document: line amounts kept as whole units, totals, numbering by day,
 * required fields, changes, deletion, concurrent saves and the day list filtered by salesman. Each
 * test opens its own TestDatabase, inserts clients with addClient, fills a SalesDocument through
 * fillDocument or the row buffer, saves, and reads the tables back through count. Each document is
 * started with startNew or load before its header and lines are edited. Because save takes the day
 * as an argument, moving the test clock between saves changes the day used in the number.
 */
#include "core/SalesAmount.h"
#include "core/Session.h"
#include "db/Database.h"
#include "sales/SalesDocument.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QTest>

#include <thread>

namespace {

// Client number used by most tests. fillDocument always writes this number and the matching name
// into the header.
constexpr qint64 ClientNumber = 7;

// Inserts a client row whose code and name are derived from its number, with the given salesman,
// and returns whether the SQL ran.
bool addClient(TestDatabase &db, qint64 number = ClientNumber, const QString &salesman = QStringLiteral("张三"))
{
    return db.data().RunSQL(
        QStringLiteral(
            "INSERT INTO t_client (F_cltID, F_code, F_name, F_empName, F_country) VALUES (?, ?, ?, ?, '中国')"),
        {number, QStringLiteral("C%1").arg(number), QStringLiteral("客户%1").arg(number), salesman});
}

// Returns the first value of a single-value query as an integer, or -1 when none comes back.
// Besides counts, it also reads single ids and client numbers.
qint64 count(TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    return db.data().GetIntValue(sql, params).value_or(-1);
}

// A document of the client with one line per amount (price = amount, quantity 1, rate 1).
void fillDocument(SalesDocument &document, const QList<double> &prices, const QString &shipper = QStringLiteral("李四"))
{
    // These header fields are overwritten on every call, so tests that need another client set
    // clientNumber again after calling this.
    document.header().clientNumber = ClientNumber;
    document.header().clientName = QStringLiteral("客户7");
    document.header().shipper = shipper;
    RowBuffer &lines = document.lines();
    for (double price : prices) {
        // Each price becomes its own row. updateLineAmount then derives F_totalPrice from the
        // price, the quantity in F_amount and the row's rate.
        const int row = lines.appendRow(SalesDocument::newLineValues());
        lines.setValue(row, QStringLiteral("F_GDcode"), QStringLiteral("000001"));
        lines.setValue(row, QStringLiteral("F_GDname"), QStringLiteral("螺丝"));
        lines.setValue(row, QStringLiteral("F_price"), price);
        lines.setValue(row, QStringLiteral("F_amount"), 1.0);
        document.updateLineAmount(row);
    }
}

} // namespace

class TestSalesDocument : public QObject
{
    Q_OBJECT
private slots:
    void lineAmount_data();
    void lineAmount();
    void totalIsExactSumOfWrittenLines();
    void newDocumentTakesOperatorAndNumber();
    void numberingAcrossMidnightAndFullDay();
    void changeKeepsNumberAndClient();
    void requiredFields();
    void entryForAClientWithoutNumberOrDeleted();
    void twoCopiesSaveAtOnce();
    void failedSaveIsRetried();
    void updateOfDeletedDocumentRollsBack();
    void deleteRemovesLinesAndHeader();
    void dayListFollowsSalesmanRestriction();
};

void TestSalesDocument::lineAmount_data()
{
    // Price, quantity and rate are QVariants so that rows can also pass null values. Units are the
    // expected line amount in ten-thousandths.
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QVariant>("quantity");
    QTest::addColumn<QVariant>("rate");
    QTest::addColumn<qint64>("units");
    // 12.5 x 3 = 37.5, and times 0.9 that gives 33.75, which is 337500 units.
    QTest::newRow("12.5 x 3 x 0.9") << QVariant(12.5) << QVariant(3.0) << QVariant(0.9) << qint64(337500);
    QTest::newRow("rate back to 1") << QVariant(12.5) << QVariant(3.0) << QVariant(1.0) << qint64(375000);
    QTest::newRow("blank rate counts as 1") << QVariant(12.5) << QVariant(3.0) << QVariant() << qint64(375000);
    QTest::newRow("rate 0 is free") << QVariant(12.5) << QVariant(3.0) << QVariant(0.0) << qint64(0);
    // A null quantity yields zero, while the row above shows that a null rate counts as 1.
    QTest::newRow("blank quantity") << QVariant(12.5) << QVariant() << QVariant(1.0) << qint64(0);
    // The double nearest 2.67485 lies below it; the typed decimal is an exact tie, to even.
    QTest::newRow("price tie down to even") << QVariant(2.67485) << QVariant(1.0) << QVariant(1.0) << qint64(26748);
    QTest::newRow("price tie up to even") << QVariant(2.67495) << QVariant(1.0) << QVariant(1.0) << qint64(26750);
    // 1.0001 x 0.5 = 0.50005 ties at the fifth place and goes to the even 0.5000. 1.0003 x 0.5 =
    // 0.50015 goes to 0.5002.
    QTest::newRow("product tie down") << QVariant(1.0001) << QVariant(0.5) << QVariant(1.0) << qint64(5000);
    QTest::newRow("product tie up") << QVariant(1.0003) << QVariant(0.5) << QVariant(1.0) << qint64(5002);
    QTest::newRow("0.1 x 3 is 0.3") << QVariant(0.1) << QVariant(3.0) << QVariant(1.0) << qint64(3000);
    // 12.5 x -2 x 0.9 = -22.5: negative amounts keep their sign, and the tie case below rounds to
    // even the same way.
    QTest::newRow("negative quantity") << QVariant(12.5) << QVariant(-2.0) << QVariant(0.9) << qint64(-225000);
    QTest::newRow("negative tie to even") << QVariant(1.0001) << QVariant(-0.5) << QVariant(1.0) << qint64(-5000);
    // 1.23456 x 10 would be 12.3456, yet 123460 expects 12.346. So the price is first rounded to
    // four places, 1.2346, and then multiplied.
    QTest::newRow("price beyond four places") << QVariant(1.23456) << QVariant(10.0) << QVariant(1.0) << qint64(123460);
}

void TestSalesDocument::lineAmount()
{
    QFETCH(QVariant, price);
    QFETCH(QVariant, quantity);
    QFETCH(QVariant, rate);
    QFETCH(qint64, units);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    SalesDocument document(db.database(), db.context().session(), SalesDocument::Form::DocumentWindow);
    QVERIFY(document.startNew(db.clock().today()));
    RowBuffer &lines = document.lines();
    // A bare row without newLineValues, so each column holds only what this data row sets,
    // including a null rate.
    const int row = lines.appendRow();
    QVERIFY(lines.setValue(row, QStringLiteral("F_price"), price));
    QVERIFY(lines.setValue(row, QStringLiteral("F_amount"), quantity));
    QVERIFY(lines.setValue(row, QStringLiteral("F_rate"), rate));
    QVERIFY(document.updateLineAmount(row));
    // The stored double converts back to exactly the expected units, and it also equals the double
    // those units produce, so no drift is left in the field.
    QCOMPARE(SalesAmount::toUnits(lines.value(row, QStringLiteral("F_totalPrice")).toDouble()).value_or(-1), units);
    QCOMPARE(lines.value(row, QStringLiteral("F_totalPrice")).toDouble(), SalesAmount::toDouble(units));
}

void TestSalesDocument::totalIsExactSumOfWrittenLines()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db));
    SalesDocument document(db.database(), db.context().session(), SalesDocument::Form::DocumentWindow);
    QVERIFY(document.startNew(db.clock().today()));
    fillDocument(document, {0.1, 0.2});
    // The double sum of 0.1 and 0.2 is not 0.3. A totalUnits of 3000 shows that the total adds the
    // rounded line units instead.
    QVERIFY(0.1 + 0.2 != 0.3); // what summing doubles would store
    QCOMPARE(document.totalUnits(), qint64(3000));
    // An amount the operator overwrote counts as written.
    const int row = document.lines().appendRow(SalesDocument::newLineValues());
    document.lines().setValue(row, QStringLiteral("F_GDname"), QStringLiteral("运费"));
    // This row gets no price and no call to updateLineAmount, so the 0.7 typed into F_totalPrice
    // is taken as it stands. 0.1 + 0.2 + 0.7 then gives a stored total of exactly 1.0.
    document.lines().setValue(row, QStringLiteral("F_totalPrice"), 0.7);
    QVERIFY(document.save(db.clock().today()).ok);
    QCOMPARE(db.data().GetFloatValue(QStringLiteral("SELECT F_totalPrice FROM t_XSrec")).value_or(-1), 1.0);
    QCOMPARE(document.header().total, 1.0);
}

void TestSalesDocument::newDocumentTakesOperatorAndNumber()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db));
    db.context().session().CurOperName = QStringLiteral("王五");
    // Both forms must copy the session's current operator into a new header, and both save under
    // the same client on the same day.
    for (const auto form : {SalesDocument::Form::DocumentWindow, SalesDocument::Form::EntryDialog}) {
        SalesDocument document(db.database(), db.context().session(), form);
        QVERIFY(document.startNew(db.clock().today(), ClientNumber));
        QCOMPARE(document.header().operName, QStringLiteral("王五"));
        fillDocument(document, {5});
        QVERIFY(document.save(db.clock().today()).ok);
    }
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec WHERE F_operName = ?"), {QStringLiteral("王五")}),
             2);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec WHERE F_date = ? AND F_cltID = ?"),
                   {db.clock().today(), ClientNumber}),
             2);
    // The two saves on the same day got consecutive three-digit sequences, and each wrote its
    // single line under its own code.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_code IN (?, ?)"),
                   {QStringLiteral("XS20261211001"), QStringLiteral("XS20261211002")}),
             2);
}

void TestSalesDocument::numberingAcrossMidnightAndFullDay()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db));
    // Saves a one-line document and returns its number, or the refusal message when the save
    // fails, so one comparison checks either outcome.
    auto saveOne = [&db](SalesDocument::Form form = SalesDocument::Form::DocumentWindow) {
        SalesDocument document(db.database(), db.context().session(), form);
        document.startNew(db.clock().today());
        fillDocument(document, {1});
        const SaveOutcome outcome = document.save(db.clock().today());
        return outcome.ok ? document.header().code : outcome.message;
    };
    // One second before and one second after midnight: the number follows the day passed to save,
    // and the sequence starts again at 001 on the new day.
    db.clock().set(QDateTime(QDate(2026, 12, 11), QTime(23, 59, 59)));
    QCOMPARE(saveOne(), QStringLiteral("XS20261211001"));
    db.clock().set(QDateTime(QDate(2026, 12, 12), QTime(0, 0, 1)));
    QCOMPARE(saveOne(), QStringLiteral("XS20261212001"));
    QCOMPARE(saveOne(), QStringLiteral("XS20261212002"));

    // A bare header numbered 999 on this day makes the next save on the same day be refused as a
    // full day.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code, F_date) VALUES (?, ?, ?)"),
                             {ClientNumber, QStringLiteral("XS20261212999"), db.clock().today()}));
    SalesDocument full(db.database(), db.context().session(), SalesDocument::Form::DocumentWindow);
    full.startNew(db.clock().today());
    fillDocument(full, {1, 2});
    const SaveOutcome refused = full.save(db.clock().today());
    QVERIFY(!refused.ok);
    QCOMPARE(refused.message, SalesDocument::dayFullMessage());
    QVERIFY(full.isNew());
    // The refused save leaves the document new, with both lines kept and still marked modified. No
    // detail rows are written, so the count stays at the 3 single lines of the earlier saves.
    QCOMPARE(full.lines().rowCount(), 2);
    QVERIFY(full.lines().isModified());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail")), 3);
    // The next day numbers from 001 again and the kept lines are written then.
    db.clock().set(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    QVERIFY(full.save(db.clock().today()).ok);
    QCOMPARE(full.header().code, QStringLiteral("XS20261213001"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_code = ?"), {full.header().code}), 2);
}

void TestSalesDocument::changeKeepsNumberAndClient()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db));
    QVERIFY(addClient(db, 8));
    SalesDocument document(db.database(), db.context().session(), SalesDocument::Form::EntryDialog);
    document.startNew(db.clock().today(), ClientNumber);
    fillDocument(document, {1, 2});
    QVERIFY(document.save(db.clock().today()).ok);
    // The id and code of this first save are kept so the same header can be loaded and checked
    // later.
    const qint64 id = document.header().id;
    const QString code = document.header().code;

    // Changed on another day, and with a number that another document took meanwhile.
    db.clock().set(QDateTime(QDate(2026, 12, 20), QTime(10, 0)));
    SalesDocument change(db.database(), db.context().session(), SalesDocument::Form::EntryDialog);
    // Loading by id brings back the stored number and both lines, whatever day the clock now
    // shows.
    QVERIFY(change.load(id));
    QCOMPARE(change.header().code, code);
    QCOMPARE(change.lines().rowCount(), 2);
    change.header().clientNumber = 8; // the entry from the client never moves a document
    change.header().operName = QStringLiteral("原录入人");
    // Removing row 0 drops the line priced 1, so the line priced 2 becomes row 0. With quantity 4
    // its amount is 2 x 4 = 8.
    change.lines().removeRow(0);
    change.lines().setValue(0, QStringLiteral("F_amount"), 4.0);
    QVERIFY(change.updateLineAmount(0));
    QVERIFY(change.save(db.clock().today()).ok);
    QCOMPARE(change.header().code, code);
    // The header keeps its code, its first client and its first day, although the client number
    // was changed and the save ran on a later day.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec WHERE F_code = ? AND F_cltID = ? AND F_date = ?"),
                   {code, ClientNumber, QDate(2026, 12, 11)}),
             1);
    // Only the remaining line is stored, so the removed row is deleted from the detail table.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_code = ?"), {code}), 1);
    // The header total is worked out again from the one remaining line, giving 8.0.
    QCOMPARE(db.data().GetFloatValue(QStringLiteral("SELECT F_totalPrice FROM t_XSrec")).value_or(-1), 8.0);

    // The document window may move it to another client.
    SalesDocument window(db.database(), db.context().session(), SalesDocument::Form::DocumentWindow);
    QVERIFY(window.load(id));
    window.header().clientNumber = 8;
    QVERIFY(window.save(db.clock().today()).ok);
    // count reads the single client number here, which shows that the window saved the move to
    // client 8.
    QCOMPARE(count(db, QStringLiteral("SELECT F_cltID FROM t_XSrec WHERE F_ID = ?"), {id}), 8);
}

void TestSalesDocument::requiredFields()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    SalesDocument window(db.database(), db.context().session(), SalesDocument::Form::DocumentWindow);
    window.startNew(db.clock().today());
    QCOMPARE(window.save(db.clock().today()).message, QStringLiteral("销售客户不能为空！"));
    SalesDocument entry(db.database(), db.context().session(), SalesDocument::Form::EntryDialog);
    // The entry dialog has a client but no shipper. The outcome names F_FHemp so the form can put
    // the focus on that field.
    entry.startNew(db.clock().today(), ClientNumber);
    const SaveOutcome outcome = entry.save(db.clock().today());
    QCOMPARE(outcome.message, QStringLiteral("发货人不能为空！"));
    QCOMPARE(outcome.focusField, QStringLiteral("F_FHemp"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec")), 0);

    // A NUL character, which PostgreSQL cannot store, is refused on both engines, naming the field.
    QVERIFY(addClient(db));
    SalesDocument nul(db.database(), db.context().session(), SalesDocument::Form::DocumentWindow);
    QVERIFY(nul.startNew(db.clock().today()));
    fillDocument(nul, {1.0});
    // QChar(0) is appended to the memo. The refusal names F_memo1 as the focus field, and no
    // header is written.
    nul.header().memo = QStringLiteral("备注") + QChar(0);
    const SaveOutcome refused = nul.save(db.clock().today());
    QCOMPARE(refused.message, QStringLiteral("备注不能含有空字符！"));
    QCOMPARE(refused.focusField, QStringLiteral("F_memo1"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec")), 0);
}

void TestSalesDocument::entryForAClientWithoutNumberOrDeleted()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db, 5));
    QVERIFY(addClient(db, 0)); // imported, waiting for its number
    // count reads the row id of the client numbered 0, which is then set as the header's clientId.
    const qint64 waiting = count(db, QStringLiteral("SELECT F_ID FROM t_client WHERE F_cltID = 0"));
    SalesDocument document(db.database(), db.context().session(), SalesDocument::Form::EntryDialog);
    document.startNew(db.clock().today(), 0);
    document.header().clientId = waiting;
    fillDocument(document, {1});
    // fillDocument set the number to 7, so it is set back to 0 to mark the client as still waiting
    // for its number.
    document.header().clientNumber = 0;
    QVERIFY(document.save(db.clock().today()).ok);
    // With clients numbered 5 and 0, the save hands out 6 and writes it into the client row, the
    // header table and the in-memory header.
    QCOMPARE(document.header().clientNumber, 6);
    QCOMPARE(count(db, QStringLiteral("SELECT F_cltID FROM t_client WHERE F_ID = ?"), {waiting}), 6);
    QCOMPARE(count(db, QStringLiteral("SELECT F_cltID FROM t_XSrec")), 6);

    // A client deleted meanwhile gets no document.
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_client WHERE F_ID = ?"), {waiting}));
    SalesDocument orphan(db.database(), db.context().session(), SalesDocument::Form::EntryDialog);
    orphan.startNew(db.clock().today(), 6);
    orphan.header().clientId = waiting;
    fillDocument(orphan, {1});
    orphan.header().clientNumber = 6;
    // The header still points to the deleted client's row id, so save refuses. The counts below
    // show that no header and no line were added.
    const SaveOutcome refused = orphan.save(db.clock().today());
    QCOMPARE(refused.message, QStringLiteral("此客户资料已被删除，不能保存！"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail")), 1);
}

void TestSalesDocument::twoCopiesSaveAtOnce()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db));
    // Each thread opens its own Database from these settings, so no connection is shared between
    // the threads.
    const ConnectionSettings settings = db.database().settings();
    constexpr int Documents = 12;
    // Runs in a thread. It opens its own connection and session, then saves Documents documents of
    // two lines each on the same fixed day, and reports the first failure through failure.
    auto saveDocuments = [&settings](const QString &who, QString *failure) {
        Database database;
        if (!database.open(settings)) {
            *failure = database.lastError();
            return;
        }
        Session session;
        session.CurOperName = who;
        for (int i = 0; i < Documents; ++i) {
            SalesDocument document(database, session, SalesDocument::Form::DocumentWindow);
            document.startNew(QDate(2026, 12, 11));
            fillDocument(document, {1, 2}, who);
            const SaveOutcome outcome = document.save(QDate(2026, 12, 11));
            // Stops at the first refused save, whose message the main thread then prints.
            if (!outcome.ok) {
                *failure = outcome.message;
                return;
            }
        }
        database.close();
    };
    QString failureA;
    QString failureB;
    // Each thread writes only its own failure string, and the main thread reads both only after
    // join.
    std::thread a(saveDocuments, QStringLiteral("甲"), &failureA);
    std::thread b(saveDocuments, QStringLiteral("乙"), &failureB);
    a.join();
    b.join();
    QVERIFY2(failureA.isEmpty(), qPrintable(failureA));
    QVERIFY2(failureB.isEmpty(), qPrintable(failureB));
    // 24 distinct codes with a highest sequence of 024 show that the two connections never took
    // the same number and left no gap.
    QCOMPARE(count(db, QStringLiteral("SELECT count(DISTINCT F_code) FROM t_XSrec")), 2 * Documents);
    QCOMPARE(db.data().GetFieldValue(QStringLiteral("SELECT max(F_code) FROM t_XSrec")).value_or(QString()),
             QStringLiteral("XS20261211%1").arg(2 * Documents, 3, 10, QLatin1Char('0')));
    // Every header has exactly its own two lines, written by the same copy.
    QCOMPARE(count(db,
                   QStringLiteral("SELECT count(*) FROM t_XSrec h WHERE 2 = (SELECT count(*) FROM t_XSdetail d "
                                  "WHERE d.F_code = h.F_code) AND F_totalPrice = 3")),
             2 * Documents);
}

void TestSalesDocument::failedSaveIsRetried()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db));
    SalesDocument document(db.database(), db.context().session(), SalesDocument::Form::DocumentWindow);
    document.startNew(db.clock().today());
    fillDocument(document, {1, 2, 3});
    // Renaming the detail table away makes the save fail while the header table still works. The
    // zero header count below shows that nothing of the attempt stays.
    QVERIFY(db.data().RunSQL(QStringLiteral("ALTER TABLE t_XSdetail RENAME TO t_XSdetail_away")));
    const SaveOutcome failed = document.save(db.clock().today());
    QVERIFY(!failed.ok);
    // The failure carries the fixed save-failed text as an error-kind message.
    QCOMPARE(failed.message, SalesDocument::saveFailedMessage());
    QCOMPARE(failed.kind, MessageKind::Error);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec")), 0);
    QVERIFY(document.isNew());
    QCOMPARE(document.lines().rowCount(), 3);

    QVERIFY(db.data().RunSQL(QStringLiteral("ALTER TABLE t_XSdetail_away RENAME TO t_XSdetail")));
    // Once the table is back, the same document saves. It receives 001, so the failed attempt used
    // up no number, and its three lines are written and no longer marked modified.
    QVERIFY(document.save(db.clock().today()).ok);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_code = ?"), {document.header().code}),
             3);
    QCOMPARE(document.header().code, QStringLiteral("XS20261211001"));
    QVERIFY(!document.lines().isModified());
}

void TestSalesDocument::updateOfDeletedDocumentRollsBack()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db));
    SalesDocument first(db.database(), db.context().session(), SalesDocument::Form::DocumentWindow);
    first.startNew(db.clock().today());
    fillDocument(first, {1, 2});
    QVERIFY(first.save(db.clock().today()).ok);

    // A second connection holds the same document open while the first connection deletes it.
    const auto second = db.openSecond();
    QVERIFY(second);
    SalesDocument other(*second, db.context().session(), SalesDocument::Form::DocumentWindow);
    QVERIFY(other.load(first.header().id));
    QVERIFY(first.remove().ok);

    const int row = other.lines().appendRow(SalesDocument::newLineValues());
    other.lines().setValue(row, QStringLiteral("F_GDname"), QStringLiteral("新货品"));
    // The edits to a loaded line and the new line are made after the delete on the other
    // connection.
    other.lines().setValue(0, QStringLiteral("F_amount"), 9.0);
    const SaveOutcome outcome = other.save(db.clock().today());
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, SalesDocument::deletedMeanwhileMessage());
    // Both tables are empty: the refused update wrote neither the edited line nor the new one, and
    // did not bring back the header.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec")), 0);
    // The editor's changes stay marked as modified in the document.
    QVERIFY(other.lines().isModified());
}

void TestSalesDocument::deleteRemovesLinesAndHeader()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db));
    QStringList codes;
    // Two documents of two lines each, so deleting one can be checked against the other.
    for (int i = 0; i < 2; ++i) {
        SalesDocument document(db.database(), db.context().session(), SalesDocument::Form::DocumentWindow);
        document.startNew(db.clock().today());
        fillDocument(document, {1, 2});
        QVERIFY(document.save(db.clock().today()).ok);
        codes.append(document.header().code);
    }
    SalesDocument document(db.database(), db.context().session(), SalesDocument::Form::DocumentWindow);
    // Looks up the first document's id by its code, with 0 as the fallback if the lookup returns
    // nothing.
    QVERIFY(document.load(
        db.data().GetIntValue(QStringLiteral("SELECT F_ID FROM t_XSrec WHERE F_code = ?"), {codes.at(0)}).value_or(0)));
    QVERIFY(document.remove().ok);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_code = ?"), {codes.at(0)}), 0);
    // The other document's two lines and its header remain, so deletion reaches only the loaded
    // code.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_code = ?"), {codes.at(1)}), 2);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSrec")), 1);
}

void TestSalesDocument::dayListFollowsSalesmanRestriction()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db, ClientNumber, QStringLiteral("张三")));
    // This salesman name contains an apostrophe, and the restricted list has to match it as plain
    // text.
    QVERIFY(addClient(db, 8, QStringLiteral("O'Brien")));
    // fillDocument wrote 7 into the header, so clientNumber is set again to the client of this
    // pass.
    for (qint64 client : {ClientNumber, qint64(8)}) {
        SalesDocument document(db.database(), db.context().session(), SalesDocument::Form::EntryDialog);
        document.startNew(db.clock().today(), client);
        fillDocument(document, {1});
        document.header().clientNumber = client;
        QVERIFY(document.save(db.clock().today()).ok);
    }
    Session &session = db.context().session();
    // Collects the client names of the day's documents in the order documentsOfDay returns them. A
    // failed query gives an empty list.
    auto listed = [&db, &session] {
        QStringList names;
        const auto documents = SalesDocument::documentsOfDay(db.database(), session, db.clock().today());
        for (const SalesHeader &h : documents.value_or(QList<SalesHeader>()))
            names.append(h.clientName);
        return names;
    };
    // Before the flags below are set, both documents are listed.
    QCOMPARE(listed(), (QStringList {QStringLiteral("客户7"), QStringLiteral("客户8")}));
    // Flag 1 limits the list to clients whose salesman is the current operator name.
    session.CurEmpFlag = 1;
    session.CurOperName = QStringLiteral("O'Brien");
    QCOMPARE(listed(), QStringList {QStringLiteral("客户8")});
    // Flag 2 limits the list to the salesmen in CurEmpNames instead.
    session.CurEmpFlag = 2;
    session.CurEmpNames = QStringList {QStringLiteral("张三")};
    QCOMPARE(listed(), QStringList {QStringLiteral("客户7")});
    // The optional is dereferenced directly, so a day without documents must give an empty list
    // and not a failure.
    QCOMPARE(SalesDocument::documentsOfDay(db.database(), session, db.clock().today().addDays(1))->size(),
             qsizetype(0));
}

QTEST_MAIN(TestSalesDocument)
#include "tst_salesdocument.moc"
