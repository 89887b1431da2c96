/*
 * Tests the DataServices helpers against a fresh TestDatabase per test: bound parameters, LIKE
 * matching, empty results, reported failures, record deletion and Transaction rollback. A
 * successful call must leave the prompter's message list empty. Each failing call must add exactly
 * one error message in call order.
 */
#include "db/SqlExec.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"

#include <QTest>

// Typed text of every kind survives each helper, bound, and failures are reported, not hidden.
class TestDataServices : public QObject
{
    Q_OBJECT
private slots:
    void typedTextRoundTrip_data();
    void typedTextRoundTrip();
    void likeMatchesLiterally_data();
    void likeMatchesLiterally();
    void emptyAndNeutralValues();
    void failuresAreReported();
    void deleteRecord();
    void transactionRollsBack();
};

void TestDataServices::typedTextRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    // Each row holds characters that would break SQL text built by concatenation: a quote, a LIKE
    // wildcard, backslashes, a surrogate-pair emoji and an injection attempt.
    QTest::newRow("apostrophe") << QStringLiteral("张'三");
    QTest::newRow("percent") << QStringLiteral("50%");
    QTest::newRow("backslash") << QStringLiteral("\\\\工业\\机械");
    QTest::newRow("emoji") << QStringLiteral("客户😀");
    QTest::newRow("sql") << QStringLiteral("'); DROP TABLE t_client; --");
}

void TestDataServices::typedTextRoundTrip()
{
    QFETCH(QString, text);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    DataServices &data = db.data();
    // The same text goes into two columns so that the row can be found by each one.
    QVERIFY(data.RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_name, F_hangye) VALUES (?, ?, ?)"),
                        {1, text, text}));
    QCOMPARE(data.GetFieldValue(QStringLiteral("SELECT F_name FROM t_client WHERE F_name = ?"), {text}), text);
    QCOMPARE(data.GetIntValue(QStringLiteral("SELECT F_cltID FROM t_client WHERE F_hangye = ?"), {text}), 1);

    QSqlQuery query(db.database().connection());
    // likeIgnoreCase gives the dialect's case-insensitive LIKE on the column, and likeContains
    // wraps the typed text so it matches as a substring.
    QVERIFY(data.OpenQuery(query,
                           QStringLiteral("SELECT F_name, F_hangye FROM t_client WHERE ")
                               + db.database().dialect().likeIgnoreCase(QStringLiteral("F_name")),
                           {SqlDialect::likeContains(text)}));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), text);
    QCOMPARE(query.value(1).toString(), text);
    // Exactly one row must match.
    QVERIFY(!query.next());
    QVERIFY(db.prompter().messages.isEmpty());
}

void TestDataServices::likeMatchesLiterally_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    // Each expected list shows wildcards matched literally: "50%" finds 打折50% but not 打折500, and
    // "a_b" skips "axb".
    QTest::newRow("percent") << "50%" << QStringList {"打折50%"};
    QTest::newRow("underscore") << "a_b" << QStringList {"a_b"};
    QTest::newRow("apostrophe") << "张'" << QStringList {"张'三"};
    // Case is ignored, so "ABC" finds "abc公司"; the backslash row finds the path but not "\\工业品".
    QTest::newRow("letter case") << "ABC" << QStringList {"abc公司"};
    QTest::newRow("backslash path") << "\\\\工业\\" << QStringList {"\\\\工业\\机械"};
}

void TestDataServices::likeMatchesLiterally()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Names come in pairs of an intended match and a near miss.
    const QStringList names {"打折50%", "打折500",        "a_b",       "axb", "张'三", "张三",
                             "abc公司", "\\\\工业\\机械", "\\\\工业品"};
    for (const QString &name : names)
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {name}));
    QSqlQuery query(db.database().connection());
    QVERIFY(db.data().OpenQuery(query,
                                QStringLiteral("SELECT F_name FROM t_client WHERE ")
                                    + db.database().dialect().likeIgnoreCase(QStringLiteral("F_name"))
                                    + QStringLiteral(" ORDER BY F_ID"),
                                {SqlDialect::likeContains(typed)}));
    QStringList found;
    while (query.next())
        found.append(query.value(0).toString());
    QCOMPARE(found, expected);
}

