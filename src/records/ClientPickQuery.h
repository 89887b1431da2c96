#pragma once

#include "core/SalesmanRestriction.h"

#include <QList>
#include <QString>

class SqlDialect;
struct GridColumn;
struct Session;
struct ValueListKind;

// What the client picker narrows its list by.
struct ClientPickFilter
{
    QString name; // 姓    名: contained in F_name
    QString code; // 档案编号: contained in F_code
    QString address; // 住    址: contained in F_address
    int listKind = -1; // the value list's kind, or -1
    QString listValue; // its selected value; empty for "全部"
    // The name or the address is in so many clients that reading them in code order fills the
    // first screen sooner than the search index (TextSearchStats::isCommon).
    bool commonName = false;
    bool commonAddress = false;
};

namespace ClientPickQuery {

// The picker's statement (without ORDER BY: the list sorts by F_code), every text bound. Empty
// boxes narrow nothing. The operator sees only the clients his salesman scope allows.
SqlCondition statement(const SqlDialect &dialect, const Session &session, const ClientPickFilter &filter);
// The value-list kinds: 客户类型, 客户来源, 国    家, 省    份, 客户需求, 业 务 员.
QList<ValueListKind> listKinds();
QList<GridColumn> designedColumns();

} // namespace ClientPickQuery
