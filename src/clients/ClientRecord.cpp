/*
 * Reads, checks and writes one client row of t_client together with its contacts (t_linkman) and
 * products (t_GooDrec), which are tied to the client by its number F_cltID rather than its row id
 * F_ID. `read`, `loadContacts`, `loadProducts` and `readsOf` serve the editor, and `readsOf`
 * issues the same statements in one batch. `save` does the whole write in one transaction. Its
 * begin carries the reads it needs: the locked stored row and the code and name clashes. It then
 * checks, assigns a code and number, writes the lines and sends the client row with the COMMIT.
 * `columnValue` turns the editor's fields into the typed values bound in `writtenColumns` order.
 */
#include "ClientRecord.h"

#include "core/DataServices.h"
#include "core/Session.h"
#include "db/Database.h"
#include "db/NoDate.h"
#include "db/Pinyin.h"
#include "db/RecordValues.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"
#include "widgets/RowBuffer.h"

#include <QSqlQuery>

namespace {

// The columns the editor writes, in the order of the statements below. F_QQ has no control in the
// editor: a change leaves it as it is and a new client has none.
const QStringList &writtenColumns()
{
    // The order is relied on: `save` overwrites positions 0, 1 and 2 as F_cltID, F_code and
    // F_name, and finds F_empName by its name, so reordering the first three breaks the write.
    static const QStringList columns {
        QStringLiteral("F_cltID"),    QStringLiteral("F_code"),     QStringLiteral("F_name"),
        QStringLiteral("F_type"),     QStringLiteral("F_hangye"),   QStringLiteral("F_laiyuan"),
        QStringLiteral("F_country"),  QStringLiteral("F_province"), QStringLiteral("F_city"),
        QStringLiteral("F_postcode"), QStringLiteral("F_address"),  QStringLiteral("F_phone"),
        QStringLiteral("F_fax"),      QStringLiteral("F_homepage"), QStringLiteral("F_email"),
        QStringLiteral("F_enrol"),    QStringLiteral("F_shuihao"),  QStringLiteral("F_khbank"),
        QStringLiteral("F_bankcode"), QStringLiteral("F_good"),     QStringLiteral("F_xuqiu"),
        QStringLiteral("F_mem"),      QStringLiteral("F_useFlag"),  QStringLiteral("F_empName"),
        QStringLiteral("F_editdate"), QStringLiteral("F_ZF1"),      QStringLiteral("F_ZF2"),
        QStringLiteral("F_ZF3"),      QStringLiteral("F_ZF4"),      QStringLiteral("F_ZF5"),
        QStringLiteral("F_SZ1"),      QStringLiteral("F_SZ2"),      QStringLiteral("F_SZ3"),
        QStringLiteral("F_RQ1"),      QStringLiteral("F_RQ2"),      QStringLiteral("F_RQ3"),
        QStringLiteral("F_LXRname"),  QStringLiteral("F_LXRdept"),  QStringLiteral("F_LXRduty"),
        QStringLiteral("F_LXRphone"), QStringLiteral("F_LXRqq"),    QStringLiteral("F_LXRemail"),
    };
    return columns;
}

// Free text the user types at length keeps its spaces; names, codes and addresses are trimmed.
bool keptUntrimmed(const QString &column)
{
    static const QStringList untrimmed {
        QStringLiteral("F_mem"),      QStringLiteral("F_ZF1"),     QStringLiteral("F_ZF2"),
        QStringLiteral("F_ZF3"),      QStringLiteral("F_ZF4"),     QStringLiteral("F_ZF5"),
        QStringLiteral("F_LXRname"),  QStringLiteral("F_LXRdept"), QStringLiteral("F_LXRduty"),
        QStringLiteral("F_LXRphone"), QStringLiteral("F_LXRqq"),   QStringLiteral("F_LXRemail"),
    };
    // The match ignores case, so "f_mem" keeps its spaces just as "F_mem" does.
    return untrimmed.contains(column, Qt::CaseInsensitive);
}

// Converts one field to the type it is bound as. For example, "  ACME  " for F_name becomes
// "ACME", while for F_mem it stays as typed; an empty F_RQ1 becomes noDate(), and an empty
// F_editdate becomes a null date.
QVariant columnValue(const QVariantMap &fields, const QString &column)
{
    const QVariant value = recordValue(fields, column);
    if (column == QStringLiteral("F_useFlag"))
        return value.toBool();
    if (column.startsWith(QStringLiteral("F_SZ")))
        return value.toDouble();
    if (column == QStringLiteral("F_editdate")) {
        const QDate date = value.toDate();
        // A null value that still carries the date type, rather than an untyped null, so the
        // parameter binds as a date.
        return date.isValid() ? date : QVariant(QMetaType(QMetaType::QDate));
    }
    if (column.startsWith(QStringLiteral("F_RQ"))) {
        const QDate date = value.toDate();
        // Custom dates without a real value, whether invalid or already the no-date value, are all
        // stored as the no-date value, never as null.
        return date.isValid() && !isNoDate(date) ? date : noDate();
    }
    const QString text = value.toString();
    return keptUntrimmed(column) ? text : text.trimmed();
}

// With `F_cltID > 0` a client number of 0 reads no rows, even though rows stamped 0 exist.
QString clientRowsOf(const QString &table)
{
    // A client without a number owns no rows: rows stamped 0 are nobody's.
    return QStringLiteral("SELECT * FROM %1 WHERE F_cltID = ? AND F_cltID > 0 ORDER BY F_ID").arg(table);
}

} // namespace