void TestDataServices::emptyAndNeutralValues()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    DataServices &data = db.data();
    // No matching row gives an empty string, not a failure.
    QCOMPARE(data.GetFieldValue(QStringLiteral("SELECT F_name FROM t_client WHERE F_ID = ?"), {42}), QString());
    // max and sum over empty tables return NULL, which the helpers report as 0 and 0.0.
    QCOMPARE(data.GetIntValue(QStringLiteral("SELECT max(F_cltID) FROM t_client")), 0);
    QCOMPARE(data.GetFloatValue(QStringLiteral("SELECT sum(F_totalPrice) FROM t_XSrec")), 0.0);
    QVERIFY(data.RunSQL(QStringLiteral("INSERT INTO t_XSrec (F_code, F_totalPrice) VALUES (?, ?)"),
                        {QStringLiteral("XS1"), 12.5}));
    QCOMPARE(data.GetFloatValue(QStringLiteral("SELECT sum(F_totalPrice) FROM t_XSrec")), 12.5);
    QVERIFY(db.prompter().messages.isEmpty());
}

void TestDataServices::failuresAreReported()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    DataServices &data = db.data();
    // Each failing call is expected to log one warning, so an ignore is registered before every
    // call.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
    QVERIFY(!data.GetFieldValue(QStringLiteral("SELECT F_nothing FROM t_client")).has_value());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
    QVERIFY(!data.GetIntValue(QStringLiteral("SELECT count(*) FROM no_such_table")).has_value());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
    QVERIFY(!data.RunSQL(QStringLiteral("UPDATE no_such_table SET x = 1")));
    QSqlQuery query(db.database().connection());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
    QVERIFY(!data.OpenQuery(query, QStringLiteral("SELECT * FROM no_such_table")));

    // The field read, the integer read and RunSQL all report readFailedMessage, and OpenQuery
    // reports openFailedMessage, in call order.
    const QStringList expected {DataServices::readFailedMessage(), DataServices::readFailedMessage(),
                                DataServices::readFailedMessage(), DataServices::openFailedMessage()};
    QCOMPARE(db.prompter().messageTexts(), expected);
    for (const auto &message : std::as_const(db.prompter().messages))
        QCOMPARE(message.kind, MessageKind::Error);
    QVERIFY(expected.front().endsWith(QStringLiteral("... ")));
}

void TestDataServices::deleteRecord()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    DataServices &data = db.data();
    QVERIFY(data.RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_mem) VALUES (1, 'a')")));
    QVERIFY(data.RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_mem) VALUES (1, 'b')")));
    const qint64 first = data.GetIntValue(QStringLiteral("SELECT min(F_ID) FROM t_LXrec")).value_or(0);
    // The table name is accepted in upper case, and one of the two rows remains.
    QVERIFY(data.DeleteRecord(QStringLiteral("T_LXREC"), first));
    QCOMPARE(data.GetIntValue(QStringLiteral("SELECT count(*) FROM t_LXrec")), 1);

    // Only tables of the schema are named in a statement.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
    QVERIFY(!data.DeleteRecord(QStringLiteral("t_LXrec; DELETE FROM t_client"), 1));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
    QVERIFY(!data.DeleteRecord(QStringLiteral("LogRec"), 1)); // has no F_ID
    // Each rejected deletion adds one deleteFailedMessage.
    QCOMPARE(db.prompter().messageTexts(),
             (QStringList {DataServices::deleteFailedMessage(), DataServices::deleteFailedMessage()}));
}

void TestDataServices::transactionRollsBack()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    {
        // A Transaction destroyed without commit rolls back, so the count afterwards is 0.
        Transaction transaction(db.database());
        QVERIFY(transaction.isActive());
        QSqlQuery query(db.database().connection());
        QVERIFY(
            execBound(query, QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("未提交")}));
    }
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")), 0);
    {
        Transaction transaction(db.database());
        QSqlQuery query(db.database().connection());
        QVERIFY(
            execBound(query, QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("已提交")}));
        // Only an explicit commit keeps the row after the scope ends.
        QVERIFY(transaction.commit());
    }
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")), 1);
}

// Runs with a core application object but no GUI.
QTEST_GUILESS_MAIN(TestDataServices)
#include "tst_dataservices.moc"
