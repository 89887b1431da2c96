#pragma once

#include "ClientMatching.h"
#include "ImportMapping.h"
#include "SheetSource.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class Database;

// A value the import refused: the sheet row, the field's caption, the value and why.
struct ImportRefusal
{
    int row = 0;
    QString field;
    QString value;
    QString reason;

    // "第5行 成立日期“2023-13-45”不是日期"
    QString text() const;
};

// A new client whose name agrees with another's but for its legal form or bracketed parts, or
// whose name another client with a different credit code has: imported, and shown to the user.
struct PossibleDuplicate
{
    int row = 0; // the sheet row
    QString name;
    QString other; // the other client's name
    int otherRow = 0; // the earlier sheet row; 0 for a client already stored

    // "第5行“北京卓越软件股份有限公司”与已有客户“北京卓越软件有限责任公司”可能重复"
    QString text() const;
};

struct ImportOptions
{
    MatchKey key = MatchKey::Name;
    MatchAction action = MatchAction::Skip;
    bool dryRun = false; // run everything, then roll back: the counts of what a real run would do
    bool skipRefused = false; // write the other rows when some are refused (else nothing is written)
    bool autoCode = false; // a client without a code gets the next of the day (bZDcode)
    int bulkRows = 500; // new clients after which a large import builds the indexes at the end
    // The pinyin of the names written beside them; off only where what keeping it costs is measured.
    bool keepPinyin = true;
    QString file; // recorded with the import
    QString operatorName;
    QDate today;
    QDateTime now;
};

struct ImportSummary
{
    int read = 0; // rows with at least one value in a paired column
    int blank = 0; // rows whose paired cells are all empty: skipped
    int created = 0;
    int matched = 0; // rows that are an existing client
    int updated = 0; // of those, clients whose fields were filled or overwritten
    int repeated = 0; // rows whose key an earlier row of the file has: skipped
    int refusedRows = 0;
    QList<ImportRefusal> refusals; // every refused value, in row order
    QMap<int, QStringList> refusedCells; // each refused row's values by sheet row, for the error workbook
    QList<int> repeatedRows;
    QList<PossibleDuplicate> possibleDuplicates; // in row order
    bool written = false; // committed
    bool cancelled = false;
    QString error; // the database failed; nothing was written
    qint64 importId = 0;

    bool ok() const { return error.isEmpty() && refusedRows == 0 && !cancelled; }
    // Written, or on a dry run would be.
    bool writes(const ImportOptions &options) const
    {
        return error.isEmpty() && !cancelled && (refusedRows == 0 || options.skipRefused);
    }
};

// Hands each row to `take` (its sheet row and its values in the order of the fields), and tells
// `progress` how far through its file it is while it reads (see SheetProgress; it may be empty);
// stops when either returns false. False with a reason when the rows cannot be read.
using ImportRowFeed = std::function<bool(const std::function<bool(int row, const QStringList &values)> &take,
                                         const SheetProgress &progress, QString *error)>;

// How far an import or a preview has come: the rows taken, and how much of the file was read
// (`done` of `total`, total 0 when not known).
struct ImportProgress
{
    int rows = 0;
    qint64 done = 0;
    qint64 total = 0;
};
using ImportProgressSink = std::function<bool(const ImportProgress &progress)>;

// Writes rows of a sheet as clients: all or nothing, in one transaction that also takes the client
// numbers and codes, and records the import so that it can be undone (ImportHistory). A row with
// a value a column cannot take is refused with its row, field and value, and then nothing is
// written, unless the options skip refused rows, when the others are; a dry run does everything
// and rolls back. No widgets: the wizard and the command line
// both run it.
class ClientImport
{
public:
    ClientImport(Database &database, QList<ImportField> fields);

    // `progress` is told the rows read every so often, and how far the file is read also while no
    // row comes; it returns false to cancel, which writes nothing.
    ImportSummary run(const ImportRowFeed &feed, const ImportOptions &options, const ImportProgressSink &progress = {});

    const QList<ImportField> &fields() const { return m_fields; }

    // How a feed reads its sheet: on the taker's thread, or ahead of it on a thread of its own
    // (readRowsAhead), which pays when taking a row costs about what reading it does, as writing it
    // does; a taker that only looks is faster alone.
    enum class Reading { Direct, Ahead };

    // The rows of a sheet whose first row holds the column titles, each row's values in the order
    // of `fields` (empty where a field has no paired column). A pairing that names no column of
    // the sheet fails the feed with "字段“…”出错，导入失败！".
    static ImportRowFeed sheetFeed(SheetSource &source, int sheet, const QList<ImportField> &fields,
                                   Reading reading = Reading::Ahead);

private:
    Database &m_database;
    QList<ImportField> m_fields;
};
