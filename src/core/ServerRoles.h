#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Database;
class QSqlQuery;

// A team database on PostgreSQL where the server itself enforces who sees what: every operator
// signs in as a login role of his own, named after the database and his code, with his password
// kept by the server as a SCRAM verifier; row-level security limits the client file and every
// record of a client to the operator's rule; grants and policies refuse what his role may not do.
// Installed by the database owner (varnel-crm --init); SQLite databases never have it.
namespace ServerRoles {

// "<database>.<code>": role names are cluster-wide, so two team databases on one server keep
// their operators apart.
QString roleName(const QString &database, const QString &code);
// The longest role name PostgreSQL keeps (bytes).
constexpr int MaxRoleNameBytes = 63;

// Whether the database has the server-side rules (false on SQLite and on a shared-login team
// database that was never upgraded).
bool isInstalled(Database &database);

// Whether this connection may copy or replace the whole database: always, but on a database with
// the server's rules, where only its owner (or a superuser) reads every row and may drop and make
// the tables; an operator's own role is refused both by the server.
bool holdsWholeDatabase(Database &database);
// What an operator is told when he tries.
QString wholeDatabaseMessage();

// What install() made or changed, for the owner to read.
struct InstallReport
{
    QStringList changes;
    // Operators whose role has no password yet: the administrator sets one in 操作员管理.
    QStringList withoutPassword;
    bool authDelayLoaded = false;
};

// Creates or brings up to date the operators' group, the rule functions, the policies, the grants
// and one login role per operator, in one transaction; run again it changes only what differs.
// `firstAdminPassword`: the password of operator 000, set when given. The connection must be the
// database owner's with CREATEROLE (or a superuser's).
bool install(Database &database, const std::optional<QString> &firstAdminPassword, InstallReport *report,
             QString *error);

// The SCRAM verifier of a password, made here: the plain text never goes to the server in a
// statement.
std::optional<QString> verifier(Database &database, const QString &password, QString *error);

// Inside the caller's transaction (the same one that writes OperList): creates or renames the role
// of an operator, lets it log in or not, and sets its password when `password` is given (an empty
// one leaves the role without a password, so it cannot sign in). `oldCode` empty for a new operator.
bool saveOperatorRole(Database &database, const QString &oldCode, const QString &newCode, bool canLogin,
                      const std::optional<QString> &password, QString *error);
bool dropOperatorRole(Database &database, const QString &code, QString *error);
// The signed-in operator's own password, and the mark asking for a new one cleared.
bool setOwnPassword(Database &database, const QString &password, QString *error);
// Gives the clients `ids` that the signed-in operator sees to `salesman`, inside the caller's
// transaction: the server would refuse a limited operator the plain UPDATE once the clients leave
// his sight.
bool handOver(Database &database, const QList<qint64> &ids, const QString &salesman, QString *error);

// The connection was refused for the user or the password (wrong, none, no such role, may not log
// in), not for the server or the network.
bool isAuthenticationFailure(const QString &driverText);

} // namespace ServerRoles
