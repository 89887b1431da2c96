/*
 * Tests daily backups, compaction and restore against a TestDatabase of either engine, SQLite or
 * PostgreSQL; cases that need SQLite files are skipped or take a shorter path on PostgreSQL.
 * Helpers in the anonymous namespace read backup files and live data on their own connections, and
 * digest table rows and raw files so a refused restore can be shown to change nothing. Writer and
 * ReconnectingWriter threads act as other copies of the program writing at the same time.
 * TestBackup's slots drive Backup's writeCopy, DailyBackup, restore, list, applyRetention and
 * CompactDatabase, then check the outcomes, prompter messages, files left in the folder and
 * restore stamps. Restores are run only once other connections are closed or expected to refuse,
 * and the killed-restore case starts the restore_child program named by RESTORE_CHILD.
 */
#include "core/Backup.h"
#include "core/BackupEngines.h"
#include "core/BackupRestore.h"
#include "core/RestoreStamp.h"
#include "db/BackgroundReader.h"
#include "db/Migrations.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"
#include "support/ClientGenerator.h"
#include "support/TestDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

// The client names in a backup file, read with a connection of its own.
QStringList namesIn(const QString &file)
{
    // Names come back in F_ID order; a file that will not open or has no t_client gives an empty
    // list rather than an error.
    QStringList names;
    {
        // The named connection keeps this reader apart from the test's own connections. The inner
        // scope destroys db and any query before removeDatabase, since Qt warns when a connection
        // is removed while a handle to it still exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup-reader"));
        db.setDatabaseName(file);
        // Read-only, so reading a backup cannot change its bytes and spoil its checksum for a
        // later check.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT F_name FROM t_client ORDER BY F_ID")))
                while (query.next())
                    names.append(query.value(0).toString());
        }
        db.close();
    }
    // Removing the name lets the next call add a connection under the same name.
    QSqlDatabase::removeDatabase(QStringLiteral("backup-reader"));
    return names;
}

// Sets F_BakPath on every SysInfo row; the result is RunSQL's success flag.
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

// Counts the -wal file too, since committed pages may still sit there; a missing -wal adds 0
// because QFileInfo reports size 0 for a file that does not exist.
qint64 fileSize(const QString &file)
{
    return QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size();
}

// The first value of `sql` read on the database's background reader.
QVariant readInBackground(Database &database, const QString &sql)
{
    // The same owner is given to run and to cancel, so the request is identified by a local object
    // that lives only for this call.
    QObject owner;
    std::optional<BackgroundReader::Result> result;
    database.background().run(&owner, sql, {}, [&result](const BackgroundReader::Result &r) { result = r; });
    // qWaitFor keeps processing events while it polls, for at most 10000 ms.
    const bool came = QTest::qWaitFor([&result] { return result.has_value(); }, 10000);
    database.background().cancel(&owner);
    // A timeout or a failed read gives an invalid QVariant, which callers' toInt() turns into 0,
    // so the count comparison fails instead of hanging.
    return came && result->ok ? result->row.value(0) : QVariant();
}

// Every row of every table, order aside: equal digests mean equal data.
QByteArray dataDigest(Database &database)
{
    // Each table's rows become strings with columns joined by 0x1f and rows by 0x1e, sorted so
    // physical row order does not matter, and prefixed by the table name so the same rows under
    // another table hash differently. For example, rows (2,b) and (1,a) both become
    // "1\x1fa\x1e2\x1fb".
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const TableDef &table : Schema::tables()) {
        QSqlQuery query(database.connection());
        // Any failed query gives an empty digest, which callers rule out with isEmpty before
        // comparing.
        if (!query.exec(QStringLiteral("SELECT * FROM ") + table.name))
            return {};
        QStringList rows;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values.append(query.value(i).toString());
            rows.append(values.join(u'\x1f'));
        }
        rows.sort();
        hash.addData((table.name + rows.join(u'\x1e')).toUtf8());
    }
    return hash.result();
}

// The database's files as they lie on disk (SQLite), so a refusal is seen to write nothing at all.
QByteArray fileDigest(const Database &database)
{
    // On PostgreSQL both digests are empty and compare equal, so this byte check only bites on
    // SQLite.
    if (database.engine() != Engine::Sqlite)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The main file and its -wal; a file that cannot be opened, such as an absent -wal, adds
    // nothing.
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        QFile file(database.settings().sqliteFile + suffix);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    return hash.result();
}

// -1 when no value comes back, so a failed query never matches a real count, including 0.
qint64 count(DataServices &data, const QString &sql)
{
    return data.GetIntValue(sql).value_or(-1);
}

// Opened ReadWrite so the bytes replace those at `offset` in place, without truncating the rest of
// the file.
void overwrite(const QString &file, qint64 offset, const QByteArray &bytes)
{
    QFile out(file);
    QVERIFY(out.open(QIODevice::ReadWrite));
    QVERIFY(out.seek(offset));
    QVERIFY(out.write(bytes) == bytes.size());
}

// Another program's database: a table of its own and no SchemaInfo.
bool writeForeignDatabase(const QString &target, QString *error)
{
    // A fresh database of whichever engine the tests run on, so the foreign file is in the same
    // format a backup of that engine would have.
    TestDatabase other(TestDatabase::Start::Opened);
    if (!other.isReady()) {
        *error = other.error();
        return false;
    }
    QSqlQuery query(other.database().connection());
    // A table the program's schema does not have, with one row, so the file is a valid database
    // but not one of this program's.
    if (!query.exec(QStringLiteral("CREATE TABLE notes (F_ID integer, body varchar(50))"))
        || !query.exec(QStringLiteral("INSERT INTO notes VALUES (1, 'x')"))) {
        *error = QStringLiteral("foreign table not made");
        return false;
    }
    // On SQLite the file itself is the backup: the query is released and the connection closed
    // before copying, so the copy is whole.
    if (other.database().engine() == Engine::Sqlite) {
        query = QSqlQuery();
        const QString file = other.database().settings().sqliteFile;
        other.database().close();
        return QFile::copy(file, target);
    }
    // On PostgreSQL a pg_dump custom archive, the same form namesInBackup restores for PostgreSQL
    // backups.
    QProcess dump;
    dump.start(QStringLiteral("pg_dump"),
               {QStringLiteral("--format=custom"), QStringLiteral("--file=") + target,
                QStringLiteral("--dbname=") + other.database().settings().databaseName});
    // False if pg_dump has not finished within 60000 ms or exits non-zero.
    return dump.waitForFinished(60000) && dump.exitCode() == 0;
}

