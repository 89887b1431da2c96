#pragma once

#include "SqlExec.h"

#include <QString>
#include <QVariantMap>

#include <optional>

class Database;

// A write transaction for the scope it lives in: rolled back unless commit() succeeded.
// On SQLite it begins IMMEDIATE, taking the write lock at once, so two copies of the program that
// number records one after the other never read the same largest number. While other copies hold
// the lock, the begin and the commit try again for up to the database's write patience; only then
// does the transaction fail as busy, with nothing written.
class Transaction
{
public:
    explicit Transaction(Database &database);
    // With the reads the work starts with: on PostgreSQL they go in BEGIN's own message and their
    // answers are kept for execBound() to take, so a save that checks before it writes waits for
    // the server once. A read that fails there (a row lock waited for too long) fails the begin.
    Transaction(Database &database, const QList<ReadAhead::Statement> &firstReads);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    // The begin or the commit gave up because the database stayed busy; the caller says so and
    // keeps the user's input for another try.
    bool isBusy() const;
    // Writes are refused on this connection (the data was replaced under it); error() says why,
    // in words for the user.
    bool isRefused() const { return m_refused; }
    const QString &error() const { return m_error; }
    // The link to the server broke while the COMMIT was on its way, and the server could not be
    // asked afterwards whether it was done: the save may or may not be there.
    bool isOutcomeUnknown() const { return m_outcomeUnknown; }
    Database &database() const { return m_database; }

    bool commit();
    // Runs `sql` as the last statement and commits. On PostgreSQL the statement, the COMMIT and
    // `readsAfter` (what the window shows next, kept for execBound() to take) go in one message.
    // `firstRow` gets the statement's first row (RETURNING), nothing when it gave none. A failed
    // statement rolls the transaction back.
    bool commitWith(const QString &sql, const QVariantList &params, std::optional<QVariantMap> *firstRow = nullptr,
                    const QList<ReadAhead::Statement> &readsAfter = {});
    void rollback();

private:
    void begin(const QList<ReadAhead::Statement> &firstReads);
    void ended();
    // After a COMMIT whose answer the broken link lost: asks the server, on a new connection,
    // whether this transaction was committed.
    bool committedDespiteLostLink();

    Database &m_database;
    bool m_active = false;
    bool m_busy = false;
    bool m_refused = false;
    bool m_outcomeUnknown = false;
    qint64 m_serverTransaction = 0; // PostgreSQL's id of it, to ask after a lost COMMIT
    QString m_error;
};
