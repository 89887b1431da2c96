/*
 * Checks the schema upgrade that AppContext::connect runs with Verification::Schema on databases
 * set back to earlier states. The cases cover the progress texts sent to the status callback,
 * waiting behind another process's write lock, and rebuilding SQLite full-text indexes with a
 * different tokenizer and their triggers. They also cover filling import-field rows without
 * overwriting a user's caption, and taking every step after the last release's version. Each test
 * first rolls a TestDatabase back by hand, dropping schema objects and SchemaInfo rows, then
 * connects and compares Migrations::currentVersion with latestVersion. Tests that depend on SQLite
 * tokenizers or file locking skip on PostgreSQL.
 */
#include "app/SplashWindow.h"
#include "clients/ClientQuery.h"
#include "core/Session.h"
#include "db/Migrations.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace {

// Runs sql with the bound params and collects the first column of every row as text. A failed
// statement gives an empty list instead of an error, so callers see the failure as a mismatch with
// the expected list.
QStringList column(Database &db, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery query(db.connection());
    QStringList values;
    if (execBound(query, sql, params))
        while (query.next())
            values.append(query.value(0).toString());
    return values;
}

// Takes a database back to what an earlier release left behind: the first two steps applied, and
// on SQLite, if asked, indexes built with sort rules nobody knows.
bool downgradeToSecondStep(Database &d, bool forgetSortRules = true)
{
    // Every statement is built first, then all of them run in order on one query, stopping at the
    // first failure. Text searches go first, then indexes, tables and columns whose Schema version
    // is above 2.
    QSqlQuery query(d.connection());
    const bool sqlite = d.engine() == Engine::Sqlite;
    QStringList statements;
    for (const TextSearchDef &search : Schema::textSearches())
        statements += d.dialect().dropTextSearch(search);
    for (const IndexDef &index : Schema::indexes())
        if (index.version > 2)
            statements.append(QStringLiteral("DROP INDEX IF EXISTS %1").arg(index.name));
    for (const TableDef &table : Schema::tables()) {
        if (table.version > 2) {
            // A table newer than step 2 is dropped whole, so none of its columns needs a separate
            // drop.
            statements.append(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table.name));
            continue;
        }
        for (const ColumnDef &column : table.columns)
            if (column.version > 2)
                statements.append(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table.name, column.name));
    }
    // Deleting the SchemaInfo rows above 2 makes Migrations see version 2, so every later step
    // runs again.
    statements.append(QStringLiteral("DELETE FROM SchemaInfo WHERE F_Version > 2"));
    // With forgetSortRules, SQLite's user_version goes to 0, which the existing comment ties to
    // index sort rules nobody knows. secondCopyWaitsForTheUpgrade passes false to keep it.
    if (sqlite && forgetSortRules)
        statements.append(QStringLiteral("PRAGMA user_version = 0"));
    for (const QString &statement : std::as_const(statements))
        if (!execBound(query, statement))
            return false;
    return true;
}

// Clients on both sides of the first block the search index is filled in.
bool addClients(Database &d)
{
    QSqlQuery query(d.connection());
    // The three ids lie on both sides of the first fill block, as the comment above says. Two of
    // the names contain the later search text, so an upgrade that skipped a block would lose one
    // of them from the results.
    const QList<std::pair<qint64, QString>> clients {
        {10, QStringLiteral("上海华信科技有限公司")},
        {150000, QStringLiteral("北京恒泰贸易有限公司")},
        {250001, QStringLiteral("广州华信科电子")},
    };
    for (const auto &[id, name] : clients)
        if (!execBound(query, QStringLiteral("INSERT INTO t_client (F_ID, F_name) VALUES (?, ?)"), {id, name}))
            return false;
    return true;
}

} // namespace

// Starting on a database made by an earlier release: the splash says what is happening.
class TestUpgrade : public QObject
{
    Q_OBJECT
private slots:
    void upgradeTellsTheSplash();
    void secondCopyWaitsForTheUpgrade();
    void trigramIndexBuiltAgainByCharacters();
    void importOffersTheCustomFields();
    void databaseOfTheLastReleaseTakesEveryNewStep();
    void goodsIndexBuiltAgainByTriples();
};