// Writes a client and its contact in each transaction until told to stop, on its own connection
// and thread, as another copy of the program would.
class Writer
{
public:
    // The thread starts from the initializer list; m_thread is declared last, so the atomics and
    // m_error are already constructed when work() begins.
    explicit Writer(const ConnectionSettings &settings)
        : m_thread([this, settings] { work(settings); })
    {
    }
    // Stopping in the destructor joins the thread, so work() never runs on a destroyed Writer.
    ~Writer() { stop(); }
    int committed() const { return m_committed; }
    // Calling stop() again, as the destructor does after the test's own call, skips the join
    // because the thread is no longer joinable.
    QString stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        // m_error is a plain QString, read here only after the join has ended every write to it.
        return m_error;
    }

private:
    void work(const ConnectionSettings &settings)
    {
        // A connection of its own on this thread, separate from the test's.
        Database database;
        if (!database.open(settings)) {
            m_error = database.lastError();
            return;
        }
        // Client and contact both get F_cltID = i, so after n commits the ids are exactly 1..n;
        // the test relies on this to read max(F_cltID) == count as "no gap".
        for (int i = 1; !m_stop; ++i) {
            Transaction transaction(database);
            QSqlQuery query(database.connection());
            // Any failed step ends the thread; the Transaction going out of scope uncommitted
            // leaves that pair out of the database.
            if (!transaction.isActive()
                || !execBound(query, QStringLiteral("INSERT INTO t_client (F_cltID, F_name) VALUES (?, ?)"),
                              {i, QStringLiteral("写入%1").arg(i)}, &m_error)
                || !execBound(query, QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name) VALUES (?, ?)"),
                              {i, QStringLiteral("联系人%1").arg(i)}, &m_error)
                || !transaction.commit()) {
                // execBound's own error is kept when it set one; otherwise the failure came from
                // the transaction, whose error is taken.
                if (m_error.isEmpty())
                    m_error = transaction.error();
                return;
            }
            // Updated only after a successful commit, so committed() never counts a pair that is
            // not in the database.
            m_committed = i;
        }
    }

    // Atomic because the test thread polls it while this thread writes it.
    std::atomic<int> m_committed {0};
    std::atomic<bool> m_stop {false};
    QString m_error;
    std::thread m_thread;
};

// Saves clients named "<prefix><n>" one transaction each, connecting for each save as a copy of the
// program that starts, saves and ends would; remembers every save it was told succeeded. A save
// that fails (the database held by a restore) is simply not counted.
class ReconnectingWriter
{
public:
    // Its clients are numbered from `firstNumber` on: client numbers are unique.
    ReconnectingWriter(const ConnectionSettings &settings, const QString &prefix, int firstNumber)
        : m_thread([this, settings, prefix, firstNumber] { work(settings, prefix, firstNumber); })
    {
    }
    // As with Writer, the destructor's stop() joins the thread before the members go.
    ~ReconnectingWriter() { stop(); }
    QStringList stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        // m_saved is returned only after the join, so reading it needs no lock.
        return m_saved;
    }
    // m_count is atomic and may be polled while the thread runs; m_saved may not.
    int saved() const { return m_count; }

private:
    void work(const ConnectionSettings &settings, const QString &prefix, int firstNumber)
    {
        // Each round opens and closes its own Database inside the inner block, so between rounds
        // this writer holds no connection, giving a restore moments in which none is connected.
        for (int i = 1; !m_stop; ++i) {
            {
                Database database;
                database.setWritePatience(std::chrono::milliseconds(200));
                // A failed open or save is simply skipped: the name is not appended, so only saves
                // reported as committed are later looked for.
                if (database.open(settings)) {
                    const QString name = prefix + QString::number(i);
                    Transaction transaction(database);
                    QSqlQuery query(database.connection());
                    if (transaction.isActive()
                        && execBound(query, QStringLiteral("INSERT INTO t_client (F_cltID, F_name) VALUES (?, ?)"),
                                     {firstNumber + i, name})
                        && transaction.commit()) {
                        m_saved.append(name);
                        ++m_count;
                    }
                }
            }
            // Sleeps 5 to 11 ms, varied by i % 7, so the writers' connections do not stay in step.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 + i % 7));
        }
    }

    std::atomic<bool> m_stop {false};
    std::atomic<int> m_count {0};
    QStringList m_saved;
    std::thread m_thread;
};

// The client names of a backup of either engine: a SQLite copy read directly, a pg_dump archive
// restored into a fresh database first.
QStringList namesInBackup(const QString &file, Engine engine)
{
    // A SQLite backup is itself a database file and is read directly.
    if (engine == Engine::Sqlite)
        return namesIn(file);
    // For PostgreSQL the archive is restored into a scratch database, with the safety copy going
    // to the scratch home folder.
    TestDatabase scratch;
    if (!scratch.isReady())
        return {};
    const Backup::RestoreResult result
        = Backup::restore(scratch.database(), file, scratch.homeFolder(), scratch.clock().now());
    // A failure comes back as a one-element list carrying the message, so the caller's assertion
    // shows why.
    if (!result.ok())
        return {QStringLiteral("restore failed: ") + result.message};
    QStringList names;
    QSqlQuery query(scratch.database().connection());
    // No ORDER BY: callers only use size and contains.
    if (query.exec(QStringLiteral("SELECT F_name FROM t_client")))
        while (query.next())
            names.append(query.value(0).toString());
    return names;
}

