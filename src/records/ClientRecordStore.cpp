/*
 * Reads and writes client records through the database connection, always with bound parameters.
 * readClient and read share readRow, which turns a missing row into a fixed message in *error.
 * save checks the values with validate and columnValue before it opens a Transaction. Inside that
 * transaction it checks the client, numbers the client when needed, updates or inserts the row,
 * applies the main-contact rule and commits. Each failure along the way returns a refused Saved
 * with id and number 0.
 */
#include "ClientRecordStore.h"

#include "MainContact.h"
#include "core/DataServices.h"
#include "core/Numbering.h"
#include "core/Session.h"
#include "db/Database.h"
#include "db/NoDate.h"
#include "db/Pinyin.h"
#include "db/RecordValues.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"
#include "reference/GoodsPick.h"

#include <QSqlQuery>

namespace {

// Turns a null string into an empty one, so no text column is written from a null QString.
QString nonNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Operator and entry time: written only on insert, never changed by an update, and never
// length-checked.
bool writtenOnce(FieldKind kind)
{
    return kind == FieldKind::Operator || kind == FieldKind::EntryTime;
}

// "活动总结：" → "活动总结", "日    期：" → "日期".
QString plainLabel(const QString &label)
{
    QString text = label;
    text.remove(u' ');
    text.remove(u'：');
    return text;
}

} // namespace

ClientRecordStore::ClientRecordStore(Database &database, const Session &session)
    : m_database(database)
    , m_session(session)
{
}

