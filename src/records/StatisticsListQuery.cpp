/*
 * Builds the parameterised SQL of a statistics list. The base rows are either the record manager's
 * own list or the sales-line join in `salesLines`. That base is wrapped as a derived table so each
 * non-empty search box can add one case-insensitive LIKE on the list's column names. Every
 * condition appends its SQL and its bound values together, so the placeholders and `params` stay
 * in the same order.
 */
#include "StatisticsListQuery.h"

#include "RecordManagerQuery.h"
#include "core/Session.h"
#include "db/SqlDialect.h"

namespace {

// "and column >= from and column <= to", an upper bound alone starting at the first real date.
void appendRange(SqlCondition &into, const QString &column, const std::optional<QDate> &from,
                 const std::optional<QDate> &to)
{
    // A missing bound adds nothing; each present bound adds one placeholder and one value, in that
    // order.
    if (from) {
        into.sql += QStringLiteral("and %1 >= ? ").arg(column);
        into.params.append(*from);
    }
    if (to) {
        // With only an upper bound, rows with no date would otherwise pass, so the first real date
        // is added as a lower bound. The same extra bound is added when the lower bound is earlier
        // than that date; both lower conditions then hold, and the effective bound is the first
        // real date.
        if (!from || *from < RecordManagerQuery::firstRealDate()) {
            into.sql += QStringLiteral("and %1 >= ? ").arg(column);
            into.params.append(RecordManagerQuery::firstRealDate());
        }
        into.sql += QStringLiteral("and %1 <= ? ").arg(column);
        into.params.append(*to);
    }
}

// The sales lines with their header and the header's client; lines of a client the operator may
// not see are left out, as in every list.
SqlCondition salesLines(const Session &session, const StatisticsFilter &filter)
{
    // Every column is aliased to a unique name, and the client's columns are prefixed c_ so they
    // don't clash with the line's F_type. WHERE (1=1) lets each condition that follows begin with
    // "and".
    SqlCondition inner {
        QStringLiteral(
            "SELECT d.F_ID AS F_ID, d.F_code AS F_code, d.F_GDcode AS F_GDcode, d.F_GDname AS F_GDname, "
            "d.F_type AS F_type, d.F_spec AS F_spec, d.F_unit AS F_unit, d.F_rate AS F_rate, d.F_price AS F_price, "
            "d.F_amount AS F_amount, d.F_totalPrice AS F_totalprice, d.F_memo1 AS F_memo1, m.F_cltID AS F_cltID, "
            "m.F_date AS F_date, m.F_oldcode AS F_oldcode, m.F_makeDate AS F_makeDate, m.F_operName AS F_operName, "
            "m.F_FHemp AS F_FHemp, m.F_FHdate AS F_FHdate, m.F_SHemp AS F_SHemp, m.F_SHdate AS F_SHdate, "
            "m.F_SHphone AS F_SHphone, m.F_SHaddress AS F_SHaddress, m.F_FHfilePath AS F_FHfilePath, "
            "c.F_code AS F_cltcode, c.F_name AS F_cltName, c.F_type AS c_type, c.F_hangYe AS c_hangYe, "
            "c.F_empName AS c_empName "
            "FROM (t_XSdetail AS d LEFT JOIN t_XSrec AS m ON d.F_code = m.F_code) "
            "LEFT JOIN t_client AS c ON m.F_cltID = c.F_cltID AND c.F_cltID <> 0 WHERE (1=1) "),
        {}};
    // The restriction's values are appended right after its SQL, before the date ranges, keeping
    // the placeholders in order.
    const SqlCondition restriction = salesmanRestriction(session, QStringLiteral("c.F_empName"));
    inner.sql += restriction.sql;
    inner.params += restriction.params;
    // The first range is the header's shipping date and the second its receiving date; both are
    // filtered inside the join, before the outer LIKE conditions.
    appendRange(inner, QStringLiteral("m.F_FHdate"), filter.from, filter.to);
    appendRange(inner, QStringLiteral("m.F_SHdate"), filter.from2, filter.to2);
    return inner;
}

} // namespace

namespace StatisticsListQuery {

SqlCondition statement(const SqlDialect &dialect, const Session &session, const StatisticsListKind &kind,
                       const StatisticsFilter &filter)
{
    // The record lists are the managers' lists (restriction and date range included), narrowed further.
    SqlCondition list;
    // Record lists pass only the first date range on; the second range exists only for the sales
    // lines.
    if (kind.records) {
        RecordManagerFilter dates;
        dates.from = filter.from;
        dates.to = filter.to;
        list = RecordManagerQuery::RefreshList(dialect, session, RecordManagerKinds::of(*kind.records), dates);
    } else {
        list = salesLines(session, filter);
    }
    // The base statement becomes a derived table named after the layout, so the boxes can name the
    // list's aliased columns (c_empName, F_cltcode) rather than table columns.
    SqlCondition outer {QStringLiteral("SELECT * FROM (%1) AS %2 WHERE (1=1) ").arg(list.sql, kind.layoutName),
                        list.params};
    for (const StatisticsSearchField &field : kind.fields) {
        // A box missing from `texts`, or holding only spaces, yields an empty string and adds no
        // condition.
        const QString text = filter.texts.value(field.objectName).trimmed();
        if (text.isEmpty())
            continue;
        // Each condition takes the single value appended next: a contains or a starts-with
        // pattern, chosen by the field's `contains` flag.
        outer.sql += QStringLiteral("and ") + dialect.likeIgnoreCase(field.column) + u' ';
        outer.params.append(field.contains ? SqlDialect::likeContains(text) : SqlDialect::likeStartsWith(text));
    }
    return outer;
}

} // namespace StatisticsListQuery