// A backup at `file` of the database holding one client, "备份里".
bool backUpOneClient(TestDatabase &db, const QString &file, QString *error)
{
    // The && means no copy is written if the insert failed.
    return db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("备份里")})
        && Backup::writeCopy(db.database(), file, error);
}

// Stamps in F_ID order, read on the database's own connection; a failed query gives an empty list.
QStringList restoreStamps(Database &database)
{
    QStringList stamps;
    QSqlQuery query(database.connection());
    if (query.exec(QStringLiteral("SELECT F_Stamp FROM t_restorelog ORDER BY F_ID")))
        while (query.next())
            stamps.append(query.value(0).toString());
    return stamps;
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
    void backupWhileAnotherCopyWritesRestoresEveryCommittedRow();
    void badFilesAreRefusedAndChangeNothing_data();
    void badFilesAreRefusedAndChangeNothing();
    void retentionKeepsTheNewestAndAVerifiedCopy();
    void anotherCopyIsToldToRestartAfterARestore();
    void restoreRefusedWhileAnotherCopyIsConnected();
    void restoreAmongWritersLosesNoSave();
    void killedRestoreIsAllOrNothingWithItsStamp();
    void otherPageSizeRestores();
    void damagedBackupIsNotVerified();
    void damagedDatabaseGivesNoBackup_data();
    void damagedDatabaseGivesNoBackup();

private:
    // Shared by every row of badFilesAreRefusedAndChangeNothing: made with 2000 clients on the
    // first row and kept for the life of the test object, so the data is generated once and each
    // row checks that it still stands.
    std::unique_ptr<TestDatabase> m_refusing;
};

void TestBackup::oncePerDayOfTheOpenedDatabase()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir folder;
    // On PostgreSQL only the outcomes and the checksum are checked; the copy's file name comes
    // from the test clock's day.
    if (db.database().engine() == Engine::Postgres) {
        QVERIFY(setBackupFolder(db.data(), folder.path()));
        QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::Written);
        QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::AlreadyDone);
        QCOMPARE(Backup::checksumMatches(folder.filePath(QStringLiteral("dp20261211.back"))),
                 std::optional<bool>(true));
        QVERIFY(db.prompter().messages.isEmpty());
        return;
    }
    // Given with a trailing slash, yet the copy still lands at folder.filePath(...), so the folder
    // and the file name are joined without a doubled separator.
    QVERIFY(setBackupFolder(db.data(), folder.path() + u'/'));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("第一天")}));

    QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::Written);
    const QString today = folder.filePath(QStringLiteral("dp20261211.back"));
    QCOMPARE(namesIn(today), QStringList {"第一天"});

    // The same day again leaves the first copy alone.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("第二天")}));
    QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::AlreadyDone);
    QCOMPARE(namesIn(today), QStringList {"第一天"});

    // Moving the clock to the next day makes the next DailyBackup write a new copy that holds both
    // names.
    db.clock().set(QDateTime(QDate(2026, 12, 12), QTime(8, 0)));
    QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::Written);
    QCOMPARE(namesIn(folder.filePath(QStringLiteral("dp20261212.back"))), (QStringList {"第一天", "第二天"}));
    QVERIFY(db.prompter().messages.isEmpty());
    // Each copy with its checksum, and no temporary file left.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
             (QStringList {"dp20261211.back", "dp20261211.back.sha256", "dp20261212.back", "dp20261212.back.sha256"}));
    // The list holds only the two copies, not their checksum files, and both verify.
    const QList<Backup::Entry> listed = Backup::list(folder.path());
    QCOMPARE(listed.size(), 2);
    QVERIFY(listed.at(0).verified && listed.at(1).verified);
    QVERIFY(listed.at(0).size > 0);
    QCOMPARE(Backup::checksumMatches(today), std::optional<bool>(true));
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

    // A second connection holding an open transaction with an uncommitted row, as another copy
    // mid-save.
    auto other = db.openSecond();
    QVERIFY(other);
    Transaction writing(*other);
    QVERIFY(writing.isActive());
    QSqlQuery query(other->connection());
    QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("未保存")}));

    // The backup must neither wait for nor include the open transaction; committing after it must
    // not reach the copy either.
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

    // No folder configured: nothing written, one warning, no copy in the home folder.
    QCOMPARE(Backup::DailyBackup(db.data(), db.prompter(), db.clock()), Backup::Outcome::NotConfigured);
    QCOMPARE(db.prompter().messages.size(), 1);
    QCOMPARE(db.prompter().messages.front().kind, MessageKind::Warning);
    QVERIFY(QDir(db.homeFolder()).entryList({QStringLiteral("*.back")}, QDir::Files).isEmpty());

    QTemporaryDir parent;
    const QString missing = parent.filePath(QStringLiteral("备份/每日"));
    QVERIFY(setBackupFolder(db.data(), missing));
    db.prompter().clear();
    // Answers are queued before the call that prompts: No cancels and the folder stays absent; the
    // next Yes creates it and writes the copy.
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
    // 20000 clients then all but ids 1..100 deleted, leaving mostly free pages for compaction to
    // reclaim.
    QVERIFY2(generatePlainClients(db.database(), 20000, &error), qPrintable(error));
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_client WHERE F_cltID > 100")));
    const QString file = db.database().settings().sqliteFile;
    const qint64 before = fileSize(file);
    // The program's own background reader is no other copy of the program.
    QCOMPARE(readInBackground(db.database(), QStringLiteral("SELECT count(*) FROM t_client")).toInt(), 100);

    QCOMPARE(Backup::CompactDatabase(db.database(), &error), Backup::Compaction::Done);
    // Must shrink below a quarter of the size before, main file and -wal counted together.
    QVERIFY2(fileSize(file) < before / 4, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(fileSize(file))));
    // The database must be back in WAL mode after being rebuilt.
    QCOMPARE(journalMode(db.database()), QStringLiteral("wal"));
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")), 100);
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("压缩后")}));
    // The background reader sees the row written after compaction, so it was not left on the old
    // file.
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
    // An idle second connection is enough to make compaction Busy.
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
    // Three rows: the ones written by both copies while compaction was refused survive it.
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")), 3);
}

