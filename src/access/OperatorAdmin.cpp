/*
 * Reads and writes operators (OperList), roles (PartList) and role permissions (PartLimit) for the
 * editors, checking each change before writing it inside one Transaction. Every save returns a
 * SaveOutcome: either refused, with a message and the name of the field to focus, or saved,
 * followed by an operator log line that compares the stored row with the one written. When
 * operators sign in to the database server, saves, deletes and password changes also go through
 * ServerRoles within the same transaction. In that case the local password column is written
 * empty.
 */
#include "OperatorAdmin.h"

#include "core/AppContext.h"
#include "core/OperatorLog.h"
#include "core/Passwords.h"
#include "core/Permissions.h"
#include "core/ServerRoles.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QSqlQuery>

namespace {

// Every write failure shares this message, built from the transaction's error and the generic
// save-failed text, and names no field to focus.
SaveOutcome failed(const Transaction &transaction)
{
    return SaveOutcome::refused(DataServices::writeFailedMessage(transaction, OperatorAdmin::saveFailedMessage()), {},
                                MessageKind::Error);
}

// A text longer than its column is refused before anything is written.
std::optional<SaveOutcome> tooLong(const QString &table, const QString &column, const QString &text,
                                   const QString &label, const QString &focus)
{
    // Length is counted in code points through toUcs4, so a character outside the basic plane
    // counts once; a size of 0 or less means no limit is known. With a 20-character column, a
    // 21-character name is refused as 不能超过20个字.
    const int size = Schema::textSize(table, column);
    if (size > 0 && QStringView(text).toUcs4().size() > size)
        return SaveOutcome::refused(label + QStringLiteral("不能超过%1个字！").arg(size), focus);
    return std::nullopt;
}

// The F_ID of the row whose `column` is `value`, 0 when none; nothing when the read failed.
std::optional<qint64> idWhere(QSqlQuery &query, const QString &table, const QString &column, const QString &value)
{
    // table and column are spliced into the SQL text and only value is bound, so callers pass
    // fixed names.
    if (!execBound(query, QStringLiteral("SELECT F_ID FROM %1 WHERE %2 = ? ORDER BY F_ID").arg(table, column), {value}))
        return std::nullopt;
    // The lowest F_ID wins when several rows match; 0 stands for no row, so a match is taken to
    // have a nonzero F_ID.
    return query.next() ? query.value(0).toLongLong() : 0;
}

} // namespace

OperatorAdmin::OperatorAdmin(AppContext &context)
    : m_context(context)
{
}

void OperatorAdmin::log(const QString &operation)
{
    // The operation text is cut to 255 characters before it is written.
    WriteLog(m_context.database(), m_context.session(), m_context.clock(), operation.left(255));
}

std::optional<OperatorRecord> OperatorAdmin::loadOperator(const QString &code)
{
    QSqlQuery query(m_context.database().connection());
    // The role name comes through a LEFT JOIN, so an operator whose role row is gone still loads,
    // with an empty role name; when one code has several rows, the lowest F_ID is used.
    if (!m_context.data().OpenQuery(
            query,
            QStringLiteral("SELECT o.F_Code, o.F_Name, o.F_PartCode, p.F_Name, o.F_Mem, o.F_Flag "
                           "FROM OperList o LEFT JOIN PartList p ON o.F_PartCode = p.F_Code "
                           "WHERE o.F_Code = ? ORDER BY o.F_ID"),
            {code}))
        return std::nullopt;
    // Not found and a failed read both give nothing, so callers cannot tell them apart.
    if (!query.next())
        return std::nullopt;
    return OperatorRecord {query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                           query.value(3).toString(), query.value(4).toString(), query.value(5).toBool()};
}