void TestUpgrade::upgradeTellsTheSplash()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClients(db.database()));
    QVERIFY(downgradeToSecondStep(db.database()));

    // The callback sets the splash status and records what the splash then reports. The checked
    // texts are therefore the ones the window shows, not just the ones passed in.
    SplashWindow splash;
    splash.show();
    QStringList shown;
    QString error;
    QVERIFY2(db.context().connect(&error, AppContext::Verification::Schema,
                                  [&](const QString &text) {
                                      splash.setStatus(text);
                                      shown.append(splash.status());
                                  }),
             qPrintable(error));
    QCOMPARE(Migrations::currentVersion(db.database()), Migrations::latestVersion());

    // From 0 % upwards, one report per index or block at least, never backwards.
    QVERIFY(shown.size() > 10);
    QCOMPARE(shown.front(), QStringLiteral("正在升级数据库… 0%"));
    int previous = -1;
    for (const QString &text : std::as_const(shown)) {
        QVERIFY2(text.startsWith(QStringLiteral("正在升级数据库… ")), qPrintable(text));
        // The prefix is nine characters long: seven Chinese characters, the ellipsis and a space.
        // mid(9) therefore starts at the number and chopped(1) drops the percent sign, so a text
        // ending in "37%" gives 37.
        const int percent = text.mid(9).chopped(1).toInt();
        // Each percent must be at least the one before and below 100. The first comparison passes
        // against the starting value of -1.
        QVERIFY2(percent >= previous && percent < 100, qPrintable(shown.join(u'|')));
        previous = percent;
    }
    // The last report reaches at least 90, so the progress covers nearly the whole upgrade and
    // does not stall early.
    QVERIFY2(previous >= 90, qPrintable(shown.join(u'|')));

    // The search index filled block by block finds clients of every block.
    Database &d = db.database();
    ClientFilter filter;
    filter.searchField = ClientFilter::Name;
    filter.searchText = QStringLiteral("华信科");
    // RefreshClientList builds the client list query for the filter. It is wrapped as a subquery
    // so only the names are read back.
    const SqlCondition search = ClientQuery::RefreshClientList(d.dialect(), Session(), filter);
    QStringList found = column(d, QStringLiteral("SELECT F_name FROM (%1) AS found").arg(search.sql), search.params);
    found.sort();
    // The two names that contain the search text sit in different fill blocks; the third client
    // does not contain it.
    QCOMPARE(found, (QStringList {"上海华信科技有限公司", "广州华信科电子"}));
    if (d.engine() == Engine::Sqlite) {
        QSqlQuery query(d.connection());
        // FTS5's integrity-check command fails when the index disagrees with its content table, so
        // a successful exec shows the block-by-block fill is complete and consistent.
        QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_client_fts (t_client_fts) VALUES ('integrity-check')")));
    }

    // A start on the upgraded database says nothing of an upgrade.
    shown.clear();
    // A second connect finds the schema already current, so the status callback must never be
    // called.
    QVERIFY2(db.context().connect(&error, AppContext::Verification::Schema,
                                  [&](const QString &text) { shown.append(text); }),
             qPrintable(error));
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u'|')));
}

