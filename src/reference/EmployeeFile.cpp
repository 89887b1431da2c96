/*
 * Converts a column-to-value map into an Employee, builds the list query with its search and
 * filters, and reads or writes one t_employee row through EmployeeRecord. A missing birthday is
 * stored as the text NoBirthday. On reading, any birthday text before 1901-08-14 counts as no
 * date, and the list query shows it blank. A new employee's code comes from
 * Numbering::GetNextNumber inside the save transaction. previewCode asks for the same number in a
 * transaction it rolls back. save checks the required fields and lengths before opening a
 * transaction, and only a commit makes a change permanent.
 */
#include "EmployeeFile.h"

#include "core/DataServices.h"
#include "db/Database.h"
#include "db/NoDate.h"
#include "db/Pinyin.h"
#include "db/RecordValues.h"
#include "db/Schema.h"
#include "db/SqlDialect.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace {

// This text sorts before the 1901-08-14 cutoff used in fromValues and in the list query, so it
// always reads back as no date.
const QString NoBirthday = QStringLiteral("1900-08-14");

} // namespace

Employee Employee::fromValues(const QVariantMap &values)
{
    Employee e;
    auto text = [&values](const char *column) {
        return recordValue(values, QString::fromLatin1(column)).toString();
    };
    e.code = text("F_code");
    e.name = text("F_name");
    e.sex = text("F_sex");
    e.dept = text("F_dept");
    e.duty = text("F_duty");
    e.xueLI = text("F_xueLI");
    e.phone = text("F_phone");
    const QString birthday = text("F_birthday");
    // A text that sorts before 1901-08-14 is no date.
    if (birthday >= QStringLiteral("1901-08-14"))
        e.birthday = QDate::fromString(birthday.left(10), QStringLiteral("yyyy-MM-dd"));
    e.SFZcode = text("F_SFZcode");
    e.email = text("F_email");
    e.address = text("F_address");
    e.memo1 = text("F_memo1");
    e.flag = recordValue(values, QStringLiteral("F_flag")).toBool();
    e.imagePath = text("F_imagePath");
    e.image = recordValue(values, QStringLiteral("F_empImage")).toByteArray();
    return e;
}

namespace EmployeeFile {

// The position in this list is the search type: 0 searches the code, 1 the name, 2 the phone, and
// so on through 5 for the memo.
QStringList searchColumns()
{
    return {QStringLiteral("F_code"),    QStringLiteral("F_name"),    QStringLiteral("F_phone"),
            QStringLiteral("F_SFZcode"), QStringLiteral("F_address"), QStringLiteral("F_memo1")};
}

SqlCondition statement(const SqlDialect &dialect, int searchType, const QString &text, bool includeLeft,
                       const QString &categoryColumn, const QString &categoryValue)
{
    // The photos stay out of the list; the editor reads them for its one row.
    // A birthday text before 1901-08-14 stands for no date and shows blank.
    SqlCondition list {
        QStringLiteral("SELECT F_ID, F_code, F_name, F_sex, F_dept, F_duty, F_xueLI, F_phone, "
                       "CASE WHEN F_birthday < '1901-08-14' THEN '' ELSE F_birthday END "
                       "AS F_birthday, F_SFZcode, F_email, F_address, F_ZZmm, F_memo1, F_flag, F_imagePath "
                       "FROM t_employee WHERE (1=1) "),
        {}};
    const QStringList columns = searchColumns();
    // Type 1 with blank text falls through to the plain LIKE branch. A type outside 0–5 adds no
    // text filter at all.
    if (searchType == 1 && !text.trimmed().isEmpty()) {
        // Names are found by their pinyin too.
        list.sql += QStringLiteral("AND ")
            + dialect.containsNameOrPinyin(QStringLiteral("t_employee"), QStringLiteral("F_name"),
                                           QLatin1String(Pinyin::KeyColumn), text.trimmed(), &list.params)
            + u' ';
    } else if (searchType >= 0 && searchType < columns.size()) {
        list.sql += QStringLiteral("AND ") + dialect.likeIgnoreCase(columns.at(searchType)) + u' ';
        list.params.append(SqlDialect::likeContains(text.trimmed()));
    }
    // Unless employees who have left are included, only rows whose F_flag is false are listed.
    if (!includeLeft) {
        list.sql += QStringLiteral("AND F_flag = ? ");
        list.params.append(false);
    }
    static const QStringList categories {QStringLiteral("F_sex"), QStringLiteral("F_dept"), QStringLiteral("F_duty"),
                                         QStringLiteral("F_xueLI")};
    // The category column is formatted directly into the SQL rather than bound, so it must first
    // be one of the four known columns. Only the value is bound.
    if (categories.contains(categoryColumn) && !categoryValue.isEmpty()) {
        list.sql += QStringLiteral("AND %1 = ? ").arg(categoryColumn);
        list.params.append(categoryValue);
    }
    return list;
}

} // namespace EmployeeFile

