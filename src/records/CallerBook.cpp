/*
 * Builds the caller list's filtered query and saves caller records to LdCltRec in one transaction.
 * statement appends LIKE conditions with bound parameters to a SELECT over LdCltRec. save checks
 * the name and opens a Transaction. When a client is to be made, it takes the client's code and
 * number first, writes the caller record by UPDATE or INSERT, then inserts the client row and
 * commits. Any failure returns a refusal before the commit is reached.
 */
#include "CallerBook.h"

#include "core/DataServices.h"
#include "core/Numbering.h"
#include "db/Database.h"
#include "db/NoDate.h"
#include "db/Pinyin.h"
#include "db/SqlDialect.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QSqlQuery>

namespace CallerLog {

SqlCondition statement(const SqlDialect &dialect, const QString &typeFilter, const QString &search)
{
    // "(1=1)" lets every filter be added as an "AND ..." clause, whether or not another came
    // before it.
    SqlCondition list {QStringLiteral("SELECT * FROM LdCltRec WHERE (1=1) "), {}};
    const QString type = typeFilter.trimmed();
    if (!type.isEmpty()) {
        // The call type only has to start with the filter text, through the parameter that
        // likeStartsWith builds.
        list.sql += QStringLiteral("AND ") + dialect.likeIgnoreCase(QStringLiteral("F_LDtype")) + u' ';
        list.params.append(SqlDialect::likeStartsWith(type));
    }
    const QString text = search.trimmed();
    if (!text.isEmpty()) {
        QStringList any;
        // One condition and one parameter per column, in the same order, because the placeholders
        // are positional; the five conditions are joined by OR inside one AND group.
        for (const char *column : {"F_CLTname", "F_LDmem", "F_CLtype", "F_operName", "F_mem"}) {
            any.append(dialect.likeIgnoreCase(QString::fromLatin1(column)));
            list.params.append(SqlDialect::likeContains(text));
        }
        list.sql += QStringLiteral("AND (%1) ").arg(any.join(QStringLiteral(" OR ")));
    }
    return list;
}

} // namespace CallerLog

CallerBook::CallerBook(Database &database)
    : m_database(database)
{
}

std::optional<bool> CallerBook::clientNamed(const QString &name)
{
    QSqlQuery query(m_database.connection());
    // A failed query gives no answer at all rather than false.
    if (!execBound(query, QStringLiteral("SELECT F_ID FROM t_client WHERE F_name = ?"), {name.trimmed()}))
        return std::nullopt;
    // True when at least one client row has this name.
    return query.next();
}

CallerBook::Saved CallerBook::save(EditMode mode, qint64 id, const CallerRecord &r, const QString &operName,
                                   const QDate &today, bool makeClient)
{
    const auto refused
        = [](const QString &message, const QString &field = {}, MessageKind kind = MessageKind::Information) {
              return Saved {SaveOutcome::refused(message, field, kind), 0, 0, {}};
          };
    const QString name = r.name.trimmed();
    // A name of only spaces counts as empty, and the refusal names F_CLTname.
    if (name.isEmpty())
        return refused(QStringLiteral("来电客户名称不能为空！"), QStringLiteral("F_CLTname"));

    Transaction transaction(m_database);
    const auto failed = [&] {
        return refused(DataServices::writeFailedMessage(transaction, QStringLiteral("保存失败，请检测数据库连接！")),
                       {}, MessageKind::Error);
    };
    // Without an active transaction, nothing is written.
    if (!transaction.isActive())
        return failed();
    QSqlQuery query(m_database.connection());

    // The client's number and code are taken first, under the series' locks, so the caller
    // record is written already linked to it; the client row follows in the same transaction.
    qint64 number = 0;
    QString code;
    if (makeClient) {
        const NextCode next
            = Numbering::GetNextCode(transaction, QStringLiteral("t_client"), QStringLiteral("F_code"), {}, 3, today);
        if (!next.ok())
            return refused(next.error, {}, MessageKind::Warning);
        code = next.code;
        number = Numbering::NextClientNumber(transaction);
        // A number of 0 or less means the numbering failed.
        if (number <= 0)
            return failed();
    }

    // These values follow the order of the INSERT's columns below, and the UPDATE uses the first
    // seven. The call date falls back to today when none was given.
    const QVariantList values {today,
                               r.content.trimmed(),
                               r.callType.trimmed(),
                               r.callDate.isValid() ? r.callDate : today,
                               r.memo.trimmed(),
                               r.handling.trimmed(),
                               operName,
                               code,
                               name,
                               number};
    if (mode == EditMode::Change) {
        // A record changed without making a client keeps the client it was linked to.
        const QString link = makeClient ? QStringLiteral(", F_CLTcode = ?, F_cltID = ?") : QString();
        // The UPDATE binds F_date through F_operName, then the code and number only when a client
        // was made, then the name and the id for WHERE: 9 values without a client, 11 with one.
        QVariantList bound = values.mid(0, 7);
        if (makeClient)
            bound << code << number;
        bound << name << id;
        if (!execBound(query,
                       QStringLiteral("UPDATE LdCltRec SET F_date = ?, F_LDmem = ?, F_LDtype = ?, F_LDdate = ?, "
                                      "F_mem = ?, F_CLtype = ?, F_operName = ?%1, F_CLTname = ? WHERE F_ID = ?")
                           .arg(link),
                       bound))
            return failed();
        // No row matched, so the record has been deleted in the meantime, and nothing is
        // committed.
        if (query.numRowsAffected() == 0)
            return refused(QStringLiteral("此来电记录已被删除，不能保存修改！"), {}, MessageKind::Warning);
    } else {
        const QStringList columns {QStringLiteral("F_date"),     QStringLiteral("F_LDmem"),
                                   QStringLiteral("F_LDtype"),   QStringLiteral("F_LDdate"),
                                   QStringLiteral("F_mem"),      QStringLiteral("F_CLtype"),
                                   QStringLiteral("F_operName"), QStringLiteral("F_CLTcode"),
                                   QStringLiteral("F_CLTname"),  QStringLiteral("F_cltID")};
        // The new row's id comes back in `id`, which the result then carries.
        if (!insertReturningId(query, QStringLiteral("LdCltRec"), columns, values, &id))
            return failed();
    }
    if (makeClient) {
        const QDate callDate = r.callDate.isValid() ? r.callDate : today;
        // The client takes the call type as F_type, the handling as F_laiyuan and the content as
        // F_mem, with F_useFlag false and the call date as F_editdate. Its three extra dates are
        // set to noDate(), and its pinyin key is made from the name.
        if (!execBound(
                query,
                QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_type, F_laiyuan, F_empName, "
                               "F_mem, F_useFlag, F_editdate, F_SZ1, F_SZ2, F_SZ3, F_RQ1, F_RQ2, F_RQ3, F_pinyin) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?)"),
                {number, code, name, r.callType.trimmed(), r.handling.trimmed(), r.salesman.trimmed(),
                 r.content.trimmed(), false, callDate, noDate(), noDate(), noDate(), Pinyin::keyOf(name)}))
            return failed();
    }
    // Releases the query's results before the commit.
    query.finish();
    if (!transaction.commit())
        return failed();
    // Carries the record id and, when a client was made, its number and code; otherwise 0 and an
    // empty code.
    return {SaveOutcome::saved(), id, number, code};
}
