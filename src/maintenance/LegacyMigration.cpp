/*
 * Copies the tables of an older Access file into this program's database, all inside one
 * transaction, or, on a dry run, reads them and reports without writing. migrate opens the file
 * and refuses unless the target's client table and every new-rows table the file also has are
 * empty. It then sums the stored row counts for progress and hands each known table to a Run.
 * Run::table pairs columns by name, converts each value through converted(), and writes according
 * to the table's Policy. The Run shares one Result and one running row count across all tables;
 * the first failing table sets a refusal and the transaction is rolled back. reportText turns the
 * Result into the user's text, and unwrapOlePicture takes employee photos out of their OLE
 * wrapping.
 */
#include "LegacyMigration.h"

#include "BulkLoad.h"
#include "LegacyDatabase.h"

#include "core/PickLists.h"
#include "db/Database.h"
#include "db/Pinyin.h"
#include "db/PreparedInsert.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QtEndian>

#include <cmath>

namespace LegacyMigration {

namespace {

using Kind = LegacyDatabase::ColumnKind;

// How a table of the old file is taken over.
enum class Policy {
    // In Run::table, NewRows and Replace rows go through a PreparedInsert. NewRows also runs under
    // a BulkLoad deferral, and Replace inserts only after every target row has been deleted.
    NewRows, // the target must hold none: clients, their records, goods, employees
    Replace, // the new database's starting rows give way to the firm's own
    // ById deletes the target row with the old F_ID just before inserting it, so a row whose id
    // the old file lacks keeps its place.
    ById, // settings by position: the old rows take their places, later ones of this program stay
    // Layout issues an UPDATE keyed on the two columns from layoutKeys and counts only rows it
    // actually changed; an old row with no match is not added.
    Layout, // grid layouts and the import pairing: the rows this program has take the old values
    // Kept rows are still read and converted, so their problems reach the report, but their
    // written count stays zero.
    Kept, // this program's own catalogue or a scratch list: read and counted, not written
};

// Looks the name up lower-cased, so "OperList" and "operlist" give the same policy; any table not
// listed, such as t_client or t_goods, falls to NewRows.
Policy policyOf(const QString &table)
{
    static const QHash<QString, Policy> policies {
        {QStringLiteral("t_code"), Policy::Replace},    {QStringLiteral("t_treecode"), Policy::Replace},
        {QStringLiteral("operlist"), Policy::Replace},  {QStringLiteral("partlist"), Policy::Replace},
        {QStringLiteral("partlimit"), Policy::Replace}, {QStringLiteral("sysinfo"), Policy::Replace},
        {QStringLiteral("logrec"), Policy::Replace},    {QStringLiteral("keyvalue"), Policy::ById},
        {QStringLiteral("cfg_grid"), Policy::Layout},   {QStringLiteral("cfg_import"), Policy::Layout},
        {QStringLiteral("limits"), Policy::Kept},       {QStringLiteral("tempcode"), Policy::Kept},
    };
    return policies.value(table.toLower(), Policy::NewRows);
}

// The tables of the old program, in the order they are written (clients first, so a failure shows
// early on the largest).
const QStringList &oldTables()
{
    // This spelling is what Schema::table and the reports see; migrate matches these names against
    // the file's own names case-insensitively through its present map.
    static const QStringList names {
        QStringLiteral("t_client"),   QStringLiteral("t_linkman"),  QStringLiteral("t_LXrec"),
        QStringLiteral("t_BJrec"),    QStringLiteral("t_HTrec"),    QStringLiteral("t_XSrec"),
        QStringLiteral("t_XSdetail"), QStringLiteral("t_HFrec"),    QStringLiteral("t_TSrec"),
        QStringLiteral("t_GooDrec"),  QStringLiteral("t_TXrec"),    QStringLiteral("t_CJrec"),
        QStringLiteral("LdCltRec"),   QStringLiteral("t_goods"),    QStringLiteral("t_employee"),
        QStringLiteral("t_code"),     QStringLiteral("t_treecode"), QStringLiteral("OperList"),
        QStringLiteral("PartList"),   QStringLiteral("Limits"),     QStringLiteral("PartLimit"),
        QStringLiteral("SysInfo"),    QStringLiteral("KeyValue"),   QStringLiteral("cfg_Grid"),
        QStringLiteral("cfg_import"), QStringLiteral("LogRec"),     QStringLiteral("tempCode"),
    };
    return names;
}

// The two columns that identify a row of each Layout table, in the order of the two WHERE
// placeholders; keyed by the lower-cased table name, as policyOf is.
const QHash<QString, QStringList> &layoutKeys()
{
    static const QHash<QString, QStringList> keys {
        {QStringLiteral("cfg_grid"), {QStringLiteral("F_name"), QStringLiteral("F_fieldname")}},
        {QStringLiteral("cfg_import"), {QStringLiteral("F_tablename"), QStringLiteral("S_Field")}},
    };
    return keys;
}

// A target column and where its value comes from in the old row.
struct Mapping
{
    // Points into the TableDef passed to Run::table, so a Mapping must not outlive that call.
    const ColumnDef *target = nullptr;
    int source = -1;
    Kind kind = Kind::Other;
};

// Names the row in the problem list by the first of F_ID, F_cltID and F_code that the table has
// and that is not null in this row. When none applies, the key is a row-number text built from the
// 1-based reading order, e.g. the twelfth row read gives one built from 12.
QString rowKeyOf(const QList<LegacyDatabase::Column> &columns, const QVariantList &row, qint64 number)
{
    for (const QString &key : {QStringLiteral("F_ID"), QStringLiteral("F_cltID"), QStringLiteral("F_code")}) {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).name.compare(key, Qt::CaseInsensitive) == 0 && row.value(i).isValid())
                return QStringLiteral("%1=%2").arg(columns.at(i).name, row.value(i).toString());
        }
    }
    return QStringLiteral("第%1行").arg(number);
}

