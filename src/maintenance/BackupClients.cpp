/*
 * Opens a backup file for reading, sums it up, lists its clients and copies one client with its
 * records and sales lines into the live database. open() must succeed first, as summary(),
 * clients() and copyClient() all read m_backup. Rows from the backup are reshaped to the live
 * table's columns without F_ID, so the live database gives them new ids. Every read from the
 * backup for a copy is done before the write transaction begins, except a sales document's lines,
 * and any early return leaves the Transaction to roll back.
 */
#include "BackupClients.h"

#include "DataClearing.h"
#include "core/Backup.h"
#include "core/DataServices.h"
#include "core/Numbering.h"
#include "db/Schema.h"
#include "db/SchemaCheck.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QDir>
#include <QSqlError>
#include <QSqlRecord>

namespace {

// The dated columns that tell how far back and how recent a backup's data is.
const QList<std::pair<QString, QString>> &datedColumns()
{
    // summary() takes the earliest and latest date over all of these pairs together.
    static const QList<std::pair<QString, QString>> columns {
        {QStringLiteral("t_client"), QStringLiteral("F_date")},
        {QStringLiteral("t_client"), QStringLiteral("F_editdate")},
        {QStringLiteral("t_LXrec"), QStringLiteral("F_date")},
        {QStringLiteral("t_BJrec"), QStringLiteral("F_date")},
        {QStringLiteral("t_HTrec"), QStringLiteral("F_date")},
        {QStringLiteral("t_XSrec"), QStringLiteral("F_date")},
        {QStringLiteral("t_HFrec"), QStringLiteral("F_date")},
        {QStringLiteral("t_TSrec"), QStringLiteral("F_date")},
        {QStringLiteral("t_CJrec"), QStringLiteral("F_date")},
        {QStringLiteral("LdCltRec"), QStringLiteral("F_LDdate")},
    };
    return columns;
}

// Takes a date, a date-time, or text whose first ten characters are an ISO date; anything else
// gives an invalid date, which summary() skips.
QDate dateOf(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// A row read from the backup: its columns that the live table has too, without its own F_ID.
struct Row
{
    QStringList columns;
    QVariantList values;

    // A column the row lacks is ignored, so setting F_cltID on a row without it changes nothing.
    void set(const QString &column, const QVariant &value)
    {
        const qsizetype at = columns.indexOf(column);
        if (at >= 0)
            values[at] = value;
    }
    QVariant value(const QString &column) const
    {
        const qsizetype at = columns.indexOf(column);
        return at >= 0 ? values.at(at) : QVariant();
    }
};

// The rows of `sql` in the backup, shaped for the live table `table`.
std::optional<QList<Row>> readRows(Database &backup, const QString &table, const QString &sql,
                                   const QVariantList &params, QString *error)
{
    const TableDef *live = Schema::table(table);
    QSqlQuery query(backup.connection());
    query.setForwardOnly(true);
    if (!live || !execBound(query, sql, params, error))
        return std::nullopt;
    QList<Row> rows;
    const QSqlRecord record = query.record();
    while (query.next()) {
        Row row;
        // Each backup column is matched to the live table by name, and the live definition's
        // spelling is kept for the insert. Columns the live table lacks are dropped, as is F_ID in
        // any letter case.
        for (int i = 0; i < record.count(); ++i) {
            const ColumnDef *column = live->column(record.fieldName(i));
            if (!column || column->name.compare(QStringLiteral("F_ID"), Qt::CaseInsensitive) == 0)
                continue;
            row.columns.append(column->name);
            row.values.append(query.value(i));
        }
        rows.append(row);
    }
    return rows;
}

bool insert(QSqlQuery &query, const QString &table, const Row &row, QString *error)
{
    // Values are bound in the row's own column order, so the columns and values lists must stay
    // the same length.
    return execBound(query,
                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table, row.columns.join(QStringLiteral(", ")), placeholders(row.columns.size())),
                     row.values, error);
}

// Whether `sql` finds a row in the live database; nothing when it cannot be read.
std::optional<QString> firstValue(QSqlQuery &query, const QString &sql, const QVariantList &params, QString *error)
{
    // Gives the first column of the first row as text, or empty text when there is none; the
    // callers pass count(*), which always yields a row. finish() frees the query for the next
    // statement.
    if (!execBound(query, sql, params, error))
        return std::nullopt;
    const QString found = query.next() ? query.value(0).toString() : QString();
    query.finish();
    return found;
}

} // namespace

