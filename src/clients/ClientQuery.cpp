#include "ClientQuery.h"

#include "core/Session.h"
#include "db/Pinyin.h"
#include "db/SqlDialect.h"

namespace ClientQuery {

QStringList searchFieldNames()
{
    return {QStringLiteral("客户名称"), QStringLiteral("客户编号"), QStringLiteral("城    市"),
            QStringLiteral("地    址"), QStringLiteral("电    话"), QStringLiteral("传    真"),
            QStringLiteral("邮    编"), QStringLiteral("法人代表"), QStringLiteral("税    号"),
            QStringLiteral("主营产品"), QStringLiteral("主联系人"), QStringLiteral("品    名")};
}

QStringList listTypeNames()
{
    return {QStringLiteral("客户类型"), QStringLiteral("客户来源"), QStringLiteral("国    家"),
            QStringLiteral("省    份"), QStringLiteral("客户需求"), QStringLiteral("业 务 员")};
}

QString codeListOf(int listType)
{
    static const QStringList lists {QStringLiteral("clttype"),  QStringLiteral("laiyuan"), QStringLiteral("country"),
                                    QStringLiteral("province"), QStringLiteral("xuqiu"),   QStringLiteral("empname")};
    return lists.value(listType);
}

namespace {

struct SearchRule
{
    const char *column;
    bool anywhere; // contains the text, or starts with it
};

// The client column each search field looks in; the last two look in the client's contacts and
// products.
const SearchRule SearchRules[] = {
    {"F_name", true}, {"F_code", false},     {"F_city", false},  {"F_address", true},  {"F_phone", false},
    {"F_fax", false}, {"F_postcode", false}, {"F_enrol", false}, {"F_shuihao", false}, {"F_good", true},
};

const char *const ListColumns[] = {"F_type", "F_laiyuan", "F_country", "F_province", "F_xuqiu", "F_empName"};

} // namespace

QString containsColumnOf(int searchField)
{
    if (searchField < ClientFilter::Name || searchField > ClientFilter::MainProducts)
        return {};
    const SearchRule &rule = SearchRules[searchField];
    return rule.anywhere ? QString::fromLatin1(rule.column) : QString();
}

SqlCondition RefreshClientList(const SqlDialect &dialect, const Session &session, const ClientFilter &filter)
{
    SqlCondition statement {QStringLiteral("select * from t_client where (1=1) "), {}};
    auto append = [&statement](const SqlCondition &part) {
        statement.sql += part.sql;
        statement.params += part.params;
    };
    append(salesmanRestriction(session));

    // An empty search text narrows nothing, whichever field is chosen (LIKE '%' would drop the
    // rows where the column is null, and the product search every client without products).
    const QString text = filter.searchText.trimmed();
    if (text.isEmpty()) {
    } else if (filter.searchField >= ClientFilter::Name && filter.searchField <= ClientFilter::MainProducts) {
        const SearchRule &rule = SearchRules[filter.searchField];
        const QString column = QString::fromLatin1(rule.column);
        if (filter.searchField == ClientFilter::Name) {
            // Names are found by their pinyin too.
            SqlCondition contains;
            contains.sql = QStringLiteral("and ")
                + dialect.containsNameOrPinyin(QStringLiteral("t_client"), column, QLatin1String(Pinyin::KeyColumn),
                                               text, &contains.params, filter.commonText)
                + u' ';
            append(contains);
        } else if (rule.anywhere && filter.commonText) {
            append({QStringLiteral("and ") + dialect.likeIgnoreCase(column) + u' ', {SqlDialect::likeContains(text)}});
        } else if (rule.anywhere) {
            SqlCondition contains;
            contains.sql = QStringLiteral("and ")
                + dialect.containsIgnoreCase(QStringLiteral("t_client"), column, text, &contains.params) + u' ';
            append(contains);
        } else {
            append({QStringLiteral("and ") + dialect.startsWithIgnoreCase(column) + u' ',
                    {SqlDialect::likeStartsWith(text)}});
        }
    } else if (filter.searchField == ClientFilter::MainContact) {
        // A client without its number (0) owns no records; saying so lets the clients be found
        // through the index of their numbers.
        // Contacts are found by their pinyin too.
        SqlCondition contact;
        contact.sql = QStringLiteral("and F_cltID <> 0 and F_cltID in (select F_cltID from t_linkman where ")
            + dialect.startsWithNameOrPinyin(QStringLiteral("t_linkman"), QStringLiteral("F_name"),
                                             QLatin1String(Pinyin::KeyColumn), text, &contact.params)
            + QStringLiteral(") ");
        append(contact);
    } else if (filter.searchField == ClientFilter::ProductName) {
        append({QStringLiteral("and F_cltID <> 0 and F_cltID in (select F_cltID from t_GooDrec where ")
                    + dialect.likeIgnoreCase(QStringLiteral("F_GDname")) + QStringLiteral(") "),
                {SqlDialect::likeContains(text)}});
    }

    // The chosen category and its subtree: the path itself, or the path and a further level.
    if (!filter.industryPath.isEmpty() && filter.industryPath != QStringLiteral("\\\\")) {
        append({QStringLiteral("and (F_hangye = ? or ") + dialect.likeIgnoreCase(QStringLiteral("F_hangye"))
                    + QStringLiteral(") "),
                {filter.industryPath, SqlDialect::likeStartsWith(filter.industryPath + u'\\')}});
    }
    if (!filter.includeDisabled)
        append({QStringLiteral("and ") + dialect.likelyTrue(QStringLiteral("F_useFlag = ?")) + u' ', {false}});
    if (!filter.listValue.isEmpty() && filter.listType >= 0 && filter.listType < int(std::size(ListColumns)))
        append(
            {QStringLiteral("and %1 = ? ").arg(QString::fromLatin1(ListColumns[filter.listType])), {filter.listValue}});
    return statement;
}

} // namespace ClientQuery

