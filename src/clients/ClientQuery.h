#pragma once

#include "ClientSearch.h"
#include "core/SalesmanRestriction.h"
#include "db/SqlDialect.h"

#include <QString>
#include <QStringList>

#include <optional>

class SqlDialect;
struct Session;

// What narrows the client list: the quick search, the industry tree, one value of a code list and
// "包含已停用". Turned into one bound statement; the window only reads its controls into it.
struct ClientFilter
{
    enum SearchField {
        NoSearch = -1,
        Name = 0,
        Code,
        City,
        Address,
        Phone,
        Fax,
        PostCode,
        LegalPerson,
        TaxNumber,
        MainProducts,
        MainContact,
        ProductName,
    };
    enum ListType { ClientType = 0, Source, Country, Province, Needs, Salesman };

    int searchField = NoSearch;
    QString searchText; // trimmed by the statement
    QString industryPath; // empty: the tree's root
    bool includeDisabled = false;
    int listType = ClientType;
    QString listValue; // empty: "全部"
    // The search text is in so many clients that scanning finds the first screen sooner than the
    // trigram index (TextSearchStats::isCommon).
    bool commonText = false;
};

namespace ClientQuery {

// The twelve search fields of ComboBox1, in their order.
QStringList searchFieldNames();
// The six list types of cbbListType and the code list each reads.
QStringList listTypeNames();
QString codeListOf(int listType);

// The client column a search field looks for its text anywhere in; empty for the starts-with
// fields and the searches in contacts and products.
QString containsColumnOf(int searchField);

// "select * from t_client where (1=1) " with the operator's restriction and every narrowing.
SqlCondition RefreshClientList(const SqlDialect &dialect, const Session &session, const ClientFilter &filter);

// The statement the list's count and sums read, when it is not the list's own: a common text is
// looked for by reading the clients in the list's order, which fills the first screen soonest;
// counted, the same clients are found sooner through the search index.
std::optional<SqlCondition> CountedClientList(const SqlDialect &dialect, const Session &session,
                                              const ClientFilter &filter);

// The list's count from `exact`, the rows the search indexes give for the text (each once, and no
// others), without reading a client, where the filter narrows by nothing but the text and whether
// the client is in use; nothing otherwise. A disabled client is looked up through its flag's index.
std::optional<SqlCondition> IndexedCount(const Session &session, const ClientFilter &filter,
                                         const SqlDialect::Proposal &exact);

// "select * from t_client where (1=1) " with the operator's restriction and the advanced search's
// conditions; the dates' upper bounds never take in the undated rows (stored as 1900-08-14).
SqlCondition AdvancedSearch(const SqlDialect &dialect, const Session &session, const ClientSearch &search);

} // namespace ClientQuery