QString ClientRecordStore::entryTime(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// On a failed query, *error gets what execBound reports; on a missing row it gets goneMessage.
// Only the first row is returned.
std::optional<QVariantMap> ClientRecordStore::readRow(const QString &sql, qint64 id, const QString &goneMessage,
                                                      QString *error)
{
    QSqlQuery query(m_database.connection());
    query.setForwardOnly(true);
    if (!execBound(query, sql, {id}, error))
        return std::nullopt;
    if (!query.next()) {
        if (error)
            *error = goneMessage;
        return std::nullopt;
    }
    return rowValues(query);
}

std::optional<QVariantMap> ClientRecordStore::readClient(qint64 clientId, QString *error)
{
    return readRow(QStringLiteral("SELECT * FROM t_client WHERE F_ID = ?"), clientId,
                   QStringLiteral("此客户资料已被删除！"), error);
}

std::optional<QVariantMap> ClientRecordStore::read(const RecordForm &form, qint64 id, QString *error)
{
    return readRow(QStringLiteral("SELECT * FROM %1 WHERE F_ID = ?").arg(form.table), id,
                   QStringLiteral("此记录已被删除！"), error);
}

// The code must match exactly in SQL, and when several rows share it the lowest F_ID wins. The row
// is mapped into fields as for a client-product line.
ClientRecordStore::Found ClientRecordStore::readGoods(const QString &code, QVariantMap *fields, QString *error)
{
    QSqlQuery query(m_database.connection());
    query.setForwardOnly(true);
    if (!execBound(query, QStringLiteral("SELECT * FROM t_goods WHERE F_code = ? ORDER BY F_ID"), {code}, error))
        return Found::Failed;
    if (!query.next())
        return Found::No;
    *fields = GoodsPick::lineValues(GoodsPickMode::ClientProduct, rowValues(query));
    return Found::Yes;
}

// Memos keep their spaces, while other texts are trimmed. For a checked date the no-date value
// stays noDate(), and any other value is written as its toDate().
QVariant ClientRecordStore::columnValue(const RecordField &field, const QVariant &value)
{
    switch (field.kind) {
    case FieldKind::Memo:
        return nonNull(value.toString());
    case FieldKind::Date: {
        const QDate date = value.toDate();
        return date.isValid() ? date : noDate();
    }
    case FieldKind::CheckedDate: {
        const QDate date = value.toDate();
        return isNoDate(date) ? noDate() : date;
    }
    case FieldKind::Money:
    case FieldKind::Number:
        return value.toDouble();
    case FieldKind::Check:
        return value.toBool();
    default:
        return nonNull(value.toString().trimmed());
    }
}

std::optional<SaveOutcome> ClientRecordStore::validate(const RecordForm &form, const QVariantMap &values)
{
    // The required column is checked first, after trimming, and refused with the form's message,
    // naming that field to focus.
    if (!form.required.isEmpty() && recordValue(values, form.required).toString().trimmed().isEmpty())
        return SaveOutcome::refused(form.requiredMessage, form.required);
    for (const RecordField &field : form.fields) {
        const int size = Schema::textSize(form.table, field.column);
        // Columns without a positive text size in the schema, and the write-once kinds, are
        // skipped.
        if (size <= 0 || writtenOnce(field.kind))
            continue;
        const QVariant value = columnValue(field, recordValue(values, field.column));
        // Only string values are measured, after columnValue has trimmed them. With a size of 50,
        // a text of 51 characters is refused.
        if (value.metaType().id() == QMetaType::QString && value.toString().size() > size)
            return SaveOutcome::refused(QStringLiteral("%1不能超过%2个字！").arg(plainLabel(field.label)).arg(size),
                                        field.column);
    }
    return std::nullopt;
}

ClientRecordStore::Saved ClientRecordStore::save(const RecordForm &form, EditMode mode, qint64 id, qint64 clientId,
                                                 const QVariantMap &values, const QDateTime &now, bool moveToClient)
{
    const auto refused
        = [](const QString &message, MessageKind kind = MessageKind::Warning, const QString &field = {}) {
              return Saved {SaveOutcome::refused(message, field, kind), 0, 0};
          };
    // Validation runs before the transaction opens, so a refusal touches nothing.
    if (const auto problem = validate(form, values))
        return {*problem, 0, 0};

    Transaction transaction(m_database);
    if (!transaction.isActive())
        return refused(DataServices::writeFailedMessage(transaction, saveFailedMessage()), MessageKind::Error);
    const auto failed = [&refused] {
        return refused(saveFailedMessage(), MessageKind::Error);
    };
    QSqlQuery query(m_database.connection());

    // The client must still be there; one kept without a number (imported) gets its number with its
    // first new record, under the lock that serialises numbering, so the record is its own.
    if (!execBound(query, QStringLiteral("SELECT F_cltID FROM t_client WHERE F_ID = ?"), {clientId}))
        return failed();
    if (!query.next())
        return refused(QStringLiteral("此客户资料已被删除，不能保存！"));
    qint64 number = query.value(0).toLongLong();
    query.finish();
    // A record changed in place does not number its client; only new rows and moved rows do.
    const bool writesClient = mode != EditMode::Change || moveToClient;
    if (number <= 0 && writesClient) {
        number = Numbering::NextClientNumber(transaction);
        // A number of zero or below from numbering counts as a failure.
        if (number <= 0
            || !execBound(query, QStringLiteral("UPDATE t_client SET F_cltID = ? WHERE F_ID = ?"), {number, clientId}))
            return failed();
    }

    QStringList columns;
    QVariantList params;
    QVariantMap written;
    const bool salesmanFixed = m_session.scope() == SalesmanScope::Own;
    for (const RecordField &field : form.fields) {
        QVariant value = columnValue(field, recordValue(values, field.column));
        // With an Own scope the salesman written is always the current operator, whatever the
        // editor sent.
        if (field.kind == FieldKind::Employee && salesmanFixed)
            value = nonNull(m_session.CurOperName);
        if (writtenOnce(field.kind)) {
            // Who entered the row and when stay as they were first written.
            if (mode == EditMode::Change)
                continue;
            value = field.kind == FieldKind::Operator ? nonNull(m_session.CurOperName) : entryTime(now);
        }
        columns.append(field.column);
        params.append(value);
        written.insert(field.column, value);
    }

    // An update writes F_cltID only when the row is moved; an insert always writes it (below).
    if (mode == EditMode::Change && moveToClient) {
        columns.prepend(QStringLiteral("F_cltID"));
        params.prepend(number);
    }
    // Called once columns and params hold every value, and before the update builds its
    // assignments from columns.
    Pinyin::addKey(form.table, columns, params);
    if (mode == EditMode::Change) {
        QStringList assignments;
        for (const QString &column : std::as_const(columns))
            assignments.append(column + QStringLiteral(" = ?"));
        if (form.reopenOnNewDate) {
            // The right-hand sides read the row as it was: the old date decides.
            assignments.append(QStringLiteral("F_Done = CASE WHEN F_AwokeDate = ? THEN F_Done ELSE ? END"));
            // Two more parameters: the new F_AwokeDate, compared with the stored one, and false. A
            // changed date therefore resets F_Done to false, and an unchanged date keeps it.
            params << recordValue(written, QStringLiteral("F_AwokeDate")) << false;
        }
        // The id goes last, matching the final WHERE placeholder.
        params.append(id);
        if (!execBound(query,
                       QStringLiteral("UPDATE %1 SET %2 WHERE F_ID = ?")
                           .arg(form.table, assignments.join(QStringLiteral(", "))),
                       params))
            return failed();
        // When no row was changed, the save is refused as a deleted record.
        if (query.numRowsAffected() == 0)
            return refused(QStringLiteral("此记录已被删除，不能保存修改！"));
    } else {
        columns.prepend(QStringLiteral("F_cltID"));
        params.prepend(number);
        // insertReturningId stores the new F_ID in id, which the main-contact step and the result
        // both use.
        if (!insertReturningId(query, form.table, columns, params, &id))
            return failed();
    }

    // Runs only for mainContact forms whose written F_IFkey is true, inside the same transaction
    // as the row.
    if (form.mainContact && recordValue(written, QStringLiteral("F_IFkey")).toBool()
        && !MainContact::apply(query, clientId, number, id, written))
        return failed();
    query.finish();
    // A failed commit returns an error outcome built from the transaction's state.
    if (!transaction.commit())
        return refused(DataServices::writeFailedMessage(transaction, saveFailedMessage()), MessageKind::Error);
    return {SaveOutcome::saved(), id, number};
}
