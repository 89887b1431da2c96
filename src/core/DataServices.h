#pragma once

#include "db/SqlExec.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class Database;
class Transaction;
class Prompter;

// The shared reads and writes every window uses. Each takes its values bound, reports its own
// failure to the user and returns nothing (std::nullopt / false), so a failed look-up is never
// mistaken for "not found".
class DataServices
{
public:
    DataServices(Database &database, Prompter &prompter);

    Database &database() const { return m_database; }
    // Where the helpers report; for callers that run their own statements inside a transaction.
    Prompter &prompterForErrors() const { return m_prompter; }

    // First column of the first row; an empty text / 0 when there is no row or the value is null.
    std::optional<QString> GetFieldValue(const QString &sql, const QVariantList &params = {});
    std::optional<qint64> GetIntValue(const QString &sql, const QVariantList &params = {});
    std::optional<double> GetFloatValue(const QString &sql, const QVariantList &params = {});

    bool RunSQL(const QString &sql, const QVariantList &params = {});
    // `table` must be a table of the schema; anything else is refused.
    bool DeleteRecord(const QString &table, qint64 id);
    // Runs the statement on the caller's query, which is then positioned before its first row. A
    // failure says openFailedMessage(), or the caller's own message.
    bool OpenQuery(QSqlQuery &query, const QString &sql, const QVariantList &params = {},
                   const QString &failureMessage = {});

    static QString readFailedMessage(); // "操作失败，请检查数据连接... "
    static QString openFailedMessage(); // "打开操作失败，请检查数据连接... "
    static QString deleteFailedMessage(); // "删除操作失败，请检查数据连接... "
    // Other copies of the program held the database for all of the write patience.
    static QString busyMessage(); // "数据库正忙，请稍后再试"
    // The link broke while a save was committed and the server could not be asked since.
    static QString outcomeUnknownMessage();
    // What the user is told of a write transaction that did not begin or commit: why writes are
    // refused (the data was restored under this copy), that the database stayed busy, or `otherwise`.
    static QString writeFailedMessage(const Transaction &transaction, const QString &otherwise);

    const QString &lastError() const { return m_lastError; }

    // Every code list (t_code) under its type in lower case: each name once, in the order entered.
    // Kept while the program runs; each use asks the server only whether a code list changed since
    // (their stamp), in the statement codeListsRead(), and reads them again when one did.
    std::optional<QHash<QString, QStringList>> codeLists();
    ReadAhead::Statement codeListsRead() const;

private:
    std::optional<QVariant> firstValue(const QString &sql, const QVariantList &params);
    void report(const QString &message, const QString &sql, const QString &error);
    // One statement that writes, said as `failedMessage` when it fails.
    bool write(const QString &sql, const QVariantList &params, const QString &failedMessage);

    Database &m_database;
    Prompter &m_prompter;
    QString m_lastError;
    QHash<QString, QStringList> m_codeLists;
    qint64 m_codeStamp = -1; // none kept
    qint64 m_codeRestored = -1;
};