// The old value as the target column keeps it; an invalid QVariant (null) with `reason` when it
// cannot be.
QVariant converted(const QVariant &value, Kind from, const ColumnDef &to, QString *reason)
{
    // Yes/no is settled before the null check because a null never stays null here: it becomes
    // false. Any whole number other than 0 counts as yes, so 2 gives true, 0 gives false, and "x"
    // gives false with a reason.
    if (to.type == ColumnType::YesNo) {
        if (from == Kind::YesNo)
            return value.toBool();
        if (!value.isValid())
            return false;
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        if (!ok)
            *reason = QStringLiteral("不是是/否值：%1").arg(value.toString());
        return ok && number != 0;
    }
    // For every other type, a null stays null and gives no reason.
    if (!value.isValid())
        return {};
    switch (to.type) {
    case ColumnType::Counter:
    case ColumnType::Long: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Integer columns take only whole values of magnitude at most 2147483647: 3.0 passes as 3,
        // while 3.5 or 3e10 becomes null with a reason.
        if (!ok || std::trunc(number) != number || std::abs(number) > 2147483647.0) {
            *reason = QStringLiteral("不是整数：%1").arg(value.toString());
            return {};
        }
        return qint64(number);
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        // A date going into a text column is written as yyyy-MM-dd rather than in QVariant's
        // default string form.
        QString text = from == Kind::Date ? value.toDate().toString(QStringLiteral("yyyy-MM-dd")) : value.toString();
        if (hasLoneSurrogate(text)) {
            *reason = QStringLiteral("含有不成对的 UTF-16 代理字符，已换成 �");
            text = withoutLoneSurrogates(text);
        }
        // The limit counts code points through toUcs4, so a character outside the BMP counts once.
        // With size 5, "abcdefg" keeps "abcde", and the reason records the whole original text,
        // replacing any surrogate reason set above.
        if (to.type == ColumnType::Text && to.size > 0 && text.toUcs4().size() > to.size) {
            *reason = QStringLiteral("长度超过 %1 个字符，多出的部分未导入：%2").arg(to.size).arg(text);
            const QList<uint> characters = text.toUcs4();
            text = QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), to.size);
        }
        return text;
    }
    case ColumnType::Date:
        if (from == Kind::Date)
            return value;
        // Text is read as a date from its first ten characters only, so a yyyy-MM-dd value
        // followed by a time keeps just the date; anything else becomes null with a reason.
        if (const QDate date = QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
            date.isValid())
            return date;
        *reason = QStringLiteral("不是日期：%1").arg(value.toString());
        return {};
    case ColumnType::Double:
    case ColumnType::Currency: {
        // Values the file already delivers as currency or double pass unchanged; any other kind
        // must parse as a double.
        if (from == Kind::Currency || from == Kind::Double)
            return value;
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok) {
            *reason = QStringLiteral("不是数值：%1").arg(value.toString());
            return {};
        }
        return number;
    }
    case ColumnType::Blob:
        // Blob columns take the raw bytes; employee photos are unwrapped afterwards in Run::table.
        return value.toByteArray();
    case ColumnType::YesNo:
        break;
    }
    return value;
}

