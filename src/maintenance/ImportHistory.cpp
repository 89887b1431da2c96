/*
 * Reads and undoes recorded client imports kept in t_import. latest returns the newest row not yet
 * marked undone. undo works inside one Transaction: it deletes the clients in the import's
 * recorded ID range that no client-linked table references, and lists the ones it keeps. It then
 * writes back each change logged in t_importchange, but only where the field still holds the value
 * the import wrote, and finally marks the import undone. Any failing step returns through fail,
 * which drops the partial counts and leaves the transaction uncommitted.
 */
#include "ImportHistory.h"

#include "ImportValues.h"
#include "core/DataServices.h"
#include "db/Database.h"
#include "db/Pinyin.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace {

// Tables whose rows belong to a client: a created client with any of them is kept.
const QStringList &clientLinkedTables()
{
    // Built once on first call. unused() turns each entry into a NOT EXISTS test on the table's
    // F_cltID, so adding a table here also protects its clients from undo.
    static const QStringList names {
        QStringLiteral("t_linkman"), QStringLiteral("t_LXrec"), QStringLiteral("t_BJrec"),  QStringLiteral("t_HTrec"),
        QStringLiteral("t_XSrec"),   QStringLiteral("t_HFrec"), QStringLiteral("t_TSrec"),  QStringLiteral("t_GooDrec"),
        QStringLiteral("t_TXrec"),   QStringLiteral("t_CJrec"), QStringLiteral("LdCltRec"),
    };
    return names;
}

// Builds the WHERE fragment that holds only for clients with no row in any linked table. Each
// table adds one test, such as "NOT EXISTS (SELECT 1 FROM t_linkman r WHERE r.F_cltID =
// t_client.F_cltID)", and the tests are joined with AND.
QString unused()
{
    QStringList conditions;
    for (const QString &table : clientLinkedTables())
        conditions.append(
            QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 r WHERE r.F_cltID = t_client.F_cltID)").arg(table));
    return conditions.join(QStringLiteral(" AND "));
}

} // namespace

QString ImportRecord::text() const
{
    // The first arg call fills %1 to %3 at once, and QFileInfo::fileName drops the directory, so
    // only the file's own name is shown.
    return QStringLiteral("%1 %2 导入 %3：读入%4行，新增%5个客户，更新%6个，跳过%7行")
        .arg(time, operatorName, QFileInfo(file).fileName())
        .arg(read)
        .arg(created)
        .arg(updated)
        .arg(skipped);
}

