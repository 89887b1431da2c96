/*
 * Loads, edits, validates, saves and deletes one sales document: a t_XSrec header and the
 * t_XSdetail lines tied to it by F_code. It also lists a day's documents. A header is read with
 * its client's code and name through a left join, and the lines go into the RowBuffer by the
 * header's number. A new or unnumbered document reads the lines of a number no document has, which
 * gives an empty buffer. save first validates and drops blank lines. Then, in one transaction, it
 * takes or re-reads the number, resolves the client number, writes the lines, sums their stored
 * amounts and inserts or updates the header; the object changes only after the commit.
 */
#include "SalesDocument.h"

#include "core/DataServices.h"
#include "core/Money.h"
#include "core/Numbering.h"
#include "core/SalesAmount.h"
#include "core/SalesmanRestriction.h"
#include "core/Session.h"
#include "db/Database.h"
#include "db/NoDate.h"
#include "db/RecordValues.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The trailing WHERE (1=1) lets callers append conditions that each start with AND. The join's
// c.F_cltID <> 0 keeps a document with client number 0 from matching a client numbered 0, so its
// client code and name stay NULL.
const QString HeaderColumns = QStringLiteral(
    "SELECT xs.F_ID, xs.F_cltID, xs.F_code, xs.F_oldcode, xs.F_FHemp, xs.F_FHdate, xs.F_SHemp, xs.F_SHdate, "
    "xs.F_SHaddress, xs.F_SHphone, xs.F_FHfilePath, xs.F_memo1, xs.F_operName, xs.F_totalPrice, xs.F_date, "
    "c.F_code AS F_CLTcode, c.F_name AS F_CLTname "
    "FROM t_XSrec xs LEFT JOIN t_client c ON xs.F_cltID = c.F_cltID AND c.F_cltID <> 0 WHERE (1=1) ");

const QString LinesStatement = QStringLiteral("SELECT * FROM t_XSdetail WHERE F_code = ? ORDER BY F_ID");

// A number no document has: the lines of a document not yet saved.
const QString NoDocument = QStringLiteral("-2");

// Invalid dates and dates earlier than the cut-off both become a null QDate, so the rest of the
// code tests isValid alone.
QDate storedDate(const QVariant &value)
{
    const QDate date = value.toDate();
    // Dates before 1901-08-14 stand for "none".
    return date.isValid() && date >= QDate(1901, 8, 14) ? date : QDate();
}

// Texts are bound trimmed and never as NULL.
QVariant boundText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // An empty result is bound as "" rather than a null QString; for example "   " binds "" and "
    // a " binds "a".
    return trimmed.isEmpty() ? QStringLiteral("") : trimmed;
}

} // namespace

SalesHeader SalesHeader::fromRow(const QVariantMap &row)
{
    SalesHeader header;
    const auto text = [&row](const char *field) {
        return recordValue(row, QLatin1String(field)).toString();
    };
    header.id = recordValue(row, QStringLiteral("F_ID")).toLongLong();
    const QVariant client = recordValue(row, QStringLiteral("F_cltID"));
    // A NULL F_cltID becomes -1, the same as no client chosen, while a stored 0 stays 0; validate
    // treats both as no client.
    header.clientNumber = client.isNull() ? -1 : client.toLongLong();
    header.clientCode = text("F_CLTcode");
    header.clientName = text("F_CLTname");
    header.code = text("F_code");
    header.oldCode = text("F_oldcode");
    header.shipper = text("F_FHemp");
    header.shipDate = storedDate(recordValue(row, QStringLiteral("F_FHdate")));
    header.receiver = text("F_SHemp");
    header.receiveDate = storedDate(recordValue(row, QStringLiteral("F_SHdate")));
    header.phone = text("F_SHphone");
    header.address = text("F_SHaddress");
    header.filePath = text("F_FHfilePath");
    header.memo = text("F_memo1");
    header.operName = text("F_operName");
    header.total = recordValue(row, QStringLiteral("F_totalPrice")).toDouble();
    header.date = storedDate(recordValue(row, QStringLiteral("F_date")));
    return header;
}

SalesDocument::SalesDocument(Database &database, const Session &session, Form form)
    : m_database(database)
    , m_session(session)
    , m_form(form)
{
}

bool SalesDocument::startNew(const QDate &day, qint64 clientNumber, QString *error)
{
    SalesHeader header;
    header.clientNumber = clientNumber;
    header.shipDate = day;
    header.operName = m_session.CurOperName;
    header.code = previewCode(day);
    // The NoDocument number yields an empty buffer that still knows the table's fields.
    if (!loadLinesOf(NoDocument, error))
        return false;
    // The header is replaced only after the lines load, so a failed read leaves the previous
    // document as it was.
    m_header = header;
    return true;
}

