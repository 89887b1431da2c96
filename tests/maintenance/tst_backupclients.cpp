/*
 * Checks that a backup written by Backup::writeCopy can be opened with BackupClients, summarised
 * and searched, and that one client can be copied from it into the live database with its records
 * and documents. Before each test, init builds a fresh database holding two clients and writes the
 * backup into a temporary folder; cleanup drops both, so every test starts from the same backup.
 * On PostgreSQL, init skips each test. The last test writes three kinds of unsound file beside the
 * backup and checks that open refuses each one with its own message.
 */
#include "core/Backup.h"
#include "maintenance/BackupClients.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives -1 when the query yields no value, so a failed query never equals a real count.
qint64 count(TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    return db.data().GetIntValue(sql, params).value_or(-1);
}

// Gives an empty string when the query yields no value.
QString text(TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    return db.data().GetFieldValue(sql, params).value_or(QString());
}

// Client 1 "华东机械" (C1) with a contact, an activity, a deal and a sales document of two lines;
// client 2 "华南贸易" (C2) with an activity.
bool addClients(TestDatabase &db)
{
    DataServices &data = db.data();
    // The two activity dates are the earliest and latest dates the backup holds, and the client
    // dates lie between them; summaryAndSearch expects exactly those two as the summary's first
    // and last. The document's two lines total 10 + 20, which matches its own total of 30.
    return data.RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_date) VALUES "
                                      "(1, 'C1', '华东机械', ?), (2, 'C2', '华南贸易', ?)"),
                       {QDate(2024, 5, 6), QDate(2026, 1, 2)})
        && data.RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name) VALUES (1, '张三')"))
        && data.RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_date) VALUES (1, ?), (2, ?)"),
                       {QDate(2023, 2, 3), QDate(2026, 11, 30)})
        && data.RunSQL(QStringLiteral("INSERT INTO t_CJrec (F_cltID) VALUES (1)"))
        && data.RunSQL(
            QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code, F_totalPrice) VALUES (1, 'XS20261201001', 30)"))
        && data.RunSQL(QStringLiteral("INSERT INTO t_XSdetail (F_code, F_GDname, F_totalPrice) VALUES "
                                      "('XS20261201001', '螺栓', 10), ('XS20261201001', '螺母', 20)"));
}

} // namespace

class TestBackupClients : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void summaryAndSearch();
    void clientComesBackWithItsRecordsAndDocuments();
    void takenNumberIsRefusedOrCopiedAsNew();
    void recordsLeftUnderTheNumberRefuse();
    void unsoundFilesAreNotOpened_data();
    void unsoundFilesAreNotOpened();

private:
    // Both the database and the folder are made anew in init and reset in cleanup, so no test sees
    // another's changes.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Path of the backup inside m_folder; the tests that build other files put them in the same
    // folder.
    QString m_file;
};

void TestBackupClients::init()
{
    m_db = std::make_unique<TestDatabase>();
    VARNEL_REQUIRE(*m_db);
    if (m_db->database().engine() == Engine::Postgres)
        QSKIP("a PostgreSQL backup is a pg_dump archive, which cannot be opened read-only");
    QVERIFY(addClients(*m_db));
    m_folder = std::make_unique<QTemporaryDir>();
    m_file = m_folder->filePath(QStringLiteral("dp20261211.back"));
    QString error;
    // The backup is taken after addClients, so deletions that a test makes later are not in it.
    QVERIFY2(Backup::writeCopy(m_db->database(), m_file, &error), qPrintable(error));
}

void TestBackupClients::cleanup()
{
    m_db.reset();
    m_folder.reset();
}

