/*
 * Reads and writes the restore mark kept in t_restorelog: the row with the highest F_ID holds the
 * current stamp. One query text serves the direct read and the statements handed to other readers,
 * optionally extended by the dialect's row-holding clause. write stores a fresh random stamp with
 * its time and file name in a transaction of its own.
 */
#include "RestoreStamp.h"

#include "db/Database.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QUuid>

namespace RestoreStamp {

namespace {

QString statement(const QString &suffix)
{
    return QStringLiteral("SELECT F_Stamp FROM t_restorelog ORDER BY F_ID DESC LIMIT 1") + suffix;
}

std::optional<QString> read(Database &database, const QString &suffix)
{
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!execBound(query, statement(suffix)))
        return std::nullopt;
    // No row means the data was never restored and yields empty text. A failed read yields nothing
    // instead, so the two cases stay distinct.
    return query.next() ? query.value(0).toString() : QString();
}

} // namespace

std::optional<QString> current(Database &database)
{
    return read(database, {});
}

QString currentRead()
{
    return statement({});
}

QString heldRead(const Database &database)
{
    return statement(database.dialect().holdRowsRead());
}

std::optional<QString> write(Database &database, const QString &file, const QDateTime &now, QString *error)
{
    const QString stamp = fresh();
    Transaction transaction(database);
    QSqlQuery query(database.connection());
    if (!transaction.isActive()
        || !execBound(query,
                      QStringLiteral("INSERT INTO t_restorelog (F_Stamp, F_RestoredAt, F_File) VALUES (?, ?, ?)"),
                      {stamp, timeText(now), file.left(255)}, error)
        || !transaction.commit()) {
        // An error already set by the insert is kept. Only a failed begin or commit falls back to
        // the transaction's own message.
        if (error && error->isEmpty())
            *error = transaction.error();
        return std::nullopt;
    }
    return stamp;
}

QString fresh()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString timeText(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString restartMessage()
{
    return QStringLiteral("数据已被恢复，请重新启动程序");
}

} // namespace RestoreStamp