bool SalesDocument::load(qint64 id, QString *error)
{
    QSqlQuery query(m_database.connection());
    // The id becomes one more AND condition after HeaderColumns.
    if (!execBound(query, HeaderColumns + QStringLiteral("AND xs.F_ID = ?"), {id}, error))
        return false;
    if (!query.next()) {
        if (error)
            *error = deletedMeanwhileMessage();
        return false;
    }
    const SalesHeader header = SalesHeader::fromRow(rowValues(query));
    // Releasing the header result before the lines query runs on the same connection.
    query.finish();
    // A header with a blank number reads no lines, rather than any lines stored under an empty
    // number.
    if (!loadLinesOf(header.code.trimmed().isEmpty() ? NoDocument : header.code, error))
        return false;
    m_header = header;
    return true;
}

bool SalesDocument::reloadLines(QString *error)
{
    return loadLinesOf(isNew() || m_header.code.trimmed().isEmpty() ? NoDocument : m_header.code, error);
}

bool SalesDocument::loadLinesOf(const QString &code, QString *error)
{
    return m_lines.load(m_database, QStringLiteral("t_XSdetail"), LinesStatement, {code}, error);
}

QString SalesDocument::previewCode(const QDate &day) const
{
    // A read-only transaction would take the write lock on SQLite; the preview only reads.
    QSqlQuery query(m_database.connection());
    // The head is "XS" and eight date digits, so a full number is 13 characters. The range covers
    // suffixes 000 to 999. A missing maximum, or one of another length, gives suffix 001, and a
    // maximum ending in 041 gives 042. When incrementDigits yields nothing, the preview is empty.
    const QString head = QStringLiteral("XS") + day.toString(QStringLiteral("yyyyMMdd"));
    if (!execBound(query, QStringLiteral("SELECT max(F_code) FROM t_XSrec WHERE F_code >= ? AND F_code <= ?"),
                   {QString(head + QStringLiteral("000")), QString(head + QStringLiteral("999"))})
        || !query.next() || query.value(0).toString().size() != head.size() + 3)
        return head + QStringLiteral("001");
    const auto next = Numbering::incrementDigits(query.value(0).toString().right(3));
    return next ? head + *next : QString();
}

QVariantMap SalesDocument::newLineValues()
{
    return {{QStringLiteral("F_rate"), 1.0}};
}

std::optional<qint64> SalesDocument::lineAmountUnits(const RowBuffer &lines, int row)
{
    const QVariant rate = lines.value(row, QStringLiteral("F_rate"));
    // A rate that is NULL or only spaces counts as 1, while a stored 0 stays 0. For example, price
    // 2.5, quantity 4 and a blank rate call lineAmount(2.5, 4, 1.0).
    const bool blankRate = rate.isNull() || rate.toString().trimmed().isEmpty();
    return SalesAmount::lineAmount(lines.value(row, QStringLiteral("F_price")).toDouble(),
                                   lines.value(row, QStringLiteral("F_amount")).toDouble(),
                                   blankRate ? 1.0 : rate.toDouble());
}

bool SalesDocument::updateLineAmount(int row)
{
    const auto amount = lineAmountUnits(m_lines, row);
    // An amount out of range leaves F_totalPrice unchanged.
    if (!amount)
        return false;
    return m_lines.setValue(row, QStringLiteral("F_totalPrice"), SalesAmount::toDouble(*amount));
}

bool SalesDocument::dropLineIfBlank(int row)
{
    // An out-of-range row is left alone and reports false.
    if (row < 0 || row >= m_lines.rowCount())
        return false;
    // A code or a name that is not blank after trimming keeps the line.
    if (!m_lines.value(row, QStringLiteral("F_GDcode")).toString().trimmed().isEmpty()
        || !m_lines.value(row, QStringLiteral("F_GDname")).toString().trimmed().isEmpty())
        return false;
    m_lines.removeRow(row);
    return true;
}

bool SalesDocument::hasUnsavedLines() const
{
    // Any pending deletion counts, even of a row that was blank.
    if (m_lines.deletedCount() > 0)
        return true;
    for (int row = 0; row < m_lines.rowCount(); ++row) {
        const bool blank = m_lines.value(row, QStringLiteral("F_GDcode")).toString().trimmed().isEmpty()
            && m_lines.value(row, QStringLiteral("F_GDname")).toString().trimmed().isEmpty();
        // Changed rows that are blank are ignored because save drops them before writing.
        if (m_lines.state(row) != RowBuffer::State::Unchanged && !blank)
            return true;
    }
    return false;
}