// Returns -1 when the query fails or yields no row, so callers can tell a failure from an empty
// table; the table name is pasted into the SQL, not bound.
qint64 countRows(Database &database, const QString &table)
{
    QSqlQuery query(database.connection());
    if (!execBound(query, QStringLiteral("SELECT count(*) FROM %1").arg(table)) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// The counter continues after the highest number the old rows brought.
bool continueCounter(Transaction &transaction, const TableDef &table, QString *error)
{
    Database &database = transaction.database();
    if (database.engine() != Engine::Postgres)
        return true; // AUTOINCREMENT already counts from the highest row written
    // Only the first Counter column is handled, since the loop returns after its one setval.
    for (const ColumnDef &column : table.columns) {
        if (column.type != ColumnType::Counter)
            continue;
        QSqlQuery query(database.connection());
        const QString name = table.name.toLower();
        const QString key = column.name.toLower();
        // setval with false as its last argument makes the next value exactly max + 1: a highest
        // old id of 250 gives 251 next, and an empty table gives 1.
        return execBound(query,
                         QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                        "(SELECT coalesce(max(%2), 0) + 1 FROM %1), false)")
                             .arg(name, key),
                         {}, error);
    }
    return true;
}

// Carries what one migration shares across tables: the target database, the open file, the dry-run
// flag, the progress callback, and the Result that each table() call appends to, plus the clock
// and the row count that feed progress.
class Run
{
public:
    Run(Database &database, LegacyDatabase &file, bool dryRun, const ProgressReport &progress, Result &result)
        : m_database(database)
        , m_file(file)
        , m_dryRun(dryRun)
        , m_progress(progress)
        , m_result(result)
    {
        m_clock.start();
    }

    // Sum of the stored row counts of the tables migrate will read, set before the first table()
    // call; used only as the progress denominator.
    qint64 m_total = 0;

    // False with result.refusal or result.cancelled set.
    bool table(const QString &oldName, const TableDef &target, Transaction *transaction);

private:
    // Reports progress and turns a false from the callback into a cancellation. Rows per second
    // divides by at least one millisecond, so an early call never divides by zero.
    bool tell(const QString &table)
    {
        if (!m_progress)
            return true;
        const double seconds = std::max(0.001, m_clock.elapsed() / 1000.0);
        if (!m_progress({table, m_done, m_total, m_done / seconds})) {
            m_result.cancelled = true;
            m_result.refusal = QStringLiteral("已取消，没有导入任何数据。");
            return false;
        }
        return true;
    }

    Database &m_database;
    LegacyDatabase &m_file;
    bool m_dryRun;
    // Held by reference, so the ProgressReport passed to migrate must outlive the Run, which it
    // does within migrate.
    const ProgressReport &m_progress;
    Result &m_result;
    QElapsedTimer m_clock;
    // Rows read so far over all tables, refused rows included.
    qint64 m_done = 0;
};

bool Run::table(const QString &oldName, const TableDef &target, Transaction *transaction)
{
    TableReport report;
    report.table = target.name;
    // The count the file's table definition claims; after reading, it is compared with the rows
    // actually read.
    report.stored = m_file.storedRowCount(oldName);
    QString error;
    const QList<LegacyDatabase::Column> columns = m_file.columns(oldName, &error);
    // A table whose columns cannot be read is refused outright, with the file's error text.
    if (columns.isEmpty()) {
        m_result.refusal = error;
        return false;
    }
    const Policy policy = policyOf(target.name);
    QList<Mapping> mappings;
    // Columns are paired case-insensitively in target order. Old columns without a target are
    // dropped, and target columns with no old column are not written.
    for (const ColumnDef &column : target.columns) {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).name.compare(column.name, Qt::CaseInsensitive) == 0)
                mappings.append({&column, i, columns.at(i).kind});
        }
    }
    const bool operators = target.name == QLatin1String("OperList");
    const bool employees = target.name == QLatin1String("t_employee");
    QStringList names;
    for (const Mapping &mapping : mappings)
        names.append(mapping.target->name);
    // OperList gets F_mustChange after the mapped columns, and each row appends true for it, so
    // names and values stay aligned.
    if (operators)
        names.append(QStringLiteral("F_mustChange"));
    // Names are found by their pinyin: written beside each name, as every other write does.
    qsizetype nameAt = -1;
    // Finds the first F_name in the list and stops there; nameAt stays -1 when there is none.
    for (qsizetype i = 0; i < names.size() && nameAt < 0; ++i)
        nameAt = names.at(i).compare(QLatin1String("F_name"), Qt::CaseInsensitive) == 0 ? i : -1;
    // The pinyin key column is added only when the table keeps one and the old file did not
    // already bring it, so the column is never listed twice.
    const bool pinyin = nameAt >= 0 && Pinyin::keptIn(target.name)
        && !names.contains(QLatin1String(Pinyin::KeyColumn), Qt::CaseInsensitive);
    if (pinyin)
        names.append(QLatin1String(Pinyin::KeyColumn));

    std::unique_ptr<PreparedInsert> insert;
    std::unique_ptr<BulkLoad> bulk;
    QSqlQuery statement(m_database.connection());
    QString layoutUpdate;
    QStringList layoutKeyColumns;
    switch (policy) {
    case Policy::NewRows:
        report.note = {};
        break;
    case Policy::Replace:
        report.note = QStringLiteral("替换新数据库的初始内容");
        break;
    case Policy::ById:
        report.note = QStringLiteral("按序号替换设置，本程序新增的设置保留");
        break;
    case Policy::Layout: {
        report.note = QStringLiteral("只更新本程序已有的对应行");
        // The UPDATE sets every non-key column and matches the two key columns; for cfg_grid it
        // ends "WHERE F_name = ? AND F_fieldname = ?".
        layoutKeyColumns = layoutKeys().value(target.name.toLower());
        QStringList sets;
        for (const QString &name : names) {
            if (!layoutKeyColumns.contains(name, Qt::CaseInsensitive))
                sets.append(name + QStringLiteral(" = ?"));
        }
        layoutUpdate = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? AND %4 = ?")
                           .arg(target.name, sets.join(QStringLiteral(", ")), layoutKeyColumns.value(0),
                                layoutKeyColumns.value(1));
        break;
    }
    case Policy::Kept:
        report.note = target.name == QLatin1String("Limits") ? QStringLiteral("权限目录以本程序的为准，未导入")
                                                             : QStringLiteral("临时表，未导入");
        break;
    }
    // Nothing is prepared on a dry run or for Layout and Kept tables, so insert stays null for
    // them and the row loop does not insert.
    if (!m_dryRun && (policy == Policy::NewRows || policy == Policy::Replace || policy == Policy::ById)) {
        // Replace empties the target before any old row goes in.
        if (policy == Policy::Replace
            && !execBound(statement, QStringLiteral("DELETE FROM %1").arg(target.name), {}, &error)) {
            m_result.refusal = QStringLiteral("清空 %1 失败：%2").arg(target.name, error);
            return false;
        }
        if (policy == Policy::NewRows) {
            // For NewRows, a BulkLoad is deferred over the same names before the insert is
            // prepared; its restore runs only after all rows have been read, and only for a real
            // write.
            bulk = std::make_unique<BulkLoad>(m_database, target.name);
            if (!bulk->defer(names, &error)) {
                m_result.refusal = error;
                return false;
            }
        }
        insert = std::make_unique<PreparedInsert>(m_database, target.name, names);
        if (!insert->isValid()) {
            m_result.refusal = insert->error();
            return false;
        }
    }
    // The old F_ID drives duplicate detection and ById deletes; F_Code supplies the operator codes
    // listed in the report.
    int keyColumn = -1;
    int codeColumn = -1; // the operator's code
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(QLatin1String("F_ID"), Qt::CaseInsensitive) == 0)
            keyColumn = i;
        if (columns.at(i).name.compare(QLatin1String("F_Code"), Qt::CaseInsensitive) == 0)
            codeColumn = i;
    }

    QSet<qint64> keys;
    qint64 number = 0;
    QVariantList values;
    // Called once per old row by readRows; returning false stops the read, which happens on a
    // write failure or a cancelled progress report.
    const auto each = [&](const QVariantList &row, const QList<LegacyDatabase::BadValue> &bad) {
        ++number;
        ++report.read;
        ++m_done;
        const QString key = rowKeyOf(columns, row, number);
        for (const LegacyDatabase::BadValue &value : bad)
            m_result.problems.append({target.name, key, columns.value(value.column).name, value.reason});
        // A repeated F_ID refuses the later row: the first one read wins, and the refused row is
        // counted and reported but neither converted nor written.
        if (keyColumn >= 0 && row.value(keyColumn).isValid()) {
            const qint64 id = row.value(keyColumn).toLongLong();
            if (keys.contains(id)) {
                ++report.refused;
                m_result.problems.append(
                    {target.name, key, QStringLiteral("F_ID"), QStringLiteral("序号重复，此行未导入")});
                // Progress is told only on every 500th row (rows 500, 1000, and so on); other rows
                // return true at once.
                return number % 500 != 0 || tell(target.name);
            }
            keys.insert(id);
        }
        // values is reused across rows and rebuilt in the same order as names.
        values.clear();
        for (const Mapping &mapping : mappings) {
            QString reason;
            QVariant value = converted(row.value(mapping.source), mapping.kind, *mapping.target, &reason);
            // Non-empty employee photos are unwrapped after conversion. When no picture is found,
            // the bytes are kept and the reason says so, replacing any conversion reason.
            if (employees && mapping.target->name == QLatin1String("F_empImage") && value.isValid()
                && !value.toByteArray().isEmpty()) {
                bool unwrapped = false;
                value = unwrapOlePicture(value.toByteArray(), &unwrapped);
                if (!unwrapped)
                    reason = QStringLiteral("照片不能从 OLE 包装中取出，按原样保存");
            }
            // The old reversible form is not a password this program can check: empty until the
            // operator sets one at the first sign-in.
            if (operators && mapping.target->name == QLatin1String("F_PassWord"))
                value = QStringLiteral("");
            if (!reason.isEmpty())
                m_result.problems.append({target.name, key, mapping.target->name, reason});
            values.append(value);
        }
        if (operators)
            values.append(true);
        // The pinyin key comes from the converted name at nameAt and is appended last, matching
        // its place in names.
        if (pinyin)
            values.append(Pinyin::keyOf(values.at(nameAt).toString()));
        // Every operator row read adds its code, on a dry run too; with no F_Code column,
        // row.value(-1) gives an empty code.
        if (operators)
            m_result.operators.append(row.value(codeColumn).toString());
        if (!m_dryRun) {
            if (policy == Policy::Layout) {
                QVariantList bound;
                QVariantList where(2);
                // Each value goes either to the WHERE pair at its key's index or to the SET list,
                // so bound + where follows the placeholder order of layoutUpdate.
                for (int i = 0; i < names.size(); ++i) {
                    const int keyAt = layoutKeyColumns.indexOf(names.at(i));
                    if (keyAt >= 0)
                        where[keyAt] = values.at(i);
                    else
                        bound.append(values.at(i));
                }
                if (!execBound(statement, layoutUpdate, bound + where, &error)) {
                    m_result.refusal = QStringLiteral("写入 %1 失败（%2）：%3").arg(target.name, key, error);
                    return false;
                }
                // A row with no matching target row changes nothing and is not counted; Layout
                // rows return here and skip the general written count below.
                report.written += statement.numRowsAffected() > 0 ? 1 : 0;
                return number % 500 != 0 || tell(target.name);
            }
            // ById first removes the target row with this F_ID so the old row takes its place;
            // without an F_ID column the row is just inserted.
            if (policy == Policy::ById && keyColumn >= 0
                && !execBound(statement, QStringLiteral("DELETE FROM %1 WHERE F_ID = ?").arg(target.name),
                              {row.value(keyColumn)}, &error)) {
                m_result.refusal = QStringLiteral("写入 %1 失败（%2）：%3").arg(target.name, key, error);
                return false;
            }
            if (insert && !insert->exec(values, &error)) {
                m_result.refusal = QStringLiteral("写入 %1 失败（%2）：%3").arg(target.name, key, error);
                return false;
            }
        }
        // On a dry run, written still counts what would be written, matching the report's column
        // heading.
        if (policy != Policy::Kept && policy != Policy::Layout)
            ++report.written;
        return number % 500 != 0 || tell(target.name);
    };
    qint64 rowsRead = 0;
    // A refusal or cancellation already set inside the row callback is kept; the reader's own
    // error is used only when neither is set.
    if (!m_file.readRows(oldName, each, &rowsRead, &error)) {
        if (!m_result.cancelled && m_result.refusal.isEmpty())
            m_result.refusal = error;
        return false;
    }
    // A stored count of -1 skips this check. Otherwise any mismatch refuses the whole run, e.g.
    // 1200 stored but 1180 read. The report is still appended so the table appears in the list.
    if (report.stored >= 0 && rowsRead != report.stored) {
        m_result.refusal = QStringLiteral("文件已损坏：表 %1 记录的行数是 %2，但从它的数据页只读出 %3 行。"
                                          "请先在 Access 中“压缩和修复数据库”后再导入。没有导入任何数据。")
                               .arg(oldName)
                               .arg(report.stored)
                               .arg(rowsRead);
        m_result.tables.append(report);
        return false;
    }
    // Both steps run only for a real write; continueCounter moves the sequence past the highest id
    // just written.
    if (!m_dryRun && transaction) {
        if (bulk && !bulk->restore(&error)) {
            m_result.refusal = error;
            return false;
        }
        if (!continueCounter(*transaction, target, &error)) {
            m_result.refusal = error;
            return false;
        }
    }
    m_result.tables.append(report);
    // A progress report after each table, so a cancel made between 500-row marks is still seen.
    return tell(target.name);
}

} // namespace

