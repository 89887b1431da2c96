#pragma once

#include "core/EditMode.h"
#include "core/Numbering.h"
#include "core/SalesmanRestriction.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class Database;
class SqlDialect;
struct GridColumn;

// One goods item of t_goods as the editor edits it.
struct GoodsItem
{
    QString code;
    QString name;
    QString type;
    QString spec;
    QString unit;
    double price = 0; // 实报价, what sales lines take
    double price1 = 0; // 零售价
    double price2 = 0; // 批发价
    QString memo1;
    bool flag = false; // 停止使用

    // From and to a row by column names (letter case ignored).
    static GoodsItem fromValues(const QVariantMap &values);
    QVariantMap toValues() const;
};

namespace GoodsCatalogue {

// The catalogue list: the category matches the start of F_type, the search text anywhere in the
// code, the name or the remark; both ignore letter case and take any character literally.
SqlCondition statement(const SqlDialect &dialect, const QString &category, const QString &text);

// The catalogue grid as designed ("GoodSet" when no layout is saved).
QList<GridColumn> designedColumns();

QString deleteQuestion(const QString &name);

} // namespace GoodsCatalogue

// Saving a goods item: checks it, then writes it in one transaction. New items (and copies) take
// the next free six-digit code inside that transaction, so two copies of the program never give
// the same code, and a full series is refused instead of starting again at 000000. A changed
// item keeps its code.
class GoodsRecord
{
public:
    explicit GoodsRecord(Database &database);

    // The code a new item would get now, to show in the editor; the save takes the real one.
    NextCode previewCode();

    // The first problem of the item, with the field to focus; nothing when it can be saved.
    static std::optional<SaveOutcome> validate(const GoodsItem &item, EditMode mode);

    // Writes the item (new and copy insert, change updates the row `id`). On success the code and
    // the row's ID it was saved with.
    struct Saved
    {
        SaveOutcome outcome;
        QString code;
        qint64 id = 0;
    };
    Saved save(EditMode mode, qint64 id, const GoodsItem &item);

    static QString saveFailedMessage() { return QStringLiteral("保存失败，请检测数据库连接！"); }

private:
    Database &m_database;
};
