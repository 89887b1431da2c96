/*
 * Reads and writes goods records of t_goods. GoodsItem converts between a field map and its
 * members, GoodsCatalogue builds the list query and the list's columns, and GoodsRecord numbers,
 * checks and saves one item. save runs validate first, then does the code lookup, the numbering
 * and the insert or update inside one Transaction, and commits only after all of them succeed.
 * previewCode makes the same numbering call but rolls it back, so it reserves nothing.
 */
#include "GoodsCatalogue.h"

#include "core/DataServices.h"
#include "db/Database.h"
#include "db/Pinyin.h"
#include "db/RecordValues.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"
#include "widgets/GridColumn.h"

#include <QSqlQuery>

GoodsItem GoodsItem::fromValues(const QVariantMap &values)
{
    GoodsItem item;
    item.code = recordValue(values, QStringLiteral("F_code")).toString();
    item.name = recordValue(values, QStringLiteral("F_name")).toString();
    item.type = recordValue(values, QStringLiteral("F_type")).toString();
    item.spec = recordValue(values, QStringLiteral("F_spec")).toString();
    item.unit = recordValue(values, QStringLiteral("F_unit")).toString();
    item.price = recordValue(values, QStringLiteral("F_price")).toDouble();
    item.price1 = recordValue(values, QStringLiteral("F_price1")).toDouble();
    item.price2 = recordValue(values, QStringLiteral("F_price2")).toDouble();
    item.memo1 = recordValue(values, QStringLiteral("F_memo1")).toString();
    // F_Flag is spelled with a capital F here, in toValues and in the SQL of save, so these keys
    // match one another.
    item.flag = recordValue(values, QStringLiteral("F_Flag")).toBool();
    return item;
}

QVariantMap GoodsItem::toValues() const
{
    return {{QStringLiteral("F_code"), code},     {QStringLiteral("F_name"), name},
            {QStringLiteral("F_type"), type},     {QStringLiteral("F_spec"), spec},
            {QStringLiteral("F_unit"), unit},     {QStringLiteral("F_price"), price},
            {QStringLiteral("F_price1"), price1}, {QStringLiteral("F_price2"), price2},
            {QStringLiteral("F_memo1"), memo1},   {QStringLiteral("F_Flag"), flag}};
}

namespace GoodsCatalogue {

SqlCondition statement(const SqlDialect &dialect, const QString &category, const QString &text)
{
    // The always-true (1=1) lets each filter below begin with AND, whether or not another filter
    // came before it. With both inputs blank, every item is listed.
    SqlCondition list {QStringLiteral("SELECT * FROM t_goods WHERE (1=1) "), {}};
    if (!category.trimmed().isEmpty()) {
        list.sql += QStringLiteral("AND ") + dialect.likeIgnoreCase(QStringLiteral("F_type")) + u' ';
        // The category matches the start of F_type, so category "Tool" also matches type "Tools".
        list.params.append(SqlDialect::likeStartsWith(category.trimmed()));
    }
    if (!text.trimmed().isEmpty()) {
        list.sql += QStringLiteral("AND (%1 OR %2 OR %3) ")
                        .arg(dialect.likeIgnoreCase(QStringLiteral("F_code")),
                             dialect.likeIgnoreCase(QStringLiteral("F_name")),
                             dialect.likeIgnoreCase(QStringLiteral("F_memo1")));
        const QString pattern = SqlDialect::likeContains(text.trimmed());
        // One pattern for each placeholder: the three likeIgnoreCase conditions take one parameter
        // each, in order.
        list.params << pattern << pattern << pattern;
    }
    return list;
}

QList<GridColumn> designedColumns()
{
    QList<GridColumn> columns {
        {QStringLiteral("F_code"), QStringLiteral("编号")},     {QStringLiteral("F_name"), QStringLiteral("名称")},
        {QStringLiteral("F_type"), QStringLiteral("类型")},     {QStringLiteral("F_spec"), QStringLiteral("规格")},
        {QStringLiteral("F_unit"), QStringLiteral("单位")},     {QStringLiteral("F_price1"), QStringLiteral("零售价")},
        {QStringLiteral("F_price2"), QStringLiteral("批发价")}, {QStringLiteral("F_price"), QStringLiteral("单价")},
        {QStringLiteral("F_memo1"), QStringLiteral("备注")}};
    for (GridColumn &column : columns) {
        // The prefix matches F_price, F_price1 and F_price2, so all three price columns get the
        // number format and alignment 2.
        if (column.fieldName.startsWith(QStringLiteral("F_price"))) {
            column.displayFormat = QStringLiteral("#,##0.00");
            column.alignment = 2;
        }
    }
    return columns;
}

QString deleteQuestion(const QString &name)
{
    return QStringLiteral("真的要删除当前货品资料 \"") + name + QStringLiteral("\" 的记录？");
}

} // namespace GoodsCatalogue

GoodsRecord::GoodsRecord(Database &database)
    : m_database(database)
{
}

NextCode GoodsRecord::previewCode()
{
    Transaction transaction(m_database);
    // This is the same numbering call that save makes. Rolling back right after it means the
    // previewed code is not reserved and may differ from the code a save takes.
    NextCode next = Numbering::GetNextNumber(transaction, QStringLiteral("t_goods"), QStringLiteral("F_code"), 6);
    transaction.rollback();
    return next;
}