// Pictures that are already bare are returned as they are. Otherwise the bytes are walked as an
// OLE header followed by an OLE 1.0 object, and the picture is taken from its data, directly or
// from inside a Package.
QByteArray unwrapOlePicture(const QByteArray &stored, bool *unwrapped)
{
    *unwrapped = false;
    const auto at16 = [&stored](qsizetype i) {
        return qFromLittleEndian<quint16>(stored.constData() + i);
    };
    const auto at32 = [&stored](qsizetype i) {
        return qFromLittleEndian<quint32>(stored.constData() + i);
    };
    const auto isPicture = [](const QByteArray &bytes) {
        return bytes.startsWith("BM") || bytes.startsWith("\xff\xd8\xff") || bytes.startsWith("\x89PNG")
            || bytes.startsWith("GIF8");
    };
    if (isPicture(stored)) {
        *unwrapped = true;
        return stored;
    }
    // Anything shorter than 24 bytes, or without the expected 16-bit mark at offset 0, is left as
    // stored.
    if (stored.size() < 24 || at16(0) != 0x1c15)
        return stored;
    // The OLE object header, then an OLE 1.0 object: version, format, three length-prefixed
    // names, the length of the data and the data.
    qsizetype pos = at16(2);
    // Every read is bounds-checked first, so a truncated object returns the input unchanged
    // instead of reading past its end.
    if (pos + 8 > stored.size())
        return stored;
    pos += 8;
    for (int name = 0; name < 3; ++name) {
        if (pos + 4 > stored.size())
            return stored;
        // Each name is skipped as its 4-byte length plus that many bytes, e.g. a length of 7
        // advances pos by 11.
        pos += 4 + qsizetype(at32(pos));
    }
    if (pos + 4 > stored.size())
        return stored;
    const qsizetype length = qsizetype(at32(pos));
    pos += 4;
    // A zero length, or one that runs past the end, leaves the bytes as stored.
    if (length <= 0 || pos + length > stored.size())
        return stored;
    QByteArray data = stored.mid(pos, length);
    if (isPicture(data)) {
        *unwrapped = true;
        return data;
    }
    // A Package object holds a file name and path before the file: find the picture inside.
    for (const QByteArray &signature : {QByteArray("\xff\xd8\xff"), QByteArray("\x89PNG"), QByteArray("GIF8")}) {
        const qsizetype start = data.indexOf(signature);
        if (start >= 4) {
            const qsizetype size = qsizetype(qFromLittleEndian<quint32>(data.constData() + start - 4));
            if (size > 0 && start + size <= data.size()) {
                *unwrapped = true;
                return data.mid(start, size);
            }
        }
    }
    return stored;
}

