/*
 * Shared data access for the windows. Every read and write goes through execBound with bound
 * values, and each failure is logged under varnel.data, kept in lastError and shown through the
 * Prompter. Reads run on a forward-only query of the open connection. Writes go through write(),
 * which refuses while the Database says writes are refused and wraps a lone statement in its own
 * Transaction. codeLists keeps the code lists between calls and reads them again only when the
 * SysInfo stamp or the newest t_restorelog entry has changed.
 */
#include "DataServices.h"

#include "db/Transaction.h"

#include "Prompter.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "db/SqlExec.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcData, "varnel.data")

DataServices::DataServices(Database &database, Prompter &prompter)
    : m_database(database)
    , m_prompter(prompter)
{
}

QString DataServices::readFailedMessage()
{
    return QStringLiteral("操作失败，请检查数据连接... ");
}

QString DataServices::openFailedMessage()
{
    return QStringLiteral("打开操作失败，请检查数据连接... ");
}

QString DataServices::deleteFailedMessage()
{
    return QStringLiteral("删除操作失败，请检查数据连接... ");
}

QString DataServices::busyMessage()
{
    return QStringLiteral("数据库正忙，请稍后再试");
}

ReadAhead::Statement DataServices::codeListsRead() const
{
    // Only the stamp when it is the one kept; the stamp and every name when not. A database
    // without its SysInfo row has no stamp (-1): its lists are read each time. A restore brings
    // back an older stamp with other lists, so the newest restore is part of it.
    return {
        QStringLiteral(
            "SELECT s.F_stamp, s.F_restored, c.F_type, c.F_name FROM (SELECT coalesce(max(coalesce(F_codeStamp, "
            "0)), -1) AS F_stamp, (SELECT coalesce(max(F_ID), 0) FROM t_restorelog) AS F_restored FROM SysInfo) AS s "
            "LEFT JOIN (SELECT lower(F_type) AS F_type, F_name, min(F_ID) AS F_first FROM t_code WHERE F_name <> '' "
            "GROUP BY lower(F_type), F_name) AS c ON s.F_stamp < 0 OR s.F_stamp <> ? OR s.F_restored <> ? "
            "ORDER BY c.F_first"),
        {m_codeStamp, m_codeRestored}};
}

std::optional<QHash<QString, QStringList>> DataServices::codeLists()
{
    const ReadAhead::Statement read = codeListsRead();
    QSqlQuery query(m_database.connection());
    query.setForwardOnly(true);
    if (!OpenQuery(query, read.sql, read.params, readFailedMessage()))
        return std::nullopt;
    // When no row comes back the result is nothing, and no message is shown.
    if (!query.next())
        return std::nullopt;
    const qint64 stamp = query.value(0).toLongLong();
    const qint64 restored = query.value(1).toLongLong();
    // The same test as the join in the SQL, so the cache and the statement agree on when names
    // were sent.
    if (stamp < 0 || stamp != m_codeStamp || restored != m_codeRestored) {
        m_codeLists.clear();
        // A do-while because the first row is already current from the next() above.
        do {
            const QString text = query.value(3).toString();
            // A null type marks the join's empty row; blank names are dropped.
            if (!query.value(2).isNull() && !text.trimmed().isEmpty())
                m_codeLists[query.value(2).toString()].append(text);
        } while (query.next());
        m_codeStamp = stamp;
        m_codeRestored = restored;
    }
    // The caller gets a copy, and the cache stays as kept.
    return m_codeLists;
}

QString DataServices::outcomeUnknownMessage()
{
    return QStringLiteral(
        "与数据库的连接在保存时中断，无法确认是否已保存。请在网络恢复后查看数据，确认未保存再重新保存。");
}

QString DataServices::writeFailedMessage(const Transaction &transaction, const QString &otherwise)
{
    // The order matters: a refusal after a restore outranks an unknown outcome, which outranks
    // busy.
    if (transaction.isRefused())
        return transaction.error();
    if (transaction.isOutcomeUnknown())
        return outcomeUnknownMessage();
    return transaction.isBusy() ? busyMessage() : otherwise;
}

