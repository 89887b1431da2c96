#include "db/SqlExec.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"

#include <QTest>

#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Another copy of the program in the middle of a write: it holds the write lock (taken by `begin`)
// until release() or for `hold`, on a thread and connection of its own.
class OtherWriter
{
public:
    OtherWriter(const ConnectionSettings &settings, const QString &begin, std::chrono::milliseconds hold = 60s)
    {
        m_thread = std::thread([this, settings, begin, hold] {
            Database database;
            if (!database.open(settings)) {
                m_locked.set_value(false);
                return;
            }
            QSqlQuery query(database.connection());
            m_locked.set_value(
                execBound(query, begin)
                && execBound(query, QStringLiteral("INSERT INTO t_goods (F_code, F_name) VALUES ('900001', 'other')")));
            m_release.get_future().wait_for(hold);
            query.exec(QStringLiteral("COMMIT"));
        });
    }
    ~OtherWriter()
    {
        release();
        m_thread.join();
    }
    bool locked() { return m_lockedFuture.get(); }
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

private:
    std::promise<bool> m_locked;
    std::future<bool> m_lockedFuture = m_locked.get_future();
    std::promise<void> m_release;
    bool m_released = false;
    std::thread m_thread;
};

qint64 goods(TestDatabase &db)
{
    return db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_goods")).value_or(-1);
}

} // namespace

class TestTransaction : public QObject
{
    Q_OBJECT
private slots:
    void busyDatabaseGivesUpAfterPatience();
    void writerWaitsForTheOther();
    void readsDoNotWaitForWriters();
};

void TestTransaction::busyDatabaseGivesUpAfterPatience()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    db.database().setWritePatience(300ms);
    OtherWriter other(db.database().settings(), QStringLiteral("BEGIN IMMEDIATE"));
    QVERIFY(other.locked());

    {
        Transaction transaction(db.database());
        QVERIFY(!transaction.isActive());
        QVERIFY(transaction.isBusy());
        QVERIFY(!transaction.commit());
    }
    // A statement of its own meets the same lock and says so in the user's words.
    QVERIFY(!db.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_code) VALUES (?)"), {QStringLiteral("000001")}));
    QCOMPARE(db.prompter().messageTexts(), QStringList {"数据库正忙，请稍后再试"});

    other.release();
    db.database().setWritePatience(Database::DefaultWritePatience);
    Transaction transaction(db.database());
    QVERIFY2(transaction.isActive(), qPrintable(transaction.error()));
    QVERIFY(!transaction.isBusy());
    QVERIFY(transaction.commit());
    QCOMPARE(goods(db), 1); // the other copy's row, and nothing of the refused ones
}

void TestTransaction::writerWaitsForTheOther()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // The other copy finishes on its own while this one waits.
    OtherWriter other(db.database().settings(), QStringLiteral("BEGIN IMMEDIATE"), 300ms);
    QVERIFY(other.locked());
    Transaction transaction(db.database());
    QVERIFY2(transaction.isActive(), qPrintable(transaction.error()));
    QSqlQuery query(db.database().connection());
    QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_goods (F_code) VALUES (?)"), {QStringLiteral("000001")}));
    QVERIFY(transaction.commit());
    QCOMPARE(goods(db), 2);
    QVERIFY(db.prompter().messages.isEmpty());
}

void TestTransaction::readsDoNotWaitForWriters()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Without WAL, an exclusive writer would keep readers out until SQLite's busy timeout.
    OtherWriter other(db.database().settings(), QStringLiteral("BEGIN EXCLUSIVE"));
    QVERIFY(other.locked());
    QCOMPARE(goods(db), 0); // the other copy's row is not committed yet
    QVERIFY(db.prompter().messages.isEmpty());
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
