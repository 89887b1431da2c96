#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Database;

// What "数据清理" empties, box by box, and the removal of duplicate clients. No widgets: the window
// maps its fifteen boxes to indexes of boxes().
namespace DataClearing {

struct Box
{
    QString objectName; // CheckBox1 ... CheckBox15
    QString caption;
    QStringList statements; // run in this order, after those of the boxes before it
    int counted = 0; // the statement whose rows are the box's count (the documents, not their lines)
};

// The fifteen boxes in window order.
const QList<Box> &boxes();
inline constexpr int ClientBox = 0; // "客户档案"
// The nine kinds of client records ("业务联系" to "事务提醒"), cleared whenever the clients are:
// a client made afterwards gets an old number again and must not inherit its records.
inline constexpr int FirstRecordBox = 1;
inline constexpr int LastRecordBox = 9;
bool isClientRecordBox(int index);

// Every table whose rows belong to a client by its number (F_cltID); the sales documents' lines
// hang on their document by its code.
const QStringList &clientRecordTables();

enum class Result { Done, Busy, Failed };

// Empties the tables of the ticked boxes (indexes into boxes()) in one transaction; the client
// box brings its nine record boxes with it whatever was passed. *error gets the driver's text.
Result clear(Database &database, QList<int> ticked, QString *error = nullptr);

// The boxes clear() would empty for `ticked` (the client box bringing its record boxes), in window
// order, each with the rows it would remove. Nothing when they cannot be counted.
struct Count
{
    int box;
    qint64 rows;
};
std::optional<QList<Count>> counts(Database &database, QList<int> ticked, QString *error = nullptr);

// How many clients "清空重复名称客户" would remove: every client with the same code and name as an
// older one (smaller F_ID). Nothing when it cannot be counted.
std::optional<int> duplicateCount(Database &database, QString *error = nullptr);
// Removes them in one transaction; the records, contacts and sales documents of each removed
// client move to the client that stays. *removed gets how many went.
Result removeDuplicates(Database &database, int *removed = nullptr, QString *error = nullptr);

} // namespace DataClearing