void DataServices::report(const QString &message, const QString &sql, const QString &error)
{
    m_lastError = error;
    // Only the statement text with its placeholders is logged, not the bound values.
    qCWarning(lcData).noquote() << error << "in" << sql;
    m_prompter.ShowMess(message, MessageKind::Error);
}

std::optional<QVariant> DataServices::firstValue(const QString &sql, const QVariantList &params)
{
    QSqlQuery query(m_database.connection());
    query.setForwardOnly(true);
    QString error;
    if (!execBound(query, sql, params, &error)) {
        report(readFailedMessage(), sql, error);
        return std::nullopt;
    }
    m_lastError.clear();
    // A missing row gives a null QVariant, which the typed getters turn into an empty text or 0;
    // an empty optional is kept for a failed statement.
    return query.next() ? query.value(0) : QVariant();
}

std::optional<QString> DataServices::GetFieldValue(const QString &sql, const QVariantList &params)
{
    const auto value = firstValue(sql, params);
    if (!value)
        return std::nullopt;
    return value->isNull() ? QString() : value->toString();
}

std::optional<qint64> DataServices::GetIntValue(const QString &sql, const QVariantList &params)
{
    const auto value = firstValue(sql, params);
    if (!value)
        return std::nullopt;
    return value->isNull() ? 0 : value->toLongLong();
}

std::optional<double> DataServices::GetFloatValue(const QString &sql, const QVariantList &params)
{
    const auto value = firstValue(sql, params);
    if (!value)
        return std::nullopt;
    return value->isNull() ? 0.0 : value->toDouble();
}

bool DataServices::RunSQL(const QString &sql, const QVariantList &params)
{
    return write(sql, params, readFailedMessage());
}

bool DataServices::DeleteRecord(const QString &table, qint64 id)
{
    const TableDef *def = Schema::table(table);
    // When the table is known, the name in the statement comes from the schema's definition, never
    // from the caller's text.
    const QString sql = QStringLiteral("delete from %1 where F_ID = ?").arg(def ? def->name : table);
    // A table without F_ID is refused as unknown too, before anything runs.
    if (!def || !def->hasColumn(QStringLiteral("F_ID"))) {
        report(deleteFailedMessage(), sql, QStringLiteral("unknown table %1").arg(table));
        return false;
    }
    return write(sql, {id}, deleteFailedMessage());
}

bool DataServices::write(const QString &sql, const QVariantList &params, const QString &failedMessage)
{
    // The refusal text is shown as it is, and nothing is sent.
    if (!m_database.writesRefused().isEmpty()) {
        report(m_database.writesRefused(), sql, {});
        return false;
    }
    QSqlQuery query(m_database.connection());
    query.setForwardOnly(true);
    QString error;
    // A statement of its own is a transaction of its own, so it is checked against a restore as
    // every write is; inside the caller's transaction it is already.
    std::optional<Transaction> transaction;
    // Inside the caller's transaction the statement joins it, and committing stays the caller's
    // job.
    if (!m_database.inWriteTransaction()) {
        transaction.emplace(m_database);
        if (!transaction->isActive()) {
            report(writeFailedMessage(*transaction, failedMessage), sql, transaction->error());
            return false;
        }
    }
    // When the statement fails, this function's own transaction is never committed and goes out of
    // scope with the optional.
    if (!execBound(query, sql, params, &error)) {
        report(failedMessage, sql, error);
        return false;
    }
    // Finishes the statement so it holds no active result on the connection when the transaction
    // commits.
    query.finish();
    if (transaction && !transaction->commit()) {
        report(writeFailedMessage(*transaction, failedMessage), sql, transaction->error());
        return false;
    }
    m_lastError.clear();
    return true;
}

bool DataServices::OpenQuery(QSqlQuery &query, const QString &sql, const QVariantList &params,
                             const QString &failureMessage)
{
    // Finishing first lets a query that still held an earlier result be reused.
    query.finish();
    QString error;
    if (!execBound(query, sql, params, &error)) {
        report(failureMessage.isEmpty() ? openFailedMessage() : failureMessage, sql, error);
        return false;
    }
    m_lastError.clear();
    return true;
}
