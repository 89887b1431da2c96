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

// How far an upgrade has come, told before each of its pieces: percent done, or waiting while
// another copy of the program holds the database for its own upgrade.
struct Progress
{
    int percent = 0;
    bool waitingForOther = false;
};
using ProgressReport = std::function<void(const Progress &)>;

const QList<Migration> &steps();
int latestVersion();

// 0 for a database without SchemaInfo; -1 when it cannot be read.
int currentVersion(Database &database);

// Applies every missing step, then checks that every table and column is there and switches a
// SQLite file to WAL. An empty database gets the whole schema; a foreign one is refused without a
// write. Safe when several copies of the program start on one new database: each step takes the
// write lock before it looks at SchemaInfo. With a report, an upgrade of an existing database
// tells its progress, and a copy that finds another upgrading waits for it (up to
// `patienceSeconds`) instead of giving up.
Outcome migrate(Database &database, const ProgressReport &report = {}, int patienceSeconds = 600);

} // namespace Migrations
