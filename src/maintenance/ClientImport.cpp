/*
 * Imports client rows from a sheet into t_client within one transaction and records the run in
 * t_import. sheetFeed builds a feed that maps the header row to the fields' columns and hands each
 * later row's cells to a callback. run() passes that feed its take callback, which converts cells,
 * refuses bad rows, drops rows repeated within the file, updates matched stored clients while
 * logging each changed field in t_importchange, or streams new clients through PreparedInsert,
 * switching BulkLoad on once enough are new. Afterwards run() fills in the names of possible
 * duplicates, writes the counts and commits, unless a dry run, kept refusals, a cancel or a
 * failure rolls back.
 */
#include "ClientImport.h"

#include "BulkLoad.h"
#include "ImportValues.h"
#include "RowsAhead.h"
#include "SheetSource.h"
#include "core/DataServices.h"
#include "core/Numbering.h"
#include "db/Database.h"
#include "db/Pinyin.h"
#include "db/PreparedInsert.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Progress is reported once per this many rows read, blank rows included.
constexpr int ProgressEvery = 500;

QString failedMessage()
{
    return QStringLiteral("导入失败，请联系管理人员.....");
}

// Text as a change is recorded, so undo can give it back.
QString storedText(const QVariant &value)
{
    // Dates become yyyy-MM-dd, so an old and a new value compare as text the same way whatever
    // their stored type.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString();
}

// Used by FillEmpty: null is empty, numbers count as empty at zero, text when blank, dates when
// invalid or before the fixed cutoff; a YesNo value is never empty, so FillEmpty never overwrites
// one.
bool isEmptyStored(const ColumnDef &column, const QVariant &value)
{
    if (value.isNull())
        return true;
    switch (column.type) {
    case ColumnType::Date:
        return !value.toDate().isValid() || value.toDate() < QDate(1901, 8, 14);
    case ColumnType::Double:
    case ColumnType::Currency:
    case ColumnType::Long:
        return value.toDouble() == 0;
    case ColumnType::YesNo:
        return false;
    default:
        return value.toString().trimmed().isEmpty();
    }
}

} // namespace

QString ImportRefusal::text() const
{
    // Reads as 第N行 followed by the field caption, the quoted value and the reason.
    return QStringLiteral("第%1行 %2“%3”%4").arg(row).arg(field, value, reason);
}

QString PossibleDuplicate::text() const
{
    // otherRow above zero names another row of the file; zero means a stored client, whose name is
    // filled in at the end of run().
    const QString whose = otherRow > 0 ? QStringLiteral("第%1行").arg(otherRow) : QStringLiteral("已有客户");
    return QStringLiteral("第%1行“%2”与%3“%4”可能重复").arg(row).arg(name, whose, other);
}

ClientImport::ClientImport(Database &database, QList<ImportField> fields)
    : m_database(database)
    , m_fields(std::move(fields))
{
}

ImportRowFeed ClientImport::sheetFeed(SheetSource &source, int sheet, const QList<ImportField> &fields, Reading reading)
{
    // The source is captured by reference and must outlive the feed; the fields and the reading
    // mode are copied.
    return [&source, sheet, fields, reading](const std::function<bool(int, const QStringList &)> &take,
                                             const SheetProgress &progress, QString *error) {
        QList<int> columns;
        bool header = true;
        QString unknown;
        QStringList values;
        const SheetRowSink sink = [&](const SheetRow &row) {
            // The first row read is the header: it fixes which sheet column feeds each field, and
            // a field without one stops the reading by returning false.
            if (header) {
                header = false;
                QStringList missing;
                columns = ImportMapping::sourceColumns(fields, row.spread(), &missing);
                if (!missing.isEmpty()) {
                    unknown = missing.constFirst();
                    return false;
                }
                return true;
            }
            values.clear();
            // A field with no sheet column gets an empty string, so values always has one entry
            // per field, in field order.
            for (const int column : std::as_const(columns))
                values.append(column >= 0 ? row.cell(column) : QString());
            return take(row.row, values);
        };
        const bool read = reading == Reading::Ahead ? readRowsAhead(source, sheet, sink, error, progress)
                                                    : source.readRows(sheet, sink, error, progress);
        // A missing field overrides whatever the read returned, since the sink itself stopped it.
        if (!unknown.isEmpty()) {
            if (error)
                *error = QStringLiteral("字段“%1”出错，导入失败！").arg(unknown);
            return false;
        }
        return read;
    };
}

