#pragma once

#include "core/EditMode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppContext;

// One operator (OperList) as the operator editor edits it. The password is never read back: the
// stored text is a hash.
struct OperatorRecord
{
    QString code;
    QString name;
    QString roleCode;
    QString roleName;
    QString mem;
    bool disabled = false;
};

// One role (PartList) with its permission codes (PartLimit).
struct RoleRecord
{
    QString code;
    QString name;
    QString mem;
    bool disabled = false;
    int scope = 0; // F_empFlag: 0 all clients, 1 own clients, 2 the listed salesmen's
    QStringList salesmen; // rule 2
    QStringList permissions; // Limits codes
};

struct CodeName
{
    QString code;
    QString name;
};

// Operators, roles and their permissions, without widgets: loads, checks and saves them in one
// transaction each, deletes them, changes the signed-in operator's password, and writes every
// change into the operator log (never a password).
class OperatorAdmin
{
public:
    explicit OperatorAdmin(AppContext &context);

    static QString builtInCode() { return QStringLiteral("000"); }

    std::optional<OperatorRecord> loadOperator(const QString &code);
    std::optional<RoleRecord> loadRole(const QString &code);
    // The permission catalogue offered in the role editor, by code.
    std::optional<QList<CodeName>> permissionCatalogue();
    // The enabled roles, plus the role `keepCode` even when it is disabled (an operator keeps it).
    std::optional<QList<CodeName>> roleChoices(const QString &keepCode = {});
    // Employee names for the operator's name box and the salesman chooser, in entry order.
    std::optional<QStringList> employeeNames();

    // `password`: nothing keeps the stored one (change mode, box left empty); a text sets it.
    SaveOutcome saveOperator(EditMode mode, const QString &originalCode, const OperatorRecord &record,
                             const std::optional<QString> &password);
    SaveOutcome saveRole(EditMode mode, const QString &originalCode, const RoleRecord &record);

    // Whether the signed-in operator may delete operators and roles: the built-in operator, or an
    // operator whose role holds 103 "用户权限".
    bool mayDelete();
    SaveOutcome deleteOperator(const QString &code);
    SaveOutcome deleteRole(const QString &code);

    // The signed-in operator's own password: the old one checked against the stored hash.
    SaveOutcome changePassword(const QString &oldPassword, const QString &newPassword, const QString &repeated);
    // The same for the operator `code`, who may not be signed in yet; `required` refuses an empty
    // new password (the operator must set one before signing in). Either way the mark asking for a
    // new password is cleared with the change.
    SaveOutcome changePasswordOf(const QString &code, const QString &oldPassword, const QString &newPassword,
                                 const QString &repeated, bool required);

    // The names of a salesman list as typed or stored ('张三','李四'; a full-width comma counts
    // as a comma): whole names only, so 'AB' never stands for A.
    static QStringList salesmenOf(const QString &listText);

    static QString saveFailedMessage() { return QStringLiteral("保存失败，请检测数据库连接！"); }

private:
    void log(const QString &operation);
    SaveOutcome changePasswordOnServer(const QString &code, const QString &oldPassword, const QString &newPassword,
                                       const QString &repeated, bool required);

    AppContext &m_context;
};
