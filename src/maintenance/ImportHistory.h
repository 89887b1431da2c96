#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Database;

// One recorded client import (t_import).
struct ImportRecord
{
    qint64 id = 0;
    QString operatorName;
    QString time;
    QString file;
    int read = 0;
    int created = 0;
    int updated = 0;
    int skipped = 0;
    qint64 firstNumber = 0;
    qint64 lastNumber = 0;

    // "2026-12-11 09:30:00 张三 导入 clients.xlsx：读入10行，新增8个客户，更新1个，跳过1行"
    QString text() const;
};

struct UndoOutcome
{
    QString error; // nothing was changed
    int removed = 0;
    int restored = 0; // fields given back their earlier value
    QStringList kept; // clients kept because they have records since: "编号 名称"
};

namespace ImportHistory {

// The latest import not yet undone; nothing when there is none (or, with `error` set, when it
// cannot be read).
std::optional<ImportRecord> latest(Database &database, QString *error = nullptr);

// In one transaction: removes the clients the import created that have no records since, gives
// the fields it overwrote back their earlier value where they still hold what it wrote, and
// marks the import undone.
UndoOutcome undo(Database &database, qint64 importId);

} // namespace ImportHistory