void TestBackup::backupWhileAnotherCopyWritesRestoresEveryCommittedRow()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("dp20261211.back"));
    const QString safety = folder.filePath(QStringLiteral("safety"));

    Writer writer(db.database().settings());
    // Waits for 20 commits so the copy is taken while the writer is well under way.
    QVERIFY(QTest::qWaitFor([&writer] { return writer.committed() >= 20; }, 10000));
    QElapsedTimer writing;
    writing.start();
    const int before = writer.committed();
    QString error;
    QVERIFY2(Backup::writeCopy(db.database(), file, &error), qPrintable(error));
    // Waits out whatever is left of 3000 ms since the writer passed 20 commits; max with 0 keeps
    // the wait from going negative if writeCopy took longer.
    QTest::qWait(int(std::max<qint64>(0, 3000 - writing.elapsed()))); // the writer goes on meanwhile
    const QString writerError = writer.stop();
    QVERIFY2(writerError.isEmpty(), qPrintable(writerError));
    const int total = writer.committed();
    // More commits after the copy show the writer was not held up by it.
    QVERIFY(total > before);

    // The copy is a snapshot taken somewhere during writeCopy, so its client count lies between
    // the commits seen before the call and the final total.
    const Backup::RestoreResult result = Backup::restore(db.database(), file, safety, db.clock().now());
    QVERIFY2(result.ok(), qPrintable(result.message));
    // Takes the new restore stamp, so this copy keeps writing after its own restore instead of
    // being told to restart.
    db.context().rememberRestoreStamp();
    // Each transaction whole: as many contacts as clients, numbered 1..n without a gap.
    const qint64 clients = count(db.data(), QStringLiteral("SELECT count(*) FROM t_client"));
    QVERIFY2(clients >= before && clients <= total,
             qPrintable(QStringLiteral("%1 %2 %3").arg(before).arg(clients).arg(total)));
    QCOMPARE(count(db.data(), QStringLiteral("SELECT count(*) FROM t_linkman")), clients);
    // Since the writer numbered clients from 1 up, a maximum equal to the count means the restored
    // ids have no gap.
    QCOMPARE(count(db.data(), QStringLiteral("SELECT max(F_cltID) FROM t_client")), clients);
    QCOMPARE(count(db.data(), QStringLiteral("SELECT count(DISTINCT F_cltID) FROM t_linkman")), clients);
    // The program goes on working on the restored data.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("恢复后")}));

    // The data before the restore is in the safety copy, every committed row of it.
    QVERIFY(QFileInfo(result.safetyCopy).fileName().startsWith(QStringLiteral("恢复前自动备份")));
    QCOMPARE(Backup::checksumMatches(result.safetyCopy), std::optional<bool>(true));
    // A second later, so this restore's own safety copy, whose name carries the time to the
    // second, does not take the name of the copy being restored.
    const Backup::RestoreResult back
        = Backup::restore(db.database(), result.safetyCopy, safety, db.clock().now().addSecs(1));
    QVERIFY2(back.ok(), qPrintable(back.message));
    // The writer was stopped before the first restore, so that restore's safety copy holds every
    // one of its commits.
    QCOMPARE(count(db.data(), QStringLiteral("SELECT count(*) FROM t_client")), qint64(total));
    QCOMPARE(count(db.data(), QStringLiteral("SELECT count(*) FROM t_linkman")), qint64(total));
}

void TestBackup::badFilesAreRefusedAndChangeNothing_data()
{
    // Each row names how the chosen file is made and a piece of text the refusal message must
    // contain.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("checksum differs") << "checksum" << QStringLiteral("校验值");
    QTest::newRow("damaged without checksum") << "damaged" << QStringLiteral("不是有效的数据库备份文件");
    QTest::newRow("text file") << "text" << QStringLiteral("不是有效的数据库备份文件");
    QTest::newRow("another program's database") << "foreign" << QStringLiteral("不是本程序的数据库备份");
    QTest::newRow("newer program") << "newer" << QStringLiteral("较新版本");
    QTest::newRow("missing") << "missing" << QStringLiteral("不存在");
    QTest::newRow("folder") << "folder" << QStringLiteral("是一个文件夹");
    QTest::newRow("pipe") << "fifo" << QStringLiteral("不是普通文件");
    QTest::newRow("device") << "device" << QStringLiteral("不是普通文件");
}

