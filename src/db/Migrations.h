#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Database;
class Transaction;

// The ordered steps that bring a database to the program's schema. SchemaInfo holds one row per
// applied step; each step runs in one transaction together with its row (the first step creates
// SchemaInfo itself), so a start that fails leaves the database as it found it.
struct Migration
{
    int version;
    const char *description;
    std::function<bool(Transaction &, QString *error)> apply;
};

namespace Migrations {

struct Outcome
{
    enum class Kind {
        Ready, // the schema is complete and up to date
        Foreign, // tables of another program and no SchemaInfo: left untouched
        Incomplete, // the program's database lacks tables or columns; details lists them
        Busy, // other copies held the database for all of the write patience
        Failed, // details holds the driver's text
    };
    Kind kind = Kind::Ready;
    QStringList details;

    bool ok() const { return kind == Kind::Ready; }
    QString text() const { return details.join(QStringLiteral("; ")); }
};

const QList<Migration> &steps();
int latestVersion();

// 0 for a database without SchemaInfo; -1 when it cannot be read.
int currentVersion(Database &database);

// Applies every missing step, then checks that every table and column is there and switches a
// SQLite file to WAL. An empty database gets the whole schema; a foreign one is refused without a
// write. Safe when several copies of the program start on one new database: each step takes the
// write lock before it looks at SchemaInfo.
Outcome migrate(Database &database);

} // namespace Migrations
