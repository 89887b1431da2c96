#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class Database;

// One INSERT prepared once and run for many rows, inside the caller's transaction. On SQLite it
// steps the statement itself on the driver's handle, binding each value as Qt's driver would but
// without Qt Sql's per-row copies of the values; on other engines it is a prepared QSqlQuery.
//
// Streamed, the rows go to PostgreSQL as one COPY instead: the server opens the table's indexes
// once for all of them rather than once a row, which is most of a row's cost on a table with many.
// They reach the table, and a refused one is told, at flush(); no other statement may run on the
// connection in between, so the caller flushes before any. On SQLite streamed is the same as row
// by row.
class PreparedInsert
{
public:
    enum class Delivery { RowByRow, Streamed };

    PreparedInsert(Database &database, const QString &table, const QStringList &columns,
                   Delivery delivery = Delivery::RowByRow);
    ~PreparedInsert();
    PreparedInsert(const PreparedInsert &) = delete;
    PreparedInsert &operator=(const PreparedInsert &) = delete;

    // False with the reason in error() when the statement could not be prepared.
    bool isValid() const;
    const QString &error() const { return m_error; }

    // Writes one row, `values` in the order of the columns; false with the engine's reason.
    bool exec(const QVariantList &values, QString *error);
    // Streamed: writes the rows given since the last flush; false with the server's reason, and in
    // `failedRow` which of those rows it refused (from 0; -1 when it does not say). Then the
    // transaction can only be rolled back. Row by row it does nothing.
    bool flush(QString *error, int *failedRow = nullptr);
    // Streamed: drops the rows not flushed yet, failing the transaction, so that it can be rolled
    // back. Also done when the insert goes.
    void abandon();

private:
    struct Private;
    std::unique_ptr<Private> d;
    QString m_error;
};
