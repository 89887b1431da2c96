#pragma once

#include <QString>
#include <QStringList>

class Database;

// Lets one transaction write many new rows into a table at the pace of a plain bulk insert. On
// SQLite the connection's page cache is raised for the scope, so index pages are not spilled and
// read again within the transaction, and the upkeep of the table's secondary indexes and of its
// search index can be left to the end:
//   - an index over a column whose values differ from row to row is dropped inside the transaction
//     and created again from its own definition before the commit, one sorted pass instead of a
//     descent per row. Unique indexes stay, as they guard the rows being written, and so do the
//     indexes over columns the load leaves alone: every new row puts the same key in them, a step
//     at one place of each, far less than the scan of the whole table rebuilding one takes;
//   - the trigger that copies each new row into the search index is dropped, and the new rows are
//     copied in one statement at the end: row by row, the search index writes out what it holds
//     at every statement.
// A rollback brings everything back as it was. Rows already in the table may be updated meanwhile
// (their triggers stay); rows written meanwhile must not be, until restore(). On PostgreSQL
// nothing changes.
class BulkLoad
{
public:
    BulkLoad(Database &database, QString table);
    ~BulkLoad();
    BulkLoad(const BulkLoad &) = delete;
    BulkLoad &operator=(const BulkLoad &) = delete;

    // Leaves the upkeep above to restore(), inside the caller's transaction; `filledColumns` are
    // the columns whose values differ from row to row. False with a reason. Asked once: later
    // calls do nothing.
    bool defer(const QStringList &filledColumns, QString *error);
    bool isDeferring() const { return m_asked; }
    // Brings the indexes and the search index up to date, before the commit; false with a reason
    // (roll back then).
    bool restore(QString *error);

private:
    bool deferIndexes(const QStringList &filledColumns, QString *error);
    bool deferTextSearch(QString *error);

    Database &m_database;
    QString m_table;
    QString m_cacheSize; // the connection's own, given back at the end
    bool m_asked = false;
    QStringList m_deferred; // the CREATE INDEX statements of the dropped indexes
    struct DeferredSearch
    {
        QString trigger; // the CREATE TRIGGER statement of the dropped one
        QString fill; // copies the rows above keyAbove into the search index
        qint64 keyAbove = 0;
    };
    QList<DeferredSearch> m_searches; // the table's search indexes, each kept up at the end
};