std::optional<RoleRecord> OperatorAdmin::loadRole(const QString &code)
{
    QSqlQuery query(m_context.database().connection());
    if (!m_context.data().OpenQuery(query,
                                    QStringLiteral("SELECT F_Code, F_Name, F_Mem, F_Flag, F_empFlag, F_empName "
                                                   "FROM PartList WHERE F_Code = ? ORDER BY F_ID"),
                                    {code}))
        return std::nullopt;
    if (!query.next())
        return std::nullopt;
    RoleRecord role;
    role.code = query.value(0).toString();
    role.name = query.value(1).toString();
    role.mem = query.value(2).toString();
    role.disabled = query.value(3).toBool();
    role.scope = query.value(4).toInt();
    // Salesman names are kept only for scope 2; for other scopes the stored text is ignored.
    if (role.scope == 2)
        role.salesmen = Session::parseSalesmanList(query.value(5).toString());
    // finish releases the first result so the same query object can run the second read.
    query.finish();
    // Only codes the catalogue still offers: what the editor can show ticked.
    if (!m_context.data().OpenQuery(query,
                                    QStringLiteral("SELECT p.F_LmtCode FROM PartLimit p JOIN Limits l "
                                                   "ON p.F_LmtCode = l.F_Code WHERE p.F_PartCode = ? "
                                                   "AND l.F_Flag = ? ORDER BY p.F_LmtCode"),
                                    {code, true}))
        return std::nullopt;
    while (query.next())
        role.permissions.append(query.value(0).toString());
    // Duplicate PartLimit rows for one code collapse to a single entry.
    role.permissions.removeDuplicates();
    return role;
}

std::optional<QList<CodeName>> OperatorAdmin::permissionCatalogue()
{
    QSqlQuery query(m_context.database().connection());
    if (!m_context.data().OpenQuery(
            query, QStringLiteral("SELECT F_Code, F_Name FROM Limits WHERE F_Flag = ? ORDER BY F_Code"), {true}))
        return std::nullopt;
    QList<CodeName> list;
    while (query.next())
        list.append({query.value(0).toString(), query.value(1).toString()});
    return list;
}

std::optional<QList<CodeName>> OperatorAdmin::roleChoices(const QString &keepCode)
{
    QSqlQuery query(m_context.database().connection());
    // F_Flag false marks an enabled role. keepCode adds that role even when it is disabled; an
    // empty keepCode adds only a role whose code is empty.
    if (!m_context.data().OpenQuery(
            query, QStringLiteral("SELECT F_Code, F_Name FROM PartList WHERE F_Flag = ? OR F_Code = ? ORDER BY F_Code"),
            {false, keepCode}))
        return std::nullopt;
    QList<CodeName> list;
    while (query.next())
        list.append({query.value(0).toString(), query.value(1).toString()});
    return list;
}

