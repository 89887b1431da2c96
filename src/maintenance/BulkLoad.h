#pragma once

#include <QString>
#include <QStringList>

class Database;

// Lets one transaction write many rows into a table at the pace of a plain bulk insert. On SQLite
// the connection's page cache is raised for the scope, so index pages are not spilled and read
// again within the transaction, and the table's secondary indexes can be left to the end: they
// are dropped inside the transaction and created again from their own definitions before the
// commit, one sorted pass each instead of a descent per row. A rollback brings everything back as
// it was. Unique indexes stay, as they guard the rows being written, and so do the indexes over
// columns the load leaves alone: every new row puts the same key in them, so keeping them costs a
// step at one place of each, far less than the scan of the whole table that rebuilding one takes.
// On PostgreSQL nothing changes.
class BulkLoad
{
public:
    BulkLoad(Database &database, QString table);
    ~BulkLoad();
    BulkLoad(const BulkLoad &) = delete;
    BulkLoad &operator=(const BulkLoad &) = delete;

    // Drops the secondary indexes over any of `filledColumns` (the columns whose values differ from
    // row to row), inside the caller's transaction; false with a reason. Asked once: later calls do
    // nothing.
    bool deferIndexes(const QStringList &filledColumns, QString *error);
    bool isDeferring() const { return m_asked; }
    // Creates the dropped indexes again, before the commit; false with a reason (roll back then).
    bool restoreIndexes(QString *error);

private:
    Database &m_database;
    QString m_table;
    QString m_cacheSize; // the connection's own, given back at the end
    bool m_asked = false;
    QStringList m_deferred; // the CREATE INDEX statements of the dropped indexes
};