std::optional<SaveOutcome> GoodsRecord::validate(const GoodsItem &item, EditMode mode)
{
    // A new item may have an empty code because save then numbers it; a changed item may not.
    if (mode == EditMode::Change && item.code.trimmed().isEmpty())
        return SaveOutcome::refused(QStringLiteral("编号不能为空！"), QStringLiteral("F_code"));
    if (item.name.trimmed().isEmpty())
        return SaveOutcome::refused(QStringLiteral("名称不能为空！"), QStringLiteral("F_name"));
    // Written as a negated comparison so that a NaN price, for which every comparison is false, is
    // refused along with zero and negative prices.
    if (!(item.price > 0))
        return SaveOutcome::refused(QStringLiteral("预售单价必须大于0！"), QStringLiteral("F_price"));
    const QList<std::pair<QString, QString>> limited {{QStringLiteral("F_name"), item.name.trimmed()},
                                                      {QStringLiteral("F_type"), item.type.trimmed()},
                                                      {QStringLiteral("F_spec"), item.spec.trimmed()},
                                                      {QStringLiteral("F_unit"), item.unit.trimmed()}};
    const QStringList labels {QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("规格"),
                              QStringLiteral("单位")};
    for (qsizetype i = 0; i < limited.size(); ++i) {
        // A size of 0 or less skips the check. Lengths count code points, so a character outside
        // the Basic Multilingual Plane counts once. With size 20, a text of 21 characters is
        // refused.
        const int size = Schema::textSize(QStringLiteral("t_goods"), limited.at(i).first);
        if (size > 0 && QStringView(limited.at(i).second).toUcs4().size() > size)
            return SaveOutcome::refused(labels.at(i) + QStringLiteral("不能超过%1个字！").arg(size),
                                        limited.at(i).first);
    }
    return std::nullopt;
}

GoodsRecord::Saved GoodsRecord::save(EditMode mode, qint64 id, const GoodsItem &item)
{
    if (const auto problem = validate(item, mode))
        return {*problem, {}, 0};
    // Every failure after validation reports no code and id 0. By default it gives the generic
    // save-failed message as an error.
    const auto failed = [](const QString &message = saveFailedMessage(), MessageKind kind = MessageKind::Error) {
        return Saved {SaveOutcome::refused(message, {}, kind), {}, 0};
    };

    Transaction transaction(m_database);
    // Another copy holding the database past the wait is said as such, not as a lost connection.
    const auto failedOrBusy = [&] {
        return failed(DataServices::writeFailedMessage(transaction, saveFailedMessage()));
    };
    if (!transaction.isActive())
        return failedOrBusy();
    QSqlQuery query(m_database.connection());
    QString code = item.code.trimmed();
    // A new item's code taken meanwhile by another copy of the program is replaced. A changed item
    // keeps its code whatever happens: sales lines and quotations find their goods by it.
    bool taken = mode != EditMode::Change && code.isEmpty();
    // Example: a new item whose code "A1" is already in t_goods gets renumbered. A new item with a
    // blank code skips this lookup and is numbered directly.
    if (mode != EditMode::Change && !taken) {
        if (!execBound(query, QStringLiteral("SELECT F_ID FROM t_goods WHERE F_code = ?"), {code}))
            return failed();
        taken = query.next();
    }
    if (taken) {
        const NextCode next
            = Numbering::GetNextNumber(transaction, QStringLiteral("t_goods"), QStringLiteral("F_code"), 6);
        // A numbering failure is shown with its own error text, as a warning.
        if (!next.ok())
            return failed(next.error, MessageKind::Warning);
        code = next.code;
    }

    // These values are in the same order as the UPDATE's SET list and the INSERT's column list. A
    // change to one of the three must be made to all three.
    const QVariantList values {item.type.trimmed(),
                               code,
                               item.name.trimmed(),
                               item.spec.trimmed(),
                               item.unit.trimmed(),
                               item.price,
                               item.memo1,
                               item.flag,
                               item.price1,
                               item.price2,
                               Pinyin::keyOf(item.name.trimmed())};
    if (mode == EditMode::Change) {
        QVariantList params = values;
        // The id goes last, for WHERE F_ID = ?.
        params.append(id);
        if (!execBound(query,
                       QStringLiteral("UPDATE t_goods SET F_type = ?, F_code = ?, F_name = ?, F_spec = ?, F_unit = ?, "
                                      "F_price = ?, F_memo1 = ?, F_Flag = ?, F_price1 = ?, F_price2 = ?, "
                                      "F_pinyin = ? WHERE F_ID = ?"),
                       params))
            return failed();
        // No affected row means the id no longer exists, for example because another copy deleted
        // the item. This save then returns without committing.
        if (query.numRowsAffected() == 0)
            return failed(QStringLiteral("此货品资料已被删除，不能保存修改！"), MessageKind::Warning);
    } else {
        if (!execBound(query,
                       QStringLiteral("INSERT INTO t_goods (F_type, F_code, F_name, F_spec, F_unit, F_price, F_memo1, "
                                      "F_Flag, F_price1, F_price2, F_pinyin) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       values))
            return failed();
        // The new row's id is found again by its code, inside the same transaction.
        if (!execBound(query, QStringLiteral("SELECT F_ID FROM t_goods WHERE F_code = ?"), {code}) || !query.next())
            return failed();
        id = query.value(0).toLongLong();
    }
    // Releases the id lookup's result set before the commit.
    query.finish();
    if (!transaction.commit())
        return failedOrBusy();
    // The returned code can differ from item.code when a new item was numbered or renumbered.
    return {SaveOutcome::saved(), code, id};
}