void TestUpgrade::secondCopyWaitsForTheUpgrade()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    if (db.database().engine() != Engine::Sqlite)
        QSKIP("PostgreSQL queues the second copy behind the first one's lock by itself");
    // Passing false keeps user_version, so only the rollback to step 2 is left to upgrade. Closing
    // the file afterwards leaves the thread's own connection free to lock it.
    QVERIFY(downgradeToSecondStep(db.database(), false));
    const QByteArray file = db.database().settings().sqliteFile.toUtf8();
    db.database().close();

    // Another copy holds the database for its upgrade for a second and a half.
    std::atomic<bool> locked {false};
    // A raw sqlite3 connection on another thread takes the write lock with BEGIN IMMEDIATE, holds
    // it for 1500 ms, then commits and closes.
    std::thread other([&] {
        sqlite3 *handle = nullptr;
        sqlite3_open_v2(file.constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        // locked becomes true only when BEGIN IMMEDIATE succeeds. The main thread spins on this
        // flag, so connect starts only while the lock is held.
        locked = sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
    });
    while (!locked)
        std::this_thread::yield();

    QStringList shown;
    QString error;
    // A write patience of 300 ms is well below the 1500 ms hold, so connect meets a busy file more
    // than once. It must keep waiting, and report upgradeStatus(0, true) meanwhile, instead of
    // failing.
    db.database().setWritePatience(std::chrono::milliseconds(300));
    const bool connected = db.context().connect(&error, AppContext::Verification::Schema,
                                                [&](const QString &text) { shown.append(text); });
    // Joined before any check, so the thread never outlives the captured locals even when a check
    // below returns early.
    other.join();
    QVERIFY2(connected, qPrintable(error));
    QVERIFY2(shown.contains(AppContext::upgradeStatus(0, true)), qPrintable(shown.join(u'|')));
    QCOMPARE(Migrations::currentVersion(db.database()), Migrations::latestVersion());
}

// A file whose search index an earlier release built from trigrams: the upgrade builds it again by
// characters, and searches of one or two characters go through it.
void TestUpgrade::trigramIndexBuiltAgainByCharacters()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    Database &d = db.database();
    if (d.engine() != Engine::Sqlite)
        QSKIP("PostgreSQL keeps its trigram index: it serves ILIKE itself");
    QVERIFY(addClients(d));
    // What step 3 made before the index was by characters.
    QStringList earlier = d.dialect().dropTextSearch(Schema::textSearches().constFirst());
    // After dropping the current client index, a trigram FTS5 table is created over t_client and
    // rebuilt from it. Deleting the SchemaInfo rows above 10 makes every later step run again.
    earlier += {
        QStringLiteral("CREATE VIRTUAL TABLE t_client_fts USING fts5(F_name, F_address, F_good, content='t_client', "
                       "content_rowid='F_ID', tokenize='trigram')"),
        QStringLiteral("INSERT INTO t_client_fts (t_client_fts) VALUES ('rebuild')"),
        QStringLiteral("DELETE FROM SchemaInfo WHERE F_Version > 10"),
    };
    QSqlQuery query(d.connection());
    for (const QString &statement : earlier)
        QVERIFY2(execBound(query, statement), qPrintable(statement));
    // finish() releases the query's statement, so this connection holds no read on the file while
    // connect rebuilds it.
    query.finish();

    QStringList shown;
    QString error;
    QVERIFY2(db.context().connect(&error, AppContext::Verification::Schema,
                                  [&](const QString &text) { shown.append(text); }),
             qPrintable(error));
    QCOMPARE(Migrations::currentVersion(d), Migrations::latestVersion());
    // Rebuilding the index counts as an upgrade, so the splash is given texts.
    QVERIFY2(!shown.isEmpty(), "the rebuild is an upgrade the splash tells of");
    const QString made
        = column(d, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 't_client_fts'")).value(0);
    // sqlite_master keeps each table's CREATE statement, so the tokenizer named in it shows how
    // the upgrade rebuilt the table.
    QVERIFY2(made.contains(QStringLiteral("tokenize='chars'")), qPrintable(made));

    // The triggers came back with it: a client written now is found too.
    QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_client (F_ID, F_name) VALUES (?, ?)"),
                      {300000, QStringLiteral("深圳华信通")}));
    // The trigram tokenizer matches no term shorter than three characters, so one- and
    // two-character searches that succeed show the index is now by characters. The last row, a
    // character no client has, must find nothing. The client inserted just above reaches the index
    // only through the recreated triggers, so its presence in two results checks them.
    const QList<std::pair<QString, QStringList>> searches {
        {QStringLiteral("华信"), {"上海华信科技有限公司", "广州华信科电子", "深圳华信通"}},
        {QStringLiteral("恒"), {"北京恒泰贸易有限公司"}},
        {QStringLiteral("信通"), {"深圳华信通"}},
        {QStringLiteral("鑫"), {}},
    };
    for (const auto &[text, expected] : searches) {
        ClientFilter filter;
        filter.searchField = ClientFilter::Name;
        filter.searchText = text;
        const SqlCondition search = ClientQuery::RefreshClientList(d.dialect(), Session(), filter);
        // MATCH in the SQL shows the search goes through the full-text index and not through a
        // LIKE scan.
        QVERIFY2(search.sql.contains(QStringLiteral("MATCH")), qPrintable(search.sql));
        QStringList found
            = column(d, QStringLiteral("SELECT F_name FROM (%1) AS found").arg(search.sql), search.params);
        found.sort();
        QCOMPARE(found, expected);
    }
    // The integrity check also covers the row added through the triggers.
    QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_client_fts (t_client_fts) VALUES ('integrity-check')")));
}