qint64 SalesDocument::lineFen(const QVariant &amount)
{
    // An amount Money::toFen cannot convert counts as 0 fen, so it adds nothing to the total.
    return Money::toFen(amount.toDouble()).value_or(0);
}

qint64 SalesDocument::totalUnits() const
{
    qint64 fen = 0;
    for (int row = 0; row < m_lines.rowCount(); ++row)
        fen += lineFen(m_lines.value(row, QStringLiteral("F_totalPrice")));
    // Fen become units by multiplying by UnitsPerYuan / 100 in integer arithmetic. In
    // ten-thousandths, 1234 fen gives 123400.
    return fen * (SalesAmount::UnitsPerYuan / 100);
}

SaveOutcome SalesDocument::validate() const
{
    // The document window needs both a client name and a positive number. The entry dialog accepts
    // either a client number or a client row id, and it requires a shipper instead.
    if (m_form == Form::DocumentWindow) {
        if (m_header.clientName.trimmed().isEmpty() || m_header.clientNumber <= 0)
            return SaveOutcome::refused(QStringLiteral("销售客户不能为空！"), QStringLiteral("F_CLTname"));
    } else {
        if (m_header.clientNumber <= 0 && m_header.clientId <= 0)
            return SaveOutcome::refused(QStringLiteral("销售客户不能为空！"));
        if (m_header.shipper.trimmed().isEmpty())
            return SaveOutcome::refused(QStringLiteral("发货人不能为空！"), QStringLiteral("F_FHemp"));
    }
    // PostgreSQL cannot store a NUL character and SQLite would: refused on both, naming the field.
    struct Text
    {
        const QString &text;
        const char *column;
        const char16_t *label;
    };
    // Each free text is paired with its column, used as the focus field, and its label, used in
    // the message; the first text holding a NUL is the one reported.
    const Text texts[] = {{m_header.oldCode, "F_oldcode", u"原始单号"},
                          {m_header.shipper, "F_FHemp", u"发货人"},
                          {m_header.receiver, "F_SHemp", u"收货人"},
                          {m_header.phone, "F_SHphone", u"收货电话"},
                          {m_header.address, "F_SHaddress", u"收货地址"},
                          {m_header.filePath, "F_FHfilePath", u"文件路径"},
                          {m_header.memo, "F_memo1", u"备注"}};
    for (const Text &t : texts) {
        if (t.text.contains(QChar(0)))
            return SaveOutcome::refused(QStringLiteral("%1不能含有空字符！").arg(QString::fromUtf16(t.label)),
                                        QString::fromLatin1(t.column));
    }
    for (int row = 0; row < m_lines.rowCount(); ++row) {
        if (!SalesAmount::toUnits(m_lines.value(row, QStringLiteral("F_totalPrice")).toDouble()))
            return SaveOutcome::refused(QStringLiteral("第%1行的金额超出范围，请检查数量和单价！").arg(row + 1));
    }
    return SaveOutcome::saved();
}

// The order of values must match the INSERT column list in save: client, number, the texts and
// dates, total, and then the day. It must also match the UPDATE placeholders: an optional client
// first, then old number through total, with the id appended by save.
QVariantList SalesDocument::headerValues(const QString &code, qint64 total, const QDate &day, bool withClient,
                                         bool isNewDocument) const
{
    const SalesHeader &h = m_header;
    QVariantList values;
    if (withClient)
        values << h.clientNumber;
    if (isNewDocument)
        values << code;
    // A missing ship date falls back to the save day, and a missing receive date binds noDate().
    // The memo is not trimmed; only a null memo becomes "".
    values << boundText(h.oldCode) << boundText(h.shipper) << (h.shipDate.isValid() ? h.shipDate : day)
           << boundText(h.receiver) << (h.receiveDate.isValid() ? h.receiveDate : noDate()) << boundText(h.address)
           << boundText(h.phone) << boundText(h.filePath) << (h.memo.isNull() ? QStringLiteral("") : h.memo)
           << boundText(h.operName) << SalesAmount::toDouble(total);
    if (isNewDocument)
        values << day;
    return values;
}

