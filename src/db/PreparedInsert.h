#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class Database;

// One INSERT prepared once and run for many rows, inside the caller's transaction. On SQLite it
// steps the statement itself on the driver's handle, binding each value as Qt's driver would but
// without Qt Sql's per-row copies of the values; on other engines it is a prepared QSqlQuery.
class PreparedInsert
{
public:
    PreparedInsert(Database &database, const QString &table, const QStringList &columns);
    ~PreparedInsert();
    PreparedInsert(const PreparedInsert &) = delete;
    PreparedInsert &operator=(const PreparedInsert &) = delete;

    // False with the reason in error() when the statement could not be prepared.
    bool isValid() const;
    const QString &error() const { return m_error; }

    // Writes one row, `values` in the order of the columns; false with the engine's reason.
    bool exec(const QVariantList &values, QString *error);

private:
    struct Private;
    std::unique_ptr<Private> d;
    QString m_error;
};