ClientRecord::ClientRecord(Database &database, const Session &session)
    : m_database(database)
    , m_session(session)
{
}

QList<ReadAhead::Statement> ClientRecord::readsOf(qint64 id, qint64 clientNumber)
{
    return {{QStringLiteral("SELECT * FROM t_client WHERE F_ID = ?"), {id}},
            {clientRowsOf(QStringLiteral("t_linkman")), {clientNumber}},
            {clientRowsOf(QStringLiteral("t_GooDrec")), {clientNumber}}};
}

// Gives nullopt both on a failed query (the error set by execBound) and on a missing row (the
// deleted-client message).
std::optional<QVariantMap> ClientRecord::read(qint64 id, QString *error)
{
    QSqlQuery query(m_database.connection());
    if (!execBound(query, QStringLiteral("SELECT * FROM t_client WHERE F_ID = ?"), {id}, error))
        return std::nullopt;
    if (!query.next()) {
        if (error)
            *error = QStringLiteral("此客户资料已被删除！");
        return std::nullopt;
    }
    return rowValues(query);
}

bool ClientRecord::loadContacts(RowBuffer &contacts, qint64 clientNumber, QString *error)
{
    return contacts.load(m_database, QStringLiteral("t_linkman"), clientRowsOf(QStringLiteral("t_linkman")),
                         {clientNumber}, error);
}

bool ClientRecord::loadProducts(RowBuffer &products, qint64 clientNumber, QString *error)
{
    return products.load(m_database, QStringLiteral("t_GooDrec"), clientRowsOf(QStringLiteral("t_GooDrec")),
                         {clientNumber}, error);
}

// Draws the next code inside a transaction and then rolls it back, so the code shown is not used
// up. `save` draws again, and may get a different code if another save took this one meanwhile.
NextCode ClientRecord::previewCode(const QDate &today)
{
    Transaction transaction(m_database);
    if (!transaction.isActive())
        return {{}, saveFailedMessage()};
    NextCode next
        = Numbering::GetNextCode(transaction, QStringLiteral("t_client"), QStringLiteral("F_code"), {}, 3, today);
    transaction.rollback();
    return next;
}