SaveOutcome SalesDocument::save(const QDate &day)
{
    // Validation looks at every line before blank lines are dropped.
    const SaveOutcome valid = validate();
    if (!valid.ok)
        return valid;
    // A line with neither goods code nor name (the empty line a new document starts with, one
    // started and left) is no sale: it is never stored.
    for (int row = m_lines.rowCount() - 1; row >= 0; --row)
        dropLineIfBlank(row);
    // The blank lines were removed from the last row back, so each removal left the rows still to
    // visit in place. They stay removed in the buffer even if the save below fails.
    Transaction transaction(m_database);
    // Another copy holding the database past our patience is told as the record editors tell it.
    const auto failed = [&transaction] {
        return SaveOutcome::refused(DataServices::writeFailedMessage(transaction, saveFailedMessage()), {},
                                    MessageKind::Error);
    };
    // A transaction that cannot begin is reported like any other write failure.
    if (!transaction.isActive())
        return failed();
    QSqlQuery query(m_database.connection());
    // Taken before the id is set at the end, so the insert-or-update choice and the date rule
    // agree.
    const bool isNewDocument = isNew();

    // A new document takes its number under the transaction's lock; a stored one keeps its own, or
    // its lines would lose their header. A header another copy deleted meanwhile is not rewritten.
    QString code;
    if (isNewDocument) {
        // An empty number whose error text carries the used-up marker means the day has no numbers
        // left, which is a warning. Any other numbering failure is a write failure.
        const NextCode next = Numbering::GetNextCode(transaction, QStringLiteral("t_XSrec"), QStringLiteral("F_code"),
                                                     QStringLiteral("XS"), 3, day);
        if (!next.ok())
            return next.code.isEmpty() && next.error.contains(QStringLiteral("用完"))
                ? SaveOutcome::refused(dayFullMessage(), {}, MessageKind::Warning)
                : failed();
        code = next.code;
    } else {
        // The number is read back by id inside the transaction, so the lines are written under the
        // number actually stored, whatever m_header.code holds.
        if (!execBound(query, QStringLiteral("SELECT F_code FROM t_XSrec WHERE F_ID = ?"), {m_header.id}))
            return failed();
        if (!query.next())
            return SaveOutcome::refused(deletedMeanwhileMessage(), {}, MessageKind::Warning);
        code = query.value(0).toString();
        query.finish();
    }

    // The entry from the client writes for a client that must still be there; one kept without a
    // number (imported) gets its number now, under the numbering lock.
    qint64 clientNumber = m_header.clientNumber;
    // Only a new document that came with a client row id checks that row. A stored client number
    // of 0 or less is replaced by the next number, and the client row is updated inside the same
    // transaction.
    if (isNewDocument && m_header.clientId > 0) {
        if (!execBound(query, QStringLiteral("SELECT F_cltID FROM t_client WHERE F_ID = ?"), {m_header.clientId}))
            return failed();
        if (!query.next())
            return SaveOutcome::refused(QStringLiteral("此客户资料已被删除，不能保存！"), {}, MessageKind::Warning);
        clientNumber = query.value(0).toLongLong();
        query.finish();
        if (clientNumber <= 0) {
            clientNumber = Numbering::NextClientNumber(transaction);
            if (clientNumber <= 0
                || !execBound(query, QStringLiteral("UPDATE t_client SET F_cltID = ? WHERE F_ID = ?"),
                              {clientNumber, m_header.clientId}))
                return failed();
        }
    }

    // Every written line gets F_code set to the document's number.
    if (!m_lines.write(transaction, {{QStringLiteral("F_code"), code}}, nullptr))
        return failed();
    // The total is the lines as written, each to the fen as it is shown and printed, summed
    // exactly: the figures on the document add up to it.
    qint64 total = 0;
    // The total comes from the stored lines under this number, each line to the fen. For example,
    // lines of 12.34 and 5.00 give 1234 + 500 = 1734 fen, scaled to units.
    if (!execBound(query, QStringLiteral("SELECT F_totalPrice FROM t_XSdetail WHERE F_code = ?"), {code}))
        return failed();
    while (query.next())
        total += lineFen(query.value(0)) * (SalesAmount::UnitsPerYuan / 100);
    query.finish();

    // Only the entry dialog updating a stored document leaves F_cltID untouched. The document
    // window and every new document write it.
    const bool withClient = m_form == Form::DocumentWindow || isNewDocument;
    QVariantList values = headerValues(code, total, day, withClient, isNewDocument);
    // The client number resolved above replaces the header's, which differs when the client was
    // numbered just now.
    if (withClient)
        values[0] = clientNumber;
    qint64 id = m_header.id;
    if (isNewDocument) {
        const QStringList columns {
            QStringLiteral("F_cltID"),      QStringLiteral("F_code"),      QStringLiteral("F_oldcode"),
            QStringLiteral("F_FHemp"),      QStringLiteral("F_FHdate"),    QStringLiteral("F_SHemp"),
            QStringLiteral("F_SHdate"),     QStringLiteral("F_SHaddress"), QStringLiteral("F_SHphone"),
            QStringLiteral("F_FHfilePath"), QStringLiteral("F_memo1"),     QStringLiteral("F_operName"),
            QStringLiteral("F_totalPrice"), QStringLiteral("F_date")};
        // insertReturningId hands back the new F_ID, which is kept only once the commit succeeds.
        if (!insertReturningId(query, QStringLiteral("t_XSrec"), columns, values, &id))
            return failed();
    } else {
        // The id fills the last placeholder, the WHERE.
        values << m_header.id;
        const QString sql = QStringLiteral("UPDATE t_XSrec SET %1F_oldcode = ?, F_FHemp = ?, F_FHdate = ?, "
                                           "F_SHemp = ?, F_SHdate = ?, F_SHaddress = ?, F_SHphone = ?, "
                                           "F_FHfilePath = ?, F_memo1 = ?, F_operName = ?, F_totalPrice = ? "
                                           "WHERE F_ID = ?")
                                .arg(withClient ? QStringLiteral("F_cltID = ?, ") : QString());
        if (!execBound(query, sql, values))
            return failed();
        // No affected row means no header with that id remains.
        if (query.numRowsAffected() == 0)
            return SaveOutcome::refused(deletedMeanwhileMessage(), {}, MessageKind::Warning);
    }
    query.finish();
    // On a failed commit, neither the header nor the line states have changed, so the same save
    // can run again.
    if (!transaction.commit())
        return failed();

    // Lines are marked as stored only after the commit.
    m_lines.acceptWritten();
    m_header.id = id;
    m_header.code = code;
    m_header.total = SalesAmount::toDouble(total);
    m_header.clientNumber = clientNumber;
    // F_date is set only for a new document; a stored one keeps its date.
    if (isNewDocument)
        m_header.date = day;
    return SaveOutcome::saved();
}