// A database from before the import offered the custom fields and 编辑日期 gets them; a pairing
// its users stored stays.
void TestUpgrade::importOffersTheCustomFields()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    Database &d = db.database();
    QSqlQuery query(d.connection());
    // Recreates an older cfg_import. The custom date, number and edit-date rows are removed, every
    // F_ZF text field is switched off, and F_ZF1 gets a user caption. Deleting the SchemaInfo rows
    // above 12 makes the later steps run again.
    for (const QString &statement :
         {QStringLiteral("DELETE FROM cfg_import WHERE S_Field IN ('F_SZ1', 'F_SZ2', 'F_SZ3', 'F_RQ1', 'F_RQ2', "
                         "'F_RQ3', 'F_editdate')"),
          QStringLiteral("UPDATE cfg_import SET F_iFlag = 0 WHERE S_Field LIKE 'F_ZF%'"),
          QStringLiteral("UPDATE cfg_import SET F_Field = '备用一' WHERE S_Field = 'F_ZF1'"),
          QStringLiteral("DELETE FROM SchemaInfo WHERE F_Version > 12")})
        QVERIFY2(execBound(query, statement), qPrintable(statement));
    query.finish();
    QString error;
    QVERIFY2(db.context().connect(&error, AppContext::Verification::Schema), qPrintable(error));
    QCOMPARE(Migrations::currentVersion(d), Migrations::latestVersion());
    const QStringList offered = column(d,
                                       QStringLiteral("SELECT S_Field || '=' || F_Field FROM cfg_import "
                                                      "WHERE F_tablename = 't_client' AND F_iFlag = 1"));
    // The removed rows come back with default captions and flag 1, and the F_ZF rows are offered
    // again. F_ZF1 keeps its user caption instead of the default, and F_name stays offered.
    for (const char *expected : {"F_ZF1=备用一", "F_ZF5=字符项五", "F_SZ2=数值项二", "F_RQ3=日期项三",
                                 "F_editdate=编辑日期", "F_name=客户名称"})
        QVERIFY2(offered.contains(QString::fromUtf8(expected)), expected);
    // Exactly one F_RQ1 row, so the upgrade adds rows only where they are missing and never adds
    // the same one twice.
    QCOMPARE(column(d, QStringLiteral("SELECT count(*) FROM cfg_import WHERE S_Field = 'F_RQ1'")),
             QStringList {QStringLiteral("1")});
}

// A database the last release left at its newest step (17, operators who must set a password) and
// without what came since: every later step is taken, the code-list stamp included, and the
// program opens it.
void TestUpgrade::databaseOfTheLastReleaseTakesEveryNewStep()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    Database &d = db.database();
    QSqlQuery query(d.connection());
    // Dropping F_codeStamp and the SchemaInfo rows above 17 leaves the file as the last release
    // left it.
    for (const QString &statement : {QStringLiteral("ALTER TABLE SysInfo DROP COLUMN F_codeStamp"),
                                     QStringLiteral("DELETE FROM SchemaInfo WHERE F_Version > 17")})
        QVERIFY2(execBound(query, statement), qPrintable(statement));
    query.finish();
    QString error;
    QVERIFY2(db.context().connect(&error, AppContext::Verification::Schema), qPrintable(error));
    QCOMPARE(Migrations::currentVersion(d), Migrations::latestVersion());
    // count() always returns one row. A size of 1 means the query ran at all, which needs the
    // F_codeStamp column to exist again; a failed query gives an empty list.
    QCOMPARE(column(d, QStringLiteral("SELECT count(F_codeStamp) FROM SysInfo")).size(), 1);
}