// Any column other than F_name (in any letter case) is checked against F_code. Under Change the
// client's own row `id` does not count, so only another row gives true; nullopt means the query
// failed.
std::optional<bool> ClientRecord::valueTaken(const QString &column, const QString &value, EditMode mode, qint64 id,
                                             QString *error)
{
    const bool name = column.compare(QStringLiteral("F_name"), Qt::CaseInsensitive) == 0;
    QSqlQuery query(m_database.connection());
    const QString sql = name ? QStringLiteral("SELECT F_ID FROM t_client WHERE F_name = ?")
                             : QStringLiteral("SELECT F_ID FROM t_client WHERE F_code = ?");
    if (!execBound(query, sql, {value.trimmed()}, error))
        return std::nullopt;
    while (query.next()) {
        if (mode != EditMode::Change || query.value(0).toLongLong() != id)
            return true;
    }
    return false;
}

void ClientRecord::dropUnfinishedRows(RowBuffer &contacts, RowBuffer &products)
{
    // Only new rows are dropped; stored rows with blank fields are kept and written. The loops run
    // backwards so a removal does not shift the rows still to visit.
    const auto blank = [](const RowBuffer &rows, int row, const QString &field) {
        return rows.value(row, field).toString().trimmed().isEmpty();
    };
    for (int row = contacts.rowCount() - 1; row >= 0; --row) {
        if (contacts.state(row) == RowBuffer::State::New && blank(contacts, row, QStringLiteral("F_name")))
            contacts.removeRow(row);
    }
    for (int row = products.rowCount() - 1; row >= 0; --row) {
        if (products.state(row) == RowBuffer::State::New
            && (blank(products, row, QStringLiteral("F_GDcode")) || blank(products, row, QStringLiteral("F_GDname"))))
            products.removeRow(row);
    }
}

// Returns the first refused text as a message and its column. Only string values of columns with a
// positive schema size are checked. A text equal, once trimmed, to the stored one is skipped, so a
// stored over-long value can be saved unchanged. Example: with size 50 and 51 characters typed,
// the message says the field may not exceed 50 characters.
std::optional<std::pair<QString, QString>> ClientRecord::checkTexts(const std::optional<QVariantMap> &stored,
                                                                    const QVariantMap &fields)
{
    for (const QString &column : writtenColumns()) {
        const int size = Schema::textSize(QStringLiteral("t_client"), column);
        const QVariant value = columnValue(fields, column);
        if (size <= 0 || value.metaType().id() != QMetaType::QString)
            continue;
        const QString text = value.toString();
        if (stored && recordValue(*stored, column).toString().trimmed() == text.trimmed())
            continue;
        const QString label = m_labels.value(column, column);
        if (text.contains(QChar(0)))
            return std::pair {QStringLiteral("%1不能含有空字符！").arg(label), column};
        if (text.size() > size)
            return std::pair {QStringLiteral("%1不能超过%2个字！").arg(label).arg(size), column};
    }
    return std::nullopt;
}

