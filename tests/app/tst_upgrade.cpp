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
    QSqlQuery query(d.connection());
    const bool sqlite = d.engine() == Engine::Sqlite;
    QStringList statements;
    for (const TextSearchDef &search : Schema::textSearches()) {
        if (sqlite) {
            for (const char *trigger : {"_ai", "_ad", "_au"})
                statements.append(
                    QStringLiteral("DROP TRIGGER IF EXISTS %1%2").arg(search.name, QLatin1String(trigger)));
            statements.append(QStringLiteral("DROP TABLE IF EXISTS %1").arg(search.name));
        } else {
            for (const QString &c : search.columns)
                statements.append(QStringLiteral("DROP INDEX IF EXISTS %1_%2").arg(search.name, c.toLower()));
        }
    }
    for (const IndexDef &index : Schema::indexes())
        if (index.version > 2)
            statements.append(QStringLiteral("DROP INDEX IF EXISTS %1").arg(index.name));
    for (const TableDef &table : Schema::tables()) {
        if (table.version > 2) {
            statements.append(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table.name));
            continue;
        }
        for (const ColumnDef &column : table.columns)
            if (column.version > 2)
                statements.append(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table.name, column.name));
    }
    statements.append(QStringLiteral("DELETE FROM SchemaInfo WHERE F_Version > 2"));
    if (sqlite && forgetSortRules)
        statements.append(QStringLiteral("PRAGMA user_version = 0"));
    for (const QString &statement : std::as_const(statements))
        if (!execBound(query, statement))
            return false;
    return true;
}

// Clients on both sides of the first block the trigram index is filled in.
bool addClients(Database &d)
{
    QSqlQuery query(d.connection());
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
};

void TestUpgrade::upgradeTellsTheSplash()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClients(db.database()));
    QVERIFY(downgradeToSecondStep(db.database()));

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
        const int percent = text.mid(9).chopped(1).toInt();
        QVERIFY2(percent >= previous && percent < 100, qPrintable(shown.join(u'|')));
        previous = percent;
    }
    QVERIFY2(previous >= 90, qPrintable(shown.join(u'|')));

    // The trigram index filled block by block finds clients of every block.
    Database &d = db.database();
    ClientFilter filter;
    filter.searchField = ClientFilter::Name;
    filter.searchText = QStringLiteral("华信科");
    const SqlCondition search = ClientQuery::RefreshClientList(d.dialect(), Session(), filter);
    QStringList found = column(d, QStringLiteral("SELECT F_name FROM (%1) AS found").arg(search.sql), search.params);
    found.sort();
    QCOMPARE(found, (QStringList {"上海华信科技有限公司", "广州华信科电子"}));
    if (d.engine() == Engine::Sqlite) {
        QSqlQuery query(d.connection());
        QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_client_fts (t_client_fts) VALUES ('integrity-check')")));
    }

    // A start on the upgraded database says nothing of an upgrade.
    shown.clear();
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
    QVERIFY(downgradeToSecondStep(db.database(), false));
    const QByteArray file = db.database().settings().sqliteFile.toUtf8();
    db.database().close();

    // Another copy holds the database for its upgrade for a second and a half.
    std::atomic<bool> locked {false};
    std::thread other([&] {
        sqlite3 *handle = nullptr;
        sqlite3_open_v2(file.constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        locked = sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
    });
    while (!locked)
        std::this_thread::yield();

    QStringList shown;
    QString error;
    db.database().setWritePatience(std::chrono::milliseconds(300));
    const bool connected = db.context().connect(&error, AppContext::Verification::Schema,
                                                [&](const QString &text) { shown.append(text); });
    other.join();
    QVERIFY2(connected, qPrintable(error));
    QVERIFY2(shown.contains(AppContext::upgradeStatus(0, true)), qPrintable(shown.join(u'|')));
    QCOMPARE(Migrations::currentVersion(db.database()), Migrations::latestVersion());
}

QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
