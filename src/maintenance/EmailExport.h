#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <functional>

class Database;
class ProgramHome;
struct Session;

// "导出客户电子信箱": the clients' addresses into a text file, one a line, for a mailing program.
namespace EmailExport {

// The clients to export: a statement whose rows have F_email and F_empName, in the order they are
// written.
struct Source
{
    QString sql;
    QVariantList params;
};
Source allClients();

// The proposal for the file name: the date and hour, "yyyyMMddhh".
QString proposedName(const QDateTime &now);
// Why a typed name cannot be used (empty, a folder part or "..", a character a file name cannot
// hold); empty when it can.
QString checkName(const QString &name);
// <home>/exports/<name>.txt
QString targetFile(const ProgramHome &home, const QString &name);

// The source narrowed to the clients `session`'s operator may see, as the client list narrows them.
Source restricted(const Source &source, const Session &session);

// Writes every non-blank address of the clients of `source` the operator of `session` may see, as
// stored, UTF-8, lines ended by CR LF, through a temporary file that replaces `file` only when all
// was written. `progress` hears (rows read, rows in all) while the rows are being read: it must
// not run a statement on the database's connection (PostgreSQL would drop the rows still to come).
// *lines gets the addresses written; *error the reason of a failure.
bool write(Database &database, const Session &session, const Source &source, const QString &file,
           const std::function<void(int row, int total)> &progress, int *lines, QString *error);

} // namespace EmailExport