void TestBackupClients::summaryAndSearch()
{
    BackupClients backup;
    QString error;
    QVERIFY2(backup.open(m_file, &error), qPrintable(error));
    const auto summary = backup.summary(&error);
    QVERIFY2(summary, qPrintable(error));
    // These counts and dates come from the backup file, not from the live database.
    QCOMPARE(summary->clients, 2);
    // Both the first and last dates are the activity dates, not the client dates.
    QCOMPARE(summary->first, QDate(2023, 2, 3));
    QCOMPARE(summary->last, QDate(2026, 11, 30));

    const auto all = backup.clients(QString(), 10, &error);
    QVERIFY2(all, qPrintable(error));
    QCOMPARE(all->size(), 2);
    QCOMPARE(all->front().name, QStringLiteral("华东机械"));
    // The search text is taken as typed: "%" is no wildcard.
    QCOMPARE(backup.clients(QStringLiteral("南贸"), 10)->size(), 1);
    QCOMPARE(backup.clients(QStringLiteral("%"), 10)->size(), 0);
    // "C" matches both clients by code, so a limit of 1 cuts the result to one row.
    QCOMPARE(backup.clients(QStringLiteral("C"), 1)->size(), 1);
}

void TestBackupClients::clientComesBackWithItsRecordsAndDocuments()
{
    TestDatabase &db = *m_db;
    // Client 1 is lost after the backup, and its document's number went to another document.
    for (const char *sql :
         {"DELETE FROM t_client WHERE F_cltID = 1", "DELETE FROM t_linkman WHERE F_cltID = 1",
          "DELETE FROM t_LXrec WHERE F_cltID = 1", "DELETE FROM t_CJrec WHERE F_cltID = 1", "DELETE FROM t_XSdetail",
          "DELETE FROM t_XSrec", "INSERT INTO t_XSrec (F_cltID, F_code) VALUES (2, 'XS20261201001')",
          "INSERT INTO t_XSdetail (F_code, F_GDname) VALUES ('XS20261201001', '垫圈')"})
        QVERIFY(db.data().RunSQL(QString::fromUtf8(sql)));

    BackupClients backup;
    QVERIFY(backup.open(m_file, nullptr));
    // The id is taken from the backup's own search rather than assumed.
    const qint64 id = backup.clients(QStringLiteral("华东"), 10)->front().id;
    // With false as the third argument, the client keeps its number 1 and code C1. This works here
    // because the deletions above left both of them free.
    const BackupClients::CopyResult result = backup.copyClient(db.database(), id, false, db.clock().today());
    QCOMPARE(result.kind, BackupClients::Copied::Done);
    QCOMPARE(result.number, 1);
    QCOMPARE(result.code, QStringLiteral("C1"));
    QCOMPARE(text(db, QStringLiteral("SELECT F_name FROM t_client WHERE F_cltID = 1 AND F_code = 'C1'")),
             QStringLiteral("华东机械"));
    // Only the first ten characters, the date part, are compared.
    QCOMPARE(text(db, QStringLiteral("SELECT F_date FROM t_client WHERE F_cltID = 1")).left(10),
             QStringLiteral("2024-05-06"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman WHERE F_cltID = 1 AND F_name = '张三'")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_LXrec WHERE F_cltID = 1")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_CJrec WHERE F_cltID = 1")), 1);
    // Its document under a fresh number of today, with both lines; the other document keeps its line.
    const QString code = text(db, QStringLiteral("SELECT F_code FROM t_XSrec WHERE F_cltID = 1"));
    // The document's number is now taken by client 2's document, so it comes back under a number
    // built from db.clock()'s today with sequence 001.
    QCOMPARE(code, QStringLiteral("XS20261211001"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_code = ?"), {code}), 2);
    // 10 + 20 = 30: both lines came back with their amounts.
    QCOMPARE(count(db, QStringLiteral("SELECT sum(F_totalPrice) FROM t_XSdetail WHERE F_code = ?"), {code}), 30);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_XSdetail WHERE F_code = 'XS20261201001'")), 1);
    // The restored client 1 and client 2, which was never deleted.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 2);
}

void TestBackupClients::takenNumberIsRefusedOrCopiedAsNew()
{
    TestDatabase &db = *m_db;
    BackupClients backup;
    QVERIFY(backup.open(m_file, nullptr));
    // Client 2 still exists in the live database, so its number 2 is taken.
    const qint64 id = backup.clients(QStringLiteral("华南"), 10)->front().id;

    const BackupClients::CopyResult refused = backup.copyClient(db.database(), id, false, db.clock().today());
    QCOMPARE(refused.kind, BackupClients::Copied::Taken);
    QVERIFY(refused.message.contains(QStringLiteral("华南贸易")));
    // The refusal wrote nothing: still two clients and two activities.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 2);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_LXrec")), 2);

    // With true, a taken number is not refused; the client is copied as a new one.
    const BackupClients::CopyResult copied = backup.copyClient(db.database(), id, true, db.clock().today());
    QCOMPARE(copied.kind, BackupClients::Copied::Done);
    // 3 is the next number after 1 and 2. The code is today's digits followed by a three-digit
    // sequence, with no letter prefix.
    QCOMPARE(copied.number, 3);
    QCOMPARE(copied.code, QStringLiteral("20261211001"));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client WHERE F_name = '华南贸易'")), 2);
    // The activity follows the copy to number 3, and the original client 2 keeps its own.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_LXrec WHERE F_cltID = 3")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_LXrec WHERE F_cltID = 2")), 1);
}

void TestBackupClients::recordsLeftUnderTheNumberRefuse()
{
    TestDatabase &db = *m_db;
    // Only the client row goes; its contact, activity, deal and document remain under number 1,
    // which makes number 1 unusable for the copy.
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_client WHERE F_cltID = 1")));
    BackupClients backup;
    QVERIFY(backup.open(m_file, nullptr));
    const BackupClients::CopyResult result = backup.copyClient(
        db.database(), backup.clients(QStringLiteral("华东"), 10)->front().id, false, db.clock().today());
    QCOMPARE(result.kind, BackupClients::Copied::Taken);
    QVERIFY(result.message.contains(QStringLiteral("仍有编号为 1 的客户记录")));
    // Nothing was copied: one client and the single leftover contact.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman")), 1);
}

void TestBackupClients::unsoundFilesAreNotOpened_data()
{
    QTest::addColumn<QString>("kind");
    // Part of the text that open's error must contain for the row.
    QTest::addColumn<QString>("said");
    QTest::newRow("text") << "text"
                          << "不是数据库文件";
    QTest::newRow("changed after the backup") << "changed"
                                              << "校验值";
    QTest::newRow("another program's") << "foreign"
                                       << "不是本程序的数据库备份";
}

void TestBackupClients::unsoundFilesAreNotOpened()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    const QString file = m_folder->filePath(QStringLiteral("other.back"));
    if (kind == QLatin1String("text")) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("客户名单\n");
    } else if (kind == QLatin1String("changed")) {
        // The checksum file is copied as well, so the copy passes the format check and is caught
        // only by its checksum.
        QVERIFY(QFile::copy(m_file, file));
        QVERIFY(QFile::copy(Backup::checksumFileOf(m_file), Backup::checksumFileOf(file)));
        QFile out(file);
        QVERIFY(out.open(QIODevice::ReadWrite));
        // One byte, a hundred bytes before the end, is changed, so the content no longer matches
        // the copied checksum.
        QVERIFY(out.seek(out.size() - 100));
        out.write("x");
    } else {
        // A genuine SQLite file with a t_client table, but not the program's schema.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        other.setDatabaseName(file);
        QVERIFY(other.open());
        QSqlQuery(other).exec(QStringLiteral("CREATE TABLE t_client (F_ID integer, F_name text)"));
        other.close();
        // The handle is cleared before removeDatabase, since Qt warns and keeps the connection
        // while any QSqlDatabase still refers to it.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    }
    BackupClients backup;
    QString error;
    QVERIFY(!backup.open(file, &error));
    QVERIFY2(error.contains(said), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestBackupClients)
#include "tst_backupclients.moc"