void TestBackup::badFilesAreRefusedAndChangeNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // One database for every row: each refusal must leave it as it was.
    QString error;
    // Only the first row creates the shared database; later rows reuse it, so each refusal is
    // checked against what the earlier ones left.
    if (!m_refusing) {
        m_refusing = std::make_unique<TestDatabase>();
        VARNEL_REQUIRE(*m_refusing);
        QVERIFY2(generatePlainClients(m_refusing->database(), 2000, &error), qPrintable(error));
    }
    TestDatabase &db = *m_refusing;
    QTemporaryDir folder;
    QString file = folder.filePath(QStringLiteral("chosen.back"));
    const bool sqlite = db.database().engine() == Engine::Sqlite;

    // Both start from a real copy. For "checksum" one byte in the middle changes while its
    // checksum file stays, so only the checksum disagrees; for "damaged" a larger area is
    // overwritten and the checksum file removed, so only the contents can give it away.
    if (kind == QLatin1String("checksum") || kind == QLatin1String("damaged")) {
        QVERIFY2(Backup::writeCopy(db.database(), file, &error), qPrintable(error));
        const qint64 size = QFileInfo(file).size();
        if (kind == QLatin1String("checksum")) {
            overwrite(file, size / 2, QByteArray(1, '\x5a'));
        } else {
            // SQLite: pages in the middle; a pg_dump archive: its header.
            overwrite(file, sqlite ? size / 2 : 0, QByteArray(sqlite ? 8192 : 64, '\xa5'));
            QVERIFY(QFile::remove(Backup::checksumFileOf(file)));
        }
    } else if (kind == QLatin1String("text")) {
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        // The same line repeated 500 times, so the file is text rather than near-empty.
        text.write(QStringLiteral("客户名单\n").toUtf8().repeated(500));
    } else if (kind == QLatin1String("foreign")) {
        QVERIFY2(writeForeignDatabase(file, &error), qPrintable(error));
    } else if (kind == QLatin1String("folder")) {
        // The chosen path itself becomes a directory.
        QVERIFY(QDir().mkpath(file));
    } else if (kind == QLatin1String("fifo")) {
        // mkfifo returns 0 on success; the chosen path becomes a named pipe.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        // A character device that yields zeros endlessly.
        file = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("newer")) {
        // A separate database whose SchemaInfo claims one version past the latest migration,
        // copied with the ordinary writeCopy.
        TestDatabase newer;
        VARNEL_REQUIRE(newer);
        QVERIFY(newer.data().RunSQL(
            QStringLiteral("INSERT INTO SchemaInfo (F_Version, F_Description, F_AppliedAt) VALUES (?, ?, ?)"),
            {Migrations::latestVersion() + 1, QStringLiteral("later"), QStringLiteral("2027-01-01 00:00:00")}));
        QVERIFY2(Backup::writeCopy(newer.database(), file, &error), qPrintable(error));
    }

    // Both digests are taken after the file is prepared, right before the restore, so only the
    // restore itself can change them.
    const QByteArray data = dataDigest(db.database());
    const QByteArray bytes = fileDigest(db.database());
    QVERIFY(!data.isEmpty());
    const QString safety = folder.filePath(QStringLiteral("safety"));
    const Backup::RestoreResult result = Backup::restore(db.database(), file, safety, db.clock().now());
    QCOMPARE(result.kind, Backup::RestoreResult::Kind::Refused);
    QVERIFY2(result.message.contains(reason), qPrintable(result.message));
    QVERIFY(result.message.contains(QStringLiteral("当前数据没有任何改动")));
    QCOMPARE(fileDigest(db.database()), bytes);
    QCOMPARE(dataDigest(db.database()), data);
    // The safety folder does not even exist: refusal comes before the safety copy is written.
    QVERIFY(!QFileInfo::exists(safety)); // refused before the safety copy: nothing to keep
    QCOMPARE(count(db.data(), QStringLiteral("SELECT count(*) FROM t_client")), 2000);
}

void TestBackup::retentionKeepsTheNewestAndAVerifiedCopy()
{
    QTemporaryDir folder;
    // Each copy holds its own day string; verified ones also get a SHA-256 file in the "hex, two
    // spaces, file name" line form.
    auto make = [&folder](const QString &day, bool verified) {
        const QString file = folder.filePath(QStringLiteral("dp%1.back").arg(day));
        const QByteArray contents = day.toUtf8();
        QFile copy(file);
        // Writes happen only when the open succeeds; an unopened QFile writes nothing.
        copy.open(QIODevice::WriteOnly);
        copy.write(contents);
        if (!verified)
            return;
        QFile sums(Backup::checksumFileOf(file));
        sums.open(QIODevice::WriteOnly);
        sums.write(QCryptographicHash::hash(contents, QCryptographicHash::Sha256).toHex() + "  "
                   + QFileInfo(file).fileName().toUtf8() + '\n');
    };
    make(QStringLiteral("20261201"), true);
    make(QStringLiteral("20261202"), true);
    make(QStringLiteral("20261203"), false);
    make(QStringLiteral("20261204"), false);
    make(QStringLiteral("20261205"), false);
    // A safety copy from before the daily copies, which retention must leave alone.
    QFile(folder.filePath(QStringLiteral("恢复前自动备份20261130-080000.back"))).open(QIODevice::WriteOnly);

    // The three newest were never verified: the newest verified one stays besides them.
    QCOMPARE(Backup::applyRetention(folder.path(), 3),
             QStringList {folder.filePath(QStringLiteral("dp20261201.back"))});
    QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("dp*")}, QDir::Files),
             (QStringList {"dp20261202.back", "dp20261202.back.sha256", "dp20261203.back", "dp20261204.back",
                           "dp20261205.back"}));
    // A new verified copy is now among the three newest, so the second copy is no longer needed;
    // it and the third are removed, hence two.
    make(QStringLiteral("20261206"), true);
    QCOMPARE(Backup::applyRetention(folder.path(), 3).size(), 2);
    QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("dp*.back")}, QDir::Files),
             (QStringList {"dp20261204.back", "dp20261205.back", "dp20261206.back"}));
    // Safety copies are not daily copies and stay.
    QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("恢复前自动备份20261130-080000.back"))));
}