SaveOutcome SalesDocument::remove()
{
    // Deletion is by the trimmed number, so every header and line carrying that number goes, not
    // only this id.
    const QString code = m_header.code.trimmed();
    if (isNew() || code.isEmpty())
        return SaveOutcome::refused(QStringLiteral("此表为空，没有记录需要删除！"));
    Transaction transaction(m_database);
    const auto failed = [&transaction] {
        return SaveOutcome::refused(DataServices::writeFailedMessage(transaction, saveFailedMessage()), {},
                                    MessageKind::Error);
    };
    if (!transaction.isActive())
        return failed();
    QSqlQuery query(m_database.connection());
    if (!execBound(query, QStringLiteral("DELETE FROM t_XSdetail WHERE F_code = ?"), {code})
        || !execBound(query, QStringLiteral("DELETE FROM t_XSrec WHERE F_code = ?"), {code}))
        return failed();
    query.finish();
    if (!transaction.commit())
        return failed();
    // The reset header has id 0, so the object is new again with no lines.
    m_header = SalesHeader();
    m_lines.clear();
    return SaveOutcome::saved();
}

QString SalesDocument::dayStatement(const Session &session, QVariantList *params, const QDate &day)
{
    // The restriction filters on the client's salesman column. Its SQL follows the date condition,
    // so its parameters follow the day.
    const SqlCondition restriction = salesmanRestriction(session, QStringLiteral("c.F_empName"));
    *params = QVariantList {day} + restriction.params;
    return HeaderColumns + QStringLiteral("AND xs.F_date = ? ") + restriction.sql
        + QStringLiteral("ORDER BY xs.F_code");
}

std::optional<QList<SalesHeader>> SalesDocument::documentsOfDay(Database &database, const Session &session,
                                                                const QDate &day, QString *error)
{
    QVariantList params;
    const QString sql = dayStatement(session, &params, day);
    QSqlQuery query(database.connection());
    // Forward-only, because each row is read once.
    query.setForwardOnly(true);
    if (!execBound(query, sql, params, error))
        return std::nullopt;
    // The field names once, not a record per row: a busy day has thousands of documents.
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    QList<SalesHeader> headers;
    while (query.next()) {
        // Each row map is keyed by the statement's field names in column order before fromRow
        // reads it.
        QVariantMap row;
        for (int i = 0; i < names.size(); ++i)
            row.insert(names.at(i), query.value(i));
        headers.append(SalesHeader::fromRow(row));
    }
    return headers;
}