bool BackupClients::open(const QString &file, QString *error)
{
    m_file = file;
    const QString shown = QDir::toNativeSeparators(file);
    const auto refuse = [error, &shown](const QString &why) {
        if (error)
            *error = QStringLiteral("不能打开备份文件 %1：%2").arg(shown, why);
        return false;
    };
    // Only a check that reports false refuses the file here.
    if (Backup::checksumMatches(file) == false)
        return refuse(QStringLiteral("它与备份时记下的校验值（.sha256）不符，文件已损坏。"));
    if (!m_backup.openReader(ConnectionSettings::sqlite(file)))
        return refuse(QStringLiteral("它不是数据库文件，或者已损坏。"));
    QString why;
    // Schema contents that cannot be read count as a damaged file, and another kind of database as
    // not this program's; both close the reader, so a refused file leaves nothing open.
    const auto contents = SchemaCheck::contents(m_backup, &why);
    if (!contents) {
        m_backup.close();
        return refuse(QStringLiteral("它不是数据库文件，或者已损坏。"));
    }
    if (*contents != SchemaCheck::Contents::Program) {
        m_backup.close();
        return refuse(QStringLiteral("它不是本程序的数据库备份。"));
    }
    return true;
}

std::optional<BackupClients::Summary> BackupClients::summary(QString *error)
{
    QSqlQuery query(m_backup.connection());
    query.setForwardOnly(true);
    // Failing to count clients fails the whole summary, while a failing dated column is only
    // skipped.
    if (!execBound(query, QStringLiteral("SELECT count(*) FROM t_client"), {}, error) || !query.next())
        return std::nullopt;
    Summary summary;
    summary.clients = query.value(0).toLongLong();
    query.finish();
    for (const auto &[table, column] : datedColumns()) {
        // An older backup may lack a table or column: it has no dates there.
        if (!execBound(query, QStringLiteral("SELECT min(%1), max(%1) FROM %2 WHERE %1 IS NOT NULL").arg(column, table))
            || !query.next())
            continue;
        // Both the minimum and the maximum of each column widen the overall range, so first is the
        // earliest date in any of the columns and last the latest.
        for (const QDate &date : {dateOf(query.value(0)), dateOf(query.value(1))}) {
            if (!date.isValid())
                continue;
            if (!summary.first.isValid() || date < summary.first)
                summary.first = date;
            if (!summary.last.isValid() || date > summary.last)
                summary.last = date;
        }
        query.finish();
    }
    return summary;
}

std::optional<QList<BackupClients::Client>> BackupClients::clients(const QString &search, int limit, QString *error)
{
    // Backups are SQLite files: instr() finds the text as typed, with no wildcard of its own.
    QString sql = QStringLiteral("SELECT F_ID, F_cltID, F_code, F_name, F_phone, F_editdate FROM t_client");
    QVariantList params;
    const QString text = search.trimmed();
    if (!text.isEmpty()) {
        // COALESCE makes a null column count as empty text, so it gives 0 instead of null; the
        // same text is bound three times, once per column. A search of white space only lists
        // every client.
        sql += QStringLiteral(" WHERE instr(COALESCE(F_name, ''), ?) > 0 OR instr(COALESCE(F_code, ''), ?) > 0"
                              " OR instr(COALESCE(F_phone, ''), ?) > 0");
        params = {text, text, text};
    }
    // Sorting on F_ID after the number keeps clients that share a number in a fixed order; the
    // limit is bound last, after the search's values.
    sql += QStringLiteral(" ORDER BY F_cltID, F_ID LIMIT ?");
    params.append(limit);
    QSqlQuery query(m_backup.connection());
    query.setForwardOnly(true);
    if (!execBound(query, sql, params, error))
        return std::nullopt;
    QList<Client> list;
    while (query.next())
        list.append({query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
                     query.value(3).toString(), query.value(4).toString(),
                     dateOf(query.value(5)).toString(Qt::ISODate)});
    return list;
}

