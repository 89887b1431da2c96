/*
 * Carries out the client commands against the context's database. Each command runs inside one
 * Transaction, and every statement is chained through a single `ok` flag, so the first failure
 * skips the remaining statements and leads to a rollback, a log line and one error message.
 * Dependent tables are matched by the client number F_cltID, and the client row by F_ID. The
 * industry and salesman changes share one command, driven by the FieldChange entry that
 * fieldChange returns, and when server roles are installed the salesman change goes through the
 * server instead.
 */
#include "ClientCommands.h"

#include "core/AppContext.h"
#include "core/Prompter.h"
#include "core/ServerRoles.h"
#include "db/RecordValues.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QDebug>
#include <QSqlQuery>

namespace ClientCommands {

namespace {

QString failedMessage()
{
    return QStringLiteral("操作失败，请检查连接...");
}

// Combines the transaction's state with the generic connection hint into the message shown to the
// user.
void reportFailure(AppContext &context, const Transaction &transaction)
{
    context.prompter().ShowMess(DataServices::writeFailedMessage(transaction, failedMessage()), MessageKind::Error);
}

// Values bound per statement; well under every engine's limit.
constexpr qsizetype IdsPerStatement = 500;

} // namespace

QString deletionQuestion(const QString &name)
{
    return QStringLiteral("删除当前客户，将删除当前客户所有相关记录，\n真的要删除当前客户") + name
        + QStringLiteral("吗？");
}

const QStringList &deletedWithClient()
{
    static const QStringList tables {
        QStringLiteral("t_linkman"), QStringLiteral("t_LXrec"), QStringLiteral("t_BJrec"),   QStringLiteral("t_HTrec"),
        QStringLiteral("t_HFrec"),   QStringLiteral("t_TSrec"), QStringLiteral("t_GooDrec"), QStringLiteral("t_TXrec"),
    };
    return tables;
}

Outcome deleteClient(AppContext &context, const QVariantMap &client)
{
    const QString name = recordValue(client, QStringLiteral("F_name")).toString();
    if (context.prompter().ShowMess(deletionQuestion(name), MessageKind::Confirm) != Prompter::Yes)
        return Outcome::Declined;
    // The id is read only after the Yes, so a declined deletion never touches the database.
    const qint64 id = recordValue(client, QStringLiteral("F_ID")).toLongLong();

    Database &database = context.database();
    Transaction transaction(database);
    QString error = transaction.error();
    QSqlQuery query(database.connection());
    // A transaction that failed to begin leaves ok false, so no statement runs and the failure is
    // reported below.
    bool ok = transaction.isActive();
    // The number as it stands now: an imported client may have been given one since the list
    // was read.
    qint64 number = 0;
    if (ok) {
        ok = execBound(query, QStringLiteral("SELECT F_cltID FROM t_client WHERE F_ID = ?"), {id}, &error);
        // When the row is already gone, number stays 0 and no dependent table is touched.
        if (ok && query.next())
            number = query.value(0).toLongLong();
        query.finish();
    }
    // A client without a number owns no records: "F_cltID = 0" would take every stray row.
    if (number > 0) {
        for (const QString &table : deletedWithClient()) {
            // The `ok &&` short-circuit means that after the first failed DELETE none of the later
            // tables is tried.
            ok = ok
                && execBound(query, QStringLiteral("DELETE FROM %1 WHERE F_cltID = ?").arg(table), {number}, &error);
        }
    }
    // The client row is deleted last and the commit runs only if everything before it succeeded.
    ok = ok && execBound(query, QStringLiteral("DELETE FROM t_client WHERE F_ID = ?"), {id}, &error)
        && transaction.commit();
    if (!ok) {
        qWarning().noquote() << "client not deleted:" << id << error << transaction.error();
        // Rollback comes before the message, so the user is not waiting on an open transaction
        // while the message is shown.
        transaction.rollback();
        reportFailure(context, transaction);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

bool deleteBlankClients(AppContext &context)
{
    // coalesce treats NULL and '' alike, so a client whose code and name were never filled counts
    // as blank, just like one whose fields were emptied.
    const QString blank = QStringLiteral("coalesce(F_code, '') = '' AND coalesce(F_name, '') = ''");
    Database &database = context.database();
    Transaction transaction(database);
    QString error = transaction.error();
    QSqlQuery query(database.connection());
    bool ok = transaction.isActive();
    for (const QString &table : deletedWithClient()) {
        // The dependent rows go first, while the blank clients still exist to supply their numbers
        // to the subquery. Number 0 is excluded for the same reason as in deleteClient.
        ok = ok
            && execBound(query,
                         QStringLiteral("DELETE FROM %1 WHERE F_cltID IN (SELECT F_cltID FROM t_client WHERE %2 "
                                        "AND F_cltID <> 0)")
                             .arg(table, blank),
                         {}, &error);
    }
    // Blank clients without a number are deleted here too, even though no dependent rows were
    // removed for them.
    ok = ok && execBound(query, QStringLiteral("DELETE FROM t_client WHERE ") + blank, {}, &error)
        && transaction.commit();
    if (!ok) {
        qWarning().noquote() << "blank clients not deleted:" << error << transaction.error();
        transaction.rollback();
        reportFailure(context, transaction);
    }
    return ok;
}

const FieldChange &fieldChange(Field field)
{
    static const FieldChange industry {
        QStringLiteral("F_hangye"),
        QStringLiteral("真的要改变当前所选客户的行业类型吗？"),
        QStringLiteral("行业类型名称"),
        QStringLiteral("请选择需要更改行业类型的客户资料！"),
        QStringLiteral("行业类型名称太长，不能超过%1个字！"),
    };
    static const FieldChange salesman {
        QStringLiteral("F_empName"),
        QStringLiteral("真的要改变当前所选客户的业务员吗？"),
        QStringLiteral("业务员名称"),
        QStringLiteral("请选择需要更改业务员的客户资料！"),
        QStringLiteral("业务员姓名太长，不能超过%1个字！"),
    };
    // Any value other than Industry yields the salesman texts.
    return field == Field::Industry ? industry : salesman;
}

bool confirmChange(AppContext &context, Field field)
{
    return context.prompter().ShowMess(fieldChange(field).question, MessageKind::Confirm) == Prompter::Yes;
}

Outcome changeClients(AppContext &context, Field field, const QString &value, const QList<qint64> &ids)
{
    const FieldChange &change = fieldChange(field);
    Prompter &prompter = context.prompter();
    if (ids.isEmpty()) {
        prompter.ShowMess(change.noSelection, MessageKind::Information);
        return Outcome::Declined;
    }
    const QString text = value.trimmed();
    // With no column definition, or a size of 0, no length check is made. For example, with a size
    // of 20, a 21-character trimmed value shows the warning with 20 in place of %1 and returns
    // Declined.
    const ColumnDef *column = Schema::table(QStringLiteral("t_client"))->column(change.column);
    if (column && column->size > 0 && text.size() > column->size) {
        prompter.ShowMess(change.tooLong.arg(column->size), MessageKind::Warning);
        return Outcome::Declined;
    }

    Database &database = context.database();
    Transaction transaction(database);
    QString error = transaction.error();
    QSqlQuery query(database.connection());
    bool ok = transaction.isActive();
    // On a team database whose server checks the operators, the hand-over goes through the server's
    // own function (the rows are those the operator sees).
    const bool throughServer = field == Field::Salesman && ServerRoles::isInstalled(database);
    // The ids are sent in parts: 1200 ids become parts of 500, 500 and 200. The loop stops at the
    // first part that fails because `ok` is part of its condition.
    for (qsizetype first = 0; ok && first < ids.size(); first += IdsPerStatement) {
        const QList<qint64> part = ids.mid(first, IdsPerStatement);
        if (throughServer) {
            ok = ServerRoles::handOver(database, part, text, &error);
            // The continue skips the UPDATE; the server call's result still decides whether the
            // loop goes on.
            continue;
        }
        // The value binds to the SET's ? and the part's ids follow it, one for each placeholder in
        // the IN list.
        QVariantList params {text};
        for (qint64 id : part)
            params.append(id);
        ok = execBound(query,
                       QStringLiteral("UPDATE t_client SET %1 = ? WHERE F_ID IN (%2)")
                           .arg(change.column, placeholders(part.size())),
                       params, &error);
    }
    // Nothing is committed unless every part succeeded.
    ok = ok && transaction.commit();
    if (!ok) {
        qWarning().noquote() << "clients not changed:" << change.column << error << transaction.error();
        transaction.rollback();
        reportFailure(context, transaction);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

} // namespace ClientCommands
