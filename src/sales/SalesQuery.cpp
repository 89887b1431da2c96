/*
 * Builds the parameterised SQL behind the sales document list and that list's grid columns.
 * statement starts from t_XSrec left-joined to t_client inside a derived table, then appends in
 * order the salesman restriction, the date ranges, the text matches and an optional goods
 * subquery. Each fragment adds its parameters together with its text, so the ? placeholders stay
 * in step with the params list.
 */
#include "SalesQuery.h"

#include "core/Session.h"
#include "db/SqlDialect.h"
#include "widgets/GridColumn.h"

namespace SalesQuery {

namespace {

// Stored for "no date"; everything before this day reads as none.
const QDate FirstRealDay(1901, 8, 14);

} // namespace

SqlCondition statement(const SqlDialect &dialect, const Session &session, const SalesQueryFilter &filter)
{
    // Wrapped, so the list may sort and page by the names it returns (F_code is also the client's).
    // Number 0 is nobody's: such documents join no client (and the join can use the unique index
    // of the numbers given).
    SqlCondition statement {
        QStringLiteral("select * from (select xs.F_ID,xs.F_cltID,xs.F_code,xs.F_OLDcode,xs.F_FHemp,xs.F_FHdate,"
                       "xs.F_SHemp,xs.F_SHdate,xs.F_SHaddress,xs.F_SHphone,xs.F_FHfilePath,xs.F_memo1,"
                       "xs.F_operName,xs.F_totalPrice,xs.F_date,c.F_code as F_CLTcode,c.F_name as F_CLTname "
                       "from t_XSrec as xs left join t_client as c on xs.F_cltID = c.F_cltID and c.F_cltID <> 0 "
                       "where (1=1) "),
        {}};
    // All SQL text and bound values go through append, so their order always matches.
    auto append = [&statement](const QString &sql, const QVariantList &params) {
        statement.sql += sql;
        statement.params += params;
    };
    // The restriction is on the client's salesman column, so it relies on the client join.
    const SqlCondition restriction = salesmanRestriction(session, QStringLiteral("c.F_empName"));
    append(restriction.sql, restriction.params);

    auto range = [&](const QString &column, const std::optional<QDate> &from, const std::optional<QDate> &to) {
        if (from)
            append(QStringLiteral("and %1 >= ? ").arg(column), {*from});
        if (to)
            append(QStringLiteral("and %1 <= ? and %1 >= ? ").arg(column), {*to, FirstRealDay});
    };
    range(QStringLiteral("xs.F_FHdate"), filter.shippedFrom, filter.shippedTo);
    range(QStringLiteral("xs.F_SHdate"), filter.receivedFrom, filter.receivedTo);

    auto like = [&](const QString &column, const QString &text, bool anywhere, const QString &prefix = {}) {
        const QString trimmed = text.trimmed();
        // Blank or whitespace-only filter text adds no condition.
        if (trimmed.isEmpty())
            return;
        // `anywhere` chooses a contains match, otherwise starts-with: a shipper typed as "  ab "
        // is trimmed to "ab" and matched anywhere in F_FHemp.
        append(prefix + QStringLiteral("and ") + dialect.likeIgnoreCase(column) + u' ',
               {anywhere ? SqlDialect::likeContains(trimmed) : SqlDialect::likeStartsWith(trimmed)});
    };
    like(QStringLiteral("xs.F_FHemp"), filter.shipper, true);
    like(QStringLiteral("xs.F_OLDcode"), filter.sourceNumber, true);
    like(QStringLiteral("c.F_name"), filter.client, false);
    like(QStringLiteral("xs.F_SHemp"), filter.receiver, false);
    like(QStringLiteral("xs.F_SHphone"), filter.receiverPhone, false);
    like(QStringLiteral("xs.F_SHaddress"), filter.address, true);

    if (!filter.goodsCode.trimmed().isEmpty() || !filter.goodsName.trimmed().isEmpty()
        || !filter.goodsType.trimmed().isEmpty()) {
        // Per document through the lines' index on their number: the documents of a date range are
        // looked at, not every line of every document.
        append(QStringLiteral("and exists (select 1 from t_XSdetail as d where d.F_code = xs.F_code "), {});
        like(QStringLiteral("d.F_GDcode"), filter.goodsCode, false);
        like(QStringLiteral("d.F_GDname"), filter.goodsName, true);
        like(QStringLiteral("d.F_type"), filter.goodsType, false);
        append(QStringLiteral(") "), {});
    }
    // Closes the derived table opened at the start, so the list sorts and pages over the wrapped
    // names.
    append(QStringLiteral(") as sales_list "), {});
    return statement;
}

QList<GridColumn> designedColumns()
{
    const std::pair<const char *, const char16_t *> columns[] = {
        {"F_CLTcode", u"客户编号"}, {"F_CLTname", u"客户名称"},    {"F_code", u"销售单号"},
        {"F_OLDcode", u"原始单号"}, {"F_FHemp", u"发货人"},        {"F_FHdate", u"发货日期"},
        {"F_SHemp", u"收货人"},     {"F_SHdate", u"收货时间"},     {"F_SHaddress", u"收货地址"},
        {"F_SHphone", u"收货电话"}, {"F_FHfilePath", u"文件路径"}, {"F_memo1", u"备注"},
        {"F_totalPrice", u"金额"},  {"F_date", u"制单日期"},
    };
    QList<GridColumn> list;
    for (const auto &[field, title] : columns) {
        // Field names are Latin-1 literals, titles UTF-16 ones.
        GridColumn column(QString::fromLatin1(field), QString::fromUtf16(title));
        // The total column gets alignment 2 and a sum footer; the client-code column carries the
        // footer caption.
        if (column.fieldName == QStringLiteral("F_totalPrice")) {
            column.alignment = 2;
            column.footerType = FooterType::Sum;
        } else if (column.fieldName == QStringLiteral("F_CLTcode")) {
            column.footerType = FooterType::Text;
            column.footerValue = QStringLiteral("合  计");
        }
        list.append(column);
    }
    return list;
}

} // namespace SalesQuery