void TestBackup::anotherCopyIsToldToRestartAfterARestore()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // A second copy of the program on the same database.
    ScriptedPrompter otherPrompter;
    // A second AppContext on the same home folder, with its own prompter, acts as another running
    // copy.
    AppContext other(db.homeFolder(), otherPrompter, db.clock());
    QString error;
    QVERIFY2(other.connect(&error), qPrintable(error));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("dp20261211.back"));
    QVERIFY2(Backup::writeCopy(db.database(), file, &error), qPrintable(error));
    // A backup alone changes nothing for it.
    QVERIFY(other.dataStillCurrent());
    QVERIFY(
        other.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("恢复前")}));

    // While connected it keeps the restore out; its link drops meanwhile and comes back after.
    const ConnectionSettings settings = other.database().settings();
    // Closed because a restore is refused while another copy is connected; the settings are kept
    // to reconnect afterwards.
    other.database().close();
    const Backup::RestoreResult result = Backup::restore(db.database(), file, folder.path(), db.clock().now());
    QVERIFY2(result.ok(), qPrintable(result.message));
    QVERIFY2(other.database().open(settings), qPrintable(other.database().lastError()));
    // The copy that restored goes on working.
    db.context().rememberRestoreStamp();
    QVERIFY(db.context().dataStillCurrent());
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("恢复后")}));

    // The other is told once, and writes nothing from then on, whichever way it tries.
    QVERIFY(!other.dataStillCurrent());
    QVERIFY(!other.dataStillCurrent());
    QCOMPARE(otherPrompter.messageTexts(), QStringList {RestoreStamp::restartMessage()});
    {
        Transaction transaction(other.database());
        QVERIFY(!transaction.isActive());
        QCOMPARE(transaction.error(), RestoreStamp::restartMessage());
    }
    QSqlQuery direct(other.database().connection());
    // Even a plain query on its connection, bypassing Transaction and RunSQL, is refused.
    QVERIFY(!direct.exec(QStringLiteral("INSERT INTO t_client (F_name) VALUES ('直接写入')")));
    QVERIFY(!other.data().RunSQL(QStringLiteral("DELETE FROM t_client")));
    // The backup held no clients; the row written before the restore is gone and only the
    // restoring copy's later row exists, so none of the other copy's attempts got through.
    QCOMPARE(count(db.data(), QStringLiteral("SELECT count(*) FROM t_client")), 1);
    // The told copy may still read, and sees the restored data.
    QCOMPARE(count(other.data(), QStringLiteral("SELECT count(*) FROM t_client WHERE F_name = '恢复后'")), 1);

    // A copy started afterwards works on the restored data as usual.
    ScriptedPrompter laterPrompter;
    // A copy connecting after the restore starts with the current stamp, gets no message and can
    // write.
    AppContext later(db.homeFolder(), laterPrompter, db.clock());
    QVERIFY2(later.connect(&error), qPrintable(error));
    QVERIFY(later.dataStillCurrent());
    QVERIFY(
        later.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("重启后")}));
    QVERIFY(laterPrompter.messages.isEmpty());
}

void TestBackup::restoreRefusedWhileAnotherCopyIsConnected()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("dp20261211.back"));
    QString error;
    // The backup holds one client; the one added after it is in the current data only.
    QVERIFY2(backUpOneClient(db, file, &error), qPrintable(error));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("备份后")}));

    // Another copy of the program, connected and doing nothing.
    ScriptedPrompter otherPrompter;
    AppContext other(db.homeFolder(), otherPrompter, db.clock());
    QVERIFY2(other.connect(&error), qPrintable(error));
    // The other copy sees both clients, so it is really connected.
    QCOMPARE(other.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")).value_or(-1), 2);

    const QByteArray data = dataDigest(db.database());
    const QString safety = folder.filePath(QStringLiteral("safety"));
    const Backup::RestoreResult refused = Backup::restore(db.database(), file, safety, db.clock().now());
    // Refused as InUse, with the data unchanged and no file in the safety folder.
    QCOMPARE(refused.kind, Backup::RestoreResult::Kind::InUse);
    QVERIFY2(refused.message.startsWith(QStringLiteral("数据库正在被使用！请确定已关闭其它使用该数据库程序！")),
             qPrintable(refused.message));
    QVERIFY(refused.message.contains(QStringLiteral("当前数据没有任何改动")));
    QCOMPARE(dataDigest(db.database()), data);
    QVERIFY(QDir(safety).entryList(QDir::Files).isEmpty());
    // Both copies go on as before, the other one writing too.
    QVERIFY(other.dataStillCurrent());
    QVERIFY(
        other.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("另一个")}));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("这一个")}));

    // Once it has closed, the restore goes ahead.
    other.database().close();
    // With the other connection closed the restore goes ahead: one client from the backup.
    const Backup::RestoreResult result = Backup::restore(db.database(), file, safety, db.clock().now());
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(count(db.data(), QStringLiteral("SELECT count(*) FROM t_client")), 1);
    // The safety copy holds the four clients written before this restore.
    QCOMPARE(namesInBackup(result.safetyCopy, db.database().engine()).size(), 4);
}

// Copies of the program that start, save a client and end, all the time: a restore finds a moment
// when none is connected, and from then on none gets in until the data is replaced. Every save a
// copy was told succeeded is either in the copy taken before the restore or in the data after it.
void TestBackup::restoreAmongWritersLosesNoSave()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("dp20261211.back"));
    QString error;
    QVERIFY2(backUpOneClient(db, file, &error), qPrintable(error));

    const ConnectionSettings settings = db.database().settings();
    std::vector<std::unique_ptr<ReconnectingWriter>> writers;
    const QStringList prefixes {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    // First numbers 100000 apart, so the writers' client ids cannot collide.
    for (int w = 0; w < int(prefixes.size()); ++w)
        writers.push_back(std::make_unique<ReconnectingWriter>(settings, prefixes.at(w), 100000 * (w + 1)));
    // Waits until the first writer has saved 10, so all are running before the restore starts.
    QVERIFY(QTest::qWaitFor([&writers] { return writers.front()->saved() >= 10; }, 20000));

    Backup::RestoreResult result;
    int inUse = 0;
    // Up to 200 tries; an InUse refusal is counted and retried, any other failure ends the test at
    // once.
    for (int attempt = 0; attempt < 200 && !result.ok(); ++attempt) {
        result = Backup::restore(db.database(), file, folder.filePath(QStringLiteral("safety")), db.clock().now());
        if (result.kind == Backup::RestoreResult::Kind::InUse)
            ++inUse;
        else
            QVERIFY2(result.ok(), qPrintable(result.message));
    }
    QVERIFY2(result.ok(), qPrintable(QStringLiteral("never a moment free after %1 tries").arg(inUse)));
    // The writers go on after the restore, on the restored data.
    const int afterRestore = writers.front()->saved();
    QVERIFY(QTest::qWaitFor([&] { return writers.front()->saved() >= afterRestore + 5; }, 20000));
    QStringList saved;
    // stop() joins each writer and returns only the names it was told were saved.
    for (auto &writer : writers)
        saved += writer->stop();

    QStringList live;
    QSqlQuery query(db.database().connection());
    QVERIFY(query.exec(QStringLiteral("SELECT F_name FROM t_client")));
    while (query.next())
        live.append(query.value(0).toString());
    // Finished before namesInBackup opens another database.
    query.finish();
    const QStringList before = namesInBackup(result.safetyCopy, db.database().engine());
    QVERIFY2(before.contains(QStringLiteral("备份里")), qPrintable(before.join(u',')));
    QStringList lost;
    // Each confirmed save must be either in the safety copy, if made before the restore, or in the
    // data after it.
    for (const QString &name : std::as_const(saved))
        if (!live.contains(name) && !before.contains(name))
            lost.append(name);
    QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("saves lost: %1 of %2").arg(lost.join(u',')).arg(saved.size())));
    qInfo("%lld saves, none lost; the restore was refused %d times while a copy was connected", qint64(saved.size()),
          inUse);
}