ImportSummary ClientImport::run(const ImportRowFeed &feed, const ImportOptions &options,
                                const ImportProgressSink &progress)
{
    ImportSummary summary;
    const TableDef *table = Schema::table(QStringLiteral("t_client"));
    BulkLoad bulk(m_database, QStringLiteral("t_client")); // outlives the transaction
    Transaction transaction(m_database);
    if (!transaction.isActive()) {
        summary.error = DataServices::writeFailedMessage(transaction, failedMessage());
        return summary;
    }
    QSqlQuery query(m_database.connection());
    // Rolls back and returns the summary with the generic message, followed by the reason on its
    // own line when there is one.
    const auto fail = [&summary, &transaction](const QString &why) {
        summary.error = why.isEmpty() ? failedMessage() : failedMessage() + u'\n' + why;
        transaction.rollback();
        return summary;
    };

    // The numbering lock is held from here to the end, so the numbers below are ours alone and run
    // on without gaps: F_firstCltID..F_lastCltID are exactly the clients this import made.
    QString why;
    qint64 nextNumber = Numbering::NextClientNumber(transaction, &why);
    // A number of zero or less means the numbering could not be taken.
    if (nextNumber <= 0)
        return fail(why);
    const qint64 firstNumber = nextNumber;
    // F_lastCltID starts at one below the first number, an empty range, and is set to the last
    // number made at the end; only the last 255 characters of the file path are kept.
    if (!insertReturningId(query, QStringLiteral("t_import"),
                           {QStringLiteral("F_OperName"), QStringLiteral("F_time"), QStringLiteral("F_file"),
                            QStringLiteral("F_read"), QStringLiteral("F_created"), QStringLiteral("F_updated"),
                            QStringLiteral("F_skipped"), QStringLiteral("F_firstCltID"), QStringLiteral("F_lastCltID"),
                            QStringLiteral("F_undone")},
                           {options.operatorName.isNull() ? QStringLiteral("") : options.operatorName,
                            options.now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            options.file.right(255).isNull() ? QStringLiteral("") : options.file.right(255), 0, 0, 0, 0,
                            firstNumber, firstNumber - 1, false},
                           &summary.importId, &why))
        return fail(why);

    // The columns of the fields, and where the ones the rules need are.
    QList<const ColumnDef *> columns;
    int nameField = -1;
    int codeField = -1;
    int keyField = -1;
    int taxField = -1;
    // Empty when the chosen key has no column, which leaves keyField at -1 and the matching off.
    const QString keyColumn = ClientMatching::column(options.key);
    for (const ImportField &field : std::as_const(m_fields)) {
        const ColumnDef *column = table->column(field.column);
        if (!column)
            return fail(QStringLiteral("t_client 没有字段 ") + field.column);
        if (column->name == u"F_name")
            nameField = int(columns.size());
        else if (column->name == u"F_code")
            codeField = int(columns.size());
        if (column->name == u"F_shuihao")
            taxField = int(columns.size());
        if (!keyColumn.isEmpty() && column->name == keyColumn)
            keyField = int(columns.size());
        columns.append(column);
    }

    // Existing clients by key, and the codes already taken. Matched by name, two clients that both
    // carry a credit code (税号) are one when their codes agree and two when they differ, whatever
    // their names; names that agree only but for the legal form are kept to be shown.
    const bool keyed = keyField >= 0;
    const bool byName = keyed && options.key == MatchKey::Name;
    // The credit code decides only when matching by name and a 税号 field is among those imported.
    const bool codeDecides = byName && taxField >= 0;
    QMultiHash<QString, qint64> existing;
    QHash<qint64, QString> taxOfExisting;
    QHash<QString, qint64> existingByTax;
    QHash<QString, qint64> existingNear;
    QSet<QString> takenCodes;
    qint64 existingClients = 0;
    QStringList read {QStringLiteral("F_ID"), QStringLiteral("F_code")};
    if (keyed)
        read.append(keyColumn);
    if (codeDecides)
        read.append(QStringLiteral("F_shuihao"));
    if (!execBound(query, QStringLiteral("SELECT %1 FROM t_client").arg(read.join(u", ")), {}, &why))
        return fail(why);
    while (query.next()) {
        ++existingClients;
        takenCodes.insert(query.value(1).toString().trimmed());
        if (!keyed)
            continue;
        const qint64 id = query.value(0).toLongLong();
        const QString key = ClientMatching::normalised(options.key, query.value(2).toString());
        // Without the code deciding, only the first stored client read under a key is kept; with
        // it, every one is kept for existingMatch to choose among.
        if (!key.isEmpty() && (codeDecides || !existing.contains(key)))
            existing.insert(key, id);
        if (byName) {
            const QString near = ClientMatching::nearName(query.value(2).toString());
            if (!near.isEmpty() && !existingNear.contains(near))
                existingNear.insert(near, id);
        }
        if (codeDecides) {
            const QString tax = ClientMatching::normalised(MatchKey::TaxNumber, query.value(3).toString());
            if (!tax.isEmpty()) {
                taxOfExisting.insert(id, tax);
                existingByTax.insert(tax, id);
            }
        }
    }
    // Blank codes are not taken codes, so rows without a code never clash over them.
    takenCodes.remove(QString());
    // The stored client a row is: by its key, or where the credit code decides, by the code, or by
    // the name of a client without a code.
    const auto existingMatch = [&](const QString &key, const QString &tax) -> qint64 {
        if (key.isEmpty())
            return 0;
        if (!codeDecides)
            return existing.value(key, 0);
        if (!tax.isEmpty()) {
            if (const qint64 id = existingByTax.value(tax, 0))
                return id;
        }
        qint64 found = 0;
        for (auto it = existing.constFind(key); it != existing.cend() && it.key() == key; ++it) {
            if (tax.isEmpty() || !taxOfExisting.contains(it.value()))
                found = it.value(); // the earliest stored, as a plain match takes
        }
        return found;
    };

    // One statement for every new client: each column of the table from the row or its empty value.
    QStringList insertColumns;
    QList<int> fieldOfColumn;
    QVariantList defaults;
    for (const ColumnDef &column : table->columns) {
        // Counter columns are filled by the database, so they stay out of the insert.
        if (column.type == ColumnType::Counter)
            continue;
        insertColumns.append(column.name);
        int field = -1;
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i)->name == column.name)
                field = i;
        fieldOfColumn.append(field);
        // The edit date and date columns of a new client default to options.today rather than an
        // empty value.
        const bool stamped = column.name == u"F_editdate" || column.name == u"F_date";
        defaults.append(stamped ? QVariant(options.today) : ImportValues::emptyValue(column));
    }
    // The columns whose values differ from one new client to the next; the others take one value.
    QStringList filledColumns {QStringLiteral("F_cltID"), QStringLiteral("F_code")};
    for (const ColumnDef *column : std::as_const(columns))
        filledColumns.append(column->name);
    const int numberColumn = int(insertColumns.indexOf(QStringLiteral("F_cltID")));
    const int codeColumn = int(insertColumns.indexOf(QStringLiteral("F_code")));
    const int nameColumn = int(insertColumns.indexOf(QStringLiteral("F_name")));
    const int pinyinColumn = options.keepPinyin ? int(insertColumns.indexOf(QLatin1String(Pinyin::KeyColumn))) : -1;
    if (pinyinColumn >= 0)
        filledColumns.append(QLatin1String(Pinyin::KeyColumn));
    // Streamed: on PostgreSQL the new clients go as one COPY, flushed before any other statement.
    PreparedInsert insert(m_database, QStringLiteral("t_client"), insertColumns, PreparedInsert::Delivery::Streamed);
    if (!insert.isValid())
        return fail(insert.error());
    // Index i here is the sheet row of the i-th insert since the last flush, to name the row a
    // failed flush points at.
    QList<int> streamedRows; // the sheet rows of the new clients not flushed yet

    QString lastCode; // the day's series, taken once and then counted on under its lock
    QSet<QString> seenKeys;
    QMultiHash<QString, QString> seenNameTaxes; // where the code decides: a name and the codes rows gave it
    QSet<QString> seenTaxes;
    struct Seen
    {
        int row;
        QString name;
    };
    QHash<QString, Seen> seenNear;
    QList<qint64> duplicateOf; // the stored client of each possible duplicate, 0 for a row of the file
    QSet<QString> fileCodes;
    // values holds one converted value per field, row one value per insert column; both are reused
    // for every row.
    QVariantList values(columns.size());
    QVariantList row(insertColumns.size());
    ImportProgress reached;
    QString failure;
    // A false from the progress sink marks the import cancelled, and the false returned stops the
    // reading.
    const auto tell = [&] {
        if (progress(reached))
            return true;
        summary.cancelled = true;
        return false;
    };
    // Sends the streamed rows on their way; on failure the failing insert's position becomes its
    // sheet row, e.g. position 2 reports streamedRows[2]. The list is cleared either way.
    const auto flushInserts = [&] {
        QString insertError;
        int failedRow = -1;
        const bool flushed = insert.flush(&insertError, &failedRow);
        if (!flushed)
            failure = (failedRow >= 0 ? QStringLiteral("第%1行：").arg(streamedRows.at(failedRow)) : QString())
                + insertError;
        streamedRows.clear();
        return flushed;
    };

    const auto take = [&](int sheetRow, const QStringList &cells) -> bool {
        if (progress && ++reached.rows % ProgressEvery == 0 && !tell())
            return false;
        // A row whose every cell is whitespace is counted as blank and passed over without
        // refusal.
        bool blank = true;
        for (qsizetype i = 0; i < cells.size() && blank; ++i)
            blank = cells.at(i).trimmed().isEmpty();
        if (blank) {
            ++summary.blank;
            return true;
        }
        ++summary.read;

        bool refused = false;
        const auto refuse = [&](int field, const QString &value, const QString &reason) {
            summary.refusals.append({sheetRow, m_fields.at(field).caption, value, reason});
            refused = true;
        };
        for (int i = 0; i < columns.size(); ++i) {
            const QString cell = i < cells.size() ? cells.at(i) : QString();
            // Blank cells become null and later take the column's default; memo cells are
            // converted even when blank.
            if (cell.trimmed().isEmpty() && columns.at(i)->type != ColumnType::Memo) {
                values[i] = QVariant();
                continue;
            }
            QString reason;
            const std::optional<QVariant> value = ImportValues::convert(*columns.at(i), cell, &reason);
            if (value) {
                values[i] = *value;
            } else {
                values[i] = QVariant();
                refuse(i, cell, reason);
            }
        }
        const QString name = nameField >= 0 ? values.at(nameField).toString() : QString();
        if (name.isEmpty()) {
            // A name refused already (too long) is not said to be empty as well.
            if (nameField < 0)
                summary.refusals.append(
                    {sheetRow, QStringLiteral("客户名称"), QString(), QStringLiteral("没有对应的Excel字段")});
            else if (nameField >= cells.size() || cells.at(nameField).trimmed().isEmpty())
                refuse(nameField, QString(), QStringLiteral("不能为空"));
            refused = true;
        }
        if (refused) {
            ++summary.refusedRows;
            // The row's original cells are kept for the refusals to be shown or saved.
            summary.refusedCells.insert(sheetRow, cells);
            return true;
        }

        const QString key = keyed ? ClientMatching::normalised(options.key, cells.at(keyField)) : QString();
        const QString tax
            = codeDecides ? ClientMatching::normalised(MatchKey::TaxNumber, cells.at(taxField)) : QString();
        // Where the code decides: rows A/X then A/Y are two clients, but a later A with no code is
        // a repeat; a row with code X under another name is a repeat too.
        bool repeated = !key.isEmpty() && seenKeys.contains(key);
        if (repeated && codeDecides && !tax.isEmpty()) {
            // Rows of one name are one client unless both carry codes, and those differ.
            const QStringList taxes = seenNameTaxes.values(key);
            repeated = taxes.contains(QString()) || taxes.contains(tax);
        }
        repeated = repeated || (!tax.isEmpty() && seenTaxes.contains(tax));
        if (repeated) {
            ++summary.repeated;
            summary.repeatedRows.append(sheetRow);
            return true;
        }
        if (!key.isEmpty())
            seenKeys.insert(key);
        if (codeDecides) {
            seenNameTaxes.insert(key, tax);
            if (!tax.isEmpty())
                seenTaxes.insert(tax);
        }

        // A stored match: Skip leaves it alone; otherwise the pending new clients are flushed
        // first, since the streamed rows must reach the table before any other statement.
        if (const qint64 matchId = existingMatch(key, tax); matchId > 0) {
            ++summary.matched;
            if (options.action == MatchAction::Skip)
                return true;
            if (!flushInserts())
                return false;
            QStringList names;
            for (const ColumnDef *column : std::as_const(columns))
                names.append(column->name);
            if (!execBound(query,
                           QStringLiteral("SELECT F_cltID, %1 FROM t_client WHERE F_ID = ?").arg(names.join(u", ")),
                           {matchId}, &failure)
                || !query.next())
                return false;
            const qint64 number = query.value(0).toLongLong();
            QStringList assignments;
            QVariantList changed;
            QList<std::pair<QString, std::pair<QString, QString>>> changes;
            for (int i = 0; i < columns.size(); ++i) {
                // Empty or refused values and the key field itself never overwrite what is stored.
                if (!values.at(i).isValid() || i == keyField)
                    continue;
                const QVariant old = query.value(i + 1);
                if (options.action == MatchAction::FillEmpty && !isEmptyStored(*columns.at(i), old))
                    continue;
                // Values whose stored text is the same are no change and are neither written nor
                // logged.
                if (storedText(old) == storedText(values.at(i)))
                    continue;
                assignments.append(columns.at(i)->name + QStringLiteral(" = ?"));
                changed.append(values.at(i));
                changes.append({columns.at(i)->name, {storedText(old), storedText(values.at(i))}});
            }
            query.finish();
            // A match with nothing to change is counted as matched but not updated, and so among
            // the skipped.
            if (assignments.isEmpty())
                return true;
            // The pinyin key follows a changed name when it is kept.
            if (options.keepPinyin && nameField >= 0 && assignments.contains(QStringLiteral("F_name = ?"))) {
                assignments.append(QLatin1String(Pinyin::KeyColumn) + QStringLiteral(" = ?"));
                changed.append(Pinyin::keyOf(values.at(nameField).toString()));
            }
            changed.append(matchId);
            if (!execBound(query, QStringLiteral("UPDATE t_client SET %1 WHERE F_ID = ?").arg(assignments.join(u", ")),
                           changed, &failure))
                return false;
            // Each changed field is logged against the client's number, not its F_ID, with its old
            // and new text for undo.
            for (const auto &[column, texts] : std::as_const(changes)) {
                if (!execBound(query,
                               QStringLiteral("INSERT INTO t_importchange (F_importID, F_cltID, F_field, F_old, F_new) "
                                              "VALUES (?, ?, ?, ?, ?)"),
                               {summary.importId, number, column,
                                texts.first.isNull() ? QStringLiteral("") : texts.first,
                                texts.second.isNull() ? QStringLiteral("") : texts.second},
                               &failure))
                    return false;
            }
            ++summary.updated;
            return true;
        }

        // A new client. One whose name agrees with another's but for the legal form or brackets
        // (or agrees whole, the credit codes differing) may be the same company: it is said.
        if (byName) {
            const QString near = ClientMatching::nearName(name);
            if (!near.isEmpty()) {
                if (const qint64 other = existingNear.value(near, 0)) {
                    summary.possibleDuplicates.append({sheetRow, name, {}, 0});
                    duplicateOf.append(other);
                } else if (const auto earlier = seenNear.constFind(near); earlier != seenNear.cend()) {
                    summary.possibleDuplicates.append({sheetRow, name, earlier->name, earlier->row});
                    duplicateOf.append(0);
                } else {
                    seenNear.insert(near, {sheetRow, name});
                }
            }
        }

        // Its code must be nobody else's.
        QString code = codeField >= 0 ? values.at(codeField).toString() : QString();
        // A code already stored or given by an earlier row refuses this row whole, which therefore
        // is not created.
        if (!code.isEmpty() && (takenCodes.contains(code) || fileCodes.contains(code))) {
            refuse(codeField, code, QStringLiteral("已被其他客户使用"));
            ++summary.refusedRows;
            summary.refusedCells.insert(sheetRow, cells);
            return true;
        }
        // The first automatic code comes from Numbering after a flush, so it sees every row
        // written; later ones count on its last three digits, e.g. ...005 then ...006, until
        // incrementDigits runs out.
        if (code.isEmpty() && options.autoCode) {
            if (lastCode.isEmpty()) {
                if (!flushInserts())
                    return false;
                const NextCode next = Numbering::GetNextCode(transaction, QStringLiteral("t_client"),
                                                             QStringLiteral("F_code"), {}, 3, options.today);
                if (!next.ok()) {
                    failure = next.error;
                    return false;
                }
                code = next.code;
            } else {
                const std::optional<QString> digits = Numbering::incrementDigits(lastCode.right(3));
                if (!digits) {
                    failure = QStringLiteral("今天的客户编号已用完（每天最多999个）");
                    return false;
                }
                code = lastCode.chopped(3) + *digits;
            }
            lastCode = code;
        }
        if (!code.isEmpty())
            fileCodes.insert(code);

        for (int c = 0; c < insertColumns.size(); ++c) {
            const int field = fieldOfColumn.at(c);
            // Each column takes the row's converted value when it has one, else its default.
            row[c] = field >= 0 && values.at(field).isValid() ? values.at(field) : defaults.at(c);
        }
        // Numbers run on from firstNumber without gaps, matching the range stored in t_import.
        row[numberColumn] = nextNumber++;
        row[codeColumn] = code.isNull() ? QStringLiteral("") : code;
        if (pinyinColumn >= 0 && nameColumn >= 0)
            row[pinyinColumn] = Pinyin::keyOf(row.at(nameColumn).toString());
        QString insertError;
        if (!insert.exec(row, &insertError)) {
            failure = QStringLiteral("第%1行：").arg(sheetRow) + insertError;
            return false;
        }
        streamedRows.append(sheetRow);
        ++summary.created;
        // Past a few thousand new clients, and when they are not few beside those there are, the
        // indexes are cheaper built once at the end than kept up row by row.
        if (!bulk.isDeferring() && summary.created >= options.bulkRows && summary.created >= existingClients / 2
            && !bulk.defer(filledColumns, &failure))
            return false;
        return true;
    };

    SheetProgress reading;
    if (progress) {
        // The feed's byte progress is merged into the same report, and a cancel there also stops
        // the reading.
        reading = [&](qint64 done, qint64 total) {
            reached.done = done;
            reached.total = total;
            return tell();
        };
    }
    QString readError;
    const bool fed = feed(take, reading, &readError);
    // The new clients still on their way reach the table before anything else is asked of it;
    // dropped where nothing will be written.
    if (fed && failure.isEmpty() && !summary.cancelled)
        flushInserts();
    else
        insert.abandon();
    // A failure inside take, or a stop with neither cancel nor read error, rolls back with the
    // generic message; a read error is shown as it stands; a cancel falls through to the rollback
    // below.
    if (!fed) {
        if (!failure.isEmpty() || (!summary.cancelled && readError.isEmpty()))
            return fail(failure);
        if (!readError.isEmpty()) {
            summary.error = readError;
            transaction.rollback();
            return summary;
        }
    }
    if (!failure.isEmpty())
        return fail(failure);
    if (summary.cancelled) {
        transaction.rollback();
        return summary;
    }

    // The names of the stored clients the possible duplicates resemble.
    for (qsizetype first = 0; first < duplicateOf.size(); first += 500) {
        QHash<qint64, QList<qsizetype>> rowsOf;
        for (qsizetype i = first; i < std::min(first + 500, duplicateOf.size()); ++i) {
            if (duplicateOf.at(i) > 0)
                rowsOf[duplicateOf.at(i)].append(i);
        }
        if (rowsOf.isEmpty())
            continue;
        QVariantList ids;
        for (auto it = rowsOf.cbegin(); it != rowsOf.cend(); ++it)
            ids.append(it.key());
        if (!execBound(
                query,
                QStringLiteral("SELECT F_ID, F_name FROM t_client WHERE F_ID IN (%1)").arg(placeholders(ids.size())),
                ids, &why))
            return fail(why);
        while (query.next()) {
            for (const qsizetype i : rowsOf.value(query.value(0).toLongLong()))
                summary.possibleDuplicates[i].other = query.value(1).toString();
        }
    }

    // Skipped counts blank, repeated, refused and matched-but-unchanged rows; F_lastCltID becomes
    // the last number used.
    if (!execBound(query,
                   QStringLiteral("UPDATE t_import SET F_read = ?, F_created = ?, F_updated = ?, F_skipped = ?, "
                                  "F_lastCltID = ? WHERE F_ID = ?"),
                   {summary.read, summary.created, summary.updated,
                    summary.blank + summary.repeated + (summary.matched - summary.updated) + summary.refusedRows,
                    nextNumber - 1, summary.importId},
                   &why))
        return fail(why);
    query.finish();
    // A dry run, or refusals without skipRefused, rolls everything back but still returns the
    // counts and refusals.
    if (options.dryRun || (summary.refusedRows > 0 && !options.skipRefused)) {
        transaction.rollback(); // the dropped indexes come back with it
        return summary;
    }
    // The deferred indexes and search index are rebuilt inside the transaction, before the commit.
    if (bulk.isDeferring() && !bulk.restore(&why))
        return fail(why);
    if (!transaction.commit()) {
        summary.error = DataServices::writeFailedMessage(transaction, failedMessage());
        return summary;
    }
    summary.written = true;
    return summary;
}
