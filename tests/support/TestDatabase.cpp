/*
 * Sets up and tears down a throwaway program home and database for one test. On PostgreSQL the
 * constructor creates a uniquely named database and writes it into the home's config.ini before
 * AppContext starts, so the context reads it. The Start value then decides whether to connect,
 * open an empty database or do nothing more. The destructor releases the context before dropping
 * the database and its roles.
 */
#include "TestDatabase.h"

#include "core/ConfigKeys.h"
#include "core/ConnectionConfig.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Runs one statement on the server's maintenance database.
bool onMaintenanceDatabase(const QString &sql, QString *error)
{
    // The braces end the QSqlDatabase handle's life before removeDatabase, as Qt requires for
    // removing a connection.
    const QString name = QStringLiteral("varnel-test-admin");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // Falls back to "postgres" when PGDATABASE is unset.
        db.setDatabaseName(qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres")));
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(sql);
            if (!ok && error)
                *error = query.lastError().text();
        } else if (error) {
            *error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

Engine TestDatabase::engineUnderTest()
{
    return qEnvironmentVariable("VARNEL_TEST_DB") == QStringLiteral("postgres") ? Engine::Postgres : Engine::Sqlite;
}

TestDatabase::TestDatabase(Start start)
{
    if (!m_home.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    if (engineUnderTest() == Engine::Postgres) {
        // The process id plus a per-process counter keeps names distinct across parallel test
        // processes and across instances in one process, e.g. varnel_test_4242_0, then _1.
        static QAtomicInt counter;
        m_pgDatabase = QStringLiteral("varnel_test_%1_%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(counter.fetchAndAddRelaxed(1));
        // Taking template0 lets the encoding be chosen freely.
        if (!onMaintenanceDatabase(
                QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(m_pgDatabase), &m_error)) {
            // Cleared so the destructor does not try to drop a database that was never made.
            m_pgDatabase.clear();
            return;
        }
        IniConfig config(m_home.filePath(QStringLiteral("config.ini")));
        config.setValue(ConfigKeys::DbDriver.sectionName(), ConfigKeys::DbDriver.keyName(), QStringLiteral("postgres"));
        config.setValue(ConfigKeys::DbName.sectionName(), ConfigKeys::DbName.keyName(), m_pgDatabase);
    }
    m_context = std::make_unique<AppContext>(m_home.path(), m_prompter, m_clock, &m_desktop);
    if (start == Start::Empty) {
        m_ready = true;
        return;
    }
    if (start == Start::Connected) {
        m_ready = m_context->connect(&m_error);
        return;
    }
    Database &database = m_context->database();
    // Short-circuits: the database is opened only when the home folder exists.
    m_ready = m_context->home().ensureExists(&m_error)
        && database.open(connectionFromConfig(m_context->config(), m_context->home()), Database::Missing::Create);
    // Keeps an earlier error when one was set. Otherwise the database's own error applies.
    if (!m_ready && m_error.isEmpty())
        m_error = database.lastError();
}

TestDatabase::~TestDatabase()
{
    // The context goes first, so its connections close before the drop; FORCE ends any that
    // remain. Failures are ignored.
    m_context.reset();
    if (!m_pgDatabase.isEmpty()) {
        onMaintenanceDatabase(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase), nullptr);
        // Roles are the cluster's: the operators' login roles and their group go with the database.
        onMaintenanceDatabase(QStringLiteral("DO $$ DECLARE r text; BEGIN FOR r IN SELECT rolname FROM pg_roles "
                                             "WHERE rolname LIKE '%1.%' OR rolname = '%1:operators' "
                                             "ORDER BY rolname = '%1:operators' LOOP "
                                             "EXECUTE format('DROP ROLE %I', r); END LOOP; END $$")
                                  .arg(m_pgDatabase),
                              nullptr);
    }
}

std::unique_ptr<Database> TestDatabase::openSecond() const
{
    // Uses the first connection's settings. It returns null when the open fails.
    auto second = std::make_unique<Database>();
    if (!second->open(m_context->database().settings()))
        return nullptr;
    return second;
}