BackupClients::CopyResult BackupClients::copyClient(Database &live, qint64 id, bool asNew, const QDate &today)
{
    const auto failed = [](const QString &why) {
        // The text says nothing was changed because every failure returns before commit(), and the
        // Transaction rolls back when it goes out of scope.
        return CopyResult {Copied::Failed, QStringLiteral("复制客户失败：%1\n当前数据没有任何改动。").arg(why), 0, {}};
    };
    // Everything is read from the backup first; the live database is written in one transaction.
    QString error;
    const auto clientRows = readRows(m_backup, QStringLiteral("t_client"),
                                     QStringLiteral("SELECT * FROM t_client WHERE F_ID = ?"), {id}, &error);
    // A failed read reports its error; a read that finds no row means the backup has no client
    // with this id.
    if (!clientRows || clientRows->isEmpty())
        return failed(clientRows ? QStringLiteral("备份中没有这个客户。") : error);
    Row client = clientRows->front();
    const QString name = client.value(QStringLiteral("F_name")).toString();
    const qint64 oldNumber = client.value(QStringLiteral("F_cltID")).toLongLong();
    const QString oldCode = client.value(QStringLiteral("F_code")).toString();
    QList<std::pair<QString, Row>> records;
    QList<Row> lines;
    // Records are looked for only under a positive number, so a client numbered 0 is copied alone.
    // The rowid order keeps each table's records in the order the backup holds them.
    if (oldNumber > 0) {
        for (const QString &table : DataClearing::clientRecordTables()) {
            const auto rows = readRows(m_backup, table,
                                       QStringLiteral("SELECT * FROM %1 WHERE F_cltID = ? ORDER BY rowid").arg(table),
                                       {oldNumber}, &error);
            if (!rows)
                return failed(error);
            for (const Row &row : *rows)
                records.append({table, row});
        }
    }

    Transaction transaction(live);
    QSqlQuery query(live.connection());
    // A database that stays busy gets the busy message, so the caller can try again; any other
    // failure to begin is reported as a failed copy.
    if (!transaction.isActive())
        return transaction.isBusy() ? CopyResult {Copied::Busy, DataServices::busyMessage(), 0, {}}
                                    : failed(transaction.error());
    qint64 number = oldNumber;
    QString code = oldCode;
    if (!asNew) {
        // Restoring under the old number is refused when a live client already has that nonzero
        // number or that nonempty code; the holder's name goes into the message.
        if (!execBound(query,
                       QStringLiteral("SELECT F_name FROM t_client WHERE (F_cltID = ? AND F_cltID <> 0) "
                                      "OR (F_code = ? AND F_code <> '')"),
                       {oldNumber, oldCode}, &error))
            return failed(error);
        if (query.next()) {
            const QString holder = query.value(0).toString();
            query.finish();
            return {Copied::Taken,
                    QStringLiteral("当前数据中已有编号为 %1 或编码为“%2”的客户“%3”，不能按原编号恢复客户“%4”。")
                        .arg(oldNumber)
                        .arg(oldCode, holder, name),
                    0,
                    {}};
        }
        query.finish();
        // Records of a deleted client keep its number: the copy would be mixed with them.
        for (const QString &table : DataClearing::clientRecordTables()) {
            if (oldNumber <= 0)
                break;
            // Each record table is checked for rows that still carry the old number; any such row
            // refuses the copy as taken.
            const auto left = firstValue(query, QStringLiteral("SELECT count(*) FROM %1 WHERE F_cltID = ?").arg(table),
                                         {oldNumber}, &error);
            if (!left)
                return failed(error);
            if (left->toLongLong() > 0)
                return {Copied::Taken,
                        QStringLiteral("当前数据中仍有编号为 %1 的客户记录，不能按原编号恢复客户“%2”。")
                            .arg(oldNumber)
                            .arg(name),
                        0,
                        {}};
        }
    } else {
        // A copy as new gets a fresh code and the next client number inside this transaction. A
        // number of 0 or less means failure.
        const NextCode next
            = Numbering::GetNextCode(transaction, QStringLiteral("t_client"), QStringLiteral("F_code"), {}, 3, today);
        if (!next.ok())
            return failed(next.error);
        code = next.code;
        number = Numbering::NextClientNumber(transaction, &error);
        if (number <= 0)
            return failed(error);
    }
    client.set(QStringLiteral("F_cltID"), number);
    client.set(QStringLiteral("F_code"), code);
    if (!insert(query, QStringLiteral("t_client"), client, &error))
        return failed(error);

    int documents = 0;
    // Every record is moved to the number the copied client received.
    for (auto &[table, row] : records) {
        row.set(QStringLiteral("F_cltID"), number);
        QString oldDocument;
        if (table == QLatin1String("t_XSrec")) {
            // A document number is unique: one in use meanwhile gets the next of today.
            oldDocument = row.value(QStringLiteral("F_code")).toString();
            const auto taken = firstValue(query, QStringLiteral("SELECT count(*) FROM t_XSrec WHERE F_code = ?"),
                                          {oldDocument}, &error);
            if (!taken)
                return failed(error);
            // A code already in live use is replaced by the next XS code, and the lines copied
            // below take whichever code the document was written with.
            if (taken->toLongLong() > 0) {
                const NextCode next = Numbering::GetNextCode(transaction, QStringLiteral("t_XSrec"),
                                                             QStringLiteral("F_code"), QStringLiteral("XS"), 3, today);
                if (!next.ok())
                    return failed(next.error);
                row.set(QStringLiteral("F_code"), next.code);
            }
            // Counts each sales document copied, whether it was renumbered or not.
            ++documents;
        }
        if (!insert(query, table, row, &error))
            return failed(error);
        if (oldDocument.isEmpty())
            continue;
        // The lines are read from the backup by the document's old code, since the backup does not
        // hold the new one.
        const auto documentLines = readRows(m_backup, QStringLiteral("t_XSdetail"),
                                            QStringLiteral("SELECT * FROM t_XSdetail WHERE F_code = ? ORDER BY rowid"),
                                            {oldDocument}, &error);
        if (!documentLines)
            return failed(error);
        for (Row line : *documentLines) {
            line.set(QStringLiteral("F_code"), row.value(QStringLiteral("F_code")));
            if (!insert(query, QStringLiteral("t_XSdetail"), line, &error))
                return failed(error);
        }
    }
    // A busy COMMIT is reported as busy, so the caller can try again; any other failure is
    // reported with the transaction's error.
    if (!transaction.commit())
        return transaction.isBusy() ? CopyResult {Copied::Busy, DataServices::busyMessage(), 0, {}}
                                    : failed(transaction.error());
    // The record count includes the sales documents but not their lines; the number and code the
    // client was saved under are returned for the caller.
    return {Copied::Done,
            QStringLiteral("已从备份恢复客户“%1”（编号 %2，编码 %3），连同 %4 条记录，其中销售单 %5 张。")
                .arg(name)
                .arg(number)
                .arg(code)
                .arg(records.size())
                .arg(documents),
            number, code};
}