// The restore runs in a process of its own that is killed at some moment after it has saved the
// current data: afterwards the database holds either the old data without the restore's stamp or
// the backup's data with it, never the one without the other, and nothing stays locked.
void TestBackup::killedRestoreIsAllOrNothingWithItsStamp()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QString error;
    QVERIFY2(generatePlainClients(db.database(), 20000, &error), qPrintable(error));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("dp20261211.back"));
    QVERIFY2(Backup::writeCopy(db.database(), file, &error), qPrintable(error));
    // Leaves 5 of the 20000 clients, so old data and backup data are told apart by the count.
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_client WHERE F_ID > 5")));
    const QByteArray old = dataDigest(db.database());
    const QString safety = QDir(db.homeFolder()).filePath(QStringLiteral("backup"));

    int interrupted = 0;
    // Each round waits 0, 150 or 400 ms after the safety copy appears before killing; a child that
    // has already finished is not killed.
    for (const int delay : {0, 150, 400}) {
        // Cleared so the wait below sees only this round's safety copy.
        QDir(safety).removeRecursively();
        db.database().close(); // the restore refuses while this copy is connected
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // restore_child puts its safety copy in HOME/backup, the `safety` folder watched here.
        child.start(QStringLiteral(RESTORE_CHILD), {db.homeFolder(), file});
        QVERIFY(child.waitForStarted());
        // Once the safety copy is there, the data is being replaced.
        const bool saving = QTest::qWaitFor(
            [&] {
                // Also ends if the child exits early, so a failing child does not cost the full
                // 60000 ms.
                return !QDir(safety).entryList({QStringLiteral("恢复前自动备份*")}, QDir::Files).isEmpty()
                    || child.state() == QProcess::NotRunning;
            },
            60000);
        QVERIFY(saving);
        QThread::msleep(delay);
        const bool killed = child.state() == QProcess::Running;
        // SIGKILL gives the child no chance to finish or clean up.
        if (killed) {
            ::kill(pid_t(child.processId()), SIGKILL);
        }
        QVERIFY(child.waitForFinished(10000));

        // What a killed program leaves behind ends with it, however long that takes the server.
        QString reopenError;
        // Reconnecting is retried for up to 30000 ms until nothing the killed child held is left
        // in the way.
        QVERIFY(QTest::qWaitFor([&] { return db.context().connect(&reopenError); }, 30000));
        // A connection alone is not enough: a query must also succeed.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")).value_or(-1)
                             >= 0;
                     },
                     30000),
                 qPrintable(reopenError));
        const QStringList stamps = restoreStamps(db.database());
        const qint64 clients = count(db.data(), QStringLiteral("SELECT count(*) FROM t_client"));
        // 5 clients means the old data: then no stamp and the same digest as before. Otherwise it
        // must be all 20000 with exactly one stamp.
        if (clients == 5) {
            QVERIFY2(stamps.isEmpty(), qPrintable(stamps.join(u',')));
            QCOMPARE(dataDigest(db.database()), old);
            ++interrupted;
        } else {
            // Replaced before the kill came: with its stamp; put the old data back for the next round.
            QCOMPARE(clients, 20000);
            QCOMPARE(stamps.size(), 1);
            // Puts the old data back and clears the stamp so the next round starts from the same
            // state.
            QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_client WHERE F_ID > 5")));
            QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_restorelog")));
        }
    }
    // Only reported: the test holds whichever way each round ended.
    qInfo("%d of 3 restores were killed before they ended", interrupted);
    // The killed restore's own tools end with it, after the server has rolled their work back.
    if (db.database().engine() == Engine::Postgres) {
        // The background reader is closed first, so it does not count as another client backend.
        db.database().closeBackground();
        QVERIFY2(
            QTest::qWaitFor(
                [&] {
                    // Waits until no client backend but this one is on the database; on failure
                    // the message lists the rest.
                    return count(db.data(),
                                 QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                                "current_database() AND backend_type = 'client backend' "
                                                "AND pid <> pg_backend_pid()"))
                        == 0;
                },
                30000),
            qPrintable(db.data()
                           .GetFieldValue(QStringLiteral(
                               "SELECT string_agg(application_name || ' ' || state || ' ' || left(query, 60), '; ') "
                               "FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()"))
                           .value_or(QString())));
    }
    // Nothing is left holding the database: a restore in this copy goes through.
    db.context().rememberRestoreStamp();
    const Backup::RestoreResult result = Backup::restore(db.database(), file, safety, db.clock().now());
    QVERIFY2(result.ok(), qPrintable(result.message));
    // All 20000 clients, and one stamp, since earlier stamps were deleted or never written.
    QCOMPARE(count(db.data(), QStringLiteral("SELECT count(*) FROM t_client")), 20000);
    QCOMPARE(restoreStamps(db.database()).size(), 1);
}

