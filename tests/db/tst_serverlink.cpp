// Saves against a database another connection holds, and a server that goes away between saves.
#include "core/DataServices.h"
#include "db/Database.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"

#include <QLocalSocket>
#include <QProcess>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace std::chrono_literals;

namespace {

qint64 codeRows(Database &database, const QString &name)
{
    QSqlQuery query(database.connection());
    QString error;
    if (!execBound(query, QStringLiteral("SELECT count(*) FROM t_code WHERE F_name = ?"), {name}, &error)
        || !query.next()) {
        qWarning() << error;
        return -1;
    }
    return query.value(0).toLongLong();
}

// One save as the editors make it: one transaction, every statement checked, the message the user
// would read on failure (empty when saved).
QString save(Database &database, const QString &name, const std::function<void()> &midway = {})
{
    Transaction transaction(database);
    QSqlQuery query(database.connection());
    QString error;
    bool ok = transaction.isActive()
        && execBound(query, QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES ('客户类型', ?)"), {name},
                     &error);
    if (ok && midway)
        midway();
    ok = ok
        && execBound(query, QStringLiteral("UPDATE t_code SET F_name = F_name WHERE F_type = '客户类型'"), {}, &error)
        && transaction.commit();
    return ok ? QString()
              : DataServices::writeFailedMessage(transaction, QStringLiteral("保存失败，请检测数据库连接！"));
}

// A save as the client editor makes it: its check read with the begin, the row written with the
// COMMIT and what the window shows next read after it; on PostgreSQL each of the two one message.
QString saveTogether(Database &database, const QString &name)
{
    const QString check = QStringLiteral("SELECT count(*) FROM t_code WHERE F_name = ?");
    Transaction transaction(database, {{check, {name}}});
    QSqlQuery query(database.connection());
    bool ok = transaction.isActive() && execBound(query, check, {name}) && query.next() && query.value(0).toInt() == 0;
    query.finish();
    ok = ok
        && transaction.commitWith(QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES ('客户类型', ?)"), {name},
                                  nullptr, {{check, {name}}});
    return ok ? QString()
              : DataServices::writeFailedMessage(transaction, QStringLiteral("保存失败，请检测数据库连接！"));
}

// A link between the program and the server, on a thread of its own since the program waits for
// the server without running events. It passes everything; armed, it lets a COMMIT through to the
// server and breaks before the server's answer comes back, as a link that fails at that moment.
// While `refusing`, no connection gets through.
class BreakingLink : public QObject
{
public:
    BreakingLink()
    {
        moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_server = new QTcpServer(this);
                connect(m_server, &QTcpServer::newConnection, this, &BreakingLink::accept);
                m_server->listen(QHostAddress::LocalHost);
                m_port = m_server->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~BreakingLink() override
    {
        QMetaObject::invokeMethod(
            this, [this] { qDeleteAll(children()); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }

    std::atomic<bool> armed = false;
    std::atomic<bool> refusing = false;

private:
    void accept()
    {
        while (QTcpSocket *client = m_server->nextPendingConnection()) {
            client->setParent(this);
            if (refusing) {
                client->abort();
                continue;
            }
            // The server where libpq's environment points: a socket folder, or a host.
            const QString host = qEnvironmentVariable("PGHOST", QStringLiteral("/var/run/postgresql"));
            const QString port = qEnvironmentVariable("PGPORT", QStringLiteral("5432"));
            QIODevice *server = nullptr;
            if (host.startsWith(u'/')) {
                auto *local = new QLocalSocket(this);
                local->connectToServer(host + QStringLiteral("/.s.PGSQL.") + port);
                local->waitForConnected(5000);
                server = local;
            } else {
                auto *tcp = new QTcpSocket(this);
                tcp->connectToHost(host, quint16(port.toUInt()));
                tcp->waitForConnected(5000);
                server = tcp;
            }
            auto cut = std::make_shared<bool>(false);
            connect(client, &QTcpSocket::readyRead, server, [client, server, cut, this] {
                const QByteArray data = client->readAll();
                // A COMMIT alone, or in one message with the statements before and after it.
                if (armed && (data.startsWith('Q') || data.startsWith('P'))
                    && data.contains(QByteArrayLiteral("COMMIT\0"))) {
                    armed = false;
                    *cut = true;
                }
                server->write(data);
            });
            connect(server, &QIODevice::readyRead, client, [client, server, cut] {
                const QByteArray data = server->readAll();
                if (*cut) {
                    // The server has done the COMMIT; its answer is lost with the link.
                    client->abort();
                    server->close();
                    return;
                }
                client->write(data);
            });
            connect(client, &QTcpSocket::disconnected, server, &QIODevice::close);
        }
    }

    QThread m_thread;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
};

} // namespace

class TestServerLink : public QObject
{
    Q_OBJECT

private slots:
    // A save that meets rows another connection is writing waits a short while, then tells the user
    // the database is busy, and nothing of it is written; once the other is done it saves.
    void aSaveMeetingHeldRowsIsBusyAndWritesNothing()
    {
        TestDatabase db;
        VARNEL_REQUIRE(db);
        std::unique_ptr<Database> other = db.openSecond();
        QVERIFY(other);
        QCOMPARE(save(db.database(), QStringLiteral("基础")), QString());
        db.database().setLockTimeout(300ms);
        db.database().setWritePatience(300ms);
        {
            Transaction holder(*other);
            QVERIFY(holder.isActive());
            QSqlQuery query(other->connection());
            QVERIFY(execBound(query, QStringLiteral("UPDATE t_code SET F_name = F_name WHERE F_type = '客户类型'")));

            QCOMPARE(save(db.database(), QStringLiteral("甲类")), DataServices::busyMessage());
            QVERIFY(holder.commit());
        }
        QCOMPARE(codeRows(db.database(), QStringLiteral("甲类")), 0);
        QCOMPARE(save(db.database(), QStringLiteral("甲类")), QString());
        QCOMPARE(codeRows(db.database(), QStringLiteral("甲类")), 1);
    }

    // The server restarts (or the link drops) between two saves: the next read and the next save
    // work on a new connection, each save is there once. A save the loss cuts in two writes
    // nothing, the user is told, and saving it again writes it once.
    void theServerGoingAwayLosesNothingAndDoublesNothing()
    {
        if (TestDatabase::engineUnderTest() != Engine::Postgres)
            QSKIP("a server that goes away is PostgreSQL's");
        TestDatabase db;
        VARNEL_REQUIRE(db);
        std::unique_ptr<Database> admin = db.openSecond();
        QVERIFY(admin);
        Database &database = db.database();
        // VARNEL_TEST_PG_RESTART (e.g. pg_ctl restart of the cluster) restarts the real server;
        // otherwise the server ends this connection's session, which the program sees alike.
        const QString restart = qEnvironmentVariable("VARNEL_TEST_PG_RESTART");
        const auto serverGoesAway = [&] {
            if (!restart.isEmpty()) {
                QCOMPARE(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), restart}), 0);
                return;
            }
            QSqlQuery own(database.connection());
            QVERIFY(own.exec(QStringLiteral("SELECT pg_backend_pid()")) && own.next());
            const qint64 pid = own.value(0).toLongLong();
            own.finish();
            QSqlQuery query(admin->connection());
            QVERIFY(execBound(query, QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}));
        };