EmployeeRecord::EmployeeRecord(Database &database)
    : m_database(database)
{
}

NextCode EmployeeRecord::previewCode()
{
    // The rollback gives the number back, so a preview never uses up a code.
    Transaction transaction(m_database);
    NextCode next = Numbering::GetNextNumber(transaction, QStringLiteral("t_employee"), QStringLiteral("F_code"), 3);
    transaction.rollback();
    return next;
}

std::optional<Employee> EmployeeRecord::read(qint64 id)
{
    QSqlQuery query(m_database.connection());
    // A failed query and a missing row both give nullopt, which the editor treats as a read
    // failure.
    if (!execBound(query, QStringLiteral("SELECT * FROM t_employee WHERE F_ID = ?"), {id}) || !query.next())
        return std::nullopt;
    return Employee::fromValues(rowValues(query));
}

EmployeeRecord::Saved EmployeeRecord::save(EditMode mode, qint64 id, const Employee &e)
{
    const auto refused
        = [](const QString &message, const QString &field = {}, MessageKind kind = MessageKind::Information) {
              return Saved {SaveOutcome::refused(message, field, kind), {}, 0};
          };
    // Only change mode needs a code, because a new record's code is replaced below.
    if (mode == EditMode::Change && e.code.trimmed().isEmpty())
        return refused(QStringLiteral("当前员工编号不能为空！"), QStringLiteral("F_code"));
    if (e.name.trimmed().isEmpty())
        return refused(QStringLiteral("员工姓名不能为空！"), QStringLiteral("F_name"));
    const QList<std::tuple<QString, QString, QString>> limited {
        {QStringLiteral("F_name"), e.name.trimmed(), QStringLiteral("员工姓名")},
        {QStringLiteral("F_sex"), e.sex.trimmed(), QStringLiteral("性别")},
        {QStringLiteral("F_dept"), e.dept.trimmed(), QStringLiteral("部门")},
        {QStringLiteral("F_duty"), e.duty.trimmed(), QStringLiteral("职务")},
        {QStringLiteral("F_xueLI"), e.xueLI.trimmed(), QStringLiteral("学历")},
        {QStringLiteral("F_phone"), e.phone.trimmed(), QStringLiteral("电话")},
        {QStringLiteral("F_SFZcode"), e.SFZcode.trimmed(), QStringLiteral("身份证号")},
        {QStringLiteral("F_email"), e.email.trimmed(), QStringLiteral("电子信箱")},
        {QStringLiteral("F_address"), e.address.trimmed(), QStringLiteral("住址")},
        {QStringLiteral("F_memo1"), e.memo1, QStringLiteral("备注信息")},
        {QStringLiteral("F_imagePath"), QFileInfo(e.imagePath).fileName(), QStringLiteral("相片文件名")}};
    // Lengths are counted in code points with toUcs4, so a character outside the BMP counts once.
    // A size of 0 or less means no limit. With a size of 20, a 21-character name is refused as
    // "员工姓名不能超过20个字！". The memo is checked untrimmed, and the photo path by its file name only.
    for (const auto &[column, text, label] : limited) {
        const int size = Schema::textSize(QStringLiteral("t_employee"), column);
        if (size > 0 && QStringView(text).toUcs4().size() > size)
            return refused(label + QStringLiteral("不能超过%1个字！").arg(size), column);
    }
    const auto failed = [&refused](const Transaction &transaction) {
        return refused(DataServices::writeFailedMessage(transaction, QStringLiteral("保存失败，请检测数据库连接！")),
                       {}, MessageKind::Error);
    };

    Transaction transaction(m_database);
    // If the transaction could not start, nothing is attempted and the transaction's own message
    // is reported.
    if (!transaction.isActive())
        return failed(transaction);
    QSqlQuery query(m_database.connection());
    QString code = e.code.trimmed();
    // A new code is taken inside the same transaction as the insert. A numbering error is returned
    // as a warning and nothing is written.
    if (mode != EditMode::Change) {
        const NextCode next
            = Numbering::GetNextNumber(transaction, QStringLiteral("t_employee"), QStringLiteral("F_code"), 3);
        if (!next.ok())
            return refused(next.error, {}, MessageKind::Warning);
        code = next.code;
    }
    // Only the file name is stored, without its directory, and only when image bytes exist.
    const QString imagePath = e.image.isEmpty() ? QString() : QFileInfo(e.imagePath).fileName();
    // This order must match both the UPDATE placeholders and the insert columns. The id is
    // appended last, only for the WHERE clause.
    QVariantList values {code,
                         e.name.trimmed(),
                         e.sex.trimmed(),
                         e.dept.trimmed(),
                         e.duty.trimmed(),
                         e.xueLI.trimmed(),
                         e.phone.trimmed(),
                         e.birthday.isValid() ? e.birthday.toString(QStringLiteral("yyyy-MM-dd")) : NoBirthday,
                         e.SFZcode.trimmed(),
                         e.address.trimmed(),
                         e.email.trimmed(),
                         e.memo1,
                         e.flag,
                         imagePath,
                         e.image.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(e.image),
                         Pinyin::keyOf(e.name.trimmed())};
    if (mode == EditMode::Change) {
        values.append(id);
        if (!execBound(query,
                       QStringLiteral("UPDATE t_employee SET F_code = ?, F_name = ?, F_sex = ?, F_dept = ?, "
                                      "F_duty = ?, F_xueLI = ?, F_phone = ?, F_birthday = ?, F_SFZcode = ?, "
                                      "F_address = ?, F_email = ?, F_memo1 = ?, F_flag = ?, F_imagePath = ?, "
                                      "F_empImage = ?, F_pinyin = ? WHERE F_ID = ?"),
                       values))
            return failed(transaction);
        // No affected row means the employee was deleted meanwhile. The change is refused as a
        // warning and not committed.
        if (query.numRowsAffected() == 0)
            return refused(QStringLiteral("此员工资料已被删除，不能保存修改！"), {}, MessageKind::Warning);
    } else {
        const QStringList columns {
            QStringLiteral("F_code"),    QStringLiteral("F_name"),      QStringLiteral("F_sex"),
            QStringLiteral("F_dept"),    QStringLiteral("F_duty"),      QStringLiteral("F_xueLI"),
            QStringLiteral("F_phone"),   QStringLiteral("F_birthday"),  QStringLiteral("F_SFZcode"),
            QStringLiteral("F_address"), QStringLiteral("F_email"),     QStringLiteral("F_memo1"),
            QStringLiteral("F_flag"),    QStringLiteral("F_imagePath"), QStringLiteral("F_empImage"),
            QStringLiteral("F_pinyin")};
        // insertReturningId writes the new row's F_ID into id, which save then returns.
        if (!insertReturningId(query, QStringLiteral("t_employee"), columns, values, &id))
            return failed(transaction);
    }
    // The query is finished before the commit, so no active statement is left open on the
    // connection.
    query.finish();
    if (!transaction.commit())
        return failed(transaction);
    return {SaveOutcome::saved(), code, id};
}