// A backup whose pages are smaller than this program's: put back all the same.
void TestBackup::otherPageSizeRestores()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    if (db.database().engine() != Engine::Sqlite)
        QSKIP("pages are a SQLite file's");
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("小页")}));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("small-pages.back"));
    QSqlQuery query(db.database().connection());
    // VACUUM INTO writes a plain copy of the database to another file.
    QVERIFY(query.exec(QStringLiteral("VACUUM INTO '%1'").arg(folder.filePath(QStringLiteral("plain.db")))));
    query.finish();
    {
        Database small;
        QVERIFY(small.open(ConnectionSettings::sqlite(folder.filePath(QStringLiteral("plain.db")))));
        QSqlQuery pages(small.connection());
        // SQLite does not change page size in WAL mode, and the new size only takes effect with a
        // VACUUM, hence this order.
        QVERIFY(pages.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
        QVERIFY(pages.exec(QStringLiteral("PRAGMA page_size=1024")));
        QVERIFY(pages.exec(QStringLiteral("VACUUM")));
        QVERIFY(pages.exec(QStringLiteral("PRAGMA page_size")) && pages.next());
        QCOMPARE(pages.value(0).toInt(), 1024);
    }
    // Renamed to the backup name, with no checksum file beside it.
    QVERIFY(QFile::rename(folder.filePath(QStringLiteral("plain.db")), file));
    // Written after the backup, so a count of 1 after the restore shows the data was replaced.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("之后")}));

    const Backup::RestoreResult result = Backup::restore(db.database(), file, folder.path(), db.clock().now());
    QVERIFY2(result.ok(), qPrintable(result.message));
    db.context().rememberRestoreStamp();
    QCOMPARE(count(db.data(), QStringLiteral("SELECT count(*) FROM t_client")), 1);
    // WAL mode again though the restored file used a rollback journal.
    QCOMPARE(journalMode(db.database()), QStringLiteral("wal"));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("恢复后")}));
    QString why;
    QVERIFY2(SqliteBackup::integrityOk(db.database(), &why), qPrintable(why));
}

// Listed as verified only while the copy still has the checksum it was written with.
void TestBackup::damagedBackupIsNotVerified()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QString error;
    QVERIFY2(generatePlainClients(db.database(), 500, &error), qPrintable(error));
    QTemporaryDir folder;
    const auto make = [&](const QString &day) {
        const QString file = folder.filePath(QStringLiteral("dp%1.back").arg(day));
        return Backup::writeCopy(db.database(), file, &error) ? file : QString();
    };
    // Three copies of the same data: one kept whole, one cut to half its size, one emptied.
    const QString good = make(QStringLiteral("20261208"));
    const QString half = make(QStringLiteral("20261209"));
    const QString empty = make(QStringLiteral("20261210"));
    QVERIFY(!good.isEmpty() && !half.isEmpty() && !empty.isEmpty());
    QVERIFY(QFile::resize(half, QFileInfo(half).size() / 2));
    QVERIFY(QFile::resize(empty, 0));

    // Keyed by file name, since list gives full paths.
    QHash<QString, bool> verified;
    for (const Backup::Entry &entry : Backup::list(folder.path()))
        verified.insert(QFileInfo(entry.file).fileName(), entry.verified);
    QCOMPARE(verified.value(QStringLiteral("dp20261208.back")), true);
    QCOMPARE(verified.value(QStringLiteral("dp20261209.back")), false);
    QCOMPARE(verified.value(QStringLiteral("dp20261210.back")), false);
    const auto newest = Backup::lastVerified(folder.path());
    QVERIFY(newest);
    // lastVerified gives the absolute path of the whole copy.
    QCOMPARE(newest->file, QFileInfo(good).absoluteFilePath());

    // A half copy given the time of its checksum file still reads as damaged.
    QFile damaged(half);
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    QVERIFY(
        damaged.setFileTime(QFileInfo(Backup::checksumFileOf(half)).lastModified(), QFileDevice::FileModificationTime));
    damaged.close();
    // Shortening the good copy by one byte leaves no verified copy at all.
    QVERIFY(QFile::resize(good, QFileInfo(good).size() - 1));
    QCOMPARE(Backup::lastVerified(folder.path()), std::nullopt);
}

void TestBackup::damagedDatabaseGivesNoBackup_data()
{
    // Both rows corrupt the same page; only whether another copy holds a write transaction during
    // the backup differs.
    QTest::addColumn<bool>("anotherCopyWriting");
    // Checked beside the copy, on the snapshot it copies; or, with no moment free of writers, on the
    // copy once it is written.
    QTest::newRow("checked beside the copy") << false;
    QTest::newRow("checked after, another copy writing") << true;
}

void TestBackup::damagedDatabaseGivesNoBackup()
{
    QFETCH(bool, anotherCopyWriting);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    if (db.database().engine() == Engine::Postgres)
        QSKIP("the pages of a PostgreSQL database are the server's business");
    QString error;
    QVERIFY(generatePlainClients(db.database(), 3000, &error));
    QSqlQuery checkpoint(db.database().connection());
    // TRUNCATE moves every WAL page into the main file and empties the log, so the byte written to
    // the file on disk is the one the database reads.
    QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    checkpoint.finish();
    // A leaf page of t_client's index on names gets a page type no b-tree page has: the online
    // backup copies it as it is, quick_check of the copy finds it.
    QSqlQuery page(db.database().connection());
    // The index's root page number; pages count from 1, so its first byte is at (root - 1) *
    // pageSize, e.g. root 7 with 4096-byte pages gives offset 24576.
    QVERIFY(page.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'ix_t_client_name'"))
            && page.next());
    const qint64 root = page.value(0).toLongLong();
    page.finish();
    const qint64 pageSize = count(db.data(), QStringLiteral("PRAGMA page_size"));
    overwrite(db.database().settings().sqliteFile, (root - 1) * pageSize, QByteArray(1, '\x07'));
    // Opened in both rows; only the writing row starts a transaction on it.
    auto other = db.openSecond();
    QVERIFY(other);
    std::optional<Transaction> writing;
    if (anotherCopyWriting) {
        writing.emplace(*other); // holds the write lock until the end
        QVERIFY(writing->isActive());
    }
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("dp20261211.back"));
    // The copy must fail with an error naming the index or a page, and leave no file behind, not
    // even a partial copy or a checksum.
    QVERIFY(!Backup::writeCopy(db.database(), target, &error));
    QVERIFY2(error.contains(QStringLiteral("ix_t_client_name"))
                 || error.contains(QStringLiteral("page"), Qt::CaseInsensitive),
             qPrintable(error));
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
