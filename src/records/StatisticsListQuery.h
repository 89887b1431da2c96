#pragma once

#include "StatisticsListKinds.h"
#include "core/SalesmanRestriction.h"

#include <QDate>
#include <QHash>

#include <optional>

class SqlDialect;
struct Session;

// What the search panel asks for: two date ranges (a missing bound is no bound; the second is the
// sales lines' receiving dates) and the text of each box by its objectName.
struct StatisticsFilter
{
    std::optional<QDate> from;
    std::optional<QDate> to;
    std::optional<QDate> from2;
    std::optional<QDate> to2;
    QHash<QString, QString> texts;
};

namespace StatisticsListQuery {

// The list: the kind's rows joined to their clients, only those of the operator's salesmen, within
// the date ranges (an upper bound alone leaves out the undated rows) and matching every box with a
// text, anywhere or at the start as the box says, without regard to letter case. Every value is
// bound and LIKE-escaped; the statement is a plain select of uniquely named columns, so the list
// may sort it by any of them.
SqlCondition statement(const SqlDialect &dialect, const Session &session, const StatisticsListKind &kind,
                       const StatisticsFilter &filter);

} // namespace StatisticsListQuery
