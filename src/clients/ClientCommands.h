#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class AppContext;

// The commands that change clients themselves: deleting one with everything that belongs to it,
// and giving several selected clients one industry category or one salesman. They ask and report
// through the prompter; the window asks for the value and refreshes its list.
namespace ClientCommands {

enum class Outcome { Done, Declined, Failed };

// "删除": the question names the client.
QString deletionQuestion(const QString &name);
// The tables whose rows go with a deleted client (by its client number). Sales documents stay for
// the accounts, and so do caller records and deals.
const QStringList &deletedWithClient();
// Asks, then deletes the client `client` (a row of the client list) and its records, all or
// nothing. Only the answer Yes deletes.
Outcome deleteClient(AppContext &context, const QVariantMap &client);

// "清除客户空行": the clients without code and name (empty or never filled), with their records
// as deleteClient takes them, so no record is left behind for a later client of that number. One
// transaction; a failure is reported and deletes nothing.
bool deleteBlankClients(AppContext &context);

enum class Field { Industry, Salesman };
struct FieldChange
{
    QString column;
    QString question; // asked before the value
    QString caption; // of the name dialog
    QString noSelection; // when no client is selected
    QString tooLong; // with %1 for the longest text the column holds
};
const FieldChange &fieldChange(Field field);

// The command's question; true only on Yes.
bool confirmChange(AppContext &context, Field field);
// Gives the clients `ids` (F_ID) the value, trimmed, all in one transaction. No ids, a value too
// long for the column or a failure are reported, and nothing is changed then.
Outcome changeClients(AppContext &context, Field field, const QString &value, const QList<qint64> &ids);

} // namespace ClientCommands
