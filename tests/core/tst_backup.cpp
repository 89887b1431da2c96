#include "core/Backup.h"
#include "db/BackgroundReader.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"
#include "support/ClientGenerator.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The client names in a backup file, read with a connection of its own.
QStringList namesIn(const QString &file)
{
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup-reader"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT F_name FROM t_client ORDER BY F_ID")))
                while (query.next())
                    names.append(query.value(0).toString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("backup-reader"));
    return names;
}

bool setBackupFolder(DataServices &data, const QString &folder)
{
    return data.RunSQL(QStringLiteral("UPDATE SysInfo SET F_BakPath = ?"), {folder});
}

QString journalMode(const Database &database)
{
    QSqlQuery query(database.connection());
    return query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next() ? query.value(0).toString().toLower()
                                                                             : QString();
}

qint64 fileSize(const QString &file)
{
    return QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size();
}

// The first value of `sql` read on the database's background reader.
QVariant readInBackground(Database &database, const QString &sql)
{
    QObject owner;
    std::optional<BackgroundReader::Result> result;
    database.background().run(&owner, sql, {}, [&result](const BackgroundReader::Result &r) { result = r; });
    const bool came = QTest::qWaitFor([&result] { return result.has_value(); }, 10000);
    database.background().cancel(&owner);
    return came && result->ok ? result->row.value(0) : QVariant();
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void oncePerDayOfTheOpenedDatabase();
    void consistentWhileAnotherCopyWrites();
    void folderNotSetOrMissing();
    void compaction();
    void compactionRefusedWhileAnotherCopyIsConnected();
};

void TestBackup::oncePerDayOfTheOpenedDatabase()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    if (db.database().engine() == Engine::Postgres) {
        QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::NotAvailable);
        QCOMPARE(db.prompter().messageTexts(), QStringList {Backup::notAvailableMessage()});
        return;
    }
    QTemporaryDir folder;
    QVERIFY(setBackupFolder(db.data(), folder.path() + u'/'));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("第一天")}));

    QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::Written);
    const QString today = folder.filePath(QStringLiteral("dp20261211.back"));
    QCOMPARE(namesIn(today), QStringList {"第一天"});

    // The same day again leaves the first copy alone.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("第二天")}));
    QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::AlreadyDone);
    QCOMPARE(namesIn(today), QStringList {"第一天"});

    db.clock().set(QDateTime(QDate(2026, 12, 12), QTime(8, 0)));
    QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::Written);
    QCOMPARE(namesIn(folder.filePath(QStringLiteral("dp20261212.back"))), (QStringList {"第一天", "第二天"}));
    QVERIFY(db.prompter().messages.isEmpty());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2); // no temporary file left
}

void TestBackup::consistentWhileAnotherCopyWrites()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    if (db.database().engine() == Engine::Postgres)
        QSKIP("file copies are made of SQLite databases only");
    QTemporaryDir folder;
    QVERIFY(setBackupFolder(db.data(), folder.path()));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("已保存")}));

    auto other = db.openSecond();
    QVERIFY(other);
    Transaction writing(*other);
    QVERIFY(writing.isActive());
    QSqlQuery query(other->connection());
    QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("未保存")}));

    QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::Written);
    QVERIFY(writing.commit());
    QCOMPARE(namesIn(folder.filePath(QStringLiteral("dp20261211.back"))), QStringList {"已保存"});
}

void TestBackup::folderNotSetOrMissing()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    if (db.database().engine() == Engine::Postgres)
        QSKIP("file copies are made of SQLite databases only");

    QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::NotConfigured);
    QCOMPARE(db.prompter().messages.size(), 1);
    QCOMPARE(db.prompter().messages.front().kind, MessageKind::Warning);
    QVERIFY(QDir(db.homeFolder()).entryList({QStringLiteral("*.back")}, QDir::Files).isEmpty());

    QTemporaryDir parent;
    const QString missing = parent.filePath(QStringLiteral("备份/每日"));
    QVERIFY(setBackupFolder(db.data(), missing));
    db.prompter().clear();
    db.prompter().answers.enqueue(Prompter::No);
    QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::Cancelled);
    QCOMPARE(db.prompter().messageTexts(),
             QStringList {QStringLiteral("当前目录") + missing + QStringLiteral(" 不存在，是否创建！")});
    QVERIFY(!QFileInfo::exists(missing));

    db.prompter().answers.enqueue(Prompter::Yes);
    QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::Written);
    QVERIFY(QFileInfo::exists(missing + QStringLiteral("/dp20261211.back")));

    // A folder that cannot be made is reported.
    QVERIFY(setBackupFolder(db.data(), QStringLiteral("/proc/no-such-folder")));
    db.prompter().clear();
    db.prompter().answers.enqueue(Prompter::Yes);
    QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::Failed);
    QCOMPARE(db.prompter().messages.back().kind, MessageKind::Error);
    QVERIFY(db.prompter().messages.back().text.contains(QStringLiteral("创建失败")));
}

void TestBackup::compaction()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    if (db.database().engine() == Engine::Postgres) {
        QCOMPARE(Backup::CompactDatabase(db.database()), Backup::Compaction::NotAvailable);
        QVERIFY(db.prompter().messages.isEmpty());
        return;
    }
    QString error;
    QVERIFY2(generatePlainClients(db.database(), 20000, &error), qPrintable(error));
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_client WHERE F_cltID > 100")));
    const QString file = db.database().settings().sqliteFile;
    const qint64 before = fileSize(file);
    // The program's own background reader is no other copy of the program.
    QCOMPARE(readInBackground(db.database(), QStringLiteral("SELECT count(*) FROM t_client")).toInt(), 100);

    QCOMPARE(Backup::CompactDatabase(db.database(), &error), Backup::Compaction::Done);
    QVERIFY2(fileSize(file) < before / 4, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(fileSize(file))));
    QCOMPARE(journalMode(db.database()), QStringLiteral("wal"));
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")), 100);
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("压缩后")}));
    QCOMPARE(readInBackground(db.database(), QStringLiteral("SELECT count(*) FROM t_client")).toInt(), 101);
    QVERIFY(db.prompter().messages.isEmpty());
}

void TestBackup::compactionRefusedWhileAnotherCopyIsConnected()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    if (db.database().engine() == Engine::Postgres)
        QSKIP("compaction rebuilds SQLite files only");
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("甲")}));
    auto other = db.openSecond(); // idle, as a copy that sits on its main window
    QVERIFY(other);

    QString error;
    QCOMPARE(Backup::CompactDatabase(db.database(), &error), Backup::Compaction::Busy);
    QCOMPARE(journalMode(db.database()), QStringLiteral("wal"));
    QCOMPARE(journalMode(*other), QStringLiteral("wal"));
    // Both copies go on reading and writing as before.
    QSqlQuery query(other->connection());
    QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("乙")}));
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")), 2);
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("丙")}));

    // Once the other copy has closed, the compaction runs.
    query = QSqlQuery();
    other.reset();
    QCOMPARE(Backup::CompactDatabase(db.database(), &error), Backup::Compaction::Done);
    QCOMPARE(journalMode(db.database()), QStringLiteral("wal"));
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")), 3);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