std::optional<QStringList> OperatorAdmin::employeeNames()
{
    QSqlQuery query(m_context.database().connection());
    if (!m_context.data().OpenQuery(query,
                                    QStringLiteral("SELECT F_name FROM t_employee WHERE F_name <> '' ORDER BY F_ID")))
        return std::nullopt;
    QStringList names;
    // Names are trimmed and kept once each, in the F_ID order of their first appearance.
    while (query.next()) {
        const QString name = query.value(0).toString().trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

SaveOutcome OperatorAdmin::saveOperator(EditMode mode, const QString &originalCode, const OperatorRecord &record,
                                        const std::optional<QString> &password)
{
    // Only the trimmed values are checked and stored, while the role code is stored as given.
    const QString code = record.code.trimmed();
    const QString name = record.name.trimmed();
    const QString mem = record.mem.trimmed();
    // The checks run in a fixed order and stop at the first problem: name, role, code, the
    // built-in operator, lengths, then the server password.
    if (name.isEmpty())
        return SaveOutcome::refused(QStringLiteral("操作员姓名不能为空，请选择！"), QStringLiteral("name"));
    if (record.roleCode.trimmed().isEmpty())
        return SaveOutcome::refused(QStringLiteral("角色不能为空，请选择！"), QStringLiteral("role"));
    if (code.isEmpty())
        return SaveOutcome::refused(QStringLiteral("操作员编号不能为空！"), QStringLiteral("code"));
    // The built-in operator can neither be created again under its code nor changed, not even to
    // another code.
    if (code == builtInCode() || (mode == EditMode::Change && originalCode.trimmed() == builtInCode()))
        return SaveOutcome::refused(QStringLiteral("此用户为系统专用用户，不能被编辑！"), QStringLiteral("code"),
                                    MessageKind::Warning);
    for (const auto &[column, text, label, focus] :
         {std::tuple {QStringLiteral("F_Code"), code, QStringLiteral("操作员编号"), QStringLiteral("code")},
          std::tuple {QStringLiteral("F_Name"), name, QStringLiteral("操作员姓名"), QStringLiteral("name")},
          std::tuple {QStringLiteral("F_Mem"), mem, QStringLiteral("详细描述"), QStringLiteral("mem")}}) {
        if (const auto problem = tooLong(QStringLiteral("OperList"), column, text, label, focus))
            return *problem;
    }
    const bool onServer = m_context.operatorsSignInToServer();
    // The server keeps the password itself: a new operator there needs one to sign in at all.
    if (onServer && mode != EditMode::Change && password.value_or(QString()).trimmed().isEmpty())
        return SaveOutcome::refused(QStringLiteral("网络数据库的操作员必须设置初始密码！"), QStringLiteral("password"));
    // hash stays empty only in change mode without a typed password, and then F_PassWord is left
    // untouched. In new mode it is always set, which the INSERT relies on.
    std::optional<QString> hash;
    // On the server the local column gets an empty text, while the typed password goes to
    // ServerRoles instead.
    if (onServer && (password || mode != EditMode::Change)) {
        hash = QStringLiteral("");
    } else if (password || mode != EditMode::Change) {
        const QString typed = password.value_or(QString());
        // An empty stored text is the empty password, as the built-in operator starts.
        hash = typed.trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("")) : Passwords::SavePass(typed);
        if (!hash)
            return SaveOutcome::refused(QStringLiteral("无法生成密码的存储形式，密码没有保存！"),
                                        QStringLiteral("password"), MessageKind::Error);
    }

    // Every read from here on runs inside the transaction, so the duplicate checks and the write
    // see the same state.
    Transaction transaction(m_context.database());
    if (!transaction.isActive())
        return failed(transaction);
    QSqlQuery query(m_context.database().connection());
    qint64 ownId = 0;
    std::optional<OperatorRecord> before;
    if (mode == EditMode::Change) {
        // The row before the change is read only for the log line below.
        before = loadOperator(originalCode);
        const auto id = idWhere(query, QStringLiteral("OperList"), QStringLiteral("F_Code"), originalCode);
        if (!id)
            return failed(transaction);
        // The original code no longer has a row, so the save is refused rather than turned into an
        // insert.
        if (*id == 0)
            return SaveOutcome::refused(QStringLiteral("此操作员已被删除，不能保存修改！"), {}, MessageKind::Warning);
        ownId = *id;
    }
    const auto sameCode = idWhere(query, QStringLiteral("OperList"), QStringLiteral("F_Code"), code);
    if (!sameCode)
        return failed(transaction);
    // A row with the same code counts as a duplicate unless it is the row being changed, and in
    // new mode ownId is 0, so any match is one. For example, changing 050 to 051 while 051 exists
    // is refused.
    if (*sameCode != 0 && *sameCode != ownId)
        return SaveOutcome::refused(QStringLiteral("操作员编号重复!"), QStringLiteral("code"));
    const auto sameName = idWhere(query, QStringLiteral("OperList"), QStringLiteral("F_Name"), name);
    if (!sameName)
        return failed(transaction);
    if (*sameName != 0 && *sameName != ownId)
        return SaveOutcome::refused(QStringLiteral("操作员姓名重复，请修改!"), QStringLiteral("name"));
    // The role is looked up in PartList by its code, disabled roles included.
    const auto roleId = idWhere(query, QStringLiteral("PartList"), QStringLiteral("F_Code"), record.roleCode);
    if (!roleId)
        return failed(transaction);
    if (*roleId == 0)
        return SaveOutcome::refused(QStringLiteral("所选角色已被删除，请重新选择！"), QStringLiteral("role"));

    bool ok;
    if (mode == EditMode::Change) {
        QString sql
            = QStringLiteral("UPDATE OperList SET F_Code = ?, F_Name = ?, F_PartCode = ?, F_Mem = ?, F_Flag = ?");
        QVariantList params {code, name, record.roleCode, mem, record.disabled};
        // F_PassWord joins the UPDATE only when a password was given, so a blank box keeps the
        // stored one.
        if (hash) {
            sql += QStringLiteral(", F_PassWord = ?");
            params.append(*hash);
        }
        sql += QStringLiteral(" WHERE F_ID = ?");
        params.append(ownId);
        ok = execBound(query, sql, params);
    } else {
        ok = execBound(query,
                       QStringLiteral("INSERT INTO OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Mem, F_Flag) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {code, name, *hash, record.roleCode, mem, record.disabled});
    }
    // The result is released before ServerRoles runs its own statements on the database.
    query.finish();
    // The operator's login role follows his row in the same transaction: made, renamed, let in or not.
    QString roleError;
    // Change mode passes the original code so the server role can follow a renamed operator, while
    // a new operator gets an empty one. The role is let in only when the operator is not disabled.
    if (ok && onServer
        && !ServerRoles::saveOperatorRole(m_context.database(), mode == EditMode::Change ? originalCode : QString(),
                                          code, !record.disabled, password, &roleError))
        return SaveOutcome::refused(QStringLiteral("保存失败，数据库服务器拒绝了操作员的登录角色：%1").arg(roleError),
                                    {}, MessageKind::Error);
    // Any failure, whether the write or the commit, returns the shared failure outcome without
    // committing.
    if (!ok || !transaction.commit())
        return failed(transaction);

    // Each changed field adds a part to the log line; the password is listed whenever one was
    // written, even when it equals the old one.
    if (mode == EditMode::Change && before) {
        QStringList changed;
        if (before->code != code)
            changed << QStringLiteral("编号 %1→%2").arg(before->code, code);
        if (before->name != name)
            changed << QStringLiteral("姓名 %1→%2").arg(before->name, name);
        if (before->roleCode != record.roleCode)
            changed << QStringLiteral("角色 %1→%2").arg(before->roleCode, record.roleCode);
        if (before->mem != mem)
            changed << QStringLiteral("描述");
        if (before->disabled != record.disabled)
            changed << (record.disabled ? QStringLiteral("禁用") : QStringLiteral("启用"));
        if (hash)
            changed << QStringLiteral("密码");
        log(QStringLiteral("修改操作员 %1 %2：%3")
                .arg(code, name, changed.isEmpty() ? QStringLiteral("无变化") : changed.join(QStringLiteral("，"))));
    } else {
        log(QStringLiteral("新增操作员 %1 %2，角色 %3%4")
                .arg(code, name, record.roleCode, record.disabled ? QStringLiteral("，禁用") : QString()));
    }
    return SaveOutcome::saved();
}

SaveOutcome OperatorAdmin::saveRole(EditMode mode, const QString &originalCode, const RoleRecord &record)
{
    const QString code = record.code.trimmed();
    const QString name = record.name.trimmed();
    const QString mem = record.mem.trimmed();
    if (code.isEmpty())
        return SaveOutcome::refused(QStringLiteral("角色编号不能为空！"), QStringLiteral("code"));
    if (name.isEmpty())
        return SaveOutcome::refused(QStringLiteral("角色名称不能为空！"), QStringLiteral("name"));
    QString salesmen;
    // Scope 1 stores the name of the operator who saves the role, not a list chosen in the dialog;
    // scope 0 stores an empty text.
    if (record.scope == 1)
        salesmen = m_context.session().CurOperName;
    else if (record.scope == 2)
        salesmen = Session::formatSalesmanList(record.salesmen);
    // The salesman text is length-checked too, so a long list is refused before anything is
    // written.
    for (const auto &[column, text, label, focus] :
         {std::tuple {QStringLiteral("F_Code"), code, QStringLiteral("角色编号"), QStringLiteral("code")},
          std::tuple {QStringLiteral("F_Name"), name, QStringLiteral("角色名称"), QStringLiteral("name")},
          std::tuple {QStringLiteral("F_Mem"), mem, QStringLiteral("详细描述"), QStringLiteral("mem")},
          std::tuple {QStringLiteral("F_empName"), salesmen, QStringLiteral("所列业务员"),
                      QStringLiteral("salesmen")}}) {
        if (const auto problem = tooLong(QStringLiteral("PartList"), column, text, label, focus))
            return *problem;
    }

    Transaction transaction(m_context.database());
    if (!transaction.isActive())
        return failed(transaction);
    QSqlQuery query(m_context.database().connection());
    qint64 ownId = 0;
    std::optional<RoleRecord> before;
    if (mode == EditMode::Change) {
        before = loadRole(originalCode);
        const auto id = idWhere(query, QStringLiteral("PartList"), QStringLiteral("F_Code"), originalCode);
        if (!id)
            return failed(transaction);
        if (*id == 0)
            return SaveOutcome::refused(QStringLiteral("此角色已被删除，不能保存修改！"), {}, MessageKind::Warning);
        ownId = *id;
        // Operators find their role by its code: a role with operators keeps it.
        if (code != originalCode) {
            // Any operator still on the old code blocks the rename; a role with no operators may
            // change its code.
            const auto members = idWhere(query, QStringLiteral("OperList"), QStringLiteral("F_PartCode"), originalCode);
            if (!members)
                return failed(transaction);
            if (*members != 0)
                return SaveOutcome::refused(QStringLiteral("该角色下还有操作员，不能更改角色编号！"),
                                            QStringLiteral("code"));
        }
    }
    const auto sameCode = idWhere(query, QStringLiteral("PartList"), QStringLiteral("F_Code"), code);
    if (!sameCode)
        return failed(transaction);
    if (*sameCode != 0 && *sameCode != ownId)
        return SaveOutcome::refused(QStringLiteral("角色编号重复!"), QStringLiteral("code"));
    const auto sameName = idWhere(query, QStringLiteral("PartList"), QStringLiteral("F_Name"), name);
    if (!sameName)
        return failed(transaction);
    if (*sameName != 0 && *sameName != ownId)
        return SaveOutcome::refused(QStringLiteral("角色名称重复，请修改!"), QStringLiteral("name"));

    bool ok;
    // In change mode the permission rows are deleted under the original code and written again
    // below under the new one, so the set is replaced rather than merged.
    if (mode == EditMode::Change)
        ok = execBound(query,
                       QStringLiteral("UPDATE PartList SET F_Code = ?, F_Name = ?, F_Mem = ?, F_Flag = ?, "
                                      "F_empName = ?, F_empFlag = ? WHERE F_ID = ?"),
                       {code, name, mem, record.disabled, salesmen, record.scope, ownId})
            && execBound(query, QStringLiteral("DELETE FROM PartLimit WHERE F_PartCode = ?"), {originalCode});
    else
        ok = execBound(query,
                       QStringLiteral("INSERT INTO PartList (F_Code, F_Name, F_Mem, F_Flag, F_empName, F_empFlag) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {code, name, mem, record.disabled, salesmen, record.scope});
    QStringList permissions = record.permissions;
    // Duplicates are dropped before inserting, and the loop stops at the first failed insert.
    permissions.removeDuplicates();
    for (const QString &permission : std::as_const(permissions)) {
        if (!ok)
            break;
        ok = execBound(query, QStringLiteral("INSERT INTO PartLimit (F_PartCode, F_LmtCode) VALUES (?, ?)"),
                       {code, permission});
    }
    query.finish();
    if (!ok || !transaction.commit())
        return failed(transaction);

    const QStringList scopes {QStringLiteral("全部客户"), QStringLiteral("自己的客户"),
                              QStringLiteral("所列业务员客户")};
    // value gives an empty text for a scope outside 0 to 2.
    const QString scope = scopes.value(record.scope);
    if (mode == EditMode::Change && before) {
        QStringList changed;
        if (before->code != code)
            changed << QStringLiteral("编号 %1→%2").arg(before->code, code);
        if (before->name != name)
            changed << QStringLiteral("名称 %1→%2").arg(before->name, name);
        if (before->disabled != record.disabled)
            changed << (record.disabled ? QStringLiteral("禁用") : QStringLiteral("启用"));
        // Only the new scope is named in the log, not the old one.
        if (before->scope != record.scope || before->salesmen != record.salesmen)
            changed << QStringLiteral("客户范围 %1").arg(scope);
        // before->permissions holds only codes still active in the catalogue, so a stored code
        // that is no longer active is logged as neither added nor removed.
        QStringList added, removed;
        for (const QString &p : std::as_const(permissions))
            if (!before->permissions.contains(p))
                added << p;
        for (const QString &p : std::as_const(before->permissions))
            if (!permissions.contains(p))
                removed << p;
        if (!added.isEmpty())
            changed << QStringLiteral("增加权限 %1").arg(added.join(u','));
        if (!removed.isEmpty())
            changed << QStringLiteral("取消权限 %1").arg(removed.join(u','));
        log(QStringLiteral("修改角色 %1 %2：%3")
                .arg(code, name, changed.isEmpty() ? QStringLiteral("无变化") : changed.join(QStringLiteral("，"))));
    } else {
        log(QStringLiteral("新增角色 %1 %2，%3，权限 %4").arg(code, name, scope, permissions.join(u',')));
    }
    return SaveOutcome::saved();
}

QStringList OperatorAdmin::salesmenOf(const QString &listText)
{
    QString text = listText;
    // Full-width commas become ASCII ones first, so A，B splits like A,B.
    return Session::parseSalesmanList(text.replace(QStringLiteral("，"), QStringLiteral(",")));
}

bool OperatorAdmin::mayDelete()
{
    const Session &session = m_context.session();
    // The built-in operator may always delete; anyone else needs permission 103 on a role that is
    // not disabled.
    return session.CurOperCode.trimmed() == builtInCode()
        || (!session.roleDisabled && HasLimit(m_context.data(), session, QStringLiteral("103")));
}

SaveOutcome OperatorAdmin::deleteOperator(const QString &code)
{
    // The refusals come before the transaction opens: the built-in operator, then the right to
    // delete, then the operator signed in now.
    if (code.trimmed() == builtInCode())
        return SaveOutcome::refused(QStringLiteral("此用户为系统专用用户，不能被删除！"), {}, MessageKind::Warning);
    if (!mayDelete())
        return SaveOutcome::refused(QStringLiteral("您没有删除操作员的权限！"), {}, MessageKind::Warning);
    if (code.trimmed() == m_context.session().CurOperCode.trimmed())
        return SaveOutcome::refused(QStringLiteral("不能删除当前登录的操作员！"), {}, MessageKind::Warning);
    Transaction transaction(m_context.database());
    if (!transaction.isActive())
        return failed(transaction);
    QSqlQuery query(m_context.database().connection());
    // Every row with this code is deleted, and deleting no row still counts as success here.
    bool ok = execBound(query, QStringLiteral("DELETE FROM OperList WHERE F_Code = ?"), {code});
    query.finish();
    QString roleError;
    if (ok && m_context.operatorsSignInToServer()
        && !ServerRoles::dropOperatorRole(m_context.database(), code, &roleError))
        return SaveOutcome::refused(QStringLiteral("删除失败，数据库服务器拒绝删除操作员的登录角色：%1").arg(roleError),
                                    {}, MessageKind::Error);
    if (!ok || !transaction.commit())
        return failed(transaction);
    log(QStringLiteral("删除操作员 %1").arg(code));
    return SaveOutcome::saved();
}

SaveOutcome OperatorAdmin::deleteRole(const QString &code)
{
    if (!mayDelete())
        return SaveOutcome::refused(QStringLiteral("您没有删除角色的权限！"), {}, MessageKind::Warning);
    Transaction transaction(m_context.database());
    if (!transaction.isActive())
        return failed(transaction);
    QSqlQuery query(m_context.database().connection());
    // A role that any operator still refers to by code cannot be deleted.
    const auto members = idWhere(query, QStringLiteral("OperList"), QStringLiteral("F_PartCode"), code);
    if (!members)
        return failed(transaction);
    if (*members != 0)
        return SaveOutcome::refused(QStringLiteral("该角色下还有操作员，不能删除！"), {}, MessageKind::Warning);
    // Permissions go first, then the role row, both by code; && skips the second delete when the
    // first fails.
    const bool ok = execBound(query, QStringLiteral("DELETE FROM PartLimit WHERE F_PartCode = ?"), {code})
        && execBound(query, QStringLiteral("DELETE FROM PartList WHERE F_Code = ?"), {code});
    query.finish();
    if (!ok || !transaction.commit())
        return failed(transaction);
    log(QStringLiteral("删除角色 %1").arg(code));
    return SaveOutcome::saved();
}

SaveOutcome OperatorAdmin::changePassword(const QString &oldPassword, const QString &newPassword,
                                          const QString &repeated)
{
    // Works on the current operator with required false, so on a local database the new password
    // may be empty.
    return changePasswordOf(m_context.session().CurOperCode, oldPassword, newPassword, repeated, false);
}

SaveOutcome OperatorAdmin::changePasswordOf(const QString &operatorCode, const QString &oldPassword,
                                            const QString &newPassword, const QString &repeated, bool required)
{
    const QString code = operatorCode.trimmed();
    // Server sign-in takes its own path; everything below works on the local password column.
    if (m_context.operatorsSignInToServer())
        return changePasswordOnServer(code, oldPassword, newPassword, repeated, required);
    Transaction transaction(m_context.database());
    if (!transaction.isActive())
        return failed(transaction);
    QSqlQuery query(m_context.database().connection());
    if (!execBound(query, QStringLiteral("SELECT F_ID, F_PassWord FROM OperList WHERE F_Code = ? ORDER BY F_ID"),
                   {code}))
        return failed(transaction);
    // The first row by F_ID is the one checked and changed.
    if (!query.next())
        return SaveOutcome::refused(QStringLiteral("当前操作员已不存在，不能更改！"), {}, MessageKind::Warning);
    const qint64 id = query.value(0).toLongLong();
    const QString stored = query.value(1).toString();
    query.finish();
    // The old password is checked against the stored form before anything about the new one.
    if (!Passwords::VerifyPass(stored, oldPassword))
        return SaveOutcome::refused(QStringLiteral("旧口令输入错误，不能更改！"), QStringLiteral("old"),
                                    MessageKind::Warning);
    // New and repeated are compared after trimming, but the untrimmed new password is what gets
    // hashed.
    if (newPassword.trimmed() != repeated.trimmed())
        return SaveOutcome::refused(QStringLiteral("新口令错误，不能更改！"), QStringLiteral("new"));
    if (required && newPassword.trimmed().isEmpty())
        return SaveOutcome::refused(QStringLiteral("新密码不能为空，请输入新密码！"), QStringLiteral("new"));
    QString hash;
    // An empty new password stores an empty text, which stands for the empty password.
    if (!newPassword.trimmed().isEmpty()) {
        const auto made = Passwords::SavePass(newPassword);
        if (!made)
            return SaveOutcome::refused(QStringLiteral("无法生成密码的存储形式，密码没有更改！"), {},
                                        MessageKind::Error);
        hash = *made;
    }
    // F_mustChange is cleared with the change, and exactly one row must be updated or the change
    // counts as failed.
    if (!execBound(query, QStringLiteral("UPDATE OperList SET F_PassWord = ?, F_mustChange = ? WHERE F_ID = ?"),
                   {hash, false, id})
        || query.numRowsAffected() != 1)
        return failed(transaction);
    query.finish();
    if (!transaction.commit())
        return failed(transaction);
    // Before the first sign-in nobody is signed in yet: the row names the operator himself.
    if (code == m_context.session().CurOperCode.trimmed())
        log(QStringLiteral("更改密码 %1").arg(code));
    else
        WriteLog(m_context.database(), code, m_context.clock(), QStringLiteral("更改密码 %1").arg(code));
    return SaveOutcome::saved();
}

SaveOutcome OperatorAdmin::changePasswordOnServer(const QString &code, const QString &oldPassword,
                                                  const QString &newPassword, const QString &repeated, bool required)
{
    // Only the operator himself, on his own connection: the server changes the password of the
    // role that is signed in.
    if (code != m_context.session().CurOperCode.trimmed() && !required)
        return SaveOutcome::refused(QStringLiteral("只能更改当前登录操作员的密码！"), {}, MessageKind::Warning);
    {
        // A separate connection opened as the operator with the old password proves that password;
        // the block closes that connection before the change goes on.
        Database check;
        if (!check.open(m_context.operatorSettings(code, oldPassword.trimmed()))) {
            // Only an authentication failure is reported as a wrong old password; any other error
            // is shown as the server gave it.
            if (ServerRoles::isAuthenticationFailure(check.lastError()))
                return SaveOutcome::refused(QStringLiteral("旧口令输入错误，不能更改！"), QStringLiteral("old"),
                                            MessageKind::Warning);
            return SaveOutcome::refused(saveFailedMessage() + u'\n' + check.lastError(), {}, MessageKind::Error);
        }
    }
    // Unlike the local path, the trimmed new password is the one set on the server.
    if (newPassword.trimmed() != repeated.trimmed())
        return SaveOutcome::refused(QStringLiteral("新口令错误，不能更改！"), QStringLiteral("new"));
    // The server cannot sign anyone in with an empty password.
    if (newPassword.trimmed().isEmpty())
        return SaveOutcome::refused(QStringLiteral("新密码不能为空，请输入新密码！"), QStringLiteral("new"));
    Transaction transaction(m_context.database());
    if (!transaction.isActive())
        return failed(transaction);
    QString error;
    // A refusal here returns before the commit.
    if (!ServerRoles::setOwnPassword(m_context.database(), newPassword.trimmed(), &error))
        return SaveOutcome::refused(saveFailedMessage() + u'\n' + error, {}, MessageKind::Error);
    if (!transaction.commit())
        return failed(transaction);
    // The log line names the operator by code, as the local path does for someone other than the
    // signed-in operator.
    WriteLog(m_context.database(), code, m_context.clock(), QStringLiteral("更改密码 %1").arg(code));
    return SaveOutcome::saved();
}
