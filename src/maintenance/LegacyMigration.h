#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Database;

// Brings the earlier program's client.mdb into a new or empty database of this program: every
// table of the old schema in one transaction, the rows' own numbers kept (so this program's
// numbering continues after the highest), text as Unicode, memos whole, dates as stored,
// yes/no as booleans, currency and doubles exact. Operators come over without their passwords,
// which were kept in a reversible form: each must set one at the first sign-in.
namespace LegacyMigration {

struct TableReport
{
    QString table;
    qint64 stored = -1; // the row count the file's table definition holds
    qint64 read = 0;
    qint64 written = 0; // would be written, on a dry run
    qint64 refused = 0;
    QString note; // how the table was taken over, when not as plain new rows
};

// A value that could not be brought over as it was, or a row refused: named by table, row key and
// column, never dropped in silence.
struct Problem
{
    QString table;
    QString rowKey;
    QString column;
    QString reason;
};

struct Progress
{
    QString table;
    qint64 rowsDone = 0; // over all tables
    qint64 rowsTotal = 0;
    double rowsPerSecond = 0;
};

// Told every few hundred rows; returning false cancels, and nothing is written.
using ProgressReport = std::function<bool(const Progress &)>;

struct Result
{
    bool ok = false;
    bool dryRun = false;
    bool cancelled = false;
    QString refusal; // why nothing was written
    QList<TableReport> tables;
    QList<Problem> problems;
    QStringList operators; // codes of the operators who must set a password
    qint64 rowsWritten = 0;
    double seconds = 0;
};

Result migrate(Database &database, const QString &file, bool dryRun, const ProgressReport &progress = {});

// The report as the user reads it, in Chinese: per table read, written and refused, the problems,
// the operators who must set a password.
QString reportText(const Result &result);

// The picture inside an OLE object as the old forms stored it (the OLE header and the OLE 1.0
// embedding taken off); `unwrapped` false and the bytes as they were when it cannot be found.
QByteArray unwrapOlePicture(const QByteArray &stored, bool *unwrapped);

} // namespace LegacyMigration