Result migrate(Database &database, const QString &file, bool dryRun, const ProgressReport &progress)
{
    Result result;
    result.dryRun = dryRun;
    QElapsedTimer clock;
    clock.start();
    QString error;
    const std::unique_ptr<LegacyDatabase> legacy = LegacyDatabase::open(file, &error);
    if (!legacy) {
        result.refusal = error;
        return result;
    }
    QHash<QString, QString> present; // lower-case name -> as the file spells it
    for (const QString &name : legacy->tables())
        present.insert(name.toLower(), name);

    // No merge: clients and everything hanging on them come only into a database that has none.
    const qint64 clients = countRows(database, QStringLiteral("t_client"));
    // Only exactly zero clients lets the run go on; a failed count (-1) is refused with its own
    // message.
    if (clients != 0) {
        result.refusal = clients < 0 ? QStringLiteral("读不出目标数据库的客户表。")
                                     : QStringLiteral("当前数据库已有 %1 个客户，不能导入旧版数据库（不合并数据）。"
                                                      "请在新建的空数据库中导入。")
                                           .arg(clients);
        return result;
    }
    for (const QString &name : oldTables()) {
        // Each other NewRows table the file has must also be empty in the target; tables absent
        // from the file are not checked.
        if (policyOf(name) == Policy::NewRows && present.contains(name.toLower())) {
            const qint64 rows = countRows(database, name);
            if (rows != 0) {
                result.refusal = QStringLiteral("当前数据库的 %1 表已有 %2 行数据，不能导入旧版数据库（不合并数据）。"
                                                "请在新建的空数据库中导入。")
                                     .arg(name)
                                     .arg(rows);
                return result;
            }
        }
    }

    std::unique_ptr<Transaction> transaction;
    if (!dryRun) {
        // The whole run shares this one transaction. A dry run has none, and Run::table then skips
        // the bulk-restore and counter steps.
        transaction = std::make_unique<Transaction>(database);
        if (!transaction->isActive()) {
            result.refusal = QStringLiteral("无法开始写入：%1").arg(transaction->error());
            return result;
        }
    }
    Run run(database, *legacy, dryRun, progress, result);
    for (const QString &name : oldTables()) {
        // Tables missing from the file add nothing, and a stored count of -1 counts as 0.
        if (present.contains(name.toLower()))
            run.m_total += std::max<qint64>(0, legacy->storedRowCount(present.value(name.toLower())));
    }
    for (const QString &name : oldTables()) {
        // A table missing from the file or from this program's schema is listed with a note and
        // skipped, not refused.
        const TableDef *target = Schema::table(name);
        if (!present.contains(name.toLower()) || !target) {
            TableReport missing;
            missing.table = name;
            missing.note = QStringLiteral("文件中没有这个表");
            result.tables.append(missing);
            continue;
        }
        // The first failing table ends the run: what was written is rolled back, and the result
        // carries the refusal with ok still false.
        if (!run.table(present.value(name.toLower()), *target, transaction.get())) {
            if (transaction)
                transaction->rollback();
            result.seconds = clock.elapsed() / 1000.0;
            return result;
        }
    }
    // Tables the file has beyond the known list are reported with their stored count but never
    // read.
    for (const QString &name : legacy->tables()) {
        if (!oldTables().contains(name, Qt::CaseInsensitive)) {
            TableReport other;
            other.table = name;
            other.stored = legacy->storedRowCount(name);
            other.note = QStringLiteral("不是旧版程序的表，未导入");
            result.tables.append(other);
        }
    }
    // PickLists::codeListsChanged runs inside the same transaction before the commit; a false from
    // either refuses the run with the transaction's error.
    if (transaction && (!PickLists::codeListsChanged(*transaction) || !transaction->commit())) {
        result.refusal = QStringLiteral("保存失败，没有导入任何数据：%1").arg(transaction->error());
        return result;
    }
    // rowsWritten is summed only on success, so a refused run reports 0.
    for (const TableReport &table : std::as_const(result.tables))
        result.rowsWritten += table.written;
    result.ok = true;
    result.seconds = clock.elapsed() / 1000.0;
    return result;
}

