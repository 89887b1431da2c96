#include "Transaction.h"

#include "Database.h"
#include "PostgresResult.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

Transaction::Transaction(Database &database)
    : m_database(database)
{
    begin({});
}

Transaction::Transaction(Database &database, const QList<ReadAhead::Statement> &firstReads)
    : m_database(database)
{
    begin(firstReads);
}

namespace {

QList<PostgresResult::Statement> storable(const QList<ReadAhead::Statement> &statements)
{
    QList<PostgresResult::Statement> out;
    out.reserve(statements.size());
    for (const ReadAhead::Statement &statement : statements) {
        QVariantList values;
        values.reserve(statement.params.size());
        for (const QVariant &value : statement.params)
            values.append(storableValue(value));
        out.append({statement.sql, values});
    }
    return out;
}

void freeAnswers(std::vector<pg_result *> &answers)
{
    for (pg_result *&answer : answers) {
        if (answer)
            PQclear(answer);
        answer = nullptr;
    }
}

} // namespace

void Transaction::begin(const QList<ReadAhead::Statement> &firstReads)
{
    Database &database = m_database;
    if (!database.writesRefused().isEmpty()) {
        m_error = database.writesRefused();
        m_refused = true;
        return;
    }
    const Database::WriteCheck &check = database.writeCheck();
    QSqlDriver *driver = database.connection().driver();
    std::optional<QVariant> answer;
    if (database.engine() == Engine::Postgres) {
        // One message, one round trip: a row another connection holds is waited for a few seconds,
        // then the save is busy, as on SQLite; the transaction's id, to learn the outcome of a
        // COMMIT whose answer the link loses; the write check's read; and the caller's first reads.
        QString ids = QStringLiteral("SELECT txid_current()");
        if (check && !check.read.isEmpty())
            ids += QStringLiteral(", (%1)").arg(check.read);
        QList<PostgresResult::Statement> statements {
            {database.dialect().beginWriteTransaction(), {}},
            {QStringLiteral("SET LOCAL lock_timeout = %1").arg(database.lockTimeout().count()), {}},
            {ids, {}}};
        constexpr qsizetype Own = 3;
        statements += storable(firstReads);
        PostgresResult::clearFailedState(driver);
        PostgresResult::dropReadAhead(driver);
        std::vector<pg_result *> answers = PostgresResult::sendTogether(driver, statements);
        QSqlQuery began(PostgresResult::fromAnswer(driver, statements.at(0).sql, answers[0]));
        answers[0] = nullptr;
        // The server went away since the last statement: nothing of this transaction was done, so
        // it begins again on a new connection.
        if (!began.isActive() && PostgresResult::isSessionLost(began.lastError())
            && PostgresResult::reconnect(driver, true)) {
            freeAnswers(answers);
            answers = PostgresResult::sendTogether(driver, statements);
            began = QSqlQuery(PostgresResult::fromAnswer(driver, statements.at(0).sql, answers[0]));
            answers[0] = nullptr;
        }
        if (!began.isActive()) {
            m_error = began.lastError().text();
            freeAnswers(answers);
            return;
        }
        m_active = true;
        database.m_inWriteTransaction = true;
        PostgresResult::setInTransaction(driver, true);
        // The first of the others to fail says why (a row lock waited for too long, the link).
        for (qsizetype i = 1; i < statements.size(); ++i) {
            pg_result *raw = answers[size_t(i)];
            if (i >= Own && raw && PQresultStatus(raw) == PGRES_TUPLES_OK)
                continue; // the caller's read, kept for it below
            QSqlQuery step(PostgresResult::fromAnswer(driver, statements.at(i).sql, raw));
            answers[size_t(i)] = nullptr;
            if (!step.isActive()) {
                m_error = step.lastError().text();
                freeAnswers(answers);
                rollback();
                return;
            }
            if (i == Own - 1 && step.next()) {
                m_serverTransaction = step.value(0).toLongLong();
                answer = step.value(1);
            }
        }
        PostgresResult::keepAnswers(driver, statements, answers, Own);
    } else {
        QSqlQuery query(database.connection());
        m_active = database.execWhileBusy(query, database.dialect().beginWriteTransaction(), &m_busy);
        if (!m_active) {
            m_error = query.lastError().text();
            return;
        }
        if (check && !check.read.isEmpty()) {
            query.finish();
            if (query.exec(check.read))
                answer = query.next() ? query.value(0) : QVariant();
        }
        query.finish();
        database.m_inWriteTransaction = true;
    }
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

bool Transaction::commitWith(const QString &sql, const QVariantList &params, std::optional<QVariantMap> *firstRow,
                             const QList<ReadAhead::Statement> &readsAfter)
{
    if (firstRow)
        firstRow->reset();
    if (!m_active)
        return false;
    if (m_database.engine() != Engine::Postgres) {
        QSqlQuery query(m_database.connection());
        if (!execBound(query, sql, params, &m_error)) {
            rollback();
            return false;
        }
        if (firstRow && query.isSelect() && query.next())
            *firstRow = rowValues(query);
        query.finish();
        return commit();
    }
    QSqlDriver *driver = m_database.connection().driver();
    QList<PostgresResult::Statement> statements
        = storable({{sql, params}, {QStringLiteral("COMMIT"), {}}}) + storable(readsAfter);
    std::vector<pg_result *> answers = PostgresResult::sendTogether(driver, statements);
    QSqlQuery last(PostgresResult::fromAnswer(driver, sql, answers[0]));
    QSqlQuery committed(PostgresResult::fromAnswer(driver, statements.at(1).sql, answers[1]));
    answers[0] = answers[1] = nullptr;
    if (!last.isActive() && !PostgresResult::isSessionLost(last.lastError())) {
        m_error = last.lastError().text();
        freeAnswers(answers);
        rollback();
        return false;
    }
    if (!committed.isActive()) {
        freeAnswers(answers);
        if (PostgresResult::isSessionLost(committed.lastError())) {
            // The link broke with the COMMIT under way: the server is asked, so the save is there
            // once or not at all and the caller knows which.
            m_error = committed.lastError().text();
            ended();
            return committedDespiteLostLink();
        }
        m_error = committed.lastError().text();
        rollback();
        return false;
    }
    if (firstRow && last.isSelect() && last.next())
        *firstRow = rowValues(last);
    ended();
    PostgresResult::keepAnswers(driver, statements, answers, 2);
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
    if (m_database.engine() == Engine::Postgres) {
        // A read kept from inside the transaction is never answered outside it.
        PostgresResult::dropReadAhead(m_database.connection().driver());
        PostgresResult::setInTransaction(m_database.connection().driver(), false);
    }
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
