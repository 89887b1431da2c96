/*
 * Builds the client picker's parameterised SQL over t_client, and supplies its value-list kinds
 * and grid columns. statement starts from an always-true WHERE, then appends, in a fixed order,
 * the salesman restriction, name, code, address and value-list conditions. Each part is "and …"
 * with a trailing space, and its parameters are appended in the same order, so the placeholders
 * and the bound values stay aligned. The ListKinds table links each value-list item to its code
 * list and its t_client column. An item's index in the table is the listKind carried by the
 * filter.
 */
#include "ClientPickQuery.h"

#include "core/Session.h"
#include "db/Pinyin.h"
#include "db/SqlDialect.h"
#include "widgets/GridColumn.h"
#include "widgets/ValueListPanel.h"

namespace ClientPickQuery {

namespace {

// One value-list kind: the label shown in the panel, the code list its values come from, and the
// t_client column it narrows.
struct ListKind
{
    const char16_t *item;
    const char *codeList;
    const char *column;
};

// The order matters: a kind's index here is ClientPickFilter::listKind, and listKinds returns them
// in this order.
const ListKind ListKinds[] = {
    {u"客户类型", "clttype", "F_type"},    {u"客户来源", "laiyuan", "F_laiyuan"},
    {u"国    家", "country", "F_country"}, {u"省    份", "province", "F_province"},
    {u"客户需求", "xuqiu", "F_xuqiu"},     {u"业 务 员", "empName", "F_empName"},
};

} // namespace

SqlCondition statement(const SqlDialect &dialect, const Session &session, const ClientPickFilter &filter)
{
    // With (1=1) in place, every part can begin with "and" whether or not an earlier part was
    // added.
    SqlCondition statement {QStringLiteral("select * from t_client where (1=1) "), {}};
    auto append = [&statement](const SqlCondition &part) {
        statement.sql += part.sql;
        statement.params += part.params;
    };
    append(salesmanRestriction(session));
    // Blank text adds nothing. Common text uses a case-insensitive LIKE with one contains pattern.
    // Otherwise the dialect builds the condition and adds its own parameters through part.params.
    auto contains = [&](const QString &column, const QString &text, bool common) {
        if (text.trimmed().isEmpty())
            return;
        SqlCondition part;
        if (common) {
            part.sql = QStringLiteral("and ") + dialect.likeIgnoreCase(column) + u' ';
            part.params.append(SqlDialect::likeContains(text.trimmed()));
        } else {
            part.sql = QStringLiteral("and ")
                + dialect.containsIgnoreCase(QStringLiteral("t_client"), column, text.trimmed(), &part.params) + u' ';
        }
        append(part);
    };
    // Skipped when the name is blank. commonName picks the same plain-scan path as contains.
    if (!filter.name.trimmed().isEmpty()) {
        // Names are found by their pinyin too.
        SqlCondition part;
        part.sql = QStringLiteral("and ")
            + dialect.containsNameOrPinyin(QStringLiteral("t_client"), QStringLiteral("F_name"),
                                           QLatin1String(Pinyin::KeyColumn), filter.name.trimmed(), &part.params,
                                           filter.commonName)
            + u' ';
        append(part);
    }
    // Codes are never treated as common text.
    contains(QStringLiteral("F_code"), filter.code, false);
    contains(QStringLiteral("F_address"), filter.address, filter.commonAddress);
    // Skipped for an empty value (全部), for -1 and for any index outside the table. For example,
    // listKind 5 with value "X" appends "and F_empName = ?" bound to "X".
    if (!filter.listValue.isEmpty() && filter.listKind >= 0 && filter.listKind < int(std::size(ListKinds)))
        append({QStringLiteral("and %1 = ? ").arg(QString::fromLatin1(ListKinds[filter.listKind].column)),
                {filter.listValue}});
    return statement;
}

// Turns each table entry into a code-list kind, keeping the table order.
QList<ValueListKind> listKinds()
{
    QList<ValueListKind> kinds;
    for (const ListKind &kind : ListKinds)
        kinds.append(ValueListKind::codeList(QString::fromUtf16(kind.item), QString::fromLatin1(kind.codeList)));
    return kinds;
}

// The picker grid's field and title pairs, in display order.
QList<GridColumn> designedColumns()
{
    const std::pair<const char *, const char16_t *> columns[] = {
        {"F_code", u"客户编号"},    {"F_name", u"客户名称"},  {"F_type", u"客户类型"}, {"F_hangye", u"行业类别"},
        {"F_laiyuan", u"客户来源"}, {"F_country", u"国家"},   {"F_province", u"省份"}, {"F_city", u"城市"},
        {"F_address", u"地址"},     {"F_postcode", u"邮编"},  {"F_phone", u"电话"},    {"F_fax", u"传真"},
        {"F_homepage", u"网址"},    {"F_email", u"电子信箱"}, {"F_good", u"主营产品"}, {"F_xuqiu", u"客户需求"},
        {"F_mem", u"备注信息"},     {"F_empName", u"业务员"},
    };
    QList<GridColumn> list;
    for (const auto &[field, title] : columns)
        list.append({QString::fromLatin1(field), QString::fromUtf16(title)});
    return list;
}

} // namespace ClientPickQuery