// The first line is the refusal, the dry-run notice, or the written total with seconds to one
// decimal. Tables and problems follow as tab-separated lines, each block after a blank line.
QString reportText(const Result &result)
{
    QStringList lines;
    if (!result.ok)
        lines.append(result.refusal);
    else if (result.dryRun)
        lines.append(QStringLiteral("试运行：读完了旧版数据库，以下是将要导入的内容，没有写入任何数据。"));
    else
        lines.append(QStringLiteral("旧版数据库已导入，共写入 %1 行，用时 %2 秒。")
                         .arg(result.rowsWritten)
                         .arg(result.seconds, 0, 'f', 1));
    if (!result.tables.isEmpty()) {
        lines.append(QString());
        lines.append(result.dryRun ? QStringLiteral("表\t读出\t将写入\t拒绝\t说明")
                                   : QStringLiteral("表\t读出\t写入\t拒绝\t说明"));
        for (const TableReport &table : result.tables)
            lines.append(QStringLiteral("%1\t%2\t%3\t%4\t%5")
                             .arg(table.table)
                             .arg(table.read)
                             .arg(table.written)
                             .arg(table.refused)
                             .arg(table.note));
    }
    if (!result.problems.isEmpty()) {
        lines.append(QString());
        lines.append(QStringLiteral("需要注意的值（%1 个）：").arg(result.problems.size()));
        for (const Problem &problem : result.problems)
            lines.append(
                QStringLiteral("%1 %2 %3：%4").arg(problem.table, problem.rowKey, problem.column, problem.reason));
    }
    // The password notice appears only for a successful run, dry runs included.
    if (result.ok && !result.operators.isEmpty()) {
        lines.append(QString());
        lines.append(QStringLiteral("旧版的密码不能转换。以下操作员（包括 000）第一次登录时须设置新密码，"
                                    "登录时密码留空：%1")
                         .arg(result.operators.join(QStringLiteral("、"))));
    }
    return lines.join(u'\n');
}

} // namespace LegacyMigration
