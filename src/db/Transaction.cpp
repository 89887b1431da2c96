#include "Transaction.h"

#include "Database.h"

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
    QSqlQuery query(database.connection());
    m_active = database.execWhileBusy(query, database.dialect().beginWriteTransaction(), &m_busy);
    if (!m_active) {
        m_error = query.lastError().text();
        return;
    }
    query.finish();
    database.m_inWriteTransaction = true;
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
    m_active = false;
    m_database.m_inWriteTransaction = false;
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    QSqlQuery query(m_database.connection());
    query.exec(QStringLiteral("ROLLBACK"));
    m_active = false;
    m_database.m_inWriteTransaction = false;
}
