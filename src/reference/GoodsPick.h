#pragma once

#include "core/SalesmanRestriction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class DataServices;
class Database;
class RowBuffer;
class SqlDialect;
struct GridColumn;

// Where picked goods go: the lines of a sale entered from the client, the lines of a sales
// document, or the client's products.
enum class GoodsPickMode { ClientSales = 1, SalesDocument = 2, ClientProduct = 3 };

namespace GoodsPick {

// The goods on offer: all of t_goods but the items picked already in this opening (by F_ID, so an
// item without a code is left out too and never empties the list); the category matches the start
// of F_type, the search text anywhere in the code or the name (letter case ignored, every
// character literal), or letters in the name's pinyin. A common text (isCommonText) is read in the
// list's order rather than through the search indexes.
SqlCondition statement(const SqlDialect &dialect, const QString &category, const QString &text,
                       const QList<qint64> &excludedIds = {}, bool commonText = false);
// Whether so many goods hold `text` that the first screen comes sooner by reading them in order.
bool isCommonText(Database &database, const QString &text);

// The fields of the new line a picked goods row (t_goods) makes in `mode`'s target: code, name,
// type, 规格 (size), unit and price, and for sales one of it at that price.
QVariantMap lineValues(GoodsPickMode mode, const QVariantMap &goods);

// A price kept to four decimal places, as lines store it.
double roundPrice(double price);

QList<GridColumn> designedColumns();

// A goods code typed into a line: the catalogue's name, type, 规格, unit and price as the line's
// fields (F_GDname, F_type, F_spec, F_unit, F_price).
struct CodeLookup
{
    bool readFailed = false; // already reported
    bool found = false;
    QVariantMap line;
};
CodeLookup lookupCode(DataServices &data, const QString &code);
// "商品"<code>"不存在，请检查输入？"
QString unknownCodeMessage(const QString &code);

// Lines whose goods code was typed and left without Enter (a code, no name yet) are looked up as
// Enter would have: the rows filled, or the first row whose code is not in the catalogue.
struct TypedCodes
{
    bool readFailed = false; // already reported
    QList<int> filled;
    int unknownRow = -1;
    QString unknownCode;
};
TypedCodes completeTypedCodes(DataServices &data, RowBuffer &lines);
// "第N行：商品"<code>"不存在，请检查输入？"
QString unfinishedLineMessage(int row, const QString &code);

} // namespace GoodsPick
