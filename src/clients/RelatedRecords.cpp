/*
 * Deletes one record of a related kind, but only after the operator answers Yes to the kind's own
 * deletion question. A sales document is removed together with its lines in one transaction, both
 * matched by F_code. Every other kind is removed by its F_ID from the kind's table through the
 * data services. The result tells the caller whether a reload is worth doing.
 */
#include "RelatedRecords.h"

#include "RelatedKinds.h"
#include "core/AppContext.h"
#include "core/Prompter.h"
#include "db/RecordValues.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QDebug>
#include <QSqlQuery>

namespace RelatedRecords {

namespace {

// The lines go before the document, and the && chain stops at the first failure. So a commit is
// tried only after both deletes worked; any failure is logged, rolled back and reported to the
// operator.
bool deleteSalesDocument(AppContext &context, const QString &code)
{
    Database &database = context.database();
    Transaction transaction(database);
    QString error = transaction.error();
    QSqlQuery query(database.connection());
    const bool ok = transaction.isActive()
        && execBound(query, QStringLiteral("DELETE FROM t_XSdetail WHERE F_code = ?"), {code}, &error)
        && execBound(query, QStringLiteral("DELETE FROM t_XSrec WHERE F_code = ?"), {code}, &error)
        && transaction.commit();
    if (!ok) {
        qWarning().noquote() << "sales document not deleted:" << code << error << transaction.error();
        transaction.rollback();
        context.prompter().ShowMess(
            DataServices::writeFailedMessage(transaction, QStringLiteral("操作失败，请检查连接...")),
            MessageKind::Error);
    }
    return ok;
}

} // namespace

Deleted deleteRecord(AppContext &context, int kind, const QVariantMap &values)
{
    // Any answer but Yes returns Declined before the database is touched.
    if (context.prompter().ShowMess(RelatedKinds::deletionQuestion(kind, values), MessageKind::Confirm)
        != Prompter::Yes)
        return Deleted::Declined;
    if (kind == RelatedKinds::Sales)
        return deleteSalesDocument(context, recordValue(values, QStringLiteral("F_code")).toString()) ? Deleted::Yes
                                                                                                      : Deleted::Failed;
    const qint64 id = recordValue(values, QStringLiteral("F_ID")).toLongLong();
    return context.data().DeleteRecord(RelatedKinds::kind(kind).table, id) ? Deleted::Yes : Deleted::Failed;
}

} // namespace RelatedRecords
