#include "Transaction.h"

#include "Database.h"
#include "PostgresResult.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

Transaction::Transaction(Database &database)
    : m_database(database)
{
    if (!database.writesRefused().isEmpty()) {
        m_error = database.writesRefused();
        m_refused = true;
        return;
    }
    QString begin = database.dialect().beginWriteTransaction();
    QSqlDriver *driver = database.connection().driver();
    const bool postgres = database.engine() == Engine::Postgres;
    if (postgres) {
        // A row another connection holds is waited for a few seconds, then the save is busy,
        // as on SQLite; sent with the BEGIN, in the same round trip.
        begin += QStringLiteral("; SET LOCAL lock_timeout = %1").arg(database.lockTimeout().count());
        PostgresResult::clearFailedState(driver);
    }
    QSqlQuery query(database.connection());
    m_active = database.execWhileBusy(query, begin, &m_busy);
    // The server went away since the last statement: nothing of this transaction was sent yet, so
    // it begins again on a new connection.
    if (!m_active && postgres && !m_busy
        && PostgresResult::reconnect(driver, PostgresResult::isSessionLost(query.lastError())))
        m_active = database.execWhileBusy(query, begin, &m_busy);
    if (!m_active) {
        m_error = query.lastError().text();
        return;
    }
    query.finish();
    database.m_inWriteTransaction = true;
    if (postgres)
        PostgresResult::setInTransaction(driver, true);
    if (const Database::WriteCheck &check = database.writeCheck()) {
        if (const QString refusal = check(); !refusal.isEmpty()) {
            rollback();
            database.refuseWrites(refusal);
            m_error = refusal;
            m_refused = true;
        }
    }
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    // A busy COMMIT leaves the transaction open on SQLite, so it can simply be tried again.
    QSqlQuery query(m_database.connection());
    if (!m_database.execWhileBusy(query, QStringLiteral("COMMIT"), &m_busy)) {
        m_error = query.lastError().text();
        rollback();
        return false;
    }
    ended();
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    QSqlQuery query(m_database.connection());
    query.exec(QStringLiteral("ROLLBACK"));
    ended();
}

void Transaction::ended()
{
    m_active = false;
    m_database.m_inWriteTransaction = false;
    if (m_database.engine() == Engine::Postgres)
        PostgresResult::setInTransaction(m_database.connection().driver(), false);
}

bool Transaction::isBusy() const
{
    if (m_busy)
        return true;
    // On PostgreSQL a statement of the transaction gave up waiting for a row lock (55P03), or was
    // chosen to end a deadlock (40P01): the save tried at a busy moment, nothing of it is written.
    if (m_database.engine() != Engine::Postgres)
        return false;
    const QString state = PostgresResult::lastFailedState(m_database.connection().driver());
    return state == QLatin1String("55P03") || state == QLatin1String("40P01");
}