namespace ImportHistory {

// Rows are ordered by F_ID descending and only the first is taken, so this is the newest import
// still undoable. A failed query sets error through execBound; an empty table returns nullopt with
// error left untouched.
std::optional<ImportRecord> latest(Database &database, QString *error)
{
    QSqlQuery query(database.connection());
    if (!execBound(query,
                   QStringLiteral("SELECT F_ID, F_OperName, F_time, F_file, F_read, F_created, F_updated, F_skipped, "
                                  "F_firstCltID, F_lastCltID FROM t_import WHERE F_undone = ? ORDER BY F_ID DESC"),
                   {false}, error)
        || !query.next())
        return std::nullopt;
    return ImportRecord {query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                         query.value(3).toString(),   query.value(4).toInt(),    query.value(5).toInt(),
                         query.value(6).toInt(),      query.value(7).toInt(),    query.value(8).toLongLong(),
                         query.value(9).toLongLong()};
}

UndoOutcome undo(Database &database, qint64 importId)
{
    UndoOutcome outcome;
    Transaction transaction(database);
    if (!transaction.isActive()) {
        outcome.error = DataServices::writeFailedMessage(transaction, QStringLiteral("撤销导入失败！"));
        return outcome;
    }
    QString why;
    // Every failure goes through here. It resets outcome so no removed, restored or kept count
    // from the steps already run is reported. It appends the database's reason, when there is one,
    // under the message.
    const auto fail = [&outcome, &why](const QString &message = QStringLiteral("撤销导入失败！")) {
        outcome = UndoOutcome();
        outcome.error = why.isEmpty() ? message : message + u'\n' + why;
        return outcome;
    };
    QSqlQuery query(database.connection());
    if (!execBound(query,
                   QStringLiteral("SELECT F_firstCltID, F_lastCltID FROM t_import WHERE F_ID = ? AND F_undone = ?"),
                   {importId, false}, &why))
        return fail();
    // No row means the ID is unknown or F_undone is already set, so undoing the same import twice
    // ends here.
    if (!query.next())
        return fail(QStringLiteral("此次导入已经撤销或不存在！"));
    const qint64 first = query.value(0).toLongLong();
    const qint64 last = query.value(1).toLongLong();
    // Releases the result before the same query object runs the DELETE.
    query.finish();

    // When the import created no clients, last is below first and BETWEEN would match nothing, so
    // both statements are skipped.
    if (last >= first) {
        if (!execBound(query, QStringLiteral("DELETE FROM t_client WHERE F_cltID BETWEEN ? AND ? AND ") + unused(),
                       {first, last}, &why))
            return fail();
        // Counted before the same query runs the SELECT below.
        outcome.removed = query.numRowsAffected();
        if (!execBound(
                query,
                QStringLiteral("SELECT F_code, F_name FROM t_client WHERE F_cltID BETWEEN ? AND ? ORDER BY F_cltID"),
                {first, last}, &why))
            return fail();
        // After the delete, any client still in the range is one that a linked table references.
        while (query.next())
            outcome.kept.append(query.value(0).toString() + u' ' + query.value(1).toString());
    }

    // Overwritten fields, where they still hold what the import wrote.
    const TableDef *clients = Schema::table(QStringLiteral("t_client"));
    // A second query is needed because the loop below runs each UPDATE on query while changes is
    // still being walked.
    QSqlQuery changes(database.connection());
    if (!execBound(changes,
                   QStringLiteral("SELECT F_cltID, F_field, F_old, F_new FROM t_importchange WHERE F_importID = ? "
                                  "ORDER BY F_ID DESC"),
                   {importId}, &why))
        return fail();
    while (changes.next()) {
        const ColumnDef *column = clients->column(changes.value(1).toString());
        if (!column)
            continue; // never user text: only columns of the schema reach the statement
        // Turns logged text back into a value of the column's type. Empty text, and text that
        // fails to convert, both become the column's empty value.
        const auto valueOf = [column](const QString &text) {
            if (text.isEmpty())
                return ImportValues::emptyValue(*column);
            return ImportValues::convert(*column, text, nullptr).value_or(ImportValues::emptyValue(*column));
        };
        // A name given back takes its pinyin back too.
        QStringList assigned {column->name};
        QVariantList params {valueOf(changes.value(2).toString())};
        // May add columns to assigned, and their values to params, after the restored field. The
        // join below then gives "a = ?, b = ?", and the client ID and the compared value follow in
        // placeholder order.
        Pinyin::addKey(QStringLiteral("t_client"), assigned, params);
        params << changes.value(0) << valueOf(changes.value(3).toString());
        // The WHERE compares the field with what the import wrote. A field edited since the import
        // matches no row, adds 0 to restored, and keeps its newer value.
        if (!execBound(query,
                       QStringLiteral("UPDATE t_client SET %1 = ? WHERE F_cltID = ? AND %2 = ?")
                           .arg(assigned.join(QStringLiteral(" = ?, ")), column->name),
                       params, &why))
            return fail();
        outcome.restored += query.numRowsAffected();
    }
    // Set inside the same transaction, so a failed commit leaves the import undoable again.
    if (!execBound(query, QStringLiteral("UPDATE t_import SET F_undone = ? WHERE F_ID = ?"), {true, importId}, &why))
        return fail();
    query.finish();
    if (!transaction.commit())
        return fail();
    return outcome;
}

} // namespace ImportHistory