// Goods indexed by pairs only, as step 21 left them: the index is built again by runs of three, its
// triggers with it, and a few digits of a code find the goods through it.
void TestUpgrade::goodsIndexBuiltAgainByTriples()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    Database &d = db.database();
    if (d.engine() != Engine::Sqlite)
        QSKIP("PostgreSQL keeps its trigram index of the goods");
    QSqlQuery query(d.connection());
    // Two goods whose codes both contain the digits 1234, with an empty pinyin.
    for (const auto &[code, name] : {std::pair {"0001234", "华信螺丝"}, std::pair {"0012345", "恒泰螺母"}})
        QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_pinyin) VALUES (?, ?, ?)"),
                          {QString::fromUtf8(code), QString::fromUtf8(name), QString()}));
    // The goods' search definition for F_code. QVERIFY stops the test if Schema has none, before
    // it is dereferenced.
    const TextSearchDef *goods = Schema::textSearchOf(QStringLiteral("t_goods"), QStringLiteral("F_code"));
    QVERIFY(goods);
    // A copy of the definition with pair tokens stands for the index as step 21 left it.
    TextSearchDef byPairs = *goods;
    byPairs.tokens = TextSearchDef::Tokens::CharacterPairs;
    // The current index is dropped and the pair index created in its place. Deleting the
    // SchemaInfo rows above 21 then makes the later steps run.
    QStringList earlier = d.dialect().dropTextSearch(*goods) + d.dialect().createTextSearch(byPairs);
    earlier.append(QStringLiteral("DELETE FROM SchemaInfo WHERE F_Version > 21"));
    for (const QString &statement : std::as_const(earlier))
        QVERIFY2(execBound(query, statement), qPrintable(statement));
    query.finish();

    QString error;
    QVERIFY2(db.context().connect(&error, AppContext::Verification::Schema), qPrintable(error));
    QCOMPARE(Migrations::currentVersion(d), Migrations::latestVersion());
    const QString made
        = column(d, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {goods->name}).value(0);
    // The stored CREATE statement must name the triples tokenizer.
    QVERIFY2(made.contains(QStringLiteral("tokenize='triples'")), qPrintable(made));

    // Added after the upgrade, so this row reaches the index only through the rebuilt triggers.
    QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_pinyin) VALUES (?, ?, ?)"),
                      {QStringLiteral("0123400"), QStringLiteral("长江垫片"), QString()}));
    // 1234 occurs in all three codes, 2345 only in the second, 340 only in the one added after the
    // upgrade, and 4321 in none.
    const QList<std::pair<QString, QStringList>> searches {
        {QStringLiteral("1234"), {"0001234", "0012345", "0123400"}},
        {QStringLiteral("2345"), {"0012345"}},
        {QStringLiteral("340"), {"0123400"}},
        {QStringLiteral("4321"), {}},
    };
    for (const auto &[text, expected] : searches) {
        QVariantList params;
        // The condition is built by the dialect, which appends its bound values to params. The
        // expected codes show that the text is looked for in F_code.
        const QString sql = QStringLiteral("SELECT F_code FROM t_goods WHERE ")
            + d.dialect().containsNameOrPinyin(QStringLiteral("t_goods"), QStringLiteral("F_name"),
                                               QStringLiteral("F_pinyin"), text, &params, false,
                                               {QStringLiteral("F_code")})
            + QStringLiteral(" ORDER BY F_code");
        QVERIFY2(sql.contains(QStringLiteral("MATCH")), qPrintable(sql));
        QCOMPARE(column(d, sql, params), expected);
    }
    // The integrity check is run on the goods index, which is found by its definition's name.
    QVERIFY(execBound(query, QStringLiteral("INSERT INTO %1 (%1) VALUES ('integrity-check')").arg(goods->name)));
}

QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
