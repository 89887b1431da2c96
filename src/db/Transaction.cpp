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
    const Database::WriteCheck &check = database.writeCheck();
    QString begin = database.dialect().beginWriteTransaction();
    QSqlDriver *driver = database.connection().driver();
    const bool postgres = database.engine() == Engine::Postgres;
    if (postgres) {
        // One message, one round trip: a row another connection holds is waited for a few seconds,
        // then the save is busy, as on SQLite; the transaction's id, to learn the outcome of a
        // COMMIT whose answer the link loses; and the write check's read.
        begin += QStringLiteral("; SET LOCAL lock_timeout = %1; SELECT txid_current()")
                     .arg(database.lockTimeout().count());
        if (check && !check.read.isEmpty())
            begin += QStringLiteral(", (%1)").arg(check.read);
        PostgresResult::clearFailedState(driver);
        PostgresResult::dropReadAhead(driver);
        // A connection an earlier statement found broken is made anew first: the driver refuses
        // every statement on it.
        PostgresResult::reconnect(driver);
    }
    // On PostgreSQL through our own result, which answers several statements in one text with the
    // last one's rows.
    QSqlQuery query = postgres ? QSqlQuery(new PostgresResult(driver)) : QSqlQuery(database.connection());
    m_active = database.execWhileBusy(query, begin, &m_busy);
    // The server went away since the last statement: nothing of this transaction was sent yet, so
    // it begins again on a new connection (made anew by the failed statement).
    if (!m_active && postgres && !m_busy && PostgresResult::isSessionLost(query.lastError())
        && PostgresResult::reconnect(driver))
        m_active = database.execWhileBusy(query, begin, &m_busy);
    if (!m_active) {
        m_error = query.lastError().text();
        return;
    }
    std::optional<QVariant> answer;
    if (postgres) {
        if (query.next()) {
            m_serverTransaction = query.value(0).toLongLong();
            answer = query.value(1);
        }
    } else if (check && !check.read.isEmpty()) {
        query.finish();
        if (query.exec(check.read))
            answer = query.next() ? query.value(0) : QVariant();
    }
    query.finish();
    database.m_inWriteTransaction = true;
    if (postgres)
        PostgresResult::setInTransaction(driver, true);
    if (check) {
        if (const QString refusal = check.judge(answer); !refusal.isEmpty()) {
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
    // A busy COMMIT leaves the transaction open on SQLite, so it can simply be tried again. On
    // PostgreSQL our own result tells a broken link from a refused COMMIT.
    QSqlQuery query = m_database.engine() == Engine::Postgres
        ? QSqlQuery(new PostgresResult(m_database.connection().driver()))
        : QSqlQuery(m_database.connection());
    if (!m_database.execWhileBusy(query, QStringLiteral("COMMIT"), &m_busy)) {
        m_error = query.lastError().text();
        if (m_database.engine() == Engine::Postgres && PostgresResult::isSessionLost(query.lastError())) {
            // The link broke with the COMMIT under way: it may have been done or not. The server is
            // asked, so the save is there once or not at all and the caller knows which.
            ended();
            return committedDespiteLostLink();
        }
        rollback();
        return false;
    }
    ended();
    return true;
}

bool Transaction::committedDespiteLostLink()
{
    QSqlDriver *driver = m_database.connection().driver();
    QSqlQuery query(new PostgresResult(driver));
    if (m_serverTransaction > 0 && PostgresResult::reconnect(driver, true)
        && query.exec(QStringLiteral("SELECT txid_status(%1)").arg(m_serverTransaction)) && query.next()) {
        // Not committed (aborted, or forgotten as too old, which a moment ago cannot be) is
        // not there: saving again writes it once.
        return query.value(0).toString() == QLatin1String("committed");
    }
    m_outcomeUnknown = true;
    return false;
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
