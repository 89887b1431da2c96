#pragma once

#include "RecordManagerKinds.h"
#include "core/SalesmanRestriction.h"

#include <QDate>
#include <QStringList>

#include <optional>

class SqlDialect;
struct Session;

// What narrows a record manager's list: the date range (a missing bound is no bound), a text
// looked for anywhere in the chosen field, and one value of the chosen value list.
struct RecordManagerFilter
{
    std::optional<QDate> from;
    std::optional<QDate> to;
    int textField = -1; // index into the kind's textFields; -1: none
    QString text; // trimmed by the statement
    int listKind = 0; // index into the kind's listKinds
    QString listValue; // empty: "全部"
    // Known to hold no record whose client is gone: the list may then join the clients as an inner
    // join, which lets a sort by a client column read the clients in that order instead of
    // sorting every record.
    bool everyRecordHasClient = false;
};

namespace RecordManagerQuery {

// Any date before this one is the stored "no date" (1900-08-14).
QDate firstRealDate();

// The list: every record of the kind joined to its client (a record whose client is gone is kept,
// its client columns empty), only the clients of the operator's salesmen, and the filter. Every
// value is bound. The statement is a plain select of uniquely named columns, so the list may sort
// and page it by any of them; its own order is the record date.
SqlCondition RefreshList(const SqlDialect &dialect, const Session &session, const RecordManagerKind &kind,
                         const RecordManagerFilter &filter);

// The same records for the count and sums only, read more cheaply than the list: without their
// clients while no condition asks for a client's column (a record has at most one client, and the
// list keeps a record without one, or has none); over every record, with the clients that qualify
// read once. Nothing where the list's own join is the quicker (a date range).
std::optional<SqlCondition> countedList(const SqlDialect &dialect, const Session &session,
                                        const RecordManagerKind &kind, const RecordManagerFilter &filter);

// One row with 1 when the kind has a record whose client is gone (or never had a number), else 0.
QString strayRecordCheck(const RecordManagerKind &kind);

// The statement of the values the value list offers for a list kind (one column, in order).
SqlCondition valueListSource(const Session &session, const RecordManagerKind &kind, int listKind);

} // namespace RecordManagerQuery
