#pragma once

#include <QSqlResult>

#include <vector>

struct pg_conn;
struct pg_result;

// A statement on a PostgreSQL connection sent with its values in one message (libpq's
// PQexecParams on the unnamed statement): one round trip. The driver's own prepared query costs
// three (PREPARE, EXECUTE and, when the query goes, DEALLOCATE), each a wait across the network.
// Values are sent as parameters, never spliced into the text; rows come back as the driver gives
// them (same types, same null values), all read at once.
class PostgresResult : public QSqlResult
{
public:
    explicit PostgresResult(const QSqlDriver *driver);
    ~PostgresResult() override;
    PostgresResult(const PostgresResult &) = delete;
    PostgresResult &operator=(const PostgresResult &) = delete;

    // The connection under a QPSQL driver; nullptr for another driver or a closed one.
    static pg_conn *connectionOf(const QSqlDriver *driver);
    // A statement with the program's ? placeholders as the server reads it ($1, $2 ...).
    static QByteArray numbered(const QString &sql);

    // What the connection's session needs again after it was made anew (SET statements), kept
    // on the driver; and whether a write transaction is open on it, when it must never be made
    // anew behind the caller's back: the statements after would run outside the transaction.
    static void setSessionSetup(QSqlDriver *driver, const QString &statements);
    static void setInTransaction(QSqlDriver *driver, bool open);
    static bool inTransaction(const QSqlDriver *driver);
    // Makes a connection that broke (server restarted, link down) anew, outside a transaction;
    // `lost` says the last statement found the session gone although libpq has not seen it yet.
    static bool reconnect(const QSqlDriver *driver, bool lost = false);
    // The failure says the session is gone: the server ended it (57P..), the link broke (08...).
    static bool isSessionLost(const QSqlError &error);
    // The SQLSTATE of the connection's last failed statement sent through this class.
    static QString lastFailedState(const QSqlDriver *driver);
    static void clearFailedState(QSqlDriver *driver);
    // A value as COPY ... FROM STDIN reads it in its text format, appended to `line`: \N for what
    // the driver would send as NULL, the text it would send otherwise with the separators escaped.
    static void appendCopyText(QByteArray &line, const QVariant &value);

    // Sends reads an action is about to make all at once (a libpq pipeline: one round trip) and
    // keeps their answers; the next statement with the same text and values takes its answer from
    // there instead of the server, once. Kept only until the connection writes, begins a
    // transaction or the caller drops them: an answer is never older than the action that asked.
    // A write among them (one the action makes whatever the reads give) is done then, on its own:
    // the reads after it cannot undo it; its answer is kept in the same way.
    struct Statement
    {
        QString sql; // with the driver's ? placeholders
        QList<QVariant> values;
    };
    static bool readAhead(QSqlDriver *driver, const QList<Statement> &statements);
    // Sends the statements in one message (a pipeline: one round trip) and hands back each one's
    // answer, for the caller to free: nullptr for one that never came (the link broke). After a
    // failed statement the server skips the rest (PGRES_PIPELINE_ABORTED).
    // With `writesOnTheirOwn`, each write ends a unit of its own (outside a transaction, it is
    // committed whatever follows).
    static std::vector<pg_result *> sendTogether(const QSqlDriver *driver, const QList<Statement> &statements,
                                                 bool writesOnTheirOwn = false);
    // An answer of sendTogether() as a result a QSqlQuery reads (it takes the answer over); one
    // skipped or never come fails as such.
    static PostgresResult *fromAnswer(const QSqlDriver *driver, const QString &sql, pg_result *answer);
    // Keeps the answers of statements[from...] as read ahead (those that failed are freed); the
    // vector's entries are taken over.
    static void keepAnswers(const QSqlDriver *driver, const QList<Statement> &statements,
                            std::vector<pg_result *> &answers, qsizetype from);
    static void dropReadAhead(const QSqlDriver *driver);
    // Drops only the kept answers of these statements.
    static void dropReadAhead(const QSqlDriver *driver, const QList<Statement> &statements);
    // The kept answer of this statement, taken out of the store; nullptr when there is none.
    static PostgresResult *takeReadAhead(const QSqlDriver *driver, const QString &sql, const QList<QVariant> &values);
    void setReading(bool forwardOnly, QSql::NumericalPrecisionPolicy policy);

protected:
    QVariant data(int field) override;
    bool isNull(int field) override;
    bool reset(const QString &sql) override;
    bool fetch(int row) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    bool prepare(const QString &sql) override;
    bool exec() override;
    void detachFromResultSet() override;
    QVariant handle() const override;

private:
    void clearResult();
    bool ready(pg_conn **connection);
    // The values as libpq takes them, kept alive while the statement is sent.
    struct Parameters;
    // Takes the server's answer: rows, a command's count, or the error (with its SQLSTATE).
    bool take(pg_result *result);

    QByteArray m_statement; // with $1, $2 ... for the driver's ?
    pg_result *m_result = nullptr;
    int m_rows = 0;
};
