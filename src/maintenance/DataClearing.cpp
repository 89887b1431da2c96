/*
 * Keeps the clearing boxes as lists of DELETE statements and runs them. counts turns each box's
 * counted statement into a SELECT count(*) for the confirmation. clear runs the statements of all
 * boxes in one transaction. The duplicate functions find clients sharing code and name, delete all
 * but the lowest F_ID, and move the removed clients' numbers in the record tables onto the kept
 * client. Both counts and clear pass the ticked indices through clearedBoxes, so the boxes counted
 * are the boxes cleared.
 */
#include "DataClearing.h"

#include "core/PickLists.h"
#include "db/Database.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QHash>
#include <QSqlError>

#include <algorithm>

namespace DataClearing {

namespace {

QString deleteFrom(const QString &table)
{
    return QStringLiteral("DELETE FROM ") + table;
}

// The industry tree alone: the other trees of t_treecode are not the box's business.
const QString IndustryTreeFlag = QStringLiteral("hangyetype");

// The query's error is preferred over the transaction's; a busy transaction gives Busy so the
// caller warns instead of reporting a failure.
Result failed(const Transaction &transaction, const QSqlQuery &query, QString *error)
{
    if (error)
        *error = query.lastError().isValid() ? query.lastError().text() : transaction.error();
    return transaction.isBusy() ? Result::Busy : Result::Failed;
}

} // namespace

const QList<Box> &boxes()
{
    // The list order is the box index. Each entry's statements run in their order; the sales box
    // deletes detail lines before the bills, and its last field 1 makes counts use its second
    // statement, t_XSrec. Only the industry statement has a '?', bound by paramsOf.
    static const QList<Box> list {
        // The clients' numbers live on in t_CJrec too, which has no box of its own.
        {QStringLiteral("CheckBox1"),
         QStringLiteral("客户档案"),
         {deleteFrom(QStringLiteral("t_client")), deleteFrom(QStringLiteral("t_CJrec"))}},
        {QStringLiteral("CheckBox2"), QStringLiteral("业务联系"), {deleteFrom(QStringLiteral("t_LXrec"))}},
        {QStringLiteral("CheckBox3"), QStringLiteral("客户联系人"), {deleteFrom(QStringLiteral("t_linkman"))}},
        {QStringLiteral("CheckBox4"), QStringLiteral("商品报价"), {deleteFrom(QStringLiteral("t_BJrec"))}},
        {QStringLiteral("CheckBox5"), QStringLiteral("合同管理"), {deleteFrom(QStringLiteral("t_HTrec"))}},
        {QStringLiteral("CheckBox6"),
         QStringLiteral("销售管理"),
         {deleteFrom(QStringLiteral("t_XSdetail")), deleteFrom(QStringLiteral("t_XSrec"))},
         1},
        {QStringLiteral("CheckBox7"), QStringLiteral("售后回访"), {deleteFrom(QStringLiteral("t_HFrec"))}},
        {QStringLiteral("CheckBox8"), QStringLiteral("投诉反馈"), {deleteFrom(QStringLiteral("t_TSrec"))}},
        {QStringLiteral("CheckBox9"), QStringLiteral("客户产品"), {deleteFrom(QStringLiteral("t_GooDrec"))}},
        {QStringLiteral("CheckBox10"), QStringLiteral("事务提醒"), {deleteFrom(QStringLiteral("t_TXrec"))}},
        {QStringLiteral("CheckBox11"), QStringLiteral("货品资料"), {deleteFrom(QStringLiteral("t_goods"))}},
        {QStringLiteral("CheckBox12"), QStringLiteral("职员档案"), {deleteFrom(QStringLiteral("t_employee"))}},
        {QStringLiteral("CheckBox13"), QStringLiteral("事电速记"), {deleteFrom(QStringLiteral("LdCltRec"))}},
        {QStringLiteral("CheckBox14"),
         QStringLiteral("行业类别"),
         {deleteFrom(QStringLiteral("t_treecode")) + QStringLiteral(" WHERE F_flag = ?")}},
        {QStringLiteral("CheckBox15"), QStringLiteral("选项.."), {deleteFrom(QStringLiteral("t_code"))}},
    };
    return list;
}

const QStringList &clientRecordTables()
{
    // The tables where a client's F_cltID number appears; removeDuplicates moves numbers in each
    // of them.
    static const QStringList tables {
        QStringLiteral("t_LXrec"), QStringLiteral("t_linkman"), QStringLiteral("t_BJrec"),  QStringLiteral("t_HTrec"),
        QStringLiteral("t_XSrec"), QStringLiteral("t_HFrec"),   QStringLiteral("t_TSrec"),  QStringLiteral("t_GooDrec"),
        QStringLiteral("t_TXrec"), QStringLiteral("t_CJrec"),   QStringLiteral("LdCltRec"),
    };
    return tables;
}

bool isClientRecordBox(int index)
{
    return index >= FirstRecordBox && index <= LastRecordBox;
}

namespace {

QList<int> clearedBoxes(QList<int> ticked)
{
    // The client box pulls in every record box.
    if (ticked.contains(ClientBox))
        for (int box = FirstRecordBox; box <= LastRecordBox; ++box)
            ticked.append(box);
    std::sort(ticked.begin(), ticked.end());
    // Sorted and deduplicated, then out-of-range indices dropped: {5, 2, 5, 99} becomes {2, 5},
    // since there are 15 boxes, when neither 2 nor 5 is ClientBox.
    ticked.erase(std::unique(ticked.begin(), ticked.end()), ticked.end());
    ticked.removeIf([](int box) { return box < 0 || box >= boxes().size(); });
    return ticked;
}

QVariantList paramsOf(const QString &sql)
{
    // Only the industry statement holds '?', so only it is bound to IndustryTreeFlag.
    return sql.contains(u'?') ? QVariantList {IndustryTreeFlag} : QVariantList {};
}

} // namespace

std::optional<QList<Count>> counts(Database &database, QList<int> ticked, QString *error)
{
    QSqlQuery query(database.connection());
    QList<Count> list;
    for (const int box : clearedBoxes(std::move(ticked))) {
        const Box &shown = boxes().at(box);
        const QString deleting = shown.statements.value(shown.counted);
        // "DELETE FROM t_client" loses its first 7 characters, "DELETE ", to give "SELECT count(*)
        // FROM t_client"; the industry statement keeps its WHERE and its parameter.
        const QString sql = QStringLiteral("SELECT count(*) ") + deleting.mid(QStringLiteral("DELETE ").size());
        // Any failed count drops the whole list.
        if (!execBound(query, sql, paramsOf(sql), error) || !query.next())
            return std::nullopt;
        list.append({box, query.value(0).toLongLong()});
        // Frees the result before the same query object runs the next count.
        query.finish();
    }
    return list;
}

Result clear(Database &database, QList<int> ticked, QString *error)
{
    ticked = clearedBoxes(std::move(ticked));

    // All boxes share one transaction: a failing statement returns before commit, so no box is
    // half cleared by a later failure.
    Transaction transaction(database);
    QSqlQuery query(database.connection());
    if (!transaction.isActive())
        return failed(transaction, query, error);
    for (const int index : std::as_const(ticked)) {
        for (const QString &sql : boxes().at(index).statements) {
            if (!execBound(query, sql, paramsOf(sql)))
                return failed(transaction, query, error);
        }
    }
    // PickLists::codeListsChanged runs inside the same transaction after the deletes and must
    // succeed before commit is reached.
    if (!PickLists::codeListsChanged(transaction) || !transaction.commit())
        return failed(transaction, query, error);
    return Result::Done;
}

namespace {

// Each duplicate with the client that stays: (F_ID, F_cltID) of both.
struct Duplicate
{
    qint64 id;
    qint64 number;
    // The kept client is the group's lowest F_ID.
    qint64 keeperId;
    qint64 keeperNumber;
};

// Clients group by code and name as the list shows them: no code and an empty code are alike.
const QString DuplicatesStatement
    = QStringLiteral("SELECT c.F_ID, c.F_cltID, k.F_ID, k.F_cltID FROM t_client c "
                     "JOIN (SELECT min(F_ID) AS keep, COALESCE(F_code, '') AS code, COALESCE(F_name, '') AS name "
                     "FROM t_client GROUP BY COALESCE(F_code, ''), COALESCE(F_name, '') HAVING count(*) > 1) g "
                     "ON COALESCE(c.F_code, '') = g.code AND COALESCE(c.F_name, '') = g.name AND c.F_ID <> g.keep "
                     "JOIN t_client k ON k.F_ID = g.keep ORDER BY c.F_ID");

std::optional<QList<Duplicate>> readDuplicates(QSqlQuery &query, QString *error)
{
    // Forward-only, since the rows are read once in order.
    query.setForwardOnly(true);
    if (!execBound(query, DuplicatesStatement, {}, error))
        return std::nullopt;
    QList<Duplicate> list;
    while (query.next())
        list.append({query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toLongLong(),
                     query.value(3).toLongLong()});
    // Frees the result so the caller can reuse the query for its writes.
    query.finish();
    return list;
}

} // namespace

std::optional<int> duplicateCount(Database &database, QString *error)
{
    QSqlQuery query(database.connection());
    const auto list = readDuplicates(query, error);
    return list ? std::optional<int>(int(list->size())) : std::nullopt;
}

Result removeDuplicates(Database &database, int *removed, QString *error)
{
    // Stays 0 on every failure path; set only after commit.
    if (removed)
        *removed = 0;
    Transaction transaction(database);
    QSqlQuery query(database.connection());
    if (!transaction.isActive())
        return failed(transaction, query, error);
    // Read inside the write transaction: what another copy adds meanwhile waits for it.
    auto list = readDuplicates(query, error);
    if (!list)
        return failed(transaction, query, error);
    QHash<qint64, qint64> keeperNumbers; // a keeper without a number takes its first duplicate's
    // Example: client 1 (number 0), 4 (number 7) and 9 (number 12) share code and name. Row 4
    // deletes client 4 and gives client 1 number 7; row 9 deletes client 9 and moves number 12 in
    // every record table to 7.
    for (const Duplicate &duplicate : std::as_const(*list)) {
        if (!execBound(query, QStringLiteral("DELETE FROM t_client WHERE F_ID = ?"), {duplicate.id}))
            return failed(transaction, query, error);
        // A duplicate with no number has no records to move.
        if (duplicate.number <= 0)
            continue;
        // The map comes first, so a keeper numbered by an earlier duplicate in this loop is not
        // numbered again.
        qint64 keeperNumber = keeperNumbers.value(duplicate.keeperId, duplicate.keeperNumber);
        if (keeperNumber <= 0) {
            if (!execBound(query, QStringLiteral("UPDATE t_client SET F_cltID = ? WHERE F_ID = ?"),
                           {duplicate.number, duplicate.keeperId}))
                return failed(transaction, query, error);
            keeperNumbers.insert(duplicate.keeperId, duplicate.number);
            continue; // its records already carry that number
        }
        keeperNumbers.insert(duplicate.keeperId, keeperNumber);
        // Records under the removed client's number are moved to the keeper's number in every
        // record table.
        for (const QString &table : clientRecordTables())
            if (!execBound(query, QStringLiteral("UPDATE %1 SET F_cltID = ? WHERE F_cltID = ?").arg(table),
                           {keeperNumber, duplicate.number}))
                return failed(transaction, query, error);
    }
    if (!transaction.commit())
        return failed(transaction, query, error);
    // The number of duplicates read, all deleted in the committed transaction.
    if (removed)
        *removed = int(list->size());
    return Result::Done;
}

} // namespace DataClearing
