/*
 * Builds the goods picker's SQL, turns a picked t_goods row into a document line's fields, and
 * fills lines whose code was typed by hand. statement adds each optional condition to "WHERE
 * (1=1)" with a leading AND, and it appends bound parameters in the same order as their
 * placeholders. lookupCode reads one goods row by exact code. completeTypedCodes calls it for each
 * unfinished line and stops at the first read failure or unknown code.
 */
#include "GoodsPick.h"

#include "core/DataServices.h"
#include "db/Database.h"
#include "db/Pinyin.h"
#include "db/RecordValues.h"
#include "db/SqlDialect.h"
#include "db/SqlExec.h"
#include "db/TextSearchStats.h"
#include "widgets/GridColumn.h"
#include "widgets/RowBuffer.h"

#include <QSqlQuery>

#include <cmath>

namespace GoodsPick {

SqlCondition statement(const SqlDialect &dialect, const QString &category, const QString &text,
                       const QList<qint64> &excludedIds, bool commonText)
{
    // The (1=1) lets every optional condition below start with AND, whichever of them are present.
    SqlCondition list {QStringLiteral("SELECT * FROM t_goods WHERE (1=1) "), {}};
    if (!excludedIds.isEmpty()) {
        // One placeholder for each excluded ID, bound in list order; the IDs {4, 9} give two
        // placeholders and two parameters.
        list.sql += QStringLiteral("AND F_ID NOT IN (%1) ").arg(placeholders(excludedIds.size()));
        for (const qint64 id : excludedIds)
            list.params.append(id);
    }
    // A category made only of spaces adds no condition; otherwise the trimmed text is matched as a
    // prefix of F_type.
    if (!category.trimmed().isEmpty()) {
        list.sql += QStringLiteral("AND ") + dialect.likeIgnoreCase(QStringLiteral("F_type")) + u' ';
        list.params.append(SqlDialect::likeStartsWith(category.trimmed()));
    }
    // The search text is trimmed the same way, and text made only of spaces leaves the list
    // unfiltered by text.
    if (!text.trimmed().isEmpty()) {
        // The code or the name, and names by their pinyin too.
        list.sql += QStringLiteral("AND ")
            + dialect.containsNameOrPinyin(QStringLiteral("t_goods"), QStringLiteral("F_name"),
                                           QLatin1String(Pinyin::KeyColumn), text.trimmed(), &list.params, commonText,
                                           {QStringLiteral("F_code")})
            + u' ';
    }
    return list;
}

bool isCommonText(Database &database, const QString &text)
{
    return TextSearchStats::isCommonNameOrPinyin(database, QStringLiteral("t_goods"), QStringLiteral("F_name"),
                                                 QLatin1String(Pinyin::KeyColumn), text.trimmed(),
                                                 TextSearchStats::CommonRows, {QStringLiteral("F_code")});
}

double roundPrice(double price)
{
    // Scales to four places and rounds, with halves going away from zero; 1.23456 becomes 12345.6,
    // rounds to 12346, and gives 1.2346.
    return std::round(price * 10000.0) / 10000.0;
}

QVariantMap lineValues(GoodsPickMode mode, const QVariantMap &goods)
{
    const double stored = recordValue(goods, QStringLiteral("F_price")).toDouble();
    // ClientSales lines take the stored price as it is; the other modes round it to four places.
    const double price = mode == GoodsPickMode::ClientSales ? stored : roundPrice(stored);
    QVariantMap line {{QStringLiteral("F_GDcode"), recordValue(goods, QStringLiteral("F_code")).toString()},
                      {QStringLiteral("F_GDname"), recordValue(goods, QStringLiteral("F_name")).toString()},
                      {QStringLiteral("F_type"), recordValue(goods, QStringLiteral("F_type")).toString()},
                      {QStringLiteral("F_spec"), recordValue(goods, QStringLiteral("F_spec")).toString()},
                      {QStringLiteral("F_unit"), recordValue(goods, QStringLiteral("F_unit")).toString()},
                      {QStringLiteral("F_price"), price}};
    // Client products get no quantity. Sales lines get rate 1, amount 1 and a total equal to the
    // price, because 1 × price = price.
    if (mode != GoodsPickMode::ClientProduct) {
        line.insert(QStringLiteral("F_rate"), 1.0);
        line.insert(QStringLiteral("F_amount"), 1.0);
        line.insert(QStringLiteral("F_totalPrice"), price);
    }
    return line;
}

QList<GridColumn> designedColumns()
{
    QList<GridColumn> columns {
        {QStringLiteral("F_code"), QStringLiteral("编号")}, {QStringLiteral("F_name"), QStringLiteral("名称")},
        {QStringLiteral("F_type"), QStringLiteral("类型")}, {QStringLiteral("F_spec"), QStringLiteral("规格")},
        {QStringLiteral("F_unit"), QStringLiteral("单位")}, {QStringLiteral("F_price"), QStringLiteral("单价")},
        {QStringLiteral("F_memo1"), QStringLiteral("备注")}};
    // Index 5 is F_price, the only column given a number format and an alignment.
    columns[5].displayFormat = QStringLiteral("#,##0.00");
    columns[5].alignment = 2;
    return columns;
}

CodeLookup lookupCode(DataServices &data, const QString &code)
{
    CodeLookup result;
    QSqlQuery goods(data.database().connection());
    // The code is trimmed and bound as a parameter; a failed query marks readFailed and leaves
    // found false.
    if (!data.OpenQuery(goods,
                        QStringLiteral("SELECT F_name, F_type, F_spec, F_unit, F_price FROM t_goods WHERE F_code = ?"),
                        {code.trimmed()})) {
        result.readFailed = true;
        return result;
    }
    // No matching row leaves found and readFailed both false, which callers read as an unknown
    // code.
    if (!goods.next())
        return result;
    result.found = true;
    // The names follow the SELECT's column order, so value(i) lands on the right key; F_name
    // becomes the line's F_GDname.
    const QStringList fields {QStringLiteral("F_GDname"), QStringLiteral("F_type"), QStringLiteral("F_spec"),
                              QStringLiteral("F_unit"), QStringLiteral("F_price")};
    for (int i = 0; i < fields.size(); ++i)
        result.line.insert(fields.at(i), goods.value(i));
    return result;
}

QString unknownCodeMessage(const QString &code)
{
    return QStringLiteral("商品\"") + code + QStringLiteral("\"不存在，请检查输入？");
}

TypedCodes completeTypedCodes(DataServices &data, RowBuffer &lines)
{
    TypedCodes result;
    for (int row = 0; row < lines.rowCount(); ++row) {
        const QString code = lines.value(row, QStringLiteral("F_GDcode")).toString().trimmed();
        // Rows with no code are skipped, and so are rows that already have a name, because Enter
        // filled them before.
        if (code.isEmpty() || !lines.value(row, QStringLiteral("F_GDname")).toString().trimmed().isEmpty())
            continue;
        const CodeLookup goods = lookupCode(data, code);
        // Stops at the first failed read; rows filled before it stay filled and are listed in
        // filled.
        if (goods.readFailed) {
            result.readFailed = true;
            return result;
        }
        // An unknown code stops the pass too, so rows after it are left unchecked.
        if (!goods.found) {
            result.unknownRow = row;
            result.unknownCode = code;
            return result;
        }
        for (auto it = goods.line.cbegin(); it != goods.line.cend(); ++it)
            lines.setValue(row, it.key(), it.value());
        result.filled.append(row);
    }
    return result;
}

QString unfinishedLineMessage(int row, const QString &code)
{
    // row is zero-based, so row 0 is shown as "第1行：".
    return QStringLiteral("第%1行：").arg(row + 1) + unknownCodeMessage(code);
}

} // namespace GoodsPick