namespace ClientQuery {

namespace {

enum class Match { Contains, StartsWith, Equals };

struct SearchColumn
{
    const char *column;
    Match match;
};

// The client column of each text box of the advanced search, in the order of ClientSearch::Field.
const SearchColumn AdvancedColumns[] = {
    {"F_name", Match::Contains},     {"F_code", Match::StartsWith},  {"F_type", Match::Equals},
    {"F_hangye", Match::StartsWith}, {"F_laiyuan", Match::Equals},   {"F_country", Match::Equals},
    {"F_province", Match::Equals},   {"F_city", Match::Contains},    {"F_postcode", Match::StartsWith},
    {"F_address", Match::Contains},  {"F_phone", Match::Contains},   {"F_good", Match::Contains},
    {"F_empName", Match::Equals},    {"F_xuqiu", Match::Contains},   {"F_mem", Match::Contains},
    {"F_LXRname", Match::Contains},  {"F_LXRdept", Match::Contains}, {"F_LXRduty", Match::Contains},
    {"F_LXRphone", Match::Contains}, {"F_LXRqq", Match::Contains},   {"F_LXRemail", Match::Contains},
    {"F_ZF1", Match::Contains},      {"F_ZF2", Match::Contains},     {"F_ZF3", Match::Contains},
    {"F_ZF4", Match::Contains},      {"F_ZF5", Match::Contains},
};
static_assert(std::size(AdvancedColumns) == ClientSearch::FieldCount);

// The bounds of one date range on `column`, each bound only when given. An upper bound alone would
// take in the rows without a date, stored as 1900-08-14.
void appendRange(SqlCondition &to, const QString &column, const ClientSearch::DateRange &range)
{
    const QDate firstReal(1901, 8, 14);
    if (range.from.isValid()) {
        to.sql += QStringLiteral("and %1 >= ? ").arg(column);
        to.params.append(range.from);
    }
    if (range.to.isValid()) {
        if (!range.from.isValid() || range.from < firstReal) {
            to.sql += QStringLiteral("and %1 >= ? ").arg(column);
            to.params.append(firstReal);
        }
        to.sql += QStringLiteral("and %1 <= ? ").arg(column);
        to.params.append(range.to);
    }
}

} // namespace

std::optional<SqlCondition> CountedClientList(const SqlDialect &dialect, const Session &session,
                                              const ClientFilter &filter)
{
    if (!filter.commonText)
        return std::nullopt;
    ClientFilter indexed = filter;
    indexed.commonText = false;
    return RefreshClientList(dialect, session, indexed);
}

std::optional<SqlCondition> IndexedCount(const Session &session, const ClientFilter &filter,
                                         const SqlDialect::Proposal &exact)
{
    if (containsColumnOf(filter.searchField).isEmpty() || !salesmanRestriction(session).sql.isEmpty()
        || (!filter.industryPath.isEmpty() && filter.industryPath != QStringLiteral("\\\\"))
        || !filter.listValue.isEmpty())
        return std::nullopt;
    SqlCondition count {QStringLiteral("SELECT count(*) FROM (%1) AS found").arg(exact.sql), exact.params};
    if (filter.includeDisabled)
        return count;
    // The clients in use are the ones found less the few that are not, read from the flag's index
    // (a flag is one or the other), not by looking up every client found.
    count.sql
        = QStringLiteral(
              "SELECT (%1) - (SELECT count(*) FROM t_client WHERE (F_useFlag > ? OR F_useFlag < ?) AND +F_ID IN (%2))")
              .arg(count.sql, exact.sql);
    count.params << false << false;
    count.params += exact.params;
    return count;
}

SqlCondition AdvancedSearch(const SqlDialect &dialect, const Session &session, const ClientSearch &search)
{
    SqlCondition statement {QStringLiteral("select * from t_client where (1=1) "), {}};
    const SqlCondition restriction = salesmanRestriction(session);
    statement.sql += restriction.sql;
    statement.params += restriction.params;

    for (int field = 0; field < ClientSearch::FieldCount; ++field) {
        const QString value = search.texts.at(field).trimmed();
        if (value.isEmpty())
            continue;
        const SearchColumn &rule = AdvancedColumns[field];
        const QString column = QString::fromLatin1(rule.column);
        switch (rule.match) {
        case Match::Contains:
            statement.sql += QStringLiteral("and ")
                + dialect.containsIgnoreCase(QStringLiteral("t_client"), column, value, &statement.params) + u' ';
            break;
        case Match::StartsWith:
            statement.sql += QStringLiteral("and ") + dialect.likeIgnoreCase(column) + u' ';
            statement.params.append(SqlDialect::likeStartsWith(value));
            break;
        case Match::Equals:
            statement.sql += QStringLiteral("and %1 = ? ").arg(column);
            statement.params.append(value);
            break;
        }
    }

    // The flag is bound, so each engine compares it in its own boolean storage.
    if (search.inUse != ClientSearch::All) {
        statement.sql += QStringLiteral("and F_useFlag = ? ");
        statement.params.append(search.inUse == ClientSearch::NotInUse);
    }

    // A ticked row of deals or activities keeps the clients with at least one such record in the
    // range. Records of no client (number 0) belong to none.
    const std::pair<ClientSearch::Dates, const char *> records[]
        = {{ClientSearch::Deals, "t_CJrec"}, {ClientSearch::Activities, "t_LXrec"}};
    for (const auto &[which, table] : records) {
        const ClientSearch::DateRange &range = search.dates.at(which);
        if (!range.active)
            continue;
        statement.sql += QStringLiteral("and F_cltID <> 0 and F_cltID in (select F_cltID from %1 where (1=1) ")
                             .arg(QString::fromLatin1(table));
        appendRange(statement, QStringLiteral("F_date"), range);
        statement.sql += QStringLiteral(") ");
    }
    for (int i = 0; i < 3; ++i) {
        const ClientSearch::DateRange &range = search.dates.at(ClientSearch::CustomDate1 + i);
        if (range.active)
            appendRange(statement, QStringLiteral("F_RQ%1").arg(i + 1), range);
    }
    if (search.editDates.active)
        appendRange(statement, QStringLiteral("F_editdate"), search.editDates);
    if (search.group) {
        // Column names come from the program's own list of groupings, never from the user.
        const ClientSearch::Group &group = *search.group;
        const QString matches = group.value.isEmpty() ? QStringLiteral("(%1 IS NULL OR %1 = '') ").arg(group.column)
                                                      : QStringLiteral("%1 = ? ").arg(group.column);
        if (group.table.isEmpty()) {
            statement.sql += QStringLiteral("and ") + matches;
        } else {
            statement.sql += QStringLiteral("and F_cltID <> 0 and F_cltID in (select F_cltID from %1 where %2) ")
                                 .arg(group.table, matches);
        }
        if (!group.value.isEmpty())
            statement.params.append(group.value);
    }
    return statement;
}

} // namespace ClientQuery
