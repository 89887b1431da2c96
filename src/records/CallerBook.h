#pragma once

#include "core/EditMode.h"
#include "core/SalesmanRestriction.h"

#include <QDate>
#include <QString>

#include <optional>

class Database;
class SqlDialect;

// One quick caller record of LdCltRec as the editor edits it.
struct CallerRecord
{
    QString name; // F_CLTname
    QString content; // F_LDmem
    QString callType; // F_LDtype
    QDate callDate; // F_LDdate
    QString handling; // F_CLtype
    QString memo; // F_mem
    QString salesman; // the made client's F_empName: empty when the operator is no salesman
};

namespace CallerLog {

// The caller list: call types starting with `typeFilter`, and `search` anywhere in the caller's
// name, the content, the handling type, the operator or the remark; letter case ignored, every
// character taken literally. Empty (trimmed) texts filter nothing.
SqlCondition statement(const SqlDialect &dialect, const QString &typeFilter, const QString &search);

} // namespace CallerLog

// Saving a caller record in one transaction, with the client made from it when asked: the client
// takes the next client number and today's next dated code inside that transaction, and the caller
// record is linked to it. Both are written or neither.
class CallerBook
{
public:
    explicit CallerBook(Database &database);

    // Whether a client of this (trimmed) name exists; nothing when the lookup failed.
    std::optional<bool> clientNamed(const QString &name);

    struct Saved
    {
        SaveOutcome outcome;
        qint64 id = 0; // the caller record
        qint64 clientNumber = 0; // the client made from it, 0 for none
        QString clientCode;
    };
    // New (or quick) and changed records alike are stamped today and with `operName`.
    Saved save(EditMode mode, qint64 id, const CallerRecord &record, const QString &operName, const QDate &today,
               bool makeClient);

private:
    Database &m_database;
};