ClientRecord::Saved ClientRecord::save(EditMode mode, qint64 id, const QVariantMap &fields, RowBuffer &contacts,
                                       RowBuffer &products, const QDate &today, bool nameAccepted)
{
    const auto refused
        = [](const QString &message, const QString &field = {}, MessageKind kind = MessageKind::Information) {
              return Saved {SaveOutcome::refused(message, field, kind), 0, 0, {}};
          };
    const auto failed = [&refused](const QString &message = saveFailedMessage()) {
        return refused(message, {}, MessageKind::Error);
    };

    // The empty name is refused before any transaction is opened.
    const QString name = recordValue(fields, QStringLiteral("F_name")).toString().trimmed();
    if (name.isEmpty())
        return refused(QStringLiteral("当前客户名称不能为空！"), QStringLiteral("F_name"));

    // Under a role's list of salesmen a client of anyone else would vanish from the operator's own
    // list once saved.
    if (m_session.scope() == SalesmanScope::Listed) {
        const QString salesman = recordValue(fields, QStringLiteral("F_empName")).toString().trimmed();
        if (!m_session.CurEmpNames.contains(salesman))
            return refused(QStringLiteral("业务员只能是：%1").arg(m_session.CurEmpNames.join(u'、')),
                           QStringLiteral("F_empName"));
    }
    // Everything the save must know before it writes comes with its begin: the stored row, held
    // until the commit, and the clients that already have the code or the name.
    QString code = recordValue(fields, QStringLiteral("F_code")).toString().trimmed();
    // The lock suffix holds the stored row until the commit, so no other save can change it
    // between this check and the write.
    const QString storedRead
        = QStringLiteral("SELECT * FROM t_client WHERE F_ID = ?") + m_database.dialect().lockRowsRead();
    const QString codeRead = QStringLiteral("SELECT F_ID FROM t_client WHERE F_code = ?");
    const QString nameRead = QStringLiteral("SELECT F_ID FROM t_client WHERE F_name = ?");
    QList<ReadAhead::Statement> firstReads;
    if (mode == EditMode::Change)
        firstReads.append({storedRead, {id}});
    if (!code.isEmpty())
        firstReads.append({codeRead, {code}});
    if (!nameAccepted)
        firstReads.append({nameRead, {name}});

    // The reads in `firstReads` go out with the begin; the execBound calls below use the same
    // statement texts.
    Transaction transaction(m_database, firstReads);
    // Another copy holding the database past the wait is said as such, not as a lost connection.
    const auto failedOrBusy = [&] {
        return failed(DataServices::writeFailedMessage(transaction, saveFailedMessage()));
    };
    if (!transaction.isActive())
        return failedOrBusy();
    QSqlQuery query(m_database.connection());
    // Another client than the one changed among the rows read.
    const auto another = [&] {
        while (query.next()) {
            if (mode != EditMode::Change || query.value(0).toLongLong() != id)
                return true;
        }
        return false;
    };

    // A changed client keeps its own number and may keep its own code, even one that other rows
    // share (imported data); a new one, or one stored without a number, takes the next free number
    // now, under the lock that serialises numbering.
    qint64 number = 0;
    QString storedCode;
    std::optional<QVariantMap> stored;
    if (mode == EditMode::Change) {
        if (!execBound(query, storedRead, {id}))
            return failedOrBusy();
        if (!query.next())
            return refused(QStringLiteral("此客户资料已被删除，不能保存修改！"), {}, MessageKind::Warning);
        stored = rowValues(query);
        // A stored number of 0 or less counts as none, and a new number is drawn further down.
        number = recordValue(*stored, QStringLiteral("F_cltID")).toLongLong();
        storedCode = recordValue(*stored, QStringLiteral("F_code")).toString().trimmed();
    }
    // Run after the stored row is read, so unchanged texts are compared against it.
    if (const auto message = checkTexts(stored, fields))
        return refused(message->first, message->second);

    // The code: another client's code is refused, or with automatic codes replaced by the next one.
    bool newCode = m_session.bZDcode && mode != EditMode::Change && code.isEmpty();
    // A changed client keeping its stored code skips the clash test. Otherwise a clash marks the
    // code for replacement, or is refused when codes are not automatic. Example: a new client
    // typing "A01", which another client holds, gets the next code under bZDcode and a refusal
    // without it.
    if (!code.isEmpty()) {
        if (!execBound(query, codeRead, {code}))
            return failed();
        if (!(mode == EditMode::Change && code == storedCode) && another())
            newCode = true;
        if (newCode && !m_session.bZDcode)
            return refused(QStringLiteral("客户助记码重复，请重新输入！"), QStringLiteral("F_code"));
    }
    if (!nameAccepted) {
        if (!execBound(query, nameRead, {name}))
            return failed();
        // The message is empty and `nameTaken` is set: the caller decides, and saves again with
        // `nameAccepted` to skip this check.
        if (another()) {
            Saved taken = refused({}, QStringLiteral("F_name"));
            taken.nameTaken = true;
            return taken;
        }
    }
    // The code is drawn inside this transaction, so it is committed with the row or lost with it.
    if (newCode) {
        const NextCode next
            = Numbering::GetNextCode(transaction, QStringLiteral("t_client"), QStringLiteral("F_code"), {}, 3, today);
        if (!next.ok())
            return refused(next.error, QStringLiteral("F_code"), MessageKind::Warning);
        code = next.code;
    }
    if (number <= 0) {
        number = Numbering::NextClientNumber(transaction);
        if (number <= 0)
            return failed();
    }
    // Releases the read results before the line tables are written on the same connection.
    query.finish();

    dropUnfinishedRows(contacts, products);
    // Measured after the blank new rows are dropped.
    const bool linesChanged = contacts.isModified() || products.isModified();
    // Every contact and product written is stamped with the client number, which for a new client
    // is the one just drawn.
    const QVariantMap owner {{QStringLiteral("F_cltID"), number}};
    if (!contacts.write(transaction, owner, nullptr) || !products.write(transaction, owner, nullptr))
        return failed();

    QVariantList values;
    for (const QString &column : writtenColumns())
        values.append(columnValue(fields, column));
    // These overwrite the values `columnValue` gave with the checked name, the final code and the
    // number.
    values[0] = number;
    values[1] = code;
    values[2] = name;
    // Under the Own scope the salesman is always the operator, whatever the editor holds.
    if (m_session.scope() == SalesmanScope::Own)
        values[writtenColumns().indexOf(QStringLiteral("F_empName"))] = m_session.CurOperName;
    QStringList columns = writtenColumns();
    // `columns` is a copy of the static list, so whatever Pinyin::addKey does to it leaves the
    // order `save` indexes by untouched.
    Pinyin::addKey(QStringLiteral("t_client"), columns, values);

    // The row is written with the COMMIT, and the list's row read after it, in one go.
    QString write;
    QList<ReadAhead::Statement> readsAfter;
    if (mode == EditMode::Change) {
        QStringList assignments;
        for (const QString &column : std::as_const(columns))
            assignments.append(column + QStringLiteral(" = ?"));
        // The id is appended after the key, so it binds to the last placeholder, the one in `WHERE
        // F_ID = ?`.
        values.append(id);
        write = QStringLiteral("UPDATE t_client SET %1 WHERE F_ID = ? RETURNING F_ID")
                    .arg(assignments.join(QStringLiteral(", ")));
        if (m_readsAfterSave)
            readsAfter = m_readsAfterSave(id);
    } else {
        // A null string for F_QQ, the last column of the INSERT; `placeholders` counts it, since
        // it is taken after the append.
        values.append(QVariant(QMetaType(QMetaType::QString)));
        write = QStringLiteral("INSERT INTO t_client (%1, F_QQ) VALUES (%2) RETURNING F_ID")
                    .arg(columns.join(QStringLiteral(", ")), placeholders(values.size()));
    }
    query.finish();
    std::optional<QVariantMap> written;
    // The write runs with the COMMIT; the returned row lands in `written`, and the list's reads
    // follow after it.
    if (!transaction.commitWith(write, values, &written, readsAfter))
        return failedOrBusy();
    // Under Change without a returned row, `id` keeps the value it was called with.
    if (written) {
        id = recordValue(*written, QStringLiteral("F_ID")).toLongLong();
    } else if (mode != EditMode::Change) {
        // Committed, but the answer was lost on the link: the new row is found by its number.
        if (!execBound(query, QStringLiteral("SELECT F_ID FROM t_client WHERE F_cltID = ?"), {number}) || !query.next())
            return failed();
        id = query.value(0).toLongLong();
    }
    // Only after the commit are the line buffers marked as written; a failure earlier leaves them
    // as they were, to be saved again.
    contacts.acceptWritten();
    products.acceptWritten();
    return {SaveOutcome::saved(), id, number, code, false, linesChanged};
}