        QCOMPARE(save(database, QStringLiteral("第一")), QString());
        serverGoesAway();
        QCOMPARE(codeRows(database, QStringLiteral("第一")), 1);
        QCOMPARE(save(database, QStringLiteral("第二")), QString());
        serverGoesAway();
        QCOMPARE(save(database, QStringLiteral("第三")), QString());

        QCOMPARE(save(database, QStringLiteral("第四"), serverGoesAway),
                 QStringLiteral("保存失败，请检测数据库连接！"));
        QCOMPARE(codeRows(database, QStringLiteral("第四")), 0);
        QCOMPARE(save(database, QStringLiteral("第四")), QString());
        // A save whose reads come with its begin begins on a new connection too.
        serverGoesAway();
        QCOMPARE(saveTogether(database, QStringLiteral("第五")), QString());
        for (const QString &name : {QStringLiteral("第一"), QStringLiteral("第二"), QStringLiteral("第三"),
                                    QStringLiteral("第四"), QStringLiteral("第五")})
            QCOMPARE(codeRows(database, name), 1);
    }

    // The link breaks after the server received a save's COMMIT and before its answer came back.
    // The program asks the server what became of it: saved, it says so and the save is there once;
    // when the server cannot be asked, the user is told the outcome is unknown, never that it
    // failed, and the save is not made twice.
    void aCommitWhoseAnswerIsLostIsThereOnce_data()
    {
        QTest::addColumn<bool>("serverReachable");
        QTest::addColumn<bool>("together");
        QTest::addColumn<QString>("message");
        QTest::newRow("asked again") << true << false << QString();
        QTest::newRow("not reachable") << false << false << DataServices::outcomeUnknownMessage();
        QTest::newRow("with the last write, asked again") << true << true << QString();
        QTest::newRow("with the last write, not reachable") << false << true << DataServices::outcomeUnknownMessage();
    }
    void aCommitWhoseAnswerIsLostIsThereOnce()
    {
        QFETCH(bool, serverReachable);
        QFETCH(bool, together);
        QFETCH(QString, message);
        const auto saved = [together](Database &database, const QString &name) {
            return together ? saveTogether(database, name) : save(database, name);
        };
        if (TestDatabase::engineUnderTest() != Engine::Postgres)
            QSKIP("a link to a server is PostgreSQL's");
        TestDatabase db;
        VARNEL_REQUIRE(db);
        BreakingLink link;
        ConnectionSettings settings = db.database().settings();
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = link.port();
        Database remote;
        QVERIFY2(remote.open(settings), qPrintable(remote.lastError()));

        QCOMPARE(saved(remote, QStringLiteral("之前")), QString());
        link.armed = true;
        link.refusing = !serverReachable;
        QCOMPARE(saved(remote, QStringLiteral("断线")), message);
        QVERIFY(!link.armed);
        link.refusing = false;
        QCOMPARE(codeRows(db.database(), QStringLiteral("断线")), 1);
        // The next action works on a new connection.
        QCOMPARE(saved(remote, QStringLiteral("之后")), QString());
        QCOMPARE(codeRows(remote, QStringLiteral("之后")), 1);
    }

    // A write sent with the reads of an action is done once, whatever the reads after it give: a read
    // that fails does not undo it, and the write run afterwards takes its answer instead of running
    // again. The same write run once more is done anew.
    void writeSentAheadStandsAlone()
    {
        TestDatabase db;
        VARNEL_REQUIRE(db);
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_code, F_name) VALUES ('1', 'a'), ('2', 'b')")));
        const ReadAhead::Statement write {QStringLiteral("DELETE FROM t_goods WHERE F_code = ?"),
                                          {QStringLiteral("1")}};
        const ReadAhead::Statement read {QStringLiteral("SELECT F_name FROM t_goods ORDER BY F_code"), {}};
        {
            const ReadAhead ahead(db.database().connection(),
                                  {write, read, {QStringLiteral("SELECT F_nothing FROM t_goods"), {}}});
            QSqlQuery query(db.database().connection());
            QVERIFY(execBound(query, write.sql, write.params));
            QCOMPARE(query.numRowsAffected(), 1);
            // The read after it sees it.
            QVERIFY(execBound(query, read.sql, read.params));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("b"));
            QVERIFY(!query.next());
        }
        QCOMPARE(goodsCount(db), 1);
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_code, F_name) VALUES ('1', 'c')")));
        QSqlQuery again(db.database().connection());
        QVERIFY(execBound(again, write.sql, write.params));
        QCOMPARE(again.numRowsAffected(), 1);
        QCOMPARE(goodsCount(db), 1);
    }

private:
    static qint64 goodsCount(TestDatabase &db)
    {
        return db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_goods")).value_or(-1);
    }
};

QTEST_GUILESS_MAIN(TestServerLink)
#include "tst_serverlink.moc"
