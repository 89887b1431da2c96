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

QString DataServices::writeFailedMessage(const Transaction &transaction, const QString &otherwise)
{
    if (transaction.isRefused())
        return transaction.error();
    return transaction.isBusy() ? busyMessage() : otherwise;
}

void DataServices::report(const QString &message, const QString &sql, const QString &error)
{
    m_lastError = error;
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
    const QString sql = QStringLiteral("delete from %1 where F_ID = ?").arg(def ? def->name : table);
    if (!def || !def->hasColumn(QStringLiteral("F_ID"))) {
        report(deleteFailedMessage(), sql, QStringLiteral("unknown table %1").arg(table));
        return false;
    }
    return write(sql, {id}, deleteFailedMessage());
}

bool DataServices::write(const QString &sql, const QVariantList &params, const QString &failedMessage)
{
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
    if (!m_database.inWriteTransaction()) {
        transaction.emplace(m_database);
        if (!transaction->isActive()) {
            report(writeFailedMessage(*transaction, failedMessage), sql, transaction->error());
            return false;
        }
    }
    if (!execBound(query, sql, params, &error)) {
        report(failedMessage, sql, error);
        return false;
    }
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
    query.finish();
    QString error;
    if (!execBound(query, sql, params, &error)) {
        report(failureMessage.isEmpty() ? openFailedMessage() : failureMessage, sql, error);
        return false;
    }
    m_lastError.clear();
    return true;
}
